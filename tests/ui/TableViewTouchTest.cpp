// A finger on a table's rows and a collection's items, through the window's touch routing: a row lights
// up as the finger comes down and goes dark as it moves away or lifts; a finger that lifts where it
// came down taps the row; a drag scrolls the list and taps nothing.
#include <gtest/gtest.h>

#include "FingerWindowFixture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"

using namespace velkora::ui;
using velkora::foundation::RunLoop;

namespace {

// Thirty rows of 44 points; the last row of all has a button.
class TouchRows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> events;
    bool deselectOnTap = false;
    int buttonTaps = 0;
    int numberOfRowsInSection(TableView&, int) override { return 30; }
    TableViewCellPtr cellForRowAtIndexPath(TableView& t, const IndexPath& ip) override {
        auto cell = t.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = TableViewCell::create(TableViewCellStyle::Default, "row");
        cell->textLabel()->setText("row " + std::to_string(ip.row));
        return cell;
    }
    bool shouldHighlightRowAtIndexPath(TableView&, const IndexPath& ip) override { return ip.row != 3; }
    void didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) override {
        events.push_back("select " + std::to_string(ip.row));
        if (deselectOnTap) t.deselectRowAtIndexPath(ip, true);
    }
};

class TableViewTouch : public velkora::testing::FingerWindowTest {
protected:
    void SetUp() override {
        FingerWindowTest::SetUp();
        rows = std::make_shared<TouchRows>();
        table = TableView::create({0, 0, 320, 440});
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->layoutIfNeeded();
    }
    TableViewCellPtr cell(int row) const { return table->cellForRowAtIndexPath({0, row}); }

    std::shared_ptr<TouchRows> rows;
    std::shared_ptr<TableView> table;
};

}  // namespace

TEST_F(TableViewTouch, ARowLightsUnderTheFingerAndATapSelectsItWithoutLeavingItLit) {
    // Row 1 spans 44 to 88.
    finger->down({100, 60});
    EXPECT_TRUE(cell(1)->isHighlighted());
    EXPECT_TRUE(rows->events.empty());
    finger->up();
    EXPECT_FALSE(cell(1)->isHighlighted());
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select 1"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
    // Kept selected by its screen (which would open another over the table), it is put away once that
    // screen has come in: no row stays lit for the person's return.
    finger->wait(1);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(cell(1)->isSelected());

    // A screen that deselects as it is told of the tap leaves nothing lit at all.
    rows->deselectOnTap = true;
    finger->tap({100, 200});
    EXPECT_EQ(rows->events.back(), "select 4");
    finger->tap({100, 110});
    EXPECT_EQ(rows->events.back(), "select 2");
    for (const auto& c : table->visibleCells()) {
        EXPECT_FALSE(c->isHighlighted());
        EXPECT_FALSE(c->isSelected());
    }
    // A row whose delegate keeps it dark is not lit by a finger, and not tapped.
    rows->events.clear();
    finger->down({100, 150});
    EXPECT_FALSE(cell(3)->isHighlighted());
    finger->up();
    EXPECT_TRUE(rows->events.empty());
}

TEST_F(TableViewTouch, ADragScrollsTheListPutsTheLightOutAndTapsNothing) {
    rows->events.clear();
    finger->down({100, 300});
    auto touched = cell(6);
    EXPECT_TRUE(touched->isHighlighted());
    // A few points of tremble are still a tap.
    finger->move({103, 296});
    EXPECT_TRUE(touched->isHighlighted());
    finger->up({103, 296});
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select 6"}));

    rows->events.clear();
    finger->down({100, 300});
    EXPECT_TRUE(cell(6)->isHighlighted());
    for (int y = 290; y >= 100; y -= 10) {
        finger->wait(0.02);
        finger->move({100, double(y)});
    }
    EXPECT_EQ(table->contentOffset().y, 200);
    for (const auto& c : table->visibleCells()) EXPECT_FALSE(c->isHighlighted());
    finger->wait(0.5);
    finger->up();
    EXPECT_TRUE(rows->events.empty());

    // A flick carries the list on; a finger that comes down on it while it moves stops it and taps nothing.
    finger->drag({100, 400}, {100, 200}, 5, 0.05);
    EXPECT_TRUE(table->isDecelerating());
    finger->tap({100, 200});
    EXPECT_FALSE(table->isDecelerating());
    EXPECT_TRUE(rows->events.empty());
    // The next tap is a tap again.
    finger->tap({100, 200});
    EXPECT_EQ(rows->events.size(), 1u);
}

