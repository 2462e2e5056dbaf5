// The bars a host's own containers draw around the kit's screens: the host's navigation bar over a kit
// screen opened under it (its title, its Back, nothing of the sidebar beneath showing through) and the
// host's tab bar with the kit's features as tabs; and the location the host allowed before the start,
// never asked for again on screen. Every step is a finger on the screen.
#include <gtest/gtest.h>

#include "JourneyFixture.h"
#include "platform/ui/Image.h"
#include "platform/services/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TabBarController.h"
#include "velkora/VelkoraApi.h"

namespace velkora::testing {
namespace {

class HostBars : public JourneyTest {
protected:
    // What the screen shows over a view's rectangle is the view itself, every point opaque: nothing
    // from beneath the host's window shows through it.
    static void expectDrawnOpaque(ui::View& view) {
        ASSERT_TRUE(view.window());
        view.window()->layoutIfNeeded();
        auto own = ui::Snapshot::imageOfView(view);
        auto screen = ui::Snapshot::imageOfScreen();
        ASSERT_TRUE(own && screen);
        const ui::Rect b = view.bounds();
        const ui::Point origin = view.convertPointToScreen({0, 0});
        int seeThrough = 0, differing = 0;
        for (int y = 0; y < int(b.height()); y += 3) {
            for (int x = 0; x < int(b.width()); x += 3) {
                const uint32_t mine = own->pixelAt(x, y);
                if ((mine >> 24) != 0xff) ++seeThrough;
                if (screen->pixelAt(int(origin.x) + x, int(origin.y) + y) != mine) ++differing;
            }
        }
        EXPECT_EQ(seeThrough, 0) << view.className() << " lets what lies beneath show through";
        EXPECT_EQ(differing, 0) << "something else shows over " << view.className();
    }
    ui::NavigationBar& hostBar() const { return *hostNav().navigationBar(); }
    // A feature screen's content starts exactly at `top` of the window (the bar's bottom, or the kit's top
    // panel's): no empty band between them, nothing of it hidden under them.
    static void expectContentRightBelow(ui::ViewController& screen, double top) {
        auto feature = dynamic_cast<VelkoraGeneralFeatureViewController*>(&screen);
        ASSERT_TRUE(feature) << screen.className();
        ASSERT_TRUE(feature->velkoraContentView());
        auto& content = *feature->velkoraContentView();
        content.window()->layoutIfNeeded();
        const ui::Rect inWindow = content.convertRectToView(content.bounds(), nullptr);
        EXPECT_EQ(inWindow.minY(), top) << screen.className();
        EXPECT_EQ(inWindow.maxY(), content.window()->bounds().maxY()) << screen.className();
    }
    // The bottom, in the window, of what heads a feature screen: its own top panel where that shows, else
    // its navigation bar.
    static double headBottom(VelkoraGeneralFeatureViewController& feature) {
        if (auto panel = feature.topPanelView(); panel && !panel->isHidden())
            return panel->convertRectToView(panel->bounds(), nullptr).maxY();
        auto* nav = feature.navigationController();
        EXPECT_TRUE(nav && !nav->isNavigationBarHidden()) << feature.className() << " has no head";
        if (!nav) return -1;
        auto& bar = *nav->navigationBar();
        return bar.convertRectToView(bar.bounds(), nullptr).maxY();
    }
};

using HostOpener = void (*)(const VelkoraNavigation&, bool);

struct UnderHostBar {
    const char* name;
    HostOpener open;
};

const UnderHostBar kUnderHostBar[] = {
    {"Activity", &Velkora::openActivityWithNavigationController},
    {"Inbox", &Velkora::openInboxWithNavigationController},
    {"ChatRooms", &Velkora::openChatRoomsWithNavigationController},
    {"FindFriends", &Velkora::openFindInviteFriendsWithNavigationController},
    {"Radar", &Velkora::openRadarWithNavigationController},
    {"Feedback", &Velkora::openFeedbackWithNavigationController},
    {"Leaderboard", &Velkora::openLeaderboardWithNavigationController},
    {"Quiz", &Velkora::openQuizWithNavigationController},
    {"Login", &Velkora::openLoginWithNavigationController},
    {"Signup", &Velkora::openSignupWithNavigationController},
    {"MyProfile", &Velkora::openMyProfileWithNavigationController},
    {"StickerStore", &Velkora::openStickerStoreWithNavigationController},
    {"Followers", &Velkora::openMyFollowersWithNavigationController},
    {"Posts", &Velkora::openMyPostsWithNavigationController},
};

TEST_F(HostBars, AKitScreenUnderTheHostsBarShowsItsTitleAndIsLeftByTheDrawnBack) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    // The host's own screen: its bar covers the top, the closed sidebar beneath shows nowhere through it.
    EXPECT_FALSE(hostBar().isHidden());
    EXPECT_TRUE(hostBar().backButton()->isHidden()) << "a back on the root";
    EXPECT_EQ(hostBar().titleLabel()->text(), "Home");
    ASSERT_NO_FATAL_FAILURE(expectDrawnOpaque(hostBar()));

