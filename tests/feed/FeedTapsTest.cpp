// What a tap in a feed row does: the kind of each item, profiles and topics by the registry (one's own
// entries and topic -1 open nothing), a follow that the service announces in the feed and that redraws
// every row of that user, the host's actions, the share popup and its e-mail, and one closable player.
#include "FeedFixture.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraChatRoomsComment.h"
#include "feed/VelkoraFeedActivityCell.h"
#include "feed/VelkoraFeedLikeActivityCell.h"
#include "feed/VelkoraFeedLikeImageCell.h"
#include "feed/VelkoraFeedLikeTopicCell.h"
#include "feed/VelkoraFeedLikeTopicImageCell.h"
#include "feed/VelkoraFeedTableCell.h"
#include "platform/services/Device.h"
#include "platform/services/MailOutbox.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "session/VelkoraKitObjects.h"
#include "support/Taps.h"
#include "support/Toasts.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// Builds a like of the given type. It attaches a chat-rooms comment only when a content type is
// passed, so a COMMENT like made without one has no comment at all.
VelkoraActivityPtr likeOf(int32_t type, std::optional<std::string> commentType = std::nullopt) {
    auto like = std::make_shared<VelkoraLikeObject>();
    like->setType(type);
    if (commentType) {
        auto comment = std::make_shared<VelkoraChatRoomsComment>();
        comment->setContentType(*commentType);
        like->setChatRoomsComment(comment);
    }
    return like;
}

// Builds a feed message with only its message type set; sender, topic and other user stay as a
// fresh message has them.
VelkoraActivityPtr postOf(int32_t messageType) {
    auto post = std::make_shared<VelkoraFeedMessage>();
    post->setMessageType(messageType);
    return post;
}

// Message types 1 to 3 map to kind 1, and 0 and 4 to kind 2. A POST like is kind 3 and a TOPIC
// like kind 5. NONE, IMAGE, VIDEO, OTHER and an unknown 99 all fall to kind 4. A COMMENT like is
// kind 6 unless its comment's content type is exactly lowercase "image", which gives 7; "Image"
// and an absent comment stay at 6, so the match is case-sensitive.
TEST(FeedKinds, EachItemGetsItsKind) {
    const std::pair<VelkoraActivityPtr, int> cases[] = {
        {postOf(1), 1},
        {postOf(2), 1},
        {postOf(3), 1},
        {postOf(0), 2},
        {postOf(4), 2},
        {likeOf(VelkoraLikeObject::POST), 3},
        {likeOf(VelkoraLikeObject::NONE), 4},
        {likeOf(VelkoraLikeObject::IMAGE), 4},
        {likeOf(VelkoraLikeObject::VIDEO), 4},
        {likeOf(VelkoraLikeObject::OTHER), 4},
        {likeOf(99), 4},
        {likeOf(VelkoraLikeObject::TOPIC), 5},
        {likeOf(VelkoraLikeObject::COMMENT, "text/plain"), 6},
        {likeOf(VelkoraLikeObject::COMMENT, "Image"), 6},
        {likeOf(VelkoraLikeObject::COMMENT), 6},
        {likeOf(VelkoraLikeObject::COMMENT, "image"), 7},
    };
    // Each failure streams the item's activity id, so a wrong kind can be told apart from the
    // other cases in the output.
    for (const auto& [item, kind] : cases)
        EXPECT_EQ(VelkoraFeedTableController::feedCellTypeForActivity(*item), kind) << item->activityId();
}

