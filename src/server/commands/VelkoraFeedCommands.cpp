// The activity feed and likes: posting, re-posting and deleting items, reading feeds, and liking.
#include "platform/foundation/Log.h"
#include "server/VelkoraServerApi.h"
#include "server/commands/VelkoraCommandGroups.h"
#include "server/commands/VelkoraRequestParts.h"
#include "server/utils/RequestText.h"
#include "data/VelkoraSessionRecords.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserInfo.h"

namespace velkora {

using foundation::Array;
using foundation::Log;
using foundation::Value;
using namespace request;
using commands::objectsValue;

namespace {

// Called afresh for each reply, so every parse uses the like context as it stands when that reply
// is read.
VelkoraLikeParseContext likeContext() { return VelkoraProtocolWrapper::likeParseContext(); }

// ---- reply readers ----

void readFeedSent(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) { d.feedSent(w); }
// The post, repost and delete replies carry nothing the caller needs, so each of these readers
// only reports completion.
void readFeedResent(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) { d.feedResent(w); }
void readFeedDeleted(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) { d.feedDeleted(w); }
void readResendDeleted(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) {
    d.feedResendDeleted(w);
}
void readCommentFeedSent(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) {
    d.commentFeedSent(w);
}
// Plain likes and unlikes share gotLikeAck and gotUnlikeAck with the chat-room likes, so callers
// of either get the same empty answer.
void readLikeAck(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) { d.gotLikeAck(w); }
void readUnlikeAck(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) { d.gotUnlikeAck(w); }

// The messages are parsed in a statement of their own, so they are read before the likes. As two
// arguments of one call, their order would be unspecified. Both come from the same reply, under
// "messages" and "likes".
void readGetFeed(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    auto messages = parseFeedMessages(reply["messages"]);
    d.gotFeed(w, messages, parseLikes(reply["likes"], likeContext()));
}

// Reads the reply the same way as readGetFeed; only the delegate method differs, and the agent
// builds the same two-element answer for both.
void readGetOtherFeed(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    auto messages = parseFeedMessages(reply["messages"]);
    d.gotOtherFeed(w, messages, parseLikes(reply["likes"], likeContext()));
}

// Whatever parseOneFeedMessage makes of "feed", null included, goes on to gotOneFeed without a
// check.
void readGetOneFeed(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.gotOneFeed(w, parseOneFeedMessage(reply["feed"]));
}

void readGetResenders(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.gotResenders(w, parseUsers(reply["users"]));
}

// The whole reply, not one of its keys, is handed to parseLikeObject.
void readGetLikes(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    // A fresh object for the caller: the cache is left alone.
    d.gotLikes(w, parseLikeObject(reply, false, likeContext()));
}

// Pairs each feed command with its reply reader, twelve entries and twelve readers. The
// joined-feed post has no command of its own: sendJoinedFeed sends under SendFeed, so its reply
// also goes through readFeedSent. Like and Unlike here are the plain likes; topic and comment
// likes use their own commands in the chat-room table.
const commands::Branch kFeedBranches[] = {
    {VelkoraCommand::SendFeed, readFeedSent},
    {VelkoraCommand::ResendFeed, readFeedResent},
    {VelkoraCommand::DeleteFeed, readFeedDeleted},
    {VelkoraCommand::DeleteResend, readResendDeleted},
    {VelkoraCommand::SendCommentFeed, readCommentFeedSent},
    {VelkoraCommand::GetFeed, readGetFeed},
    {VelkoraCommand::GetOneFeed, readGetOneFeed},
    {VelkoraCommand::GetOtherFeed, readGetOtherFeed},
    {VelkoraCommand::GetResenders, readGetResenders},
    {VelkoraCommand::GetLikes, readGetLikes},
    {VelkoraCommand::Like, readLikeAck},
    {VelkoraCommand::Unlike, readUnlikeAck},
};

// ---- replays of the queued commands ----

void replaySendFeed(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    // Each replay calls the agent method again with what the fill lambda stored, so the agent's
    // own checks run again at replay time.
    a.sendFeed(r.feedMessage, r.delegate);
}
void replayResendFeed(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.resendFeed(r.feedId, r.delegate);
}
void replayDeleteFeed(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.deleteFeed(r.feedId, r.delegate);
}
void replayDeleteResend(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    // Deleting an item and deleting a repost both store only feedId; the pending type alone
    // decides which wrapper call is replayed.
    a.deleteFeedResend(r.feedId, r.delegate);
}
void replaySendCommentFeed(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.sendCommentFeed(r.topicId, r.delegate);
}
void replaySendJoinedFeed(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    // Nothing is stored for the joined feed. The replay reruns sendJoinedFeed, which reads the app
    // data and the privacy setting anew and may now send nothing.
    a.sendJoinedFeed(r.delegate);
}
void replayGetFeed(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) { a.getFeed(r.delegate); }
void replayGetOneFeed(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.getOneFeed(r.delegate, r.feedId);
}
void replayGetOtherFeed(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.getOtherFeed(r.user, r.delegate);
}
void replayGetResenders(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.getResenders(r.delegate, r.feedId);
}
// The object id was stored in the message field, the one getLikes fills.
void replayGetLikes(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.getLikes(r.message, r.delegate);
}
// The four like replays read the same likeObject field and differ only in the agent method they
// call.
void replayLike(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) { a.like(r.likeObject, r.delegate); }
void replayLikeFeed(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.likeFeed(r.likeObject, r.delegate);
}
void replayUnlike(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.unlike(r.likeObject, r.delegate);
}
void replayUnlikeFeed(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.unlikeFeed(r.likeObject, r.delegate);
}

// Every facade call below reaches the agent through instance().
VelkoraServerClientAgent& feedAgent() { return VelkoraServerClientAgent::instance(); }

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const commands::Branch> commands::feedBranches() { return kFeedBranches; }

// Fifteen queued types get a replay, one for each agent method in this file that goes through
// sendOrQueue.
void commands::addFeedReplays(Replays& table) {
    table[VelkoraPendingType::kSendFeed] = replaySendFeed;
    table[VelkoraPendingType::kResendFeed] = replayResendFeed;
    table[VelkoraPendingType::kDeleteFeed] = replayDeleteFeed;
    table[VelkoraPendingType::kDeleteFeedResend] = replayDeleteResend;
    table[VelkoraPendingType::kSendCommentFeed] = replaySendCommentFeed;
    table[VelkoraPendingType::kSendJoinedFeed] = replaySendJoinedFeed;
    table[VelkoraPendingType::kGetFeed] = replayGetFeed;
    table[VelkoraPendingType::kGetOneFeed] = replayGetOneFeed;
    table[VelkoraPendingType::kGetOtherFeed] = replayGetOtherFeed;
    table[VelkoraPendingType::kGetResenders] = replayGetResenders;
    table[VelkoraPendingType::kGetLikes] = replayGetLikes;
    table[VelkoraPendingType::kLike] = replayLike;
    table[VelkoraPendingType::kLikeFeed] = replayLikeFeed;
    table[VelkoraPendingType::kUnlike] = replayUnlike;
    table[VelkoraPendingType::kUnlikeFeed] = replayUnlikeFeed;
}

// ---- requests ----

bool VelkoraProtocolWrapper::sendFeed(const OptString& appId, const OptString& userId,
                                      const VelkoraFeedMessagePtr& feed) {
    // The ids are checked first, then the feed. A null feed returns false without any log line.
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - sendFeed: AppId or UserId not set");
        return false;
    }
    if (!feed) return false;  // nothing to post
    // The text fields are escaped, replyTo goes through num, and contentType goes through str
    // unescaped. The server command is "sendFeed2".
    send(VelkoraCommand::SendFeed,
         head("sendFeed2") + ids(appId, userId) + "&message=" + escaped(feed->message()) +
             "&&replyTo=" + num(feed->replyTo()) + "&contentType=" + str(feed->contentType()) +
             "&descImageUrl=" + escaped(feed->descImageUrl()) + "&descText=" + escaped(feed->descText()) +
             "&descSubText=" + escaped(feed->descSubText()) + "&actionVerb=" + escaped(feed->actionVerb()) +
             "&actionId=" + escaped(feed->actionId()));
    return true;
}

// Sent under the SendFeed command with no fields beyond the ids, so its reply takes the
// readFeedSent path and the caller is answered through feedSent.
bool VelkoraProtocolWrapper::sendJoinedFeed(const OptString& appId, const OptString& userId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - sendFeed: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::SendFeed, head("sendJoinedFeed") + ids(appId, userId));
    return true;
}

