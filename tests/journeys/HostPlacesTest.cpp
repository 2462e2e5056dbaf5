// The places a host developer reaches on the public headers alone, each left as a person leaves it: the
// menu in the host's stack, presented or in a popover beside an installed sidebar, opened rows and their
// backs, the open sidebar's uncovered strip, the account calls of the host, a start against no service, a
// popup whose screen the host takes away, a refused start, a topic's count after a comment and the welcome
// hint. Touches go into the window (or the screen, as a display sends them).
#include <gtest/gtest.h>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatRoomsTopicCells.h"
#include "conversations/VelkoraChatRoomsTopicHeaderView.h"
#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ScreenPointer.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerEndpoint.h"
#include "shell/VelkoraPanelView.h"
#include "support/LoopbackPort.h"
#include "support/PopupDriver.h"
#include "support/Taps.h"
#include "velkora/VKChatRoomTopic.h"
#include "velkora/VelkoraAgent.h"
#include "velkora/VelkoraChatRoom.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing {
namespace {

class HostPlaces : public JourneyTest {
protected:
    // The host opens the menu in a popover hanging from a view of its own: the menu on show, or null.
    std::shared_ptr<VelkoraViewController> openMenuInPopover() {
        auto anchor = VelkoraView::create({20, 30, 120, 40});
        hostWindow_->addView(anchor);
        Velkora::openMenuInPopoverWithRect({0, 0, 120, 40}, anchor);
        if (!settle()) return nullptr;
        loop().advance(1);
        auto popover = agent().popover();
        if (!popover || !popover->isPopoverVisible()) return nullptr;
        return std::dynamic_pointer_cast<VelkoraViewController>(topOf(popover->contentViewController()));
    }
    // The host preloads the chat rooms, its count of the topic is `expected`, and it opens the topic under its
    // own bar; the screen once the topic has come.
    std::shared_ptr<VelkoraChatRoomsTopicViewController> preloadAndOpenTopic(int64_t topicId, int expected) {
        bool preloaded = false;
        Velkora::preloadChatRoomsWithCompletion([&] { preloaded = true; });
        EXPECT_TRUE(waitFor([&] { return preloaded; }) && settle());
        EXPECT_EQ(VKChatRoomTopic::getCommentsNumber(int(topicId)), expected);
        Velkora::openChatRoomWithTopicId(int32_t(topicId), publicNav(), true);
        EXPECT_TRUE(settle());
        loop().advance(1);
        auto screen = std::dynamic_pointer_cast<VelkoraChatRoomsTopicViewController>(hostNav().topViewController());
        if (!screen || !waitFor([&] { return screen->alreadyGotTopic(); }) || !settle()) return nullptr;
        return screen;
    }
    // A service started afresh, with every feature, becomes the one the kit talks to.
    void startAndUse(service::Service& fresh) {
        ASSERT_TRUE(fresh.start());
        fresh.setAppConfiguration(kApp, everyFeature());
        foundation::UrlConnection::setCaFile(fresh.caFile());
        VelkoraServerEndpoint::setServer(fresh.endpoint());
    }
    // The kit's clock moves on a second at a time while the network answers, until `done` or `seconds`.
    bool clockUntil(const std::function<bool()>& done, int seconds) {
        for (int second = 0; second < seconds && !done(); ++second) {
            loop().advance(1.0);
            loop().runUntil(done, 0.2);
        }
        return done();
    }
    // A start the service could not answer: the host heard it once, told that the kit asks again; then the
    // service comes, and the start completes by itself with no further word of failure.
    void expectTheFailedStartCompletesWhenTheServiceComes(const Recorder& posted, const bool& started) {
        EXPECT_FALSE(started);
        ASSERT_EQ(posted.count(kVelkoraStartFailed), 1u);
        EXPECT_TRUE(posted.last(kVelkoraStartFailed)->userInfo["asksAgain"].boolOr(false));
        VelkoraServerEndpoint::setServer(svc.endpoint());
        EXPECT_TRUE(clockUntil([&] { return started; }, 40));
        EXPECT_EQ(posted.count(kVelkoraStartFailed), 1u);
    }
    // The host's next run with the same data folder: the kit made anew reads its records and is started;
    // `started` turns true when its completion runs.
    void startKitAgain(bool& started) {
        uninstall();
        VelkoraServerClientAgent::resetForTests();
        VelkoraAgentInternal::resetForTests();
        resetUi();
        prepareRegistry();
        started = false;
        Velkora::initWithAppId(kApp, [&started] { started = true; });
    }
};

// ---- The menu beside the installed sidebar, left by its own buttons

enum class MenuPlace { HostStack, Presented, Popover };

TEST_F(HostPlaces, TheMenuBesideTheSidebarOpensARowInPlaceAndIsLeftByItsButtons) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    for (MenuPlace place : {MenuPlace::HostStack, MenuPlace::Presented, MenuPlace::Popover}) {
        SCOPED_TRACE(place == MenuPlace::HostStack   ? "host stack"
                     : place == MenuPlace::Presented ? "presented"
                                                     : "popover");
        Recorder posted({kVelkoraNotificationWasActivated, kVelkoraNotificationWasDeactivated});
        std::shared_ptr<VelkoraViewController> menu;
        auto anchor = VelkoraView::create({10, 10, 40, 40});
        if (place == MenuPlace::HostStack) {
            Velkora::openMenuWithNavigationController(publicNav(), true);
            ASSERT_TRUE(settle());
            loop().advance(1);
            menu = std::dynamic_pointer_cast<VelkoraViewController>(hostNav().topViewController());
        } else if (place == MenuPlace::Presented) {
            Velkora::openMenuWithNavigationController(nullptr, true);
            ASSERT_TRUE(settle());
            loop().advance(1);
            menu = std::dynamic_pointer_cast<VelkoraViewController>(topOf(presentedTop()));
        } else {
            hostWindow_->addView(anchor);
            Velkora::openMenuInPopoverWithRect({10, 10, 40, 40}, anchor);
            ASSERT_TRUE(settle());
            loop().advance(1);
            ASSERT_TRUE(agent().popover());
            menu = std::dynamic_pointer_cast<VelkoraViewController>(topOf(agent().popover()->contentViewController()));
        }
        ASSERT_TRUE(menu);
        ASSERT_NE(menu, sidebarVC());
        auto menuNav = menu->velkoraNavController();
        ASSERT_TRUE(menuNav);
        const size_t depth = menuNav->viewControllers().size();

        // A row opens its screen on the menu's own stack; the host's view stays where it is.
        auto row = rowOf(*menu, "feed");
        ASSERT_TRUE(row);
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*row));
        EXPECT_EQ(hostNav().view()->frame().origin.x, 0) << "the host's view slid aside";
        ASSERT_EQ(menuNav->viewControllers().size(), depth + 1);
        auto screen = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(menuNav->topViewController());
        ASSERT_TRUE(screen);
        expectOnShow(screen);
        // Its back comes back to the menu, not to the sidebar.
        ASSERT_TRUE(screen->backButton());
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*screen->backButton()));
        EXPECT_EQ(menuNav->topViewController(), menu);
        EXPECT_FALSE(Velkora::isSidebarOpen());
        EXPECT_EQ(posted.count(kVelkoraNotificationWasActivated), 0u);
        EXPECT_EQ(hostNav().view()->frame().origin.x, 0);

        // Leaving: the menu's back on the host's stack, its close when presented, a tap outside a popover.
        if (place == MenuPlace::HostStack) {
            ASSERT_TRUE(menu->topPanelBackButton());
            EXPECT_FALSE(menu->topPanelBackButton()->isHidden()) << "no back on the host's stack";
            ASSERT_NO_FATAL_FAILURE(tapAndSettle(*menu->topPanelBackButton()));
        } else if (place == MenuPlace::Presented) {
            // Nothing to go back to: the Back's place holds a Close.
            ASSERT_TRUE(menu->topPanelBackButton());
            EXPECT_FALSE(menu->topPanelBackButton()->isHidden()) << "no way out of the presented menu";
            EXPECT_EQ(menu->topPanelBackButton()->titleForState(ui::ControlStateNormal).value_or(""), "Close");
            ASSERT_NO_FATAL_FAILURE(tapAndSettle(*menu->topPanelBackButton()));
        } else {
            agent().popover()->tapOutside();
            loop().advance(1);
            EXPECT_FALSE(agent().popover()) << "the dismissed popover stays with the session";
        }
        expectHostAsItWas(1);
        // Gone with its container: it no longer answers the kit's notifications beside the sidebar.
        std::weak_ptr<VelkoraViewController> gone = menu;
        menu.reset();
        screen.reset();
        menuNav.reset();
        row.reset();
        loop().advance(1);
        EXPECT_TRUE(gone.expired()) << "the menu stays alive for the session";
    }
    EXPECT_EQ(agent().velkoraVC(), sidebarVC());
}