// Fixture over FeedScreenTest that swaps the profile, topic and full-screen image screens for
// recorders. Each tap's effect is then read as an entry in opened, not as a real screen.
class FeedTapsTest : public FeedScreenTest {
protected:
    void SetUp() override {
        FeedScreenTest::SetUp();
        // Screens of other folders stand in as plain screens that say what they were opened with.
        for (const char* name : {"profile", "blogTopic", "fullScreenImage"})
            VelkoraScreenRegistry::instance().registerScreen(name, [this, name](const foundation::Value& arguments) {
                opened.emplace_back(name, arguments);
                return ui::ViewController::create();
            });
    }
    // The shown cell of an item of a kind (scrolled to it).
    template <class Cell> std::shared_ptr<Cell> cellOfKind(const std::shared_ptr<Screen>& screen, int kind) {
        // Walks the screen's items in order and takes the first of the kind. The row is scrolled
        // to the top and the window laid out so the table holds a shown cell for it. The result is
        // nullptr when no item has the kind or the cell is not of class Cell; callers catch that
        // with ASSERT_TRUE.
        const auto& items = screen->getMessagesAndLikes();
        for (size_t row = 0; row < items.size(); ++row) {
            if (VelkoraFeedTableController::feedCellTypeForActivity(*items[row]) != kind) continue;
            screen->feedTable()->scrollToRowAtIndexPath(ui::IndexPath::of(static_cast<int>(row), 0),
                                                        ui::TableViewScrollPosition::Top, false);
            window_->layoutIfNeeded();
            return std::dynamic_pointer_cast<Cell>(
                screen->feedTable()->cellForRowAtIndexPath(ui::IndexPath::of(static_cast<int>(row), 0)));
        }
        return nullptr;
    }
    // A profile is opened with either a user object or a plain id text under "object1", and this
    // reads both into a user id. An empty string comes back when neither yields one, so comparing
    // it with a real id then fails.
    static std::string object1Id(const foundation::Value& arguments) {
        const auto& o = arguments["object1"];
        if (auto user = o.asObject<VelkoraUserInternal>()) return user->userId().value_or("");
        return o.toText().value_or("");
    }

    std::vector<std::pair<std::string, foundation::Value>> opened;
};

TEST_F(FeedTapsTest, ProfilesAndTopicsOpenThroughTheRegistryButOnesOwnAndTopicMinusOneDoNot) {
    auto screen = openEveryKind();
    ASSERT_TRUE(screen);
    auto controller = screen->tableController();
    auto activity = cellOfKind<VelkoraFeedActivityCell>(screen, 2);
    ASSERT_TRUE(activity);
    controller->profileTapped(*activity);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "profile");
    EXPECT_EQ(object1Id(opened[0].second), author);
    EXPECT_EQ(nav_->viewControllers().size(), 2u) << "pushed on the screen's stack";

    // One's own post opens nothing.
    auto mine = std::dynamic_pointer_cast<VelkoraFeedMessage>(postOf(0));
    // The sender is made the signed-in user, so the profile tap that follows must leave opened at
    // one entry.
    mine->setSender(VelkoraAgentInternal::instance().velkoraUser());
    // updateData rebinds the same cell to the new item, so the tap reads the new sender without
    // scrolling again.
    activity->updateData(mine);
    controller->profileTapped(*activity);
    EXPECT_EQ(opened.size(), 1u);

    auto topic = cellOfKind<VelkoraFeedLikeTopicCell>(screen, 5);
    ASSERT_TRUE(topic);
    controller->topicTapped(*topic);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].first, "blogTopic");
    // The topic screen receives the topic id as text, so topicWithPhoto is compared after being
    // turned into a string.
    EXPECT_EQ(opened[1].second["object1"].toText(), std::optional<std::string>(std::to_string(topicWithPhoto)));

    auto simple = cellOfKind<VelkoraFeedTableCell>(screen, 1);
    ASSERT_TRUE(simple);
    auto noTopic = std::dynamic_pointer_cast<VelkoraFeedMessage>(postOf(3));
    // The sender is copied from the row's shown message, so the topic id is the only thing
    // separating this row from one that would open.
    noTopic->setTopicId(-1);
    noTopic->setSender(simple->theMessage()->sender());
    simple->updateData(noTopic);
    controller->topicTapped(*simple);
    EXPECT_EQ(opened.size(), 2u) << "topic -1 opens nothing";
}

