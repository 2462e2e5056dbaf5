// The question before taking a Twitter identity another account holds, asked by what works for a screen
// without being one: the friends screen's Connect, the feed's share through Twitter, and the sign-in
// question a screen shows an account without a name. The question belongs to the screen served: when the
// host takes that screen away, with the question on show or the service's reply still on its way, nothing
// of it stays over the host's screens, no Yes can move the identity for a screen that is gone, the record
// keeps no identity nobody attached, and the next connect may start. A connect of theirs that fails says
// why over the screen served, once, and Connect works again.
#include "AccountFixture.h"
#include "feed/VelkoraFeedLikeImageCell.h"
#include "feed/VelkoraFeedViewController.h"
#include "people/VelkoraFindFriendsViewController.h"
#include "people/VelkoraInviteHeaderView.h"
#include "people/VelkoraInviteSelectionViewController.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "session/VelkoraFeedMessagesRepository.h"
#include "support/PicturePng.h"
#include "support/PopupDriver.h"
#include "velkora/VelkoraUser.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

std::shared_ptr<ui::Button> buttonTitled(const ui::View& in, const std::string& title) {
    for (const auto& v : in.subviews()) {
        if (auto b = std::dynamic_pointer_cast<ui::Button>(v); b && b->currentTitle() == title) return b;
        if (auto inner = buttonTitled(*v, title)) return inner;
    }
    return nullptr;
}

class LinkQuestionOfScreenHelpersTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        VelkoraFeedMessagesRepository::resetForTests();
    }
    void TearDown() override {
        AccountTest::TearDown();
        VelkoraFeedMessagesRepository::resetForTests();
    }

    // The screen, pushed as an opener pushes it, and the taps that bring its helper to connect Twitter.
    struct Asking {
        std::shared_ptr<VelkoraGeneralFeatureViewController> screen;
        std::function<void()> connectTwitter;
        std::function<void()> connectFacebook = {};
    };
    Asking findFriends() {
        auto screen = VelkoraFindFriendsViewController::create();
        pushOverRoot(screen);
        host->layoutIfNeeded();
        return {screen, [screen] { tap(screen->twitterHeaderView()->connectButton()); },
                [screen] { tap(screen->facebookHeaderView()->connectButton()); }};
    }
    // The find and invite menu: its Facebook and Twitter rows carry Connect while the account lacks them.
    Asking inviteMenu() {
        auto screen = std::dynamic_pointer_cast<VelkoraInviteSelectionViewController>(
            VelkoraScreenRegistry::instance().makeScreen("invite"));
        if (!screen) return {};
        pushOverRoot(screen);
        host->layoutIfNeeded();
        auto row = [screen](int r) {
            screen->optionsTable()->layoutIfNeeded();
            return std::dynamic_pointer_cast<VelkoraInviteViewCell>(
                screen->optionsTable()->cellForRowAtIndexPath(ui::IndexPath::of(r, 1)));
        };
        return {screen,
                [row] {
                    auto cell = row(2);
                    ASSERT_TRUE(cell);
                    tap(cell->twitterConnectButton());
                },
                [row] {
                    auto cell = row(1);
                    ASSERT_TRUE(cell);
                    tap(cell->fbConnectButton());
                }};
    }
    Asking feedShare() {
        auto screen =
            std::dynamic_pointer_cast<VelkoraFeedViewController>(VelkoraScreenRegistry::instance().makeScreen("feed"));
        if (!screen) return {};
        pushOverRoot(screen);
        std::shared_ptr<VelkoraFeedLikeImageCell> liked;
        waitAdvancing([&] {
            auto table = screen->feedTable();
            if (!table) return false;
            host->layoutIfNeeded();
            for (int row = 0; row < table->numberOfRowsInSection(0) && !liked; ++row)
                liked = std::dynamic_pointer_cast<VelkoraFeedLikeImageCell>(
                    table->cellForRowAtIndexPath(ui::IndexPath::of(row, 0)));
            return liked != nullptr;
        });
        if (!liked) return {};
        return {screen, [screen, liked] {
                    tap(liked->shareButton());
                    tap(buttonTitled(*screen->shareView(), "Twitter"));
                }};
    }
    Asking signinToFollow(const std::string& userId) {
        auto screen = std::dynamic_pointer_cast<VelkoraOtherUserProfileViewController>(
            VelkoraScreenRegistry::instance().makeScreen(
                "profile", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(userId)}})));
        if (!screen) return {};
        pushOverRoot(screen);
        drain();
        return {screen, [screen] {
                    tap(screen->followButton());
                    ASSERT_TRUE(shownPopup()) << "no sign-in question";
                    // Its OK is Twitter.
                    ASSERT_TRUE(leavePopup(PopupExit::Ok));
                }};
    }
    // Mary, signed up by e-mail without a name: her account stands on e-mail; her user id, or nothing.
    std::string signedUpByEmailWithoutAName() {
        std::optional<bool> signedUp;
        VelkoraUser::signUpWithEmail("mary@x.org", "", "secret1",
                                     [&](const std::shared_ptr<VelkoraUser>&, bool ok) { signedUp = ok; });
        if (!waitAdvancing([&] { return signedUp.has_value(); }, 30)) return {};
        drain();
        return *signedUp ? info().userId().value_or("") : std::string();
    }
    // Zoe, whom `follower` follows, liked a picture: the feed has a row to share. Zoe's user id.
    std::string zoeLikedAPictureFollowedBy(const std::string& follower) {
        service::UserFields likerFields;
        likerFields.firstName = "Zoe";
        const std::string liker = svc.createUser(kApp, likerFields);
        svc.follow(kApp, follower, liker);
        svc.likeObject(kApp, liker, "IMAGE",
                       svc.addPicture("feed/lake.png", picturePng("#3B8FE0", 448), "image/png"), "the lake", 600);
        return liker;
    }
    // Dana's Twitter identity attached to another account of the service: linking it asks first.
    std::string danasTwitterHeldByAnother() {
        service::UserFields other;
        other.firstName = "Other";
        other.twitterId = std::stoll(kDanaTwitter.identifier);
        other.signedUp = true;
        return svc.createUser(kApp, other);
    }
};