// ---- The menu the host presents, with or without the kit's bar, is left by its Close

TEST_F(HostPlaces, TheMenuPresentedWithOrWithoutTheKitsBarIsLeftByItsClose) {
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    for (bool kitBar : {true, false}) {
        SCOPED_TRACE(kitBar ? "with the kit's bar" : "without the kit's bar");
        Velkora::openMenuWithNavigationController(nullptr, kitBar);
        ASSERT_TRUE(settle());
        loop().advance(1);
        ASSERT_TRUE(publicNav()->isPresenting());
        auto menu = std::dynamic_pointer_cast<VelkoraViewController>(topOf(presentedTop()));
        ASSERT_TRUE(menu);
        // The panel with its Close shows whatever the host asked: no bar of the host's stands over a
        // presented menu to give it one.
        ASSERT_TRUE(menu->topPanelView());
        EXPECT_FALSE(menu->topPanelView()->isHidden()) << "a presented menu without its panel";
        auto close = menu->topPanelBackButton();
        ASSERT_TRUE(close);
        EXPECT_FALSE(close->isHidden());
        EXPECT_EQ(close->titleForState(ui::ControlStateNormal).value_or(""), "Close");
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*close));
        loop().advance(1);
        EXPECT_FALSE(publicNav()->isPresenting()) << "the Close left the menu on show";
        expectHostAsItWas(1);
    }
}

// ---- The menu presented over the host's stack goes when the host goes back to its root

TEST_F(HostPlaces, APresentedMenuGoesWhenTheHostPopsToItsRoot) {
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    Velkora::openMenuWithNavigationController(nullptr, true);
    ASSERT_TRUE(settle());
    loop().advance(1);
    ASSERT_TRUE(publicNav()->isPresenting());
    publicNav()->popToRoot();
    loop().advance(1);
    EXPECT_FALSE(publicNav()->isPresenting());
    // What the host opens next is the one on show.
    Velkora::openActivityWithNavigationController(publicNav(), true);
    ASSERT_TRUE(settle());
    loop().advance(1);
    EXPECT_EQ(presentationDepth(), 0u);
    expectOnShow(hostNav().topViewController());
}

// ---- A menu longer than the screen, dragged to its end, wherever the host shows it

