// Chat rooms: topics, comments, their likes and pictures.
#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"
#include "server/VelkoraServerApi.h"
#include "server/commands/VelkoraCommandGroups.h"
#include "server/commands/VelkoraRequestParts.h"
#include "server/utils/RequestText.h"
#include "server/utils/VelkoraBase64.h"

namespace velkora {

using foundation::Array;
using foundation::Dictionary;
using foundation::Log;
using foundation::Value;
using namespace request;
using commands::objectsValue;

namespace {

// ---- reply readers ----

void readGetTopics(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    // Reads the topic-list reply. The change number comes through int32Or(0), so a reply without
    // one reports 0, and gotChatRoomsTopics then stores that 0 as lastTopicsChangeNumber_.
    int32_t changeNumber = reply["changeNumber"].int32Or(0);
    std::vector<VelkoraChatRoomsTopicPtr> topics;
    // A "topics" key that is absent or not an array leaves the list empty, and the delegate is
    // still called. Entries for which parseTopic returns null are skipped, so a list of five with
    // one unreadable entry hands on four topics in their reply order.
    if (const Array* list = reply["topics"].asArray())
        for (const Value& e : *list)
            if (auto t = parseTopic(e)) topics.push_back(std::move(t));
    d.gotChatRoomsTopics(w, topics, changeNumber);
}

// The ads value is copied into the optional only when get finds an "ads" key, so the delegate can
// tell a missing key from a present one. The topic goes on even when parseTopic returns null, and
// gotChatRoomsTopic decides what that means.
void readGetTopic(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    std::optional<Value> ads;
    if (const Value* a = reply.get("ads")) ads = *a;
    d.gotChatRoomsTopic(w, parseTopic(reply["topic"]), ads);
}

// The earlier-comments request uses the same server command as a topic read, so the reply carries
// a whole topic, and only the events from getLatestTopicEvents go on to the caller. A reply
// without a readable topic reports std::nullopt, which gotChatRoomsTopicComments turns into an
// empty Value.
void readGetTopicEarliest(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    auto topic = parseTopic(reply["topic"]);
    if (!topic) {
        d.gotChatRoomsTopicComments(w, std::nullopt);
        return;
    }
    d.gotChatRoomsTopicComments(w, topic->getLatestTopicEvents());
}

// Whatever toText yields for "url" reaches topicImageUploaded as an optional. When it holds
// nothing, the caller gets an empty Value instead of a link.
void readAddImageComment(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.topicImageUploaded(w, reply["url"].toText());
}

// Both numbers fall back to 0 through int32Or, so a reply that lacks "topicId" reaches the caller
// as topic 0 with whatever comment count it carried.
void readGetChatroomData(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.gotChatRoomData(w, reply["topicId"].int32Or(0), reply["nComments"].int32Or(0));
}

// Posting and deleting report only completion: the reply body is not read, and the agent answers
// the caller with an empty Value.
void readAddComment(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) {
    d.topicCommentPosted(w);
}
void readDeleteComment(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) {
    d.topicCommentDeleted(w);
}
// The branch table sends both comment likes and topic likes here. As a result, gotLikeAck and
// gotUnlikeAck get nothing that tells the two kinds apart, apart from the wrapper passed along.
void readLike(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) { d.gotLikeAck(w); }
void readUnlike(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) { d.gotUnlikeAck(w); }

// Pairs each chat-room command with the reader of its reply, and chatRoomBranches exposes the
// table. There are eleven entries for nine readers, because LikeTopicComment and LikeTopic share
// readLike and the two unlike commands share readUnlike.
const commands::Branch kChatRoomBranches[] = {
    {VelkoraCommand::GetChatRoomsTopics, readGetTopics},
    {VelkoraCommand::GetChatRoomsTopic, readGetTopic},
    {VelkoraCommand::GetChatRoomsTopicEarliest, readGetTopicEarliest},
    {VelkoraCommand::PostTopicComment, readAddComment},
    {VelkoraCommand::UploadTopicImage, readAddImageComment},
    {VelkoraCommand::GetChatRoomData, readGetChatroomData},
    {VelkoraCommand::DeleteTopicComment, readDeleteComment},
    {VelkoraCommand::LikeTopicComment, readLike},
    {VelkoraCommand::UnlikeTopicComment, readUnlike},
    {VelkoraCommand::LikeTopic, readLike},
    {VelkoraCommand::UnlikeTopic, readUnlike},
};

// ---- replays of the queued commands ----

void replayGetTopics(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    // Each replay rebuilds an agent call from the fields that the matching fill lambda stored in
    // the pending request, so the two must name the same fields. For example, replayGetTopics
    // needs only the delegate, while replayGetTopic reads topicId and isClean.
    a.getChatRoomsTopics(r.delegate);
}
void replayGetTopic(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.getChatRoomsTopic(r.delegate, r.topicId, r.isClean);
}
void replayGetTopicEarliest(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    // The earliest comment number travels in commentRef, the field getChatRoomsTopicEarliest
    // stores it in.
    a.getChatRoomsTopicEarliest(r.delegate, r.topicId, r.commentRef);
}
void replayPostComment(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.postTopicComment(r.topicId, r.commentRef, r.commentText, r.contentType, r.delegate);
}
void replayUploadImage(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.uploadTopicImage(r.topicId, r.image, r.smallImage, r.delegate, r.sendId);
}
void replayGetChatRoomData(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    // The title and text come back from objectTitle and objectData, the names under which the
    // agent stores them.
    a.getChatRoomData(r.objectId, r.objectType, r.objectTitle, r.objectData, r.delegate);
}
void replayLikeComment(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.likeTopicComment(r.topicId, r.commentRef, r.delegate);
}
void replayUnlikeComment(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.unlikeTopicComment(r.topicId, r.commentRef, r.delegate);
}
void replayLikeTopic(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.likeTopic(r.topicId, r.delegate);
}
void replayUnlikeTopic(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.unlikeTopic(r.topicId, r.delegate);
}

// Every facade call in this file goes through this one accessor, so they all reach the agent
// returned by instance() and share its state, such as topicChangeNumber_.
VelkoraServerClientAgent& chatRoomAgent() { return VelkoraServerClientAgent::instance(); }

}  // namespace

// The span views a namespace-scope array with static storage, so it stays valid for the whole run.
std::span<const commands::Branch> commands::chatRoomBranches() { return kChatRoomBranches; }

// Registers one replay per queued chat-room type, ten in all. DeleteTopicComment has none, because
// the agent sends it without going through sendOrQueue.
void commands::addChatRoomReplays(Replays& table) {
    table[VelkoraPendingType::kGetChatRoomsTopics] = replayGetTopics;
    table[VelkoraPendingType::kGetChatRoomsTopic] = replayGetTopic;
    table[VelkoraPendingType::kGetChatRoomsTopicEarliest] = replayGetTopicEarliest;
    table[VelkoraPendingType::kPostTopicComment] = replayPostComment;
    table[VelkoraPendingType::kUploadTopicImage] = replayUploadImage;
    table[VelkoraPendingType::kGetChatRoomData] = replayGetChatRoomData;
    table[VelkoraPendingType::kLikeTopicComment] = replayLikeComment;
    table[VelkoraPendingType::kUnlikeTopicComment] = replayUnlikeComment;
    table[VelkoraPendingType::kLikeTopic] = replayLikeTopic;
    table[VelkoraPendingType::kUnlikeTopic] = replayUnlikeTopic;
}

// ---- requests ----

bool VelkoraProtocolWrapper::getChatRoomsTopics(const OptString& appId, const OptString& userId) {
    // Every request method here checks the ids first. When idsMissing reports appId or userId as
    // absent, the method logs and returns false with nothing sent. A true result only means the
    // text was handed on, not that the server accepted it.
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - getChatRoomsTopics: AppId or UserId not set");
        return false;
    }
    // Always the whole list: the poll brings what changes after it.
    send(VelkoraCommand::GetChatRoomsTopics, head("getTopics") + ids(appId, userId) + "&changeNumber=" + num(0));
    return true;
}

