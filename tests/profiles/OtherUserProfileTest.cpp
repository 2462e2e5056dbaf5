// Another user's profile against the service: loading by id (asked once, not at all when known), what it
// shows, its posts, its notification and event, failures, following, and blocking and reporting.
#include "ProfilesFixture.h"
#include "data/VelkoraFeedMessage.h"
#include "data/VelkoraLikeObject.h"
#include "data/VelkoraUsersRepository.h"
#include "feed/VelkoraFeedActivityCell.h"
#include "feed/VelkoraFeedCell.h"
#include "feed/VelkoraFeedTableCell.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "support/AccountMoves.h"
#include "support/TabletListColumn.h"
#include "support/Taps.h"

namespace velkora::testing {

namespace {

using Profile = VelkoraOtherUserProfileViewController;

// Profile tests against the fake service. They also record every profile-watched notification,
// along with its "otherUserId".
class OtherUserProfileTest : public ProfilesTest {
protected:
    // Creates Mira with a name, city and bio, has three new users follow her and gives her two
    // posts. The tests below expect "3" followers and "2" posts from this.
    std::string seededUser() {
        service::UserFields f;
        f.firstName = "Mira";
        f.lastName = "Okafor";
        f.city = "Lisbon";
        f.customString1 = "Designer by day, quiz hunter by night. Coffee, tiles and the Atlantic.";
        std::string id = svc.createUser(kApp, f);
        for (int i = 0; i < 3; ++i)
            svc.follow(kApp, svc.createUser(kApp, {}), id);
        svc.postFeed(kApp, id, "Hello from Lisbon");
        svc.postFeed(kApp, id, "Tiles everywhere");
        return id;
    }
    // Builds the profile screen with object1 set to either an id or a user object. With
    // settleFirst false, the caller waits on its own, as the failure test does to watch the
    // spinner.
    std::shared_ptr<Profile> open(const foundation::Value& object1, bool settleFirst = true) {
        auto screen = std::dynamic_pointer_cast<Profile>(VelkoraScreenRegistry::instance().makeScreen(
            "profile", foundation::Value(foundation::Dictionary{{"object1", object1}})));
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        show(screen);
        if (settleFirst) {
            settleScreen();
            // The posts' rows are measured on the screen's queue; the table shows them once wired.
            if (screen->serialQueue()) screen->serialQueue()->waitUntilIdle();
            EXPECT_TRUE(waitFor([&] { return screen->tableController() && screen->tableController()->isWired(); }));
            if (screen->serialQueue()) screen->serialQueue()->waitUntilIdle();
            settleScreen();
        }
        // Returns nullptr when the screen's interface did not load.
        EXPECT_TRUE(screen->userNameLabel()) << "the interface file did not load";
        return screen->userNameLabel() ? screen : nullptr;
    }
    int watched_ = 0;
    std::string watchedId_;
    foundation::NotificationObserver watchedObserver_{"kVelkoraOtherUserProfileWatched", nullptr,
                                                      [this](const foundation::Notification& n) {
                                                          ++watched_;
                                                          // textOr("") records an empty id when the
                                                          // notification carries none.
                                                          watchedId_ = n.userInfo["otherUserId"].textOr("");
                                                      }};
};

TEST_F(OtherUserProfileTest, AnIdIsAskedForOnceAndShownWithItsPostsEventAndNotification) {
    startSignedIn();
    const std::string id = seededUser();
    // Empties the request list and the event log so that this open's requests and events are
    // counted on their own.
    svc.clearRequests();
    VelkoraLogEventsManager::instance().takeLoggedEvents();
    auto screen = open(foundation::Value(id));
    ASSERT_TRUE(screen);
    EXPECT_EQ(count("getOtherUserData"), 1u);
    // The first name is shown with the last name's initial.
    EXPECT_EQ(screen->userNameLabel()->text(), "Mira O.");
    EXPECT_EQ(screen->userLocationLabel()->text(), "Lisbon");
    EXPECT_FALSE(screen->userAboutLabel()->isHidden());
    // A height constant above 1 means the bio takes visible room in the header.
    EXPECT_GT(screen->aboutLabelHeightConstraint()->constant(), 1.0);
    EXPECT_EQ(screen->numFollowersLabel()->text(), "3");
    EXPECT_EQ(count("getOtherFeed2"), 1u);
    EXPECT_EQ(screen->messagesAndLikes().size(), 2u);
    EXPECT_EQ(screen->numPostsLabel()->text(), "2");
    // The posts are the feed's rows, served and measured by the feed's table controller.
    EXPECT_EQ(screen->postsTable()->dataSource(), screen->tableController());
    EXPECT_TRUE(std::dynamic_pointer_cast<VelkoraFeedActivityCell>(
        screen->postsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0))));
    // The table controller holds one measured height for each of the two posts.
    EXPECT_EQ(screen->tableController()->heights()->size(), 2u);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating()) << "the spinner ends with the posts";
    EXPECT_EQ(watched_, 1);
    EXPECT_EQ(watchedId_, id);
    // The bar over the posts is their heading, not an empty band.
    ASSERT_TRUE(screen->midBarTitleLabel());
    EXPECT_EQ(screen->midBarTitleLabel()->text(), "Posts");
    EXPECT_FALSE(screen->midBarTitleLabel()->isHidden());
    // The event waits in the log or has left with a poll.
    std::string events = VelkoraLogEventsManager::instance().loggedEventsAsString();
    for (const auto& r : svc.requestsFor("update"))
        events += param(r, "logs");
    size_t seen = 0;
    // Each search restarts one character past the last match. Exactly one match means the event
    // was neither lost nor logged twice.
    for (size_t at = events.find("profile-other"); at != std::string::npos; at = events.find("profile-other", at + 1))
        ++seen;
    EXPECT_EQ(seen, 1u) << events;
    expectLooksLike("other_profile");
    // The place reads on the page behind it (4.5:1 and more), as the name does.
    auto shot = ui::Snapshot::imageOfScreen();
    ASSERT_TRUE(shot);
    for (const auto& label : {screen->userLocationLabel(), screen->userNameLabel()}) {
        ASSERT_TRUE(label);
        const ui::Rect r = label->convertRectToView(label->bounds(), nullptr);
        // Samples one pixel just inside each label's right edge at mid height.
        const uint32_t page = shot->pixelAt(int((r.maxX() - 1) * shot->scale()), int(r.midY() * shot->scale()));
        EXPECT_GE(contrastRatio(opaquePixel(label->textColor()), page), 4.5) << label->text();
    }

    // Known now: a second screen for the id asks nothing.
    svc.clearRequests();
    auto again = open(foundation::Value(id));
    ASSERT_TRUE(again);
    // The user is already held in memory, so the second screen asks the service nothing.
    EXPECT_EQ(count("getOtherUserData"), 0u);
    EXPECT_EQ(again->userNameLabel()->text(), "Mira O.");
}

