// A passing notice is read, never touched: while one shows, the menu slides under it and every tap on the
// screen goes to what lies under the notice, whichever way the menu moved meanwhile.
#include <gtest/gtest.h>

#include "SidebarFixture.h"
#include "VelkoraKitScreens.h"
#include "platform/ui/TableView.h"
#include "quiz/VelkoraLeaderboardViewController.h"
#include "shell/VelkoraGeneralFeatureViewController.h"
#include "shell/VelkoraPanelView.h"
#include "support/Taps.h"
#include "support/Toasts.h"
#include "velkora/Velkora.h"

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
};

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
