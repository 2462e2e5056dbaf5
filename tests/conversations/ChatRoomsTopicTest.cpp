// One topic: opening it (listed, while the list loads, bound to a host object), following it through
// the poll, the strips of new and earlier comments, paging, the rows of comments and ads, and the header.
#include <functional>

#include "ChatRoomsFixture.h"
#include "conversations/VelkoraChatRoomsTopicCells.h"
#include "conversations/VelkoraChatRoomsTopicHeaderView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/WebView.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraResizeableButton.h"
#include "support/Toasts.h"
#include "support/Taps.h"

namespace velkora::testing {
namespace {

// Fixture for a single topic screen, built on ChatRoomsTest and using its svc, configure,
// startSignedIn, loadTopics and openTopic. It adds three helpers: one opens a two-comment topic
// with chosen ad slots, one opens an empty live topic in either order, and one reads whichever
// new-comments or earlier-comments strip is showing.
class ChatRoomsTopicTest : public ChatRoomsTest {
protected:
    // A topic of two comments, "a" and "b", opened with the given ad slots.
    auto openTopicWithAdSlots(const std::string& slots) {
        // Oldest first. The three numbers passed here are the same values the app configuration
        // below carries for maxMessagesPerUpdate, numAdsInTimeFrame and timeFrame.
        configure(false, 20, 10, 3600);
        // The slots text is spliced in raw as the value of "topicAds", and the closing brace is
        // appended after it, so callers must pass a valid JSON array. For example,
        // "[{\"type\":0,\"position\":1}]" yields {...,"topicAds":[{"type":0,"position":1}]}.
        svc.setAppConfiguration(kApp, R"({"appName":"Test","maxMessagesPerUpdate":20,
            "adData":{"numAdsInTimeFrame":10,"timeFrame":3600},"topicAds":)" +
                                          slots + "}");
        const auto topicId = svc.addTopic(kApp, "Ads", "<p>x</p>");
        const auto other = otherUser("Otto", "Other");
        // Both comments are on the service before sign-in and the first fetch, so the screen opens
        // with "a" and "b" already in the topic.
        svc.addTopicComment(kApp, topicId, other, "a");
        svc.addTopicComment(kApp, topicId, other, "b");
        startSignedIn();
        loadTopics();
        // The screen is returned without waiting for it to show; each caller checks topicShown
        // with its own expected count.
        return openTopic(topicId);
    }

    // A fresh topic opened with nothing in it yet, its comments in the order asked for; `other` writes there.
    struct LiveRoom {
        // Id the service gave the topic, used for later addTopicComment calls.
        int64_t topicId;
        // The other user, as otherUser returns it, who writes into the room.
        std::string other;
        // Filled only after the topic list has loaded. It stays null in the aggregate until
        // openTopic returns.
        std::shared_ptr<VelkoraChatRoomsTopicViewController> screen;
    };
    // The repository is reset so that each pass of a loop over topNewest starts from a fresh topic
    // list rather than the previous pass's.
    LiveRoom openLiveRoom(bool topNewest) {
        configure(topNewest);
        VelkoraChatRoomsTopicsRepository::resetForTests();
        LiveRoom room{svc.addTopic(kApp, "Live room", "<p>Live</p>"), otherUser("Otto", "Other"), nullptr};
        // The tests call this helper twice in a loop, and signing in only while me_ is empty keeps
        // the same user for the second pass.
        if (me_.empty()) startSignedIn();
        loadTopics();
        room.screen = openTopic(room.topicId);
        return room;
    }