TEST_F(HostPlaces, AMenuLongerThanTheScreenDraggedToItsEndShowsItsLastRowWholeAboveTheFooter) {
    for (const char* deal : {"starboard", "pixelgarden", "cometcourier"})
        svc.addAppDeal(kApp, nlohmann::json{{"name", deal},
                                            {"icon", svc.baseUrl() + "/pictures/deals/" + deal + ".png"},
                                            {"url", std::string("https://apps.example/") + deal}}
                                 .dump());
    serve({{"feed", "Activity"},
           {"inbox", "Inbox"},
           {"blog", "Chat Rooms"},
           {"invite", "Friends"},
           {"feedback", "Feedback"},
           {"leaderboard", "Leaderboard"},
           {"quiz", "Quiz"},
           {"apps", "More Apps"}},
          {{"showPoweredBy", true}});
    ui::Screen::main().setBounds({0, 0, 320, 568});
    ASSERT_NO_FATAL_FAILURE(start());
    makeHostWindow();
    loop().advance(1);
    struct Place {
        const char* name;
        std::function<void()> open;
        std::function<std::shared_ptr<ui::ViewController>()> shown;
    };
    auto anchor = VelkoraView::create({10, 10, 40, 40});
    hostWindow_->addView(anchor);
    const std::vector<Place> places{
        {"the kit's bar on the host's stack", [&] { Velkora::openMenuWithNavigationController(publicNav(), true); },
         [&] { return hostNav().topViewController(); }},
        {"under the host's bar", [&] { Velkora::openMenuWithNavigationController(publicNav(), false); },
         [&] { return hostNav().topViewController(); }},
        {"presented by the kit", [&] { Velkora::openMenuWithNavigationController(nullptr, true); },
         [&] { return topOf(presentedTop()); }},
        {"in a popover",
         [&] {
             Velkora::openMenuInPopoverWithRect({10, 10, 40, 40}, anchor);
         },
         [&] { return agent().popover() ? topOf(agent().popover()->contentViewController()) : nullptr; }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        place.open();
        ASSERT_TRUE(settle());
        loop().advance(1);
        auto menu = std::dynamic_pointer_cast<VelkoraViewController>(place.shown());
        ASSERT_TRUE(menu && menu->panelView() && menu->panelView()->commandsTable());
        auto& table = *menu->panelView()->commandsTable();
        auto footer = menu->poweredByView();
        ASSERT_TRUE(footer && !footer->isHidden() && footer->window());
        const int last = int(menu->panelView()->commands().size()) - 1;
        ASSERT_EQ(menu->panelView()->commands()[size_t(last)]->commandId().value_or(""), "apps");
        auto onScreen = [](ui::View& v, double y) { return v.convertPointToView({0, y}, nullptr).y; };
        auto lastRowBottom = [&] {
            return onScreen(table, table.rectForRowAtIndexPath(ui::IndexPath::of(last, 0)).maxY());
        };
        const double footerTop = onScreen(*footer, 0);
        ASSERT_GT(lastRowBottom(), footerTop) << "the list is meant to be longer than the place it shows in";
        // What the list shows of itself ends where the footer begins: no row runs on under it.
        EXPECT_LE(onScreen(table, table.contentOffset().y + table.bounds().height()), footerTop + 0.5);

        // The person drags the list up, twice, from its lower half.
        ui::TouchDriver finger(std::static_pointer_cast<ui::Window>(table.window()->shared_from_this()));
        for (int drag = 0; drag < 2; ++drag) {
            const ui::Point from = table.convertPointToView({135, table.bounds().height() * 0.8}, nullptr);
            finger.drag(from, {from.x, from.y - 300}, 12, 0.6);
            loop().advance(3);
        }
        EXPECT_LE(lastRowBottom(), footerTop + 0.5) << "the last row ends under the footer";
        EXPECT_GE(lastRowBottom(), footerTop - 0.5) << "the list did not reach its end";
        EXPECT_TRUE(menu->panelView()->listEdgeFade()->isHidden()) << "nothing lies below the list's end";

        if (place.name == places[3].name) {
            agent().popover()->tapOutside();
            // The session keeps its popover's menu until the next one; the test lets go of its stack.
            menu->setVelkoraNavController(nullptr);
        } else if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedTop())) {
            nav->dismissViewController(false);
        } else {
            hostNav().popToRootViewController(false);
        }
        loop().advance(1);
        expectHostAsItWas(1);
    }
}

// ---- The menu in a tablet's popover

