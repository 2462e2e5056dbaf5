// Posting in a topic (text, stickers, photos), what a failed post leaves, the sign-in gate, deleting and
// flagging comments, the bar's panes and keyboard, leaving with text, and sharing by mail.
#include <algorithm>
#include <functional>

#include "ChatRoomsFixture.h"
#include "conversations/VelkoraEnhancedKeyboardView.h"
#include "data/VelkoraUtils.h"
#include "people/VelkoraEmailLoginViewController.h"
#include "people/VelkoraSocialEntryViewController.h"
#include "platform/services/Device.h"
#include "platform/services/MailOutbox.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "support/PopupDriver.h"
#include "support/Taps.h"
#include "support/Toasts.h"
#include "velkora/VelkoraUser.h"

namespace velkora::testing {
namespace {

std::shared_ptr<ui::Image> pictureOf(double width, double height) {
    auto context = ui::GraphicsContext::bitmap({width, height}, 1.0, true);
    context->setFillColor(ui::Color::fromHex("#3A7BD5"));
    context->fillRect({0, 0, width, height});
    context->setFillColor(ui::Color::fromHex("#FF9500"));
    context->fillRect({width / 4, height / 4, width / 2, height / 2});
    return context->makeImage();
}

class ChatRoomsPostingTest : public ChatRoomsTest {
protected:
    void SetUp() override {
        ChatRoomsTest::SetUp();
        topicId_ = svc.addTopic(kApp, "Room", "<p>Talk</p>");
        other_ = otherUser("Otto", "Other");
    }
    std::shared_ptr<VelkoraChatRoomsTopicViewController> openSignedIn(size_t comments = 0) {
        startSignedIn();
        loadTopics();
        auto screen = openTopic(topicId_);
        EXPECT_TRUE(topicShown(screen, comments));
        return screen;
    }
    std::vector<std::string> serviceTexts() {
        std::vector<std::string> texts;
        for (const auto& row : svc.selectRows("SELECT text FROM topic_comments WHERE topic_id = ? AND deleted = 0 "
                                              "ORDER BY id",
                                              {std::to_string(topicId_)}))
            texts.push_back(row[0]);
        return texts;
    }
    // The comments whose rows stand out as marked.
    static std::vector<int64_t> markedComments(VelkoraChatRoomsTopicViewController& screen) {
        std::vector<int64_t> ids;
        for (const auto& c : screen.commentsTableView()->visibleCells())
            if (auto cell = std::dynamic_pointer_cast<VelkoraChatRoomsTopicTableCell>(c))
                if (cell->isSelected() && cell->comment()) ids.push_back(cell->comment()->commentId());
        return ids;
    }
    static std::shared_ptr<VelkoraChatRoomsTopicTableCell> cellShowing(VelkoraChatRoomsTopicViewController& screen,
                                                                       int64_t id) {
        for (const auto& c : screen.commentsTableView()->visibleCells())
            if (auto cell = std::dynamic_pointer_cast<VelkoraChatRoomsTopicTableCell>(c))
                if (cell->comment() && cell->comment()->commentId() == id) return cell;
        return nullptr;
    }
    bool toastShown() {
        for (const auto& w : ui::Application::instance().windows())
            if (findToast(*w)) return true;
        return false;
    }
    static bool findToast(ui::View& v) {
        if (dynamic_cast<VelkoraDefaultNotificationPopupView*>(&v)) return true;
        for (const auto& s : v.subviews())
            if (findToast(*s)) return true;
        return false;
    }
    std::shared_ptr<VelkoraChatRoomsTopicTableCell> cellFor(VelkoraChatRoomsTopicViewController& screen,
                                                            int64_t commentId) {
        auto& table = *screen.commentsTableView();
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
            if (auto c = screen.commentForRow(r); c && c->commentId() == commentId)
                return std::dynamic_pointer_cast<VelkoraChatRoomsTopicTableCell>(
                    screen.cellForRowAtIndexPath(table, ui::IndexPath::of(r, 0)));
        return nullptr;
    }

    // The person picks a photo from the pane.
    void pick(const std::shared_ptr<VelkoraChatRoomsTopicViewController>& screen) {
        auto pane = VelkoraUploadImageKeyboardView::initFromNibWithVC(screen, screen);
        ASSERT_TRUE(pane);
        ASSERT_TRUE(pane->pictureTaken(pictureOf(400, 300)));
    }
    // The next upload is held by the service and then fails in a way a later try passes (as many uploads
    // as told fail), once release() lets it go.
    void holdThenFail(int failures = 1) {
        svc.addFault({"addImageComment", service::Fault::Kind::Delay, "", 500, 600, 1});
        svc.addFault({"addImageComment", service::Fault::Kind::HttpStatus, "", 500, 0, failures});
    }
    void release() {
        svc.releaseDelays();
        loop().runUntil([] { return false; }, 0.5);
        ASSERT_TRUE(settle());
    }
    // Two good polls, as the next minutes bring them.
    void twoPolls() {
        svc.clearFaults();
        poll();
        ASSERT_TRUE(settle());
        loop().advance(2);
        poll();
        ASSERT_TRUE(settle());
    }
    size_t commentsBy(const std::string& user) {
        return svc
            .selectRows("SELECT id FROM topic_comments WHERE topic_id = ? AND user_id = ? AND deleted = 0",
                        {std::to_string(topicId_), user})
            .size();
    }
    static std::string me() { return VelkoraServerClientAgent::instance().userId().value_or(""); }
    void photoAcrossAnAccountChange(bool leaveTopic) {
        auto screen = openSignedIn();
        const std::string first = me();
        holdThenFail();
        ASSERT_NO_FATAL_FAILURE(pick(screen));
        ASSERT_TRUE(loop().runUntil([&] { return count("addImageComment") == 1; }, 20));
        if (leaveTopic) {
            nav_->setViewControllers({std::make_shared<ui::ViewController>()}, false);
            screen.reset();
        }
        auto done = std::make_shared<bool>(false);
        VelkoraUser::signUpWithEmail("bea@example.org", "Bea Baker", "secret1",
                                     [done](std::shared_ptr<VelkoraUser>, bool) { *done = true; });
        ASSERT_TRUE(loop().runUntil([&] { return *done; }, 30));
        const std::string next = me();
        ASSERT_NE(next, first);
        ASSERT_NO_FATAL_FAILURE(release());
        ASSERT_NO_FATAL_FAILURE(twoPolls());
        EXPECT_EQ(commentsBy(next), 0u) << "the photo one account picked went as the next";
    }
    // The person picks a photo whose one upload the service fails, until the screen has heard so.
    void photoFailsOnce(VelkoraChatRoomsTopicViewController& screen) {
        svc.addFault({"addImageComment", service::Fault::Kind::HttpStatus, "", 500, 0, 1});
        screen.imageSelected(pictureOf(400, 300));
        ASSERT_TRUE(waitAdvancing(
            [&] { return count("addImageComment") == 1 && !screen.activityIndicator()->isAnimating(); }, 30));
    }

