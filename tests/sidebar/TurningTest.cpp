// The sidebar as the device turns and as touches are cut short: what the orientation places or switches on
// is worked out again from where things stand, a kit screen over the host keeps its own touches, and a
// drag the system cancels settles as a released one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "SidebarFixture.h"
#include "data/VelkoraMessageInternal.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "session/VelkoraChatsRepository.h"
#include "shell/VelkoraActivationGesturesHandler.h"
#include "shell/VelkoraMessageNotificationView.h"
#include "support/Taps.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

// advance(0) runs work that is already due on the main run loop without moving time on, so checks
// made right after a turn see the new orientation.
void turn(VelkoraOrientation o) {
    VelkoraDevice::setOrientation(o);
    foundation::RunLoop::main().advance(0);
}

class TurningTest : public SidebarFixture {
protected:
    // Tests here turn the device in loops that an ASSERT can cut short. Resetting to portrait
    // keeps later tests from inheriting a turned status bar.
    void TearDown() override {
        ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
        SidebarFixture::TearDown();
    }
    // A kit screen with a button where a chat's Send or a bar's right button sits.
    struct KitScreen {
        std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
        std::shared_ptr<ui::Button> right = ui::Button::create(ui::ButtonType::Custom, {280, 200, 36, 40});
        int taps = 0;
        KitScreen() {
            screen->view()->setBackgroundColor(ui::Color::fromHex("#FFFFFF"));
            right->addAction([this](ui::Control*) { ++taps; }, ui::ControlEventTouchUpInside);
            screen->view()->addSubview(right);
        }
    };
};

TEST_F(TurningTest, AKitScreenOverTheHostKeepsItsTouchesWhateverTurnsOrResumes) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // Each act disturbs the orientation or the swipe setting. After it, touches must still reach
    // the kit's screen and not the host's gestures.
    const std::vector<Case> cases{
        {"a turn each way and back",
         [] {
             turn(VelkoraOrientation::LandscapeRight);
             turn(VelkoraOrientation::Portrait);
             turn(VelkoraOrientation::LandscapeLeft);
             turn(VelkoraOrientation::Portrait);
         }},
        {"the host switching swiping off and on",
         [] {
             Velkora::disableSwipeToOpenSidebar();
             Velkora::enableSwipeToOpenSidebar();
         }},
        {"a turn while swiping is off, then swiping on",
         [] {
             Velkora::disableSwipeToOpenSidebar();
             turn(VelkoraOrientation::LandscapeRight);
             turn(VelkoraOrientation::Portrait);
             Velkora::enableSwipeToOpenSidebar();
         }},
    };
    install();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new kit screen for each case keeps taps counted from zero.
        KitScreen kit;
        sidebar->openFeatureScreenWithGestureAnimation(kit.screen, false);
        loop().advance(1);
        ASSERT_EQ(nav->topViewController(), kit.screen);
        // 320 is the phone's full width: the host is pushed wholly aside, so the finger meets the
        // kit's screen.
        ASSERT_DOUBLE_EQ(hostOffset(), 320);
        c.act();
        // The touch driver is made after act, so the touches go through whatever gesture setup act
        // left behind.
        ui::TouchDriver finger(window);
        finger.tap({298, 220});
        EXPECT_EQ(kit.taps, 1);
        // A leftward drag across the kit's screen, of the kind that could close a panel, must
        // leave both the host and the kit's screen where they are.
        finger.drag({200, 300}, {60, 300}, 10, 0.2);
        loop().advance(1);
        EXPECT_DOUBLE_EQ(hostOffset(), 320) << "the host slid back over the kit's screen";
        EXPECT_EQ(nav->topViewController(), kit.screen);
        EXPECT_TRUE(gestures->menuVisible());
        // Back to the menu, then to the host, for the next case.
        sidebar->closeFeatureScreenWithGestureAnimation(false);
        loop().advance(1);
        sidebar->closePanel();
        loop().advance(1);
        ASSERT_DOUBLE_EQ(hostOffset(), 0);
    }
}