TEST_F(HostPlaces, OnATabletTheMenuFitsItsPopoverAndARowsScreenBringsItsOwnSize) {
    becomeTablet();
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    auto menu = openMenuInPopover();
    ASSERT_TRUE(menu && menu->panelView());
    auto popover = agent().popover();
    hostWindow().layoutIfNeeded();
    auto inWindow = [](const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    const ui::Rect box = inWindow(*popover->popoverView());
    EXPECT_EQ(box.size, (ui::Size{270, 460})) << "the menu's own popover size";
    auto within = [&](const ui::View& v) {
        const ui::Rect r = inWindow(v);
        return r.minX() >= box.minX() - 0.5 && r.maxX() <= box.maxX() + 0.5 && r.minY() >= box.minY() - 0.5 &&
               r.maxY() <= box.maxY() + 0.5;
    };
    auto& p = *menu->panelView();
    EXPECT_EQ(inWindow(p).size.width, box.size.width);
    EXPECT_EQ(inWindow(p).minY(), box.minY()) << "a strip for a status bar the popover does not have";
    // The header's counts, its arrow and the footer all show inside the popover.
    for (const ui::View* v : std::initializer_list<const ui::View*>{
             p.numPostsLabel().get(), p.numFollowersLabel().get(), p.numFollowingLabel().get(), p.profileButton().get(),
             menu->poweredByView().get()}) {
        ASSERT_TRUE(v);
        EXPECT_TRUE(within(*v)) << v->className() << " runs out of the popover";
    }
    EXPECT_LT(inWindow(*p.numFollowersLabel()).minX(), inWindow(*p.numFollowingLabel()).minX());

    // A row's screen opens in the popover, which takes that screen's size; back on the menu, the menu's.
    auto row = rowOf(*menu, "inbox");
    ASSERT_TRUE(row);
    ASSERT_NO_FATAL_FAILURE(tapAndSettle(*row));
    auto screen =
        std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(topOf(popover->contentViewController()));
    ASSERT_TRUE(screen);
    EXPECT_EQ(inWindow(*popover->popoverView()).size, (ui::Size{320, 460}));
    EXPECT_EQ(inWindow(*screen->view()).size, (ui::Size{320, 460}));
    ASSERT_TRUE(screen->backButton());
    ASSERT_NO_FATAL_FAILURE(tapAndSettle(*screen->backButton()));
    EXPECT_EQ(topOf(popover->contentViewController()), menu);
    EXPECT_EQ(inWindow(*popover->popoverView()).size, (ui::Size{270, 460}));
    popover->tapOutside();
    loop().advance(1);
    EXPECT_FALSE(popover->isPopoverVisible());
    // The session keeps its popover's menu until the next one; the test lets go of its stack.
    menu->setVelkoraNavController(nullptr);
    ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
}

// Every row of the menu in a tablet's popover can be reached, beside the sidebar or not: the list shows
// inside the popover, ending where the popover (or its footer) ends, and dragged up it brings its last row
// whole into sight there.
class PopoverMenuReach : public HostPlaces, public ::testing::WithParamInterface<bool> {};

TEST_P(PopoverMenuReach, OnATabletEveryRowOfTheMenuInItsPopoverCanBeReached) {
    becomeTablet();
    ASSERT_NO_FATAL_FAILURE(startHost(GetParam()));
    auto menu = openMenuInPopover();
    ASSERT_TRUE(menu && menu->panelView() && menu->panelView()->commandsTable());
    auto popover = agent().popover();
    hostWindow().layoutIfNeeded();
    auto inWindow = [](const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    const ui::Rect box = inWindow(*popover->popoverView());
    auto& table = *menu->panelView()->commandsTable();
    auto footer = menu->poweredByView();
    const double end = footer && !footer->isHidden() && footer->window() ? inWindow(*footer).minY() : box.maxY();
    ASSERT_LE(end, box.maxY() + 0.5);
    const ui::Rect list = inWindow(table);
    EXPECT_GE(list.minX(), box.minX() - 0.5);
    EXPECT_LE(list.maxX(), box.maxX() + 0.5);
    // What the list shows of itself ends inside the popover, above its footer.
    EXPECT_LE(table.convertPointToView({0, table.contentOffset().y + table.bounds().height()}, nullptr).y, end + 0.5)
        << "the list runs on past the popover's end";
    const int rows = int(menu->panelView()->commands().size());
    ASSERT_GT(rows, 7) << "every feature makes a list longer than the popover";
    auto rowBox = [&](int row) {
        return table.convertRectToView(table.rectForRowAtIndexPath(ui::IndexPath::of(row, 0)), nullptr);
    };
    ASSERT_GT(rowBox(rows - 1).maxY(), end) << "the list is meant to be longer than the popover";

    // The person drags the list up from its lower half until it stops.
    ui::TouchDriver finger(std::static_pointer_cast<ui::Window>(table.window()->shared_from_this()));
    for (int drag = 0; drag < 3; ++drag) {
        const ui::Point from = table.convertPointToView({table.bounds().width() / 2, table.bounds().height() * 0.8}, nullptr);
        finger.drag(from, {from.x, from.y - 300}, 12, 0.6);
        loop().advance(3);
    }
    const ui::Rect last = rowBox(rows - 1);
    EXPECT_LE(last.maxY(), end + 0.5) << "the last row stays under the popover's end";
    EXPECT_GE(last.minY(), box.minY()) << "the last row went past the popover's top";
    popover->tapOutside();
    loop().advance(1);
    // The session keeps its popover's menu until the next one; the test lets go of its stack.
    menu->setVelkoraNavController(nullptr);
    ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
}

INSTANTIATE_TEST_SUITE_P(BesideTheSidebarOrNot, PopoverMenuReach, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("BesideTheSidebar") : std::string("WithoutTheSidebar");
                         });

// Dismissed, the popover lets go of the menu's stack, and the stack of the menu and of any screen a row
// opened on it: nothing of them stays behind, and nothing of the kit goes on thinking it shows in a popover.
// Without the sidebar, the session keeps its one menu for the next opening, out of any stack.
class PopoverMenuRelease : public HostPlaces, public ::testing::WithParamInterface<bool> {};

TEST_P(PopoverMenuRelease, OnATabletTheMenuInAPopoverIsReleasedOnceThePopoverIsDismissed) {
    const bool sidebar = GetParam();
    becomeTablet();
    ASSERT_NO_FATAL_FAILURE(startHost(sidebar));
    auto anchor = VelkoraView::create({20, 30, 120, 40});
    hostWindow_->addView(anchor);
    for (bool openARow : {false, true}) {
        SCOPED_TRACE(openARow ? "a row's screen on top" : "the menu on top");
        std::weak_ptr<ui::PopoverController> popover;
        std::weak_ptr<ui::ViewController> stack, menu, screen;
        {
            Velkora::openMenuInPopoverWithRect({0, 0, 120, 40}, anchor);
            ASSERT_TRUE(settle());
            loop().advance(1);
            auto shown = agent().popover();
            ASSERT_TRUE(shown && shown->isPopoverVisible());
            popover = shown;
            stack = shown->contentViewController();
            auto m = std::dynamic_pointer_cast<VelkoraViewController>(topOf(shown->contentViewController()));
            ASSERT_TRUE(m);
            menu = m;
            if (openARow) {
                auto row = rowOf(*m, "inbox");
                ASSERT_TRUE(row);
                ASSERT_NO_FATAL_FAILURE(tapAndSettle(*row));
                screen = topOf(shown->contentViewController());
                ASSERT_NE(screen.lock(), menu.lock());
            }
            shown->tapOutside();
        }
        loop().advance(1);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(popover.expired()) << "the dismissed popover stays";
        EXPECT_FALSE(agent().popover()) << "the kit still takes itself to be in a popover";
        EXPECT_TRUE(stack.expired()) << "the menu and its stack hold each other";
        EXPECT_TRUE(screen.expired()) << "the row's screen stays";
        if (sidebar) {
            EXPECT_TRUE(menu.expired()) << "the menu stays";
        } else if (auto kept = menu.lock()) {
            ASSERT_TRUE(agent().velkoraVC());
            EXPECT_EQ(kept.get(), agent().velkoraVC()->viewController().get()) << "kept by the session alone";
            EXPECT_FALSE(kept->parentViewController());
        }
    }
    // The next opening shows the menu again.
    Velkora::openMenuInPopoverWithRect({0, 0, 120, 40}, anchor);
    ASSERT_TRUE(settle());
    loop().advance(1);
    auto again = agent().popover();
    ASSERT_TRUE(again && again->isPopoverVisible());
    EXPECT_TRUE(std::dynamic_pointer_cast<VelkoraViewController>(topOf(again->contentViewController())));
    again->tapOutside();
    loop().advance(1);
    ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
}

INSTANTIATE_TEST_SUITE_P(BesideTheSidebarOrNot, PopoverMenuRelease, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("BesideTheSidebar") : std::string("WithoutTheSidebar");
                         });

