// Overlays over a screen held sideways: a passing notice, a question and the first-run hint read the way the
// person holds the device, and the notice and question stand in the middle of what they see.
#include <gtest/gtest.h>

#include <cmath>

#include "sidebar/SidebarFixture.h"
#include "VelkoraKitScreens.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenPointer.h"
#include "platform/ui/TextView.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraWelcomeFingerImageView.h"
#include "support/Taps.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace turned_overlays {

// Test delegate for the feedback screen: it counts each call to dismissTalkToUs, and one instance
// is handed to every screen that openTalkToUs builds.
struct Closer : VelkoraFeedbackTalkToUsViewControllerDelegate {
    int closed = 0;
    void dismissTalkToUs() override { ++closed; }
};

// After the orientation change, advance(0) lets the main run loop handle work that is already due
// without moving time on. Geometry read right after a turn therefore reflects the new orientation.
void turn(VelkoraOrientation o) {
    VelkoraDevice::setOrientation(o);
    foundation::RunLoop::main().advance(0);
}

// Walks the tree depth-first, parent before children. It also recurses into views that matched, so
// a T nested inside another T is collected too, after its ancestor.
template <class T> void collect(ui::View& view, std::vector<std::shared_ptr<T>>& out) {
    for (const auto& sub : view.subviews()) {
        if (auto t = std::dynamic_pointer_cast<T>(sub)) out.push_back(t);
        collect(*sub, out);
    }
}
// Looks only in windows that are not hidden; a hidden window's whole subtree is skipped. It
// returns the last match in the application's window order and, within a window, in tree order, or
// nullptr when nothing matches.
template <class T> std::shared_ptr<T> shown() {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& w : ui::Application::instance().windows())
        if (!w->isHidden()) collect(*w, out);
    return out.empty() ? nullptr : out.back();
}

// The direction a view's text runs, on the screen, as an angle.
double runsAt(const ui::View& v) {
    // Maps two points 10 apart along the view's own x axis into the screen's fixed frame and takes
    // their angle. An unturned view gives 0. A view whose x axis runs down the screen gives
    // a=(0,0), b=(0,10), so atan2(10,0)=π/2. Because only the direction counts, scale does not
    // change the result.
    const ui::Point a = v.convertPointToScreen({0, 0});
    const ui::Point b = v.convertPointToScreen({10, 0});
    return std::atan2(b.y - a.y, b.x - a.x);
}
// Mapping the centre point rather than the frame keeps this correct when the view is turned by a
// transform.
ui::Point centreOnScreen(const ui::View& v) {
    const ui::Rect b = v.bounds();
    return v.convertPointToScreen({b.width() / 2, b.height() / 2});
}

// Every test here turns the device inside a loop, and an ASSERT ends the test before the loop
// turns back to portrait. Resetting the status bar orientation in TearDown keeps the next test
// from starting sideways.
class TurnedOverlays : public SidebarFixture {
protected:
    void TearDown() override {
        ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
        SidebarFixture::TearDown();
    }
    // Each call builds a new feedback screen and pushes it from the sidebar without animation. The
    // one-second advance lets it settle before the caller turns or taps. Callers close it with
    // closeFeatureScreenWithGestureAnimation at the end of each round.
    std::shared_ptr<VelkoraFeedbackTalkToUsViewController> openTalkToUs() {
        auto screen = VelkoraFeedbackTalkToUsViewController::initFromNibWithDelegate(closer);
        sidebar->openFeatureScreenWithGestureAnimation(screen, false);
        loop().advance(1);
        return screen;
    }
    // Another user's profile, opened from the sidebar and settled.
    std::shared_ptr<VelkoraOtherUserProfileViewController> openProfileOf(const std::string& other) {
        // The cast yields null when the registry returns nothing or a screen of another type. The
        // method then returns null before pushing anything, and callers assert on that.
        auto screen = std::dynamic_pointer_cast<VelkoraOtherUserProfileViewController>(
            VelkoraScreenRegistry::instance().makeScreen(
                "profile", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(other)}})));
        if (!screen) return nullptr;
        sidebar->openFeatureScreenWithGestureAnimation(screen, false);
        settle();
        loop().advance(2);
        return screen;
    }
    // Shared by every screen opened in one test, so its count adds up across rounds.
    std::shared_ptr<Closer> closer = std::make_shared<Closer>();
};