// Another user's followers and the people they follow open under a title that says whose they are.
TEST_F(OtherUserProfileTest, AnotherUsersListsSayWhoseTheyAre) {
    startSignedIn();
    auto screen = open(foundation::Value(seededUser()));
    ASSERT_TRUE(screen);
    const struct {
        std::shared_ptr<ui::Label> count;
        const char* title;
    } cases[] = {{screen->numFollowersLabel(), "Followers of Mira"}, {screen->numFollowingLabel(), "Followed by Mira"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(c.count);
        // The stack depth is taken before the tap, so exactly one pushed list can be checked and
        // popped.
        const size_t screens = nav_->viewControllers().size();
        tapView(*c.count);
        settleScreen();
        ASSERT_EQ(nav_->viewControllers().size(), screens + 1);
        auto list = std::dynamic_pointer_cast<VelkoraUserListViewController>(nav_->viewControllers().back());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->nameTitleLabel()->text(), c.title);
        nav_->popViewController(false);
        settleScreen();
    }
}

// Nothing asks for the profile again by itself: the notice names the cause and promises no later load.
TEST_F(OtherUserProfileTest, AnUnknownIdOrALostReplyShowsTheNoticeWithTheContentHidden) {
    startSignedIn();
    // The first round opens an id the service does not know; the second drops the reply for a real
    // user. Each round expects its own notice.
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        svc.clearFaults();
        if (drop) svc.addFault({"getOtherUserData", service::Fault::Kind::Drop, "", 500, 0, -1});
        // settleFirst is false: the screen never becomes ready here, so the test waits only for
        // the spinner to stop.
        auto screen = open(foundation::Value(drop ? seededUser() : std::string("nobody-here")), false);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitAdvancing([&] { return !screen->activityIndicator()->isAnimating(); }));
        EXPECT_EQ(toastShowing(), drop ? "There is no network connection, so this could not be loaded."
                                       : "This no longer exists.");
        EXPECT_TRUE(screen->velkoraContentView()->isHidden());
        // Moves the loop on three seconds before the next round opens its screen.
        loop().advance(3);
    }
}