TEST_F(TableViewTouch, ACollectionsItemIsTappedByAFingerThatLiftsWhereItCameDown) {
    struct Items : CollectionViewDataSource, CollectionViewDelegate {
        std::vector<int> tapped;
        int numberOfItemsInSection(CollectionView&, int) override { return 40; }
        CollectionViewCellPtr cellForItemAtIndexPath(CollectionView& c, const IndexPath& ip) override {
            return c.dequeueReusableCellWithReuseIdentifier("item", ip);
        }
        void didSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override { tapped.push_back(ip.row); }
    };
    table->removeFromSuperview();
    auto items = std::make_shared<Items>();
    CollectionViewFlowLayout layout;
    layout.itemSize = {100, 100};
    auto grid = CollectionView::create({0, 0, 320, 440}, layout);
    grid->registerCellFactory("item", [] { return std::make_shared<CollectionViewCell>(Rect{}); });
    grid->setDataSource(items);
    grid->setDelegate(items);
    window->addSubview(grid);
    window->layoutIfNeeded();
    ASSERT_TRUE(grid->cellForItemAtIndexPath({0, 0}));

    finger->down({50, 50});
    EXPECT_TRUE(grid->cellForItemAtIndexPath({0, 0})->isHighlighted());
    finger->up();
    EXPECT_FALSE(grid->cellForItemAtIndexPath({0, 0})->isHighlighted());
    EXPECT_EQ(items->tapped, (std::vector<int>{0}));
    // A drag down the grid scrolls it and taps nothing.
    finger->drag({50, 400}, {50, 100}, 10, 0.3, false);
    EXPECT_EQ(grid->contentOffset().y, 300);
    finger->wait(0.5);
    finger->up();
    EXPECT_EQ(items->tapped.size(), 1u);
}

// The grid's last line lines up with the full ones above it, a lone item too; a lone item that is the whole
// grid stands in its middle.
TEST_F(TableViewTouch, AGridsLastLineStandsInTheColumnsOfTheFullLines) {
    struct Items : CollectionViewDataSource {
        int count = 0;
        int numberOfItemsInSection(CollectionView&, int) override { return count; }
        CollectionViewCellPtr cellForItemAtIndexPath(CollectionView& c, const IndexPath& ip) override {
            return c.dequeueReusableCellWithReuseIdentifier("item", ip);
        }
    };
    table->removeFromSuperview();
    auto items = std::make_shared<Items>();
    CollectionViewFlowLayout layout;
    layout.itemSize = {60, 60};
    layout.sectionInset = {10, 10, 10, 10};
    auto grid = CollectionView::create({0, 0, 320, 440}, layout);
    grid->registerCellFactory("item", [] { return std::make_shared<CollectionViewCell>(Rect{}); });
    grid->setDataSource(items);
    window->addSubview(grid);
    struct Case {
        int count, item, column; // the item stands in the column of this item of the first line
    };
    for (const Case& c : {Case{5, 4, 0}, Case{6, 5, 1}, Case{7, 6, 2}}) {
        items->count = c.count;
        grid->reloadData();
        window->layoutIfNeeded();
        EXPECT_EQ(grid->frameForItemAtIndexPath({0, c.item}).minX(), grid->frameForItemAtIndexPath({0, c.column}).minX())
            << c.count << " items";
        EXPECT_GT(grid->frameForItemAtIndexPath({0, c.item}).minY(), grid->frameForItemAtIndexPath({0, 0}).maxY());
    }
    items->count = 1;
    grid->reloadData();
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(grid->frameForItemAtIndexPath({0, 0}).midX(), 160);
}