TEST_F(LinkQuestionOfScreenHelpersTest, TheLinkQuestionGoesWithTheScreenItsAskerServes) {
    enum class Asker { FriendsConnect, FeedShare, SigninToFollow };
    using When = LinkQuestionWhen;
    using Away = LinkQuestionAway;
    const struct {
        const char* what;
        Asker asker;
        When when;
        Away away;
    } cases[] = {
        {"friends' Connect, question on show, the host shows another screen", Asker::FriendsConnect,
         When::QuestionOnShow, Away::Replaced},
        {"friends' Connect, reply on its way, the host pops the screen", Asker::FriendsConnect, When::ReplyOnItsWay,
         Away::Popped},
        {"feed's share, question on show, the host pops the screen", Asker::FeedShare, When::QuestionOnShow,
         Away::Popped},
        {"feed's share, reply on its way, the host shows another screen", Asker::FeedShare, When::ReplyOnItsWay,
         Away::Replaced},
        {"sign-in to follow, question on show, the host pops the screen", Asker::SigninToFollow, When::QuestionOnShow,
         Away::Popped},
        {"sign-in to follow, reply on its way, the host pops the screen", Asker::SigninToFollow, When::ReplyOnItsWay,
         Away::Popped},
    };
    start(configurationJson(false, svc.baseUrl()));
    loadMyData();
    // Signed in by e-mail without a name: the account stands on e-mail, and a follow asks to sign in first.
    const std::string mary = signedUpByEmailWithoutAName();
    ASSERT_FALSE(mary.empty());
    const std::string holder = danasTwitterHeldByAnother();
    const std::string liker = zoeLikedAPictureFollowedBy(mary);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        svc.clearRequests();
        std::weak_ptr<ui::ViewController> gone;
        {
            const Asking asking = c.asker == Asker::FriendsConnect ? findFriends()
                                  : c.asker == Asker::FeedShare    ? feedShare()
                                                                   : signinToFollow(liker);
            ASSERT_TRUE(asking.screen && asking.connectTwitter);
            gone = asking.screen;
            ASSERT_NO_FATAL_FAILURE(askThenTakeAway(c.when, c.away, asking.connectTwitter));
        }
        expectTheLinkQuestionWentWithItsScreen(gone, holder, mary);
        EXPECT_EQ(count("favoriteAdd"), 0u) << "a follow for a sign-in that did not happen";
        EXPECT_EQ(info().emailId(), std::string("mary@x.org"));
        EXPECT_EQ(info().userInfoSource(), 3);
        EXPECT_TRUE(shownMessages().empty());
        svc.clearFaults();
        // Whatever a failed case left, the next starts from a quiet window.
        while (shownPopup() && leavePopup(PopupExit::Cancel)) {
            drain();
        }
    }
}