namespace {
// The commands whose one parameter after the ids is a feed item's number.
std::string feedIdText(const char* command, const std::optional<std::string>& appId,
                       const std::optional<std::string>& userId, int32_t feedId) {
    // For example, feedIdText("resendFeed2", a, u, 42) yields head("resendFeed2") + ids(a, u) +
    // "&feedId=42".
    return head(command) + ids(appId, userId) + "&feedId=" + num(feedId);
}
}  // namespace

// Resend, delete, delete-resend and resenders differ only in the server command name and the
// VelkoraCommand they go under, which picks the reader of the reply.
bool VelkoraProtocolWrapper::resendFeed(const OptString& appId, const OptString& userId, int32_t feedId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - resendFeed: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::ResendFeed, feedIdText("resendFeed2", appId, userId, feedId));
    return true;
}

bool VelkoraProtocolWrapper::deleteFeed(const OptString& appId, const OptString& userId, int32_t feedId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - deleteFeed: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::DeleteFeed, feedIdText("deleteFeed2", appId, userId, feedId));
    return true;
}

bool VelkoraProtocolWrapper::deleteResend(const OptString& appId, const OptString& userId, int32_t feedId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - deleteResend: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::DeleteResend, feedIdText("deleteResend2", appId, userId, feedId));
    return true;
}

