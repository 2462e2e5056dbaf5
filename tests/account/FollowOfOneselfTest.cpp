// Nobody follows themselves: a follow asked for before a sign-in that turned out to be the very user of the
// row is not sent, and a list on show while the host signs in elsewhere stops offering Follow on the
// signed-in user's own row.
#include "AccountFixture.h"
#include "people/VelkoraUserListViewController.h"
#include "shell/VelkoraUserListCell.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "support/PopupDriver.h"
#include "velkora/VelkoraUser.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// Helpers for opening a follower list and finding and judging one user's row in it.
class FollowOfOneselfTest : public AccountTest {
protected:
    // Builds the "userfollowers" screen for the user given as object1, shows it, then settles,
    // advances and lays it out so that its rows exist as visible cells; if no list is made it
    // records a failure and returns null.
    std::shared_ptr<VelkoraUserListViewController> openFollowersOf(const std::string& userId) {
        auto list =
            std::dynamic_pointer_cast<VelkoraUserListViewController>(VelkoraScreenRegistry::instance().makeScreen(
                "userfollowers", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(userId)}})));
        EXPECT_TRUE(list);
        if (!list) return nullptr;
        show(list);
        EXPECT_TRUE(settle());
        loop().advance(1);
        host->layoutIfNeeded();
        return list;
    }
    // Looks only at visible cells and returns null when no row shows that user.
    static std::shared_ptr<VelkoraUserListCell> rowOf(const VelkoraUserListViewController& list,
                                                      const std::string& userId) {
        for (const auto& c : list.usersTable()->visibleCells())
            if (auto cell = std::dynamic_pointer_cast<VelkoraUserListCell>(c))
                if (cell->theUser() && cell->theUser()->userId() == std::optional<std::string>(userId)) return cell;
        return nullptr;
    }
    // A button that is missing, hidden or disabled counts as not offering Follow.
    static bool offersFollow(const VelkoraUserListCell& row) {
        return row.followButton() && !row.followButton()->isHidden() && row.followButton()->isEnabled();
    }
};

TEST_F(FollowOfOneselfTest, SigningInFromTheQuestionAsTheRowsUserSendsNoFollow) {
    start(configurationJson(false, svc.baseUrl()));
    loadMyData();
    service::UserFields danaF;
    danaF.firstName = "Dana";
    danaF.lastName = "Whitfield";
    // Dana's Facebook id is the one the Facebook sign-in below resolves to, so that sign-in makes
    // her the signed-in user.
    danaF.facebookId = std::stoll(kDanaOnFacebook);
    danaF.signedUp = true;
    const std::string dana = svc.createUser(kApp, danaF);
    service::UserFields starF;
    starF.firstName = "Star";
    starF.lastName = "Person";
    const std::string star = svc.createUser(kApp, starF);
    // Dana follows Star, so Dana's row appears in Star's follower list.
    svc.follow(kApp, dana, star);

    auto list = openFollowersOf(star);
    ASSERT_TRUE(list);
    auto row = rowOf(*list, dana);
    ASSERT_TRUE(row) << "Dana's row";
    ASSERT_TRUE(offersFollow(*row)) << "an anonymous viewer is offered Follow";
    // Requests made before the tap are cleared, so count sees only what follows it.
    svc.clearRequests();
    tap(row->followButton());
    loop().advance(0.5);
    ASSERT_TRUE(shownPopup()) << "the sign-in question";
    ASSERT_TRUE(leavePopup(PopupExit::Cancel)); // Facebook
    ASSERT_TRUE(waitFor([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, true);
    ASSERT_TRUE(waitAdvancing([&] { return info().userId().value_or("") == dana; }, 30));
    // Draining, advancing and draining again gives any follow queued before the sign-in time to go
    // out before the count.
    drain();
    loop().advance(2);
    drain();
    EXPECT_EQ(count("favoriteAdd"), 0u) << "a follow of oneself was sent";
    // Any message shown along the way counts as a failure.
    for (const auto& m : shownMessages())
        ADD_FAILURE() << "message shown: " << m;
    host->layoutIfNeeded();
    // The row is looked up again after layout, since the cells may have been redrawn.
    row = rowOf(*list, dana);
    ASSERT_TRUE(row);
    EXPECT_FALSE(offersFollow(*row)) << "the own row offers Follow";
}

TEST_F(FollowOfOneselfTest, TheOwnRowOffersNoFollowAfterTheHostSignsInElsewhere) {
    start(configurationJson(true, svc.baseUrl()));
    loadMyData();
    // Dana's e-mail account, made on this device, then signed out of.
    std::string dana;
    {
        // Signing up and then logging out leaves Dana's account on the service while the viewer is
        // anonymous again.
        dana = signedUpByEmail("Dana Whitfield", "dana@x.org");
        ASSERT_FALSE(dana.empty());
        std::optional<bool> out;
        VelkoraUser::logout([&](const std::shared_ptr<VelkoraUser>&, bool ok) { out = ok; });
        ASSERT_TRUE(waitAdvancing([&] { return out.has_value(); }, 30));
        drain();
    }
    service::UserFields starF;
    starF.firstName = "Star";
    starF.lastName = "Person";
    const std::string star = svc.createUser(kApp, starF);
    svc.follow(kApp, dana, star);

    auto list = openFollowersOf(star);
    ASSERT_TRUE(list);
    ASSERT_TRUE(rowOf(*list, dana));
    ASSERT_TRUE(offersFollow(*rowOf(*list, dana))) << "an anonymous viewer is offered Follow";

    // The host logs Dana in by its own call while the list shows.
    std::optional<bool> in;
    VelkoraUser::loginWithEmail("dana@x.org", "secret1",
                                [&](const std::shared_ptr<VelkoraUser>&, bool ok) { in = ok; });
    ASSERT_TRUE(waitAdvancing([&] { return in.has_value(); }, 30));
    ASSERT_TRUE(*in);
    drain();
    loop().advance(1);
    host->layoutIfNeeded();
    ASSERT_EQ(info().userId().value_or(""), dana);
    auto row = rowOf(*list, dana);
    ASSERT_TRUE(row);
    EXPECT_FALSE(offersFollow(*row)) << "the signed-in user's own row offers Follow";
    // A row drawn before, if tapped, sends nothing either.
    svc.clearRequests();
    // The row drawn earlier is tapped anyway, so a follow must not be sent even if the button
    // still reacts.
    tap(row->followButton());
    drain();
    loop().advance(1);
    drain();
    EXPECT_EQ(count("favoriteAdd"), 0u) << "a follow of oneself was sent";
}

} // namespace
