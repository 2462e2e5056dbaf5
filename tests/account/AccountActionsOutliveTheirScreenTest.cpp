// Account actions the person confirmed, then left: the sign-out, a network's disconnect, an e-mail log-in,
// a settings save and a follow asked for before signing in finish on the device as on the service when the
// answer comes late and the screen has gone; each identity change is announced exactly once, whoever made
// it; one conversation about the account runs at a time in the whole kit; and an account without a name
// still counts as signed in.
#include "AccountFixture.h"
#include "data/VelkoraUserInternal.h"
#include "feed/VelkoraFeedTableCell.h"
#include "feed/VelkoraFeedViewController.h"
#include "people/VelkoraEmailLoginViewController.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "people/VelkoraPanelProfileView.h"
#include "people/VelkoraUserProfileViewController.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "session/VelkoraFeedMessagesRepository.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "support/PopupDriver.h"
#include "support/Taps.h"
#include "velkora/VelkoraAgent.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing {
using foundation::Value;

namespace {

// Swaps the recording container for one whose Back really pops screens off the host's stack, and
// writes down every sign-in change notice so each test can count identity changes as they come.
class AccountActionsOutliveTheirScreenTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The popping container needs the same navigation controller the screens are pushed on;
        // put in `container`, it is what `pushOverRoot` hands each screen as its delegate.
        popping = std::make_shared<PoppingContainer>();
        popping->nav = nav;
        container = popping;
        // A null sender means notices from any poster are heard, so a change made by a helper, the
        // agent or a screen is counted alike.
        observer = foundation::NotificationObserver(
            "VelkoraUserSigninChanged", nullptr, [this](const foundation::Notification& n) { signins.push_back(n); });
    }
    void TearDown() override {
        // Dropped before the base tears down, so no notice posted during teardown can reach
        // `signins` through the captured `this`.
        observer = {};
        AccountTest::TearDown();
    }
    // An e-mail account of the service, made as the sign-up screen makes it; signed in unless told.
    void makeEmailAccount(bool stayIn) {
        // Built with the same detail keys as the sign-up screen sends, the password given only as
        // its digest.
        auto helper = VelkoraUserSignUpHelper::create();
        auto heard = std::make_shared<Caller>();
        helper->connectServerWithDetails(
            Value(foundation::Dictionary{{"name", Value("Mira Okafor")},
                                         {"email", Value("mira@x.org")},
                                         {"password", Value(VelkoraUtils::md5String("secret1", true))}}),
            0, 1, false, false, Caller::of(heard));
        // The helper answers through `heard`; its first answer's text is taken as the new
        // account's user id.
        ASSERT_TRUE(waitFor([&] { return !heard->answers.empty(); }));
        drain();
        account = heard->answers[0].textOr("");
        if (!stayIn) {
            // Signed out through the same helper, so a later log-in on the form starts from a
            // device that holds the account on the service but not on the record.
            helper->userSignedOut(3);
            drain();
        }
        // What the setup caused (its own notices and requests) is forgotten, so each test counts
        // only what it does itself.
        signins.clear();
        svc.clearRequests();
    }
    // One notice as "service:state", with "?" and -1 for missing keys; an e-mail sign-in reads
    // "Email:1", a sign-out "Email:0".
    std::string summary(size_t i) const {
        const auto& n = signins.at(i).userInfo;
        return n["socialService"].textOr("?") + ":" + std::to_string(n["loginState"].int64Or(-1));
    }

    // Confirms the sign-out (the Facebook row's on the block: only a disconnect beside the e-mail account;
    // or the e-mail row's in settings) with its answer late, goes Back off every screen, then lets the
    // answer come.
    void signOutAfterBack(bool facebook) {
        // The request the test delays and counts: the Facebook row, beside a signed-in e-mail
        // account, only disconnects; the e-mail row signs out.
        const char* command = facebook ? "disconnectSocial" : "signOut";
        start(configurationJson(true, svc.baseUrl()));
        makeEmailAccount(true);
        // The record gets a Facebook id and is saved, so the profile offers the Facebook row and
        // the check below can see it cleared to 0.
        info().setFbId(std::stoll(kDanaOnFacebook));
        VelkoraAgentInternal::instance().saveUserInfo();
        std::weak_ptr<VelkoraUserProfileViewController> gone;
        {
            auto profile = std::dynamic_pointer_cast<VelkoraUserProfileViewController>(
                VelkoraScreenRegistry::instance().makeScreen("myprofile"));
            ASSERT_TRUE(profile);
            pushOverRoot(profile);
            host->layoutIfNeeded();
            ASSERT_TRUE(profile->profileView());
            gone = profile;
            // The service holds back its answer to this command, so it lands after every screen
            // has been left.
            svc.addFault({command, service::Fault::Kind::Delay, "", 500, 3});
            if (facebook) {
                tap(profile->profileView()->fbSignoutButton());
            } else {
                tap(profile->profileView()->settingsButton());
                // One tick lets the push of the settings screen happen before `top()` is read.
                loop().advance(1);
                auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(top());
                ASSERT_TRUE(settings);
                host->layoutIfNeeded();
                tap(settings->emailSignOutButton());
            }
            ASSERT_TRUE(leavePopup(PopupExit::Ok));
            // Back on each screen in turn until only the plain root is left; every screen above it
            // must be a feature screen with a Back button.
            while (nav->viewControllers().size() > 1) {
                auto screen = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(top());
                ASSERT_TRUE(screen);
                tap(screen->backButton());
                loop().advance(1);
            }
        }
        loop().advance(1);
        EXPECT_TRUE(gone.expired()) << "the profile is let go";
        // The clock is moved a second at a time so the held answer arrives; the notice is the sign
        // that it was taken.
        ASSERT_TRUE(waitAdvancing([&] { return !signins.empty(); }, 30));
        drain();
        // Exactly one request: the action was neither dropped with its screen nor sent again.
        EXPECT_EQ(count(command), 1u);
        ASSERT_EQ(signins.size(), 1u);
        EXPECT_EQ(summary(0), facebook ? "Facebook:0" : "Email:0");
        EXPECT_EQ(info().fbId(), 0);
        if (facebook) {
            // A disconnect keeps the e-mail account (source 3) and clears the Facebook id on both
            // the record and the agent's user.
            EXPECT_EQ(info().userId().value_or(""), account) << "still signed in with the e-mail account";
            EXPECT_EQ(info().userInfoSource(), 3);
            EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->facebookId(), 0);
        } else {
            // A sign-out leaves the account's user id and e-mail connection, and the source falls
            // back to 0.
            EXPECT_NE(info().userId().value_or(""), account);
            EXPECT_FALSE(info().isEmailConnected());
            EXPECT_EQ(info().userInfoSource(), 0);
        }
    }
    // Logs in on the form with the answer late, leaving by Back or waiting.
    void emailLogIn(bool leaves) {
        start(configurationJson(true, svc.baseUrl()));
        makeEmailAccount(false);
        {
            auto form = VelkoraEmailLoginViewController::initFromNib(VelkoraEmailLoginViewController::kNibName);
            pushOverRoot(form);
            form->emailTextField()->setText("mira@x.org");
            form->passwordTextField()->setText("secret1");
            // The log-in answer is held, so the form is still waiting when Back is tapped or the
            // test waits.
            svc.addFault({"login", service::Fault::Kind::Delay, "", 500, 3});
            tap(form->loginButton());
            // Checked before Back so that Back surely lands while the request is in flight.
            ASSERT_TRUE(form->isAttemptRunning());
            if (leaves) {
                tap(form->backButton());
                loop().advance(1);
                EXPECT_EQ(nav->viewControllers().size(), 1u);
            }
        }
        // Left or waited for, the log-in ends the same way: one "Email:1" notice carrying the
        // typed address and the account's user id.
        ASSERT_TRUE(waitAdvancing([&] { return !signins.empty(); }, 30));
        drain();
        EXPECT_EQ(info().userId().value_or(""), account);
        EXPECT_EQ(info().userInfoSource(), 3);
        ASSERT_EQ(signins.size(), 1u);
        EXPECT_EQ(summary(0), "Email:1");
        EXPECT_EQ(signins[0].userInfo["accountIdentifier"].textOr(""), "mira@x.org");
        EXPECT_EQ(signins[0].userInfo["userId"].textOr(""), account);
    }

    enum class FollowFrom { Profile, Feed };
    // A viewer without an account taps Follow (on a profile, or on a feed row that tells of someone
    // following that user), chooses Twitter in the sign-in question, and the screen goes before the service
    // answers: Back on the profile, the host showing another screen in the feed's place. The sign-in and
    // the follow the person asked for are both done, each once, and nothing is shown for the gone screen.
    void followThenLeave(FollowFrom from) {
        // Cleared before and after, so feed messages from other tests neither show here nor leak
        // out.
        VelkoraFeedMessagesRepository::resetForTests();
        start(configurationJson(false, svc.baseUrl()));
        // `me` is the device's own user; Zoe is followed by it and gets an item naming Mira, so
        // the device's feed shows a row whose action concerns Mira.
        loadMyData();
        const std::string me = info().userId().value_or("");
        service::UserFields fields;
        fields.firstName = "Mira";
        const std::string mira = svc.createUser(kApp, fields);
        fields.firstName = "Zoe";
        const std::string zoe = svc.createUser(kApp, fields);
        svc.follow(kApp, me, zoe);
        service::Service::FeedItemFields item;
        item.messageType = 1;
        item.otherUserId = mira;
        svc.addFeedItem(kApp, zoe, item);
        std::weak_ptr<ui::ViewController> gone;
        {
            std::shared_ptr<VelkoraGeneralFeatureViewController> screen;
            std::shared_ptr<ui::Button> follow;
            if (from == FollowFrom::Profile) {
                auto profile = std::dynamic_pointer_cast<VelkoraOtherUserProfileViewController>(
                    VelkoraScreenRegistry::instance().makeScreen(
                        "profile", Value(foundation::Dictionary{{"object1", Value(mira)}})));
                ASSERT_TRUE(profile);
                pushOverRoot(profile);
                drain();
                screen = profile;
                follow = profile->followButton();
            } else {
                auto feed = std::dynamic_pointer_cast<VelkoraFeedViewController>(
                    VelkoraScreenRegistry::instance().makeScreen("feed"));
                ASSERT_TRUE(feed);
                pushOverRoot(feed);
                screen = feed;
                // Rows appear only once the feed has loaded, so each try lays out again and takes
                // the first feed cell's action button.
                ASSERT_TRUE(waitAdvancing(
                    [&] {
                        host->layoutIfNeeded();
                        auto table = feed->feedTable();
                        for (int row = 0; table && row < table->numberOfRowsInSection(0) && !follow; ++row)
                            if (auto cell = std::dynamic_pointer_cast<VelkoraFeedTableCell>(
                                    table->cellForRowAtIndexPath(ui::IndexPath::of(row, 0))))
                                follow = cell->actionButton();
                        return follow != nullptr;
                    },
                    30));
            }
            gone = screen;
            tap(follow);
            ASSERT_TRUE(shownPopup()) << "no sign-in question";
            // Added after the question is up, so only the sign-up that choosing Twitter starts is
            // held back.
            svc.addFault({"signUp", service::Fault::Kind::Delay, "", 500, 3});
            // Its OK is Twitter.
            ASSERT_TRUE(leavePopup(PopupExit::Ok));
            // The screen is taken away only once the held sign-up has reached the service, i.e.
            // while its answer is on the way.
            ASSERT_TRUE(waitAdvancing([&] { return count("signUp") == 1; }, 10));
            if (from == FollowFrom::Profile) {
                tap(screen->backButton());
            } else {
                // The host replaces the whole stack with a plain controller instead of the feed's
                // own Back.
                nav->setViewControllers({ui::ViewController::create()}, false);
            }
            loop().advance(1);
        }
        EXPECT_TRUE(gone.expired()) << "the screen is held";
        ASSERT_TRUE(waitAdvancing([&] { return !signins.empty(); }, 30));
        // The result is not checked here: this only waits for the follow, which comes after the
        // sign-in; the counts below assert it.
        waitAdvancing([&] { return count("favoriteAdd") > 0 && settle(); }, 10);
        drain();
        // Source 2 is what a Twitter sign-in leaves on the record.
        EXPECT_EQ(info().userInfoSource(), 2) << "not signed in with Twitter";
        ASSERT_EQ(signins.size(), 1u);
        EXPECT_EQ(summary(0), "Twitter:1");
        EXPECT_EQ(count("favoriteAdd"), 1u) << "the follow asked for is sent once";
        EXPECT_TRUE(svc.isFollowing(kApp, info().userId().value_or(""), mira));
        // Neither a kit popup nor a platform alert was raised on behalf of the gone screen.
        EXPECT_TRUE(shownMessages().empty());
        VelkoraFeedMessagesRepository::resetForTests();
    }

    std::shared_ptr<PoppingContainer> popping;
    foundation::NotificationObserver observer;
    std::vector<foundation::Notification> signins;
    std::string account;
};