// What the person sees when a connect started for a screen fails: why, over that screen, once (a declined
// link and a cancelled log-in add nothing of the kit's own; a screen taken away hears nothing); the record
// is as before, and the same Connect sends again.
TEST_F(LinkQuestionOfScreenHelpersTest, AFailedConnectSaysWhyOverItsScreenAndConnectSendsAgain) {
    enum class Asker { FindFriends, InviteMenu, FeedShare };
    enum class Failure { Refused, ConnectionCut, NotJson, HttpError, LinkDeclined, LogInCancelled, ScreenGone };
    const std::string failedFacebook = "Connect with Facebook / That did not go through. Please try again.";
    const std::string failedTwitter = "Connect with Twitter / That did not go through. Please try again.";
    // The connection cut with the request out: the service may have made the connect, so nothing says it
    // was not sent.
    const std::string cut = " / The connection broke before the service answered, so it is not known whether this "
                            "was connected. Connect again to be sure: nothing is connected twice.";
    const struct {
        const char* what;
        Asker asker;
        int32_t method;
        Failure failure;
        std::vector<std::string> told;
    } cases[] = {
        // First: a Facebook log-in is asked for only while the device holds none.
        {"Find Friends' Facebook, the log-in cancelled",
         Asker::FindFriends,
         2,
         Failure::LogInCancelled,
         {"alert: Error / Facebook access was not allowed for this app, so nothing was connected. To connect, allow "
          "it when Facebook asks."}},
        {"Find Friends' Facebook, the service refuses", Asker::FindFriends, 2, Failure::Refused, {failedFacebook}},
        {"Find Friends' Twitter, the connection cut",
         Asker::FindFriends,
         3,
         Failure::ConnectionCut,
         {"Connect with Twitter" + cut}},
        {"Find Friends' Twitter, the link declined", Asker::FindFriends, 3, Failure::LinkDeclined, {}},
        {"Find Friends' Twitter, the screen gone before the failure", Asker::FindFriends, 3, Failure::ScreenGone, {}},
        {"invite menu's Facebook, a reply that is no JSON", Asker::InviteMenu, 2, Failure::NotJson, {failedFacebook}},
        {"invite menu's Facebook, the connection cut",
         Asker::InviteMenu,
         2,
         Failure::ConnectionCut,
         {"Connect with Facebook" + cut}},
        {"invite menu's Twitter, an HTTP error", Asker::InviteMenu, 3, Failure::HttpError, {failedTwitter}},
        {"invite menu's Twitter, the link declined", Asker::InviteMenu, 3, Failure::LinkDeclined, {}},
        {"invite menu's Twitter, the screen gone before the failure", Asker::InviteMenu, 3, Failure::ScreenGone, {}},
        {"feed's share, the service refuses", Asker::FeedShare, 3, Failure::Refused, {failedTwitter}},
        {"feed's share, the connection cut",
         Asker::FeedShare,
         3,
         Failure::ConnectionCut,
         {"Connect with Twitter" + cut}},
        {"feed's share, the link declined", Asker::FeedShare, 3, Failure::LinkDeclined, {}},
        {"feed's share, the screen gone before the failure", Asker::FeedShare, 3, Failure::ScreenGone, {}},
    };
    start(configurationJson(false, svc.baseUrl()));
    loadMyData();
    // Signed in by e-mail: every connect attaches an identity to this account with connectSocial.
    const std::string mary = signedUpByEmailWithoutAName();
    ASSERT_FALSE(mary.empty());
    // Dana's Twitter identity belongs to another account: linking it asks first.
    danasTwitterHeldByAnother();
    const std::string liker = zoeLikedAPictureFollowedBy(mary);

    // Until the service has been asked (as many times as `asked` says) and the connect has ended.
    auto ended = [&](size_t asked) {
        return waitAdvancing(
            [&] {
                return svc.requestsFor("connectSocial").size() >= asked &&
                       !VelkoraUserSignUpHelper::isAnyConversationRunning() &&
                       foundation::UrlConnection::activeCount() == 0 && settle();
            },
            20);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        svc.clearRequests();
        services::Device::instance().setPromptPolicy(
            services::Prompt::FacebookLogin,
            c.failure == Failure::LogInCancelled ? services::PromptPolicy::Refuse : services::PromptPolicy::Grant);
        switch (c.failure) {
        case Failure::Refused:
            svc.addFault({"connectSocial", service::Fault::Kind::ErrorCode, "SERVICE_UNAVAILABLE"});
            break;
        case Failure::ConnectionCut:
            // Each time: a request whose connection broke is sent once more before it fails.
            svc.addFault({"connectSocial", service::Fault::Kind::Drop, "", 500, 0, -1});
            break;
        case Failure::NotJson:
            svc.addFault({"connectSocial", service::Fault::Kind::NotJson, "<html>down</html>"});
            break;
        case Failure::HttpError:
            svc.addFault({"connectSocial", service::Fault::Kind::HttpStatus, "", 503});
            break;
        case Failure::ScreenGone:
            svc.addFault({"connectSocial", service::Fault::Kind::Delay, "", 500, 600});
            svc.addFault({"connectSocial", service::Fault::Kind::ErrorCode, "SERVICE_UNAVAILABLE"});
            break;
        case Failure::LinkDeclined:
        case Failure::LogInCancelled:
            break;
        }
        std::weak_ptr<ui::ViewController> gone;
        std::function<void()> connectAgain;
        {
            Asking asking = c.asker == Asker::FindFriends  ? findFriends()
                            : c.asker == Asker::InviteMenu ? inviteMenu()
                                                           : feedShare();
            ASSERT_TRUE(asking.screen);
            auto connect = c.method == 2 ? asking.connectFacebook : asking.connectTwitter;
            ASSERT_TRUE(connect);
            gone = asking.screen;
            connect();
            if (c.failure == Failure::LinkDeclined) {
                ASSERT_TRUE(waitFor([] { return shownPopup() != nullptr; }));
                ASSERT_EQ(shownPopup()->titleLabel()->text(), "Already connected");
                ASSERT_TRUE(leavePopup(PopupExit::Cancel));
            }
            if (c.failure == Failure::ScreenGone) {
                ASSERT_TRUE(waitAdvancing([&] { return !svc.requestsFor("connectSocial").empty(); }, 10));
                nav->setViewControllers({ui::ViewController::create()}, false);
                svc.releaseDelays();
            } else {
                connectAgain = connect;
            }
        }
        if (c.failure == Failure::LogInCancelled) {
            ASSERT_TRUE(waitAdvancing([] { return !shownMessages().empty(); }, 20));
        }
        ASSERT_TRUE(ended(c.failure == Failure::LogInCancelled ? 0 : 1));
        drain();
        EXPECT_EQ(shownMessages(), c.told);
        EXPECT_FALSE(VelkoraUserSignUpHelper::isAnyConversationRunning()) << "the connect never ended";
        EXPECT_EQ(info().userId(), mary);
        EXPECT_EQ(info().twitterId(), 0) << "the record kept an identity nobody attached";
        EXPECT_EQ(info().fbId(), 0) << "the record kept an identity nobody attached";
        EXPECT_EQ(info().userInfoSource(), 3);
        if (c.failure == Failure::ScreenGone) {
            EXPECT_TRUE(gone.expired()) << "the screen is held";
        } else {
            // Told once and put away, the same Connect sends again (and fails again, told again).
            dismissMessages();
            drain();
            svc.clearFaults();
            services::Device::instance().setPromptPolicy(services::Prompt::FacebookLogin,
                                                         services::PromptPolicy::Grant);
            svc.addFault({"connectSocial", service::Fault::Kind::ErrorCode, "SERVICE_UNAVAILABLE"});
            const size_t sent = svc.requestsFor("connectSocial").size();
            connectAgain();
            ASSERT_TRUE(ended(sent + 1));
            drain();
            EXPECT_EQ(svc.requestsFor("connectSocial").size(), sent + 1) << "Connect does nothing after a failure";
            EXPECT_EQ(shownMessages(), std::vector<std::string>{c.method == 2 ? failedFacebook : failedTwitter});
        }
        svc.clearFaults();
        dismissMessages();
        drain();
    }
}

} // namespace