bool VelkoraProtocolWrapper::getChatRoomsTopic(const OptString& appId, const OptString& userId, int32_t topicId,
                                               bool clean) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - getChatRoomsTopic: AppId or UserId not set");
        return false;
    }
    // The topic number and the clean flag go out unchecked. getChatRoomsTopicEarliest sends the
    // same "getTopic" command, with offset in place of clean.
    send(VelkoraCommand::GetChatRoomsTopic, head("getTopic") + ids(appId, userId) + "&topicId=" + num(topicId) +
                                                "&clean=" + flag(clean) +
                                                "&protocolVersion=" + num(kVelkoraProtocolVersion));
    return true;
}

bool VelkoraProtocolWrapper::getChatRoomsTopicEarliest(const OptString& appId, const OptString& userId,
                                                       int32_t topicId, int32_t earliestCommentId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - getChatRoomsTopic: AppId or UserId not set");
        return false;
    }
    // Sent under GetChatRoomsTopicEarliest rather than GetChatRoomsTopic, so the branch table
    // hands the reply to readGetTopicEarliest and the caller gets comments instead of a topic,
    // even though the server command is the same "getTopic".
    send(VelkoraCommand::GetChatRoomsTopicEarliest,
         head("getTopic") + ids(appId, userId) + "&topicId=" + num(topicId) + "&offset=" + num(earliestCommentId) +
             "&protocolVersion=" + num(kVelkoraProtocolVersion));
    return true;
}