TEST_F(FeedTapsTest, AFollowIsAnnouncedInTheFeedAndRedrawsEveryRowOfThatUser) {
    auto screen = openEveryKind();
    ASSERT_TRUE(screen);
    // Two rows about a user not followed yet.
    const std::string kim = user("Kim", "Berg");
    // One item from each of two senders, both naming the same not-yet-followed user, gives two
    // rows about that user.
    for (const auto& who : {liker, author}) {
        service::Service::FeedItemFields f;
        f.messageType = 1;
        f.otherUserId = kim;
        svc.addFeedItem(kApp, who, f);
    }
    // Advances the loop until the feed holds at least nine items, which the test takes as both new
    // rows having arrived.
    ASSERT_TRUE(waitAdvancing([&] { return screen->getMessagesAndLikes().size() >= 9; }, 120));
    ASSERT_TRUE(listSettled(screen));
    std::vector<std::shared_ptr<VelkoraFeedTableCell>> aboutKim;
    // Only visible cells are searched, so both new rows must be on screen; the assertion of
    // exactly two guards that.
    for (const auto& cell : screen->feedTable()->visibleCells())
        if (auto simple = std::dynamic_pointer_cast<VelkoraFeedTableCell>(cell))
            if (simple->theMessage()->otherUser() && simple->theMessage()->otherUser()->userId() == std::optional(kim))
                aboutKim.push_back(simple);
    ASSERT_EQ(aboutKim.size(), 2u);
    // Before the follow, each row about the user shows its follow (action) button.
    for (const auto& cell : aboutKim)
        EXPECT_FALSE(cell->actionButton()->isHidden());

    // Clearing the recorded requests makes the favoriteAdd count start from zero for this tap.
    svc.clearRequests();
    screen->tableController()->actionTapped(*aboutKim[0]);
    ASSERT_TRUE(waitForRequests("favoriteAdd", 1));
    EXPECT_EQ(param(svc.requestsFor("favoriteAdd")[0], "otherUserId"), kim);
    EXPECT_TRUE(svc.isFollowing(kApp, me_, kim));
    // Three feed rows name the user: the two added above plus the one the service writes to
    // announce the follow.
    EXPECT_EQ(svc.rowCount("feed", "other_user_id", kim), 3) << "the service tells the follow in the feed";
    // A short advance lets the reply reach the screen and redraw the rows.
    loop().advance(0.1);
    // Both rows switch from follow to unfollow, including the row that was not tapped.
    for (const auto& cell : aboutKim) {
        EXPECT_TRUE(cell->actionButton()->isHidden()) << "every row of the user redraws";
        EXPECT_FALSE(cell->unfollowinButton()->isHidden());
    }
}

// A "joined" row names no other user: its unfollow is for the one who joined, as its follow is.
TEST_F(FeedTapsTest, UnfollowOnAJoinedRowUnfollowsTheOneWhoJoined) {
    auto screen = openEveryKind();
    ASSERT_TRUE(screen);
    auto simple = cellOfKind<VelkoraFeedTableCell>(screen, 1);
    ASSERT_TRUE(simple);
    // The row's own item becomes a "joined" one (its sender, followed, is the one who joined), so the row
    // stays so when the table binds its cells again.
    auto joined = simple->theMessage();
    ASSERT_TRUE(joined);
    // Type 2 makes the item a joined one. The row's own message object is changed, not a copy, so
    // the state survives the table binding its cells again.
    joined->setMessageType(2);
    ASSERT_EQ(joined->sender()->userId(), std::optional(liker));
    // The sender is marked followed, so the row shows its unfollow button instead of its follow
    // button.
    joined->sender()->setIsFavorite(true);
    simple->updateData(joined);
    ASSERT_FALSE(simple->unfollowinButton()->isHidden());

    svc.clearRequests();
    // The button's control event is fired directly instead of calling the controller, which also
    // covers the cell's own wiring.
    simple->unfollowinButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitForRequests("favoriteRemove", 1));
    // The unfollow goes to the row's sender, liker, because a joined row names no other user.
    EXPECT_EQ(param(svc.requestsFor("favoriteRemove")[0], "otherUserId"), liker);
    EXPECT_FALSE(svc.isFollowing(kApp, me_, liker));
    // The row redraws once the reply is in, which the service's receipt of the request does not promise.
    EXPECT_TRUE(waitFor([&] { return simple->unfollowinButton()->isHidden(); })) << "the row redraws";
    // After the redraw the follow button is back, visible and enabled.
    EXPECT_FALSE(simple->actionButton()->isHidden());
    EXPECT_TRUE(simple->actionButton()->isEnabled());
}