bool VelkoraProtocolWrapper::getResenders(const OptString& appId, const OptString& userId, int32_t feedId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - getResenders: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::GetResenders, feedIdText("getResenders2", appId, userId, feedId));
    return true;
}

bool VelkoraProtocolWrapper::getOneFeed(const OptString& appId, const OptString& userId, int32_t feedId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - getOneFeed: AppId or UserId not set");
        return false;
    }
    // Among the feed requests, only getOneFeed, getFeed and getOtherFeed set the retry mode, each
    // on its own command's fetcher before sending.
    fetcherFor(VelkoraCommand::GetOneFeed)->setRetryMode(1);
    send(VelkoraCommand::GetOneFeed, feedIdText("getOneFeed2", appId, userId, feedId));
    return true;
}

// The topic number goes out through num, unchecked. The reply reaches the caller through
// commentFeedSent as an empty Value.
bool VelkoraProtocolWrapper::sendCommentFeed(const OptString& appId, const OptString& userId, int32_t topicId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - sendCommentFeed: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::SendCommentFeed, head("sendCommentFeed") + ids(appId, userId) + "&topicId=" + num(topicId));
    return true;
}

bool VelkoraProtocolWrapper::getFeed(const OptString& appId, const OptString& userId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - getFeed: AppId or UserId not set");
        return false;
    }
    fetcherFor(VelkoraCommand::GetFeed)->setRetryMode(1);
    // The test flag is read from VelkoraAppSettings at send time, so a queued request that is
    // replayed later uses the setting then in force. wantLikes=1 goes with every feed read, and
    // readGetFeed parses "likes" beside "messages".
    send(VelkoraCommand::GetFeed, head("getFeed2") + ids(appId, userId) +
                                      "&test=" + flag(VelkoraAppSettings::displayTestUsers()) +
                                      "&wantLikes=1&protocolVersion=" + num(kVelkoraProtocolVersion));
    return true;
}

bool VelkoraProtocolWrapper::getOtherFeed(const OptString& appId, const OptString& userId,
                                          const OptString& otherAppId, const OptString& otherUserId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - getOtherFeed: AppId or UserId not set");
        return false;
    }
    fetcherFor(VelkoraCommand::GetOtherFeed)->setRetryMode(1);
    // The other user's ids go in through str without escaping. Only the caller's own ids are
    // checked, so absent other ids are still sent.
    send(VelkoraCommand::GetOtherFeed, head("getOtherFeed2") + ids(appId, userId) + "&otherAppId=" +
                                           str(otherAppId) + "&otherUserId=" + str(otherUserId) +
                                           "&wantLikes=1&protocolVersion=" + num(kVelkoraProtocolVersion));
    return true;
}

bool VelkoraProtocolWrapper::getLikes(const OptString& appId, const OptString& userId, const OptString& objectId) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - getLikes: AppId or UserId not set");
        return false;
    }
    // The object id is escaped. For a replay, it is the string getLikes stored as message.
    send(VelkoraCommand::GetLikes, head("getLikes") + ids(appId, userId) + "&object=" + escaped(objectId));
    return true;
}

