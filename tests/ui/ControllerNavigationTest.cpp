/*
 * Tests view controller containment in the UI kit: a navigation controller's stack, modal
 * presentation and dismissal, tab selection and lazy view loading. Each check compares the order
 * of lifecycle callbacks logged by recording controllers. The fixture makes A, B and C and puts A
 * at the root of a navigation controller, which is the root of a full-screen key window. It
 * switches the main run loop to a test clock, so animated transitions finish only when a test
 * advances it. It also collects every did-show notification from the navigation controller into
 * shown. Teardown unhooks the poster and resets the application and the run loop.
 */
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

using namespace velkora::ui;
using velkora::foundation::RunLoop;
using velkora::foundation::Value;

namespace {

using Log = std::vector<std::string>;

// Appends each lifecycle callback, prefixed with its name, to a shared log. willDisappear adds
// "(in nav)" while a navigation controller is still attached, so tests can see when that link is
// cut. A move to a null parent logs removal.
class Recording : public ViewController {
public:
    Recording(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    void viewDidLoad() override { log_.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override {
        log_.push_back(name_ + ".willDisappear" + (navigationController() ? "(in nav)" : ""));
    }
    void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }
    void didMoveToParentViewController(ViewController* parent) override {
        if (!parent) log_.push_back(name_ + ".removed");
    }

private:
    std::string name_;
    // A reference to the log: the log must outlive the controller. In the fixture the log is
    // declared before a, b and c, so it is destroyed after them.
    Log& log_;
};

class ControllerNavigation : public ::testing::Test {
protected:
    void SetUp() override {
        // From here on, animated transitions finish only when a test advances the main loop's
        // clock.
        RunLoop::main().useTestClock(1000);
        a = std::make_shared<Recording>("A", log);
        b = std::make_shared<Recording>("B", log);
        c = std::make_shared<Recording>("C", log);
        nav = NavigationController::create(a);
        // Set before the window shows, so A's first appearance is already recorded in shown. Only
        // did-show notifications are kept, each checked to come from nav.
        setNotificationPoster([this](const std::string& name, const std::shared_ptr<void>& object, const Value& info) {
            if (name != kNavigationControllerDidShowViewControllerNotification) return;
            EXPECT_EQ(object.get(), static_cast<void*>(nav.get()));
            auto next = info[kNavigationControllerNextVisibleViewController].asObject<ViewController>();
            shown.push_back(next.get());
        });
        window = Window::createFullScreen();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        setNotificationPoster(nullptr);
        Application::instance().resetForTests();
        // Resetting the run loop also drops the test clock set in SetUp.
        RunLoop::main().reset();
    }