// The poster's line of a liked post opens the post's author; the liker's own line opens the liker.
TEST_F(FeedTapsTest, ALikedPostsPosterIsItsAuthor) {
    auto screen = openEveryKind();
    ASSERT_TRUE(screen);
    auto likedPost = cellOfKind<VelkoraFeedLikeActivityCell>(screen, 3);
    ASSERT_TRUE(likedPost);
    auto controller = screen->tableController();
    // The poster tap comes first, so opened[0] must be the post's author and opened[1] the liker
    // from the profile tap.
    controller->posterProfileTapped(*likedPost);
    controller->profileTapped(*likedPost);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(object1Id(opened[0].second), author);
    EXPECT_EQ(object1Id(opened[1].second), liker);
}

// Host action handler that counts its calls and claims every action as handled by returning true.
struct YesHandler : VelkoraActivityActionHandler {
    int asked = 0;
    bool handleActionOfActivity(ui::TableViewCell&, ui::ViewController*) override {
        ++asked;
        return true;
    }
};

TEST_F(FeedTapsTest, TheHostHearsOfActionsTheKitDoesNotHandle) {
    auto screen = openEveryKind();
    ASSERT_TRUE(screen);
    std::vector<std::string> actions;
    foundation::NotificationObserver observer(
        VelkoraFeedTableController::kActionTappedNotification, nullptr,
        [&](const foundation::Notification& n) { actions.push_back(n.userInfo["action"].textOr("<none>")); });
    auto activityCell = cellOfKind<VelkoraFeedActivityCell>(screen, 2);
    ASSERT_TRUE(activityCell);
    // With no handler registered, the tap reaches the host as a notification carrying the kind-2
    // row's action, "quiz-7".
    screen->tableController()->activityActionTapped(*activityCell);
    EXPECT_EQ(actions, (std::vector<std::string>{"quiz-7"}));

    auto handler = std::make_shared<YesHandler>();
    // Registers the handler under the kit's action-manager name, so the same tap now goes to
    // YesHandler first.
    VelkoraScreenRegistry::instance().registerObject<VelkoraActivityActionHandler>(
        VelkoraKitObjectNames::kActivityActionManager, [handler](const foundation::Value&) { return handler; });
    screen->tableController()->activityActionTapped(*activityCell);
    EXPECT_EQ(handler->asked, 1);
    // The handler returned true, so no second notification was posted.
    EXPECT_EQ(actions.size(), 1u) << "a handled action stays in the kit";
}

// The share popup's button of that title, as the person sees it.
std::shared_ptr<ui::Button> sharePopupButton(const ui::View& popup, const std::string& title) {
    for (const auto& v : popup.subviews()) {
        if (auto b = std::dynamic_pointer_cast<ui::Button>(v); b && b->currentTitle() == title) return b;
        if (auto inner = sharePopupButton(*v, title)) return inner;
    }
    return nullptr;
}

