/*
 * Tests a popover controller and a collection grid. Every test here uses a fixture that sets the
 * main screen to a 768×1024 portrait tablet and shows a full-screen key window, then resets the
 * application after the test. The popover tests present content from an anchor rectangle. They
 * then check where the panel lands, which way its arrow points, where the arrow tip sits, and how
 * taps and the delegate decide whether the popover is dismissed. The last test checks how a flow
 * layout spreads items across a row, and how many cells it builds and reuses while scrolling.
 */
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"

using namespace velkora::ui;

namespace {

class ControllerPopover : public ::testing::Test {
protected:
    // Screen bounds are set before the window is created, the same order every test below keeps
    // when it changes orientation.
    void SetUp() override {
        Screen::main().setBounds({0, 0, 768, 1024});
        window = Window::createFullScreen();
        window->makeKeyAndVisible();
    }
    // Resetting the application drops the windows and popovers a test left up, so no test sees
    // another's state.
    void TearDown() override { Application::instance().resetForTests(); }
    std::shared_ptr<Window> window;
};

TEST_F(ControllerPopover, ShowsBelowTheRectOrAboveWhenThereIsNoRoomAndKeepsItselfAlive) {
    // Counts the appear and disappear callbacks, so the test can check that presenting and
    // dismissing drive the content's lifecycle exactly once each.
    struct Content : ViewController {
        int appeared = 0, disappeared = 0;
        void viewDidAppear(bool) override { ++appeared; }
        void viewDidDisappear(bool) override { ++disappeared; }
    };
    auto content = std::make_shared<Content>();
    content->setContentSizeForViewInPopover({320, 400});
    struct Delegate : PopoverControllerDelegate {
        // allow starts false, so the first outside tap is refused and the popover must stay up.
        bool allow = false;
        int dismissed = 0;
        bool popoverControllerShouldDismissPopover(PopoverController&) override { return allow; }
        void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
    };
    auto delegate = std::make_shared<Delegate>();
    std::weak_ptr<PopoverController> weak;
    {
        auto popover = PopoverController::create(content);
        popover->setDelegate(delegate);
        EXPECT_EQ(popover->popoverContentSize(), (Size{320, 400}));
        // The anchor spans y 100–140, leaving far more than 400 points below it in a 1024-high
        // window, so the panel goes under it with an upward arrow.
        popover->presentPopoverFromRect({100, 100, 40, 40}, window.get(), PopoverArrowDirectionAny, false);
        weak = popover;
    }
    auto popover = weak.lock();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    // Worked frame: centred on the anchor's middle x of 120, the 320-wide panel would start at
    // −40. It is pushed right to kScreenMargin and starts one arrow length below the anchor's
    // bottom at 140.
    EXPECT_EQ(popover->popoverArrowDirection(), unsigned(PopoverArrowDirectionUp));
    // Under the rectangle past its arrow, kept off the window's edge.
    EXPECT_EQ(popover->popoverView()->frame(),
              Rect(PopoverController::kScreenMargin, 140 + PopoverController::kArrowLength, 320, 400));
    EXPECT_EQ(content->appeared, 1);
    EXPECT_EQ(content->view()->frame().size, (Size{320, 400}));

    // tapOutside reports whether it dismissed, and it asks the delegate first. Refused, nothing
    // changes; allowed, both the delegate and the content hear of it once.
    EXPECT_FALSE(popover->tapOutside());
    delegate->allow = true;
    EXPECT_TRUE(popover->tapOutside());
    EXPECT_EQ(delegate->dismissed, 1);
    EXPECT_EQ(content->disappeared, 1);

    // The same controller is presented again after dismissal. Below an anchor ending at 940 only
    // 84 points remain, too few for 400, so the panel flips above and its bottom stops one arrow
    // length short of y 900.
    popover->presentPopoverFromRect({300, 900, 40, 40}, window.get(), PopoverArrowDirectionAny, false);
    EXPECT_EQ(popover->popoverArrowDirection(), unsigned(PopoverArrowDirectionDown));
    EXPECT_EQ(popover->popoverView()->frame().maxY(), 900 - PopoverController::kArrowLength);
    // Dismissing in code leaves the delegate's count at 1, unlike the outside tap.
    popover->dismissPopoverAnimated(false);
    EXPECT_EQ(delegate->dismissed, 1);  // from code: not told
    // With the test's last strong reference gone and the popover dismissed, nothing else holds it.
    popover.reset();
    EXPECT_TRUE(weak.expired());
}

// Anchors at each edge and corner of a tablet held either way: the panel stands wholly on the screen, off
// its edges, beside the anchor without covering it, and its arrow's tip touches the anchor's facing edge.
TEST_F(ControllerPopover, StandsWhollyOnScreenBesideItsAnchorWithTheArrowAtIt) {
    struct Case {
        const char* name;
        Size screen;
        Rect anchor;
        Size content;
        unsigned arrow;
    };
    // For the middle row the anchor spans y 330–390 in a 768-high screen: 330 points above against
    // 378 below, so the panel goes below with an Up arrow and is cut to fit.
    const Case cases[] = {
        {"top left button, portrait", {768, 1024}, {20, 30, 120, 40}, {270, 460}, PopoverArrowDirectionUp},
        {"top right button, portrait", {768, 1024}, {700, 20, 60, 44}, {320, 460}, PopoverArrowDirectionUp},
        {"bottom left, portrait", {768, 1024}, {0, 980, 44, 44}, {320, 460}, PopoverArrowDirectionDown},
        {"bottom right, portrait", {768, 1024}, {724, 980, 44, 44}, {320, 460}, PopoverArrowDirectionDown},
        {"left edge, tall, portrait", {768, 1024}, {0, 0, 60, 1024}, {320, 460}, PopoverArrowDirectionLeft},
        {"right edge, tall, portrait", {768, 1024}, {708, 0, 60, 1024}, {320, 460}, PopoverArrowDirectionRight},
        {"top left button, landscape", {1024, 768}, {20, 30, 120, 40}, {270, 460}, PopoverArrowDirectionUp},
        {"top right button, landscape", {1024, 768}, {960, 20, 60, 44}, {320, 460}, PopoverArrowDirectionUp},
        {"bottom middle, landscape", {1024, 768}, {490, 724, 44, 44}, {320, 460}, PopoverArrowDirectionDown},
        {"middle of the right edge, landscape", {1024, 768}, {980, 300, 44, 168}, {320, 700}, PopoverArrowDirectionRight},
        // No side holds the whole height: the roomier side, the panel shortened to it.
        {"middle row, landscape", {1024, 768}, {0, 330, 1024, 60}, {320, 460}, PopoverArrowDirectionUp},
    };
    // Each case gets its own screen size, window and popover. The window is hidden at the end so
    // the next case's window is the only one shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::main().setBounds({{0, 0}, c.screen});
        auto win = Window::createFullScreen();
        win->makeKeyAndVisible();
        auto content = std::make_shared<ViewController>();
        content->setContentSizeForViewInPopover(c.content);
        auto popover = PopoverController::create(content);
        popover->presentPopoverFromRect(c.anchor, win.get(), PopoverArrowDirectionAny, false);
        ASSERT_TRUE(popover->isPopoverVisible());
        const Rect panel = popover->popoverView()->frame();
        // The allowed area is the window inset by the screen margin on all four sides.
        const Rect onScreen = win->bounds().insetBy(PopoverController::kScreenMargin, PopoverController::kScreenMargin);
        EXPECT_TRUE(panel.minX() >= onScreen.minX() && panel.maxX() <= onScreen.maxX() && panel.minY() >= onScreen.minY() &&
                    panel.maxY() <= onScreen.maxY())
            << "panel " << panel.minX() << "," << panel.minY() << " " << panel.width() << "x" << panel.height();
        EXPECT_FALSE(panel.intersects(c.anchor)) << "the panel covers what it was opened from";
        EXPECT_EQ(popover->popoverArrowDirection(), c.arrow);
        // Only the width is compared, since a panel may be shortened to fit but these cases never
        // narrow it.
        EXPECT_EQ(panel.width(), c.content.width);
        auto tip = popover->arrowTip();
        ASSERT_TRUE(tip);
        const Rect a = c.anchor;
        // The tip must lie on the anchor's edge facing the panel, exactly one arrow length from
        // the panel's near edge. The default branch covers the Right arrow.
        switch (c.arrow) {
        case PopoverArrowDirectionUp:
            EXPECT_DOUBLE_EQ(tip->y, a.maxY());
            EXPECT_DOUBLE_EQ(panel.minY() - tip->y, PopoverController::kArrowLength);
            break;
        case PopoverArrowDirectionDown:
            EXPECT_DOUBLE_EQ(tip->y, a.minY());
            EXPECT_DOUBLE_EQ(tip->y - panel.maxY(), PopoverController::kArrowLength);
            break;
        case PopoverArrowDirectionLeft:
            EXPECT_DOUBLE_EQ(tip->x, a.maxX());
            EXPECT_DOUBLE_EQ(panel.minX() - tip->x, PopoverController::kArrowLength);
            break;
        default:
            EXPECT_DOUBLE_EQ(tip->x, a.minX());
            EXPECT_DOUBLE_EQ(tip->x - panel.maxX(), PopoverController::kArrowLength);
            break;
        }
        const bool vertical = c.arrow == PopoverArrowDirectionUp || c.arrow == PopoverArrowDirectionDown;
        // along is the tip's coordinate parallel to the panel edge the arrow stands on: x for
        // vertical arrows, y for horizontal ones.
        const double along = vertical ? tip->x : tip->y;
        EXPECT_GE(along, vertical ? a.minX() : a.minY()) << "the arrow points past the anchor";
        EXPECT_LE(along, vertical ? a.maxX() : a.maxY()) << "the arrow points past the anchor";
        // The arrow faces the anchor's middle whenever the panel's rounded corners allow it.
        const double middle = vertical ? a.midX() : a.midY();
        // The arrow can only sit where its half base plus the rounded corner still fit on the
        // panel edge, so a middle nearer the panel's ends than reach is exempt.
        const double reach = PopoverController::kCornerRadius + PopoverController::kArrowBase / 2;
        if (middle >= (vertical ? panel.minX() : panel.minY()) + reach && middle <= (vertical ? panel.maxX() : panel.maxY()) - reach) {
            EXPECT_DOUBLE_EQ(along, middle);
        }
        popover->dismissPopoverAnimated(false);
        win->setHidden(true);
    }
}

