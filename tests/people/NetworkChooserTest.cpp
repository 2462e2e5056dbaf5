// The network chooser: the networks the device and the application allow, Facebook first, and a row
// opening the user list filled from that network.
#include <algorithm>

#include "FriendsFixture.h"
#include "people/VelkoraFindFriendsSelctionViewController.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableViewCell.h"
#include "data/VelkoraAppSettings.h"
#include "support/SnapshotCompare.h"
#include "support/TabletListColumn.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

class NetworkChooserTest : public FriendsTest {
protected:
    // The host's URL scheme names its Facebook application.
    static void hostNamesFacebookApp() {
        using foundation::Array;
        using foundation::Dictionary;
        foundation::Bundle::main().setInfoDictionary(foundation::Value(
            Dictionary{{"CFBundleURLTypes", Array{Dictionary{{"CFBundleURLSchemes", Array{"fb100000000000001"}}}}}}));
        VelkoraAppSettings::instance().retreiveFBAppIdFromPlist();
    }
    void TearDown() override {
        foundation::Bundle::main().setInfoDictionary({});
        VelkoraAppSettings::instance().retreiveFBAppIdFromPlist();
        FriendsTest::TearDown();
    }
};

TEST_F(NetworkChooserTest, FacebookOffAndNoTwitterLeaveItEmpty) {
    start(friendsConfiguration());
    loadMyData();
    hostNamesFacebookApp();
    VelkoraAgentInternal::instance().appData()->setEnableFacebook(false);
    VelkoraAgentInternal::instance().appData()->setEnableTwitter(false);
    auto screen = VelkoraFindFriendsSelctionViewController::create();
    show(screen);
    ASSERT_TRUE(screen->optionsTable()) << "the interface file did not load";
    EXPECT_TRUE(screen->supportedSN().empty());
    EXPECT_EQ(screen->optionsTable()->numberOfRowsInSection(0), 0);
}