bool VelkoraProtocolWrapper::like(const OptString& appId, const OptString& userId,
                                  const VelkoraLikeObjectPtr& likeObject) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - like: AppId or UserId not set");
        return false;
    }
    if (!likeObject) return false;  // nothing to like
    // The object's escaped data names what is liked, together with its type from getObjectTypeStr
    // and its escaped description. A null object returns false without logging.
    send(VelkoraCommand::Like, head("like") + ids(appId, userId) + "&object=" +
                                   escaped(likeObject->data()) +
                                   "&objectType=" + str(likeObject->getObjectTypeStr()) +
                                   "&objectDesc=" + escaped(likeObject->description()));
    return true;
}

bool VelkoraProtocolWrapper::likeFeed(const OptString& appId, const OptString& userId,
                                      const VelkoraLikeObjectPtr& likeObject) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - likeFeed: AppId or UserId not set");
        return false;
    }
    // Without its feed item the object names no post.
    if (!likeObject || !likeObject->feedMessage()) return false;
    // The item's originalId, not its own id, goes out twice: originalId 310 gives
    // "&object=310&objectType=...&feedId=310".
    std::string original = num(likeObject->feedMessage()->originalId());
    send(VelkoraCommand::Like, head("like") + ids(appId, userId) + "&object=" + original +
                                   "&objectType=" + str(likeObject->getObjectTypeStr()) + "&feedId=" + original);
    return true;
}

bool VelkoraProtocolWrapper::unlike(const OptString& appId, const OptString& userId,
                                    const VelkoraLikeObjectPtr& likeObject) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - unlike: AppId or UserId not set");
        return false;
    }
    if (!likeObject) return false;
    // Only the object goes out, with no type and no description.
    send(VelkoraCommand::Unlike,
         head("unlike") + ids(appId, userId) + "&object=" + escaped(likeObject->data()));
    return true;
}

bool VelkoraProtocolWrapper::unlikeFeed(const OptString& appId, const OptString& userId,
                                        const VelkoraLikeObjectPtr& likeObject) {
    if (idsMissing(appId, userId)) {
        Log::line("Velkora - unlike: AppId or UserId not set");
        return false;
    }
    // Like likeFeed, this refuses a like object without a feed item before anything is sent.
    if (!likeObject || !likeObject->feedMessage()) return false;
    // The object is num(originalId), the same string likeFeed sent, so the unlike names what the
    // like named.
    send(VelkoraCommand::Unlike,
         head("unlike") + ids(appId, userId) + "&object=" + num(likeObject->feedMessage()->originalId()));
    return true;
}

// ---- agent operations: queued until the session is initialised ----

void VelkoraServerClientAgent::sendFeed(const VelkoraFeedMessagePtr& feed, VelkoraCallback caller) {
    // Only the feed pointer is stored. The message text and the other fields are read from it when
    // the wrapper builds the request.
    sendOrQueue(VelkoraPendingType::kSendFeed, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.feedMessage = feed; },
                [&](VelkoraProtocolWrapper& w) { return w.sendFeed(appId_, userId_, feed); });
}

void VelkoraServerClientAgent::resendFeed(int32_t feedId, VelkoraCallback caller) {
    // Operations on a single feed item store only feedId.
    sendOrQueue(VelkoraPendingType::kResendFeed, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.feedId = feedId; },
                [&](VelkoraProtocolWrapper& w) { return w.resendFeed(appId_, userId_, feedId); });
}

void VelkoraServerClientAgent::deleteFeed(int32_t feedId, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kDeleteFeed, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.feedId = feedId; },
                [&](VelkoraProtocolWrapper& w) { return w.deleteFeed(appId_, userId_, feedId); });
}

void VelkoraServerClientAgent::deleteFeedResend(int32_t feedId, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kDeleteFeedResend, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.feedId = feedId; },
                [&](VelkoraProtocolWrapper& w) { return w.deleteResend(appId_, userId_, feedId); });
}

void VelkoraServerClientAgent::sendCommentFeed(int32_t topicId, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kSendCommentFeed, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.topicId = topicId; },
                [&](VelkoraProtocolWrapper& w) { return w.sendCommentFeed(appId_, userId_, topicId); });
}

