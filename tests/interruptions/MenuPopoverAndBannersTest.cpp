// What the kit lays over the host's window by itself, put through the host's calls and the account's changes:
// the menu's popover the host hangs from a view of its own, opened again while it shows; the incoming
// message's banner while the account it was shown for goes, or a new configuration stops the banners.
// After each, once the loop has run: one popover and one dimmed window at most, and no banner of an account
// or a configuration that is no longer the one in force.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "JourneyFixture.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/PopoverController.h"
#include "support/AccountMoves.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

class MenuPopoverAndBanners : public JourneyTest {
protected:
    void TearDown() override {
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        JourneyTest::TearDown();
        if (VelkoraDevice::isTablet()) VelkoraDevice::setTablet(false);
    }

    // The views of a class lying in the host's window, over its screens.
    size_t inHostWindow(const std::string& className) const {
        size_t n = 0;
        for (const auto& v : hostWindow().subviews())
            if (!v->isHidden() && className == v->className()) ++n;
        return n;
    }

    // A message to the signed-in account from someone new, brought by the polls: its banner on show.
    std::weak_ptr<VelkoraMessageNotificationView> bannerFrom(const std::string& name) {
        const std::string from = svc.createUser(kApp, named(name, "Writer"));
        const std::string text = "Hello from " + name;
        svc.sendMessage(kApp, from, myId(), text);
        auto find = [&]() -> std::shared_ptr<VelkoraMessageNotificationView> {
            for (const auto& b : banners())
                if (b->messageLabel() && b->messageLabel()->text() == text) return b;
            return nullptr;
        };
        bool arrived = false;
        for (int i = 0; i < 120 && !arrived; ++i) {
            arrived = loop().runUntil([&] { return find() != nullptr; }, 0.5);
            if (!arrived) loop().advance(1.0);
        }
        EXPECT_TRUE(arrived) << "no banner for the message of " << name;
        settle();
        loop().advance(1);
        return find();
    }
};

// The host opens the menu in a popover from its view, then opens it again while it shows (its button's
// action run twice): one popover and one dimmed window, the session's. The person's tap on the host's view,
// under the dimmed window, closes it, and nothing of it stays over the host's screens.
TEST_F(MenuPopoverAndBanners, TheMenusPopoverOpenedAgainWhileItShowsStaysOne) {
    VelkoraDevice::setTablet(true);
    ASSERT_NO_FATAL_FAILURE(startHost());
    auto anchor = VelkoraView::create({20, 30, 120, 40});
    hostWindow_->addView(anchor);
    for (int opened = 1; opened <= 3; ++opened) {
        SCOPED_TRACE("opened " + std::to_string(opened) + " times");
        Velkora::openMenuInPopoverWithRect({0, 0, 120, 40}, anchor);
        ASSERT_TRUE(settle());
        loop().advance(1);
        EXPECT_EQ(inHostWindow("PopoverView"), 1u) << "more than one menu over the host's screens";
        EXPECT_EQ(inHostWindow("PopoverDimmingView"), 1u) << "the window is dimmed more than once";
        auto popover = agent().popover();
        ASSERT_TRUE(popover && popover->isPopoverVisible()) << "the session does not hold the popover on show";
        EXPECT_EQ(popover->popoverView().get(), hostWindow().subviews().back().get())
            << "the session's popover is not the one on top";
    }
    std::weak_ptr<ui::PopoverController> shown = agent().popover();
    ASSERT_NO_FATAL_FAILURE(tapAndSettle(*anchor->impl()->view));
    loop().advance(5);
    EXPECT_EQ(inHostWindow("PopoverView"), 0u) << "a menu stays after the tap outside";
    EXPECT_EQ(inHostWindow("PopoverDimmingView"), 0u) << "the window stays dimmed";
    EXPECT_TRUE(shown.expired()) << "the closed popover is still held";
    EXPECT_FALSE(agent().popover());
}