// A notice shown while the device is held sideways reads along the person's horizontal, as the screen does.
TEST_F(TurnedOverlays, ANoticeShownSidewaysReadsTheWayTheScreenDoes) {
    install();
    for (auto o : {VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeRight, VelkoraOrientation::LandscapeLeft}) {
        SCOPED_TRACE(int(o));
        // The screen is opened upright and turned afterwards, so each orientation checks the
        // layout after a turn as well as the upright baseline.
        auto screen = openTalkToUs();
        ASSERT_TRUE(screen && screen->sendFeedbackButton());
        turn(o);
        loop().advance(1);
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->feedbackText()));
        loop().advance(1);
        ASSERT_TRUE(screen->feedbackText()->insertText("Half a thought"));
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->sendFeedbackButton()));
        // Only a tenth of a second passes, so the notice is looked for while it is still showing.
        loop().advance(0.1);
        auto toast = shown<VelkoraDefaultNotificationPopupView>();
        ASSERT_TRUE(toast) << "no notice for a send without stars";
        // The notice must run in the same direction as the screen under it. With the device
        // sideways that is ±π/2, not the screen's fixed 0.
        EXPECT_NEAR(runsAt(*toast), runsAt(*screen->view()), 1e-6) << "the notice runs across the person's view";
        const ui::Rect s = ui::Screen::main().bounds();
        const ui::Point c = centreOnScreen(*toast);
        EXPECT_NEAR(c.x, s.midX(), 2);
        EXPECT_NEAR(c.y, s.midY(), 2);
        // shown<> returns the last matching view anywhere on screen. A notice left over from this
        // round could be what the next round finds, so time passes here before the next round
        // starts.
        loop().advance(10);
        turn(VelkoraOrientation::Portrait);
        sidebar->closeFeatureScreenWithGestureAnimation(false);
        loop().advance(1);
    }
}

// The question "Discard message?" asked while the device is held sideways stands in the middle of the screen,
// the right way up.
TEST_F(TurnedOverlays, AQuestionAskedSidewaysStandsInTheMiddleTheRightWayUp) {
    install();
    for (auto o : {VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeRight, VelkoraOrientation::LandscapeLeft}) {
        SCOPED_TRACE(int(o));
        auto screen = openTalkToUs();
        ASSERT_TRUE(screen && screen->feedbackText() && screen->cancelFeedbackButton());
        turn(o);
        loop().advance(1);
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->feedbackText()));
        loop().advance(1);
        // The field must hold the keyboard focus before the typed text counts. Cancel then has a
        // typed message to ask about.
        ASSERT_TRUE(screen->feedbackText()->isFirstResponder());
        ASSERT_TRUE(screen->feedbackText()->insertText("Half a thought"));
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->cancelFeedbackButton()));
        loop().advance(0.5);
        auto ask = shown<VelkoraDefaultOKPopupView>();
        ASSERT_TRUE(ask) << "no question";
        EXPECT_NEAR(runsAt(*ask), runsAt(*screen->view()), 1e-6) << "the question is turned away from the person";
        const ui::Rect s = ui::Screen::main().bounds();
        const ui::Point c = centreOnScreen(*ask);
        // The centre of the question may stray up to 20 points across and 40 points down or up
        // from the screen's middle, looser than the notice's 2.
        EXPECT_NEAR(c.x, s.midX(), 20) << "off the middle";
        EXPECT_NEAR(c.y, s.midY(), 40) << "off the middle";
        // Its buttons are on the screen and take the person's tap.
        ASSERT_TRUE(ask->cancelButton());
        // tapOnDisplay taps in screen coordinates, so the button's centre must lie inside the
        // screen's fixed bounds for the tap to land on it at all.
        const ui::Point b = centreOnScreen(*ask->cancelButton());
        EXPECT_TRUE(s.contains(b)) << "the button lies off the screen at " << b.x << "," << b.y;
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*ask->cancelButton()));
        loop().advance(1);
        EXPECT_FALSE(shown<VelkoraDefaultOKPopupView>()) << "the tap on the question's button did not reach it";
        turn(VelkoraOrientation::Portrait);
        sidebar->closeFeatureScreenWithGestureAnimation(false);
        loop().advance(1);
    }
}