// Opened from a rectangle that leaves no room beside it (a whole screen), the panel stands over its middle,
// whole and without an arrow pointing anywhere.
TEST_F(ControllerPopover, AnAnchorFillingTheScreenGetsThePanelOverItsMiddle) {
    for (Size screen : {Size{768, 1024}, Size{1024, 768}}) {
        Screen::main().setBounds({{0, 0}, screen});
        auto win = Window::createFullScreen();
        win->makeKeyAndVisible();
        auto content = std::make_shared<ViewController>();
        content->setContentSizeForViewInPopover({320, 1100});
        auto popover = PopoverController::create(content);
        // The anchor runs from y 64 to the bottom, leaving 64 points above and none below, while
        // the content asks for 1100 points. The panel is therefore centred, e.g. x = (768 − 320) /
        // 2 = 224 in portrait, and given the full height between the margins.
        popover->presentPopoverFromRect({0, 64, screen.width, screen.height - 64}, win.get(), PopoverArrowDirectionAny, false);
        const Rect panel = popover->popoverView()->frame();
        const double margin = PopoverController::kScreenMargin;
        EXPECT_EQ(panel, Rect((screen.width - 320) / 2, margin, 320, screen.height - 2 * margin));
        // With no side chosen there is no tip, and the direction reads Unknown.
        EXPECT_FALSE(popover->arrowTip());
        EXPECT_EQ(popover->popoverArrowDirection(), unsigned(PopoverArrowDirectionUnknown));
        popover->dismissPopoverAnimated(false);
        win->setHidden(true);
    }
}