// Confirms the sign-out (the Facebook row's on the block, or the e-mail row's in settings) with its answer
// late, goes Back off every screen, then lets the answer come.
TEST_F(AccountActionsOutliveTheirScreenTest, AFacebookDisconnectConfirmedOnTheOwnProfileIsDoneAfterBack) {
    signOutAfterBack(true);
}

TEST_F(AccountActionsOutliveTheirScreenTest, AnEmailSignOutConfirmedFromTheOwnProfileIsDoneAfterBack) {
    signOutAfterBack(false);
}

TEST_F(AccountActionsOutliveTheirScreenTest, AnEmailLogInLeftByBackIsTakenAndAnnouncedOnce) {
    emailLogIn(true);
}

TEST_F(AccountActionsOutliveTheirScreenTest, AnEmailLogInWaitedForIsAnnouncedOnce) {
    emailLogIn(false);
}

TEST_F(AccountActionsOutliveTheirScreenTest, BackDuringASettingsSaveLeavesWithoutDiscardingAndTheDeviceTakesTheName) {
    start(configurationJson(true, svc.baseUrl()));
    makeEmailAccount(true);
    {
        auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(
            VelkoraScreenRegistry::instance().makeScreen("settings"));
        ASSERT_TRUE(settings);
        pushOverRoot(settings);
        // A changed name with the save's answer held, so Back comes while the save is running.
        settings->userNameTextField()->setText("Someone Else");
        svc.addFault({"setUserData", service::Fault::Kind::Delay, "", 500, 3});
        tap(settings->updateButton());
        ASSERT_TRUE(settings->isSaving());
        tap(settings->backButton());
        loop().advance(1);
        // The save already holds the typed name, so Back must not ask whether to discard it.
        EXPECT_TRUE(popups().empty()) << "nothing is left to discard: " << popupText();
        EXPECT_EQ(nav->viewControllers().size(), 1u) << "Back leaves while the save goes on";
    }
    // Polls the service's column until the held save lands there.
    ASSERT_TRUE(waitAdvancing([&] { return svc.userColumn(kApp, account, "first_name") == "Someone Else"; }, 30));
    drain();
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    EXPECT_EQ(me->firstName().value_or(""), "Someone Else") << "the device holds what the service holds";
    // Renaming is not an identity change, so no sign-in notice may be posted.
    EXPECT_TRUE(signins.empty()) << "a new name is no change of identity";
}

