// The sidebar as a host gets it through the public interface, against velkora-service: the kit started
// with its application id, the sidebar added to the host's window, opened by the host and by a swipe of
// the synthetic finger, and closed by a tap on the host's uncovered strip.
#include <gtest/gtest.h>

#include "host/HostFixture.h"
#include "host/HostInternals.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Image.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/TouchRouter.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraActivationView.h"
#include "shell/VelkoraMessageNotificationView.h"
#include "shell/VelkoraViewController.h"
#include "shell/VelkoraWidgetClasses.h"
#include "shell/WidgetSnapshot.h"
#include "support/Taps.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

// Fixture for the sidebar as a host sees it. Each test starts from freshly reset interface loader,
// animator and touch router, so no views, animations or touch state carry over from an earlier
// test. The service configuration is set before the kit starts, because each test's
// startAndComplete is what reads it.
class SidebarHostTest : public HostTest {
protected:
    // The 320 by 480 screen fixes the geometry that the reference image and the tap coordinates
    // depend on. The four features include a custom "shop" row and a "login" entry that the menu
    // is expected to drop and log as unknown.
    void SetUp() override {
        HostTest::SetUp();
        ui::InterfaceLoader::instance().reset();
        ui::Animator::reset();
        ui::TouchRouter::instance().reset();
        registerVelkoraWidgetClasses();
        ui::Screen::main().setBounds({0, 0, 320, 480});
        svc.setAppConfiguration(kApp, R"({"appName":"Trailmix","leadingColor":"3B8FE0","features":[
            {"id":"feed","name":"Activity","icon":"VelImg_feed","custom":false},
            {"id":"inbox","name":"Messages","icon":"VelImg_inbox","custom":false},
            {"id":"login","name":"Login","icon":"VelImg_login","custom":false},
            {"id":"shop","name":"Shop","icon":"ShopIcon","custom":true}]})");
    }
    // Runs in roughly the reverse order of SetUp. The window is released first, then the shared
    // router and animator are reset, and the base teardown runs last.
    void TearDown() override {
        window.reset();
        ui::TouchRouter::instance().reset();
        ui::Animator::reset();
        HostTest::TearDown();
    }
    // The host's window with its screen, and the sidebar added to it.
    std::shared_ptr<VelkoraViewController> addSidebar(bool toLeft = true) {
        // A new window is made on every call, so a test that adds the sidebar more than once
        // replaces the previous window held in the field.
        window = VelkoraWindow::create();
        window->setRootScreen(VelkoraHostScreen::create("Host"));
        window->makeKeyAndVisible();
        Velkora::addSidebar(window, toLeft);
        // The agent's controller is downcast, so the result is null if it is not a
        // VelkoraViewController; callers assert on it.
        return std::dynamic_pointer_cast<VelkoraViewController>(VelkoraAgentInternal::instance().velkoraVC());
    }
    // Searches only the direct subviews of visible windows and returns the first notification
    // banner. Null means no banner is showing, which the tests use to check that a banner went
    // away.
    static std::shared_ptr<VelkoraMessageNotificationView> banner() {
        for (auto& w : ui::Application::instance().windows())
            if (!w->isHidden())
                for (auto& v : w->subviews())
                    if (auto b = std::dynamic_pointer_cast<VelkoraMessageNotificationView>(v)) return b;
        return nullptr;
    }
    // Held by the fixture so the host's window outlives each test body; TearDown releases it.
    std::shared_ptr<VelkoraWindow> window;
};

// Builds the window by hand, as a host would, instead of through addSidebar.
TEST_F(SidebarHostTest, AHostStartsTheKitAddsTheSidebarAndItsUserSwipesItOpenAndTapsItShut) {
    startAndComplete();
    window = VelkoraWindow::create();
    window->setRootScreen(VelkoraHostScreen::create("Host"));
    window->makeKeyAndVisible();
    Velkora::addSidebar(window, true);
    // The listeners start after the sidebar is added, so they count only the opens and closes that
    // follow.
    auto activated = listen("VelkoraNotificationWasActivated");
    auto deactivated = listen("VelkoraNotificationWasDeactivated");

    Velkora::openSidebar();
    loop().advance(1);
    EXPECT_TRUE(Velkora::isSidebarOpen());
    ASSERT_EQ(activated->infos.size(), 1u);
    // Opening posts exactly one activation, and its info carries panelShowing set to true.
    EXPECT_EQ(std::get<bool>(activated->infos[0].at("panelShowing")), true);
    // The whole screen is captured as PNG data and compared with a stored reference image of the
    // open sidebar.
    auto png = VelkoraWindow::pngOfScreen();
    expectMatchesReference(ui::Image::fromData(png), "host_sidebar_open");

    // A tap on the host's strip beside the menu closes it.
    window->touchDown(300, 240);
    // The point x 300 on the 320-wide screen lies in the host's strip that stays uncovered beside
    // the open menu.
    window->touchUp(300, 240);
    loop().advance(1);
    EXPECT_FALSE(Velkora::isSidebarOpen());
    EXPECT_EQ(deactivated->infos.size(), 1u);

    // A swipe to the right released moving opens it again.
    window->touchDown(10, 300);
    // Six moves, to x 30, 50, 70, 90, 110 and 130, with 0.02 s before each one. The finger covers
    // 120 points in 0.12 s and is still moving when it lifts at 130.
    for (int x = 30; x <= 130; x += 20) {
        loop().advance(0.02);
        window->touchMove(x, 300);
    }
    window->touchUp(130, 300);
    loop().advance(1);
    EXPECT_TRUE(Velkora::isSidebarOpen());
    // The swipe adds a second activation to the one from the host's own open.
    EXPECT_EQ(activated->infos.size(), 2u);
}