    // A footer, when it exists, takes precedence over the header strip. Its isRefresh flag picks
    // the new-comments label over the earlier-comments label.
    std::string stripText(const VelkoraChatRoomsTopicViewController& screen) {
        if (auto footer = screen.footerView())
            return footer->isRefresh() ? footer->refreshCommentsLabel()->text()
                                       : footer->loadEarlierCommentsLabel()->text();
        auto header = screen.topicHeader();
        // A hidden strip in the header gives the empty string, which tests use to mean that
        // nothing is announced and nothing earlier is offered.
        if (!header || header->refreshCommentsView()->isHidden()) return {};
        return header->isRefresh() ? header->refreshCommentsLabel()->text()
                                   : header->loadEarlierCommentsLabel()->text();
    }
};

// Opening the topic must post VelkoraEnteredTopic, make the agent follow it, and fetch it once
// with clean=0. Destroying the screen without its back action must still post exactly one
// VelkoraExitedTopic.
TEST_F(ChatRoomsTopicTest, OpeningFollowsTheTopicAndLeavingOrDestroyingStopsIt) {
    const auto topicId = svc.addTopic(kApp, "Room", "<p>Hello</p>");
    const auto other = otherUser("Otto", "Other");
    svc.addTopicComment(kApp, topicId, other, "First");
    startSignedIn();
    loadTopics();
    std::vector<int> entered, exited;
    // Each observer records the "id" from the notification's userInfo. int32Or(0) records 0 when
    // the id is missing, and 0 would not match topicId below.
    foundation::NotificationObserver in("VelkoraEnteredTopic", nullptr, [&](const foundation::Notification& n) {
        entered.push_back(n.userInfo["id"].int32Or(0));
    });
    foundation::NotificationObserver out("VelkoraExitedTopic", nullptr, [&](const foundation::Notification& n) {
        exited.push_back(n.userInfo["id"].int32Or(0));
    });
    {
        auto screen = openTopic(topicId);
        ASSERT_TRUE(topicShown(screen, 1));
        EXPECT_TRUE(agent().withinTopic());
        EXPECT_EQ(agent().topicId(), topicId);
        ASSERT_FALSE(entered.empty());
        EXPECT_EQ(svc.requestsFor("getTopic").size(), 1u);
        // A topic taken from the loaded list is asked with clean "0". Compare the host-object
        // topic further down, whose first ask carries "1".
        EXPECT_EQ(param(svc.requestsFor("getTopic")[0], "clean"), "0");
        // The poll carries the followed topic.
        poll();
        auto polls = svc.requestsFor("update");
        EXPECT_EQ(param(polls.back(), "topicId"), std::to_string(topicId));
        // Teardown order: the window is hidden, nav_ and window_ drop their references, and then
        // the test's own reference goes. The weak_ptr then shows that nothing else keeps the
        // screen alive once the loop has run.
        window_->setHidden(true);
        nav_.reset();
        window_.reset();
        std::weak_ptr<VelkoraChatRoomsTopicViewController> gone = screen;
        screen.reset();
        // One second of the loop lets any deferred release and the exit notification run before
        // the checks.
        loop().advance(1);
        EXPECT_TRUE(gone.expired());
    }
    // Gone without its back action: the following ends all the same.
    ASSERT_EQ(exited.size(), 1u);
    // Exactly one exit, carrying the topic's own id, even though the back action never ran.
    EXPECT_EQ(exited[0], topicId);
    EXPECT_FALSE(agent().withinTopic());
}

// The share popup's shade must cover the root view's whole bounds, bar included, and take taps
// meant for the back button while the share view still gets its own. Closing the popup hides both
// and gives the back button its taps again.
TEST_F(ChatRoomsTopicTest, TheSharePopupShadesTheWholeScreenUntilClosed) {
    const auto topicId = svc.addTopic(kApp, "Room", "<p>Hello</p>");
    startSignedIn();
    loadTopics();
    auto screen = openTopic(topicId);
    ASSERT_TRUE(topicShown(screen, 0));
    auto root = screen->view();
    // Converts a view's bounds into the root's coordinates, so that root->hitTest can be asked at
    // that view's centre.
    auto centreOf = [&](const std::shared_ptr<ui::View>& v) {
        return v->convertRectToView(v->bounds(), root.get()).center();
    };
    // Measured before the popup opens. The same point is hit-tested while the shade is up and
    // again after it closes.
    const auto backAt = centreOf(screen->backButton());
    screen->shareClicked(nullptr);
    ASSERT_FALSE(screen->shareView()->isHidden());
    ASSERT_TRUE(screen->shareShade());
    EXPECT_FALSE(screen->shareShade()->isHidden());
    EXPECT_EQ(screen->shareShade()->frame(), root->bounds()) << "the bar is shaded too";
    // With the shade up, whatever the hit test returns at the back button's centre lies outside
    // the back button.
    EXPECT_FALSE(root->hitTest(backAt)->isDescendantOfView(screen->backButton().get()));
    EXPECT_TRUE(root->hitTest(centreOf(screen->shareView()))->isDescendantOfView(screen->shareView().get()));
    screen->shareCloseClicked(nullptr);
    EXPECT_TRUE(screen->shareView()->isHidden());
    EXPECT_TRUE(screen->shareShade()->isHidden());
    EXPECT_TRUE(root->hitTest(backAt)->isDescendantOfView(screen->backButton().get()));
}

// The screen is made by id through the registry while the topic list is held back. It runs twice:
// once with an id the service has, and once with topicId + 1000, which it lacks. Either way the
// spinner must spin first, then end in the topic or in no topic with the spinner stopped.
TEST_F(ChatRoomsTopicTest, OpenedByIdWhileTheListLoadsFindsTheTopicOrStopsTheSpinner) {
    const auto topicId = svc.addTopic(kApp, "Room", "<p>Hello</p>");
    startSignedIn();
    for (int32_t wanted : {int32_t(topicId), int32_t(topicId + 1000)}) {
        VelkoraChatRoomsTopicsRepository::resetForTests();
        // A Delay entry for getTopics holds back the list, so the screen is created and shown
        // before the list arrives.
        svc.addFault({"getTopics", service::Fault::Kind::Delay, "", 500, 1.0, 1});
        repository();
        // "blogTopic" with the id under kObject1 is how the registry opens a topic by id. The cast
        // yields null if the registry makes another kind of screen, and the ASSERT below catches
        // that.
        auto screen =
            std::dynamic_pointer_cast<VelkoraChatRoomsTopicViewController>(VelkoraScreenRegistry::instance().makeScreen(
                "blogTopic", foundation::Dictionary{{VelkoraScreenArguments::kObject1, foundation::Value(wanted)}}));
        ASSERT_TRUE(screen);
        show(screen);
        EXPECT_TRUE(screen->activityIndicator()->isAnimating());
        ASSERT_TRUE(waitFor([&] { return repository().didFinishLoading(); }));
        ASSERT_TRUE(settle());
        // Half a second more lets the screen react to the list that has just finished loading.
        loop().advance(0.5);
        if (wanted == topicId) {
            ASSERT_TRUE(repository().getTopicById(wanted)) << repository().topics().size();
            ASSERT_TRUE(topicShown(screen, 0));
            EXPECT_EQ(screen->topic()->topicId(), topicId);
        } else {
            EXPECT_FALSE(screen->topic());
            EXPECT_FALSE(screen->activityIndicator()->isAnimating());
        }
    }
}

// A topic bound to a host object ("photo-17") is created through getChatRoomData. The first screen
// for it asks getTopic with clean=1, and a second screen for the same object asks with clean=0.
TEST_F(ChatRoomsTopicTest, AnAdHocTopicIsAskedCleanOnceAndFoundLater) {
    startSignedIn();
    loadTopics();
    auto caller = std::make_shared<Caller>();
    VelkoraServerApi::getChatRoomData("photo-17", "IMAGE", "A host photo", "", Caller::of(caller));
    ASSERT_TRUE(waitFor([&] { return !caller->answers.empty(); }));
    // int32Or(0) gives 0 when the answer carries no topicId, which the ASSERT_GT rejects.
    const int32_t topicId = caller->answers[0]["topicId"].int32Or(0);
    ASSERT_GT(topicId, 0);
    auto first = VelkoraChatRoomsTopicViewController::initFromNibWithTopicId(topicId, std::string("photo-17"));
    show(first);
    ASSERT_TRUE(topicShown(first, 0));
    ASSERT_TRUE(first->topic());
    // The topic the screen holds is marked as bound to a host object.
    EXPECT_TRUE(first->topic()->isObject());
    ASSERT_EQ(svc.requestsFor("getTopic").size(), 1u);
    EXPECT_EQ(param(svc.requestsFor("getTopic")[0], "clean"), "1");
    EXPECT_EQ(agent().topicId(), topicId);

    // Same id and object, opened after the first screen already has the topic. Exactly one more
    // getTopic goes out, and it carries clean 0.
    auto second = VelkoraChatRoomsTopicViewController::initFromNibWithTopicId(topicId, std::string("photo-17"));
    show(second);
    ASSERT_TRUE(topicShown(second, 0));
    ASSERT_EQ(svc.requestsFor("getTopic").size(), 2u);
    EXPECT_EQ(param(svc.requestsFor("getTopic")[1], "clean"), "0");
}

// Runs in both orders. Other users' comments arriving by poll only raise newCommentsCount and the
// strip text; they stay out of activeComments until the strip is tapped. The user's own post shows
// at once and is never announced.
TEST_F(ChatRoomsTopicTest, OtherUsersCommentsAreAnnouncedUntilTappedOwnPostsShowAtOnce) {
    for (bool topNewest : {false, true}) {
        SCOPED_TRACE(topNewest);
        const LiveRoom room = openLiveRoom(topNewest);
        const auto topicId = room.topicId;
        const auto& other = room.other;
        auto screen = room.screen;
        ASSERT_TRUE(topicShown(screen, 0));

        svc.addTopicComment(kApp, topicId, other, "One");
        poll();
        ASSERT_TRUE(waitFor([&] { return screen->newCommentsCount() == 1; }));
        // The strip text follows the count: "1 new comment", then "2 new comments".
        EXPECT_EQ(stripText(*screen), "1 new comment");
        EXPECT_TRUE(screen->activeComments().empty());
        svc.addTopicComment(kApp, topicId, other, "Two");
        poll();
        ASSERT_TRUE(waitFor([&] { return screen->newCommentsCount() == 2; }));
        EXPECT_EQ(stripText(*screen), "2 new comments");

        // Tapping the strip takes both announced comments into activeComments, sets the count to 0
        // and empties the strip.
        screen->newCommentsClicked();
        EXPECT_EQ(screen->activeComments().size(), 2u);
        EXPECT_EQ(screen->newCommentsCount(), 0);
        EXPECT_EQ(stripText(*screen), "");

        screen->postCommentText()->setText("Mine");
        screen->postButtonClicked(nullptr);
        // Keeps advancing the loop until the posted comment comes back as the third shown comment.
        ASSERT_TRUE(waitAdvancing([&] { return screen->activeComments().size() == 3; }, 30));
        EXPECT_EQ(screen->newCommentsCount(), 0);
        EXPECT_EQ(stripText(*screen), "");
        // The newest comment is at the front when newest-first and at the back otherwise, so the
        // check holds for both passes.
        const auto newest = topNewest ? screen->activeComments().front() : screen->activeComments().back();
        EXPECT_EQ(newest->text(), std::optional<std::string>("Mine"));
    }
}

// The person's own post shows every comment, the announced ones included: the strip that announced them
// has nothing left to announce and goes, at either end of the list.
TEST_F(ChatRoomsTopicTest, AnOwnPostThatShowsTheAnnouncedCommentsTakesTheStripAway) {
    // Only one comment is announced here. The post goes through tapView, so the button must
    // actually receive the tap, and the two shown comments are the announced "One" plus "Mine".
    for (bool topNewest : {false, true}) {
        SCOPED_TRACE(topNewest);
        const LiveRoom room = openLiveRoom(topNewest);
        const auto topicId = room.topicId;
        const auto& other = room.other;
        auto screen = room.screen;
        ASSERT_TRUE(topicShown(screen, 0));

        svc.addTopicComment(kApp, topicId, other, "One");
        poll();
        ASSERT_TRUE(waitFor([&] { return screen->newCommentsCount() == 1; }));
        ASSERT_EQ(stripText(*screen), "1 new comment");

        screen->postCommentText()->setText("Mine");
        // ASSERT_NO_FATAL_FAILURE ends the pass if the tap helper's own assertions fail, for
        // example when the button cannot be hit.
        ASSERT_NO_FATAL_FAILURE(tapView(*screen->postButton()));
        ASSERT_TRUE(waitAdvancing([&] { return screen->activeComments().size() == 2; }, 30));
        loop().advance(0.5);
        EXPECT_EQ(screen->newCommentsCount(), 0);
        EXPECT_EQ(stripText(*screen), "");
        // In oldest-first order the strip lives in the table footer, so a refresh footer left in
        // place would still be announcing.
        EXPECT_FALSE(screen->footerView() && screen->footerView()->isRefresh());
    }
}

// A reload takes in only what a poll appended, yet a comment replaced, inserted or deleted in between is
// shown as the topic holds it.
TEST_F(ChatRoomsTopicTest, TheShownCommentsFollowEveryChangeOfTheTopic) {
    // Changes are made to the repository's topic object directly, not on the service. After each
    // change the screen must keep what it had until reloadActiveComments is called, then match
    // topic->getComments(topNewest) by id and text.
    for (bool topNewest : {false, true}) {
        SCOPED_TRACE(topNewest);
        configure(topNewest);
        VelkoraChatRoomsTopicsRepository::resetForTests();
        const auto topicId = svc.addTopic(kApp, "Changing room", "<p>x</p>");
        const auto other = otherUser("Otto", "Other");
        for (int i = 0; i < 3; ++i)
            svc.addTopicComment(kApp, topicId, other, "c" + std::to_string(i));
        if (me_.empty()) startSignedIn();
        loadTopics();
        auto screen = openTopic(topicId);
        ASSERT_TRUE(topicShown(screen, 3));
        auto topic = repository().getTopicById(int32_t(topicId));
        ASSERT_TRUE(topic);
        // New ids are placed relative to the last comment's id. top+10 and top+11 come after it,
        // top+5 falls between it and top+10, and top+20 comes after the delete.
        const int32_t top = topic->comments().back()->commentId();
        auto made = [&](int32_t id, const char* text) {
            // Each made comment copies the first comment, so its writer and other fields stay
            // valid and only the id and text differ. Reusing top+10 re-adds an existing id with
            // new text.
            auto c = std::make_shared<VelkoraChatRoomsComment>(*topic->comments().front());
            c->setCommentId(id);
            c->setText(std::string(text));
            return c;
        };
        const std::function<void()> changes[] = {
            [&] { topic->addComment(made(top + 10, "newer")); },
            [&] { topic->addComment(made(top + 11, "newer still")); },
            [&] { topic->addComment(made(top + 10, "newer, edited")); },
            [&] { topic->addComment(made(top + 5, "in between")); },
            [&] { topic->deleteComment(top + 11); },
            [&] { topic->addComment(made(top + 20, "after a delete")); },
        };
        for (const auto& change : changes) {
            // A copy taken before the change, so the check after it shows the screen did not pick
            // up the topic's change by itself.
            const auto before = screen->activeComments();
            change();
            // Until it reloads, the screen shows what it took, whatever the topic did since.
            EXPECT_EQ(screen->activeComments(), before);
            screen->reloadActiveComments();
            // Each comment becomes "id text", so the comparison covers order, ids and content
            // together. Text is optional and counts as "" when missing.
            std::vector<std::string> shown, held;
            for (const auto& c : screen->activeComments())
                shown.push_back(std::to_string(c->commentId()) + " " + c->text().value_or(""));
            for (const auto& c : topic->getComments(topNewest))
                held.push_back(std::to_string(c->commentId()) + " " + c->text().value_or(""));
            EXPECT_EQ(shown, held);
        }
        // Worked count: 3 originals + top+5 + top+10 (edited in place) + top+20 = 6. top+11 was
        // deleted.
        EXPECT_EQ(screen->activeComments().size(), 6u);
    }
}

// measuredCells counts cell measurements. Opening must measure at least the visible rows but fewer
// than all 12. Taking in one more comment must measure it without measuring any comment twice.
TEST_F(ChatRoomsTopicTest, ANewCommentMeasuresOneCell) {
    const auto topicId = svc.addTopic(kApp, "Measured", "<p>x</p>");
    const auto other = otherUser("Otto", "Other");
    for (int i = 0; i < 12; ++i)
        svc.addTopicComment(kApp, topicId, other, "comment " + std::to_string(i));
    startSignedIn();
    loadTopics();
    auto screen = openTopic(topicId);
    ASSERT_TRUE(topicShown(screen, 12));
    // Opening measures the comments in view, not all twelve.
    const int before = screen->measuredCells();
    // At least one measurement per visible row.
    EXPECT_GE(before, static_cast<int>(screen->commentsTableView()->indexPathsForVisibleRows().size()));
    EXPECT_LT(before, 12);
    svc.addTopicComment(kApp, topicId, other, "one more");
    poll();
    ASSERT_TRUE(waitFor([&] { return screen->newCommentsCount() == 1; }));
    screen->newCommentsClicked();
    window_->layoutIfNeeded();
    EXPECT_EQ(screen->activeComments().size(), 13u);
    // The new comment is measured, and no comment twice, however many came into view on the way to it.
    EXPECT_GT(screen->measuredCells(), before);
    // 13 is the total number of comments, so any count above it would mean some comment was
    // measured twice.
    EXPECT_LE(screen->measuredCells(), 13);
}

// A 19-comment topic shows all 19 and no strip. A 2000-comment topic shows 20 with the
// earlier-comments strip. Paging through every page, with appends and a delete in between, must
// end with exactly the service's ids.
TEST_F(ChatRoomsTopicTest, TheEarlierStripComesWithAFullPageAndPagingShowsEveryCommentOnce) {
    const auto small = svc.addTopic(kApp, "Nineteen", "<p>x</p>");
    const auto big = svc.addTopic(kApp, "Two thousand", "<p>x</p>");
    const auto other = otherUser("Otto", "Other");
    for (int i = 0; i < 19; ++i)
        svc.addTopicComment(kApp, small, other, std::string("c").append(std::to_string(i)));
    for (int i = 0; i < 2000; ++i)
        svc.addTopicComment(kApp, big, other, std::string("c").append(std::to_string(i)));
    startSignedIn();
    loadTopics();
    {
        auto screen = openTopic(small);
        ASSERT_TRUE(topicShown(screen, 19));
        EXPECT_EQ(stripText(*screen), "");
    }
    auto screen = openTopic(big);
    ASSERT_TRUE(topicShown(screen, 20));
    EXPECT_EQ(stripText(*screen), text("velkora_text_load_earlier_comments_button"));

    // Pages in while another user adds 150 comments between two polls and an unseen old one goes.
    const auto serviceIds = svc.topicCommentIds(kApp, big);
    svc.deleteTopicComment(kApp, big, serviceIds[1500]);
    // Four pages, each of which must make the shown list grow before the next one is asked.
    for (int page = 0; page < 4; ++page) {
        const size_t before = screen->activeComments().size();
        screen->loadEarlierCommentsClicked();
        ASSERT_TRUE(waitFor([&] { return screen->activeComments().size() > before; }));
    }
    for (int i = 0; i < 150; ++i)
        svc.addTopicComment(kApp, big, other, "late " + std::to_string(i));
    poll();
    poll();
    // After two polls, all 150 new comments must be counted as new.
    ASSERT_TRUE(waitFor([&] { return screen->newCommentsCount() == 150; }));
    screen->newCommentsClicked();
    // Taking in the new comments leaves the earlier-comments strip in place, because older
    // comments are still unshown.
    EXPECT_EQ(stripText(*screen), text("velkora_text_load_earlier_comments_button"));
    // Pages until the earliest shown id reaches the service's first id. Each page must lower
    // earliestCommentId, otherwise the waitFor fails instead of the loop spinning forever.
    while (screen->earliestCommentId() > serviceIds.front()) {
        const int32_t before = screen->earliestCommentId();
        screen->loadEarlierCommentsClicked();
        ASSERT_TRUE(waitFor([&] { return screen->earliestCommentId() < before; }));
    }
    // Every service comment shown once, in the service's order, with the deleted one absent.
    EXPECT_EQ(shownIds(*screen), svc.topicCommentIds(kApp, big));
}

// Six comments and two ad rows make 8 rows. Each commentIndex entry is the comment a row shows, or
// -1 for an ad, so ads sit at rows 2 and 5. Row 3, for example, shows comment 2 because one ad
// precedes it.
TEST_F(ChatRoomsTopicTest, AdRowsSitAtTheirSlotsAndHideNoComment) {
    configure(false, 20, 10, 3600);
    const auto topicId = svc.addTopic(kApp, "Ads", "<p>x</p>");
    const auto other = otherUser("Otto", "Other");
    for (int i = 0; i < 6; ++i)
        svc.addTopicComment(kApp, topicId, other, std::string("c").append(std::to_string(i)));
    startSignedIn();
    loadTopics();
    auto screen = openTopic(topicId);
    ASSERT_TRUE(topicShown(screen, 6));
    ASSERT_TRUE(waitFor([&] { return screen->adRowsDict().size() == 2; }));
    auto& table = *screen->commentsTableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 8);
    const std::vector<int> commentIndex = {0, 1, -1, 2, 3, -1, 4, 5};
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        if (commentIndex[row] < 0) {
            EXPECT_TRUE(screen->isAdRow(row));
            auto cell = std::dynamic_pointer_cast<VelkoraChatRoomsTopicNativeAppAdCell>(
                screen->cellForRowAtIndexPath(table, ui::IndexPath::of(row, 0)));
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->topicId(), topicId);
            // The served ad's app name must reach the cell's label.
            EXPECT_EQ(cell->appNameLabel()->text(), "Puzzle Quest");
        } else {
            EXPECT_EQ(screen->commentForRow(row), screen->activeComments()[size_t(commentIndex[row])]);
        }
    }
    // Each served ad was counted and reported at once.
    EXPECT_EQ(VelkoraAgentInternal::instance().userInfo()->nAdsShownInPeriod(), 2);
    // Collects the "logs" parameter of each reportEvent request whose type is adImpress.
    auto impressions = [&] {
        std::vector<std::string> logs;
        for (const auto& r : svc.requestsFor("reportEvent"))
            if (param(r, "type") == "adImpress") logs.push_back(param(r, "logs"));
        return logs;
    };
    // Waits for at least two reports, then settles, so that a late third report cannot slip past
    // the exact comparison.
    ASSERT_TRUE(waitFor([&] { return impressions().size() >= 2; }) && settle());
    EXPECT_EQ(impressions(), (std::vector<std::string>{"VENDOR2_none%7C4", "VENDOR2_none%7C4"}));
    EXPECT_FALSE(svc.events(kApp).empty());
}