// Returns without sending or calling the caller when there is no app data, when autoPostJoined is
// off, or when the user info says private mode; missing user info does not block the post. These
// checks run before queueing, and again when a replay calls this method.
void VelkoraServerClientAgent::sendJoinedFeed(VelkoraCallback caller) {
    auto& session = VelkoraSessionRecords::current();
    auto appData = session.getAppData();
    auto userInfo = session.getUserInfo();
    if (!appData || !appData->autoPostJoined()) return;
    if (userInfo && userInfo->isPrivateMode()) return;
    sendOrQueue(VelkoraPendingType::kSendJoinedFeed, std::move(caller),
                [](VelkoraClientPendingRequest&) {},
                [&](VelkoraProtocolWrapper& w) { return w.sendJoinedFeed(appId_, userId_); });
}

// Nothing is stored, since replayGetFeed needs only the delegate.
void VelkoraServerClientAgent::getFeed(VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kGetFeed, std::move(caller),
                [](VelkoraClientPendingRequest&) {},
                [&](VelkoraProtocolWrapper& w) { return w.getFeed(appId_, userId_); });
}

void VelkoraServerClientAgent::getOneFeed(VelkoraCallback caller, int32_t feedId) {
    sendOrQueue(VelkoraPendingType::kGetOneFeed, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.feedId = feedId; },
                [&](VelkoraProtocolWrapper& w) { return w.getOneFeed(appId_, userId_, feedId); });
}

void VelkoraServerClientAgent::getOtherFeed(const VelkoraUserPtr& user, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kGetOtherFeed, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.user = user; },
                [&](VelkoraProtocolWrapper& w) {
                    // The other user's ids are read from the stored pointer when the request is
                    // built, so a replay reads them from the same user. A null user sends both ids
                    // as std::nullopt.
                    return w.getOtherFeed(appId_, userId_, user ? user->appId() : std::nullopt,
                                          user ? user->userId() : std::nullopt);
                });
}

void VelkoraServerClientAgent::getResenders(VelkoraCallback caller, int32_t feedId) {
    sendOrQueue(VelkoraPendingType::kGetResenders, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.feedId = feedId; },
                [&](VelkoraProtocolWrapper& w) { return w.getResenders(appId_, userId_, feedId); });
}

void VelkoraServerClientAgent::getLikes(const OptString& objectId, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kGetLikes, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.message = objectId; },
                [&](VelkoraProtocolWrapper& w) { return w.getLikes(appId_, userId_, objectId); });
}

void VelkoraServerClientAgent::like(const VelkoraLikeObjectPtr& likeObject, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kLike, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.likeObject = likeObject; },
                [&](VelkoraProtocolWrapper& w) { return w.like(appId_, userId_, likeObject); });
}

void VelkoraServerClientAgent::likeFeed(const VelkoraLikeObjectPtr& likeObject, VelkoraCallback caller) {
    // likeFeed and unlikeFeed store the whole like object. Its feed item is looked up only when
    // the request is built, so a missing item is caught then, not here.
    sendOrQueue(VelkoraPendingType::kLikeFeed, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.likeObject = likeObject; },
                [&](VelkoraProtocolWrapper& w) { return w.likeFeed(appId_, userId_, likeObject); });
}

void VelkoraServerClientAgent::unlike(const VelkoraLikeObjectPtr& likeObject, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kUnlike, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.likeObject = likeObject; },
                [&](VelkoraProtocolWrapper& w) { return w.unlike(appId_, userId_, likeObject); });
}

void VelkoraServerClientAgent::unlikeFeed(const VelkoraLikeObjectPtr& likeObject, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kUnlikeFeed, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.likeObject = likeObject; },
                [&](VelkoraProtocolWrapper& w) { return w.unlikeFeed(appId_, userId_, likeObject); });
}

// ---- agent callbacks: none changes the agent's state ----

void VelkoraServerClientAgent::feedSent(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }
// Each acknowledgement answers the caller with an empty Value; the callback itself is the sign of
// success.
void VelkoraServerClientAgent::feedResent(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }
void VelkoraServerClientAgent::feedDeleted(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }
void VelkoraServerClientAgent::feedResendDeleted(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }
void VelkoraServerClientAgent::commentFeedSent(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }
void VelkoraServerClientAgent::gotLikeAck(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }
void VelkoraServerClientAgent::gotUnlikeAck(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }

void VelkoraServerClientAgent::gotFeed(VelkoraProtocolWrapper& w, const std::vector<VelkoraFeedMessagePtr>& messages,
                                       const std::vector<VelkoraLikeObjectPtr>& likes) {
    // The caller gets a two-element Array: element 0 holds the messages and element 1 the likes,
    // and either may be empty.
    performUserSelector(w, Array{objectsValue(messages), objectsValue(likes)});
}

void VelkoraServerClientAgent::gotOtherFeed(VelkoraProtocolWrapper& w,
                                            const std::vector<VelkoraFeedMessagePtr>& messages,
                                            const std::vector<VelkoraLikeObjectPtr>& likes) {
    performUserSelector(w, Array{objectsValue(messages), objectsValue(likes)});
}

void VelkoraServerClientAgent::gotOneFeed(VelkoraProtocolWrapper& w, const VelkoraFeedMessagePtr& message) {
    // The parsed message is wrapped with Value::object as received, null included.
    performUserSelector(w, Value::object(message));
}

void VelkoraServerClientAgent::gotResenders(VelkoraProtocolWrapper& w, const std::vector<VelkoraUserPtr>& users) {
    performUserSelector(w, objectsValue(users));
}

void VelkoraServerClientAgent::gotLikes(VelkoraProtocolWrapper& w, const VelkoraLikeObjectPtr& likeObject) {
    // The fresh like object from readGetLikes goes to the caller wrapped with Value::object.
    performUserSelector(w, Value::object(likeObject));
}

// ---- facade ----

void VelkoraServerApi::sendFeed(const VelkoraFeedMessagePtr& feed, VelkoraCallback caller) {
    // Facade methods forward to the agent, moving the caller, and some swap argument order:
    // getOtherFeed takes the caller first here but passes it second, while getResenders does the
    // reverse.
    feedAgent().sendFeed(feed, std::move(caller));
}
void VelkoraServerApi::resendFeed(int32_t feedId, VelkoraCallback caller) { feedAgent().resendFeed(feedId, std::move(caller)); }
void VelkoraServerApi::deleteFeed(int32_t feedId, VelkoraCallback caller) { feedAgent().deleteFeed(feedId, std::move(caller)); }
void VelkoraServerApi::deleteFeedResend(int32_t feedId, VelkoraCallback caller) {
    feedAgent().deleteFeedResend(feedId, std::move(caller));
}
void VelkoraServerApi::sendCommentFeed(int32_t topicId, VelkoraCallback caller) {
    feedAgent().sendCommentFeed(topicId, std::move(caller));
}
void VelkoraServerApi::sendJoinedFeed(VelkoraCallback caller) { feedAgent().sendJoinedFeed(std::move(caller)); }
void VelkoraServerApi::getFeed(VelkoraCallback caller) { feedAgent().getFeed(std::move(caller)); }
void VelkoraServerApi::getOneFeed(VelkoraCallback caller, int32_t feedId) {
    feedAgent().getOneFeed(std::move(caller), feedId);
}
void VelkoraServerApi::getOtherFeed(VelkoraCallback caller, const VelkoraUserPtr& user) {
    feedAgent().getOtherFeed(user, std::move(caller));
}
void VelkoraServerApi::getResenders(int32_t feedId, VelkoraCallback caller) {
    feedAgent().getResenders(std::move(caller), feedId);
}
void VelkoraServerApi::getLikes(const OptString& objectId, VelkoraCallback caller) {
    feedAgent().getLikes(objectId, std::move(caller));
}
void VelkoraServerApi::like(const VelkoraLikeObjectPtr& likeObject, VelkoraCallback caller) {
    feedAgent().like(likeObject, std::move(caller));
}
void VelkoraServerApi::unlike(const VelkoraLikeObjectPtr& likeObject, VelkoraCallback caller) {
    feedAgent().unlike(likeObject, std::move(caller));
}
void VelkoraServerApi::likeFeed(const VelkoraLikeObjectPtr& likeObject, VelkoraCallback caller) {
    feedAgent().likeFeed(likeObject, std::move(caller));
}
void VelkoraServerApi::unlikeFeed(const VelkoraLikeObjectPtr& likeObject, VelkoraCallback caller) {
    feedAgent().unlikeFeed(likeObject, std::move(caller));
}

}  // namespace velkora