TEST_F(FeedTapsTest, SharePopupAndEmailWithAndWithoutAnAccount) {
    auto screen = openEveryKind();
    ASSERT_TRUE(screen);
    auto image = cellOfKind<VelkoraFeedLikeImageCell>(screen, 4);
    ASSERT_TRUE(image && image->shareButton());
    // The tap helper sits inside ASSERT_NO_FATAL_FAILURE, so a fatal failure inside it stops the
    // test here.
    ASSERT_NO_FATAL_FAILURE(tapView(*image->shareButton()));
    EXPECT_FALSE(screen->shareView()->isHidden());
    EXPECT_FALSE(screen->feedTable()->isUserInteractionEnabled());
    // Pictures must be loaded before the screenshot comparison, or the image cell would differ
    // from the stored look.
    ASSERT_TRUE(picturesLoaded());
    expectLooksLike("feed_share_popup");
    // The screen behind the popup, bar included, is shaded and takes no tap: the back button is out of reach,
    // the popup's own buttons are not.
    auto root = screen->view();
    // Centre of the back button in root coordinates. While the shade covers the screen, a hit test
    // there must not land in the back button.
    const auto backAt = screen->backButton()->convertRectToView(screen->backButton()->bounds(), root.get()).center();
    EXPECT_FALSE(root->hitTest(backAt)->isDescendantOfView(screen->backButton().get()));
    // The popup's centre, by contrast, must hit a view inside the popup.
    const auto popupAt = screen->shareView()->convertRectToView(screen->shareView()->bounds(), root.get()).center();
    EXPECT_TRUE(root->hitTest(popupAt)->isDescendantOfView(screen->shareView().get()));

    auto facebook = sharePopupButton(*screen->shareView(), "Facebook");
    auto email = sharePopupButton(*screen->shareView(), "E-mail");
    auto close = sharePopupButton(*screen->shareView(), "Close");
    ASSERT_TRUE(facebook && email && close);

    // Each choice closes the popup, whatever follows it, and the feed takes touches again.
    auto reopen = [&] {
        ASSERT_NO_FATAL_FAILURE(tapView(*image->shareButton()));
        ASSERT_FALSE(screen->shareView()->isHidden());
    };
    // Closed means three things: popup hidden, table taking touches, and the back button reachable
    // by hit test again.
    auto expectClosed = [&] {
        EXPECT_TRUE(screen->shareView()->isHidden());
        EXPECT_TRUE(screen->feedTable()->isUserInteractionEnabled());
        EXPECT_TRUE(root->hitTest(backAt)->isDescendantOfView(screen->backButton().get()))
            << "the shade went with the popup";
    };

    // The host named no Facebook application: the popup's Facebook says so instead of doing nothing.
    ASSERT_NO_FATAL_FAILURE(tapView(*facebook));
    EXPECT_EQ(toastShowing(), "Sharing on Facebook is not available in this app.");
    expectClosed();
    // Advancing lets this toast pass, so the next check reads a fresh one.
    loop().advance(10);

    // No mail account: no composer opens, and the person is told why.
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_NO_FATAL_FAILURE(tapView(*email));
    // Neither the navigation controller nor the screen presents anything.
    EXPECT_FALSE(nav_->presentedViewController());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(toastShowing(), "There is no mail account on this device to send from. Add one in the device's "
                              "settings, then try again.");
    expectClosed();
    loop().advance(10);

    // Gives the device a mail account; from here on E-mail opens a composer.
    services::Device::instance().update([](services::DeviceProfile& p) { p.mailAccount = "vera@mail.example"; });
    // Draining the log first means only events logged after this point are searched below.
    VelkoraLogEventsManager::instance().takeLoggedEvents();
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_NO_FATAL_FAILURE(tapView(*email));
    // The popup is already closed at the tap; the composer only appears after the advance.
    expectClosed();
    loop().advance(1);
    auto composer = std::dynamic_pointer_cast<ui::MailComposeViewController>(
        nav_->presentedViewController() ? nav_->presentedViewController() : screen->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().subject, "Look at this");
    EXPECT_EQ(composer->message().body, picture);
    // Send stays disabled while the message has no recipient.
    EXPECT_FALSE(composer->actionButton()->isEnabled()) << "nobody to send it to yet";
    // The person types whom to send it to on the sheet's To: row, and sends.
    ASSERT_TRUE(composer->editableField());
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*composer->editableField()));
    ASSERT_TRUE(composer->editableField()->isFirstResponder());
    // The text goes to the first responder, the To: field, and fills the message's recipient list.
    ASSERT_TRUE(ui::KeyInput::instance().insertText("friend@mail.example"));
    EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{"friend@mail.example"});
    EXPECT_TRUE(composer->actionButton()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(tapView(*composer->actionButton()));
    bool logged = false;
    // rfind at position 0 is a prefix test: any event starting with "feed-shared;email;" counts.
    for (const auto& event : VelkoraLogEventsManager::instance().takeLoggedEvents())
        logged |= event.rfind("feed-shared;email;", 0) == 0;
    EXPECT_TRUE(logged);
    loop().advance(1);
    // After sending and a second's advance, nothing is presented any more.
    EXPECT_FALSE(nav_->presentedViewController());

    // A tap outside the popup closes it, as it closes the kit's other popups; Close does too.
    ASSERT_NO_FATAL_FAILURE(reopen());
    // The back button lies outside the popup, so this tap only closes the popup; expectClosed then
    // finds the back button reachable.
    ASSERT_NO_FATAL_FAILURE(tapView(*screen->backButton()));
    expectClosed();
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_NO_FATAL_FAILURE(tapView(*close));
    expectClosed();
}