TEST_F(NetworkChooserTest, BothListFacebookFirstAndARowOpensTheListWithItsFetcher) {
    start(friendsConfiguration());
    loadMyData();
    hostNamesFacebookApp();
    auto screen = VelkoraFindFriendsSelctionViewController::create();
    screen->setTitleText("Find Friends"); // the screen's own title, as the radar opens it
    show(screen);
    ASSERT_TRUE(screen->optionsTable());
    ASSERT_EQ(screen->supportedSN(), (std::vector<int32_t>{0, 1}));
    auto& table = *screen->optionsTable();
    table.layoutIfNeeded();
    auto first = table.cellForRowAtIndexPath(ui::IndexPath::of(0, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->textLabel()->text(), "Facebook Friends");
    EXPECT_EQ(first->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(table.cellForRowAtIndexPath(ui::IndexPath::of(1, 0))->textLabel()->text(), "Twitter Friends");
    // Each row ends in a line of the table's separator colour that parts it from the next.
    for (int row : {0, 1}) {
        auto cell = table.cellForRowAtIndexPath(ui::IndexPath::of(row, 0));
        const auto& subviews = cell->subviews();
        const bool parted = std::any_of(subviews.begin(), subviews.end(), [&](const ui::ViewPtr& v) {
            return v->frame().height() == 1 && v->frame().maxY() == cell->bounds().height() &&
                   v->backgroundColor() == table.separatorColor();
        });
        EXPECT_TRUE(parted) << "row " << row;
    }
    drain();
    snapshot("network_chooser");
    // Each row shows, in the room at its right edge, the chevron that says it opens another screen.
    auto shot = ui::Snapshot::imageOfScreen();
    ASSERT_TRUE(shot);
    for (int row : {0, 1}) {
        auto cell = table.cellForRowAtIndexPath(ui::IndexPath::of(row, 0));
        const ui::Rect r = cell->convertRectToView(cell->bounds(), nullptr);
        const double scale = shot->scale();
        double best = 1;
        for (int y = int(r.minY() * scale); y < int(r.maxY() * scale) - 2; ++y)
            for (int x = int((r.maxX() - 33) * scale); x < int(r.maxX() * scale); ++x)
                best = std::max(best, contrastRatio(shot->pixelAt(x, y), 0xffffffffu));
        EXPECT_GE(best, 3.0) << "no chevron on row " << row;
    }

    screen->didSelectRowAtIndexPath(table, ui::IndexPath::of(1, 0));
    loop().advance(1);
    auto list = std::dynamic_pointer_cast<VelkoraUserListViewController>(top());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title(), "Friends");
    EXPECT_TRUE(list->showFollowButton());
    EXPECT_EQ(list->featureTabDelegate(), container);
    auto fetcher = std::dynamic_pointer_cast<VelkoraSNUserFetcher>(list->usersFetcher());
    ASSERT_TRUE(fetcher);
    EXPECT_EQ(fetcher->socialNetwork(), 1);
    drain();
}

// On a tablet the menu stands in the lists' column, and its rows, in the tablet's large type as shown on the
// screen, keep their texts whole on one line between the row's edges and clear of the chevron.
TEST_F(NetworkChooserTest, OnATabletTheRowsStandInTheColumnWithTheirLargeTextsWhole) {
    start(friendsConfiguration());
    loadMyData();
    hostNamesFacebookApp();
    useTablet();
    auto screen = VelkoraFindFriendsSelctionViewController::create();
    screen->setTitleText("Find Friends");
    show(screen);
    ASSERT_TRUE(screen->optionsTable()) << "the interface file did not load";
    host->layoutIfNeeded();
    drain();
    auto& table = *screen->optionsTable();
    const ui::View& column = drawnColumnOf(table);
    expectDrawnAtTabletSize(column);
    ASSERT_EQ(table.numberOfRowsInSection(0), 2);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        auto cell = table.cellForRowAtIndexPath(ui::IndexPath::of(row, 0));
        ASSERT_TRUE(cell && cell->textLabel() && cell->detailTextLabel());
        cell->layoutIfNeeded();
        const ui::Label& text = *cell->textLabel();
        // The tablet's 32 points as the person sees them, not enlarged again with the column.
        const double drawn = column.transform().a;
        EXPECT_TRUE(text.font()->isBold());
        EXPECT_NEAR(text.font()->pointSize() * drawn, 32, 0.01);
        EXPECT_FALSE(cell->detailTextLabel()->font()->isBold());
        EXPECT_NEAR(cell->detailTextLabel()->font()->pointSize() * drawn, 32, 0.01);
        const ui::Rect shownRow = inColumn(*cell, column);
        const ui::Rect label = inColumn(text, column);
        EXPECT_NEAR(shownRow.width(), column.bounds().width(), 1) << "the row does not span the column";
        const ui::Size needs = text.sizeThatFits({0, 0});
        EXPECT_LE(needs.width, label.width() + 0.5) << '"' << text.text() << "\" is cut";
        // The line with some air above and below it, as a row of the list's ordinary type has.
        EXPECT_GE(label.height(), needs.height + 16) << "the row is no taller than its text";
        EXPECT_GE(label.minY(), shownRow.minY() - 0.5);
        EXPECT_LE(label.maxY(), shownRow.maxY() + 0.5);
        for (const auto& v : cell->subviews())
            // What the row shows at its right end (the chevron); not its backgrounds, its content or its line.
            if (!v->isHidden() && v->frame().height() > 1 && v != cell->contentView() && v != cell->backgroundView() &&
                v != cell->selectedBackgroundView()) {
                const ui::Rect mark = inColumn(*v, column);
                EXPECT_LE(label.minX() + needs.width, mark.minX()) << "the text runs under the chevron";
            }
    }
    // The bar's texts start where the rows' texts do.
    ui::Application::instance().layoutWindows();
    const ui::View* root = screen->view().get();
    auto inScreen = [root](const ui::View& v) { return v.convertRectToView(v.bounds(), root); };
    auto first = table.cellForRowAtIndexPath(ui::IndexPath::of(0, 0));
    ASSERT_TRUE(first && screen->titleLabel());
    const double textStart = inScreen(*first->textLabel()).minX();
    EXPECT_NEAR(inScreen(*screen->titleLabel()).minX(), textStart, 1) << "the title is off the rows' texts";
    snapshot("network_chooser_tablet");
}

} // namespace