TEST_F(OtherUserProfileTest, FollowFromTheProfileAgreesEverywhereAndADoubleTapSendsOne) {
    startSignedIn();
    const std::string id = seededUser();
    auto screen = open(foundation::Value(id));
    ASSERT_TRUE(screen);
    svc.clearRequests();
    screen->followTapped(nullptr);
    // The second tap comes while the first is pending; the disabled button makes it send nothing,
    // so only one favoriteAdd is counted.
    screen->followTapped(nullptr);
    EXPECT_FALSE(screen->followButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return screen->velkoraUser()->isFavorite(); }));
    settleScreen();
    EXPECT_EQ(count("favoriteAdd"), 1u);
    EXPECT_TRUE(svc.isFollowing(kApp, me_, id));
    // Following adds one to the seeded 3 followers.
    EXPECT_EQ(screen->numFollowersLabel()->text(), "4");
    EXPECT_TRUE(screen->followButton()->isHidden());
    EXPECT_FALSE(screen->unfollowButton()->isHidden());
    EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->numFollowing(), 1);
    // The repository and the screen hold the same user object, so every place reading it agrees.
    EXPECT_EQ(VelkoraUsersRepository::instance().userWithId(id), screen->velkoraUser());

    // A refused unfollow brings the true button back, counts as they were.
    svc.addFault({"favoriteRemove", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR"});
    screen->unfollowTapped(nullptr);
    EXPECT_FALSE(screen->unfollowButton()->isEnabled());
    // The button is disabled while the request runs, then enabled again after the refusal, still
    // showing Unfollow.
    ASSERT_TRUE(waitFor([&] { return screen->unfollowButton()->isEnabled(); }));
    EXPECT_FALSE(screen->unfollowButton()->isHidden());
    EXPECT_EQ(screen->numFollowersLabel()->text(), "4");
    EXPECT_TRUE(svc.isFollowing(kApp, me_, id));
}

TEST_F(OtherUserProfileTest, BlockAndReportAskByStateAndFlipOnEachConfirmation) {
    startSignedIn();
    const std::string id = seededUser();
    auto screen = open(foundation::Value(id));
    ASSERT_TRUE(screen);
    // Opens the sheet, reads every button title, then taps Cancel to close it. The result is empty
    // when no sheet appears.
    auto sheetTitles = [&] {
        screen->badUserTapped(nullptr);
        auto sheet = screen->badUserSheet();
        std::vector<std::string> titles;
        for (int i = 0; sheet && i < sheet->numberOfButtons(); ++i)
            titles.push_back(sheet->buttonTitleAtIndex(i));
        if (sheet) sheet->tapButtonAtIndex(sheet->cancelButtonIndex());
        return titles;
    };
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"Block User", "Report User", "Cancel"}));
    EXPECT_FALSE(screen->badUserPopup()) << "cancel shows nothing";

    // Index 0 is the block choice and index 1 the report choice, matching the order of the titles
    // checked above.
    auto choose = [&](int index) {
        screen->badUserTapped(nullptr);
        auto sheet = screen->badUserSheet();
        ASSERT_TRUE(sheet);
        sheet->tapButtonAtIndex(index);
    };
    // The question's Yes wears the colour of what it does: red to block or report, green to take either back.
    auto yesWears = [&](const char* face) {
        // Compares only the centre pixel of the Yes button's normal background with the centre
        // pixel of the named image. It returns false when the popup, the button or either image is
        // missing.
        auto popup = screen->badUserPopup();
        if (!popup || !popup->okButton()) return false;
        auto shown = popup->okButton()->backgroundImageForState(ui::ControlStateNormal);
        auto wanted = ui::Image::named(face);
        return shown && wanted &&
               shown->pixelAt(shown->pixelWidth() / 2, shown->pixelHeight() / 2) ==
                   wanted->pixelAt(wanted->pixelWidth() / 2, wanted->pixelHeight() / 2);
    };
    svc.clearRequests();
    choose(0);
    ASSERT_TRUE(screen->badUserPopup());
    EXPECT_TRUE(yesWears(VelkoraDefaultOKPopupView::kDestructiveFace)) << "blocking";
    EXPECT_NE(screen->badUserPopup()->messageLable()->text().find("Mira O."), std::string::npos);
    screen->popupOkTapped();
    EXPECT_TRUE(screen->velkoraUser()->isBlockedByCurrentUser());
    EXPECT_EQ(toastShowing(), "User blocked");
    ASSERT_TRUE(waitFor([&] { return svc.relation(kApp, me_, id, "b") == std::optional<bool>(true); }));
    // Past two seconds, so the "User blocked" notice must have gone.
    loop().advance(2.1);
    EXPECT_EQ(toastShowing(), "") << "the notice goes after two seconds";
    // Once blocked, the first choice reads "Unblock User".
    EXPECT_EQ(sheetTitles(), (std::vector<std::string>{"Unblock User", "Report User", "Cancel"}));

    choose(1);
    EXPECT_TRUE(yesWears(VelkoraDefaultOKPopupView::kDestructiveFace)) << "reporting";
    screen->popupOkTapped();
    EXPECT_TRUE(screen->velkoraUser()->isReportedByCurrentUser());
    ASSERT_TRUE(waitFor([&] { return svc.relation(kApp, me_, id, "r") == std::optional<bool>(true); }));

    // A second block from the same screen unblocks; a second report withdraws it.
    choose(1);
    EXPECT_TRUE(yesWears(VelkoraDefaultOKPopupView::kPositiveFace)) << "withdrawing the report";
    // Closes the question without confirming, so the report stays in place.
    screen->badUserPopup()->close();
    choose(0);
    EXPECT_TRUE(yesWears(VelkoraDefaultOKPopupView::kPositiveFace)) << "unblocking";
    screen->popupOkTapped();
    EXPECT_FALSE(screen->velkoraUser()->isBlockedByCurrentUser());
    ASSERT_TRUE(waitFor([&] { return svc.relation(kApp, me_, id, "b") == std::optional<bool>(false); }));
    settleScreen();
    // Block, report and unblock each sent a setUserRelation.
    EXPECT_GE(count("setUserRelation"), 3u);
}

