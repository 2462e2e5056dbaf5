// Scroll views driven as a person drives them: fingers through the window's touch routing (a drag
// follows the finger, a flick carries on and slows down, content pulled past an end springs back,
// paging rests on a page), and offsets set from code.
#include <gtest/gtest.h>

#include "FingerWindowFixture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"

using namespace velkora::ui;
using velkora::foundation::RunLoop;

namespace {

struct Recorder : ScrollViewDelegate {
    std::vector<std::string> events;
    int scrolls = 0;
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("willBeginDragging"); }
    void scrollViewWillEndDragging(ScrollView&, Point, Point& target) override {
        events.push_back("willEndDragging " + std::to_string(int(target.x)) + "," + std::to_string(int(target.y)));
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        events.push_back(std::string("didEndDragging ") + (decelerate ? "decelerating" : "still"));
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { events.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { events.push_back("didEndScrollingAnimation"); }
};

class ViewScroll : public velkora::testing::FingerWindowTest {
protected:
    void SetUp() override {
        FingerWindowTest::SetUp();
        scroll = ScrollView::create({0, 0, 100, 200});
        scroll->setContentSize({300, 1000});
        recorder = std::make_shared<Recorder>();
        scroll->setDelegate(recorder);
        window->addSubview(scroll);
    }
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<Recorder> recorder;
};

}  // namespace

TEST_F(ViewScroll, AnimatedOffsetMovesOnTheClockAndEndsWithItsCallback) {
    scroll->setContentOffset({0, 300}, true);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    RunLoop::main().advance(ScrollView::kAnimationDuration / 2);
    EXPECT_GT(scroll->contentOffset().y, 0);
    EXPECT_LT(scroll->contentOffset().y, 300);
    RunLoop::main().advance(ScrollView::kAnimationDuration);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 300}));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"didEndScrollingAnimation"}));
    EXPECT_GT(recorder->scrolls, 2);
    // Set at once: no animation callback.
    recorder->events.clear();
    scroll->setContentOffset({0, 10});
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(ViewScroll, TheContentFollowsTheFingerAndAFlickCarriesOnAndSlowsDown) {
    // 100 points up in a fifth of a second, the finger still down: the content moved with it exactly.
    finger->drag({50, 150}, {50, 50}, 10, 0.2, false);
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 100}));
    finger->up();
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_TRUE(scroll->isDecelerating());
    // It carries on, fast at first and slower and slower, then rests.
    finger->wait(0.1);
    double first = scroll->contentOffset().y;
    finger->wait(0.1);
    double second = scroll->contentOffset().y;
    EXPECT_GT(first - 100, second - first);
    finger->wait(3);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_GT(scroll->contentOffset().y, 300);
    EXPECT_LE(scroll->contentOffset().y, scroll->maxContentOffset().y);
    EXPECT_EQ(recorder->events.front(), "willBeginDragging");
    EXPECT_EQ(recorder->events.back(), "didEndDecelerating");

    // A finger on the moving content stops it where it is.
    recorder->events.clear();
    scroll->setContentOffset({0, 0});
    finger->drag({50, 150}, {50, 50}, 10, 0.2);
    finger->wait(0.1);
    ASSERT_TRUE(scroll->isDecelerating());
    finger->down({50, 100});
    const double stopped = scroll->contentOffset().y;
    EXPECT_FALSE(scroll->isDecelerating());
    finger->wait(1);
    finger->up();
    EXPECT_EQ(scroll->contentOffset().y, stopped);

    // A finger that rests before it lifts leaves the content where it is.
    scroll->setContentOffset({0, 0});
    finger->drag({50, 150}, {50, 90}, 6, 0.1, false);
    finger->wait(0.5);
    finger->up();
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 60}));
}