// No status bar lies over a popover: every screen a row of the menu opens there starts its panel at the
// popover's top, with no strip of the bar's colour reserved above it.
TEST_F(HostPlaces, OnATabletNoScreenInThePopoverKeepsAStatusBarStrip) {
    becomeTablet();
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    auto menu = openMenuInPopover();
    ASSERT_TRUE(menu && menu->panelView());
    auto popover = agent().popover();
    auto inWindow = [](const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    std::vector<std::string> ids;
    for (const auto& command : menu->panelView()->commands())
        if (command->commandId()) ids.push_back(*command->commandId());
    size_t opened = 0;
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        auto row = rowOf(*menu, id);
        if (!row) continue;
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*row));
        loop().advance(1);
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
        ASSERT_TRUE(stack);
        auto screen = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(stack->topViewController());
        if (screen && screen->topPanelView() && !screen->topPanelView()->isHidden()) {
            ++opened;
            hostWindow().layoutIfNeeded();
            const double top = inWindow(*popover->popoverView()).minY();
            EXPECT_EQ(inWindow(*screen->topPanelView()).minY(), top) << "a strip for a status bar above the panel";
            if (const auto& strip = screen->aboveNavBarView(); strip && !strip->isHidden()) {
                EXPECT_GE(inWindow(*strip).minY(), top) << "the bar's colour runs above the popover";
            }
        }
        // Back to the menu for the next row.
        if (stack->viewControllers().size() > 1) stack->popToRootViewController(false);
        while (auto presented = stack->presentedViewController())
            presented->dismissViewController(false);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(popover->isPopoverVisible());
    }
    EXPECT_GE(opened, 4u);
    popover->tapOutside();
    loop().advance(1);
    // The session keeps its popover's menu until the next one; the test lets go of its stack.
    menu->setVelkoraNavController(nullptr);
    ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
}

// ---- The open sidebar's uncovered strip

TEST_F(HostPlaces, ATapOnTheUncoveredStripHidesTheSidebarOnce) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    ui::TouchDriver finger(hostWindow_->impl()->window);
    struct Case {
        const char* how;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"a drag released open",
         [&] {
             finger.drag({10, 300}, {300, 300}, 10, 0.2);
         }},
        {"the host's call", [] { Velkora::openSidebar(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.open();
        loop().advance(1);
        ASSERT_TRUE(Velkora::isSidebarOpen());
        Recorder posted({kVelkoraNotificationWasDeactivated});
        finger.tap({310, 300});
        loop().advance(1);
        EXPECT_FALSE(Velkora::isSidebarOpen());
        EXPECT_EQ(posted.count(kVelkoraNotificationWasDeactivated), 1u) << "hidden more than once";
        expectHostAsItWas(1);
    }
}

// ---- The host's own account calls tell the screens

TEST_F(HostPlaces, SignUpAndLogInThroughTheHostsCallsAreAnnounced) {
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    Recorder posted({kVelkoraUserSigninChanged});
    struct Step {
        const char* what;
        std::function<void(VelkoraUser::Completion)> call;
        int loginState;
    };
    const Step steps[] = {
        {"sign-up",
         [](VelkoraUser::Completion done) {
             VelkoraUser::signUpWithEmail("walker@example.com", "Walker Known", "walk1234", std::move(done));
         },
         1},
        {"log-out", [](VelkoraUser::Completion done) { VelkoraUser::logout(std::move(done)); }, 0},
        {"log-in",
         [](VelkoraUser::Completion done) {
             VelkoraUser::loginWithEmail("walker@example.com", "walk1234", std::move(done));
         },
         1},
    };
    size_t heard = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        bool done = false, succeeded = false;
        step.call([&](std::shared_ptr<VelkoraUser>, bool ok) {
            done = true;
            succeeded = ok;
        });
        ASSERT_TRUE(waitFor([&] { return done; }) && settle());
        EXPECT_TRUE(succeeded);
        ++heard;
        ASSERT_EQ(posted.count(kVelkoraUserSigninChanged), heard);
        EXPECT_EQ(posted.last(kVelkoraUserSigninChanged)->userInfo["loginState"].int32Or(-1), step.loginState);
    }
}

// ---- No service

TEST_F(HostPlaces, WithoutAServiceEveryCallAnswersAndTheHostHearsTheStartFailed) {
    const int port = closedLoopbackPort();
    ASSERT_GT(port, 0);
    serve(everyFeature());
    VelkoraServerEndpoint::setServer("127.0.0.1:" + std::to_string(port));
    Recorder posted({kVelkoraStartFailed});
    bool started = false;
    Velkora::initWithAppId(kApp, [&] { started = true; });
    int answered = 0;
    bool userFound = true, loggedIn = true;
    VelkoraUser::getUserByVelkoraId("someone", [&](std::shared_ptr<VelkoraUser>, bool ok) {
        ++answered;
        userFound = ok;
    });
    VelkoraUser::loginWithEmail("walker@example.com", "walk1234", [&](std::shared_ptr<VelkoraUser>, bool ok) {
        ++answered;
        loggedIn = ok;
    });
    EXPECT_TRUE(clockUntil([&] { return answered == 2 && posted.count(kVelkoraStartFailed) > 0; }, 20));
    EXPECT_EQ(answered, 2);
    EXPECT_FALSE(userFound);
    EXPECT_FALSE(loggedIn);
    expectTheFailedStartCompletesWhenTheServiceComes(posted, started);
}

