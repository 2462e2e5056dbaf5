// Screens that come up while the device is held sideways or upside down: presented from a screen the sidebar
// opened, presented by the host, or pushed on a stack the host presented. Each is laid out for the way the
// device is held from its first frame (turned with the device, as wide as the screen's long side, its bar
// and content as wide as it), and follows the device when it turns back and again while it shows. Driven by
// the host's calls and the person's taps, on a phone and on a tablet.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "JourneyFixture.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "velkora/VelkoraApi.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

class PresentedWhileTurned : public JourneyTest {
protected:
    void TearDown() override {
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        JourneyTest::TearDown();
        if (VelkoraDevice::isTablet()) VelkoraDevice::setTablet(false);
    }

    // The host with the feedback row first in the menu, where the menu shows it however the device is held.
    void startHostWithFeedbackFirst() {
        serve(configuration({{"feedback", "Feedback"}, {"inbox", "Inbox"}}));
        ASSERT_NO_FATAL_FAILURE(start());
        makeHostWindow();
        ASSERT_NO_FATAL_FAILURE(addSidebar());
        loop().advance(1);
    }

    // The controller presented last, over the host's stack or over the sidebar's.
    std::shared_ptr<ui::ViewController> shownOnTop() const {
        std::shared_ptr<ui::ViewController> top;
        for (const ui::ViewController* from : {static_cast<const ui::ViewController*>(&hostNav()),
                                               static_cast<const ui::ViewController*>(sidebarNav().get())})
            for (auto p = from ? from->presentedViewController() : nullptr; p; p = p->presentedViewController())
                top = p;
        return top;
    }

