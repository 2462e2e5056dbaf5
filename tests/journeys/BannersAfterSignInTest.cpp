// Signing in to an account with unread messages brings a banner for each; they stand under the screen's
// top bar, so the Back button there stays a finger's reach away while they wait to be closed.
#include <gtest/gtest.h>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatOneViewController.h"
#include "platform/ui/Button.h"
#include "shell/VelkoraMessageNotificationView.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing {
namespace {

class BannersAfterSignIn : public JourneyTest {
protected:
    bool account(const std::function<void(VelkoraUser::Completion)>& call) {
        bool done = false, ok = false;
        call([&](std::shared_ptr<VelkoraUser>, bool succeeded) {
            done = true;
            ok = succeeded;
        });
        return waitFor([&] { return done; }) && settle() && ok;
    }
};

TEST_F(BannersAfterSignIn, TheBackButtonOfTheScreenOnShowStillTakesATap) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    serve(configuration({{"inbox", "Inbox"}}, {{"actionOnIncomingMessage", 1}}));
    // An account, signed out of on this device, that three people write to as it signs in again.
    ASSERT_TRUE(account([](VelkoraUser::Completion done) {
        VelkoraUser::signUpWithEmail("walker@example.com", "Walker Known", "walk1234", std::move(done));
    }));
    const std::string known = myId();
    ASSERT_TRUE(account([](VelkoraUser::Completion done) { VelkoraUser::logout(std::move(done)); }));
    ASSERT_NE(myId(), known);
    const std::string other = svc.createUser(kApp, named("Olga", "Tester"));
    Velkora::openChatWithUser(other, publicNav(), true);
    ASSERT_TRUE(settle());
    loop().advance(1);
    auto chat = std::dynamic_pointer_cast<VelkoraChatOneViewController>(hostNav().topViewController());
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitFor([&] { return chat->loaded(); }));

    ASSERT_TRUE(account([](VelkoraUser::Completion done) {
        VelkoraUser::loginWithEmail("walker@example.com", "walk1234", std::move(done));
    }));
    for (const char* name : {"Dana", "Ari", "Mira"}) {
        const std::string from = svc.createUser(kApp, named(name, "Writer"));
        svc.sendMessage(kApp, from, known, std::string("Hello from ") + name);
    }
    // The polls bring them, on the clock.
    bool arrived = false;
    for (int i = 0; i < 120 && !arrived; ++i) {
        arrived = loop().runUntil([&] { return banners().size() >= 3; }, 0.5);
        if (!arrived) loop().advance(1.0);
    }
    ASSERT_TRUE(arrived && settle()) << banners().size() << " banners";
    loop().advance(1);
    for (auto& b : banners()) {
        const ui::Rect onScreen = b->convertRectToView(b->bounds(), nullptr);
        EXPECT_GE(b->window()->frame().minY() + onScreen.minY(), 64) << "a banner lies over the top bar";
    }

    // The finger on Back takes the person back, and the banners wait where they are.
    auto back = chat->backButton();
    ASSERT_TRUE(back);
    ASSERT_NO_FATAL_FAILURE(tapAndSettle(*back));
    EXPECT_EQ(hostNav().viewControllers().size(), 1u) << "the tap on Back did not go back";
    EXPECT_GE(banners().size(), 3u);
}

} // namespace
} // namespace velkora::testing