    for (const auto& feature : kUnderHostBar) {
        SCOPED_TRACE(feature.name);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first" : "again");
            feature.open(publicNav(), false);
            ASSERT_TRUE(settle());
            loop().advance(1);
            ASSERT_EQ(hostNav().viewControllers().size(), 2u);
            auto screen = hostNav().topViewController();
            expectOnShow(screen);
            // The bar shows the screen's title, above the screen, and a way back.
            ASSERT_FALSE(hostBar().isHidden()) << "the host's bar is gone";
            ASSERT_TRUE(hostBar().window());
            EXPECT_FALSE(hostBar().titleLabel()->text().empty()) << "no title";
            EXPECT_EQ(hostBar().titleLabel()->text(), publicNav()->topTitle());
            EXPECT_GE(screen->view()->frame().minY(), hostBar().frame().maxY()) << "the screen lies under the bar";
            ASSERT_NO_FATAL_FAILURE(expectContentRightBelow(*screen, hostBar().convertRectToView(hostBar().bounds(), nullptr).maxY()));
            ASSERT_NO_FATAL_FAILURE(expectDrawnOpaque(hostBar()));
            std::shared_ptr<ui::View> back = hostBar().backButton();
            if (back->isHidden() && !hostBar().leftItemViews().empty()) back = hostBar().leftItemViews().front();
            ASSERT_FALSE(back->isHidden()) << "no back is drawn";
            EXPECT_TRUE(back->window());
            ASSERT_NO_FATAL_FAILURE(tapAndSettle(*back));
            loop().advance(1);
            ASSERT_NO_FATAL_FAILURE(expectHostAsItWas(1));
            EXPECT_EQ(hostBar().titleLabel()->text(), "Home");
            EXPECT_TRUE(hostBar().backButton()->isHidden());
            EXPECT_TRUE(hostBar().leftItemViews().empty()) << "the kit's back stays on the host's root";
        }
    }
}

TEST_F(HostBars, AKitScreenWithTheKitsBarStartsItsContentRightBelowItsPanel) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    for (const auto& feature : kUnderHostBar) {
        SCOPED_TRACE(feature.name);
        feature.open(publicNav(), true);
        ASSERT_TRUE(settle());
        loop().advance(1);
        ASSERT_EQ(hostNav().viewControllers().size(), 2u);
        auto screen = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(hostNav().topViewController());
        ASSERT_TRUE(screen);
        expectOnShow(screen);
        // The kit's panel heads the screen below the status strip, under no bar of the host's.
        EXPECT_TRUE(hostBar().isHidden());
        ASSERT_TRUE(screen->topPanelView());
        ASSERT_FALSE(screen->topPanelView()->isHidden());
        const ui::Rect panel = screen->topPanelView()->convertRectToView(screen->topPanelView()->bounds(), nullptr);
        EXPECT_EQ(panel.minY(), 20);
        ASSERT_NO_FATAL_FAILURE(expectContentRightBelow(*screen, panel.maxY()));
        ASSERT_TRUE(screen->backButton());
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*screen->backButton()));
        loop().advance(1);
        ASSERT_NO_FATAL_FAILURE(expectHostAsItWas(1));
    }
}

TEST_F(HostBars, TheMenuWithTheKitsBarIsHeadedByOneBarAndItsRowsFollowIt) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    Velkora::openMenuWithNavigationController(publicNav(), true);
    ASSERT_TRUE(settle());
    loop().advance(1);
    auto menu = std::dynamic_pointer_cast<VelkoraViewController>(hostNav().topViewController());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(hostBar().isHidden());
    ASSERT_TRUE(menu->topPanelView());
    ASSERT_FALSE(menu->topPanelView()->isHidden());
    hostWindow().layoutIfNeeded();
    auto inWindow = [](ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    const ui::Rect head = inWindow(*menu->topPanelView());
    EXPECT_EQ(head.minY(), 0);
    // The kit's bar holds the status strip in its own height: the header follows the bar with no band.
    EXPECT_EQ(inWindow(*menu->panelView()).minY(), head.maxY());
    // The strip under the status bar and the bar below it are one colour, as on every screen of the kit.
    auto shot = ui::Snapshot::imageOfView(hostWindow());
    ASSERT_TRUE(shot);
    for (int y : {4, 16, 30, 44, 56})
        EXPECT_EQ(shot->pixelAt(2, y), shot->pixelAt(2, 10)) << "at y " << y;
    ASSERT_TRUE(menu->topPanelBackButton());
    ASSERT_FALSE(menu->topPanelBackButton()->isHidden());
    ASSERT_NO_FATAL_FAILURE(tapAndSettle(*menu->topPanelBackButton()));
    loop().advance(1);
    ASSERT_NO_FATAL_FAILURE(expectHostAsItWas(1));
}