// The first-run hint shown upright turns with the device when it turns while the hint shows.
TEST_F(TurnedOverlays, TheFirstRunFingerFollowsATurn) {
    // The welcome hint is configured to show at once and stay for 30 seconds, so it is still up
    // after the turn below.
    serve({}, {{"welcomePopupMode", 2}, {"welcomePopupType", 0}, {"welcomePopupDelay", 0},
               {"welcomePopupDuration", 30}});
    install();
    auto finger = shown<VelkoraWelcomeFingerImageView>();
    ASSERT_TRUE(finger);
    const double upright = runsAt(*finger);
    turn(VelkoraOrientation::LandscapeRight);
    loop().advance(0.5);
    // The hint is expected to be the same view after the turn, turned in place rather than
    // replaced.
    ASSERT_EQ(shown<VelkoraWelcomeFingerImageView>(), finger);
    EXPECT_NEAR(runsAt(*finger), upright + M_PI / 2, 1e-6) << "the finger keeps the portrait turn sideways";
    // The frame, in its superview's coordinates, must still equal the screen's fixed bounds, so
    // the turn neither moves nor resizes it.
    EXPECT_EQ(finger->frame(), ui::Screen::main().bounds());
}

// Unlike collect, this checks the starting view itself before walking its subviews.
void buttonsUnder(const std::shared_ptr<ui::View>& v, std::vector<std::shared_ptr<ui::Button>>& out) {
    if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) out.push_back(b);
    for (const auto& s : v->subviews())
        buttonsUnder(s, out);
}

// Another user's "Block or report" choices, opened with the device in each way it is held and then turned
// while they show: the sheet reads the way the screen does, stands along the person's bottom edge, and its
// Cancel takes the person's tap.
TEST_F(TurnedOverlays, TheChoicesSheetFacesThePersonAndFollowsATurn) {
    startAs(named("Mira", "Holt"));
    const std::string other = svc.createUser(kApp, named("Zoe", "Lund"));
    install();
    registerKitScreens();
    struct Case {
        VelkoraOrientation openedIn, turnedTo;
    };
    // Each case opens the sheet in one orientation and turns to a different one while it shows.
    // Portrait, LandscapeRight and LandscapeLeft each appear once as the starting orientation.
    for (auto c : {Case{VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeLeft},
                   Case{VelkoraOrientation::LandscapeRight, VelkoraOrientation::Portrait},
                   Case{VelkoraOrientation::LandscapeLeft, VelkoraOrientation::LandscapeRight}}) {
        SCOPED_TRACE(std::to_string(int(c.openedIn)) + " then " + std::to_string(int(c.turnedTo)));
        std::shared_ptr<VelkoraOtherUserProfileViewController> screen;
        // The assignment sits inside ASSERT_NO_FATAL_FAILURE, so a fatal assertion raised inside
        // openProfileOf ends this test too.
        ASSERT_NO_FATAL_FAILURE(screen = openProfileOf(other));
        ASSERT_TRUE(screen);
        turn(c.openedIn);
        loop().advance(1);
        // Forces layout after the turn, so the button's on-screen position is current before it is
        // tapped.
        window->layoutIfNeeded();
        ASSERT_TRUE(screen->badUserButton());
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->badUserButton()));
        loop().advance(0.5);
        auto sheet = screen->badUserSheet();
        ASSERT_TRUE(sheet && sheet->isVisible()) << "no choices";
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            window->layoutIfNeeded();
            EXPECT_NEAR(runsAt(*sheet), runsAt(*screen->view()), 1e-6) << "the choices run across the person's view";
            // The sheet's bottom edge, in the person's terms, lies on the screen's edge at their bottom.
            const ui::Rect b = sheet->bounds();
            // These are the sheet's bottom-left and bottom-right corners in its own coordinates,
            // mapped into the screen's fixed frame. Sideways, that foot lies along a vertical
            // screen edge.
            const ui::Point left = sheet->convertPointToScreen({0, b.height()});
            const ui::Point right = sheet->convertPointToScreen({b.width(), b.height()});
            const ui::Rect s = ui::Screen::main().bounds();
            // Which fixed edge is the person's bottom depends on the orientation, so any of the
            // four edges is accepted. Both ends of the foot must lie within 1 point of the same
            // edge.
            const bool onEdge = (std::abs(left.y - s.maxY()) < 1 && std::abs(right.y - s.maxY()) < 1) ||
                                (std::abs(left.y - s.minY()) < 1 && std::abs(right.y - s.minY()) < 1) ||
                                (std::abs(left.x - s.maxX()) < 1 && std::abs(right.x - s.maxX()) < 1) ||
                                (std::abs(left.x - s.minX()) < 1 && std::abs(right.x - s.minX()) < 1);
            EXPECT_TRUE(onEdge) << "the sheet's foot runs from " << left.x << "," << left.y << " to " << right.x
                                << "," << right.y;
            // The foot's length must match the screen across the person's view: the fixed height
            // when the status bar is landscape, the width otherwise. On the phone that is 480
            // sideways against 320 upright.
            EXPECT_NEAR(std::hypot(right.x - left.x, right.y - left.y),
                        ui::isLandscapeOrientation(ui::Application::instance().statusBarOrientation()) ? s.height()
                                                                                                       : s.width(),
                        1)
                << "the sheet is not as wide as the person's screen";
        };
        check("opened");
        turn(c.turnedTo);
        loop().advance(1);
        ASSERT_TRUE(sheet->isVisible());
        check("turned");
        std::vector<std::shared_ptr<ui::Button>> options;
        buttonsUnder(sheet, options);
        std::shared_ptr<ui::Button> cancel;
        // Buttons are matched by tag against the sheet's cancelButtonIndex, so Cancel is found
        // whatever place it has among the options.
        for (auto& b : options)
            if (b->tag() == sheet->cancelButtonIndex()) cancel = b;
        ASSERT_TRUE(cancel);
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*cancel));
        loop().advance(0.5);
        EXPECT_FALSE(sheet->isVisible()) << "the tap on Cancel did not reach it";
        turn(VelkoraOrientation::Portrait);
        sidebar->closeFeatureScreenWithGestureAnimation(false);
        loop().advance(1);
    }
}