// On a tablet the settings in the sidebar show the saved photos in a popover hung from the picture the
// person tapped. The device turns each way while it shows: the panel turns with the sidebar, reading the
// way the person holds the device, and its arrow still points at the picture where it stands now.
TEST_F(MenuPopoverAndBanners, APopoverFromInsideTheSidebarTurnsWithIt) {
    VelkoraDevice::setTablet(true);
    ASSERT_NO_FATAL_FAILURE(startHost());
    ASSERT_TRUE(accounts::signUp("walker@example.org", "Walker Known"));
    ASSERT_TRUE(settle());
    Velkora::openSidebar();
    loop().advance(1);
    auto screen = VelkoraScreenRegistry::instance().makeScreen("settings", foundation::Value());
    ASSERT_TRUE(screen);
    sidebarVC()->openFeatureScreenWithGestureAnimation(screen, false);
    ASSERT_TRUE(settle());
    loop().advance(1);
    auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(screen);
    ASSERT_TRUE(settings && settings->userImageView());
    auto picture = settings->userImageView();
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*picture));
    loop().advance(0.5);
    std::shared_ptr<ui::ActionSheet> sources;
    for (const auto& w : ui::Application::instance().windows())
        for (const auto& v : w->subviews())
            if (auto sheet = std::dynamic_pointer_cast<ui::ActionSheet>(v); sheet && sheet->isVisible())
                sources = sheet;
    ASSERT_TRUE(sources && sources->buttons().size() >= 2) << "no menu of the picture's sources";
    // Its second source, the saved photos.
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*sources->buttons()[1]));
    loop().advance(1);
    ASSERT_EQ(inHostWindow("PopoverView"), 1u) << "no popover of saved photos";
    std::shared_ptr<ui::View> panel;
    for (const auto& v : hostWindow().subviews())
        if (std::string(v->className()) == "PopoverView") panel = v;
    ASSERT_TRUE(panel);
    auto sidebar = sidebarNav()->view();
    for (auto way : {VelkoraOrientation::LandscapeRight, VelkoraOrientation::PortraitUpsideDown,
                     VelkoraOrientation::LandscapeLeft, VelkoraOrientation::Portrait}) {
        SCOPED_TRACE("turned to " + std::to_string(static_cast<int>(way)));
        VelkoraDevice::setOrientation(way);
        loop().advance(1);
        ASSERT_EQ(inHostWindow("PopoverView"), 1u) << "the popover went with the turn";
        const ui::AffineTransform& turned = panel->transform();
        const ui::AffineTransform& held = sidebar->transform();
        EXPECT_NEAR(turned.a, held.a, 1e-9) << "the panel does not read the way the sidebar does";
        EXPECT_NEAR(turned.b, held.b, 1e-9) << "the panel does not read the way the sidebar does";
        // The arrow's tip on the edge of the button over the picture (a few points around it), where the
        // picture is now.
        const ui::Rect at = picture->convertRectToView(picture->bounds(), nullptr).insetBy(-6, -6);
        bool pointsAtIt = false;
        for (const auto& v : panel->subviews())
            if (std::string(v->className()) == "PopoverArrowView" && !v->isHidden()) {
                const ui::Rect arrow = v->convertRectToView(v->bounds(), nullptr);
                pointsAtIt = arrow.intersects(at);
            }
        EXPECT_TRUE(pointsAtIt) << "the arrow points at where the picture stood";
        const ui::Rect f = panel->frame(), all = hostWindow().bounds();
        EXPECT_TRUE(f.minX() >= all.minX() && f.maxX() <= all.maxX() && f.minY() >= all.minY() &&
                    f.maxY() <= all.maxY())
            << "the panel runs off the screen: " << f.description();
    }
}

// A banner shown for the account on the device goes when that account does (a sign-out, a log-in) and when a new configuration stops announcing messages; a new configuration that still announces
// them leaves it where it is.
TEST_F(MenuPopoverAndBanners, ABannerGoesWithTheAccountAndTheConfigurationItWasShownFor) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    const auto announcing = [](bool on) {
        return configuration({{"inbox", "Inbox"}}, {{"actionOnIncomingMessage", on ? 1 : 0}});
    };
    serve(announcing(true));
    ASSERT_TRUE(accounts::signUp("walker@example.org", "Walker Known"));

    struct Case {
        const char* what;
        std::function<void()> change;
        bool stays;
        std::function<void()> restore;
    };
    const Case cases[] = {
        {"a new configuration that still announces messages", [&] { serve(announcing(true)); }, true, [] {}},
        {"a new configuration that no longer announces them", [&] { serve(announcing(false)); }, false,
         [&] { serve(announcing(true)); }},
        {"a sign-out", [] { ASSERT_TRUE(accounts::logOut()); }, false, [] {}},
        // Signed out, the device's own account gets the message; the log-in takes the device elsewhere.
        {"a log-in", [] { ASSERT_TRUE(accounts::logIn("walker@example.org")); }, false, [] {}},
    };
    std::weak_ptr<VelkoraMessageNotificationView> kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto banner = bannerFrom(std::string("Mira") + std::to_string(&c - cases));
        ASSERT_FALSE(banner.expired());
        ASSERT_NO_FATAL_FAILURE(c.change());
        letItCome();
        loop().advance(1);
        if (c.stays) {
            EXPECT_FALSE(banner.expired()) << "the banner went though nothing it was shown for changed";
            kept = banner;
            continue;
        }
        EXPECT_TRUE(banners().empty()) << banners().size() << " banners stay";
        loop().advance(1);
        EXPECT_TRUE(banner.expired()) << "the closed banner is still held";
        EXPECT_TRUE(kept.expired()) << "the banner kept earlier is still held";
        ASSERT_NO_FATAL_FAILURE(c.restore());
        ASSERT_TRUE(settle());
    }
}

} // namespace
} // namespace velkora::testing