// ---- The host's tab bar

TEST_F(HostBars, TheHostsTabBarIsDrawnAndSwitchesTabsOnATap) {
    serve(everyFeature());
    ASSERT_NO_FATAL_FAILURE(start());
    auto tabs = VelkoraTabBarController::create({VelkoraHostScreen::create("Home")});
    VelkoraApi::addActivityToTabBarController(tabs, 1);
    VelkoraApi::addInboxToTabBarController(tabs, 2);
    VelkoraApi::addLeaderboardToTabBarController(tabs, 3);
    ASSERT_EQ(tabs->count(), 4u);
    makeHostWindowWithTabs(tabs);
    ASSERT_TRUE(settle());

    auto& controller = *tabs->impl()->controller;
    auto& bar = *controller.tabBar();
    ASSERT_TRUE(bar.window()) << "no tab bar is drawn";
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.frame().maxY(), hostWindow().bounds().maxY()) << "the bar is not along the bottom";
    ASSERT_NO_FATAL_FAILURE(expectDrawnOpaque(bar));
    ASSERT_EQ(bar.itemButtons().size(), 4u);
    const auto titles = tabs->tabTitles();
    for (size_t i = 0; i < titles.size(); ++i) {
        EXPECT_FALSE(titles[i].empty());
        EXPECT_EQ(bar.itemButtons()[i]->dumpText(), titles[i]) << "tab " << i << " is not titled";
        EXPECT_GT(bar.itemButtons()[i]->frame().width(), 40);
    }
    EXPECT_EQ(controller.selectedIndex(), 0u);
    expectOnShow(controller.selectedViewController());

    // A tap on each tab shows its screen above the bar; a kit screen at a tab's root has no back.
    for (size_t i : {1u, 2u, 3u, 0u}) {
        SCOPED_TRACE(titles[i]);
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*bar.itemButtons()[i]));
        EXPECT_EQ(controller.selectedIndex(), i) << "the tap did not switch tabs";
        auto shown = controller.selectedViewController();
        expectOnShow(shown);
        EXPECT_LE(shown->view()->frame().maxY(), bar.frame().minY()) << "the screen lies under the bar";
        EXPECT_TRUE(bar.itemButtons()[i]->isSelected());
        auto root = topOf(shown);
        if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(shown)) root = nav->viewControllers().front();
        if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(root)) {
            expectOnShow(feature);
            ASSERT_TRUE(feature->velkoraContentView());
            auto& content = *feature->velkoraContentView();
            EXPECT_EQ(content.convertRectToView(content.bounds(), nullptr).minY(), headBottom(*feature))
                << "a band or an overlap between the screen's head and its content";
            ASSERT_TRUE(feature->backButton());
            EXPECT_TRUE(feature->backButton()->isHidden() || !feature->backButton()->window())
                << "a back at the tab's root";
        }
    }
}

// ---- The location the host allowed before the start

TEST_F(HostBars, ALocationAllowedBeforeTheStartIsNotAskedForOnScreen) {
    // A device on which the person never answered: the host says the answer it already has, and hands
    // the kit its location manager, before the start.
    services::Device::instance().resetForTests();
    VelkoraLocationManager::setLocationAllowed(true);
    VelkoraLocationManager::setDeviceLocation({48.85, 2.35});
    auto manager = VelkoraLocationManager::create();
    Velkora::setLocationManager(manager);
    ASSERT_NO_FATAL_FAILURE(startHost());
    Velkora::openRadarWithNavigationController(publicNav(), true);
    ASSERT_TRUE(settle());
    loop().advance(2);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(services::Device::instance().isPromptWaiting(services::Prompt::Location))
        << "the location is asked for though the host allowed it";
    ui::Window* under = nullptr;
    ui::Application::instance().hitTest({160, 240}, &under);
    EXPECT_EQ(under, &hostWindow()) << "something covers the host's window";
}

} // namespace
} // namespace velkora::testing