bool VelkoraProtocolWrapper::postTopicComment(const OptString& appId, const OptString& userId, int32_t topicId,
                                              int32_t /*commentRef*/, const OptString& commentText,
                                              const OptString& contentType) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - postTopicComment: AppId or UserId not set");
        return false;
    }
    // The retry mode goes on this command's fetcher before anything is sent, so both the form and
    // the plain request below run under it. In this file only comment posting and the two likes
    // set it.
    fetcherFor(VelkoraCommand::PostTopicComment)->setRetryMode(1);
    // The parameters are built once so that both paths below carry the same fields. The text is
    // escaped, while contentType goes in as is through str.
    const std::string parameters = ids(appId, userId) + "&topicId=" + num(topicId) + "&text=" + escaped(commentText) +
                                   "&contentType=" + str(contentType);
    // A text too long for the request line goes as a form with the same parameters.
    if (!messageFitsOneRequest(str(commentText))) {
        // The form spells out command, clientType and build itself instead of using head, then
        // adds the shared parameters and formTag().
        sendForm(VelkoraCommand::PostTopicComment, "command=addComment&clientType=" + num(kVelkoraClientType) +
                                                       "&build=" + kVelkoraBuild + parameters + formTag());
        // Returning here keeps an over-long text from also going out through the plain request
        // below.
        return true;
    }
    send(VelkoraCommand::PostTopicComment, head("addComment") + parameters);
    return true;
}

bool VelkoraProtocolWrapper::uploadTopicImage(const OptString& appId, const OptString& userId, int32_t topicId,
                                              const std::shared_ptr<ui::Image>& image,
                                              const std::shared_ptr<ui::Image>& smallImage, const OptString& sendId) {
    std::optional<std::string> picture, thumbnail;
    // Both pictures are encoded before the id check, so a call with missing ids still runs two
    // encodings. A null pointer leaves its optional empty, which fails the check below.
    if (image) picture = base64EncodedStringWithWrapWidth(image->jpegData(1.0), 0);
    if (smallImage) thumbnail = base64EncodedStringWithWrapWidth(smallImage->jpegData(1.0), 0);
    // A picture that cannot be encoded counts as missing: an empty "image" would be stored as a comment.
    if (idsMissing(appId, userId) || !picture || !thumbnail) {
        Log::line("Velkora - uploadTopicImage: AppId, UserId, Image or Small Image not set");
        return false;
    }
    // The body is built by hand and posted straight to the fetcher, without send or sendForm, so
    // command_ is set to UploadTopicImage here before the post. sendId goes into formTag, and the
    // replay passes the same sendId back.
    std::string body = "command=addImageComment&clientType=" + num(kVelkoraClientType) + "&build=" + kVelkoraBuild +
                       ids(appId, userId) + "&topicId=" + num(topicId) + "&image=" + *picture +
                       "&smallImage=" + *thumbnail + formTag(sendId);
    command_ = VelkoraCommand::UploadTopicImage;
    fetcherFor(VelkoraCommand::UploadTopicImage)->getUrlWithPostData(endpoint(), body);
    return true;
}

bool VelkoraProtocolWrapper::getChatRoomData(const OptString& appId, const OptString& userId,
                                             const OptString& objectId, const OptString& objectType,
                                             const OptString& title, const OptString& data) {
    // The object id, title and text are escaped, and objectType goes in as is. Unlike the other
    // requests, this one starts from bareHead.
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - getChatRoomData: AppId or UserId not set");
        return false;
    }
    // The client type and the build come last in this one.
    send(VelkoraCommand::GetChatRoomData,
         bareHead("getChatroomData") + ids(appId, userId) + "&object=" + escaped(objectId) +
             "&objectType=" + str(objectType) + "&title=" + escaped(title) +
             "&text=" + escaped(data) + "&clientType=" + num(kVelkoraClientType) +
             "&build=" + kVelkoraBuild);
    return true;
}

