// A chat longer than one page: it opens on the newest messages, whole over the bar; the person who scrolls
// back to the oldest one held finds the "load earlier" strip over it, whole and in view; older messages
// the poll brings meanwhile go in above without throwing the person to the end; a tap on the strip brings
// the page before. A chat of one page that fits its table (nearly) stays within its rows as the strip
// comes in, the strip in view or in reach.
#include <gtest/gtest.h>

#include "chat/ChatFixture.h"
#include "platform/ui/ScreenPointer.h"
#include "support/Taps.h"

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

    // A conversation of one whole page that (nearly) fits the table: the strip comes in above it, and the
    // chat stays within its rows, with the strip in view or in reach of a drag.
    void expectAPageThatFitsKeepsItsStripInReach(int messages) {
        ASSERT_NO_FATAL_FAILURE(startChatting());
        const std::string tomas = makeUser("Tomas");
        for (int i = 1; i <= messages; ++i)
            svc.sendMessage(kDemo, tomas, userId_, "Short " + std::to_string(i));
        auto screen = openChat(tomas);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(quiet());
        loop().advance(1);
        window_->layoutIfNeeded();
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

} // namespace
} // namespace velkora::testing