// ---- A returning user the service does not know

TEST_F(HostPlaces, AReturningUserAFreshServiceDoesNotKnowIsMadeAnewAndTheStartCompletes) {
    serve(everyFeature());
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string before = myId();
    ASSERT_FALSE(before.empty());

    // The host's next run, with the same data folder, against a service started afresh: its database
    // knows no one, so the user the record names is unknown to it.
    service::Service fresh;
    ASSERT_NO_FATAL_FAILURE(startAndUse(fresh));
    bool started = false;
    const auto runAgain = [&] {
        startKitAgain(started);
        return clockUntil([&] { return started; }, 30);
    };
    Recorder posted({kVelkoraStartFailed});
    ASSERT_TRUE(runAgain()) << "the start never completes";
    EXPECT_EQ(posted.count(kVelkoraStartFailed), 0u);
    const std::string after = myId();
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after, before);
    ASSERT_TRUE(agent().velkoraUser());
    EXPECT_EQ(agent().velkoraUser()->userId(), std::optional<std::string>(after));
    EXPECT_EQ(fresh.requestsFor("createUser").size(), 1u);
    EXPECT_TRUE(
        capture_->contains("Velkora (W) - the service does not know the user " + before + "; a new user is made"));

    // The record on disk names the new user: the run after that starts as it, making no other.
    ASSERT_TRUE(runAgain());
    EXPECT_EQ(myId(), after);
    EXPECT_EQ(fresh.requestsFor("createUser").size(), 1u);
    EXPECT_EQ(posted.count(kVelkoraStartFailed), 0u);

    foundation::UrlConnection::setCaFile(svc.caFile());
    VelkoraServerEndpoint::setServer(svc.endpoint());
}

// A returning user signed in by e-mail whom a fresh service does not know: the new user the kit makes is a
// stranger to that account, so it starts anonymous, and the host's own sign-up call reaches the service.
TEST_F(HostPlaces, AReturningSignedInUserAFreshServiceDoesNotKnowStartsAnonymous) {
    serve(everyFeature());
    ASSERT_NO_FATAL_FAILURE(start());
    std::optional<bool> signedUp;
    VelkoraUser::signUpWithEmail("ann0@example.org", "Ann Tester", "secret1",
                                 [&](const std::shared_ptr<VelkoraUser>&, bool ok) { signedUp = ok; });
    ASSERT_TRUE(clockUntil([&] { return signedUp.has_value(); }, 30));
    ASSERT_TRUE(*signedUp);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(VelkoraUser::currentUser()->isAuthenticated());

    service::Service fresh;
    ASSERT_NO_FATAL_FAILURE(startAndUse(fresh));
    bool started = false;
    startKitAgain(started);
    ASSERT_TRUE(clockUntil([&] { return started; }, 30));
    ASSERT_TRUE(clockUntil([&] { return agent().velkoraUser() != nullptr; }, 10));
    EXPECT_FALSE(VelkoraUser::currentUser()->isAuthenticated())
        << "the new user is told signed in with the old account";
    EXPECT_FALSE(VelkoraAgent::isUserLoggedIn());

    std::optional<bool> again;
    VelkoraUser::signUpWithEmail("ann1@example.org", "Ann Again", "secret1",
                                 [&](const std::shared_ptr<VelkoraUser>&, bool ok) { again = ok; });
    ASSERT_TRUE(clockUntil([&] { return again.has_value(); }, 30));
    EXPECT_TRUE(*again);
    EXPECT_EQ(fresh.requestsFor("signUp").size(), 1u);

    foundation::UrlConnection::setCaFile(svc.caFile());
    VelkoraServerEndpoint::setServer(svc.endpoint());
}

TEST_F(HostPlaces, AReturningUserWithoutAServiceHearsTheStartFailedAndStartsWhenItComes) {
    serve(everyFeature());
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string known = myId();
    ASSERT_FALSE(known.empty());

    // The next run finds no service where the host points the kit.
    const int port = closedLoopbackPort();
    ASSERT_GT(port, 0);
    VelkoraServerEndpoint::setServer("127.0.0.1:" + std::to_string(port));
    Recorder posted({kVelkoraStartFailed});
    bool started = false;
    startKitAgain(started);
    bool answered = false, userFound = true;
    VelkoraUser::getUserByVelkoraId("someone", [&](std::shared_ptr<VelkoraUser>, bool ok) {
        answered = true;
        userFound = ok;
    });
    EXPECT_TRUE(clockUntil([&] { return answered && posted.count(kVelkoraStartFailed) > 0; }, 20));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(userFound);
    // The service comes: the start completes as the user the record names.
    ASSERT_NO_FATAL_FAILURE(expectTheFailedStartCompletesWhenTheServiceComes(posted, started));
    EXPECT_EQ(myId(), known);
    EXPECT_EQ(count("createUser"), 1u) << "a returning user is not made anew for a service out of reach";
}

// ---- A data folder the kit cannot write

TEST_F(HostPlaces, TheHostHearsItsDataFolderTakesNoFilesAndTheStartStillCompletes) {
    // A folder beneath a plain file cannot be made, whoever runs the host (a read-only folder is no bar to
    // the superuser some test machines run as).
    const std::string file = root_ + "/not-a-folder";
    ASSERT_TRUE(foundation::writeFileAtomically(file, "x"));
    velkoraSetDataFolder(file + "/data");
    std::vector<VelkoraNotificationInfo> heard;
    auto listening =
        observe(kVelkoraDataFolderNotWritable, [&](const VelkoraNotificationInfo& info) { heard.push_back(info); });
    Recorder failures({kVelkoraStartFailed});

    ASSERT_NO_FATAL_FAILURE(startHost(false));
    ASSERT_EQ(heard.size(), 1u) << "the host is not told";
    const auto* folder = std::get_if<std::string>(&heard[0]["folder"]);
    const auto* reason = std::get_if<std::string>(&heard[0]["reason"]);
    ASSERT_TRUE(folder && reason);
    EXPECT_EQ(*folder, file + "/data/Documents");
    EXPECT_EQ(*reason, "Not a directory");
    EXPECT_EQ(failures.count(kVelkoraStartFailed), 0u) << "the start did complete";
    EXPECT_EQ(capture_->count("The folder " + file + "/data/Documents cannot be made (Not a directory)"), 1u);

    // The kit works on without keeping anything: a feature opens, and a later start says nothing new.
    Velkora::openActivityWithNavigationController(publicNav(), true);
    ASSERT_TRUE(settle());
    loop().advance(1);
    expectOnShow(hostNav().topViewController());
    EXPECT_NE(hostNav().topViewController()->title(), "Home");
    bool again = false;
    Velkora::initWithAppId(kApp, [&] { again = true; });
    ASSERT_TRUE(waitFor([&] { return again; }) && settle());
    EXPECT_EQ(heard.size(), 1u);
}

