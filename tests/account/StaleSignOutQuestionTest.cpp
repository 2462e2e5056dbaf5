// The own profile's "sign out?" question goes with the account it asked about: the host signing the
// account out by its own call closes it, and a sign-out of a network the account is not connected to is
// refused, so nothing is sent or announced for a change that never happened.
#include "AccountFixture.h"
#include "people/VelkoraPanelProfileView.h"
#include "people/VelkoraUserProfileViewController.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "support/PopupDriver.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing {
namespace {

class StaleSignOutQuestionTest : public AccountTest {};

TEST_F(StaleSignOutQuestionTest, YesAfterTheHostSignedOutSignsNothingOutAgain) {
    start(configurationJson(true, svc.baseUrl()));
    const std::string account = signedUpByEmail("Mira Okafor", "mira@x.org");
    ASSERT_FALSE(account.empty());
    // Facebook beside the e-mail account, so that the block shows its sign-out row.
    info().setFbId(std::stoll(kDanaOnFacebook));
    VelkoraAgentInternal::instance().saveUserInfo();
    std::vector<std::string> signins;
    foundation::NotificationObserver observer(
        "VelkoraUserSigninChanged", nullptr, [&](const foundation::Notification& n) {
            signins.push_back(n.userInfo["socialService"].textOr("?") + ":" +
                              std::to_string(n.userInfo["loginState"].int64Or(-1)));
        });
    auto profile = std::dynamic_pointer_cast<VelkoraUserProfileViewController>(
        VelkoraScreenRegistry::instance().makeScreen("myprofile"));
    ASSERT_TRUE(profile);
    show(profile);
    host->layoutIfNeeded();
    ASSERT_TRUE(profile->profileView());
    tap(profile->profileView()->fbSignoutButton());
    loop().advance(0.5);
    ASSERT_TRUE(shownPopup()) << "the sign-out question";

    // Meanwhile the host signs the account out by its own call.
    std::optional<bool> out;
    VelkoraUser::logout([&](const std::shared_ptr<VelkoraUser>&, bool ok) { out = ok; });
    ASSERT_TRUE(waitAdvancing([&] { return out.has_value(); }, 30));
    ASSERT_TRUE(*out);
    drain();
    ASSERT_NE(info().userId().value_or(""), account);
    const size_t signOuts = count("signOut") + count("disconnectSocial");
    ASSERT_EQ(signins.size(), 1u);

    if (shownPopup()) {
        ADD_FAILURE() << "the question about the gone account's sign-out is still open";
        ASSERT_TRUE(leavePopup(PopupExit::Ok));
        waitAdvancing([&] { return false; }, 5);
        drain();
    }
    EXPECT_EQ(count("signOut") + count("disconnectSocial"), signOuts) << "a second sign-out/disconnect was sent";
    EXPECT_EQ(signins.size(), 1u) << "announcements: " << ::testing::PrintToString(signins);
    for (const auto& m : shownMessages())
        ADD_FAILURE() << "message shown: " << m;
}

} // namespace
} // namespace velkora::testing