    // The Talk to us row of the feedback screen on top of `nav`, tapped.
    void tapTalkToUsOn(ui::NavigationController& nav) {
        auto feedback = std::dynamic_pointer_cast<VelkoraFeedbackViewController>(nav.topViewController());
        ASSERT_TRUE(feedback && feedback->optionsTable()) << "no feedback screen on top";
        auto row = feedback->optionsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0));
        ASSERT_TRUE(row) << "no Talk to us row";
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*row));
        ASSERT_TRUE(std::dynamic_pointer_cast<VelkoraFeedbackTalkToUsViewController>(shownOnTop()))
            << "Talk to us did not come up";
    }

    // The presented controller and the screen on show in it are laid out for the device held `way`.
    void expectLaidOutFor(VelkoraOrientation way) {
        auto shown = shownOnTop();
        ASSERT_TRUE(shown && shown->viewIfLoaded()) << "nothing presented";
        const ui::View& view = *shown->viewIfLoaded();
        const ui::Rect window = hostWindow().bounds();
        const bool sideways = way == VelkoraOrientation::LandscapeLeft || way == VelkoraOrientation::LandscapeRight;
        const double wide = sideways ? window.height() : window.width();
        const double tall = sideways ? window.width() : window.height();
        double angle = 0;
        if (way == VelkoraOrientation::LandscapeRight) angle = M_PI / 2;
        if (way == VelkoraOrientation::LandscapeLeft) angle = -M_PI / 2;
        if (way == VelkoraOrientation::PortraitUpsideDown) angle = M_PI;
        const ui::AffineTransform& t = view.transform();
        EXPECT_NEAR(t.a, std::cos(angle), 1e-9) << shown->className() << " is not turned with the device";
        EXPECT_NEAR(t.b, std::sin(angle), 1e-9) << shown->className() << " is not turned with the device";
        EXPECT_EQ(view.bounds().size.width, wide) << shown->className() << " " << view.bounds().description();
        EXPECT_EQ(view.bounds().size.height, tall) << shown->className() << " " << view.bounds().description();
        EXPECT_EQ(view.frame(), window) << "it does not cover the screen";

        auto screen = topOf(shown);
        ASSERT_TRUE(screen && screen->viewIfLoaded());
        ASSERT_TRUE(screen->viewIfLoaded()->window()) << screen->className() << " is not on show";
        screen->viewIfLoaded()->window()->layoutIfNeeded();
        EXPECT_EQ(screen->viewIfLoaded()->bounds().width(), wide) << screen->className() << "'s content";
        std::shared_ptr<ui::View> bar;
        if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
            bar = feature->topPanelView();
        else if (auto menu = std::dynamic_pointer_cast<VelkoraViewController>(screen))
            bar = menu->topPanelView();
        ASSERT_TRUE(bar && !bar->isHidden()) << screen->className() << " has no bar";
        EXPECT_EQ(bar->frame().width(), wide) << screen->className() << "'s bar";
    }

    // Each way of bringing a screen up, with the device held each way other than upright: laid out for the
    // way it is held at once, upright after a turn back, turned again after a turn while it shows. The
    // person leaves through the screen's own buttons; the host takes away what it presented.
    void everyPathHeldEveryWay() {
        struct Path {
            const char* what;
            std::function<void()> open;
            std::function<void()> leave;
        };
        const auto tapCancelOfTalkToUs = [this] {
            auto talk = std::dynamic_pointer_cast<VelkoraFeedbackTalkToUsViewController>(shownOnTop());
            ASSERT_TRUE(talk && talk->cancelFeedbackButton());
            ASSERT_NO_FATAL_FAILURE(tapAndSettle(*talk->cancelFeedbackButton()));
        };
        const auto hostPresentsFeedback = [this] {
            Velkora::openFeedbackWithNavigationController(nullptr, true);
            ASSERT_TRUE(settle());
            loop().advance(1);
        };
        const auto hostPresentsMenu = [this] {
            Velkora::openMenuWithNavigationController(nullptr, true);
            ASSERT_TRUE(settle());
            loop().advance(1);
        };
        const auto hostDismisses = [this] {
            hostNav().dismissViewController(false);
            loop().advance(1);
        };
        const Path paths[] = {
            {"Talk to us, from the Feedback the sidebar opened",
             [this] {
                 Velkora::openSidebar();
                 loop().advance(1);
                 auto row = rowOf(*sidebarVC(), "feedback");
                 ASSERT_TRUE(row) << "no feedback row in the menu";
                 ASSERT_NO_FATAL_FAILURE(tapAndSettle(*row));
                 ASSERT_NO_FATAL_FAILURE(tapTalkToUsOn(*sidebarNav()));
             },
             [this, tapCancelOfTalkToUs] {
                 ASSERT_NO_FATAL_FAILURE(tapCancelOfTalkToUs());
                 auto feedback =
                     std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(sidebarNav()->topViewController());
                 ASSERT_TRUE(feedback && feedback->backButton());
                 ASSERT_NO_FATAL_FAILURE(tapAndSettle(*feedback->backButton()));
                 Velkora::closeSidebar();
             }},
            {"a kit screen the host presents", hostPresentsFeedback, hostDismisses},
            {"Talk to us over the screen the host presented",
             [this, hostPresentsFeedback] {
                 ASSERT_NO_FATAL_FAILURE(hostPresentsFeedback());
                 auto nav = std::dynamic_pointer_cast<ui::NavigationController>(shownOnTop());
                 ASSERT_TRUE(nav);
                 ASSERT_NO_FATAL_FAILURE(tapTalkToUsOn(*nav));
             },
             [tapCancelOfTalkToUs, hostDismisses] {
                 ASSERT_NO_FATAL_FAILURE(tapCancelOfTalkToUs());
                 hostDismisses();
             }},
            {"the menu the host presents", hostPresentsMenu, hostDismisses},
            {"a screen pushed on the menu the host presented",
             [this, hostPresentsMenu] {
                 ASSERT_NO_FATAL_FAILURE(hostPresentsMenu());
                 auto menu = std::dynamic_pointer_cast<VelkoraViewController>(topOf(shownOnTop()));
                 ASSERT_TRUE(menu);
                 auto row = rowOf(*menu, "feedback");
                 ASSERT_TRUE(row) << "no feedback row in the menu";
                 ASSERT_NO_FATAL_FAILURE(tapAndSettle(*row));
                 ASSERT_TRUE(std::dynamic_pointer_cast<VelkoraFeedbackViewController>(topOf(shownOnTop())));
             },
             hostDismisses},
        };
        const VelkoraOrientation ways[] = {VelkoraOrientation::LandscapeRight, VelkoraOrientation::LandscapeLeft,
                                           VelkoraOrientation::PortraitUpsideDown};
        for (const auto& path : paths) {
            for (auto way : ways) {
                SCOPED_TRACE(::testing::Message() << path.what << ", held " << int(way));
                VelkoraDevice::setOrientation(way);
                loop().advance(1);
                ASSERT_NO_FATAL_FAILURE(path.open());
                ASSERT_NO_FATAL_FAILURE(expectLaidOutFor(way));
                VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
                loop().advance(1);
                ASSERT_NO_FATAL_FAILURE(expectLaidOutFor(VelkoraOrientation::Portrait));
                VelkoraDevice::setOrientation(way);
                loop().advance(1);
                ASSERT_NO_FATAL_FAILURE(expectLaidOutFor(way));
                ASSERT_NO_FATAL_FAILURE(path.leave());
                ASSERT_TRUE(settle());
                loop().advance(2);
                ASSERT_FALSE(shownOnTop()) << "something presented stays";
            }
        }
    }
};

TEST_F(PresentedWhileTurned, OnAPhoneAScreenComesUpTurnedWithTheDeviceAndFollowsItsTurns) {
    ASSERT_NO_FATAL_FAILURE(startHostWithFeedbackFirst());
    everyPathHeldEveryWay();
}

TEST_F(PresentedWhileTurned, OnATabletAScreenComesUpTurnedWithTheDeviceAndFollowsItsTurns) {
    VelkoraDevice::setTablet(true);
    ASSERT_NO_FATAL_FAILURE(startHostWithFeedbackFirst());
    everyPathHeldEveryWay();
}

} // namespace
} // namespace velkora::testing