// A person's tap on the dimmed window outside the panel dismisses it, and the delegate hears of it; a tap in
// the panel does not; a tap on a passthrough view reaches that view and leaves the popover up.
TEST_F(ControllerPopover, APersonsTapOutsideThePanelDismissesItButPassthroughViewsStillAnswer) {
    int pressed = 0;
    auto button = Button::create(ButtonType::Custom, {600, 900, 100, 60});
    button->addAction([&](Control*) { ++pressed; }, ControlEventTouchUpInside);
    window->addSubview(button);
    auto content = std::make_shared<ViewController>();
    content->setContentSizeForViewInPopover({320, 400});
    struct Delegate : PopoverControllerDelegate {
        int dismissed = 0;
        void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto popover = PopoverController::create(content);
    popover->setDelegate(delegate);
    popover->presentPopoverFromRect({100, 100, 40, 40}, window.get(), PopoverArrowDirectionAny, false);
    // TouchDriver sends taps through the window's touch routing, so dimming, panel hits and
    // passthrough views are decided as for real touches.
    TouchDriver finger(window);

    // At (650, 930) the tap lands on the button's frame, which spans 600–700 by 900–960.
    finger.tap({650, 930});  // the button, not passed through: the tap only dismisses
    EXPECT_EQ(pressed, 0);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(delegate->dismissed, 1);

    // Passthrough views are set while the popover is hidden and take effect on the next
    // presentation.
    popover->setPassthroughViews({button});
    popover->presentPopoverFromRect({100, 100, 40, 40}, window.get(), PopoverArrowDirectionAny, false);
    const Rect panel = popover->popoverView()->frame();
    finger.tap({panel.midX(), panel.midY()});
    EXPECT_TRUE(popover->isPopoverVisible()) << "a tap inside the panel";
    finger.tap({650, 930});
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(popover->isPopoverVisible()) << "a passthrough view's tap";
    // (400, 20) lies above the panel, which starts below y 140, and off the button, so it counts
    // as an outside tap.
    finger.tap({400, 20});
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(delegate->dismissed, 2);
}

TEST_F(ControllerPopover, CollectionGridSpreadsFullRowsAndReusesCells) {
    // One object serves as both data source and delegate. made counts how often the cell factory
    // runs, and selected records each selection in order.
    struct Source : CollectionViewDataSource, CollectionViewDelegate {
        int made = 0;
        std::vector<IndexPath> selected;
        int numberOfItemsInSection(CollectionView&, int) override { return 30; }
        CollectionViewCellPtr cellForItemAtIndexPath(CollectionView& view, const IndexPath& ip) override {
            return view.dequeueReusableCellWithReuseIdentifier("tile", ip);
        }
        void didSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override { selected.push_back(ip); }
    };
    auto source = std::make_shared<Source>();
    CollectionViewFlowLayout layout;
    layout.itemSize = {90, 90};
    layout.minimumInteritemSpacing = 5;
    layout.minimumLineSpacing = 10;
    layout.sectionInset = {10, 10, 10, 10};
    // The grid is 320 wide; minus the 10-point insets on each side, 300 points remain for items.
    auto grid = CollectionView::create({0, 0, 320, 200}, layout);
    grid->registerCellFactory("tile", [s = source.get()] {
        ++s->made;
        return std::make_shared<CollectionViewCell>();
    });
    grid->setDataSource(source);
    grid->setDelegate(source);
    grid->layoutIfNeeded();
    // 300 points across: 3 items of 90 fit with 5 between; the 30 left spread into 15-point gaps.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), Rect(10, 10, 90, 90));
    // Columns step by 90 + 15: 10, then 115, then 220.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 1}), Rect(115, 10, 90, 90));
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 2}), Rect(220, 10, 90, 90));
    // The fourth item wraps to a second row at 10 + 90 + 10 = 110, the line spacing unstretched.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 3}), Rect(10, 110, 90, 90));
    // 10 rows of 90 with 9 gaps of 10 and the insets.
    EXPECT_EQ(grid->contentSize().height, 10 + 10 * 90 + 9 * 10 + 10);
    int made = source->made;
    EXPECT_EQ(made, 6);  // the rows at 10 and 110 meet the 200-point window
    // Scrolling to the bottom may build at most three more cells, so cells leaving the view must
    // be reused rather than made anew.
    grid->setContentOffset({0, grid->maxContentOffset().y});
    EXPECT_LE(source->made, made + 3);
    EXPECT_TRUE(grid->tapItemAtIndexPath({0, 29}));
    EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 29}}));
    EXPECT_TRUE(grid->cellForItemAtIndexPath({0, 29})->isSelected());
    // The point (130, 20) falls inside item 1, which covers x 115–205 and y 10–100.
    EXPECT_EQ(grid->indexPathForItemAtPoint({130, 20}), (IndexPath{0, 1}));
}

}  // namespace