TEST_F(ChatRoomsTopicTest, AdsAtTheFirstRowsOverTwoCommentsKeepBothComments) {
    // Four slots at positions 0–3, but only two comments.
    auto screen = openTopicWithAdSlots(
        R"([{"type":0,"position":0},{"type":0,"position":1},{"type":0,"position":2},{"type":0,"position":3}])");
    ASSERT_TRUE(topicShown(screen, 2));
    ASSERT_TRUE(waitFor([&] { return screen->adRowsDict().size() == 4; }));
    auto& table = *screen->commentsTableView();
    const int rows = table.numberOfRowsInSection(0);
    std::vector<std::string> shown;
    for (int r = 0; r < rows; ++r)
        if (auto c = screen->commentForRow(r)) shown.push_back(c->text().value_or(""));
    // However the ad rows are placed, the comment rows still show "a" and "b", both and in order.
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "b"}));
}

// A slot above the first row has no place in the table: no ad is taken for it and no row is added.
TEST_F(ChatRoomsTopicTest, AnAdSlotAtANegativePositionAddsNoRow) {
    // Slots at -1 and 1. Only the slot at 1 gets an ad.
    auto screen = openTopicWithAdSlots(R"([{"type":0,"position":-1},{"type":0,"position":1}])");
    ASSERT_TRUE(topicShown(screen, 2));
    ASSERT_TRUE(waitFor([&] { return screen->adRowsDict().size() == 1; }));
    // Settling and checking again ensures that no second ad arrives late for the negative slot.
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen->adRowsDict().size(), 1u);
    EXPECT_EQ(VelkoraAgentInternal::instance().userInfo()->nAdsShownInPeriod(), 1);
    auto& table = *screen->commentsTableView();
    // Worked count: 2 comments plus 1 ad make 3 rows, and every row is either the ad or a comment.
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(screen->isAdRow(r) || screen->commentForRow(r)) << "row " << r << " is blank";
}