TEST_F(AccountActionsOutliveTheirScreenTest, ASecondConnectAnywhereIsRefusedWhileOneRunsAndTheRecordPutBack) {
    start(configurationJson(false, svc.baseUrl()));
    // The account exists on the service but the device is signed out, so the form's log-in has
    // something to take.
    makeEmailAccount(false);
    loadMyData();
    // An e-mail log-in on a slow network, left by Back.
    {
        auto form = VelkoraEmailLoginViewController::initFromNib(VelkoraEmailLoginViewController::kNibName);
        pushOverRoot(form);
        form->emailTextField()->setText("mira@x.org");
        form->passwordTextField()->setText("secret1");
        svc.addFault({"login", service::Fault::Kind::Delay, "", 500, 2});
        tap(form->loginButton());
        // Back right after the tap, so the log-in goes on with no screen behind it.
        tap(form->backButton());
        loop().advance(1);
    }
    // Meanwhile Twitter from the own profile's invitation.
    auto profile = open<VelkoraUserProfileViewController>("myprofile");
    ASSERT_TRUE(profile);
    host->layoutIfNeeded();
    // The anonymous invitation still shows: the log-in has not answered yet, so the device is
    // still unsigned.
    ASSERT_FALSE(profile->anonymousView()->isHidden());
    tap(profile->twitterConnectButton());
    // Waits for the log-in's notice and for the profile's spinner to stop, i.e. the refused
    // Twitter connect has been wound up.
    ASSERT_TRUE(waitAdvancing([&] { return !signins.empty() && !profile->isSpinning(); }, 30));
    drain();
    // The refusal may leave a message on show; it is closed so it cannot outlast the test.
    dismissMessages();
    EXPECT_EQ(count("signUp") + count("connectSocial"), 0u) << "the second conversation never reached the service";
    EXPECT_EQ(count("login"), 1u);
    EXPECT_EQ(info().userId().value_or(""), account);
    EXPECT_EQ(info().userInfoSource(), 3);
    // The Twitter identity was never asked for, so neither the record nor the service's row may
    // hold one.
    EXPECT_EQ(info().twitterId(), 0) << "the record holds only what its account holds";
    EXPECT_EQ(svc.userColumn(kApp, account, "twitter_id"), "0");
    ASSERT_EQ(signins.size(), 1u);
    EXPECT_EQ(summary(0), "Email:1");
}