TEST_F(TurningTest, ACancelledDragSettlesAsAReleasedOne) {
    struct Case {
        const char* what;
        double to; // where the finger stands when the touch is cut short
        bool hostSwitchesOff;
        bool opens;
    };
    // As a finger lifted there at rest: short of the middle it closes, past it it opens.
    const std::vector<Case> cases{
        {"cancelled short of the middle", 110, false, false},
        {"cancelled past the middle", 230, false, true},
        {"swiping switched off short of the middle", 110, true, false},
        {"swiping switched off past the middle", 230, true, true},
    };
    install();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::TouchDriver finger(window);
        // Ten steps over half a second, and the last argument keeps the finger down afterwards.
        // Short of the middle, 110 gives an offset of 100; past it, 230 gives 220.
        finger.drag({10, 300}, {c.to, 300}, 10, 0.5, false);
        ASSERT_DOUBLE_EQ(hostOffset(), c.to - 10);
        // The wait brings the finger to rest, so the outcome rests on position alone, as it would
        // for a finger lifted at rest.
        finger.wait(0.3);
        if (c.hostSwitchesOff)
            Velkora::disableSwipeToOpenSidebar();
        else
            finger.cancel();
        loop().advance(1);
        // 270 is the open panel's resting offset. Any other value means the host was left
        // part-way.
        EXPECT_DOUBLE_EQ(hostOffset(), c.opens ? 270 : 0) << "the host is left part-way";
        EXPECT_EQ(gestures->menuVisible(), c.opens);
        EXPECT_EQ(gestures->isShowingFullMenu(), c.opens);
        // When swiping was switched off, the finger is still down and is cancelled only now.
        // Swiping is switched back on for every case before the next one.
        if (c.hostSwitchesOff) finger.cancel();
        Velkora::enableSwipeToOpenSidebar();
        if (c.opens) {
            sidebar->closePanel();
            loop().advance(1);
        }
        ASSERT_DOUBLE_EQ(hostOffset(), 0);
    }
}

TEST_F(TurningTest, AHiddenProfileBlockStaysWhollyBelowThePanelWhicheverWayItWasHiddenAndTurned) {
    struct Case {
        const char* what;
        VelkoraOrientation built, shown;
    };
    const std::vector<Case> cases{
        {"built sideways, shown upright", VelkoraOrientation::LandscapeRight, VelkoraOrientation::Portrait},
        {"built upright, shown sideways", VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeLeft},
        {"built sideways, shown upside down", VelkoraOrientation::LandscapeLeft,
         VelkoraOrientation::PortraitUpsideDown},
    };
    startAs(named("Dana", "Whitfield"));
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The sidebar is installed while the device is in c.built, so the profile block is laid
        // out for that orientation before the turn to c.shown.
        turn(c.built);
        install();
        turn(c.shown);
        Velkora::openSidebar();
        loop().advance(1);
        auto& p = panel();
        ASSERT_TRUE(p.profileScrollView());
        ASSERT_FALSE(p.isProfileViewShown());
        const ui::Rect block = p.profileScrollView()->convertRectToView(p.profileScrollView()->bounds(), &p);
        // minY at or past the panel's height means the hidden block lies wholly below the panel,
        // with no strip of it showing.
        EXPECT_GE(block.minY(), p.bounds().height()) << "the hidden block shows in the menu";
        // Opened by its arrow and closed again, it rests where the orientation of now puts it.
        if (c.shown != VelkoraOrientation::Portrait) {
            turn(VelkoraOrientation::Portrait);
            uninstall();
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(tapView(*p.profileButton()));
        loop().advance(1);
        ASSERT_TRUE(p.isProfileViewShown());
        ASSERT_NO_FATAL_FAILURE(tapView(*p.profileButton()));
        loop().advance(1);
        ASSERT_FALSE(p.isProfileViewShown());
        const ui::Rect again = p.profileScrollView()->convertRectToView(p.profileScrollView()->bounds(), &p);
        EXPECT_GE(again.minY(), p.bounds().height());
        turn(VelkoraOrientation::Portrait);
        uninstall();
    }
}

TEST_F(TurningTest, OnATabletAWholeWidthScreenKeepsTheWholeWidthThroughTurns) {
    becomeTablet();
    serve({{"radar", "Near"}});
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        std::shared_ptr<VelkoraGeneralFeatureViewController> made;
        // Registered again in each round, so made points to the screen this round's tap creates.
        VelkoraScreenRegistry::instance().registerScreen("radar", [&made](const foundation::Value&) {
            made = std::make_shared<VelkoraGeneralFeatureViewController>();
            return made;
        });
        install(left);
        Velkora::openSidebar();
        loop().advance(1);
        auto cell = panel().commandsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0));
        ASSERT_TRUE(cell);
        ASSERT_NO_FATAL_FAILURE(tapView(*cell));
        loop().advance(1);
        ASSERT_TRUE(made);
        // 768×1024 is the whole tablet screen, the same before and after every turn below.
        ASSERT_EQ(nav->view()->frame(), (ui::Rect{0, 0, 768, 1024}));
        for (auto o : {VelkoraOrientation::LandscapeRight, VelkoraOrientation::PortraitUpsideDown,
                       VelkoraOrientation::LandscapeLeft, VelkoraOrientation::Portrait}) {
            turn(o);
            EXPECT_EQ(nav->view()->frame(), (ui::Rect{0, 0, 768, 1024})) << "after a turn to " << int(o);
        }
        // Back in the menu, the sidebar's own width again.
        made->featureTabDelegate()->didClickBack();
        loop().advance(1);
        // The nav view returns to the 450-wide sidebar on its side: x 0 on the left, 768-450=318
        // on the right.
        EXPECT_EQ(nav->view()->frame(), (ui::Rect{left ? 0.0 : 768 - 450, 0, 450, 1024}));
        uninstall();
    }
}

