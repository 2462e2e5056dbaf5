// One device, several accounts in turn through the host's calls: what one account read, deleted or knows
// of itself stays with it, and the next account on the device starts from its own.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "session/VelkoraChatsRepository.h"
#include "support/AccountMoves.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing {
namespace {

class OneAccountAtATime : public HostTest {
protected:
    static bool signUp(const std::string& email, const std::string& name) { return accounts::signUp(email, name); }
    static bool logIn(const std::string& email) { return accounts::logIn(email); }
    static bool logOut() { return accounts::logOut(); }
    static VelkoraChatsRepository& chats() { return VelkoraChatsRepository::instance(); }
    // Until the inbox's list holds a conversation with that user.
    bool listHolds(const std::string& other) {
        return waitFor([&] { return chats().didFinishLoading() && chats().userToChats().count(other) > 0; }) &&
               settle();
    }
    static bool active(const std::string& other) {
        for (const auto& chat : chats().getActiveChats())
            if (chat->user() && chat->user()->userId() == other) return true;
        return false;
    }
};

TEST_F(OneAccountAtATime, ReadAndDeletedMarksStayWithTheAccountThatMadeThem) {
    startAndComplete();
    const std::string bob = svc.createUser(kApp, named("Bob", "Writer"));
    ASSERT_TRUE(signUp("cora@example.org", "Cora Lee"));
    const std::string cora = me();
    svc.sendMessage(kApp, bob, cora, "hello Cora");
    ASSERT_TRUE(logOut());

    // Ann reads and then deletes her chat with Bob on the same device.
    ASSERT_TRUE(signUp("ann@example.org", "Ann Lee"));
    const std::string ann = me();
    ASSERT_NE(ann, cora);
    svc.sendMessage(kApp, bob, ann, "hello Ann");
    ASSERT_TRUE(listHolds(bob));
    ASSERT_EQ(chats().userToChats().at(bob)->messages().front()->message(), "hello Ann");
    chats().setChatWasViewed(bob);
    chats().setChatWasDeleted(bob);
    EXPECT_FALSE(active(bob));
    ASSERT_TRUE(logOut());

    // Cora back: her conversation with Bob is listed, and his message is still new to her.
    ASSERT_TRUE(logIn("cora@example.org"));
    ASSERT_EQ(me(), cora);
    ASSERT_TRUE(listHolds(bob));
    EXPECT_EQ(chats().userToChats().at(bob)->messages().front()->message(), "hello Cora")
        << "the list is Cora's, not the previous account's";
    EXPECT_TRUE(active(bob)) << "Ann's deletion hides nothing of Cora's";
    EXPECT_EQ(chats().numNewMessageFromUser(bob), 1) << "Ann's reading marks nothing read for Cora";
    ASSERT_TRUE(logOut());

    // Ann back: her own marks are where she left them.
    ASSERT_TRUE(logIn("ann@example.org"));
    ASSERT_EQ(me(), ann);
    ASSERT_TRUE(listHolds(bob));
    EXPECT_EQ(chats().userToChats().at(bob)->messages().front()->message(), "hello Ann");
    EXPECT_FALSE(active(bob)) << "Ann's own deletion still holds for her";
    EXPECT_EQ(chats().numNewMessageFromUser(bob), 0);
}

TEST_F(OneAccountAtATime, RepliesThatShowTheUserAsOthersSeeThemKeepTheUsersOwnAddress) {
    startAndComplete();
    ASSERT_TRUE(signUp("ann0@example.org", "Ann Null"));
    ASSERT_EQ(VelkoraUser::currentUser()->email().value_or(""), "ann0@example.org");
    const std::string ann = me();
    const std::string bob = svc.createUser(kApp, named("Bob", "Writer"));
    svc.sendMessage(kApp, bob, ann, "hi Ann");

    // The inbox's list, then a poll: both carry Ann as Bob sees her.
    ASSERT_TRUE(listHolds(bob));
    EXPECT_EQ(VelkoraUser::currentUser()->email().value_or(""), "ann0@example.org") << "after the chats' list";
    const size_t polls = count("update");
    svc.sendMessage(kApp, bob, ann, "still there?");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", polls + 1));
    EXPECT_EQ(VelkoraUser::currentUser()->email().value_or(""), "ann0@example.org") << "after a poll";
    // The user's own data, as the user sees it, still says what the address is.
    auto caller = std::make_shared<Caller>();
    VelkoraServerApi::getUserData(Caller::of(caller));
    ASSERT_TRUE(waitFor([&] { return !caller->answers.empty(); }) && settle());
    EXPECT_EQ(VelkoraUser::currentUser()->email().value_or(""), "ann0@example.org");
}

} // namespace
} // namespace velkora::testing
