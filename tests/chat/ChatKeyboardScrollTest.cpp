// The chat's messages after a pane under the bar closes: the table grows back to the screen's foot and
// keeps its last message at its bottom edge, with no blank band scrolled past the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "chat/ChatFixture.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "support/Taps.h"

namespace velkora::testing {
namespace {

class ChatKeyboardScroll : public ChatTest {
protected:
    // A finger on the first message rows, above whatever pane stands under the bar.
    static void tapTheMessages(const VelkoraChatOneViewController& screen) {
        const ui::View& content = *screen.velkoraContentView();
        const ui::Point at = content.convertPointToScreen({content.bounds().width() / 2, 30});
        ui::ScreenPointer::down(0, at);
        ui::ScreenPointer::up(0, at);
    }
};

TEST_F(ChatKeyboardScroll, TheLastMessageStaysAtTheFootWhenTheStickerPaneCloses) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    for (int i = 0; i < 20; ++i)
        svc.sendMessage(kDemo, olga, userId_, "line " + std::to_string(i));
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(quiet());
    auto& table = *screen->messagesTable();
    ASSERT_GT(table.contentSize().height, table.bounds().height()) << "the chat needs more than a screen";

    struct Closing {
        const char* what;
        std::function<void()> tap;
    } closings[] = {
        {"the keyboard button", [&] { tapOnDisplay(*screen->keyboardSwitchButton()); }},
        {"a tap on the messages", [&] { tapTheMessages(*screen); }},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.what);
        // The smiley opens the sticker pane; the table shrinks above it and shows its last row.
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->keyboardSwitchButton()));
        loop().advance(1);
        ASSERT_EQ(screen->keyboardType(), 1);
        const double shortHeight = table.bounds().height();
        EXPECT_NEAR(table.contentOffset().y, table.maxContentOffset().y, 1);

        // The first tap on the keyboard button brings the system keyboard; a second closes it.
        closing.tap();
        loop().advance(1);
        if (screen->sendMessageText()->isFirstResponder()) {
            tapTheMessages(*screen);
            loop().advance(1);
        }
        ASSERT_FALSE(screen->sendMessageText()->isFirstResponder());
        ASSERT_GT(table.bounds().height(), shortHeight) << "the table did not grow back";
        EXPECT_LE(table.contentOffset().y, table.maxContentOffset().y + 0.5) << "scrolled past the end";
        EXPECT_NEAR(table.contentOffset().y, table.maxContentOffset().y, 1) << "the last message left the foot";
    }
}

// A new user owns no pack: the smiley opens the sticker pane on the recent tab, which says what will show
// there and where packs come from, rather than a blank dark page.
TEST_F(ChatKeyboardScroll, ANewUsersStickerPaneSaysWhereStickersComeFrom) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(quiet());
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->keyboardSwitchButton()));
    loop().advance(1);
    ASSERT_EQ(screen->keyboardType(), 1);
    // The pane stands where the keyboard would, outside the kit's windows: its labels are read as drawn.
    auto pane = screen->sendMessageText()->inputView();
    ASSERT_TRUE(pane);
    pane->layoutIfNeeded();
    std::vector<std::string> texts;
    std::function<void(const ui::View&)> read = [&](const ui::View& v) {
        if (v.isHidden() || v.alpha() < 0.05) return;
        if (const auto* label = dynamic_cast<const ui::Label*>(&v)) {
            if (label->bounds().width() > 0 && label->bounds().height() > 0) texts.push_back(label->text());
            return;
        }
        for (const auto& sub : v.subviews())
            read(*sub);
    };
    read(*pane);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "The stickers you send show here. Tap + to get sticker packs."),
              texts.end())
        << "the empty recent tab says nothing";
}

} // namespace
} // namespace velkora::testing