bool VelkoraProtocolWrapper::deleteTopicComment(const OptString& appId, const OptString& userId, int32_t topicId,
                                                int32_t commentRef) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - deleteTopicComment: AppId or UserId not set");
        return false;
    }
    // No retry mode is set and nothing is queued: the agent calls this straight away.
    send(VelkoraCommand::DeleteTopicComment, head("deleteComment") + ids(appId, userId) + "&topicId=" +
                                                 num(topicId) + "&commentId=" + num(commentRef));
    return true;
}

bool VelkoraProtocolWrapper::likeTopicComment(const OptString& appId, const OptString& userId, int32_t topicId,
                                              int32_t commentRef) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - likeTopicComment: AppId or UserId not set");
        return false;
    }
    // Comment likes carry commentId with objectType=COMMENT, and topic likes carry only topicId
    // with objectType=TOPIC. The matching unlike requests send no objectType at all.
    fetcherFor(VelkoraCommand::LikeTopicComment)->setRetryMode(1);
    send(VelkoraCommand::LikeTopicComment, head("like") + ids(appId, userId) + "&topicId=" + num(topicId) +
                                               "&commentId=" + num(commentRef) + "&objectType=COMMENT");
    return true;
}

bool VelkoraProtocolWrapper::unlikeTopicComment(const OptString& appId, const OptString& userId, int32_t topicId,
                                                int32_t commentRef) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - unlikeTopicComment: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::UnlikeTopicComment,
         head("unlike") + ids(appId, userId) + "&topicId=" + num(topicId) + "&commentId=" + num(commentRef));
    return true;
}

bool VelkoraProtocolWrapper::likeTopic(const OptString& appId, const OptString& userId, int32_t topicId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - likeTopic: AppId or UserId not set");
        return false;
    }
    fetcherFor(VelkoraCommand::LikeTopic)->setRetryMode(1);
    send(VelkoraCommand::LikeTopic, head("like") + ids(appId, userId) + "&topicId=" + num(topicId) + "&objectType=TOPIC");
    return true;
}

bool VelkoraProtocolWrapper::unlikeTopic(const OptString& appId, const OptString& userId, int32_t topicId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - unlikeTopic: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::UnlikeTopic, head("unlike") + ids(appId, userId) + "&topicId=" + num(topicId));
    return true;
}

// ---- agent operations: queued until the session is initialised ----

void VelkoraServerClientAgent::getChatRoomsTopics(VelkoraCallback caller) {
    // sendOrQueue gets the pending type, the caller, a lambda that fills the stored request and a
    // lambda that sends now. This one stores nothing, since replayGetTopics needs only the
    // delegate.
    sendOrQueue(VelkoraPendingType::kGetChatRoomsTopics, std::move(caller),
                [](VelkoraClientPendingRequest&) {},
                [&](VelkoraProtocolWrapper& w) { return w.getChatRoomsTopics(appId_, userId_); });
}

// Stores topicId and isClean, the two fields replayGetTopic reads back.
void VelkoraServerClientAgent::getChatRoomsTopic(VelkoraCallback caller, int32_t topicId, bool clean) {
    sendOrQueue(VelkoraPendingType::kGetChatRoomsTopic, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.topicId = topicId;
                    r.isClean = clean;
                },
                [&](VelkoraProtocolWrapper& w) { return w.getChatRoomsTopic(appId_, userId_, topicId, clean); });
}

void VelkoraServerClientAgent::getChatRoomsTopicEarliest(VelkoraCallback caller, int32_t topicId,
                                                         int32_t earliestCommentId) {
    // earliestCommentId is stored in commentRef, the field shared by the comment numbers.
    sendOrQueue(VelkoraPendingType::kGetChatRoomsTopicEarliest, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.topicId = topicId;
                    r.commentRef = earliestCommentId;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.getChatRoomsTopicEarliest(appId_, userId_, topicId, earliestCommentId);
                });
}