    Log log;
    std::vector<ViewController*> shown;
    std::shared_ptr<Recording> a, b, c;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<Window> window;
};

TEST_F(ControllerNavigation, StackOfThreeCallsBackInOrderAndPopsReturnWhatLeft) {
    EXPECT_EQ(log, (Log{"A.load", "A.willAppear", "A.didAppear"}));
    log.clear();

    nav->pushViewController(b, false);
    // A push runs: the new controller loads, the old willDisappear, the new willAppear, the old
    // didDisappear, then the new didAppear.
    EXPECT_EQ(log, (Log{"B.load", "A.willDisappear(in nav)", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    log.clear();
    nav->pushViewController(c, false);
    log.clear();
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    EXPECT_EQ(c->navigationController(), nav.get());

    auto popped = nav->popViewController(false);
    EXPECT_EQ(popped, c);
    // The leaving controller still knows its navigation controller while it disappears.
    EXPECT_EQ(log, (Log{"C.willDisappear(in nav)", "B.willAppear", "C.didDisappear", "B.didAppear", "C.removed"}));
    EXPECT_EQ(c->navigationController(), nullptr);
    log.clear();

    nav->pushViewController(c, false);
    log.clear();
    auto toRoot = nav->popToRootViewController(false);
    // Returns the popped controllers in stack order, bottom first.
    EXPECT_EQ(toRoot, (std::vector<ViewControllerPtr>{b, c}));
    // Only the top and the new top hear of it: B never appeared in between.
    EXPECT_EQ(log, (Log{"C.willDisappear(in nav)", "A.willAppear", "C.didDisappear", "A.didAppear", "B.removed", "C.removed"}));
    EXPECT_EQ(nav->viewControllers(), (std::vector<ViewControllerPtr>{a}));
    EXPECT_EQ(nav->topViewController()->view()->superview(), nav->view().get());
    // B's view is out of the hierarchy, and A's view is back inside the navigation controller's
    // view.
    EXPECT_EQ(b->view()->superview(), nullptr);

    // Nothing to pop: the root stays.
    EXPECT_EQ(nav->popViewController(false), nullptr);
    EXPECT_TRUE(nav->popToRootViewController(false).empty());
    // The initial A, pushes of B and C, the pop back to B, the push of C and the pop to A. Refused
    // pops post nothing.
    EXPECT_EQ(shown, (std::vector<ViewController*>{a.get(), b.get(), c.get(), b.get(), c.get(), a.get()}));
}

TEST_F(ControllerNavigation, AnimatedPushEndsOnTheRunLoopClock) {
    log.clear();
    shown.clear();
    // Animated: the did-callbacks and the did-show notification wait for the clock.
    nav->pushViewController(b, true);
    EXPECT_EQ(log, (Log{"B.load", "A.willDisappear(in nav)", "B.willAppear"}));
    EXPECT_TRUE(shown.empty());
    RunLoop::main().advance(ViewController::kTransitionDuration);
    EXPECT_EQ(log, (Log{"B.load", "A.willDisappear(in nav)", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(shown, (std::vector<ViewController*>{b.get()}));

    // A second push while one is under way ends the first at once.
    log.clear();
    // The pop starts animating and the push comes before the clock moves. The log shows the pop's
    // did-callbacks and B's removal completing before C loads.
    nav->popViewController(true);
    nav->pushViewController(c, true);
    EXPECT_EQ(log, (Log{"B.willDisappear(in nav)", "A.willAppear", "B.didDisappear", "A.didAppear", "B.removed",
                        "C.load", "A.willDisappear(in nav)", "C.willAppear"}));
    // One tick of the clock on, C is on top and visible.
    RunLoop::main().advance(1);
    EXPECT_EQ(nav->topViewController(), c);
    EXPECT_TRUE(c->isVisible());
}

TEST_F(ControllerNavigation, PopToAControllerAndRefusedPushes) {
    // The whole stack is replaced at once; only the top controller's view is visible.
    nav->setViewControllers({a, b, c}, false);
    EXPECT_EQ(nav->topViewController(), c);
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(a->isVisible());
    // Returns the controllers above B, which here is just C.
    auto popped = nav->popToViewController(b.get(), false);
    EXPECT_EQ(popped, (std::vector<ViewControllerPtr>{c}));
    auto stranger = std::make_shared<Recording>("X", log);
    // A controller that is not on the stack pops nothing.
    EXPECT_TRUE(nav->popToViewController(stranger.get(), false).empty());
    // Pushing a controller already on the stack, or pushing a navigation controller, leaves the
    // stack at two.
    nav->pushViewController(b, false);  // already there
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    nav->pushViewController(NavigationController::create(), false);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(ControllerNavigation, HiddenBarGivesTheWholeViewToTheTopController) {
    Rect bounds = nav->view()->bounds();
    // With the bar showing, the top controller's view starts 44 points down and is 44 shorter;
    // hiding the bar gives it the whole bounds.
    EXPECT_EQ(a->view()->frame(), Rect(0, 44, bounds.width(), bounds.height() - 44));
    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_EQ(a->view()->frame(), bounds);
}

TEST_F(ControllerNavigation, ModalPresentationCoversThePresenterAndDismissRunsTheCompletion) {
    log.clear();
    auto modal = std::make_shared<Recording>("M", log);
    bool presented = false, dismissed = false;
    // Presented from the controller inside the navigation controller: the navigation controller presents.
    EXPECT_TRUE(a->presentViewController(modal, true, [&] { presented = true; }));
    EXPECT_EQ(modal->presentingViewController(), nav.get());
    EXPECT_EQ(nav->presentedViewController(), modal);
    EXPECT_TRUE(modal->isBeingPresented());
    EXPECT_FALSE(presented);
    RunLoop::main().advance(ViewController::kTransitionDuration);
    EXPECT_TRUE(presented);
    // The modal appears before A disappears. A still logs "(in nav)" because it stays on the
    // stack.
    EXPECT_EQ(log, (Log{"M.load", "M.willAppear", "A.willDisappear(in nav)", "M.didAppear", "A.didDisappear"}));
    EXPECT_EQ(modal->view()->window(), window.get());

    // A second presentation is refused.
    auto other = std::make_shared<Recording>("O", log);
    // While a screen is presented, a second presentation is refused.
    EXPECT_FALSE(a->presentViewController(other, false));

    log.clear();
    // Not animated, so the completion runs before the call returns. The modal logs no "(in nav)"
    // because it was never on the stack.
    modal->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(log, (Log{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);

    // From a controller in no window: refused.
    auto loose = std::make_shared<Recording>("L", log);
    // A controller with no window cannot present.
    EXPECT_FALSE(loose->presentViewController(other, false));
}

// Close tapped twice: the second dismissal comes while the first still slides the screen away. The first
// ends there, once; the second finds nothing left to take away.
TEST_F(ControllerNavigation, ASecondDismissalWhileTheFirstRunsEndsTheFirstOnce) {
    auto modal = std::make_shared<Recording>("M", log);
    ASSERT_TRUE(a->presentViewController(modal, false));
    log.clear();
    int firstDone = 0, secondDone = 0;
    modal->dismissViewController(true, [&] { ++firstDone; });
    EXPECT_EQ(firstDone, 0) << "still sliding away";
    // The second call finishes the first dismissal at once. With nothing left to take away, the
    // second completion also runs immediately.
    modal->dismissViewController(true, [&] { ++secondDone; });
    EXPECT_EQ(firstDone, 1) << "the first ends where the second comes";
    EXPECT_EQ(secondDone, 1);
    // Advancing past both durations runs no completion again, and the log holds one set of
    // callbacks.
    RunLoop::main().advance(ViewController::kTransitionDuration * 2);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondDone, 1) << "what its caller does after the screen went runs too, once";
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(log, (Log{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
}

// A screen presented while the one before still slides away takes its place: the slide ends there, once,
// and the new screen is shown rather than turned away, whether it is presented from the presenter or from
// a screen it holds.
TEST_F(ControllerNavigation, APresentationWhileADismissalRunsEndsTheDismissalAndShows) {
    for (bool fromChild : {false, true}) {
        SCOPED_TRACE(fromChild ? "presented from a screen on the stack" : "presented from the stack");
        auto modal = std::make_shared<Recording>("M", log);
        ASSERT_TRUE(a->presentViewController(modal, false));
        log.clear();
        int dismissed = 0, presented = 0;
        modal->dismissViewController(true, [&] { ++dismissed; });
        auto next = std::make_shared<Recording>("N", log);
        // The cast gives both branches of the conditional the same type. With fromChild set, A, on
        // the stack, is the one asked to present.
        ViewController& presenter = fromChild ? static_cast<ViewController&>(*a) : *nav;
        EXPECT_TRUE(presenter.presentViewController(next, true, [&] { ++presented; }));
        // The pending dismissal's completion runs as soon as the next presentation starts.
        EXPECT_EQ(dismissed, 1) << "the slide ends when the next screen comes";
        RunLoop::main().advance(ViewController::kTransitionDuration * 2);
        EXPECT_EQ(dismissed, 1);
        EXPECT_EQ(presented, 1);
        EXPECT_EQ(nav->presentedViewController(), next);
        EXPECT_EQ(modal->presentingViewController(), nullptr);
        EXPECT_EQ(modal->view()->superview(), nullptr);
        EXPECT_EQ(log, (Log{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear", "N.load",
                            "N.willAppear", "A.willDisappear(in nav)", "N.didAppear", "A.didDisappear"}));
        // Dismissed without animation, so the next round starts with nothing presented.
        next->dismissViewController(false);
        EXPECT_EQ(nav->presentedViewController(), nullptr);
    }
}

TEST_F(ControllerNavigation, FormSheetOnATabletLeavesThePresenterVisible) {
    // On a 768 × 1024 tablet screen a form sheet is 540 × 620 and centred: x = (768 − 540) / 2 =
    // 114, y = (1024 − 620) / 2 = 202.
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    Screen::main().setBounds({0, 0, 768, 1024});
    window->setFrame(Screen::main().bounds());
    auto sheet = std::make_shared<Recording>("S", log);
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    log.clear();
    nav->presentViewController(sheet, false);
    // No callbacks for A: the presenter stays visible under a form sheet.
    EXPECT_EQ(log, (Log{"S.load", "S.willAppear", "S.didAppear"}));
    EXPECT_EQ(sheet->view()->frame(), Rect(114, 202, 540, 620));
    EXPECT_TRUE(a->isVisible());
}

TEST_F(ControllerNavigation, TabsShowOneControllerAndAskTheDelegate) {
    auto tabs = TabBarController::create();
    auto x = std::make_shared<Recording>("X", log);
    auto y = std::make_shared<Recording>("Y", log);
    x->setTabBarItem(TabBarItem::create("x", nullptr, 7));
    y->setTitle("y");
    auto w = Window::createFullScreen();
    w->setRootViewController(tabs);
    w->makeKeyAndVisible();
    log.clear();
    // Setting the controllers selects index 0. Only X loads and appears; Y loads when first shown.
    tabs->setViewControllers({x, y});
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(tabs->tabBar()->items().size(), 2u);
    // The first item comes from X's own tab bar item with tag 7. The second is built from Y's
    // title.
    EXPECT_EQ(tabs->tabBar()->items()[0]->tag(), 7);
    EXPECT_EQ(tabs->tabBar()->items()[1]->title(), "y");
    EXPECT_EQ(x->tabBarController(), tabs.get());
    EXPECT_EQ(log, (Log{"X.load", "X.willAppear", "X.didAppear"}));

    struct Refusing : TabBarControllerDelegate {
        bool allow = false;
        int selections = 0;
        bool shouldSelectViewController(TabBarController&, ViewController&) override { return allow; }
        void didSelectViewController(TabBarController&, ViewController&) override { ++selections; }
    };
    auto delegate = std::make_shared<Refusing>();
    tabs->setDelegate(delegate);
    // The delegate refuses, so the tap returns false and the selection stays at 0.
    EXPECT_FALSE(tabs->tapTabAtIndex(1));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    delegate->allow = true;
    log.clear();
    EXPECT_TRUE(tabs->tapTabAtIndex(1));
    EXPECT_EQ(delegate->selections, 1);
    EXPECT_EQ(log, (Log{"Y.load", "X.willDisappear", "Y.willAppear", "X.didDisappear", "Y.didAppear"}));
    // Selecting from code does not ask the delegate.
    delegate->allow = false;
    // Selecting from code neither asks the delegate nor calls didSelect, so selections stays at 1.
    tabs->setSelectedIndex(0);
    EXPECT_EQ(tabs->selectedViewController(), x);
    EXPECT_EQ(delegate->selections, 1);
}

TEST_F(ControllerNavigation, ViewLoadsLazilyThroughTheInterfaceLoader) {
    std::vector<std::string> asked;
    // The loader is called with the controller's name the first time its view is asked for. It
    // tags the view with the title's length, so "abc" gives 3.
    ViewController::setNibViewLoader([&](ViewController& owner, const std::string& name) -> ViewPtr {
        asked.push_back(name);
        if (name == "Missing") return nullptr;
        auto v = View::create({0, 0, 1, 2});
        v->setTag(int(owner.title().size()));
        return v;
    });
    auto vc = std::make_shared<ViewController>("Screen");
    vc->setTitle("abc");
    EXPECT_FALSE(vc->isViewLoaded());
    EXPECT_EQ(vc->view()->tag(), 3);
    EXPECT_EQ(vc->view()->viewController(), vc.get());
    auto missing = std::make_shared<ViewController>("Missing");
    // The loader returns null for "Missing", so the controller falls back to a view the size of
    // the screen.
    EXPECT_EQ(missing->view()->bounds().size, Screen::main().bounds().size);
    EXPECT_EQ(asked, (std::vector<std::string>{"Screen", "Missing"}));
    // The loader is stored statically and captures asked by reference. It is cleared before asked
    // goes out of scope.
    ViewController::setNibViewLoader(nullptr);
}

// The host asks for a dismissal twice quickly, of the presented screen or of its presenter: the screen goes
// once and each caller's completion runs once. A completion that shows the next screen keeps it: the later
// dismissal asked for the screen that went, not for the one its predecessor's caller put in its place.
TEST_F(ControllerNavigation, EveryDismissalOfAScreenRunsItsCompletionOnceAndTakesAwayOnlyThatScreen) {
    for (bool fromPresenter : {false, true}) {
        SCOPED_TRACE(fromPresenter ? "asked of the presenter" : "asked of the presented screen");
        auto modal = std::make_shared<Recording>("M", log);
        ASSERT_TRUE(a->presentViewController(modal, false));
        log.clear();
        ViewController& asked = fromPresenter ? static_cast<ViewController&>(*nav) : *modal;
        int done[2] = {0, 0};
        // Each completion captures its own i by value, so each counts into its own slot.
        for (int i = 0; i < 2; ++i)
            asked.dismissViewController(true, [&done, i] { ++done[i]; });
        RunLoop::main().advance(ViewController::kTransitionDuration * 2);
        EXPECT_EQ(done[0], 1);
        EXPECT_EQ(done[1], 1);
        EXPECT_EQ(nav->presentedViewController(), nullptr);
        // Two requests, but one set of callbacks: the screen went once.
        EXPECT_EQ(log, (Log{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
    }

    auto modal = std::make_shared<Recording>("M", log);
    auto next = std::make_shared<Recording>("N", log);
    ASSERT_TRUE(a->presentViewController(modal, false));
    int first = 0, second = 0;
    // This completion presents a new screen, which the second dismissal, asked for the old modal,
    // must leave in place.
    modal->dismissViewController(true, [&] {
        ++first;
        EXPECT_TRUE(a->presentViewController(next, true));
    });
    modal->dismissViewController(true, [&] { ++second; });
    RunLoop::main().advance(ViewController::kTransitionDuration * 2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(nav->presentedViewController(), next) << "the second dismissal took away the screen shown next";
    EXPECT_EQ(next->view()->window(), window.get());
    EXPECT_EQ(modal->view()->superview(), nullptr);
    // Clears the presented screen without animation before the fixture's teardown.
    next->dismissViewController(false);
}

}  // namespace