TEST_F(OtherUserProfileTest, PictureOnATablet) {
    becomeTablet();
    startSignedIn();
    auto screen = open(foundation::Value(seededUser()));
    ASSERT_TRUE(screen);
    // Follow and Chat share the header's row as on the phone: Follow from the column's start margin, Chat to
    // its end margin, alike in width, a small gap between them.
    const ui::Rect follow = screen->followButton()->frame(), chat = screen->chatButton()->frame();
    // Follow and Unfollow occupy the same frame, so switching between them does not move the row.
    EXPECT_EQ(screen->unfollowButton()->frame(), follow);
    const ui::View& header = drawnColumnOf(*screen->followButton());
    expectDrawnAtTabletSize(header);
    expectOnColumnMargins(*screen->followButton(), header, ColumnEdge::Start, "Follow");
    expectOnColumnMargins(*screen->chatButton(), header, ColumnEdge::End, "Chat");
    EXPECT_NEAR(follow.width(), chat.width(), 1);
    EXPECT_GT(chat.minX(), follow.maxX());
    EXPECT_LE(chat.minX() - follow.maxX(), 24);
    // The counts stand together too: the last within 300 points of the first.
    EXPECT_LE(screen->numFollowingLabel()->frame().maxX() - screen->numPostsLabel()->frame().minX(), 300);
    expectLooksLike("other_profile_tablet");
    // The profile and its posts keep a readable column in the middle: the "..." stands near the name, and
    // the posts are measured for the column they show in.
    auto inWindow = [](const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
    const ui::Rect posts = inWindow(*screen->postsTable());
    EXPECT_LE(posts.width(), 641);
    // The posts column is at most 641 points wide, centred at x 384 within a point.
    EXPECT_NEAR(posts.midX(), 384, 1);
    const ui::View& column = drawnColumnOf(*screen->postsTable());
    expectDrawnAtTabletSize(column);
    EXPECT_LE(inColumn(*screen->badUserButton(), column).maxX() - inColumn(*screen->userNameLabel(), column).minX(),
              420);
    // The feed cells' width for this orientation equals the posts table's width, so rows are
    // measured for the column they are shown in.
    EXPECT_EQ(VelkoraFeedCell::widthAdjustedForInterfaceOrientation(true), screen->postsTable()->bounds().width());
}

// getSortedActivities merges posts and likes. Any item whose sender, other user or liker is named
// only by blanks is dropped. Of 100, 300, 300, 400, 200 and 350, 360, this drops the post sent by
// the blank user, the post about him and his like at 360, leaving 400, 350, 200, 100.
TEST(OtherUserProfilePosts, AnonymousItemsAreDroppedAndTheRestComeNewestFirst) {
    auto user = [](const std::string& name) {
        auto u = std::make_shared<VelkoraUserInternal>();
        u->setFirstName(name);
        return u;
    };
    auto post = [&](const char* text, double time, VelkoraUserPtr sender, VelkoraUserPtr other = nullptr) {
        auto m = std::make_shared<VelkoraFeedMessage>();
        m->setMessage(std::string(text));
        m->setTime(time);
        m->setSender(std::move(sender));
        m->setOtherUser(std::move(other));
        return foundation::Value::object(m);
    };
    auto like = [&](double time, VelkoraUserPtr liker) {
        auto l = std::make_shared<VelkoraLikeObject>();
        l->setTime(time);
        l->setUsers({std::move(liker)});
        return foundation::Value::object(l);
    };
    auto ana = user("Ana"), nobody = user("  ");
    foundation::Array messages{post("old", 100, ana), post("by nobody", 300, nobody),
                               post("about nobody", 300, ana, nobody), post("new", 400, ana),
                               post("about Ana", 200, ana, ana)};
    foundation::Array likes{like(350, ana), like(360, nobody)};
    auto items = Profile::getSortedActivities(foundation::Value(messages), foundation::Value(likes));
    std::vector<double> times;
    for (const auto& i : items)
        times.push_back(i->getActivityTime().value_or(-1));
    EXPECT_EQ(times, (std::vector<double>{400, 350, 200, 100}));
}

// One's own entry, however it is reached (a list's row, the leaderboard, a chat room, or a profile left
// open while the device logs in to that very account), never offers to follow, chat with, block or report
// oneself; logging out again offers them back.
TEST_F(OtherUserProfileTest, OnesOwnEntryOffersNothingOneDoesToOneself) {
    startNewUser();
    // The device user's id is kept so that Mira's signed-up account can be checked to be a
    // different user.
    const std::string device = *VelkoraServerClientAgent::instance().userId();
    loadMyData();
    ASSERT_TRUE(accounts::signUp("mira@example.org", "Mira Okafor"));
    const std::string mira = *VelkoraServerClientAgent::instance().userId();
    ASSERT_NE(mira, device);
    ASSERT_TRUE(accounts::logOut());

    // Logged out, Mira is another user, so Follow and Chat are offered on her profile.
    auto screen = open(foundation::Value(mira));
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->followButton()->isHidden());
    EXPECT_FALSE(screen->chatButton()->isHidden());

    ASSERT_TRUE(accounts::logIn("mira@example.org"));
    ASSERT_EQ(*VelkoraServerClientAgent::instance().userId(), mira);
    settleScreen();
    for (const auto& button : {screen->followButton(), screen->unfollowButton(), screen->chatButton(),
                               screen->badUserButton()})
        EXPECT_TRUE(button->isHidden()) << "nothing one does to oneself is offered";
    svc.clearRequests();
    const size_t windows = ui::Application::instance().windows().size();
    const size_t screens = nav_->viewControllers().size();
    // Fires each action directly even though the buttons are hidden. No follow request, no pushed
    // chat and no new window may result.
    for (const auto& button : {screen->followButton(), screen->chatButton(), screen->badUserButton()})
        button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settleScreen();
    EXPECT_EQ(count("favoriteAdd"), 0u) << "no follow of oneself";
    EXPECT_EQ(nav_->viewControllers().size(), screens) << "no chat with oneself";
    EXPECT_EQ(ui::Application::instance().windows().size(), windows) << "no block or report of oneself";

    // Reached from a list's row with the user object, or by id: the own profile.
    for (const auto& object :
         {foundation::Value::object(VelkoraAgentInternal::instance().velkoraUser()), foundation::Value(mira)}) {
        auto own = VelkoraScreenRegistry::instance().makeScreen(
            "profile", foundation::Value(foundation::Dictionary{{"object1", object}}));
        ASSERT_TRUE(own);
        EXPECT_EQ(std::string(own->className()), "VelkoraUserProfileViewController");
    }

    // Logging out again makes Mira another user, so Follow and Chat return.
    ASSERT_TRUE(accounts::logOut());
    settleScreen();
    EXPECT_FALSE(screen->followButton()->isHidden());
    EXPECT_FALSE(screen->chatButton()->isHidden());
}

} // namespace