TEST_F(TurningTest, TheMessageBannerEntersAlongTheTopEdgeThePersonSees) {
    serve({}, {{"actionOnIncomingMessage", 1}});
    install();
    struct Case {
        VelkoraOrientation o;
        double angle;
    };
    // The banner's window is turned as the kit's screens are, its top edge along the edge held up.
    const std::vector<Case> cases{{VelkoraOrientation::Portrait, 0},
                                  {VelkoraOrientation::LandscapeRight, M_PI / 2},
                                  {VelkoraOrientation::LandscapeLeft, -M_PI / 2},
                                  {VelkoraOrientation::PortraitUpsideDown, M_PI}};
    // Looks only at direct subviews of visible status-bar-level windows and keeps the last banner
    // found.
    auto findBanner = [] {
        std::shared_ptr<VelkoraMessageNotificationView> found;
        for (auto& w : ui::Application::instance().windows())
            if (!w->isHidden() && w->windowLevel() == ui::WindowLevel::StatusBar)
                for (auto& v : w->subviews())
                    if (auto b = std::dynamic_pointer_cast<VelkoraMessageNotificationView>(v)) found = b;
        return found;
    };
    // Where the banner's top-left and bottom-right corners are, in the screen's fixed frame.
    auto corners = [](const VelkoraMessageNotificationView& b) {
        const ui::Rect r = b.bounds();
        return std::pair{b.convertPointToScreen({0, 0}), b.convertPointToScreen({r.width(), r.height()})};
    };
    auto expectAlongTop = [&](VelkoraOrientation o, const VelkoraMessageNotificationView& b) {
        auto [a, z] = corners(b);
        const ui::Rect s = ui::Screen::main().bounds();
        switch (o) {
        // In LandscapeRight the banner's own x axis runs down the screen, so its first corner sits
        // at y 0 and its far corner at the screen's height. Its top-left x, within 100 of the
        // right edge, shows it hugs that edge.
        case VelkoraOrientation::LandscapeRight: // the right edge is up: the banner runs down along it
            EXPECT_GT(a.x, z.x);
            EXPECT_NEAR(a.y, 0, 0.5);
            EXPECT_NEAR(z.y, s.height(), 0.5);
            EXPECT_GT(a.x, s.width() - 100);
            break;
        // This mirrors LandscapeRight: the banner runs up the left edge, from the bottom at its
        // first corner to y 0 at its far corner.
        case VelkoraOrientation::LandscapeLeft:
            EXPECT_LT(a.x, z.x);
            EXPECT_NEAR(a.y, s.height(), 0.5);
            EXPECT_NEAR(z.y, 0, 0.5);
            EXPECT_LT(a.x, 100);
            break;
        // Upside down, the banner's origin sits at the fixed right edge near the bottom, the top
        // as the person holds the device.
        case VelkoraOrientation::PortraitUpsideDown:
            EXPECT_NEAR(a.x, s.width(), 0.5);
            EXPECT_GT(a.y, s.height() - 100);
            break;
        default:
            // Upright, the banner spans the full width and its top lies within 100 of the screen's
            // top.
            EXPECT_NEAR(a.x, 0, 0.5);
            EXPECT_NEAR(z.x, s.width(), 0.5);
            EXPECT_LT(a.y, 100);
            break;
        }
    };
    for (auto& c : cases) {
        SCOPED_TRACE(int(c.o));
        turn(c.o);
        // The message is posted as the chats repository's new-messages notification, with the
        // sender also listed among the users. This is what makes the banner appear.
        auto m = std::make_shared<VelkoraMessageInternal>();
        m->setSender(user("u1", "Dana", "Whitfield"));
        m->setMessage("Still on?");
        m->setContentType("text/plain");
        foundation::NotificationCenter::defaultCenter().post(
            "VelkoraNewMessagesNotification", &VelkoraChatsRepository::instance(),
            foundation::Value(foundation::Dictionary{
                {"newUsers", foundation::Value(0)},
                {"messages", foundation::Value(foundation::Array{foundation::Value::object(m)})},
                {"users", foundation::Value(foundation::Array{foundation::Value::object(m->sender())})}}));
        loop().advance(0.5);
        auto banner = findBanner();
        ASSERT_TRUE(banner);
        expectAlongTop(c.o, *banner);
        // Turned while it shows, it follows.
        const auto next =
            c.o == VelkoraOrientation::Portrait ? VelkoraOrientation::LandscapeRight : VelkoraOrientation::Portrait;
        turn(next);
        // The banner is checked right after the turn, with no time passing beyond turn's own
        // advance(0).
        expectAlongTop(next, *banner);
        // Closes the banner through its tap handler, with no sender, before the next case.
        banner->closeNotificationTapped(nullptr);
        loop().advance(1);
    }
}

} // namespace
} // namespace velkora::testing
