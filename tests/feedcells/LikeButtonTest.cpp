// The like button against velkora-service: readiness, the count, one request per key, the answer applied
// to what was tapped, and failures put back visibly.
#include <gtest/gtest.h>

#include "FeedCellsFixture.h"
#include "data/VelkoraChatRoomsComment.h"
#include "data/VelkoraChatRoomsTopic.h"
#include "data/VelkoraFeedMessage.h"
#include "data/VelkoraLikeObject.h"
#include "feed/VelkoraLikeButton.h"
#include "data/VelkoraUserInfo.h"

namespace velkora::testing {
namespace {

using service::Fault;

// Records what the delegate is told.
struct RecordingLikeDelegate : VelkoraLikeButtonDelegate {
    // One entry per delegate callback: the optional data with absent turned into an empty string,
    // the mode passed in, and the object's count.
    struct Call {
        std::string data;
        bool liked;
        int32_t count;
    };
    std::vector<Call> calls;
    void likeObject(const VelkoraLikeObjectPtr& object, const OptionalText& data, bool newMode) override {
        // A null object is recorded as -99, so it cannot pass for the count of 0 that the failure
        // test expects.
        calls.push_back({data.value_or(""), newMode, object ? object->numLikes() : -99});
    }
};

// Adds helpers for the two steps most cases need: a ready host-bound control and reading its shown
// count.
class LikeButtonTest : public FeedCellsTest {
protected:
    // A control bound to a host picture, its count answered by the service.
    std::shared_ptr<VelkoraLikeButton> readyHostButton(const std::string& object) {
        // Binds a fresh control, waits for readiness, then settles so the count answer is applied
        // before it returns; callers read the title straight away. It uses EXPECT rather than
        // ASSERT because gtest's ASSERT macros only work in functions returning void. It relies on
        // the test having called startReady first.
        auto button = VelkoraLikeButton::create({0, 0, 64, 28});
        button->updateLikeObject(object, VelkoraLikeObject::IMAGE, std::string("A picture"));
        EXPECT_TRUE(waitFor([&] { return button->likeObjectIsReady(); }));
        EXPECT_TRUE(settle());
        return button;
    }
    static std::string title(const VelkoraLikeButton& b) {
        return b.likeOnButton()->titleForState(ui::ControlStateNormal).value_or("<none>");
    }
};

TEST_F(LikeButtonTest, HostButtonWaitsForReadinessThenLikesAndUnlikesThroughTheService) {
    // Two separate users like pic-1 first, so the service already holds 2 before the control asks
    // for the count.
    svc.likeObject(kApp, svc.createUser(kApp), "IMAGE", "pic-1", "A picture");
    svc.likeObject(kApp, svc.createUser(kApp), "IMAGE", "pic-1", "A picture");

    auto button = VelkoraLikeButton::create({0, 0, 64, 28});
    button->updateLikeObject("pic-1", VelkoraLikeObject::IMAGE, std::string("A picture"));
    // Before readiness no count is asked for. The like face shows and the control does not accept
    // touches.
    EXPECT_FALSE(button->likeObjectIsReady());
    EXPECT_FALSE(button->likeOnButton()->isHidden()) << "the like face while the count is unknown";
    EXPECT_TRUE(button->likeOffButton()->isHidden());
    EXPECT_FALSE(button->isUserInteractionEnabled());

    // Readiness is announced by startReady and then posted again. The single getLikes request
    // below shows that the second post was ignored.
    startReady();
    // A second announcement asks nothing more: the control kept one observer of readiness.
    foundation::NotificationCenter::defaultCenter().post("VelkoraIsReady");
    ASSERT_TRUE(waitFor([&] { return button->likeObjectIsReady(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("getLikes"), 1u) << "one observer of readiness, one count request";
    EXPECT_EQ(param(svc.requestsFor("getLikes")[0], "object"), "pic-1");
    EXPECT_EQ(title(*button), "2");
    EXPECT_TRUE(button->isUserInteractionEnabled());

    // The tap is applied at once: 2 becomes 3 and the faces swap. The liked record is written only
    // once the service answers.
    button->likeOnButton()->tap();
    EXPECT_EQ(title(*button), "3") << "the tap shows its result at once";
    EXPECT_TRUE(button->likeOnButton()->isHidden());
    EXPECT_FALSE(button->likeOffButton()->isHidden());
    EXPECT_FALSE(recordHoldsKey(likeKey("pic-1"))) << "nothing is kept before the service answers";
    ASSERT_TRUE(waitForRequests("like", 1));
    const auto like = svc.requestsFor("like")[0];
    EXPECT_EQ(param(like, "object"), "pic-1");
    EXPECT_EQ(param(like, "objectType"), "IMAGE");
    // The description "A picture" reaches the service percent-encoded, with the space sent as %20.
    EXPECT_EQ(param(like, "objectDesc"), "A%20picture");
    EXPECT_TRUE(recordHoldsKey(likeKey("pic-1")));
    EXPECT_NE(recordFileText().find(likeKey("pic-1")), std::string::npos) << "the record is saved";
    EXPECT_EQ(button->likeObject()->numLikes(), 3);
    EXPECT_EQ(svc.likesOf(kApp, "IMAGE", "pic-1"), 3);

    // A second control on the same key reads the liked state that the first control stored,
    // without a tap of its own.
    auto second = readyHostButton("pic-1");
    EXPECT_TRUE(second->shownLiked()) << "the liked keys are shared";
    EXPECT_EQ(title(*second), "3");

    // Unliking from the second control brings the service count from 3 back to 2, removes the key
    // from memory and from the saved file, and redraws both controls.
    second->likeOffButton()->tap();
    runThrough();
    EXPECT_FALSE(recordHoldsKey(likeKey("pic-1")));
    EXPECT_EQ(recordFileText().find(likeKey("pic-1")), std::string::npos);
    EXPECT_EQ(svc.likesOf(kApp, "IMAGE", "pic-1"), 2);
    for (auto* b : {button.get(), second.get()}) {
        EXPECT_EQ(title(*b), "2") << "every control of the key redraws";
        EXPECT_FALSE(b->shownLiked());
    }
}

TEST_F(LikeButtonTest, TitleShowsPositiveCountsOnly) {
    // Counts of 0 or below give an empty title, and positive counts print as decimals. Both the
    // like face's normal title and the unlike face's highlighted title are checked.
    const std::pair<int32_t, std::string> cases[] = {{-1, ""}, {0, ""}, {1, "1"}, {12, "12"}};
    auto button = VelkoraLikeButton::create({0, 0, 64, 28});
    for (const auto& [n, expected] : cases) {
        auto object = std::make_shared<VelkoraLikeObject>();
        object->setNumLikes(n);
        object->setData(std::string("x"));
        // The same control is rebound for each case, so each binding must replace the title left
        // by the one before.
        button->updateLikeObject(object);
        EXPECT_EQ(title(*button), expected) << n;
        EXPECT_EQ(button->likeOffButton()->titleForState(ui::ControlStateHighlighted), expected) << n;
    }
}

TEST_F(LikeButtonTest, EachWayOfAskingTwiceSendsOneRequest) {
    startReady();
    struct Case {
        const char* name;
        std::function<void(VelkoraLikeButton&, VelkoraLikeButton&)> taps;
    } cases[] = {
        {"five taps in one turn",
         [](VelkoraLikeButton& b, VelkoraLikeButton&) {
             // Only the first of five taps in one turn reaches the service. The later taps find a
             // like already under way.
             for (int i = 0; i < 5; ++i)
                 b.likeOnButton()->tap();
         }},
        {"like then unlike before the answer",
         [](VelkoraLikeButton& b, VelkoraLikeButton&) {
             // The unlike comes while the like is still unanswered. The test expects one request,
             // a service count of 1 and the key kept, so the pending like wins.
             b.clickLike();
             b.clickUnlike();
         }},
        {"clickLike when liked", [](VelkoraLikeButton& b, VelkoraLikeButton&) { b.clickLike(); }},
        {"two controls on one key",
         [](VelkoraLikeButton& b, VelkoraLikeButton& other) {
             // The second control shares the key and its pending like, so its clickLike sends
             // nothing.
             b.clickLike();
             other.clickLike();
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a fresh key, pic-once-N, so a like left by one case does not change the
        // next. Both controls are bound to that key.
        const std::string object = "pic-once-" + std::to_string(n++);
        auto button = readyHostButton(object);
        auto other = readyHostButton(object);
        // This case needs the key liked already. That first like is answered, and the requests are
        // cleared, so the count of zero covers only the case's own tap.
        if (std::string(c.name) == "clickLike when liked") {
            button->clickLike();
            runThrough();
            svc.clearRequests();
            c.taps(*button, *other);
            runThrough();
            EXPECT_EQ(count("like"), 0u) << c.name;
            EXPECT_EQ(button->likeObject()->numLikes(), 1) << c.name;
            continue;
        }
        svc.clearRequests();
        c.taps(*button, *other);
        runThrough();
        // Like and unlike requests together must total one, raising the service count from 0 to 1.
        EXPECT_EQ(count("like") + count("unlike"), 1u) << c.name;
        EXPECT_EQ(svc.likesOf(kApp, "IMAGE", object), 1) << c.name;
        EXPECT_EQ(button->likeObject()->numLikes(), 1) << c.name;
        EXPECT_EQ(other->likeObject()->numLikes(), 1) << c.name;
        EXPECT_TRUE(recordHoldsKey(likeKey(object))) << c.name;
    }
}

// Every failure puts the face and the count back and says why, by its cause; none promises a later send,
// since nothing sends the like again by itself.
TEST_F(LikeButtonTest, FailuresPutFaceAndCountBackAndSayWhy) {
    startReady();
    struct Case {
        const char* name;
        Fault fault;
        const char* said;
    } cases[] = {
        {"error reply", Fault{"like", Fault::Kind::ErrorCode, "SERVICE_DOWN"},
         "The service had a problem, so your like did not change. Please try again in a moment."},
        {"HTTP 500", Fault{"like", Fault::Kind::HttpStatus, "", 500},
         "The service had a problem, so your like did not change. Please try again in a moment."},
        {"not JSON", Fault{"like", Fault::Kind::NotJson, "oops"},
         "The service had a problem, so your like did not change. Please try again in a moment."},
        {"refused", Fault{"like", Fault::Kind::ErrorCode, "NOT_ALLOWED"},
         "The service refused this, so your like did not change. Trying again will not help."},
        {"dropped", Fault{"like", Fault::Kind::Drop, "", 500, 0, -1},
         "There is no network connection, so your like did not change. Try again once you are online."},
    };
    // Walks every window's subviews and keeps the title of the last notice popup found. "(no
    // label)" marks a popup that has no title label.
    const auto lastNotice = [] {
        std::string said;
        for (const auto& w : ui::Application::instance().windows())
            for (const auto& v : w->subviews())
                if (auto notice = std::dynamic_pointer_cast<VelkoraDefaultNotificationPopupView>(v))
                    said = notice->titleLabel() ? notice->titleLabel()->text() : "(no label)";
        return said;
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string object = "pic-fail-" + std::to_string(n++);
        auto button = readyHostButton(object);
        auto delegate = std::make_shared<RecordingLikeDelegate>();
        button->setDelegate(delegate);
        // Notices are counted as a difference, so each failure must add exactly one.
        const size_t before = noticesShown();
        // The faults are cleared before and after each case, so only this case's fault affects its
        // like request.
        svc.clearFaults();
        svc.addFault(c.fault);
        button->clickLike();
        // The liked face shows at once. After the failure it is put back, the title returns to ""
        // for the fresh key's count of 0, and nothing is recorded.
        EXPECT_TRUE(button->shownLiked()) << c.name;
        runThrough();
        svc.clearFaults();
        EXPECT_FALSE(button->shownLiked()) << c.name;
        EXPECT_EQ(title(*button), "") << c.name;
        EXPECT_FALSE(button->likeOnButton()->isHidden()) << c.name;
        EXPECT_FALSE(recordHoldsKey(likeKey(object))) << c.name;
        EXPECT_EQ(noticesShown() - before, 1u) << c.name;
        EXPECT_EQ(lastNotice(), c.said) << c.name;
        // At least one delegate call is made, and each reports not liked with count 0. The state
        // shown briefly before the failure never reaches the delegate.
        ASSERT_FALSE(delegate->calls.empty()) << c.name;
        for (const auto& call : delegate->calls) {
            EXPECT_FALSE(call.liked) << c.name << ": the delegate hears settled states only";
            EXPECT_EQ(call.count, 0) << c.name;
        }
        // Every notice is gone before the next case counts them (a longer text stays longer).
        for (int i = 0; i < 30 && noticesShown() > 0; ++i)
            loop().advance(1);
        ASSERT_EQ(noticesShown(), 0u);
    }
}

TEST_F(LikeButtonTest, AnswersApplyToWhatWasAskedWhenTheControlWasReboundMeanwhile) {
    startReady();
    // old-count starts at 1 like and new-count at 3, so a late answer for the wrong binding would
    // show up as a wrong count.
    svc.likeObject(kApp, svc.createUser(kApp), "IMAGE", "old-count", "");
    for (int i = 0; i < 3; ++i)
        svc.likeObject(kApp, svc.createUser(kApp), "IMAGE", "new-count", "");

    // A count answer for the earlier binding is not written into the later one.
    auto button = VelkoraLikeButton::create({0, 0, 64, 28});
    // Only the first binding's count request is delayed. The fault is cleared before the second
    // binding, so the new-count answer arrives first, and the late old-count answer of 1 must not
    // replace 3.
    svc.addFault(Fault{"getLikes", Fault::Kind::Delay, "", 500, 0.3});
    button->updateLikeObject("old-count", VelkoraLikeObject::IMAGE, std::nullopt);
    svc.clearFaults();
    button->updateLikeObject("new-count", VelkoraLikeObject::IMAGE, std::nullopt);
    runThrough();
    EXPECT_EQ(count("getLikes"), 2u);
    EXPECT_EQ(button->likeObject()->data(), std::optional<std::string>("new-count"));
    EXPECT_EQ(button->likeObject()->numLikes(), 3);

    // A like answered after a rebinding keeps the tapped thing's key, not the new thing's.
    auto tapped = button->likeObject();
    button->clickLike();
    auto next = std::make_shared<VelkoraLikeObject>();
    next->setData(std::string("other-thing"));
    next->setAppId(std::string(kApp));
    next->setNumLikes(7);
    // The control is rebound before the like is answered. The answer raises the tapped object from
    // 3 to 4 and records new-count, while next keeps 7 and stays on screen.
    button->updateLikeObject(next);
    EXPECT_EQ(title(*button), "7");
    runThrough();
    EXPECT_TRUE(recordHoldsKey(likeKey("new-count")));
    EXPECT_FALSE(recordHoldsKey(likeKey("other-thing")));
    EXPECT_EQ(tapped->numLikes(), 4);
    EXPECT_EQ(next->numLikes(), 7);
    EXPECT_EQ(title(*button), "7");
}

TEST_F(LikeButtonTest, EachKindOfThingIsLikedByItsOwnRequestAndRaisesItsOwnCount) {
    startReady();
    // A real post, topic and comment are created in the service so their like requests can
    // succeed.
    std::string poster = svc.createUser(kApp);
    int64_t post = svc.postFeed(kApp, poster, "a post");
    int64_t topicId = svc.addTopic(kApp, "Topic");
    int64_t commentId = svc.addTopicComment(kApp, topicId, poster, "a comment");

    auto feed = std::make_shared<VelkoraFeedMessage>();
    feed->setOriginalId(static_cast<int32_t>(post));
    feed->setNumLikes(4);
    auto sender = std::make_shared<VelkoraUserInternal>();
    sender->setAppId(std::string(kApp));
    feed->setSender(sender);
    auto topic = std::make_shared<VelkoraChatRoomsTopic>();
    topic->setTopicId(static_cast<int32_t>(topicId));
    topic->setLikesNumber(2);
    auto comment = std::make_shared<VelkoraChatRoomsComment>();
    comment->setTopicId(static_cast<int32_t>(topicId));
    comment->setCommentId(static_cast<int32_t>(commentId));
    comment->setLikesNumber(1);

    // Each case gives a query fragment the like request must contain, and a count read back from
    // the bound model after the like.
    struct Case {
        const char* name;
        std::function<void(VelkoraLikeButton&)> bind;
        std::string expectedParams;
        std::function<int32_t()> linkedCount;
        int32_t linkedAfter;
    } cases[] = {
        {"post", [&](VelkoraLikeButton& b) { b.updateLikeObjectFromFeed(feed); },
         "object=" + std::to_string(post) + "&objectType=POST&feedId=" + std::to_string(post),
         [&] { return feed->numLikes(); }, 5},
        {"comment with its topic",
         [&](VelkoraLikeButton& b) {
             // A comment bound together with its topic. Only the comment's count may rise, from 1
             // to 2, so the combined reading comment×100+topic expected is 202.
             auto o = std::make_shared<VelkoraLikeObject>();
             o->setChatRoomsComment(comment);
             o->setChatRoomsTopic(topic);
             o->setType(VelkoraLikeObject::COMMENT);
             o->setAppId(std::string(kApp));
             b.updateLikeObject(o);
         },
         "topicId=" + std::to_string(topicId) + "&commentId=" + std::to_string(commentId),
         [&] { return comment->likesNumber() * 100 + topic->likesNumber(); }, 202},
        {"topic", [&](VelkoraLikeButton& b) { b.updateLikeObjectFromChatRoomsWithTopic(topic); },
         "topicId=" + std::to_string(topicId) + "&objectType=TOPIC", [&] { return topic->likesNumber(); }, 3},
    };
    // The cases run in order and share the topic. The comment case leaves it at 2, so the topic
    // case expects 2 to become 3.
    for (const auto& c : cases) {
        auto button = VelkoraLikeButton::create({0, 0, 64, 28});
        c.bind(*button);
        svc.clearRequests();
        button->clickLike();
        runThrough();
        // ASSERT guards the [0] index below. The match is on a substring of the raw query.
        ASSERT_EQ(count("like"), 1u) << c.name;
        EXPECT_NE(svc.requestsFor("like")[0].query.find(c.expectedParams), std::string::npos)
            << c.name << ": " << svc.requestsFor("like")[0].query;
        EXPECT_EQ(c.linkedCount(), c.linkedAfter) << c.name;
    }

    // Host objects bound with the comment and topic codes go as NONE.
    for (int32_t type : {4, 5}) {
        auto button = VelkoraLikeButton::create({0, 0, 64, 28});
        const std::string object = "host-" + std::to_string(type);
        button->updateLikeObject(object, type, std::nullopt);
        ASSERT_TRUE(waitFor([&] { return button->likeObjectIsReady(); }));
        svc.clearRequests();
        button->clickLike();
        runThrough();
        ASSERT_EQ(count("like"), 1u);
        // The type code given by the host is not sent through: both codes go out as NONE.
        EXPECT_EQ(param(svc.requestsFor("like")[0], "objectType"), "NONE") << type;
    }
}

TEST_F(LikeButtonTest, ADestroyedControlIsNotCalledButTheLikeItSentIsKept) {
    startReady();
    auto delegate = std::make_shared<RecordingLikeDelegate>();
    {
        // The last reference to the control in this test is dropped at the end of the block, while
        // its like is still in flight.
        auto button = readyHostButton("gone");
        button->setDelegate(delegate);
        // Calls made while the control was being set up are cleared, so only what follows the
        // click is checked.
        delegate->calls.clear();
        button->clickLike();
    }
    runThrough();
    // No callback reaches the delegate after the control is gone, yet the answered like is still
    // recorded under the key.
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(recordHoldsKey(likeKey("gone"))) << "the service keeps the like, so the record does too";
}

} // namespace
} // namespace velkora::testing
