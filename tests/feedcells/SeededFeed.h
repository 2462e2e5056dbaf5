// Every kind of feed row made in velkora-service and read back as the kit reads it: feed items from the
// feed reply, likes from the update poll. A recording delegate stands in for the feed's table controller.
#pragma once

#include <map>

#include "FeedCellsFixture.h"
#include "data/VelkoraFeedMessage.h"
#include "data/VelkoraLikeObject.h"
#include "feed/VelkoraFeedActivityCell.h"
#include "feed/VelkoraFeedCellDelegates.h"
#include "feed/VelkoraFeedLikeActivityCell.h"
#include "feed/VelkoraFeedLikeImageCell.h"
#include "feed/VelkoraFeedLikeTopicCell.h"
#include "feed/VelkoraFeedLikeTopicImageCell.h"
#include "feed/VelkoraFeedTableCell.h"
#include "platform/ui/GraphicsContext.h"
#include "server/VelkoraMessagesDelegate.h"
#include "support/PicturePng.h"

namespace velkora::testing {

// Implements every cell delegate interface and records each callback by name in calls, in the
// order they arrive. Overloads for different cell kinds push the same string, so a test can tell
// which callback ran but not which kind of cell raised it.
struct RecordingCellDelegate : VelkoraFeedTableCellDelegate,
                               VelkoraFeedActivityCellDelegate,
                               VelkoraFeedLikeActivityCellDelegate,
                               VelkoraFeedLikeImageCellDelegate,
                               VelkoraFeedLikeTopicCellDelegate,
                               VelkoraFeedLikeTopicCommentCellDelegate,
                               VelkoraFeedLikeTopicImageCellDelegate {
    // Callback names in arrival order; commentTapped entries also carry the topic id and object
    // id, joined by colons.
    std::vector<std::string> calls;
    // Returned by isOpenedAsFeature(); false unless a test sets it before a cell asks.
    bool openedAsFeature = false;

    void profileTapped(VelkoraFeedTableCell&) override { calls.push_back("profileTapped"); }
    void otherProfileTapped(VelkoraFeedTableCell&) override { calls.push_back("otherProfileTapped"); }
    void topicTapped(VelkoraFeedTableCell&) override { calls.push_back("topicTapped"); }
    void actionTapped(VelkoraFeedTableCell&) override { calls.push_back("actionTapped"); }
    void unfollowTapped(VelkoraFeedTableCell&) override { calls.push_back("unfollowTapped"); }
    void profileTapped(VelkoraFeedActivityCell&) override { calls.push_back("profileTapped"); }
    void activityActionTapped(VelkoraFeedActivityCell&) override { calls.push_back("activityActionTapped"); }
    void profileTapped(VelkoraFeedLikeActivityCell&) override { calls.push_back("profileTapped"); }
    void posterProfileTapped(VelkoraFeedLikeActivityCell&) override { calls.push_back("posterProfileTapped"); }
    void activityActionTapped(VelkoraFeedLikeActivityCell&) override { calls.push_back("activityActionTapped"); }
    void profileTapped(VelkoraFeedLikeImageCell&) override { calls.push_back("profileTapped"); }
    void shareTapped(VelkoraFeedLikeImageCell&) override { calls.push_back("shareTapped"); }
    void playTapped(VelkoraFeedLikeImageCell&) override { calls.push_back("playTapped"); }
    void commentTapped(VelkoraFeedLikeImageCell&, int32_t topicId, const std::string& objectId) override {
        // For example, topicId 12 and objectId "77" record "commentTapped:12:77".
        calls.push_back("commentTapped:" + std::to_string(topicId) + ":" + objectId);
    }
    void profileTapped(VelkoraFeedLikeTopicCell&) override { calls.push_back("profileTapped"); }
    void topicTapped(VelkoraFeedLikeTopicCell&) override { calls.push_back("topicTapped"); }
    void profileTapped(VelkoraFeedLikeTopicCommentCell&) override { calls.push_back("profileTapped"); }
    void otherProfileTapped(VelkoraFeedLikeTopicCommentCell&) override { calls.push_back("otherProfileTapped"); }
    void topicTapped(VelkoraFeedLikeTopicCommentCell&) override { calls.push_back("topicTapped"); }
    void profileTapped(VelkoraFeedLikeTopicImageCell&) override { calls.push_back("profileTapped"); }
    void posterProfileTapped(VelkoraFeedLikeTopicImageCell&) override { calls.push_back("posterProfileTapped"); }
    void topicTapped(VelkoraFeedLikeTopicImageCell&) override { calls.push_back("topicTapped"); }
    void topicImageTapped(VelkoraFeedLikeTopicImageCell&) override { calls.push_back("topicImageTapped"); }
    bool isOpenedAsFeature() override { return openedAsFeature; }
};

// Fixture that seeds the service with one of each feed row. It reads the rows back through the
// kit's own feed reply and update poll, then files them by kind in posts and likes for the cell
// tests to draw on.
class SeededFeedTest : public FeedCellsTest {
protected:
    // The names carry a character outside the basic plane and a combining accent, so UTF-16 ranges show.
    static constexpr const char* kLikerFirst = "Zo\u00eb\U0001F600";
    static constexpr const char* kAuthorFirst = "Ame\u0301lie";