void VelkoraServerClientAgent::postTopicComment(int32_t topicId, int32_t commentRef, const OptString& commentText,
                                                const OptString& contentType, VelkoraCallback caller) {
    // All four arguments are stored, so a replay sends the same comment, text and content type
    // included.
    sendOrQueue(VelkoraPendingType::kPostTopicComment, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.topicId = topicId;
                    r.commentRef = commentRef;
                    r.commentText = commentText;
                    r.contentType = contentType;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.postTopicComment(appId_, userId_, topicId, commentRef, commentText, contentType);
                });
}

void VelkoraServerClientAgent::uploadTopicImage(int32_t topicId, const std::shared_ptr<ui::Image>& image,
                                                const std::shared_ptr<ui::Image>& smallImage,
                                                VelkoraCallback caller, const OptString& sendId) {
    // image, smallImage and sendId are stored with topicId, so a replayed upload encodes the same
    // pictures and carries the same form tag.
    sendOrQueue(VelkoraPendingType::kUploadTopicImage, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.sendId = sendId;
                    r.topicId = topicId;
                    r.image = image;
                    r.smallImage = smallImage;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.uploadTopicImage(appId_, userId_, topicId, image, smallImage, sendId);
                });
}

void VelkoraServerClientAgent::getChatRoomData(const OptString& objectId, const OptString& objectType,
                                               const OptString& title, const OptString& data,
                                               VelkoraCallback caller) {
    // All four strings are stored as given, unescaped. Escaping happens only when the wrapper
    // builds the request.
    sendOrQueue(VelkoraPendingType::kGetChatRoomData, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.objectId = objectId;
                    r.objectType = objectType;
                    r.objectTitle = title;
                    r.objectData = data;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.getChatRoomData(appId_, userId_, objectId, objectType, title, data);
                });
}

// Skips sendOrQueue: a wrapper is made and the request is sent at once, whatever the session
// state. When the wrapper refuses, dropIfIdle is given the unsent wrapper.
void VelkoraServerClientAgent::deleteTopicComment(int32_t topicId, int32_t commentRef, VelkoraCallback caller) {
    auto w = makeWrapper(std::move(caller));
    if (!w->deleteTopicComment(appId_, userId_, topicId, commentRef)) dropIfIdle(*w);
}

void VelkoraServerClientAgent::likeTopicComment(int32_t topicId, int32_t commentRef, VelkoraCallback caller) {
    // Stores topicId and commentRef, the fields replayLikeComment reads.
    sendOrQueue(VelkoraPendingType::kLikeTopicComment, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.topicId = topicId;
                    r.commentRef = commentRef;
                },
                [&](VelkoraProtocolWrapper& w) { return w.likeTopicComment(appId_, userId_, topicId, commentRef); });
}

void VelkoraServerClientAgent::unlikeTopicComment(int32_t topicId, int32_t commentRef, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kUnlikeTopicComment, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.topicId = topicId;
                    r.commentRef = commentRef;
                },
                [&](VelkoraProtocolWrapper& w) { return w.unlikeTopicComment(appId_, userId_, topicId, commentRef); });
}

void VelkoraServerClientAgent::likeTopic(int32_t topicId, VelkoraCallback caller) {
    // Topic likes store only topicId, the one field replayLikeTopic reads.
    sendOrQueue(VelkoraPendingType::kLikeTopic, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.topicId = topicId; },
                [&](VelkoraProtocolWrapper& w) { return w.likeTopic(appId_, userId_, topicId); });
}

void VelkoraServerClientAgent::unlikeTopic(int32_t topicId, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kUnlikeTopic, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.topicId = topicId; },
                [&](VelkoraProtocolWrapper& w) { return w.unlikeTopic(appId_, userId_, topicId); });
}

// ---- agent callbacks ----

void VelkoraServerClientAgent::gotChatRoomsTopics(VelkoraProtocolWrapper& w,
                                                  const std::vector<VelkoraChatRoomsTopicPtr>& topics,
                                                  int32_t changeNumber) {
    // The poll's topic list goes on from the list just read.
    lastTopicsChangeNumber_ = changeNumber;
    // The caller gets a dictionary with "topics", empty when the reply held none, and
    // "changeNumber", which is 0 when the reply lacked one.
    performUserSelector(w, Dictionary{{"topics", objectsValue(topics)}, {"changeNumber", Value(changeNumber)}});
}