// The cap: 2 ads per hour. Three slots pulled at first, none ten minutes later, more after the hour; the
// count outlives the run.
TEST_F(ChatRoomsTopicTest, AdsStayWithinTheCapAcrossRepliesAndRuns) {
    // The cap is 2 ads per 3600 seconds. Of the four slots, three are type 0 and one is type 1.
    configure(false, 20, 2, 3600);
    const std::string slots = R"({"appName":"Test","adData":{"numAdsInTimeFrame":2,"timeFrame":3600},
        "topicAds":[{"type":0,"position":1},{"type":0,"position":2},{"type":0,"position":3},{"type":1,"position":4}]})";
    svc.setAppConfiguration(kApp, slots);
    const auto topicId = svc.addTopic(kApp, "Ads", "<p>x</p>");
    startSignedIn();
    loadTopics();
    auto shownInPeriod = [] { return VelkoraAgentInternal::instance().userInfo()->nAdsShownInPeriod(); };
    // The shared ad buffer, used to check that the second opening neither takes ads from it nor
    // starts fetches.
    auto& buffer = VelkoraNativeAdsController::instance();
    size_t held = 0;
    {
        auto screen = openTopic(topicId);
        ASSERT_TRUE(topicShown(screen, 0));
        // Type-0 slots are served up to the cap of 2 (the third is not), the type-1 one never.
        ASSERT_TRUE(waitFor([&] { return screen->adRowsDict().size() == 2 && buffer.adFetchers().empty(); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(screen->adRowsDict().size(), 2u);
        EXPECT_EQ(shownInPeriod(), 2);
        EXPECT_TRUE(screen->adRowsDict().contains(1));
        EXPECT_TRUE(screen->adRowsDict().contains(2));
        EXPECT_FALSE(screen->adRowsDict().contains(3));
        EXPECT_FALSE(screen->adRowsDict().contains(4));
        // Records the buffer's size after the first screen, to compare with after the second.
        held = buffer.ads().size();
    }
    // A restart keeps the count.
    VelkoraAgentInternal::instance().saveUserInfo();
    VelkoraAgentInternal::resetForTests();
    VelkoraAgentInternal::instance().initUserInfo(kApp);
    // The reset agent needs its configuration and ad settings again.
    configure(false, 20, 2, 3600);
    svc.setAppConfiguration(kApp, slots);
    EXPECT_EQ(shownInPeriod(), 2);
    // 600 seconds puts the second opening well inside the same 3600-second period.
    loop().advance(600);
    {
        auto screen = openTopic(topicId);
        ASSERT_TRUE(topicShown(screen, 0));
        // Nothing pulled: the buffer neither served nor fetched.
        EXPECT_EQ(buffer.ads().size(), held);
        EXPECT_TRUE(buffer.adFetchers().empty());
        EXPECT_TRUE(screen->adRowsDict().empty());
    }
    // 600 + 3100 = 3700 seconds, past the 3600-second period, so the cap allows two ads again.
    loop().advance(3100);
    {
        auto screen = openTopic(topicId);
        ASSERT_TRUE(topicShown(screen, 0));
        ASSERT_TRUE(waitFor([&] { return screen->adRowsDict().size() == 2; }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(screen->adRowsDict().size(), 2u);
        // The new period counts only the two ads just shown.
        EXPECT_EQ(shownInPeriod(), 2);
    }
}

TEST_F(ChatRoomsTopicTest, NoAdsWithTheCapSettingAtZero) {
    configure(false, 20, 0, 3600);
    const auto topicId = svc.addTopic(kApp, "Ads", "<p>x</p>");
    startSignedIn();
    loadTopics();
    auto screen = openTopic(topicId);
    ASSERT_TRUE(topicShown(screen, 0));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(screen->adRowsDict().empty());
    // A zero cap must stop the ad request itself, not just the rows.
    EXPECT_TRUE(svc.requestsFor("/adnet/ad").empty());
}

// Each kind of topic body must show in the expected header view. html and link bodies use the web
// view; image, video and a missing image use the data view. The static helpers must escape an
// unknown video address and extract only a well-formed video id.
TEST_F(ChatRoomsTopicTest, HeaderShowsEachKindAndAnUnknownVideoAddressOnlyAsText) {
    const std::string base = svc.baseUrl();
    struct Case {
        std::string kind, text;
        bool web;
    };
    const std::vector<Case> cases = {
        {"text/html", "<p>Hello <b>there</b></p>", true},
        {"link", base + "/pages/terms", true},
        {"image", base + "/pictures/topics/week.png", false},
        {"video", "https://www.youtube.com/watch?v=welcome&t=3", false}, // its still, under the play button
        {"image", base + "/missing/lost.png", false},
    };
    std::vector<int64_t> ids;
    for (const auto& c : cases)
        ids.push_back(svc.addTopic(kApp, "Kind " + c.kind, c.text, {}, c.kind));
    const auto other = otherUser("Otto", "Other");
    for (auto id : ids)
        svc.addTopicComment(kApp, id, other, "Seen");
    startSignedIn();
    loadTopics();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text);
        auto screen = openTopic(ids[i]);
        // A broken picture or page still lets the comments show.
        ASSERT_TRUE(topicShown(screen, 1));
        auto header = screen->topicHeader();
        // Exactly one of webView and dataView is visible, matching the case's web flag.
        EXPECT_EQ(!header->webView()->isHidden(), cases[i].web);
        EXPECT_EQ(!header->dataView()->isHidden(), !cases[i].web);
    }
    // The address's markup must come back escaped inside the unavailable message, with no raw
    // "<b>x" left in the page.
    const std::string page = VelkoraChatRoomsTopicHeaderView::getVideoEmbeddedHtml("http://example.com/<b>x</b>");
    EXPECT_EQ(page.find("<b>x"), std::string::npos);
    EXPECT_NE(page.find("Movie 'http://example.com/&lt;b&gt;x&lt;/b&gt;' is unavailable"), std::string::npos);
    // The id stops at "&" and keeps letters, digits, "-" and "_". An id carrying a quote and extra
    // text gives "", and so does an address with no v parameter.
    EXPECT_EQ(VelkoraChatRoomsTopicHeaderView::videoIdOf("https://youtube.com/watch?v=abc-_9&x=1"), "abc-_9");
    EXPECT_EQ(VelkoraChatRoomsTopicHeaderView::videoIdOf("https://youtube.com/watch?v=a\"onload=x"), "");
    EXPECT_EQ(VelkoraChatRoomsTopicHeaderView::videoIdOf("https://youtube.com/watch"), "");
}

// The topic's words stand between the title's line and the line under the header with even room: the
// blank under the last line is about the blank over the first, whatever the page's paragraphs.
TEST_F(ChatRoomsTopicTest, TheTopicsWordsHaveEvenRoomAboveAndBelow) {
    // Page bodies of different shapes: long, short, without a paragraph, and two paragraphs.
    const std::vector<std::string> pages = {
        "<p>Comments of every kind, and many of them: text, stickers and pictures.</p>",
        "<p>One line.</p>",
        "Words without a paragraph around them",
        "<p>First paragraph.</p><p>Second paragraph, a little longer than the first one is.</p>",
    };
    std::vector<int64_t> ids;
    for (const auto& page : pages)
        ids.push_back(svc.addTopic(kApp, "Room", page));
    startSignedIn();
    loadTopics();
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i]);
        auto screen = openTopic(ids[i]);
        ASSERT_TRUE(topicShown(screen, 0));
        // One second of the loop plus a layout pass lets the web content be drawn before the
        // snapshot.
        loop().advance(1);
        window_->layoutIfNeeded();
        auto header = screen->topicHeader();
        ASSERT_TRUE(header && header->toplevelSubview() && header->webView());
        auto& top = *header->toplevelSubview();
        const auto& web = *header->webView();
        ASSERT_FALSE(web.isHidden());
        // The image is in pixels, while w is in the top view's points. k, the image's scale,
        // converts points to pixels.
        auto picture = ui::Snapshot::imageOfView(top);
        ASSERT_TRUE(picture);
        const ui::Rect w = web.convertRectToView(web.bounds(), &top);
        const double k = picture->scale();
        // The rows of the header under the title's line that carry dark ink, across the words' width.
        const double from = w.minY() - 6, to = top.bounds().height() - 1;
        int first = -1, last = -1;
        // The inner loop breaks at the first dark pixel in a row, so a row counts once. first and
        // last end up as the topmost and bottommost rows with ink.
        for (int y = int(from * k); y < int(to * k); ++y)
            for (int x = int(w.minX() * k); x < int(w.maxX() * k); ++x) {
                const uint32_t p = picture->pixelAt(x, y);
                // A pixel counts as dark when its red (bits 16–23), green (bits 8–15) and blue
                // (bits 0–7) are each below 100.
                if (((p >> 16) & 0xff) < 100 && ((p >> 8) & 0xff) < 100 && (p & 0xff) < 100) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
            }
        ASSERT_GE(first, 0) << "no words drawn";
        // Converts back to points. For example, k=2, from=50 and first=110 give above = 55 − 50 =
        // 5.
        const double above = first / k - from, below = to - (last + 1) / k;
        EXPECT_GE(below, 4) << "the words touch the line under them";
        // The blank under the words may exceed the blank above them by at most 12 points.
        EXPECT_LE(below, above + 12) << "blank under the words: " << below << " against " << above << " above";
    }
}