    int64_t topicId_ = 0;
    std::string other_;
};

TEST_F(ChatRoomsPostingTest, TextsArriveIdenticalAndAnEmptyFieldSendsNothing) {
    auto screen = openSignedIn();
    screen->postButtonClicked(nullptr);
    loop().advance(1);
    EXPECT_EQ(count("addComment"), 0u);
    const std::vector<std::string> texts = {"&=?%#+", "two\nlines", "party 🎉", "cafe\u0301"};
    for (const auto& t : texts) {
        screen->postCommentText()->setText(t);
        screen->postButtonClicked(nullptr);
        EXPECT_EQ(screen->postCommentText()->text(), "");
        // Stored, and its answer taken in: the next text is typed once the screen is done with this one.
        ASSERT_TRUE(waitAdvancing(
            [&] {
                return serviceTexts().size() == size_t(&t - &texts[0] + 1) &&
                       VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty();
            },
            30));
    }
    EXPECT_EQ(serviceTexts(), texts);
    ASSERT_TRUE(waitAdvancing([&] { return screen->activeComments().size() == texts.size(); }, 30));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(screen->activeComments()[i]->text(), std::optional<std::string>(texts[i]));
}

TEST_F(ChatRoomsPostingTest, TheFeedItemFollowsOnlyOutsidePrivateMode) {
    auto screen = openSignedIn();
    auto info = VelkoraAgentInternal::instance().userInfo();
    info->setIsPrivateMode(true);
    screen->postCommentText()->setText("quiet");
    screen->postButtonClicked(nullptr);
    ASSERT_TRUE(waitAdvancing([&] { return screen->activeComments().size() == 1; }, 30));
    EXPECT_EQ(count("sendCommentFeed"), 0u);
    info->setIsPrivateMode(false);
    screen->postCommentText()->setText("loud");
    screen->postButtonClicked(nullptr);
    ASSERT_TRUE(waitAdvancing([&] { return count("sendCommentFeed") == 1; }, 30));
    const auto feed = svc.requestsFor("sendCommentFeed");
    EXPECT_EQ(param(feed[0], "topicId"), std::to_string(topicId_));
    // The feed item follows the comment's answer.
    EXPECT_GE(feed[0].time, svc.requestsFor("addComment").back().time);
}

TEST_F(ChatRoomsPostingTest, AnAnonymousUsersStickerGoesAfterSignIn) {
    startSignedIn("", "");
    loadTopics();
    auto screen = openTopic(topicId_);
    ASSERT_TRUE(topicShown(screen, 0));
    const std::string sticker = svc.baseUrl() + "/pictures/stickers/doodles/1.png";
    screen->stickerSelected(sticker);
    loop().advance(1);
    EXPECT_TRUE(screen->signinHelper());
    EXPECT_EQ(screen->keyboardType(), 0);
    EXPECT_EQ(count("addComment"), 0u);
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    me->setFirstName("Now");
    me->setLastName("Known");
    screen->didSignin();
    ASSERT_TRUE(waitAdvancing([&] { return serviceTexts().size() == 1; }, 30));
    EXPECT_EQ(serviceTexts()[0], sticker);
    const auto posted = svc.requestsFor("addComment");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(param(posted[0], "contentType"), "sticker");
}

TEST_F(ChatRoomsPostingTest, ACommentWaitingForSignInGoesAfterAnEmailLogInFromTheQuestionBackOnTheTopic) {
    startSignedIn("", "");
    VelkoraAgentInternal::instance().getAppData()->setEmailSignUpEnabled(true);
    // An e-mail account of the service, made and then left on this device.
    {
        auto helper = VelkoraUserSignUpHelper::create();
        auto heard = std::make_shared<Caller>();
        helper->connectServerWithDetails(
            foundation::Value(
                foundation::Dictionary{{"name", foundation::Value("Nora Newman")},
                                       {"email", foundation::Value("nora@x.org")},
                                       {"password", foundation::Value(VelkoraUtils::md5String("secret1", true))}}),
            0, 1, false, false, Caller::of(heard));
        ASSERT_TRUE(waitFor([&] { return !heard->answers.empty(); }));
        helper->userSignedOut(3);
        ASSERT_TRUE(settle());
    }
    loadTopics();
    auto screen = openTopic(topicId_);
    ASSERT_TRUE(topicShown(screen, 0));
    screen->postCommentText()->setText("Nice lap! Привет мир");
    screen->postButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    loop().advance(1);
    EXPECT_EQ(count("addComment"), 0u);
    // "Log in" on the question, then the e-mail log-in screen.
    ASSERT_TRUE(leavePopup(PopupExit::Cancel));
    loop().advance(1);
    auto entry = std::dynamic_pointer_cast<VelkoraSocialEntryViewController>(nav_->viewControllers().back());
    ASSERT_TRUE(entry);
    entry->emailConnectButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    loop().advance(1);
    auto form = std::dynamic_pointer_cast<VelkoraEmailLoginViewController>(nav_->viewControllers().back());
    ASSERT_TRUE(form);
    form->emailTextField()->setText("nora@x.org");
    form->passwordTextField()->setText("secret1");
    form->loginButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitAdvancing([&] { return serviceTexts().size() == 1; }, 30));
    EXPECT_EQ(serviceTexts()[0], "Nice lap! Привет мир");
    EXPECT_EQ(count("addComment"), 1u);
    loop().advance(1);
    EXPECT_EQ(nav_->viewControllers().back(), screen) << "back on the topic, not the menu";
}

TEST_F(ChatRoomsPostingTest, APhotoFromThePaneArrivesScaledWithItsSmallCopyWhichTheRowShows) {
    auto screen = openSignedIn();
    auto pane = VelkoraUploadImageKeyboardView::initFromNibWithVC(screen, screen);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->pictureTaken(pictureOf(1600, 1200)));
    ASSERT_TRUE(waitAdvancing([&] { return serviceTexts().size() == 1; }, 30));
    const std::string url = serviceTexts()[0];
    const auto id = std::stoll(url.substr(url.rfind('/') + 1));
    auto stored = svc.selectRows("SELECT bytes FROM images WHERE id = ?", {std::to_string(id)});
    ASSERT_EQ(stored.size(), 1u);
    auto full = ui::Image::fromData(std::string_view(stored[0][0]));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size().width, 800);
    EXPECT_EQ(full->size().height, 600);
    auto smallRows = svc.selectRows("SELECT bytes FROM image_small_copies WHERE image_id = ?", {std::to_string(id)});
    ASSERT_EQ(smallRows.size(), 1u);
    auto small = ui::Image::fromData(std::string_view(smallRows[0][0]));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size().width, 200);
    EXPECT_EQ(small->size().height, 150);

    ASSERT_TRUE(waitAdvancing([&] { return screen->activeComments().size() == 1; }, 30));
    window_->layoutIfNeeded();
    ASSERT_TRUE(picturesLoaded());
    auto cell = std::dynamic_pointer_cast<VelkoraChatRoomsTopicImageTableCell>(
        cellFor(*screen, screen->activeComments()[0]->commentId()));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(waitFor([&] { return cell->commentImageView()->image() != nullptr; }));
    EXPECT_EQ(cell->commentImageView()->image()->size().width, 200);
}

