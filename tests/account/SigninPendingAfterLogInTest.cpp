// A follow asked for on another user's profile before signing in goes once the person signs in by any way
// the sign-in question offered, here the e-mail log-in form its "Log in" opened.
#include "AccountFixture.h"
#include "people/VelkoraEmailLoginViewController.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "people/VelkoraSocialEntryViewController.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "support/PopupDriver.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing {
namespace {

class SigninPendingAfterLogInTest : public AccountTest {};

TEST_F(SigninPendingAfterLogInTest, TheFollowAskedForGoesAfterAnEmailLogInFromTheQuestion) {
    // The fixture's container is replaced by a PoppingContainer that drives the same nav. This
    // happens before start() and before the profile takes the container as its feature-tab
    // delegate, so both see the popping one.
    auto popping = std::make_shared<PoppingContainer>();
    popping->nav = nav;
    container = popping;
    start(configurationJson(true, svc.baseUrl()));
    loadMyData();
    std::string mira;
    {
        // Mira gets a real e-mail account and is then logged out. The viewer is anonymous at the
        // follow tap, yet the log-in form has credentials that work.
        mira = signedUpByEmail("Mira Okafor", "mira@x.org");
        ASSERT_FALSE(mira.empty());
        std::optional<bool> out;
        VelkoraUser::logout([&](const std::shared_ptr<VelkoraUser>&, bool ok) { out = ok; });
        // Logout answers through its callback. Waiting on the optional's presence, not its value,
        // stops the wait even if the logout reports failure.
        ASSERT_TRUE(waitAdvancing([&] { return out.has_value(); }, 30));
        drain();
    }
    service::UserFields bobF;
    bobF.firstName = "Bob";
    bobF.lastName = "Writer";
    const std::string bob = svc.createUser(kApp, bobF);

    auto profile = std::dynamic_pointer_cast<VelkoraOtherUserProfileViewController>(
        VelkoraScreenRegistry::instance().makeScreen("profile", foundation::Value(bob)));
    ASSERT_TRUE(profile);
    auto root = ui::ViewController::create();
    profile->setFeatureTabDelegate(container);
    nav->setViewControllers({root, profile}, false);
    profile->view();
    ui::Application::instance().layoutWindows();
    ASSERT_TRUE(settle());
    loop().advance(1);
    host->layoutIfNeeded();
    // Requests from loading the profile are cleared, so the favoriteAdd count at the end counts
    // only what the tap and the later sign-in sent.
    svc.clearRequests();
    tap(profile->followButton());
    loop().advance(0.5);
    ASSERT_TRUE(shownPopup());
    // Leaving by Cancel takes the popup's cancel answer, and the next check expects it to have
    // pushed the social entry screen.
    ASSERT_TRUE(leavePopup(PopupExit::Cancel)); // "Log in"
    loop().advance(1);
    auto entry = std::dynamic_pointer_cast<VelkoraSocialEntryViewController>(nav->topViewController());
    ASSERT_TRUE(entry) << "the log-in screen is pushed";
    entry->view();
    host->layoutIfNeeded();
    tap(entry->emailConnectButton());
    loop().advance(1);
    // The test's own reference to the entry screen is dropped, so the navigation stack alone
    // decides how long it lives.
    entry.reset();
    auto form = std::dynamic_pointer_cast<VelkoraEmailLoginViewController>(nav->topViewController());
    ASSERT_TRUE(form) << "the log-in form is pushed";
    form->emailTextField()->setText("mira@x.org");
    form->passwordTextField()->setText("secret1");
    tap(form->loginButton());
    // The wait ends once the signed-in id is Mira's. value_or("") keeps the comparison false while
    // there is no id, because mira was asserted non-empty.
    ASSERT_TRUE(waitAdvancing([&] { return info().userId().value_or("") == mira; }, 30));
    drain();
    // Drain, a two-second advance and another drain give the repeated follow and the return to the
    // profile time to finish before the checks.
    loop().advance(2);
    drain();
    form.reset();
    EXPECT_EQ(nav->topViewController(), profile) << "back on the profile that asked";
    // Exactly one favoriteAdd passes only if the tap sent nothing while anonymous and the sign-in
    // then sent the follow once.
    EXPECT_EQ(svc.requestsFor("favoriteAdd").size(), 1u) << "the follow asked for before the log-in was never sent";
    EXPECT_TRUE(svc.isFollowing(kApp, mira, bob));
    // Any message the app showed during the flow counts as a failure.
    for (const auto& m : shownMessages())
        ADD_FAILURE() << "message shown: " << m;
}

} // namespace
} // namespace velkora::testing