TEST_F(ViewScroll, ContentPulledPastAnEndFollowsAtHalfPaceAndSpringsBack) {
    scroll->setContentInset({10, 0, 20, 0});
    EXPECT_EQ(scroll->minContentOffset(), (Point{0, -10}));
    EXPECT_EQ(scroll->maxContentOffset(), (Point{200, 820}));
    scroll->setContentOffset({0, 820});
    finger->drag({50, 150}, {50, 70}, 8, 0.4, false);
    EXPECT_EQ(scroll->contentOffset().y, 860);  // 80 past the end, drawn 40 past it
    // Back down by 40: exactly the way it came.
    finger->move({50, 110});
    EXPECT_EQ(scroll->contentOffset().y, 840);
    finger->wait(0.5);
    finger->up();
    finger->wait(1);
    EXPECT_EQ(scroll->contentOffset().y, 820);

    // The top end too.
    scroll->setContentOffset({0, -10});
    finger->drag({50, 50}, {50, 110}, 6, 0.3, false);
    EXPECT_EQ(scroll->contentOffset().y, -40);
    finger->wait(0.5);
    finger->up();
    finger->wait(1);
    EXPECT_EQ(scroll->contentOffset().y, -10);

    // Without bounce the drag stops at the end.
    scroll->setBounces(false);
    scroll->setContentOffset({0, 820});
    finger->drag({50, 150}, {50, 20}, 10, 0.2);
    EXPECT_EQ(scroll->contentOffset().y, 820);
}

TEST_F(ViewScroll, PagingRestsOnTheNearestPageOrTheNextOneAFlickTurnsTo) {
    // Pages of the view's width across; the content is no higher than the view.
    scroll->setContentSize({300, 200});
    scroll->setPagingEnabled(true);
    struct Case {
        const char* what;
        double from, to, seconds, rest;  // finger x positions; a rest before the lift
        double page;
    };
    const Case cases[] = {
        {"a quick flick of 30 turns to the next page", 80, 50, 0.05, 0, 100},
        {"a slow drag of 30 that rests comes back", 80, 50, 0.3, 0.3, 0},
        {"a drag past half the page that rests stays on the next", 90, 20, 0.3, 0.3, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->setContentOffset({0, 0});
        recorder->events.clear();
        finger->drag({c.from, 100}, {c.to, 100}, 5, c.seconds, c.rest == 0);
        if (c.rest > 0) {
            finger->wait(c.rest);
            finger->up();
        }
        finger->wait(1);
        EXPECT_EQ(scroll->contentOffset(), (Point{c.page, 0}));
        EXPECT_EQ(recorder->events.front(), "willBeginDragging");
    }
    // A vertical drag on content that does not scroll vertically moves nothing.
    scroll->setContentOffset({0, 0});
    finger->drag({50, 150}, {50, 50}, 10, 0.2);
    finger->wait(1);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

TEST_F(ViewScroll, ADragGoesToTheScrollViewThatScrollsItsWayAndTakesTheTouchFromAButton) {
    // A strip of pages across inside a list that scrolls down, a button on the strip.
    auto outer = ScrollView::create({0, 0, 320, 480});
    outer->setContentSize({320, 2000});
    window->addSubview(outer);
    auto strip = ScrollView::create({0, 100, 320, 100});
    strip->setContentSize({960, 100});
    outer->addSubview(strip);
    auto button = Button::create(ButtonType::Custom, {20, 20, 100, 60});
    int taps = 0, cancels = 0;
    button->addAction([&](Control*) { ++taps; }, ControlEventTouchUpInside);
    button->addAction([&](Control*) { ++cancels; }, ControlEventTouchCancel);
    strip->addSubview(button);

    // Up the screen, starting on the button: the list scrolls, the strip and the button do not.
    finger->drag({60, 150}, {60, 50}, 10, 0.3, false);
    EXPECT_EQ(outer->contentOffset(), (Point{0, 100}));
    EXPECT_EQ(strip->contentOffset(), (Point{0, 0}));
    EXPECT_FALSE(button->isHighlighted());
    finger->wait(0.5);
    finger->up();
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(cancels, 1);

    // Across: the strip scrolls, the list does not.
    outer->setContentOffset({0, 0});
    finger->drag({200, 150}, {100, 150}, 10, 0.3, false);
    EXPECT_EQ(strip->contentOffset(), (Point{100, 0}));
    EXPECT_EQ(outer->contentOffset(), (Point{0, 0}));
    finger->wait(0.5);
    finger->up();

    // A tap on the button is still a tap.
    strip->setContentOffset({0, 0});
    finger->tap({60, 150});
    EXPECT_EQ(taps, 1);

    // Turned off, a list no longer follows the finger.
    outer->setScrollEnabled(false);
    finger->drag({300, 400}, {300, 100}, 10, 0.3);
    EXPECT_EQ(outer->contentOffset(), (Point{0, 0}));
}
