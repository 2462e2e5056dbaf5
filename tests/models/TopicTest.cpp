/*
 * Checks the chat-room topic model and its parsers: how a topic keeps its comments, hands out
 * pending events and shares its comment list, and how parseTopic and parseChatRoomsComments read
 * server JSON. A topic keeps one comment per id in id order. Events are queued by addTopicEvents
 * and drained by getLatestTopicEvents. The helpers below build a comment from just an id and a
 * text and reduce a list to its ids, so expectations can be written as plain id vectors.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ModelsTestSupport.h"
#include "platform/foundation/Log.h"
#include "server/VelkoraReplyParsers.h"

using namespace velkora;
using velkora::test::json;

namespace {

// Builds a comment that holds only an id and a text; the empty default text lets tests that care
// only about order leave it out.
VelkoraChatRoomsCommentPtr comment(int32_t id, const char* text = "") {
    auto c = std::make_shared<VelkoraChatRoomsComment>();
    c->setCommentId(id);
    c->setText(std::string(text));
    return c;
}

std::vector<int32_t> ids(const std::vector<VelkoraChatRoomsCommentPtr>& comments) {
    std::vector<int32_t> out;
    for (const auto& c : comments) out.push_back(c->commentId());
    return out;
}

class TopicTest : public ::testing::Test {
protected:
    // Clears the shared users, so users registered by parseTopic in one test do not carry into
    // another.
    void SetUp() override { VelkoraUsersRepository::instance().reset(); }
    // A member, so each test runs with a Log::Capture live from its start to its end.
    foundation::Log::Capture log_;
};

}  // namespace

TEST_F(TopicTest, CommentsAreKeptOnePerIdAndSortedById) {
    VelkoraChatRoomsTopic t;
    t.addComment(comment(7, "seven"));
    t.addComment(comment(3));
    t.addComment(comment(9));
    t.addComment(comment(7, "seven again"));
    // true gives the highest id first and false the lowest first; the second add of id 7 replaced
    // the first rather than adding a duplicate.
    EXPECT_EQ(ids(t.getComments(true)), (std::vector<int32_t>{9, 7, 3}));
    EXPECT_EQ(ids(t.getComments(false)), (std::vector<int32_t>{3, 7, 9}));
    EXPECT_EQ(t.getComments(true)[1]->text(), "seven again");
    t.deleteComment(7);
    // Deleting an id that is not there changes nothing.
    t.deleteComment(100);
    EXPECT_EQ(ids(t.getComments(false)), (std::vector<int32_t>{3, 9}));
    // A null comment is ignored rather than stored.
    t.addComment(nullptr);
    EXPECT_EQ(t.getComments(false).size(), 2u);
}

// A screen takes the topic's list without a copy and keeps the count it took: whatever the topic does
// after, the comments it took stay at the start of that list, unchanged, while the topic itself has
// every change. A topic copied as a value adds to a list of its own.
TEST_F(TopicTest, ASharedListKeepsWhatItTookWhileTheTopicChanges) {
    struct Case {
        const char* change;
        std::function<void(VelkoraChatRoomsTopic&)> apply;
        std::vector<int32_t> after;
    } cases[] = {
        {"a newer comment", [](auto& t) { t.addComment(comment(12)); }, {3, 7, 9, 12}},
        {"an older comment", [](auto& t) { t.addComment(comment(1)); }, {1, 3, 7, 9}},
        {"one in between", [](auto& t) { t.addComment(comment(5)); }, {3, 5, 7, 9}},
        {"a comment edited", [](auto& t) { t.addComment(comment(7, "edited")); }, {3, 7, 9}},
        {"a comment deleted", [](auto& t) { t.deleteComment(7); }, {3, 9}},
        {"the topic reset", [](auto& t) { t.reset(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        VelkoraChatRoomsTopic t;
        for (int32_t id : {3, 7, 9})
            t.addComment(comment(id, "taken"));
        // The count is recorded because the shared list may still grow after it is taken, so only
        // that prefix is checked against what was there.
        const auto taken = t.sharedComments();
        const size_t count = taken->size();
        c.apply(t);
        c.apply(t); // a second time: the list the topic went on with is its own now
        // The topic's own list shows every change, down to being empty after a reset.
        EXPECT_EQ(ids(t.comments()), c.after);
        ASSERT_GE(taken->size(), count);
        const VelkoraChatRoomsTopic::Comments prefix(taken->begin(), taken->begin() + std::ptrdiff_t(count));
        EXPECT_EQ(ids(prefix), (std::vector<int32_t>{3, 7, 9}));
        for (const auto& kept : prefix)
            EXPECT_EQ(kept->text(), "taken");
    }

    VelkoraChatRoomsTopic original;
    original.addComment(comment(3));
    // A copy starts with the original's comments but adds to a list of its own, which leaves the
    // original at {3}.
    VelkoraChatRoomsTopic copy = original;
    copy.addComment(comment(4));
    VelkoraChatRoomsTopic moved = std::move(copy);
    moved.addComment(comment(5));
    // After the move, copy is still usable but starts again from an empty list, so it holds only
    // 6.
    copy.addComment(comment(6));
    EXPECT_EQ(ids(original.comments()), (std::vector<int32_t>{3}));
    EXPECT_EQ(ids(moved.comments()), (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(ids(copy.comments()), (std::vector<int32_t>{6}));
}

TEST_F(TopicTest, EventsAreHandedOutOnceOldestFirst) {
    VelkoraChatRoomsTopic t;
    t.addTopicEvents({comment(5), comment(2)});
    t.addTopicEvents({comment(4)});
    // Events from both calls come back together, sorted by ascending id, whatever order they were
    // added in.
    EXPECT_EQ(ids(t.getLatestTopicEvents()), (std::vector<int32_t>{2, 4, 5}));
    // Handing the events out empties the queue, so a second call gives nothing.
    EXPECT_TRUE(t.getLatestTopicEvents().empty());
    t.addTopicEvents({comment(8), comment(6)});
    EXPECT_EQ(ids(t.getLatestTopicEvents()), (std::vector<int32_t>{6, 8}));
    t.addTopicEvents({comment(1)});
    t.addComment(comment(1));
    // reset() drops both the comments and any events still pending; events added after it are
    // handed out as usual.
    t.reset();
    EXPECT_TRUE(t.getComments(true).empty());
    EXPECT_TRUE(t.getLatestTopicEvents().empty());
    t.addTopicEvents({comment(11)});
    EXPECT_EQ(ids(t.getLatestTopicEvents()), (std::vector<int32_t>{11}));
}

TEST_F(TopicTest, ParsedTopic) {
    auto t = parseTopic(json(R"({"id": 12, "changeNumber": 30, "removed": false, "isObject": true,
        "nComments": 4, "nLikes": "6", "title": "Cats", "text": "<b>hi</b>", "contentType": "video",
        "photoUrl": "http://p", "user": {"userId": "a"}, "time": "2024-03-05 07:08:09",
        "comments": [
            {"id": 5, "nLikes": 1, "text": "late", "contentType": "text/plain", "user": {"userId": "b"},
             "time": "2024-03-05 07:08:09"},
            {"id": 3, "text": null, "contentType": null, "user": {"userId": "c"}},
            {"id": 4, "text": "http://s", "contentType": "sticker", "user": {"userId": "c"}},
            {"id": 6, "text": "v", "contentType": "video", "user": {"userId": "c"}},
            {"id": 7, "text": "no type", "user": {"userId": "c"}},
            {"id": 8, "text": "number type", "contentType": 1, "user": {"userId": "c"}}
        ]})"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->topicId(), 12);
    EXPECT_EQ(t->changeNumber(), 30);
    EXPECT_FALSE(t->isRemoved());
    EXPECT_TRUE(t->isObject());
    EXPECT_EQ(t->commentsNumber(), 4);
    // nLikes given as the string "6" is read as a number.
    EXPECT_EQ(t->likesNumber(), 6);
    EXPECT_EQ(t->title(), "Cats");
    EXPECT_EQ(t->text(), "<b>hi</b>");
    EXPECT_EQ(t->contentType(), "video");
    EXPECT_TRUE(t->hasPhoto());
    EXPECT_EQ(t->user()->userId(), "a");
    EXPECT_TRUE(t->dateTime().has_value());
    EXPECT_TRUE(t->getComments(true).empty());  // comments of a reply arrive as events
    auto events = t->getLatestTopicEvents();
    // Of six comments only 3, 4 and 5 remain: video (6), a missing type (7) and a numeric type (8)
    // are dropped, while a null type becomes text/plain; the events come back sorted by id.
    ASSERT_EQ(ids(events), (std::vector<int32_t>{3, 4, 5}));
    // A null text is stored as an empty string.
    EXPECT_EQ(events[0]->text(), "");
    EXPECT_EQ(events[0]->contentType(), "text/plain");
    EXPECT_EQ(events[1]->contentType(), "sticker");
    EXPECT_EQ(events[2]->likesNumber(), 1);
    // The event takes its topicId from the enclosing topic, not from its own JSON.
    EXPECT_EQ(events[2]->topicId(), 12);
    EXPECT_EQ(events[2]->user()->userId(), "b");
    EXPECT_TRUE(events[2]->dateTime().has_value());
    // Comment 3 had no time key, so it has no date.
    EXPECT_FALSE(events[0]->dateTime().has_value());
}

TEST_F(TopicTest, TopicDefaultsForNullAndMissingKeys) {
    struct Case {
        const char* json;
        const char* contentType;
    } cases[] = {
        {R"({"id": 1})", "text/html"},
        {R"({"id": 1, "contentType": null})", "text/html"},
        {R"({"id": 1, "contentType": "audio"})", "text/html"},
        {R"({"id": 1, "contentType": ["image"]})", "text/html"},
        {R"({"id": 1, "contentType": "link"})", "link"},
        {R"({"id": 1, "contentType": "image"})", "image"},
    };
    for (const auto& c : cases) {
        auto t = parseTopic(json(c.json));
        ASSERT_NE(t, nullptr) << c.json;
        // Only link and image are kept; a missing, null, unknown or non-string type falls back to
        // text/html.
        EXPECT_EQ(t->contentType(), c.contentType) << c.json;
    }
    auto nulls = parseTopic(json(R"({"title": null, "text": null, "photoUrl": null, "time": null})"));
    // A key that is present with null gives an empty string, while an absent key (below) gives
    // nullopt; an empty photoUrl counts as no photo.
    EXPECT_EQ(nulls->title(), "");
    EXPECT_EQ(nulls->text(), "");
    EXPECT_EQ(nulls->photoUrl(), "");
    EXPECT_FALSE(nulls->hasPhoto());
    EXPECT_EQ(nulls->dateTime(), std::nullopt);
    EXPECT_EQ(nulls->user(), nullptr);
    auto absent = parseTopic(json(R"({"id": 2, "time": ""})"));
    EXPECT_EQ(absent->title(), std::nullopt);
    EXPECT_EQ(absent->text(), std::nullopt);
    EXPECT_EQ(absent->photoUrl(), std::nullopt);
    EXPECT_EQ(absent->dateTime(), std::nullopt);
    // An empty object, a null document and an array all give null.
    EXPECT_EQ(parseTopic(json("{}")), nullptr);
    EXPECT_EQ(parseTopic(json("null")), nullptr);
    EXPECT_EQ(parseTopic(json("[1]")), nullptr);
}

TEST_F(TopicTest, CommentListsOfOtherShapesAreEmpty) {
    // Input that is not an array, even a single comment object, gives an empty list; inside an
    // array only the objects that parse are kept, so [1, "x", {...}] yields one.
    EXPECT_TRUE(parseChatRoomsComments(json("null"), 1).empty());
    EXPECT_TRUE(parseChatRoomsComments(json(R"({"id": 1, "contentType": "image"})"), 1).empty());
    EXPECT_EQ(parseChatRoomsComments(json(R"([1, "x", {"id": 2, "contentType": "image"}])"), 1).size(), 1u);
}