// The host takes the feed away while the mail form its share popup opened shows, a recipient typed: the
// form goes with the feed, nothing is sent, and nothing is left over the host's screen answering nobody.
TEST_F(FeedTapsTest, TheMailFormGoesWithTheFeedTheHostTakesAway) {
    auto screen = openEveryKind();
    ASSERT_TRUE(screen);
    services::Device::instance().update([](services::DeviceProfile& p) { p.mailAccount = "vera@mail.example"; });
    auto image = cellOfKind<VelkoraFeedLikeImageCell>(screen, 4);
    ASSERT_TRUE(image && image->shareButton());
    ASSERT_NO_FATAL_FAILURE(tapView(*image->shareButton()));
    auto email = sharePopupButton(*screen->shareView(), "E-mail");
    ASSERT_TRUE(email);
    ASSERT_NO_FATAL_FAILURE(tapView(*email));
    loop().advance(1);
    auto composer = std::dynamic_pointer_cast<ui::MailComposeViewController>(
        nav_->presentedViewController() ? nav_->presentedViewController() : screen->presentedViewController());
    ASSERT_TRUE(composer && composer->editableField());
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*composer->editableField()));
    ASSERT_TRUE(ui::KeyInput::instance().insertText("friend@mail.example"));
    // Weak pointers let the test check later whether anything still holds the form or the feed.
    std::weak_ptr<ui::MailComposeViewController> form = composer;
    std::weak_ptr<Screen> feed = screen;
    // The outbox size is taken before teardown, so the check compares against this count.
    const size_t sent = services::MailOutbox::instance().sent().size();
    // Every strong reference the test holds is dropped, the fixture's screen_ included, so only
    // the kit could keep the form or the feed alive.
    composer.reset();
    image.reset();
    email.reset();
    screen.reset();
    screen_.reset();
    // Replacing the stack with a plain controller is how the host takes the feed away.
    nav_->setViewControllers({std::make_shared<ui::ViewController>()}, false);
    loop().advance(2);
    EXPECT_FALSE(nav_->presentedViewController()) << "the mail form stays over the host's screen";
    EXPECT_TRUE(form.expired()) << "the mail form is still held";
    EXPECT_TRUE(feed.expired()) << "the feed the host took away is still held";
    EXPECT_EQ(services::MailOutbox::instance().sent().size(), sent) << "a mail went that nobody sent";
}