// The menu follows the configured feature order, except for the login entry, which makes no row.
TEST_F(SidebarHostTest, TheServicesFeatureListMakesTheMenuAndACustomRowTellsTheHost) {
    startAndComplete();
    auto sidebar = addSidebar();
    ASSERT_TRUE(sidebar);
    auto custom = listen("kVelkoraCustomButtonClicked");
    Velkora::openSidebar();
    loop().advance(1);
    auto& panel = *sidebar->panelView();
    std::vector<std::string> ids;
    for (auto& c : panel.commands())
        ids.push_back(c->commandId().value_or("?"));
    // "login" is missing from the row ids; the log line checked below records why.
    EXPECT_EQ(ids, (std::vector<std::string>{"feed", "inbox", "shop"}));
    // A custom row keeps the server's name, and its non-internal icon name "ShopIcon" still
    // resolves to an image.
    EXPECT_EQ(panel.commands()[2]->title(), "Shop");
    EXPECT_TRUE(panel.commands()[2]->icon());
    EXPECT_TRUE(logged("Velkora - Unknown internal feature: login, Login"));

    // The custom row's tap: the host hears of it, and the sidebar stays.
    EXPECT_TRUE(panel.commandsTable()->tapRowAtIndexPath(ui::IndexPath::of(2, 0)));
    loop().advance(1);
    ASSERT_EQ(custom->infos.size(), 1u);
    // The notification's info holds only the custom feature's id, under customButtonId.
    EXPECT_EQ(custom->infos[0], (VelkoraNotificationInfo{{"customButtonId", std::string("shop")}}));
    EXPECT_TRUE(Velkora::isSidebarOpen());
}