TEST_F(AccountActionsOutliveTheirScreenTest, AFollowWhoseSignInWasChosenOnAProfileIsSentAfterBack) {
    followThenLeave(FollowFrom::Profile);
}

TEST_F(AccountActionsOutliveTheirScreenTest, AFollowWhoseSignInWasChosenOnAFeedRowIsSentAfterTheHostTookTheFeed) {
    followThenLeave(FollowFrom::Feed);
}

TEST_F(AccountActionsOutliveTheirScreenTest, AnAccountWithoutANameIsSignedInAndSignsOut) {
    start(configurationJson(true, svc.baseUrl()));
    loadMyData();
    // The device's anonymous user, which the sign-out below must return to.
    const std::string device = info().userId().value_or("");
    std::optional<bool> signedUp;
    // An empty name: the account must still count as signed in and signed out like any other.
    VelkoraUser::signUpWithEmail("noname@example.org", "", "secret1",
                                 [&](const std::shared_ptr<VelkoraUser>&, bool ok) { signedUp = ok; });
    ASSERT_TRUE(waitAdvancing([&] { return signedUp.has_value(); }, 30));
    drain();
    ASSERT_TRUE(*signedUp);
    EXPECT_TRUE(VelkoraUser::currentUser()->isAuthenticated());
    EXPECT_TRUE(VelkoraAgent::isUserLoggedIn());
    ASSERT_EQ(signins.size(), 1u);
    EXPECT_EQ(summary(0), "Email:1");

    std::optional<bool> loggedOut;
    VelkoraUser::logout([&](const std::shared_ptr<VelkoraUser>&, bool ok) { loggedOut = ok; });
    ASSERT_TRUE(waitAdvancing([&] { return loggedOut.has_value(); }, 30));
    drain();
    EXPECT_TRUE(*loggedOut);
    // The callback's success must match a real `signOut` request reaching the service, and a
    // second notice "Email:0".
    EXPECT_EQ(count("signOut"), 1u) << "a sign-out reported is a sign-out made";
    EXPECT_EQ(info().userId().value_or(""), device);
    EXPECT_FALSE(info().isEmailConnected());
    EXPECT_FALSE(VelkoraUser::currentUser()->isAuthenticated());
    ASSERT_EQ(signins.size(), 2u);
    EXPECT_EQ(summary(1), "Email:0");
}

} // namespace
} // namespace velkora::testing