TEST_F(FeedTapsTest, OnlyWebVideosPlayInOneClosablePlayer) {
    auto screen = openEveryKind();
    ASSERT_TRUE(screen);
    auto controller = screen->tableController();
    auto image = cellOfKind<VelkoraFeedLikeImageCell>(screen, 4);
    ASSERT_TRUE(image);
    auto video = std::make_shared<VelkoraLikeObject>();
    video->setType(VelkoraLikeObject::VIDEO);
    // None of these three addresses may produce a player; each failure names the address it came
    // from.
    for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "ftp://h.example/v.mp4"}) {
        video->setData(std::string(address));
        image->updateData(video);
        controller->playTapped(*image);
        EXPECT_FALSE(controller->playerView()) << address;
    }
    // An address under the test service's base URL, which does play.
    video->setData(svc.baseUrl() + "/pictures/feed/lake.png");
    image->updateData(video);
    // Tapping twice must still leave one player, so the count of matching subviews below is one.
    controller->playTapped(*image);
    controller->playTapped(*image);
    ASSERT_TRUE(controller->playerView());
    size_t players = 0;
    for (const auto& v : screen->view()->subviews())
        if (v == controller->playerView()) ++players;
    EXPECT_EQ(players, 1u);
    // The player is added straight onto the screen's root view.
    EXPECT_EQ(controller->playerView()->superview(), screen->view().get());
    // Its close button, then the screen going away, each leave no player.
    for (const auto& v : controller->playerView()->subviews())
        if (auto button = std::dynamic_pointer_cast<ui::Button>(v))
            button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(controller->playerView());
    controller->playTapped(*image);
    ASSERT_TRUE(controller->playerView());
    // The screen going away removes the player as well.
    screen->viewWillDisappear(false);
    EXPECT_FALSE(controller->playerView());
    // Lets pending work finish before the fixture tears down.
    settleScreen();
}

} // namespace

namespace {

TEST_F(FeedTapsTest, AnAnonymousFollowAsksToSignInFirstAndFollowsOnceSignedIn) {
    // Starts a fresh anonymous user and loads its data; me_ takes that user's id.
    startNewUser();
    me_ = *VelkoraServerClientAgent::instance().userId();
    loadMyData();
    ASSERT_TRUE(VelkoraAgentInternal::instance().velkoraUser()->isAnonymous());
    seedEveryKind();
    // Seeds every kind of item and loads the repository before the feed opens by its feature name.
    loadRepository(5);
    auto screen = openFeature("feed");
    ASSERT_TRUE(screen && listSettled(screen));
    auto simple = cellOfKind<VelkoraFeedTableCell>(screen, 1);
    ASSERT_TRUE(simple);
    svc.clearRequests();
    auto controller = screen->tableController();
    // While anonymous, a follow tap starts the sign-in helper instead of sending a request.
    controller->actionTapped(*simple);
    EXPECT_TRUE(controller->signinHelper());
    // Settling first proves no favoriteAdd goes out while the person is not signed in.
    settleScreen();
    EXPECT_EQ(count("favoriteAdd"), 0u) << "nothing is sent before signing in";
    // Signing in resumes the held follow, which goes to the tapped row's user, author.
    controller->didSignin();
    ASSERT_TRUE(waitForRequests("favoriteAdd", 1));
    EXPECT_EQ(param(svc.requestsFor("favoriteAdd")[0], "otherUserId"), author);
}

} // namespace