    // The base setup runs first, and each test gets a fresh delegate so calls never carry over
    // between tests.
    void SetUp() override {
        FeedCellsTest::SetUp();
        delegate = std::make_shared<RecordingCellDelegate>();
    }

    // Creates a user in kApp and returns the id the service gives it; an empty photo leaves the
    // user without a picture.
    std::string user(const std::string& first, const std::string& last, const std::string& photo = {}) {
        service::UserFields f;
        f.firstName = first;
        f.lastName = last;
        f.photoUrl = photo;
        return svc.createUser(kApp, f);
    }

    // Every kind at its own time, the newest last.
    void seed() {
        startReady();
        liker = user(kLikerFirst, "Lund");
        // Only the author gets a profile picture, stored in the service as a generated PNG.
        author = user(kAuthorFirst, "Roux", svc.addPicture("users/roux.png", picturePng("#C0607A", 128), "image/png"));
        third = user("Kim", "Berg");
        // The signed-in user follows the liker and the author; third is not followed.
        svc.follow(kApp, myUserId(), liker);
        svc.follow(kApp, myUserId(), author);
        picture = svc.addPicture("feed/lake.png", picturePng("#3B8FE0", 448), "image/png");
        commentPicture = svc.addPicture("rooms/boat.png", picturePng("#2FB3A8", 448), "image/png");
        // A smaller copy of the comment picture is stored beside it but not kept in a field.
        svc.addPicture("rooms/boat_small.png", picturePng("#2FB3A8", 128), "image/png");
        topicPhoto = svc.addPicture("rooms/harbour.png", picturePng("#F29B30", 128), "image/png");
        topicWithPhoto = svc.addTopic(kApp, "Harbour days", "", topicPhoto);
        topicPlain = svc.addTopic(kApp, "Plain talk");

        // One fields object is reused for all four items; each f = {} resets it so no field from
        // one item leaks into the next. Types 1, 2 and 3 set otherUserId, nothing extra, and
        // topicId respectively.
        service::Service::FeedItemFields f;
        f.messageType = 1;
        f.otherUserId = author;
        f.secondsAgo = 900;
        svc.addFeedItem(kApp, liker, f);
        f = {};
        f.messageType = 2;
        f.secondsAgo = 800;
        svc.addFeedItem(kApp, author, f);
        f = {};
        f.messageType = 3;
        f.topicId = topicPlain;
        f.secondsAgo = 700;
        svc.addFeedItem(kApp, liker, f);
        f = {};
        // This item sets no messageType; it fills the message, action and description fields
        // instead, and its id is kept in activity.
        f.message = "played a round of Capitals";
        f.actionVerb = "Play";
        f.actionId = "quiz-7";
        f.descText = "Capitals of Europe";
        f.descSubText = "12 points";
        f.descImageUrl = picture;
        f.secondsAgo = 600;
        activity = svc.addFeedItem(kApp, author, f);
        // Two likes on the activity item, from liker and from third, both poll back as POST likes.
        svc.likeFeed(kApp, liker, activity);
        svc.likeFeed(kApp, third, activity);

        // Object likes of three kinds, IMAGE, VIDEO and OTHER; the last argument is how many
        // seconds ago, keeping them in the time order seed() keeps.
        svc.likeObject(kApp, liker, "IMAGE", picture, "the lake", 500);
        svc.likeObject(kApp, liker, "VIDEO", "https://www.youtube.com/watch?v=abc123&t=10", "a video", 490);
        svc.likeObject(kApp, liker, "OTHER", "other-thing", "a thing", 480);
        // One topic with a photo and one without, so load() can tell the two topic likes apart by
        // hasPhoto().
        svc.likeTopic(kApp, liker, topicWithPhoto, 400);
        svc.likeTopic(kApp, third, topicPlain, 390);
        // Each comment was written before it was liked: a cell never says "liked 5 minutes ago" of a
        // comment "posted a few seconds ago".
        textComment = svc.addTopicComment(kApp, topicPlain, author, "Nice harbour!", "text/plain", 360);
        svc.likeTopicComment(kApp, liker, topicPlain, textComment, 300);
        imageComment = svc.addTopicComment(kApp, topicWithPhoto, author, commentPicture, "image", 260);
        svc.likeTopicComment(kApp, liker, topicWithPhoto, imageComment, 200);
        // Runs only after everything above exists on the service, so both the feed reply and the
        // poll see every row.
        load();
    }