// A comment that did not go comes back to the field, and the person hears the true cause and whether another
// try can help: a lost connection, a fault of the service and a topic that is gone are three things.
TEST_F(ChatRoomsPostingTest, AFailedTextComesBackSayingWhyItFailed) {
    auto screen = openSignedIn();
    struct Case {
        service::Fault fault;
        const char* words;
    };
    const Case cases[] = {
        {{"addComment", service::Fault::Kind::Drop, "", 500, 0, 10},
         "The service could not be reached, so nothing was sent. What you wrote is kept; send it again once you "
         "are online."},
        {{"addComment", service::Fault::Kind::HttpStatus, "", 500, 0, 10},
         "The service had a problem and nothing was sent. What you wrote is kept; please try again in a moment."},
        {{"addComment", service::Fault::Kind::ErrorCode, "TOPIC_NOT_FOUND", 500, 0, 10},
         "What this was for no longer exists, so it cannot be sent. Trying again will not help."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        svc.clearFaults();
        svc.addFault(c.fault);
        screen->postCommentText()->setText("keep me");
        ASSERT_NO_FATAL_FAILURE(tapView(*screen->postButton()));
        EXPECT_EQ(screen->postCommentText()->text(), "");
        ASSERT_TRUE(waitAdvancing([&] { return screen->postCommentText()->text() == "keep me"; }, 60));
        loop().advance(0.5);
        auto why = shownPopup();
        ASSERT_TRUE(why && why->messageLable());
        EXPECT_EQ(why->titleLabel()->text(), "Not Sent");
        EXPECT_EQ(why->messageLable()->text(), c.words);
        EXPECT_FALSE(toastShown()) << "no word of a lost network beside it";
        ASSERT_TRUE(leavePopup(PopupExit::Ok));
        loop().advance(1);
    }
    svc.clearFaults();
    EXPECT_TRUE(serviceTexts().empty());
}

// A comment of any length a person types is posted whole: one too long for the request line goes as a form
// (1000 Chinese characters, 9000 letters). One longer than the service takes is not sent: before anything
// goes, the screen says by how many characters to shorten it, and the text stays in the field.
TEST_F(ChatRoomsPostingTest, ALongCommentIsPostedWholeAndOneTooLongForTheServiceSaysByHowMuch) {
    auto screen = openSignedIn();
    std::string chinese;
    for (int i = 0; i < 1000; ++i)
        chinese += "\xE4\xB8\xAD";
    const std::string latin(9000, 'a');
    std::vector<std::string> posted;
    for (const std::string* typed : {static_cast<const std::string*>(&chinese), &latin}) {
        SCOPED_TRACE(typed->size());
        screen->postCommentText()->setText(*typed);
        ASSERT_NO_FATAL_FAILURE(tapView(*screen->postButton()));
        posted.push_back(*typed);
        ASSERT_TRUE(waitAdvancing([&] { return serviceTexts().size() == posted.size(); }, 60));
        EXPECT_EQ(serviceTexts(), posted);
        EXPECT_FALSE(shownPopup());
        EXPECT_FALSE(toastShown());
    }
    // Laying out 9,000 letters takes the sanitizer build a while of real time, each slice of which the wait
    // counts as a second of the loop's clock: the budget guards against a hang, not the speed.
    ASSERT_TRUE(waitAdvancing([&] { return screen->activeComments().size() == 2; }, 400));
    EXPECT_EQ(count("addComment"), 2u) << "each went once";

    std::string tooLong;
    while (tooLong.size() < 64 * 1024)
        tooLong += "\xE4\xB8\xAD";
    tooLong += "\xE4\xB8\xAD";
    screen->postCommentText()->setText(tooLong);
    ASSERT_NO_FATAL_FAILURE(tapView(*screen->postButton()));
    loop().advance(0.5);
    auto why = shownPopup();
    ASSERT_TRUE(why);
    EXPECT_EQ(why->titleLabel()->text(), "Message Too Long");
    EXPECT_EQ(why->messageLable()->text(), "This is 2 characters longer than can be sent. Shorten it by that much to "
                                           "send it; what you wrote is kept.");
    EXPECT_EQ(screen->postCommentText()->text(), tooLong);
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("addComment"), 2u);
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
}

