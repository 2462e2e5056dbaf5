// What the inbox row says of a conversation after sending from the chat: the newest message, whoever sent
// it, both while the session runs and after the list comes again from the service.
#include <gtest/gtest.h>

#include <algorithm>

#include "ChatFixture.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "support/Taps.h"

namespace chat_inbox_summary_test {

using namespace velkora;
using namespace velkora::testing;

class ChatInboxSummaryTest : public ChatTest {
protected:
    // The inbox row of the user's conversation with `name`, as "time-less summary" text, or "<no row>".
    std::string rowSays(const std::string& name) {
        auto inbox = VelkoraChatsHistoryViewController::initFromNib();
        show(inbox);
        settleScreen();
        auto* table = inbox->chatsTable().get();
        for (int i = 0; table && i < table->numberOfRowsInSection(0); ++i) {
            auto cell = std::dynamic_pointer_cast<VelkoraChatsHistoryTableCell>(
                table->cellForRowAtIndexPath(ui::IndexPath::of(i, 0)));
            if (cell && cell->nameLabel()->text() == name) return cell->messageLabel()->text();
        }
        return "<no row>";
    }
    // Types into the bar and taps its send button as a person does.
    void typeAndSend(VelkoraChatOneViewController& screen, const std::string& text) {
        screen.sendMessageText()->setText(text);
        ASSERT_NO_FATAL_FAILURE(tapView(*screen.sendMessageButton()));
    }
};

TEST_F(ChatInboxSummaryTest, TheRowShowsTheNewestMessageAndWhoSentIt) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string me = *VelkoraServerClientAgent::instance().userId();
    const std::string mira = makeUser("Mira", "Olsen");
    const std::string sticker = svc.baseUrl() + "/pictures/stickers/smileys/2.png";
    auto screen = openChat(mira);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(typeAndSend(*screen, "Hi"));
    ASSERT_TRUE(waitFor([&] { return svc.messagesTo(kDemo, mira).size() == 1; }) && settle());
    screen->stickerSelected(sticker);
    ASSERT_TRUE(waitFor([&] { return svc.messagesTo(kDemo, mira).size() == 2; }) && settle());
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(settle());
    EXPECT_EQ(rowSays("Mira O."), "You sent a sticker") << "the sticker came after the text, from the user";

    // What Mira sends back is hers.
    svc.sendMessage(kDemo, mira, me, sticker, "sticker");
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(settle());
    EXPECT_EQ(rowSays("Mira O."), "Sent you a sticker");
    svc.sendMessage(kDemo, mira, me, "See you", "text/plain");
    ASSERT_NO_FATAL_FAILURE(pollNow());
    ASSERT_TRUE(settle());
    EXPECT_EQ(rowSays("Mira O."), "See you");

    // The user answers with a sticker; then the list is read again from the service (its newest message of
    // the chat is the user's sticker), and the poll after it brings Mira's older messages once more: they
    // go under the sticker, each held once.
    auto chat = openChat(mira);
    ASSERT_TRUE(chat);
    chat->stickerSelected(sticker);
    ASSERT_TRUE(waitFor([&] { return svc.messagesTo(kDemo, mira).size() == 3; }) && settle());
    EXPECT_EQ(rowSays("Mira O."), "You sent a sticker");
    VelkoraChatsRepository::instance().reset();
    ASSERT_TRUE(waitFor([] { return VelkoraChatsRepository::instance().didFinishLoading(); }) && settle());
    EXPECT_EQ(rowSays("Mira O."), "You sent a sticker");
    for (int poll = 0; poll < 2; ++poll) {
        ASSERT_NO_FATAL_FAILURE(pollNow());
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(rowSays("Mira O."), "You sent a sticker");
    std::vector<int32_t> ids;
    for (const auto& m : VelkoraChatsRepository::instance().userToChats().at(mira)->messages())
        ids.push_back(m->messageId());
    EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend())) << "newest first";
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "each message once";
}

} // namespace chat_inbox_summary_test