// ---- A popup goes with its screen

TEST_F(HostPlaces, TheThankYouGoesWhenTheHostTakesItsScreenAway) {
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    Velkora::openTalkToUsWithNavigationController(publicNav(), false);
    loop().advance(1);
    auto talk = std::dynamic_pointer_cast<VelkoraFeedbackTalkToUsViewController>(hostNav().topViewController());
    ASSERT_TRUE(talk && talk->feedbackText());
    talk->textViewShouldBeginEditing(*talk->feedbackText());
    talk->feedbackText()->setText("The map is lovely");
    talk->updateNumStars(4);
    talk->sendTapped(nullptr);
    ASSERT_TRUE(waitFor([&] { return !talk->isSending(); }) && settle());
    ASSERT_TRUE(popup()) << "no thank-you";
    talk.reset();
    publicNav()->popToRoot();
    loop().advance(1);
    EXPECT_FALSE(popup()) << "the thank-you stays over the host's Home";
    // A finger on the screen reaches the host's window again.
    ui::Window* under = nullptr;
    ui::Application::instance().hitTest({160, 240}, &under);
    EXPECT_EQ(under, &hostWindow());
    expectHostAsItWas(1);
}

TEST_F(HostPlaces, TheHostIsToldTalkToUsIsOnTopWhicheverBarHeadsIt) {
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    for (bool kitBar : {false, true}) {
        SCOPED_TRACE(kitBar ? "the kit's bar" : "the host's bar");
        Velkora::openTalkToUsWithNavigationController(publicNav(), kitBar);
        ASSERT_TRUE(settle());
        loop().advance(1);
        auto talk = std::dynamic_pointer_cast<VelkoraFeedbackTalkToUsViewController>(hostNav().topViewController());
        ASSERT_TRUE(talk);
        EXPECT_EQ(publicNav()->topTitle(), "Talk to Us");
        // Left by what heads it: its own Cancel under the kit's bar, the host's bar's back under the host's.
        std::shared_ptr<ui::View> leave = talk->cancelFeedbackButton();
        if (!kitBar) {
            auto& bar = *hostNav().navigationBar();
            leave = bar.leftItemViews().empty() ? bar.backButton() : bar.leftItemViews().front();
        }
        ASSERT_TRUE(leave && !leave->isHidden() && leave->window());
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*leave));
        loop().advance(1);
        talk.reset();
        ASSERT_NO_FATAL_FAILURE(expectHostAsItWas(1));
    }
}

// ---- A refused start

TEST_F(HostPlaces, AStartWithAnEmptyIdRunsNoBlockWhetherOrNotTheKitStartedBefore) {
    for (bool startedBefore : {false, true}) {
        SCOPED_TRACE(startedBefore ? "after a start" : "in a fresh process");
        TearDown();
        SetUp();
        if (startedBefore) {
            ASSERT_NO_FATAL_FAILURE(startHost(false));
        }
        Recorder posted({kVelkoraStartFailed});
        int ran = 0;
        Velkora::initWithAppId("", [&] { ++ran; });
        ASSERT_TRUE(settle());
        loop().advance(30);
        ASSERT_TRUE(settle());
        EXPECT_EQ(ran, 0);
        ASSERT_EQ(posted.count(kVelkoraStartFailed), 1u);
        EXPECT_FALSE(posted.last(kVelkoraStartFailed)->userInfo["asksAgain"].boolOr(true));
        // A start with the id later does not run the refused one's block.
        bool started = false;
        Velkora::initWithAppId(kApp, [&] { started = true; });
        ASSERT_TRUE(waitFor([&] { return started; }) && settle());
        EXPECT_EQ(ran, 0);
    }
}

// ---- A topic's count after a comment

TEST_F(HostPlaces, ATopicsCountFollowsACommentPosted) {
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    const std::string other = svc.createUser(kApp, named("Olga", "Tester"));
    const auto topicId = svc.addTopic(kApp, "Trails", "Where to walk");
    svc.addTopicComment(kApp, topicId, other, "The ridge is open", "text/plain", 60);
    auto screen = preloadAndOpenTopic(topicId, 1);
    ASSERT_TRUE(screen);
    EXPECT_EQ(VKChatRoomTopic::getCommentsNumber(int(topicId)), 1);

    // Another person comments; the next poll brings it to the open topic.
    svc.addTopicComment(kApp, topicId, other, "So is the lake path");
    const size_t polls = count("update");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", polls + 1));
    std::shared_ptr<VelkoraChatRoom> room;
    ASSERT_TRUE(waitFor([&] {
        VelkoraChatRoom::getChatRoomByTopicId(int(topicId),
                                              [&](std::shared_ptr<VelkoraChatRoom> r, bool) { room = r; });
        loop().runUntil([&] { return room != nullptr; }, 0.2);
        return room && room->getComments().size() == 2;
    }));
    EXPECT_EQ(VKChatRoomTopic::getCommentsNumber(int(topicId)), 2);
}