TEST_F(ChatRoomsPostingTest, AFailedUploadGoesOnceAfterTheNextPoll) {
    auto screen = openSignedIn();
    ASSERT_NO_FATAL_FAILURE(photoFailsOnce(*screen));
    EXPECT_TRUE(serviceTexts().empty());
    poll();
    ASSERT_TRUE(waitAdvancing([&] { return serviceTexts().size() == 1; }, 30));
    poll();
    poll();
    EXPECT_EQ(count("addImageComment"), 2u);
    EXPECT_EQ(serviceTexts().size(), 1u);
}

// A photo the service stored whose answer never came (the service gone for the kit's quick re-sends): the
// screen's later try is the same photo to the service, stored once.
TEST_F(ChatRoomsPostingTest, APhotoTheServiceStoredBeforeGoingAwayIsStoredOnce) {
    auto screen = openSignedIn();
    svc.addFault({"addImageComment", service::Fault::Kind::RunThenDrop, "", 500, 0, 1});
    svc.addFault({"addImageComment", service::Fault::Kind::Drop, "", 500, 0, 8});
    auto pane = VelkoraUploadImageKeyboardView::initFromNibWithVC(screen, screen);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->pictureTaken(pictureOf(400, 300)));
    // The quick re-sends are a second apart on the test clock: the wait moves it on until the last has
    // failed, however slowly the machine answers each.
    ASSERT_TRUE(waitAdvancing(
        [&] {
            return count("addImageComment") >= 3 && !screen->activityIndicator()->isAnimating() &&
                   agent().workingProtocolsWrappers().empty();
        },
        60));
    ASSERT_EQ(serviceTexts().size(), 1u);
    svc.clearFaults();
    const size_t tries = count("addImageComment");
    poll();
    ASSERT_TRUE(waitAdvancing([&] { return count("addImageComment") > tries; }, 30));
    ASSERT_TRUE(settle());
    poll();
    ASSERT_TRUE(settle());
    EXPECT_EQ(serviceTexts().size(), 1u) << "copies of the one photo the person posted";
}

// The failed photo's wait for a poll ends with the poll that sends it: a screen closed afterwards leaves
// nothing behind that later polls reach.
TEST_F(ChatRoomsPostingTest, AClosedScreenIsForgottenByLaterPollsOnceItsFailedPhotoWent) {
    std::weak_ptr<VelkoraChatRoomsTopicViewController> gone;
    {
        auto screen = openSignedIn();
        ASSERT_NO_FATAL_FAILURE(photoFailsOnce(*screen));
        poll();
        ASSERT_TRUE(waitAdvancing([&] { return serviceTexts().size() == 1; }, 30));
        gone = screen;
        nav_->setViewControllers({std::make_shared<ui::ViewController>()}, false);
    }
    loop().advance(1);
    ASSERT_TRUE(gone.expired()) << "the closed screen is still held";
    poll();
    poll();
    EXPECT_EQ(count("addImageComment"), 2u);
    EXPECT_EQ(serviceTexts().size(), 1u);
}

// A photo whose upload failed waits for the next good poll with the session, not the screen: the person
// leaves the topic at once, without being asked about it, and the photo still goes, once.
TEST_F(ChatRoomsPostingTest, AFailedPhotoGoesAfterThePollEvenWhenItsTopicWasLeft) {
    std::weak_ptr<VelkoraChatRoomsTopicViewController> gone;
    {
        auto screen = openSignedIn();
        ASSERT_NO_FATAL_FAILURE(photoFailsOnce(*screen));
        EXPECT_TRUE(toastShown()) << "the person is not told the photo goes later";
        gone = screen;
        ASSERT_NO_FATAL_FAILURE(tapView(*screen->backButton()));
        loop().advance(1);
        EXPECT_FALSE(shownPopup()) << "leaving asked about a photo that goes anyway";
        nav_->setViewControllers({std::make_shared<ui::ViewController>()}, false);
    }
    loop().advance(1);
    ASSERT_TRUE(gone.expired()) << "the left screen is still held";
    EXPECT_TRUE(serviceTexts().empty());
    poll();
    ASSERT_TRUE(waitAdvancing([&] { return serviceTexts().size() == 1; }, 30)) << "the photo was lost with its screen";
    poll();
    EXPECT_EQ(count("addImageComment"), 2u);
    EXPECT_EQ(serviceTexts().size(), 1u);
}