// A topic the chat rooms know has its new-comments mark cleared before its screen is made, from every kind
// of row that names a topic; one they do not know opens all the same, with no mark touched.
TEST_F(FeedTapsTest, AKnownTopicIsMarkedViewedBeforeItOpens) {
    auto screen = openEveryKind();
    ASSERT_TRUE(screen);
    auto& topics = VelkoraChatRoomsTopicsRepository::instance();
    // The repository must finish loading before its flags reflect the server.
    ASSERT_TRUE(waitFor([&] { return topics.didFinishLoading(); }));
    ASSERT_TRUE(settle());
    const std::string other = user("Otto", "Other");
    // Another user's comments on both topics give each of them the new-comments flag.
    svc.addTopicComment(kApp, topicPlain, other, "Still here?");
    svc.addTopicComment(kApp, topicWithPhoto, other, "Lovely light");
    // Counts update polls first, forces one, and waits for that one to be recorded before checking
    // the flags.
    const size_t polls = count("update");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", polls + 1));
    ASSERT_TRUE(waitFor([&] {
        return topics.isTopicCommentsFlagOn(int32_t(topicPlain)) &&
               topics.isTopicCommentsFlagOn(int32_t(topicWithPhoto));
    }));

    // What the topic's mark was when its screen was made.
    std::vector<bool> markedWhenOpened;
    VelkoraScreenRegistry::instance().registerScreen("blogTopic", [&](const foundation::Value& arguments) {
        opened.emplace_back("blogTopic", arguments);
        // The topic id is read as int32, or -1 when absent.
        markedWhenOpened.push_back(topics.isTopicCommentsFlagOn(int32_t(arguments["object1"].int32Or(-1))));
        return ui::ViewController::create();
    });
    std::vector<int32_t> viewed;
    // Only viewed notifications sent by the topics repository are collected.
    foundation::NotificationObserver viewedObserver(
        VelkoraChatRoomsTopicsRepository::kTopicCommentsViewedNotification, &topics,
        [&](const foundation::Notification& n) { viewed.push_back(n.userInfo["topicId"].int32Or(-1)); });

    auto controller = screen->tableController();
    auto comment = cellOfKind<VelkoraFeedLikeTopicCommentCell>(screen, 6);
    ASSERT_TRUE(comment);
    controller->topicTapped(*comment);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].second["object1"].int32Or(-1), int32_t(topicPlain));
    EXPECT_EQ(viewed, std::vector<int32_t>{int32_t(topicPlain)});
    // The other topic still carries its flag.
    EXPECT_TRUE(topics.isTopicCommentsFlagOn(int32_t(topicWithPhoto))) << "only the tapped topic is marked viewed";

    auto picture = cellOfKind<VelkoraFeedLikeTopicImageCell>(screen, 7);
    ASSERT_TRUE(picture);
    controller->topicTapped(*picture);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].second["object1"].int32Or(-1), int32_t(topicWithPhoto));
    EXPECT_EQ(viewed, (std::vector<int32_t>{int32_t(topicPlain), int32_t(topicWithPhoto)}));
    // Both flags were already off when each screen was made, so the mark is cleared before
    // creation.
    EXPECT_EQ(markedWhenOpened, (std::vector<bool>{false, false})) << "marked viewed before the screen is made";
    // With both topics viewed, no updated thread is left.
    EXPECT_EQ(topics.numUpdatedTopicThreads(), 0);

    // A comment on an object whose topic the rooms do not hold still opens it, by its id and object id.
    const int32_t unknown = int32_t(topicWithPhoto + topicPlain + 100);
    ASSERT_FALSE(topics.getTopicById(unknown));
    auto object = cellOfKind<VelkoraFeedLikeImageCell>(screen, 4);
    ASSERT_TRUE(object);
    // A comment tap passes a topic id and an object id, which reach the screen as object1 and
    // object2.
    controller->commentTapped(*object, unknown, "lake-7");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2].second["object1"].int32Or(-1), unknown);
    EXPECT_EQ(opened[2].second["object2"].toText(), std::optional<std::string>("lake-7"));
    // No viewed notification is sent for a topic the rooms do not hold.
    EXPECT_EQ(viewed.size(), 2u) << "no mark for a topic not held";
}