// The person deletes their own comment in the open topic: the header's count, the host's getCommentsNumber
// and the room the host reads drop by it at once, and the topic's next poll keeps them there.
TEST_F(HostPlaces, ATopicsCountFollowsTheOwnCommentDeleted) {
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    const std::string me = *agent().velkoraUser()->userId();
    const std::string other = svc.createUser(kApp, named("Olga", "Tester"));
    const auto topicId = svc.addTopic(kApp, "Trails", "Where to walk");
    svc.addTopicComment(kApp, topicId, other, "The ridge is open", "text/plain", 60);
    const auto mine = svc.addTopicComment(kApp, topicId, me, "Thanks!", "text/plain", 30);
    auto screen = preloadAndOpenTopic(topicId, 2);
    ASSERT_TRUE(screen);
    loop().advance(1);
    auto& table = *screen->commentsTableView();
    std::shared_ptr<VelkoraChatRoomsTopicTableCell> own;
    for (const auto& visible : table.visibleCells())
        if (auto cell = std::dynamic_pointer_cast<VelkoraChatRoomsTopicTableCell>(visible);
            cell && cell->comment() && cell->comment()->commentId() == mine)
            own = cell;
    ASSERT_TRUE(own && own->deleteButton());

    // Delete, then Delete in the sheet, then OK in the question.
    ASSERT_NO_FATAL_FAILURE(tapView(*own->deleteButton()));
    loop().advance(0.5);
    auto sheet = screen->actionSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    ASSERT_NO_FATAL_FAILURE(tapView(*sheet->buttons().at(size_t(sheet->firstOtherButtonIndex()))));
    loop().advance(0.5);
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    ASSERT_TRUE(waitFor([&] { return svc.topicCommentIds(kApp, topicId).size() == 1; }) && settle());
    loop().advance(0.5);

    auto countsRead = [&] {
        std::shared_ptr<VelkoraChatRoom> room;
        VelkoraChatRoom::getChatRoomByTopicId(int(topicId),
                                              [&](std::shared_ptr<VelkoraChatRoom> r, bool) { room = r; });
        loop().runUntil([&] { return room != nullptr; }, 2);
        EXPECT_TRUE(room);
        if (!room) return;
        EXPECT_EQ(room->getComments().size(), 1u);
        EXPECT_EQ(room->commentsNumber(), 1);
        EXPECT_EQ(VKChatRoomTopic::getCommentsNumber(int(topicId)), 1);
        EXPECT_EQ(screen->topicHeader()->topicTitleCommentsButton()->currentTitle(), "1");
    };
    {
        SCOPED_TRACE("after the deletion");
        countsRead();
    }
    const size_t polls = count("update");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", polls + 1) && settle());
    {
        SCOPED_TRACE("after the topic's poll");
        countsRead();
    }
}

// A room the kit knows from its list of topics (which carries no comments) reaches the host with its
// comments, as one it did not know does, and pages back from the earliest one it holds.
TEST_F(HostPlaces, AListedTopicsRoomComesWithItsComments) {
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    const std::string other = svc.createUser(kApp, named("Olga", "Tester"));
    const auto topicId = svc.addTopic(kApp, "Trails", "Where to walk");
    svc.addTopicComment(kApp, topicId, other, "The ridge is open", "text/plain", 60);
    svc.addTopicComment(kApp, topicId, other, "So is the lake path", "text/plain", 30);
    bool preloaded = false;
    Velkora::preloadChatRoomsWithCompletion([&] { preloaded = true; });
    ASSERT_TRUE(waitFor([&] { return preloaded; }) && settle());

    std::shared_ptr<VelkoraChatRoom> room;
    int answers = 0;
    bool succeeded = false;
    VelkoraChatRoom::getChatRoomByTopicId(int(topicId), [&](std::shared_ptr<VelkoraChatRoom> r, bool ok) {
        room = r;
        succeeded = ok;
        ++answers;
    });
    ASSERT_TRUE(waitFor([&] { return answers > 0; }) && settle());
    EXPECT_EQ(answers, 1);
    ASSERT_TRUE(room && succeeded);
    EXPECT_EQ(room->commentsNumber(), 2);
    auto comments = room->getComments();
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0]->text(), "So is the lake path");
    EXPECT_EQ(comments[1]->text(), "The ridge is open");

    // Nothing is older than what the room holds: paging back from it answers none, and succeeds.
    int pages = 0;
    size_t older = 99;
    room->getPreviousComments(
        0, [&](std::shared_ptr<VelkoraChatRoom>, std::vector<std::shared_ptr<VelkoraChatRoomComment>> got, bool ok) {
            ++pages;
            older = ok ? got.size() : 99;
        });
    ASSERT_TRUE(waitFor([&] { return pages > 0; }) && settle());
    EXPECT_EQ(older, 0u);
}

// ---- The welcome hint and the first touch

TEST_F(HostPlaces, TheWelcomeHintLetsTheFirstSwipeOpenTheSidebar) {
    serve(configuration(
        {{"feed", "Activity"}, {"inbox", "Inbox"}},
        {{"welcomePopupMode", 2}, {"welcomePopupType", 1}, {"welcomePopupDelay", 0}, {"welcomePopupDuration", 30}}));
    ASSERT_NO_FATAL_FAILURE(start());
    makeHostWindow();
    ASSERT_NO_FATAL_FAILURE(addSidebar());
    ASSERT_TRUE(popup()) << "no welcome";
    EXPECT_TRUE(hostWindow_->isKey()) << "the hint took the host's window's place";
    // A swipe from the left edge, as the display sends it.
    ui::ScreenPointer::down(0, {5, 300});
    for (int step = 1; step <= 10; ++step) {
        loop().advance(0.02);
        ui::ScreenPointer::move(0, {5.0 + 30 * step, 300});
    }
    ui::ScreenPointer::up(0, {305, 300});
    loop().advance(1);
    EXPECT_TRUE(Velkora::isSidebarOpen()) << "the first swipe went to the hint";
    EXPECT_FALSE(popup()) << "the hint stays over the open sidebar";
    Velkora::closeSidebar();
    loop().advance(1);
}

} // namespace
} // namespace velkora::testing