// Each photo picked is one photo of its own: a second picked while the first is still on its way, both
// failing, each goes once after the poll; and one whose screen was left while it was on its way, failing
// then, still goes once.
TEST_F(ChatRoomsPostingTest, EachPhotoPickedGoesOnceWhateverCameWhileItWasOnItsWay) {
    auto screen = openSignedIn();
    const std::string mira = me();
    holdThenFail(2);
    ASSERT_NO_FATAL_FAILURE(pick(screen));
    ASSERT_TRUE(loop().runUntil([&] { return count("addImageComment") == 1; }, 20));
    ASSERT_NO_FATAL_FAILURE(pick(screen));
    ASSERT_TRUE(loop().runUntil([&] { return count("addImageComment") == 2; }, 20));
    ASSERT_NO_FATAL_FAILURE(release());
    ASSERT_TRUE(waitAdvancing([&] { return !screen->activityIndicator()->isAnimating(); }, 30));
    ASSERT_NO_FATAL_FAILURE(twoPolls());
    EXPECT_EQ(commentsBy(mira), 2u) << "two photos were picked";

    holdThenFail();
    ASSERT_NO_FATAL_FAILURE(pick(screen));
    ASSERT_TRUE(loop().runUntil([&] { return count("addImageComment") == 5; }, 20));
    nav_->setViewControllers({std::make_shared<ui::ViewController>()}, false);
    screen.reset();
    ASSERT_NO_FATAL_FAILURE(release());
    ASSERT_NO_FATAL_FAILURE(twoPolls());
    EXPECT_EQ(commentsBy(mira), 3u) << "the photo whose screen was left on its way was lost";
}

// A photo on its way when another account comes onto the device, failing then, never goes as that account,
// whether its topic is still open or was left.
TEST_F(ChatRoomsPostingTest, APhotoOfOneAccountNeverGoesAsTheNextWithItsTopicOpen) {
    photoAcrossAnAccountChange(false);
}
TEST_F(ChatRoomsPostingTest, APhotoOfOneAccountNeverGoesAsTheNextWithItsTopicLeft) {
    photoAcrossAnAccountChange(true);
}

TEST_F(ChatRoomsPostingTest, DeletingAndFlaggingActOnTheChosenComment) {
    startSignedIn();
    const auto mine = svc.addTopicComment(kApp, topicId_, me_, "mine");
    const auto theirs = svc.addTopicComment(kApp, topicId_, other_, "theirs");
    const auto alsoMine = svc.addTopicComment(kApp, topicId_, me_, "also mine");
    loadTopics();
    auto screen = openTopic(topicId_);
    ASSERT_TRUE(topicShown(screen, 3));
    auto own = cellFor(*screen, mine);
    auto others = cellFor(*screen, theirs);
    ASSERT_TRUE(own && others);
    EXPECT_FALSE(own->deleteButton()->isHidden());
    EXPECT_TRUE(own->isOwnComment());
    EXPECT_FALSE(others->isOwnComment());

    // Flag, then cancel: nothing is sent, nothing stays pending.
    others->deleteCommentClicked(nullptr);
    ASSERT_TRUE(screen->pendingFlag());
    screen->clickedButtonAtIndex(*screen->actionSheet(), screen->actionSheet()->firstOtherButtonIndex());
    screen->popupCancelTapped();
    EXPECT_FALSE(screen->pendingFlag());
    loop().advance(1);
    EXPECT_EQ(count("setUserRelation"), 0u);

    // Flag and confirm: the writer is reported.
    others->deleteCommentClicked(nullptr);
    screen->clickedButtonAtIndex(*screen->actionSheet(), screen->actionSheet()->firstOtherButtonIndex());
    screen->popupOkTapped();
    ASSERT_TRUE(waitForRequests("setUserRelation", 1));
    EXPECT_EQ(svc.relation(kApp, me_, other_, "r"), std::optional<bool>(true));

    // A reload between the sheet and OK reuses the row for another comment: the chosen one still goes.
    own->deleteCommentClicked(nullptr);
    screen->clickedButtonAtIndex(*screen->actionSheet(), screen->actionSheet()->firstOtherButtonIndex());
    own->updateData(screen->activeComments()[2]);
    screen->commentsTableView()->reloadData();
    screen->popupOkTapped();
    ASSERT_TRUE(waitFor([&] { return screen->activeComments().size() == 2; }));
    EXPECT_EQ(shownIds(*screen), (std::vector<int64_t>{theirs, alsoMine}));
    EXPECT_EQ(svc.topicCommentIds(kApp, topicId_), (std::vector<int64_t>{theirs, alsoMine}));
    EXPECT_EQ(repository().getTopicById(int32_t(topicId_))->getComments(false).size(), 2u);
}

