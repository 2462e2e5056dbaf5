// A chat longer than one page: it opens on the newest messages, whole over the bar; the person who scrolls
// back to the oldest one held finds the "load earlier" strip over it, whole and in view; older messages
// the poll brings meanwhile go in above without throwing the person to the end; a tap on the strip brings
// the page before. A chat of one page that fits its table (nearly) stays within its rows as the strip
// comes in, the strip in view or in reach. A page that fails says why and is asked again after the next poll.
#include <gtest/gtest.h>

#include "chat/ChatFixture.h"
#include "platform/ui/ScreenPointer.h"
#include "support/Taps.h"
#include "support/Toasts.h"

namespace velkora::testing {
namespace {

class ChatLoadEarlier : public ChatTest {
protected:
    // The application's page of messages, in the configuration the service serves.
    void pageOf(int messages) {
        const auto rows = svc.selectRows("SELECT config FROM apps WHERE app_id = ?", {kDemo});
        std::string config = rows.empty() ? "{}" : rows[0][0];
        const bool empty = config.find(':') == std::string::npos;
        config = config.substr(0, config.rfind('}')) + (empty ? "" : ",") +
                 "\"maxMessagesPerUpdate\":" + std::to_string(messages) + "}";
        svc.setAppConfiguration(kDemo, config);
    }

    // A chat with Tomas, who sent this many short messages, open and settled.
    void openShortChat(int messages, std::shared_ptr<VelkoraChatOneViewController>& screen) {
        ASSERT_NO_FATAL_FAILURE(startChatting());
        const std::string tomas = makeUser("Tomas");
        for (int i = 1; i <= messages; ++i)
            svc.sendMessage(kDemo, tomas, userId_, "Short " + std::to_string(i));
        screen = openChat(tomas);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(quiet());
        loop().advance(1);
        window_->layoutIfNeeded();
    }
    // A conversation of one whole page that (nearly) fits the table: the strip comes in above it, and the
    // chat stays within its rows, with the strip in view or in reach of a drag.
    void expectAPageThatFitsKeepsItsStripInReach(int messages) {
        std::shared_ptr<VelkoraChatOneViewController> screen;
        ASSERT_NO_FATAL_FAILURE(openShortChat(messages, screen));
        auto& table = *screen->messagesTable();
        auto strip = screen->tableHeaderView();
        ASSERT_TRUE(strip && strip->toplevelSubview());
        ASSERT_EQ(table.tableHeaderView(), strip->toplevelSubview());
        EXPECT_LE(table.contentOffset().y, table.maxContentOffset().y + 0.5)
            << "scrolled past the newest message, a blank under it";
        EXPECT_GE(table.contentOffset().y, table.minContentOffset().y - 0.5);
        const auto& top = *strip->toplevelSubview();
        const ui::Rect shown = table.convertRectToView(table.bounds(), nullptr);
        const ui::Rect at = top.convertRectToView(top.bounds(), nullptr);
        const bool inView = shown.intersection(at) == at;
        EXPECT_TRUE(inView || table.maxContentOffset().y > table.minContentOffset().y) << "the strip is out of view and out of reach";
        EXPECT_NE(rows(*screen).back().find("Short " + std::to_string(messages)), std::string::npos);
    }
};

TEST_F(ChatLoadEarlier, APhonesChatOfAShortPageShowsTheStripOverItsRows) {
    pageOf(6);
    expectAPageThatFitsKeepsItsStripInReach(6);
}

TEST_F(ChatLoadEarlier, ATabletsChatOfOnePageEndsOnItsNewestMessage) {
    becomeTablet();
    expectAPageThatFitsKeepsItsStripInReach(20);
}

TEST_F(ChatLoadEarlier, ThePersonScrollingBackFindsTheStripAndItBringsThePageBefore) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string tomas = makeUser("Tomas");
    for (int i = 1; i <= 30; ++i)
        svc.sendMessage(kDemo, tomas, userId_, "Message " + std::to_string(i) + " of our long talk");
    auto screen = openChat(tomas);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(quiet());
    const size_t firstPage = rows(*screen).size();
    ASSERT_LT(firstPage, 30u);
    auto& table = *screen->messagesTable();
    auto strip = screen->tableHeaderView();
    ASSERT_TRUE(strip && strip->toplevelSubview() && strip->loadEarlierButton());
    EXPECT_EQ(table.tableHeaderView(), strip->toplevelSubview());
    // ...with the newest whole over the bar, not pushed under it by the strip coming in above.
    EXPECT_NEAR(table.contentOffset().y, table.maxContentOffset().y, 1) << "the chat did not open on its newest";

