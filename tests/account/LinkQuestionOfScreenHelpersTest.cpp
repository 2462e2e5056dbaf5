// The question before taking a Twitter identity another account holds, asked by what works for a screen
// without being one: the friends screen's Connect, the feed's share through Twitter, and the sign-in
// question a screen shows an account without a name. The question belongs to the screen served: when the
// host takes that screen away, with the question on show or the service's reply still on its way, nothing
// of it stays over the host's screens, no Yes can move the identity for a screen that is gone, the record
// keeps no identity nobody attached, and the next connect may start.
#include "AccountFixture.h"
#include "feed/VelkoraFeedLikeImageCell.h"
#include "feed/VelkoraFeedViewController.h"
#include "people/VelkoraFindFriendsViewController.h"
#include "people/VelkoraInviteHeaderView.h"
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
    };
    Asking findFriends() {
        auto screen = VelkoraFindFriendsViewController::create();
        pushOverRoot(screen);
        host->layoutIfNeeded();
        return {screen, [screen] { tap(screen->twitterHeaderView()->connectButton()); }};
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
    std::optional<bool> signedUp;
    VelkoraUser::signUpWithEmail("mary@x.org", "", "secret1",
                                 [&](const std::shared_ptr<VelkoraUser>&, bool ok) { signedUp = ok; });
    ASSERT_TRUE(waitAdvancing([&] { return signedUp.has_value(); }, 30));
    drain();
    ASSERT_TRUE(*signedUp);
    const std::string mary = info().userId().value_or("");
    service::UserFields other;
    other.firstName = "Other";
    other.twitterId = std::stoll(kDanaTwitter.identifier);
    other.signedUp = true;
    const std::string holder = svc.createUser(kApp, other);
    // Someone Mary follows liked a picture: the feed has a row to share.
    service::UserFields likerFields;
    likerFields.firstName = "Zoe";
    const std::string liker = svc.createUser(kApp, likerFields);
    svc.follow(kApp, mary, liker);
    svc.likeObject(kApp, liker, "IMAGE", svc.addPicture("feed/lake.png", picturePng("#3B8FE0", 448), "image/png"),
                   "the lake", 600);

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

} // namespace