// The first getTopic answers HTTP 500. The spinner must stop with nothing shown, and the next poll
// must lead to a second getTopic that shows the comment.
TEST_F(ChatRoomsTopicTest, AFailedTopicStopsTheSpinnerAndIsAskedAgainAfterTheNextPoll) {
    const auto topicId = svc.addTopic(kApp, "Room", "<p>x</p>");
    const auto other = otherUser("Otto", "Other");
    svc.addTopicComment(kApp, topicId, other, "Hi");
    startSignedIn();
    loadTopics();
    svc.addFault({"getTopic", service::Fault::Kind::HttpStatus, "", 500, 0, 1});
    auto screen = openTopic(topicId);
    // Waits for both conditions, so a spinner stopped before the request even went cannot pass.
    ASSERT_TRUE(waitAdvancing([&] { return !screen->activityIndicator()->isAnimating() && count("getTopic") >= 1; }));
    EXPECT_TRUE(screen->activeComments().empty());
    poll();
    ASSERT_TRUE(topicShown(screen, 1));
    EXPECT_EQ(count("getTopic"), 2u);
}

// A topic's poll answered twice with the same comments (a slow poll, and the one the person's own post
// sends meanwhile): comments already on show are announced as new by neither answer.
TEST_F(ChatRoomsTopicTest, CommentsOnShowAreNotAnnouncedAgainWhenASlowPollAndTheOwnPostsPollBothAnswer) {
    // In both orders, a delayed poll and the poll of the user's own post both answer. Afterwards
    // both comments are shown once, nothing is announced, and the topic counts 2.
    for (bool topNewest : {false, true}) {
        SCOPED_TRACE(topNewest);
        const LiveRoom room = openLiveRoom(topNewest);
        const auto topicId = room.topicId;
        const auto& other = room.other;
        auto screen = room.screen;
        ASSERT_TRUE(topicShown(screen, 0));
        // A first poll, then a pause, so that the next poll seen is the one held back.
        poll();
        loop().advance(0.5);

        svc.addTopicComment(kApp, topicId, other, "One");
        // The service is slow with the next poll.
        svc.addFault({"update", service::Fault::Kind::Delay, "", 500, 600, 1});
        const size_t before = count("update");
        // Waits until the held-back update has actually gone out.
        ASSERT_TRUE(waitAdvancing([&] { return count("update") > before; }, 60)) << "no poll went";
        // Meanwhile the person posts.
        screen->postCommentText()->setText("Mine");
        ASSERT_NO_FATAL_FAILURE(tapView(*screen->postButton()));
        // The two shown comments are "One" and "Mine".
        ASSERT_TRUE(waitAdvancing([&] { return screen->activeComments().size() == 2; }, 30));
        loop().advance(0.5);
        // The slow poll answers now.
        svc.releaseDelays();
        ASSERT_TRUE(settle());
        loop().advance(1);
        settle();
        EXPECT_EQ(screen->activeComments().size(), 2u);
        EXPECT_EQ(stripText(*screen), "") << "every comment is shown, yet new ones are announced";
        EXPECT_EQ(screen->newCommentsCount(), 0);
        EXPECT_EQ(screen->topic()->commentsNumber(), 2);
        // Dropping the navigation, window and a second of the loop ends this pass's screen before
        // the next pass opens another.
        nav_.reset();
        window_.reset();
        loop().advance(1);
    }
}

