// Chat rooms, likes and the feed against the in-process service: what one user posts, another reads
// and hears of in the update poll.
#include <algorithm>
#include <map>

#include "ServiceFixture.h"

namespace velkora::service::testing {
namespace chat_room_commands_test {

// Common start of a kit request for the demo application as the given user.
std::string head(const std::string& command, const std::string& user) {
    return "command=" + command + "&clientType=1&build=2.5.7&appId=velkora-demo&userId=" + user;
}

// Builds an update poll asking for feed, likes and topics after the given cursors; wantTopic is 1
// only for a nonzero topicId, so topicId 0 gives "wantTopic=0...&topicId=0".
std::string poll(const std::string& user, int feedCn, int likesCn, int topicsCn, int topicId, int topicCn) {
    return "command=update&clientType=1&build=2.5.7&appId=velkora-demo&deviceId=d&userId=" + user +
           "&wantMessages=0&changeNumber=0&wantFeed2=1&feedChangeNumber=" + std::to_string(feedCn) +
           "&wantLikes=1&likesChangeNumber=" + std::to_string(likesCn) +
           "&wantTopics=1&topicsChangeNumber=" + std::to_string(topicsCn) + "&wantTopic=" + (topicId ? "1" : "0") +
           "&topicChangeNumber=" + std::to_string(topicCn) + "&topicId=" + std::to_string(topicId) +
           "&logs=&protocolVersion=15";
}

// Checks paging of a room's comments and that new comments reach another user's poll.
TEST_F(ServiceTest, CommentsPageOldestFirstAndReachOtherUsersPolls) {
    std::string a = newUser(), b = newUser();
    Json list = get(head("getTopics", a) + "&changeNumber=0");
    ASSERT_TRUE(list["topics"].is_array()) << list;
    // The demo application is seeded with 8 topics.
    ASSERT_EQ(list["topics"].size(), 8u);
    // Cursors taken before any comment is added, so the poll below sees every change.
    int topicsCn = list["changeNumber"];
    int topicId = list["topics"][0]["id"];

    Json opened = get(head("getTopic", b) + "&topicId=" + std::to_string(topicId) + "&clean=1&protocolVersion=15");
    ASSERT_TRUE(opened.contains("ads")) << opened;
    int topicCn = opened["topic"]["changeNumber"];
    // A clean open shows the topic's 2 seeded comments.
    EXPECT_EQ(opened["topic"]["comments"].size(), 2u);

    // Twenty-five comments "n 0" to "n 24" (%20 is a space), each answered with an empty object.
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(get(head("addComment", a) + "&topicId=" + std::to_string(topicId) + "&text=n%20" + std::to_string(i) +
                      "&contentType=text/plain"),
                  Json::object());
    // A comment with contentType video is refused.
    EXPECT_EQ(get(head("addComment", a) + "&topicId=" + std::to_string(topicId) + "&text=x&contentType=video")
                  .value("error", ""),
              "BAD_REQUEST");

    Json latest = get(head("getTopic", b) + "&topicId=" + std::to_string(topicId) + "&clean=0&protocolVersion=15");
    const Json& comments = latest["topic"]["comments"];
    // A non-clean open shows the latest 20; nComments counts all 2 + 25 = 27.
    ASSERT_EQ(comments.size(), 20u);
    EXPECT_EQ(comments.back()["text"], "n 24");
    EXPECT_EQ(latest["topic"]["nComments"], 27);
    int earliest = comments[0]["id"];
    // offset is the id of the earliest shown comment, so this page holds the 27 - 20 = 7 comments
    // before it.
    Json before = get(head("getTopic", b) + "&topicId=" + std::to_string(topicId) +
                      "&offset=" + std::to_string(earliest) + "&protocolVersion=15");
    const Json& page = before["topic"]["comments"];
    ASSERT_EQ(page.size(), 7u) << before;
    for (size_t i = 1; i < page.size(); ++i)
        EXPECT_LT(page[i - 1]["id"].get<int>(), page[i]["id"].get<int>()) << "oldest first";
    // The oldest seeded comment leads the page.
    EXPECT_EQ(page[0]["text"], "Hello from Lisbon!");

    // With the old cursors the poll reports the topic list as changed, with one changed topic, and
    // the open topic brings the 25 comments added since topicCn.
    Json p = get(poll(b, 0, 0, topicsCn, topicId, topicCn));
    ASSERT_TRUE(p["topics"].is_object()) << p;
    EXPECT_GT(p["topics"]["changeNumber"].get<int>(), topicsCn);
    ASSERT_EQ(p["topics"]["topics"].size(), 1u);
    EXPECT_EQ(p["topic"]["topic"]["comments"].size(), 25u);

    // Only the author deletes; the deletion reaches the poll as a changed topic.
    int last = comments.back()["id"];
    // b did not write this comment, so b may not delete it.
    EXPECT_EQ(
        get(head("deleteComment", b) + "&topicId=" + std::to_string(topicId) + "&commentId=" + std::to_string(last))
            .value("error", ""),
        "NOT_ALLOWED");
    EXPECT_EQ(
        get(head("deleteComment", a) + "&topicId=" + std::to_string(topicId) + "&commentId=" + std::to_string(last)),
        Json::object());
    Json after = get(head("getTopic", b) + "&topicId=" + std::to_string(topicId) + "&clean=0&protocolVersion=15");
    // One deleted: 27 - 1 = 26.
    EXPECT_EQ(after["topic"]["nComments"], 26);
}

// Checks that likes of a topic, a comment and an outside object count each user once and reach the
// poll.
TEST_F(ServiceTest, LikesOfTopicsCommentsAndObjectsAreCountedPerUser) {
    std::string a = newUser(), b = newUser();
    Json list = get(head("getTopics", a) + "&changeNumber=0");
    std::string topic = std::to_string(list["topics"][0]["id"].get<int>());
    Json t = get(head("getTopic", a) + "&topicId=" + topic + "&clean=1&protocolVersion=15");
    std::string comment = std::to_string(t["topic"]["comments"][0]["id"].get<int>());

    // Each case pairs the parameters of a like with those that undo it.
    struct Case {
        std::string like, unlike;
    } cases[] = {
        {"&topicId=" + topic + "&objectType=TOPIC", "&topicId=" + topic},
        {"&topicId=" + topic + "&commentId=" + comment + "&objectType=COMMENT",
         "&topicId=" + topic + "&commentId=" + comment},
        {"&object=https%3A%2F%2Fx.example%2Fa.png&objectType=IMAGE&objectDesc=A%20picture",
         "&object=https%3A%2F%2Fx.example%2Fa.png"},
    };
    for (const Case& c : cases) {
        // a likes twice and b once, so the count below is 2, not 3.
        EXPECT_EQ(get(head("like", a) + c.like), Json::object()) << c.like;
        EXPECT_EQ(get(head("like", a) + c.like), Json::object()) << "liking twice counts once";
        EXPECT_EQ(get(head("like", b) + c.like), Json::object());
        Json p = get(poll(b, 0, 0, 0, 0, 0));
        ASSERT_FALSE(p["likes"].empty()) << p;
        // The thing just liked is expected as the last entry of b's likes.
        const Json& o = p["likes"].back();
        EXPECT_EQ(o["numLikes"], 2) << c.like << o;
        EXPECT_EQ(o["isLike"], true);
        EXPECT_EQ(get(head("unlike", a) + c.unlike), Json::object());
        // With the entry's change number as cursor the poll brings only the changed entry, now at
        // 1 like.
        Json q = get(poll(b, 0, o["changeNumber"].get<int>(), 0, 0, 0));
        ASSERT_EQ(q["likes"].size(), 1u) << q;
        EXPECT_EQ(q["likes"][0]["numLikes"], 1);
    }
    // After all cases only b's like remains on the topic.
    Json topicNow = get(head("getTopic", a) + "&topicId=" + topic + "&clean=1&protocolVersion=15");
    EXPECT_EQ(topicNow["topic"]["nLikes"], 1);
    Json image = get(head("getLikes", a) + "&object=https%3A%2F%2Fx.example%2Fa.png");
    EXPECT_EQ(image["type"], "IMAGE");
    EXPECT_EQ(image["desc"], "A picture");
    // a took back the like, so isLike is false for a and only b is listed.
    EXPECT_EQ(image["isLike"], false);
    ASSERT_EQ(image["users"].size(), 1u);
    EXPECT_EQ(image["users"][0]["userId"], b);
}

// Checks that a posted feed item reaches another user's poll, carries likes, can be passed on, and
// that only its author deletes it.
TEST_F(ServiceTest, PostedFeedItemsReachOtherUsersAndCarryTheirLikes) {
    std::string a = newUser(), b = newUser();
    // Records a follow between the two users before a posts.
    service().follow(app(), b, a);
    // The poll brings the application's items after the cursor: start after the seeded ones.
    int seen = 0;
    // The highest seeded item id becomes the cursor, so the next poll shows only new items.
    Json seeded = get(poll(b, 0, 0, 0, 0, 0));
    for (const Json& item : seeded["feed2"])
        seen = std::max(seen, item["id"].get<int>());
    Json sent = get(head("sendFeed2", a) +
                    "&message=Hi%20all&&replyTo=0&contentType=text/plain&descImageUrl=&descText=&descSubText=Sub"
                    "&actionVerb=&actionId=");
    ASSERT_TRUE(sent.contains("id")) << sent;
    int id = sent["id"];
    // Exactly the one new item; an empty descText comes back as "".
    Json p = get(poll(b, seen, 0, 0, 0, 0));
    ASSERT_EQ(p["feed2"].size(), 1u) << p;
    EXPECT_EQ(p["feed2"][0]["message"], "Hi all");
    EXPECT_EQ(p["feed2"][0]["descSubText"], "Sub");
    EXPECT_EQ(p["feed2"][0]["descText"], "");
    EXPECT_EQ(p["feed2"][0]["sender"]["userId"], a);
    // A cursor equal to the item's id leaves nothing: the poll brings only items after the cursor.
    EXPECT_TRUE(get(poll(b, id, 0, 0, 0, 0))["feed2"].empty());

    EXPECT_EQ(get(head("like", b) + "&object=" + std::to_string(id) + "&objectType=POST&feedId=" + std::to_string(id)),
              Json::object());
    // a's feed shows b's like on the item and lists that like with the item it belongs to.
    Json feed = get(head("getFeed2", a) + "&test=0&wantLikes=1&protocolVersion=15");
    ASSERT_EQ(feed["messages"].size(), 1u) << feed;
    EXPECT_EQ(feed["messages"][0]["numLikes"], 1);
    ASSERT_EQ(feed["likes"].size(), 1u);
    EXPECT_EQ(feed["likes"][0]["feedMessage"]["id"], id);
    EXPECT_EQ(get(head("unlike", b) + "&object=" + std::to_string(id)), Json::object());
    EXPECT_EQ(get(head("getOneFeed2", a) + "&feedId=" + std::to_string(id))["feed"]["numLikes"], 0);

    // b passes the item on and becomes its only resender.
    EXPECT_EQ(get(head("resendFeed2", b) + "&feedId=" + std::to_string(id)), Json::object());
    Json resenders = get(head("getResenders2", a) + "&feedId=" + std::to_string(id));
    ASSERT_EQ(resenders["users"].size(), 1u);
    EXPECT_EQ(resenders["users"][0]["userId"], b);
    EXPECT_EQ(get(head("deleteFeed2", b) + "&feedId=" + std::to_string(id)).value("error", ""), "NOT_ALLOWED");
    EXPECT_EQ(get(head("deleteFeed2", a) + "&feedId=" + std::to_string(id)), Json::object());
    // After deletion a's items as seen by b are empty.
    EXPECT_TRUE(get(head("getOtherFeed2", b) + "&otherAppId=velkora-demo&otherUserId=" + a +
                    "&wantLikes=1&protocolVersion=15")["messages"]
                    .empty());
}

// Besides the likes of its items, the feed carries what the user and the people the user follows liked
// elsewhere (a host's pictures and videos, topics, comments), so a picture someone liked is a row of it.
TEST_F(ServiceTest, FeedCarriesTheLikesOfThePeopleTheUserSees) {
    // Checks which outside likes the feed shows as the user favorites and blocks other users.
    std::string a = newUser(), b = newUser();
    // Turns the feed's non-POST likes into sorted "TYPE desc by userId" texts, using each like's
    // first user; an empty desc leaves two spaces, as in "COMMENT  by ...".
    auto likedThings = [&] {
        std::vector<std::string> things;
        const Json feed = get(head("getFeed2", a) + "&test=0&wantLikes=1&protocolVersion=15");
        for (const Json& like : feed["likes"])
            if (like.value("type", "") != "POST") // the likes of the feed's own items come with them
                things.push_back(like.value("type", "") + " " + like.value("desc", "") + " by " +
                                 like["users"][0].value("userId", ""));
        std::sort(things.begin(), things.end());
        return things;
    };
    // Sends a command from a about another user of the demo application.
    auto relation = [&](const std::string& command, const std::string& whom, const std::string& rest) {
        return get(head(command, a) + "&otherAppId=velkora-demo&otherUserId=" + whom + rest);
    };
    EXPECT_TRUE(likedThings().empty()) << "nobody followed: the seeded people's likes are not the user's feed";

    // a follows one seeded user before the steps; b is a stranger, so b's picture like must never
    // show.
    ASSERT_EQ(relation("favoriteAdd", "u-mira", "&publish=0"), Json::object());
    ASSERT_EQ(get(head("like", b) + "&object=sunset.png&objectType=IMAGE&objectDesc=Sunset"), Json::object());
    // a's own like of an outside thing should show in a's feed.
    ASSERT_EQ(get(head("like", a) + "&object=recipe-9&objectType=OTHER&objectDesc=Soup"), Json::object());
    struct Step {
        const char* what;
        std::string command, whom, rest;
        std::vector<std::string> things;
    };
    // Each step runs one command and lists everything expected afterwards; steps build on one
    // another.
    const Step steps[] = {
        {"the followed user's picture and topic likes and the user's own like; not a stranger's",
         "favoriteAdd",
         "u-lena",
         "&publish=0",
         {"COMMENT  by u-lena", "COMMENT  by u-mira", "IMAGE Harbour at dawn by u-mira", "OTHER Soup by " + a,
          "TOPIC  by u-lena", "VIDEO A lap around the lake by u-lena"}},
        {"a blocked user's likes leave the feed",
         "setUserRelation",
         "u-lena",
         "&type=b&value=1&v=2",
         {"COMMENT  by u-mira", "IMAGE Harbour at dawn by u-mira", "OTHER Soup by " + a}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(relation(step.command, step.whom, step.rest), Json::object());
        // Sorted on both sides, so the order in the feed does not matter.
        EXPECT_EQ(likedThings(), step.things);
    }
    // A thing whose last like is taken back is no activity any more.
    ASSERT_EQ(get(head("unlike", a) + "&object=recipe-9"), Json::object());
    // a's own OTHER entry is gone, and the blocked user's entries stay out.
    EXPECT_EQ(likedThings(), (std::vector<std::string>{"COMMENT  by u-mira", "IMAGE Harbour at dawn by u-mira"}));
}

// The seeded rooms and feed read as a history: nothing is liked or commented on before it was posted, so
// no screen says "liked 30 minutes ago" of a comment posted "a few seconds ago".
TEST_F(ServiceTest, TheSeedLikesAndCommentsOnlyWhatWasAlreadyPosted) {
    // Checks that in the seeded data no like or comment is older than the thing it concerns.
    const std::string a = newUser();
    // a follows six seeded users so their items and likes show in a's feed.
    for (const char* whom : {"u-mira", "u-tomas", "u-lena", "u-ravi", "u-ana", "u-dana"})
        ASSERT_EQ(get(head("favoriteAdd", a) + "&otherAppId=velkora-demo&otherUserId=" + whom + "&publish=0"),
                  Json::object());
    // Times come as "YYYY-MM-DD hh:mm:ss", so their text order is their order in time.
    auto notBefore = [](const Json& later, const Json& earlier, const std::string& what) {
        // An ASSERT inside a lambda leaves only the lambda, so a missing time stops this one check
        // and the test goes on.
        ASSERT_TRUE(later.contains("time") && earlier.contains("time")) << what;
        EXPECT_GE(later["time"].get<std::string>(), earlier["time"].get<std::string>()) << what;
    };

    Json topics = get(head("getTopics", a) + "&changeNumber=0");
    ASSERT_TRUE(topics["topics"].is_array()) << topics;
    // Kept so feed items about a room can be checked against its topic's time.
    std::map<int, Json> topicById;
    for (const Json& listed : topics["topics"]) {
        const int id = listed["id"];
        Json opened = get(head("getTopic", a) + "&topicId=" + std::to_string(id) + "&clean=1&protocolVersion=15");
        ASSERT_TRUE(opened["topic"].is_object()) << opened;
        // value with an empty array skips a topic that has no comments.
        for (const Json& comment : opened["topic"].value("comments", Json::array()))
            notBefore(comment, opened["topic"], "a comment in " + listed.value("title", ""));
        topicById[id] = opened["topic"];
    }

    Json feed = get(head("getFeed2", a) + "&test=0&wantLikes=1&protocolVersion=15");
    ASSERT_TRUE(feed["messages"].is_array() && feed["likes"].is_array()) << feed.dump().substr(0, 400);
    int commentItems = 0, likesOfComments = 0;
    // Items with a nonzero topicId tell of a room; each must not be older than its topic.
    for (const Json& item : feed["messages"])
        if (item.value("topicId", 0) != 0) {
            ++commentItems;
            ASSERT_TRUE(topicById.count(item["topicId"].get<int>())) << item;
            notBefore(item, topicById[item["topicId"].get<int>()], "a feed item about a room: " + item.dump());
        }
    // A like must not be older than the feed item, topic or each comment it is attached to.
    for (const Json& like : feed["likes"]) {
        const std::string what = "a like of " + like.value("type", "") + " " + like.value("object", "");
        if (like.contains("feedMessage")) notBefore(like, like["feedMessage"], what);
        if (like.contains("topic")) {
            notBefore(like, like["topic"], what);
            for (const Json& comment : like["topic"].value("comments", Json::array())) {
                ++likesOfComments;
                notBefore(like, comment, what);
            }
        }
    }
    // Both counts above zero show the checks above ran on real items and likes.
    EXPECT_GT(commentItems, 0) << "the feed tells of comments in the rooms";
    EXPECT_GT(likesOfComments, 0) << "the feed tells of liked comments";
}

} // namespace chat_room_commands_test
} // namespace velkora::service::testing