// The menu of a comment, and the question after it, are for one comment among many: that comment stands
// out as the selected row until they are answered, and no other row does.
TEST_F(ChatRoomsPostingTest, TheCommentAMenuIsForStandsOutUntilItIsAnswered) {
    startSignedIn();
    const auto mine = svc.addTopicComment(kApp, topicId_, me_, "mine");
    const auto theirs = svc.addTopicComment(kApp, topicId_, other_, "theirs");
    loadTopics();
    auto screen = openTopic(topicId_);
    ASSERT_TRUE(topicShown(screen, 2));
    auto marked = [&] {
        std::vector<int64_t> ids;
        for (const auto& c : screen->commentsTableView()->visibleCells())
            if (auto cell = std::dynamic_pointer_cast<VelkoraChatRoomsTopicTableCell>(c))
                if (cell->isSelected() && cell->comment()) ids.push_back(cell->comment()->commentId());
        return ids;
    };
    struct Case {
        const char* what;
        int64_t comment;
        bool answerTheSheet; // else its Cancel
    } cases[] = {{"own, the menu cancelled", mine, false},
                 {"own, the question cancelled", mine, true},
                 {"another's, the menu cancelled", theirs, false},
                 {"another's, the question cancelled", theirs, true}};
    auto shownCell = [&](int64_t id) -> std::shared_ptr<VelkoraChatRoomsTopicTableCell> {
        for (const auto& c : screen->commentsTableView()->visibleCells())
            if (auto cell = std::dynamic_pointer_cast<VelkoraChatRoomsTopicTableCell>(c))
                if (cell->comment() && cell->comment()->commentId() == id) return cell;
        return nullptr;
    };
    // How light a comment's words read on the screen as drawn: the mean of its label's pixels.
    auto lightness = [&](const ui::Image& picture, int64_t id) {
        auto cell = shownCell(id);
        if (!cell || !cell->commentLabel()) return -1.0;
        const ui::Rect r = cell->commentLabel()->convertRectToView(cell->commentLabel()->bounds(), nullptr);
        const double k = picture.scale();
        double sum = 0;
        int n = 0;
        for (int y = int(r.minY() * k); y < int(r.maxY() * k); ++y)
            for (int x = int(r.minX() * k); x < int(r.maxX() * k); ++x, ++n) {
                const ui::Color p = picture.colorAt(x, y);
                sum += (p.r + p.g + p.b) / 3;
            }
        return n ? sum / n : -1.0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto cell = shownCell(c.comment);
        ASSERT_TRUE(cell && cell->deleteButton());
        const int64_t other = c.comment == mine ? theirs : mine;
        auto before = ui::Snapshot::imageOfScreen();
        ASSERT_TRUE(before);
        const double litBefore = lightness(*before, c.comment);
        ASSERT_NO_FATAL_FAILURE(tapView(*cell->deleteButton()));
        auto sheet = screen->actionSheet();
        ASSERT_TRUE(sheet && !sheet->isHidden());
        EXPECT_EQ(marked(), (std::vector<int64_t>{c.comment}));
        // The comment the menu is for reads as it did, lit, while the others dim under the menu.
        auto during = ui::Snapshot::imageOfScreen();
        ASSERT_TRUE(during);
        EXPECT_NEAR(lightness(*during, c.comment), litBefore, 0.03) << "the chosen comment is dimmed";
        EXPECT_LT(lightness(*during, other), lightness(*before, other) - 0.15) << "the other comment is not dimmed";
        EXPECT_EQ(sheet->litRect(), cell->convertRectToView(cell->bounds(), nullptr));
        const int button = c.answerTheSheet ? sheet->firstOtherButtonIndex() : sheet->cancelButtonIndex();
        ASSERT_GT(sheet->buttons().size(), size_t(button));
        ASSERT_NO_FATAL_FAILURE(tapView(*sheet->buttons().at(size_t(button))));
        loop().advance(0.5);
        if (c.answerTheSheet) {
            ASSERT_TRUE(shownPopup());
            EXPECT_EQ(marked(), (std::vector<int64_t>{c.comment})) << "the question is for it too";
            ASSERT_TRUE(leavePopup(PopupExit::Cancel));
            loop().advance(0.5);
        }
        EXPECT_EQ(marked(), std::vector<int64_t>{});
    }
    EXPECT_EQ(svc.topicCommentIds(kApp, topicId_), (std::vector<int64_t>{mine, theirs}));
}