// A topic opened by its id waits for the list of topics, or asks for itself: every wait ends in the topic
// or in a reason, whether the list fails or the topic is gone.
TEST_F(ChatRoomsTopicTest, ATopicOpenedByIdEndsInTheTopicOrAReason) {
    const auto topicId = svc.addTopic(kApp, "Room", "<p>Hello</p>");
    const auto gone = svc.addTopic(kApp, "Gone", "<p>Bye</p>");
    startSignedIn();
    // Makes a screen by id through the registry and shows it only when the cast succeeded.
    const auto openById = [&](int64_t id) {
        auto screen = std::dynamic_pointer_cast<VelkoraChatRoomsTopicViewController>(
            VelkoraScreenRegistry::instance().makeScreen(
                "blogTopic", foundation::Dictionary{{VelkoraScreenArguments::kObject1, foundation::Value(id)}}));
        if (screen) show(screen);
        return screen;
    };

    // The list fails while the topic waits for it: the wait ends in the reason, and the topic shows once
    // the list, asked again after the next poll, comes.
    VelkoraChatRoomsTopicsRepository::resetForTests();
    // The next getTopics answers HTTP 500, so the list fails while the screen waits for it.
    svc.addFault({"getTopics", service::Fault::Kind::HttpStatus, "", 500, 0, 1});
    repository();
    auto screen = openById(topicId);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return repository().didFailLoading(); }));
    loop().advance(0.3);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating()) << "spins for ever";
    // The failure toast carries the localized service-failure text.
    EXPECT_EQ(toastShowing(), foundation::Bundle::main().localizedString("velkora_text_load_service_failed_message"));
    // After the next poll the list is asked again, and the waiting screen must then get its topic
    // and show its table.
    poll();
    ASSERT_TRUE(waitAdvancing([&] { return screen->topic() != nullptr; }, 10)) << "the topic waits for ever";
    EXPECT_FALSE(screen->commentsTableView()->isHidden());

    // A topic the service no longer has: the spinner stops and the person hears it is gone.
    loop().advance(VelkoraDefaultNotificationPopupView::kDisplaySeconds + 5);
    ASSERT_EQ(toastShowing(), "");
    // The topic is removed on the service, and the reloaded list must lack it, so the screen has
    // to ask for the topic itself.
    svc.removeTopic(kApp, gone);
    VelkoraChatRoomsTopicsRepository::resetForTests();
    loadTopics();
    ASSERT_FALSE(repository().getTopicById(int32_t(gone)));
    screen = openById(gone);
    ASSERT_TRUE(screen);
    // alreadyGotTopic marks that the screen's own ask has answered. The spinner must then stop,
    // the "gone" toast show, and no topic be held.
    ASSERT_TRUE(waitAdvancing([&] { return screen->alreadyGotTopic(); }, 10));
    loop().advance(0.3);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating()) << "spins for ever";
    EXPECT_EQ(toastShowing(), "This no longer exists.");
    EXPECT_FALSE(screen->topic());
}

} // namespace
} // namespace velkora::testing