    const ui::Rect tableShown = table.convertRectToView(table.bounds(), nullptr);
    // The middle of the messages on show (the table's bounds start at its scrolled offset).
    const ui::Point onTable = table.convertPointToScreen({table.bounds().midX(), table.bounds().midY()});
    // A finger drawn down the messages, again and again, as far back as they go.
    auto dragToTheTop = [&] {
        for (int drag = 0; drag < 30 && table.contentOffset().y > 0; ++drag) {
            ui::ScreenPointer::down(0, {onTable.x, onTable.y - 150});
            for (int step = 1; step <= 10; ++step) {
                loop().advance(0.016);
                ui::ScreenPointer::move(0, {onTable.x, onTable.y - 150 + 30 * step});
            }
            ui::ScreenPointer::up(0, {onTable.x, onTable.y + 150});
            loop().advance(1);
        }
    };
    dragToTheTop();
    loop().advance(1);
    window_->layoutIfNeeded();
    auto stripInView = [&] {
        const auto& top = *strip->toplevelSubview();
        const ui::Rect r = top.convertRectToView(top.bounds(), nullptr);
        return r.height() > 0 && tableShown.intersection(r) == r;
    };
    ASSERT_TRUE(stripInView()) << "scrolled back as far as it goes (" << table.contentOffset().y
                               << "), the strip is not in view";

    // The poll brings the older messages of the conversation that the first page left out: they go in
    // above, and the person who scrolled back is not thrown to the end.
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(quiet());
    loop().advance(2);
    window_->layoutIfNeeded();
    EXPECT_LT(table.contentOffset().y, table.maxContentOffset().y - 1) << "thrown to the end";

    // Back to the top again, the strip brings the page before.
    dragToTheTop();
    window_->layoutIfNeeded();
    ASSERT_TRUE(stripInView());
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*strip->loadEarlierButton()));
    ASSERT_TRUE(waitFor([&] { return rows(*screen).size() == 30u; }));
    EXPECT_EQ(rows(*screen).front(), "other:Message 1 of our long talk");
}

// A tap on the strip whose page does not come: the person hears why, the rows held stay as they were, and
// the page is asked again by itself once the service answers a poll, its messages then shown once.
struct FailedPageCase {
    const char* name;
    service::Fault fault;
    const char* says;
};

class ChatLoadEarlierFails : public ChatLoadEarlier, public ::testing::WithParamInterface<FailedPageCase> {};

TEST_P(ChatLoadEarlierFails, APageThatFailsSaysWhyAndComesAfterTheNextPoll) {
    const auto& c = GetParam();
    pageOf(6);
    std::shared_ptr<VelkoraChatOneViewController> screen;
    ASSERT_NO_FATAL_FAILURE(openShortChat(10, screen));
    const auto held = rows(*screen);
    ASSERT_EQ(held.size(), 6u);
    auto strip = screen->tableHeaderView();
    ASSERT_TRUE(strip && strip->loadEarlierButton());

    svc.addFault(c.fault);
    const size_t asked = count("getChat");
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*strip->loadEarlierButton()));
    ASSERT_TRUE(waitForRequests("getChat", asked + 1));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(toastShowing(), c.says);
    EXPECT_EQ(rows(*screen), held);
    EXPECT_FALSE(screen->activityIndicatorView() && screen->activityIndicatorView()->isAnimating());

    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(waitForRequests("getChat", asked + 2)) << "the page was not asked again";
    ASSERT_TRUE(quiet());
    const auto after = rows(*screen);
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(after.front(), "other:Short 1");
    EXPECT_EQ(after.back(), "other:Short 10");
    EXPECT_FALSE(screen->activityIndicatorView() && screen->activityIndicatorView()->isAnimating());
    // Asked once again, not at every poll.
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(quiet());
    EXPECT_EQ(count("getChat"), asked + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ChatLoadEarlierFails,
    ::testing::Values(
        FailedPageCase{"ServiceError",
                       {"getChat", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, 1},
                       "This could not be loaded: the service answered with an error. It is asked for again by itself."},
        FailedPageCase{"ServiceUnavailable",
                       {"getChat", service::Fault::Kind::HttpStatus, "", 503, 0, 1},
                       "This could not be loaded: the service answered with an error. It is asked for again by itself."}),
    [](const ::testing::TestParamInfo<FailedPageCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkora::testing
