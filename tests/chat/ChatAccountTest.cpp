// The one-to-one chat and who is signed in: a chat left open while the device signs up or out shows the
// signed-in account's own conversation with that user, each side where it belongs; a chat with the
// signed-in user themself says why nothing can be written there instead of offering a composer.
#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "platform/ui/Label.h"
#include "support/AccountMoves.h"

namespace velkora::testing {
namespace {

class ChatAccountTest : public ChatTest {
protected:
    static std::string signedIn() { return VelkoraServerClientAgent::instance().userId().value_or(""); }
    bool reloaded(const VelkoraChatOneViewController& screen) {
        return waitFor([&] { return screen.loaded(); }) && quiet();
    }
};

TEST_F(ChatAccountTest, SigningUpAndOutWhileAChatIsOpenShowsEachAccountsOwnConversation) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string device = signedIn();
    const std::string olga = makeUser("Olga");
    svc.sendMessage(kDemo, olga, device, "hi from olga");
    svc.sendMessage(kDemo, device, olga, "mine before");
    auto screen = openChat(olga);
    ASSERT_TRUE(screen);
    ASSERT_EQ(rows(*screen), (std::vector<std::string>{"other:hi from olga", "me:mine before"}));

    // A new account: its conversation with Olga is empty, and what it writes is its own.
    ASSERT_TRUE(accounts::signUp("kai@example.org", "Kai Keeper"));
    const std::string kai = signedIn();
    ASSERT_NE(kai, device);
    ASSERT_TRUE(reloaded(*screen));
    EXPECT_EQ(rows(*screen), (std::vector<std::string>{})) << "the device user's conversation is not Kai's";
    type(*screen, "hello as kai");
    ASSERT_TRUE(waitFor([&] { return stored(kai, olga).size() == 1; }) && quiet());
    EXPECT_EQ(stored(kai, olga), (std::vector<std::string>{kai + ":hello as kai"}));
    EXPECT_EQ(rows(*screen), (std::vector<std::string>{"me:hello as kai"}));

    // Back to the device's own user: its conversation again, each side where it was.
    ASSERT_TRUE(accounts::logOut());
    ASSERT_EQ(signedIn(), device);
    ASSERT_TRUE(reloaded(*screen));
    EXPECT_EQ(rows(*screen), (std::vector<std::string>{"other:hi from olga", "me:mine before"}));
}

TEST_F(ChatAccountTest, AChatWithOneselfSaysWhyAndOffersNoComposer) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    svc.clearRequests();
    auto screen =
        std::dynamic_pointer_cast<VelkoraChatOneViewController>(VelkoraScreenRegistry::instance().makeScreen(
            "chat", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(signedIn())}})));
    ASSERT_TRUE(screen);
    show(screen);
    settleScreen();
    ASSERT_TRUE(screen->selfChatNote());
    EXPECT_TRUE(screen->selfChatNote()->isShowingMessage());
    EXPECT_EQ(screen->selfChatNote()->message(), "This is you. Messages go to other people only.");
    EXPECT_TRUE(screen->sendMessageView()->isHidden()) << "no composer whose every message would be refused";
    EXPECT_FALSE(screen->activityIndicatorView()->isAnimating());
    // The return key of a field that kept its text sends nothing either.
    type(*screen, "note to self");
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("sendMessage"), 0u);
    EXPECT_EQ(count("getChat"), 0u);
    EXPECT_FALSE(capture_->contains("Got error: BAD_REQUEST"));
}

} // namespace
} // namespace velkora::testing