TEST_F(ChatRoomsPostingTest, TheMarkStaysOnItsCommentWhilePollsChangeTheRows) {
    startSignedIn();
    const auto first = svc.addTopicComment(kApp, topicId_, other_, "first");
    const auto mine = svc.addTopicComment(kApp, topicId_, me_, "mine");
    const auto theirs = svc.addTopicComment(kApp, topicId_, other_, "theirs");
    loadTopics();
    auto screen = openTopic(topicId_);
    ASSERT_TRUE(topicShown(screen, 3));
    struct Case {
        const char* what;
        bool question; // else the menu shows
        std::function<void()> change;
    } cases[] = {
        {"a comment above it goes while the menu shows", false, [&] { svc.deleteTopicComment(kApp, topicId_, first); }},
        {"a comment comes while the question shows", true, [&] { svc.addTopicComment(kApp, topicId_, other_, "new"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window_->layoutIfNeeded();
        auto cell = cellShowing(*screen, theirs);
        ASSERT_TRUE(cell && cell->deleteButton());
        ASSERT_NO_FATAL_FAILURE(tapView(*cell->deleteButton()));
        auto sheet = screen->actionSheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        if (c.question) {
            ASSERT_NO_FATAL_FAILURE(tapView(*sheet->buttons().at(size_t(sheet->firstOtherButtonIndex()))));
            loop().advance(0.5);
            ASSERT_TRUE(shownPopup());
        }
        ASSERT_EQ(markedComments(*screen), (std::vector<int64_t>{theirs}));
        c.change();
        ASSERT_NO_FATAL_FAILURE(poll());
        ASSERT_TRUE(settle());
        loop().advance(0.5);
        window_->layoutIfNeeded();
        EXPECT_EQ(markedComments(*screen), (std::vector<int64_t>{theirs})) << "the mark left its comment";
        if (!c.question) {
            // The menu lights the row its comment shows in now, not the row it stood in.
            auto now = cellShowing(*screen, theirs);
            ASSERT_TRUE(now);
            EXPECT_EQ(sheet->litRect(), now->convertRectToView(now->bounds(), nullptr));
        }
        if (c.question) {
            ASSERT_TRUE(leavePopup(PopupExit::Cancel));
        } else {
            ASSERT_NO_FATAL_FAILURE(tapView(*sheet->buttons().at(size_t(sheet->cancelButtonIndex()))));
        }
        loop().advance(0.5);
        EXPECT_EQ(markedComments(*screen), std::vector<int64_t>{});
    }
    EXPECT_EQ(svc.topicCommentIds(kApp, topicId_).size(), 3u);
    EXPECT_NE(std::ranges::count(svc.topicCommentIds(kApp, topicId_), mine), 0);
}

// The rows under a comment's menu move without being loaded again: the newest-first list's strip
// announcing new comments comes in above them. The lit place moves with the comment, and the picture shows
// it lit there.
TEST_F(ChatRoomsPostingTest, TheLitCommentMovesWithItsRowUnderTheMenu) {
    configure(true);
    startSignedIn();
    const auto older = svc.addTopicComment(kApp, topicId_, other_, "older");
    const auto chosen = svc.addTopicComment(kApp, topicId_, other_, "chosen");
    loadTopics();
    auto screen = openTopic(topicId_);
    ASSERT_TRUE(topicShown(screen, 2));
    auto cell = cellShowing(*screen, chosen);
    ASSERT_TRUE(cell && cell->deleteButton());
    ASSERT_NO_FATAL_FAILURE(tapView(*cell->deleteButton()));
    auto sheet = screen->actionSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    const ui::Rect was = cell->convertRectToView(cell->bounds(), nullptr);
    ASSERT_EQ(sheet->litRect(), was);
    svc.addTopicComment(kApp, topicId_, other_, "newer");
    ASSERT_NO_FATAL_FAILURE(poll());
    ASSERT_TRUE(settle());
    loop().advance(0.5);
    window_->layoutIfNeeded();
    auto now = cellShowing(*screen, chosen);
    ASSERT_TRUE(now);
    const ui::Rect at = now->convertRectToView(now->bounds(), nullptr);
    ASSERT_GT(at.minY(), was.minY()) << "the strip did not come in above the rows";
    EXPECT_EQ(sheet->litRect(), at) << "the lit place stayed where the comment stood";
    // As drawn: the comment's words read as bright as the comment outside the menu's dim, the other's dim.
    auto picture = ui::Snapshot::imageOfScreen();
    ASSERT_TRUE(picture);
    auto meanOf = [&](int64_t id) {
        auto c = cellShowing(*screen, id);
        if (!c || !c->commentLabel()) return -1.0;
        const ui::Rect r = c->commentLabel()->convertRectToView(c->commentLabel()->bounds(), nullptr);
        const double k = picture->scale();
        double sum = 0;
        int n = 0;
        for (int y = int(r.minY() * k); y < int(r.maxY() * k); ++y)
            for (int x = int(r.minX() * k); x < int(r.maxX() * k); ++x, ++n) {
                const ui::Color p = picture->colorAt(x, y);
                sum += (p.r + p.g + p.b) / 3;
            }
        return n ? sum / n : -1.0;
    };
    EXPECT_GT(meanOf(chosen), meanOf(older) + 0.15) << "the chosen comment is not the lit one";
    ASSERT_NO_FATAL_FAILURE(tapView(*sheet->buttons().at(size_t(sheet->cancelButtonIndex()))));
    loop().advance(0.5);
    EXPECT_FALSE(sheet->subject()) << "the gone menu still holds the comment's row";
    EXPECT_EQ(markedComments(*screen), std::vector<int64_t>{});
}

TEST_F(ChatRoomsPostingTest, ACommentsMenuGoesWithTheTopicTheHostTakesAway) {
    startSignedIn();
    const auto theirs = svc.addTopicComment(kApp, topicId_, other_, "theirs");
    loadTopics();
    for (const auto& way : kHostTakesAwayWays) {
        SCOPED_TRACE(way.name);
        auto screen = VelkoraChatRoomsTopicViewController::initWithTopic(repository().getTopicById(int32_t(topicId_)));
        showForHostToTakeAway(way.how, screen, container_, nav_, window_);
        ASSERT_TRUE(topicShown(screen, 1));
        auto cell = cellShowing(*screen, theirs);
        ASSERT_TRUE(cell && cell->deleteButton());
        ASSERT_NO_FATAL_FAILURE(tapView(*cell->deleteButton()));
        auto sheet = screen->actionSheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        hostTakesAway(way.how, nav_, window_);
        std::weak_ptr<VelkoraChatRoomsTopicViewController> weak = screen;
        screen.reset();
        cell.reset();
        loop().advance(0.5);
        EXPECT_TRUE(weak.expired());
        EXPECT_FALSE(sheet->isVisible()) << "the menu outlives its topic";
        EXPECT_FALSE(shownPopup());
        ASSERT_TRUE(settle());
        EXPECT_EQ(svc.topicCommentIds(kApp, topicId_), (std::vector<int64_t>{theirs}));
        nav_.reset();
        window_.reset();
    }
}

TEST_F(ChatRoomsPostingTest, BackWithTextAsksFirst) {
    auto screen = openSignedIn();
    auto second = VelkoraChatRoomsTopicViewController::initWithTopic(screen->topic());
    second->setFeatureTabDelegate(container_);
    nav_->pushViewController(second, false);
    loop().advance(1);
    ASSERT_TRUE(topicShown(second, 0));
    second->postCommentText()->setText("draft");
    second->backTapped(second->backButton().get());
    EXPECT_TRUE(second->pendingBack());
    ASSERT_TRUE(second->confirmPopup());
    second->popupCancelTapped();
    EXPECT_EQ(second->postCommentText()->text(), "draft");
    EXPECT_EQ(container_->backs, 0);
    second->backTapped(second->backButton().get());
    second->popupOkTapped();
    EXPECT_FALSE(agent().withinTopic());
}

TEST_F(ChatRoomsPostingTest, TheBarFollowsKeyboardAndPanes) {
    auto screen = openSignedIn();
    auto field = screen->postCommentText();
    auto bottom = screen->postCommentViewBottomSpaceConstraint();
    ASSERT_TRUE(field && bottom);
    ASSERT_TRUE(field->becomeFirstResponder());
    loop().advance(1);
    EXPECT_EQ(bottom->constant(), -216);

    // Smiley twice: stickers, then the system keyboard again with the smiley back.
    screen->keyboardSwitchClicked(nullptr);
    EXPECT_EQ(screen->keyboardType(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<VelkoraStickersKeyboardView>(field->inputView()));
    screen->keyboardSwitchClicked(nullptr);
    EXPECT_EQ(screen->keyboardType(), 0);
    EXPECT_FALSE(field->inputView());

    // The photo pane, then the store and back: the sticker keyboard opens again.
    screen->photoUploadClicked(nullptr);
    EXPECT_EQ(screen->keyboardType(), 2);
    EXPECT_TRUE(screen->uploadPhotoButton()->isSelected());
    loop().advance(1);
    EXPECT_EQ(bottom->constant(), -field->inputView()->frame().height());
    screen->openStickersStore();
    loop().advance(1);
    EXPECT_NE(nav_->topViewController(), screen);
    nav_->popViewController(false);
    loop().advance(1);
    EXPECT_EQ(screen->keyboardType(), 1);

    // In landscape the keyboard's width moves the bar.
    screen->resetKeyboard();
    loop().advance(1);
    EXPECT_EQ(bottom->constant(), 0);
    ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationLandscapeLeft);
    ASSERT_TRUE(field->becomeFirstResponder());
    loop().advance(1);
    EXPECT_EQ(bottom->constant(), -162);
    screen->resetKeyboard();
    ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
    loop().advance(1);

    // In a popover the bar stays, and only the tap recognizer comes.
    container_->popover = true;
    const size_t recognizers = screen->view()->gestureRecognizers().size();
    ASSERT_TRUE(field->becomeFirstResponder());
    loop().advance(1);
    EXPECT_EQ(bottom->constant(), 0);
    EXPECT_EQ(screen->view()->gestureRecognizers().size(), recognizers + 1);
    screen->resetKeyboard();
    loop().advance(1);
    EXPECT_EQ(screen->view()->gestureRecognizers().size(), recognizers);
}

TEST_F(ChatRoomsPostingTest, SharingByMailLandsInTheOutboxAndWithoutAnAccountNothingOpens) {
    auto screen = openSignedIn();
    services::Device::instance().update([](services::DeviceProfile& p) { p.mailAccount.reset(); });
    screen->shareEmailClicked(nullptr);
    loop().advance(0.5);
    EXPECT_FALSE(nav_->presentedViewController());
    EXPECT_NE(toastShowing().find("no mail account"), std::string::npos) << "the person is not told why";
    loop().advance(3);
    services::Device::instance().update([](services::DeviceProfile& p) { p.mailAccount = "me@mail.example"; });
    screen->shareEmailClicked(nullptr);
    loop().advance(1);
    auto composer = std::dynamic_pointer_cast<ui::MailComposeViewController>(nav_->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().body, "Room");
    composer->setToRecipients({"friend@mail.example"});
    composer->tapAction();
    loop().advance(1);
    EXPECT_FALSE(nav_->presentedViewController());
    ASSERT_FALSE(services::MailOutbox::instance().sent().empty());
    bool logged = false;
    for (const auto& e : VelkoraLogEventsManager::instance().loggedEvents())
        if (e.rfind("blog-shared;email;" + std::to_string(topicId_), 0) == 0) logged = true;
    EXPECT_TRUE(logged);
}

// The share popup's Facebook and Twitter buttons, tapped where the device cannot share: each says why,
// instead of doing nothing.
TEST_F(ChatRoomsPostingTest, TheShareButtonsSayWhyTheyCannotShare) {
    auto screen = openSignedIn();
    auto shareButtons = [&] {
        std::vector<std::shared_ptr<ui::Button>> found;
        for (const auto& v : screen->shareView()->subviews())
            if (auto b = std::dynamic_pointer_cast<ui::Button>(v); b && b->frame().width() == 70) found.push_back(b);
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a->frame().minX() < b->frame().minX(); });
        return found;
    };
    auto openPopupAndTap = [&](size_t which) {
        // The header's share action (its button is hidden in this layout) brings the popup; its buttons
        // take the finger.
        screen->shareClicked(nullptr);
        loop().advance(1);
        ASSERT_FALSE(screen->shareView()->isHidden());
        auto buttons = shareButtons();
        ASSERT_EQ(buttons.size(), 3u);
        ASSERT_NO_FATAL_FAILURE(tapView(*buttons[which]));
        loop().advance(0.5);
    };

    // This application names no Facebook application: the person is told, and the popup goes.
    ASSERT_NO_FATAL_FAILURE(openPopupAndTap(1));
    EXPECT_NE(toastShowing().find("Facebook"), std::string::npos) << toastShowing();
    EXPECT_TRUE(screen->shareView()->isHidden());
    loop().advance(3);

    // No Twitter account on the device: told so, and nothing opens.
    services::Device::instance().update([](services::DeviceProfile& p) { p.twitterAccounts.clear(); });
    ASSERT_NO_FATAL_FAILURE(openPopupAndTap(2));
    EXPECT_NE(toastShowing().find("Twitter account"), std::string::npos) << toastShowing();
    EXPECT_FALSE(screen->presentedViewController());
}

// The host takes the topic away while a comment is on its way, and the post fails: the person hears at
// once that it did not go, and the words wait in the topic's field when it opens next, to be sent again.
TEST_F(ChatRoomsPostingTest, ACommentWhoseScreenWentBeforeItFailedIsToldAndKept) {
    auto screen = openSignedIn();
    svc.addFault({"addComment", service::Fault::Kind::Drop, "", 500, 0, 10});
    screen->postCommentText()->setText("do not lose me");
    ASSERT_NO_FATAL_FAILURE(tapView(*screen->postButton()));
    EXPECT_EQ(screen->postCommentText()->text(), "");
    nav_->setViewControllers({std::make_shared<ui::ViewController>()}, false);
    screen.reset();
    ASSERT_TRUE(waitAdvancing([&] { return shownPopup() != nullptr; }, 60)) << "nobody was told";
    EXPECT_EQ(shownPopup()->titleLabel()->text(), "Not Sent");
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    svc.clearFaults();
    EXPECT_TRUE(serviceTexts().empty());
    auto again = openTopic(topicId_);
    ASSERT_TRUE(waitAdvancing([&] { return again->alreadyGotTopic(); }, 30));
    ASSERT_TRUE(again->postCommentText());
    EXPECT_EQ(again->postCommentText()->text(), "do not lose me");
}

} // namespace
} // namespace velkora::testing