TEST_F(SidebarHostTest, ASeededUsersMessageReachesTheBadgesTheBannerAndTheActivationViews) {
    // Replaces SetUp's configuration before the kit starts: only feed and inbox, so the inbox row
    // is at index 1, plus an incoming-message setting.
    svc.setAppConfiguration(kApp, R"({"appName":"Trailmix","actionOnIncomingMessage":1,"features":[
        {"id":"feed","name":"Activity","icon":"VelImg_feed","custom":false},
        {"id":"inbox","name":"Messages","icon":"VelImg_inbox","custom":false}]})");
    startAndComplete();
    auto sidebar = addSidebar();
    ASSERT_TRUE(sidebar);
    // The three activation controls: the bar item, and the buttons that open to the left and to
    // the right.
    auto item = Velkora::velkoraActivationBarItem();
    auto toLeft = Velkora::velkoraActivationButtonOpensToLeft(true);
    auto toRight = Velkora::velkoraActivationButtonOpensToLeft(false);
    ASSERT_TRUE(item && toLeft && toRight);
    // Each control's activation view is reached through its impl: the bar item's custom view and
    // each button's first subview.
    auto button = std::dynamic_pointer_cast<VelkoraActivationView>(item->impl()->item->customView());
    auto leftRibbon = std::dynamic_pointer_cast<VelkoraActivationView>(toLeft->impl()->button->subviews().at(0));
    auto rightRibbon = std::dynamic_pointer_cast<VelkoraActivationView>(toRight->impl()->button->subviews().at(0));
    ASSERT_TRUE(button && leftRibbon && rightRibbon);
    // Nothing new: no badge anywhere, not even an empty oval on either ribbon.
    EXPECT_TRUE(button->badgeLeftView()->isHidden());
    EXPECT_TRUE(leftRibbon->badgeLeftView()->isHidden());
    EXPECT_TRUE(leftRibbon->badgeRightView()->isHidden());
    EXPECT_TRUE(rightRibbon->badgeRightView()->isHidden());
    EXPECT_TRUE(rightRibbon->badgeLeftView()->isHidden());
    auto badges = listen("VelkoraBadgeNumberChangedNotification");
    auto activated = listen("VelkoraNotificationWasActivated");

    // The host preloads the inbox; the message then comes with a poll.
    bool preloaded = false;
    // The inbox is preloaded and the test waits for the completion, then lets pending work settle,
    // before any message exists.
    Velkora::preloadInboxWithCompletion([&] { preloaded = true; });
    ASSERT_TRUE(waitFor([&] { return preloaded; }) && settle());
    // The service seeds a sender and a message to the current user, and updateNow polls at once
    // instead of waiting for the next scheduled poll.
    std::string dana = svc.createUser(kApp, named("Dana", "Whitfield"));
    svc.sendMessage(kApp, dana, me(), "See you at eight?");
    VelkoraServerApi::updateNow();
    auto& inbox = *sidebar->panelView()->commands()[1];
    // Waits for the inbox row's badge, since the poll's answer arrives asynchronously.
    ASSERT_TRUE(waitFor([&] { return inbox.badgeNumber() == 1; }));
    ASSERT_TRUE(settle());
    // Other badge notifications may also be posted, so the test searches for one with tabId 1 and
    // tabName "inbox" instead of checking a fixed position.
    EXPECT_NE(std::find(badges->infos.begin(), badges->infos.end(),
                        VelkoraNotificationInfo{{"tabId", std::int64_t(1)}, {"tabName", std::string("inbox")}}),
              badges->infos.end());
    // The total on the bar item and on both ribbons, each on its own side.
    EXPECT_FALSE(button->badgeLeftView()->isHidden());
    // The bar item shows the total, here the single unread message.
    EXPECT_EQ(button->badgeNumberLabel()->text(), "1");
    EXPECT_FALSE(leftRibbon->badgeLeftView()->isHidden());
    EXPECT_EQ(leftRibbon->badgeNumberLabel()->text(), "1");
    // Each ribbon shows its badge on its own side: the left ribbon on its left and the right
    // ribbon on its right.
    EXPECT_FALSE(rightRibbon->badgeRightView()->isHidden());

    // The banner slid in above the status bar, naming the sender; a minute later it is still there.
    auto shown = banner();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->window()->windowLevel(), ui::WindowLevel::StatusBar);
    EXPECT_EQ(shown->nameLabel()->text(), "Dana W.");
    EXPECT_EQ(shown->messageLabel()->text(), "See you at eight?");
    // After 60 more seconds the same banner is still at the top, at y 0, so it does not dismiss
    // itself over time.
    loop().advance(60);
    ASSERT_EQ(banner(), shown);
    EXPECT_DOUBLE_EQ(shown->frame().origin.y, 0);
    // The person taps it: the sidebar opens and the banner goes.
    EXPECT_FALSE(Velkora::isSidebarOpen());
    // A tap on the banner's text opens the sidebar, removes the banner and posts one activation.
    tapView(*shown->messageLabel());
    loop().advance(1);
    EXPECT_TRUE(Velkora::isSidebarOpen());
    EXPECT_FALSE(banner());
    EXPECT_EQ(activated->infos.size(), 1u);

    // Closed again, the ribbon's tap opens it too.
    Velkora::closeSidebar();
    loop().advance(1);
    // The ribbon button is put into the host's window before it is tapped.
    window->impl()->window->addSubview(toLeft->impl()->button);
    tapView(*toLeft->impl()->button);
    loop().advance(1);
    EXPECT_TRUE(Velkora::isSidebarOpen());
    // The ribbon's open is the second activation counted by this test.
    EXPECT_EQ(activated->infos.size(), 2u);
}

// A tablet sidebar is 450 points across its short side and sits at the side the host chose.
TEST_F(SidebarHostTest, OnATabletTheSidebarIs450PointsWideAtTheSideTheHostChose) {
    VelkoraDevice::setTablet(true);
    startAndComplete();
    struct Case {
        bool left;
        VelkoraOrientation orientation;
        ui::Rect frame;
    };
    // Cases on a 768 by 1024 screen. On the right in portrait, x is 768 − 450 = 318. On the left,
    // x is 0. In landscape-left the frame is 768 wide and 450 high, starting at y 1024 − 450 =
    // 574.
    for (auto c : {Case{false, VelkoraOrientation::Portrait, {768 - 450, 0, 450, 1024}},
                   Case{true, VelkoraOrientation::Portrait, {0, 0, 450, 1024}},
                   Case{true, VelkoraOrientation::LandscapeLeft, {0, 574, 768, 450}}}) {
        // The trace prints the side flag and the orientation as a number, so a failure names its
        // case.
        SCOPED_TRACE(::testing::Message() << c.left << " " << int(c.orientation));
        VelkoraDevice::setOrientation(c.orientation);
        auto sidebar = addSidebar(c.left);
        ASSERT_TRUE(sidebar);
        EXPECT_EQ(sidebar->velkoraNavController()->view()->frame(), c.frame);
        Velkora::openSidebar();
        loop().advance(1);
        EXPECT_TRUE(Velkora::isSidebarOpen());
        Velkora::closeSidebar();
        loop().advance(1);
        // The sidebar's view is closed, the window released and the orientation set back to
        // portrait, so each case adds its sidebar from the same starting state.
        VelkoraAgentInternal::instance().closeView();
        window.reset();
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
    }
}

} // namespace
} // namespace velkora::testing
