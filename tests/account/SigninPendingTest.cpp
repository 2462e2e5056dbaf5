// What an anonymous viewer tapped before the sign-in question is repeated after signing in only while that
// question stands: turned away by a tap outside or a rotation, it is forgotten, and a later sign-in repeats
// only the action it was asked for.
#include "AccountFixture.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "support/PopupDriver.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

class SigninPendingTest : public AccountTest {
protected:
    std::shared_ptr<VelkoraOtherUserProfileViewController> openProfileOf(const std::string& userId) {
        auto screen = std::dynamic_pointer_cast<VelkoraOtherUserProfileViewController>(
            VelkoraScreenRegistry::instance().makeScreen(
                "profile", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(userId)}})));
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        show(screen);
        drain();
        EXPECT_TRUE(screen->followButton() && screen->chatButton()) << "the interface file did not load";
        return screen->followButton() && screen->chatButton() ? screen : nullptr;
    }
};

TEST_F(SigninPendingTest, AFollowWhoseSignInWasTurnedAwayIsNotSentByALaterSignInForAChat) {
    start(configurationJson(false, svc.baseUrl()));
    loadMyData();
    service::UserFields f;
    f.firstName = "Mira";
    f.lastName = "Okafor";
    const std::string mira = svc.createUser(kApp, f);
    auto screen = openProfileOf(mira);
    ASSERT_TRUE(screen);
    for (PopupExit away : {PopupExit::TapOutside, PopupExit::Rotation}) {
        SCOPED_TRACE(popupExitName(away));
        tap(screen->followButton());
        ASSERT_TRUE(shownPopup());
        ASSERT_TRUE(leavePopup(away));
        EXPECT_FALSE(shownPopup());
    }
    // Chat, then the Twitter button: signed in, the chat opens and nobody is followed.
    tap(screen->chatButton());
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() != screen; }));
    drain();
    EXPECT_STREQ(nav->topViewController()->className(), "VelkoraChatOneViewController");
    EXPECT_EQ(count("favoriteAdd"), 0u);
    EXPECT_FALSE(svc.isFollowing(kApp, *VelkoraServerClientAgent::instance().userId(), mira));
}

} // namespace