// A finger down on "Block User" while the device turns, lifted where it is: the choice is taken when it is
// still under the finger, as a choice under a lifted finger always is.
TEST_F(TurnedOverlays, AChoiceHeldWhileTheDeviceTurnsIsTakenWhereTheFingerLifts) {
    startAs(named("Mira", "Holt"));
    const std::string other = svc.createUser(kApp, named("Zoe", "Lund"));
    install();
    registerKitScreens();
    for (auto to : {VelkoraOrientation::LandscapeLeft, VelkoraOrientation::LandscapeRight}) {
        SCOPED_TRACE(int(to));
        std::shared_ptr<VelkoraOtherUserProfileViewController> screen;
        ASSERT_NO_FATAL_FAILURE(screen = openProfileOf(other));
        ASSERT_TRUE(screen);
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->badUserButton()));
        loop().advance(0.5);
        auto sheet = screen->badUserSheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        // The first button is taken as Block User. Its screen centre is recorded before the turn,
        // and the finger stays at that fixed point throughout.
        auto block = sheet->buttons().front();
        const ui::Point at = centreOnScreen(*block);
        ui::ScreenPointer::down(0, at);
        loop().advance(0.1);
        turn(to);
        loop().advance(0.2);
        bool under = false;
        // After the turn, this walks up from the view hit at the finger's point through its
        // superviews to see whether Block User is still under it. The expectation below depends
        // only on this result, not on where the turn put the button.
        for (ui::View* hit = ui::Application::instance().hitTest(at, nullptr); hit; hit = hit->superview())
            under = under || hit == block.get();
        ui::ScreenPointer::up(0, at);
        loop().advance(0.5);
        if (under) EXPECT_TRUE(screen->badUserPopup()) << "the choice under the lifted finger was not taken";
        else EXPECT_FALSE(screen->badUserPopup());
        // Clears whatever this round left up, the follow-up popup and then the sheet without
        // animation, so the next round starts from the bare profile.
        if (auto ask = screen->badUserPopup(); ask && ask->cancelButton()) {
            ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*ask->cancelButton()));
            loop().advance(0.5);
        }
        if (sheet->isVisible()) sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        turn(VelkoraOrientation::Portrait);
        sidebar->closeFeatureScreenWithGestureAnimation(false);
        loop().advance(1);
    }
}

} // namespace turned_overlays
} // namespace velkora::testing
