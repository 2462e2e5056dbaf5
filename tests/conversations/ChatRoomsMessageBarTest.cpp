// The topic's comment bar on a phone and a tablet, held upright and turned, with the keyboard down, up with
// a long text typed, and with the sticker pane in its place: the keyboard switch stands beside the field,
// never over its end, and the newest letters typed read inside the field.
#include <gtest/gtest.h>

#include "ChatRoomsFixture.h"
#include "support/MessageBar.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

class ChatRoomsMessageBar : public ChatRoomsTest {
protected:
    void TearDown() override {
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        ChatRoomsTest::TearDown();
    }
};

TEST_F(ChatRoomsMessageBar, TheKeyboardSwitchStandsBesideTheFieldOnEveryDeviceAndWayUp) {
    const int64_t topicId = svc.addTopic(kApp, "Room", "<p>Talk</p>");
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_NO_FATAL_FAILURE(loadTopics());
    expectMessageBarClearEveryWay(
        [] { becomeTablet(); },
        [&]() -> MessageBarOnShow {
            auto screen = openTopic(topicId);
            if (!topicShown(screen, 0)) return {};
            return {screen->postCommentText().get(), screen->keyboardSwitchButton().get(), screen->postButton().get(),
                    [screen] { return screen->keyboardType(); }};
        },
        [&] {
            window_.reset();
            nav_.reset();
            ui::Keyboard::instance().reset();
        });
}

} // namespace
} // namespace velkora::testing