    // Fetches the feed with getFeed and files each message in posts under its type, or "activity"
    // for type 0. It then installs a delegate and drives the loop until the poll has delivered
    // enough likes. The likes are filed by kind, and the delegate is removed before the loop
    // settles.
    void load() {
        auto caller = std::make_shared<Caller>();
        VelkoraServerApi::getFeed(Caller::of(caller));
        ASSERT_TRUE(waitFor([&] { return !caller->answers.empty(); }));
        // The first answer's first element is the list of feed messages.
        const auto& messages = caller->answers[0].at(0);
        for (size_t i = 0; i < messages.size(); ++i) {
            auto m = messages.at(i).asObject<VelkoraFeedMessage>();
            // Keys are unique, so a later message of the same type replaces an earlier one.
            if (m->messageType() == 0)
                posts["activity"] = m;
            else
                posts["type" + std::to_string(m->messageType())] = m;
        }
        auto feed = std::make_shared<VelkoraMessagesDelegate>();
        std::vector<VelkoraLikeObjectPtr> polled;
        // Messages from the poll are ignored; only likes are collected here.
        feed->gotMessages = [](const std::optional<std::vector<VelkoraMessagePtr>>&) {};
        // Writes to the local polled by reference, which is why the delegate is unset before
        // load() returns.
        feed->gotLikes = [&](const std::vector<VelkoraLikeObjectPtr>& l) {
            polled.insert(polled.end(), l.begin(), l.end());
        };
        VelkoraServerApi::setFeedDelegate(feed);
        // At most 20 rounds, each advancing the loop by 20 and then waiting; it stops early once
        // at least 8 likes have arrived.
        for (int i = 0; i < 20 && polled.size() < 8; ++i) {
            loop().advance(20);
            waitFor([&] { return polled.size() >= 8; });
        }
        // Several likes of one kind land on one key, and the last in poll order wins; the two POST
        // likes share "post" this way.
        for (const auto& l : polled) {
            switch (l->type()) {
            case VelkoraLikeObject::POST:
                likes["post"] = l;
                break;
            case VelkoraLikeObject::IMAGE:
                likes["image"] = l;
                break;
            case VelkoraLikeObject::VIDEO:
                likes["video"] = l;
                break;
            case VelkoraLikeObject::OTHER:
                likes["other"] = l;
                break;
            case VelkoraLikeObject::TOPIC:
                // A topic like whose topic is missing counts as "topicPlain", the same as a topic
                // without a photo.
                likes[l->chatRoomsTopic() && l->chatRoomsTopic()->hasPhoto() ? "topicPhoto" : "topicPlain"] = l;
                break;
            case VelkoraLikeObject::COMMENT:
                // Only a comment whose content type is exactly "image" is filed as "imageComment";
                // a missing comment, or any other type, goes under "textComment".
                likes[l->chatRoomsComment() && l->chatRoomsComment()->contentType() == "image" ? "imageComment"
                                                                                               : "textComment"] = l;
                break;
            // Any other like type is dropped.
            default:
                break;
            }
        }
        VelkoraServerApi::setFeedDelegate({});
        ASSERT_TRUE(settle());
    }

    std::shared_ptr<RecordingCellDelegate> delegate;
    std::string liker, author, third, picture, commentPicture, topicPhoto;
    // Ids stay 0 until seed() runs.
    int64_t topicWithPhoto = 0, topicPlain = 0, activity = 0, textComment = 0, imageComment = 0;
    // Keyed "activity", "type1", "type2" and "type3", as filed by load().
    std::map<std::string, VelkoraFeedMessagePtr> posts;
    // Keyed "post", "image", "video", "other", "topicPhoto", "topicPlain", "imageComment" and
    // "textComment".
    std::map<std::string, VelkoraLikeObjectPtr> likes;
};

} // namespace velkora::testing
