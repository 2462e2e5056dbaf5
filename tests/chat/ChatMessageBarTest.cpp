// The chat's message bar on a phone and a tablet, held upright and turned, with the keyboard down, up with
// a long text typed, and with the sticker pane in its place: the keyboard switch stands beside the field,
// never over its end, and the newest letters typed read inside the field.
#include <gtest/gtest.h>

#include "chat/ChatFixture.h"
#include "support/MessageBar.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

class ChatMessageBar : public ChatTest {
protected:
    void TearDown() override {
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        ChatTest::TearDown();
    }
};

TEST_F(ChatMessageBar, TheKeyboardSwitchStandsBesideTheFieldOnEveryDeviceAndWayUp) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    expectMessageBarClearEveryWay(
        [] { becomeTablet(); },
        [&]() -> MessageBarOnShow {
            auto screen = openChat(olga);
            if (!screen || !quiet()) return {};
            return {screen->sendMessageText().get(), screen->keyboardSwitchButton().get(),
                    screen->sendMessageButton().get(), [screen] { return screen->keyboardType(); }};
        },
        [&] {
            window_.reset();
            nav_.reset();
            screen_.reset();
            ui::Keyboard::instance().reset();
        });
}

} // namespace
} // namespace velkora::testing