TEST_F(OtherUserProfileTest, ItsRowsOfferNoSecondFollowOfItsOwnUserAndOthersFollowTitlesClearOfTheirEnds) {
    startSignedIn();
    const std::string mira = seededUser();
    service::UserFields tomasFields;
    tomasFields.firstName = "Tomas";
    tomasFields.lastName = "Berg";
    const std::string tomas = svc.createUser(kApp, tomasFields);
    // Gives Mira a type 2 item ten minutes old and a type 1 item, naming Tomas, five minutes old.
    service::Service::FeedItemFields joined;
    joined.messageType = 2;
    joined.secondsAgo = 600;
    svc.addFeedItem(kApp, mira, joined);
    service::Service::FeedItemFields followed;
    followed.messageType = 1;
    followed.otherUserId = tomas;
    followed.secondsAgo = 300;
    svc.addFeedItem(kApp, mira, followed);
    auto screen = open(foundation::Value(mira));
    ASSERT_TRUE(screen);
    window_->layoutIfNeeded();
    int joinedRows = 0, followRows = 0;
    for (int row = 0; row < screen->postsTable()->numberOfRowsInSection(0); ++row) {
        auto cell = std::dynamic_pointer_cast<VelkoraFeedTableCell>(
            screen->postsTable()->cellForRowAtIndexPath(ui::IndexPath::of(row, 0)));
        // Skips rows that are not feed cells or carry no message.
        if (!cell || !cell->theMessage()) continue;
        cell->layoutIfNeeded();
        if (cell->theMessage()->messageType() == 2) {
            ++joinedRows;
            // Mira's own profile has its Follow button; her "joined" row offers none.
            EXPECT_TRUE(cell->actionView()->isHidden());
        } else if (cell->theMessage()->messageType() == 1) {
            ++followRows;
            ASSERT_FALSE(cell->actionView()->isHidden());
            auto& button = *cell->actionButton();
            button.layoutIfNeeded();
            const ui::Rect title = button.titleLabel()->frame();
            // The action button's title keeps at least 8 points from each end, with half a point
            // of rounding allowed.
            EXPECT_GE(title.minX(), 8 - 0.5) << button.currentTitle();
            EXPECT_LE(title.maxX(), button.bounds().width() - 8 + 0.5) << button.currentTitle();
        }
    }
    // Exactly one row of each type must have been found, so the checks above did run.
    EXPECT_EQ(joinedRows, 1);
    EXPECT_EQ(followRows, 1);
}

} // namespace velkora::testing