void VelkoraServerClientAgent::gotChatRoomsTopic(VelkoraProtocolWrapper& w, const VelkoraChatRoomsTopicPtr& topic,
                                                 const std::optional<Value>& ads) {
    // The cursor is the open topic's: a read of another topic (a host asking about any topic while one is
    // open) must not move it, or the open topic's comments numbered between the two would never come.
    if (topic && (!withinTopic_ || topic->topicId() == topicId_)) topicChangeNumber_ = topic->changeNumber();
    // Every value present goes to the caller: a reply without a topic still hands on its ads.
    Dictionary answer;
    // With neither a topic nor ads, the caller still gets a dictionary, just an empty one, rather
    // than an empty Value.
    if (topic) answer.set("topic", Value::object(topic));
    if (ads) answer.set("ads", *ads);
    performUserSelector(w, Value(std::move(answer)));
}

void VelkoraServerClientAgent::gotChatRoomsTopicComments(VelkoraProtocolWrapper& w,
                                                         const std::optional<VelkoraChatRoomsTopic::Comments>& comments) {
    // A reply without a topic reaches the caller as an empty Value. A topic with no events gives
    // objectsValue of an empty list instead, so callers can tell the two cases apart.
    performUserSelector(w, comments ? objectsValue(*comments) : Value());
}

void VelkoraServerClientAgent::topicCommentPosted(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }

void VelkoraServerClientAgent::topicImageUploaded(VelkoraProtocolWrapper& w, const std::optional<std::string>& url) {
    performUserSelector(w, url ? Value(*url) : Value());
}

// The dictionary repeats the reply's own keys, "topicId" and "nComments".
void VelkoraServerClientAgent::gotChatRoomData(VelkoraProtocolWrapper& w, int32_t topicId, int32_t commentsNumber) {
    performUserSelector(w, Dictionary{{"topicId", Value(topicId)}, {"nComments", Value(commentsNumber)}});
}

void VelkoraServerClientAgent::topicCommentDeleted(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }

// ---- facade ----

void VelkoraServerApi::getChatRoomsTopics(VelkoraCallback caller) { chatRoomAgent().getChatRoomsTopics(std::move(caller)); }
// The facade methods forward to the agent, moving the caller. The topic reads take the caller
// first and the writes take it last, matching the agent methods they call.
void VelkoraServerApi::getChatRoomsTopic(VelkoraCallback caller, int32_t topicId, bool clean) {
    chatRoomAgent().getChatRoomsTopic(std::move(caller), topicId, clean);
}
void VelkoraServerApi::getChatRoomsTopicEarliest(VelkoraCallback caller, int32_t topicId, int32_t earliestCommentId) {
    chatRoomAgent().getChatRoomsTopicEarliest(std::move(caller), topicId, earliestCommentId);
}
void VelkoraServerApi::postTopicComment(int32_t topicId, int32_t commentRef, const OptString& commentText,
                                        const OptString& contentType, VelkoraCallback caller) {
    chatRoomAgent().postTopicComment(topicId, commentRef, commentText, contentType, std::move(caller));
}
void VelkoraServerApi::uploadTopicImage(int32_t topicId, const std::shared_ptr<ui::Image>& image,
                                        const std::shared_ptr<ui::Image>& smallImage, VelkoraCallback caller,
                                        const OptString& sendId) {
    chatRoomAgent().uploadTopicImage(topicId, image, smallImage, std::move(caller), sendId);
}
void VelkoraServerApi::getChatRoomData(const OptString& objectId, const OptString& objectType, const OptString& title,
                                       const OptString& data, VelkoraCallback caller) {
    chatRoomAgent().getChatRoomData(objectId, objectType, title, data, std::move(caller));
}
void VelkoraServerApi::deleteTopicComment(int32_t topicId, int32_t commentRef, VelkoraCallback caller) {
    chatRoomAgent().deleteTopicComment(topicId, commentRef, std::move(caller));
}
void VelkoraServerApi::likeTopicComment(int32_t topicId, int32_t commentRef, VelkoraCallback caller) {
    chatRoomAgent().likeTopicComment(topicId, commentRef, std::move(caller));
}
void VelkoraServerApi::unlikeTopicComment(int32_t topicId, int32_t commentRef, VelkoraCallback caller) {
    chatRoomAgent().unlikeTopicComment(topicId, commentRef, std::move(caller));
}
void VelkoraServerApi::likeTopic(int32_t topicId, VelkoraCallback caller) {
    chatRoomAgent().likeTopic(topicId, std::move(caller));
}
void VelkoraServerApi::unlikeTopic(int32_t topicId, VelkoraCallback caller) {
    chatRoomAgent().unlikeTopic(topicId, std::move(caller));
}

}  // namespace velkora
