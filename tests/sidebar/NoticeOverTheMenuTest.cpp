// The windows the kit puts over the menu: a passing notice is read, never touched, and every tap goes to
// what lies under it, whichever way the menu moved meanwhile; a question the menu asks goes with the menu,
// and while it is on show the menu still moves the host's screen, not the question's window.
#include <gtest/gtest.h>

#include "SidebarFixture.h"
#include "VelkoraKitScreens.h"
#include "people/VelkoraPanelProfileView.h"
#include "people/VelkoraProfileScreens.h"
#include "support/PopupDriver.h"
#include "platform/ui/TableView.h"
#include "quiz/VelkoraLeaderboardViewController.h"
#include "shell/VelkoraGeneralFeatureViewController.h"
#include "shell/VelkoraPanelView.h"
#include "support/Taps.h"
#include "support/Toasts.h"
#include "velkora/Velkora.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

class NoticeOverTheMenuTest : public SidebarFixture {
protected:
    void tapRow(int row) {
        window->layoutIfNeeded();
        auto cell = panel().commandsTable()->cellForRowAtIndexPath(ui::IndexPath::of(row, 0));
        ASSERT_TRUE(cell) << "no row " << row;
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*cell));
    }
    void TearDown() override {
        ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
        SidebarFixture::TearDown();
    }
    // Signed in with Facebook, the menu open; the person taps the name, then the sign-out under the
    // network in the block that comes down: the question shows, in a window of its own, key.
    void askSignOutFromTheMenu() {
        registerProfileScreens();
        startAs(named("Dana", "Whitfield"));
        record().setFbId(44);
        record().setUserInfoSource(3);
        install();
        Velkora::openSidebar();
        loop().advance(1);
        ASSERT_DOUBLE_EQ(hostOffset(), 270);
        auto& p = panel();
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*p.nameLabel()));
        loop().advance(1);
        ASSERT_TRUE(p.isProfileViewShown());
        auto block = std::dynamic_pointer_cast<VelkoraPanelProfileView>(p.profileView());
        ASSERT_TRUE(block);
        window->layoutIfNeeded();
        ASSERT_TRUE(block->fbSignoutButton() && !block->fbSignoutButton()->isHidden());
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*block->fbSignoutButton()));
        loop().advance(0.5);
        ASSERT_TRUE(shownPopup()) << "the sign-out question";
        ASSERT_NE(ui::Application::instance().keyWindow(), window.get());
    }
    ui::Point hostOrigin() const { return host->view()->frame().origin; }
};

// The device turned while the menu's question shows, the question answered, the menu closed by the host:
// the host's screen is back in place. The turn once asked the key window (the question's, with no
// screens) whether the host's screen was its root, and moved the host along the wrong edge: it stayed
// 270 points aside with the menu closed.
TEST_F(NoticeOverTheMenuTest, ATurnWhileTheMenusQuestionShowsLeavesTheHostInPlaceOnceClosed) {
    ASSERT_NO_FATAL_FAILURE(askSignOutFromTheMenu());
    VelkoraDevice::setOrientation(VelkoraOrientation::LandscapeLeft);
    loop().advance(0);
    if (shownPopup()) {
        ASSERT_TRUE(leavePopup(PopupExit::Cancel));
    }
    loop().advance(1);
    Velkora::closeSidebar();
    loop().advance(1);
    EXPECT_FALSE(Velkora::isSidebarOpen());
    EXPECT_DOUBLE_EQ(hostOrigin().x, 0) << "the host's screen stays aside with the menu closed";
    EXPECT_DOUBLE_EQ(hostOrigin().y, 0);
    VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
    loop().advance(0);
    EXPECT_DOUBLE_EQ(hostOrigin().x, 0);
    EXPECT_DOUBLE_EQ(hostOrigin().y, 0);
}

// The host closes the menu while its sign-out question shows: the question goes with it, as the questions
// of the menu's screens do; left over the host's screen, a Yes signed out from a menu no longer there.
TEST_F(NoticeOverTheMenuTest, TheMenusQuestionGoesWhenTheHostClosesTheMenu) {
    ASSERT_NO_FATAL_FAILURE(askSignOutFromTheMenu());
    Velkora::closeSidebar();
    loop().advance(1);
    EXPECT_FALSE(Velkora::isSidebarOpen());
    EXPECT_FALSE(shownPopup()) << "the menu's question stays over the host's screen";
    EXPECT_EQ(ui::Application::instance().keyWindow(), window.get());
    EXPECT_EQ(record().fbId(), 44) << "nothing was signed out";
}

// The leaderboard's scores fail and say so in a notice; the person goes back to the menu and, with the
// notice still on show, taps the next row. The slide back to the menu once took the notice's window for
// the host's (the notice had made itself key), made it deaf and then gave it touches back: for the rest of
// its seconds, a notice as large as the screen took every tap.
TEST_F(NoticeOverTheMenuTest, ARowTappedWhileANoticeShowsOpensItsScreen) {
    serve({{"leaderboard", "Leaderboard", false, "VelImg_LeaderboardTabIcon"},
           {"inbox", "Messages", false, "VelImg_inbox"}});
    startAs(named("Dana", "Whitfield"));
    install();
    registerKitScreens();
    Velkora::openSidebar();
    loop().advance(1);
    service::Fault fault;
    fault.command = "getScores";
    fault.kind = service::Fault::Kind::ErrorCode;
    fault.value = "INTERNAL_ERROR";
    fault.times = -1;
    svc.addFault(fault);
    const size_t menuDepth = nav->viewControllers().size();
    ASSERT_NO_FATAL_FAILURE(tapRow(0));
    auto board = std::dynamic_pointer_cast<VelkoraLeaderboardViewController>(nav->topViewController());
    ASSERT_TRUE(board) << "the leaderboard did not open";
    ASSERT_TRUE(waitFor([&] { return !toastShowing().empty(); })) << "the failure said nothing";
    loop().advance(0.5);
    window->layoutIfNeeded();
    ASSERT_TRUE(board->backButton());
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*board->backButton()));
    loop().advance(1);
    ASSERT_EQ(nav->viewControllers().size(), menuDepth) << "Back did not reach the menu";
    ASSERT_FALSE(toastShowing().empty()) << "the notice went before the next tap; the case needs it on show";

    ASSERT_NO_FATAL_FAILURE(tapRow(1));
    loop().advance(1);
    EXPECT_GT(nav->viewControllers().size(), menuDepth) << "the tap on Messages went to the notice";
    EXPECT_FALSE(std::dynamic_pointer_cast<VelkoraLeaderboardViewController>(nav->topViewController()));
    // The notice left the host's window key all along, so the screens the kit finds by it are the host's.
    EXPECT_EQ(ui::Application::instance().keyWindow(), window.get());
}

} // namespace
} // namespace velkora::testing
