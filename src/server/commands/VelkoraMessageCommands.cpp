// Private messages, chats and the feedback form.
#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"
#include "server/VelkoraServerApi.h"
#include "server/commands/VelkoraCommandGroups.h"
#include "server/commands/VelkoraRequestParts.h"
#include "server/utils/RequestText.h"
#include "server/utils/VelkoraBase64.h"

namespace velkora {

using foundation::Log;
using foundation::Value;
using namespace request;
using commands::objectsValue;

namespace {

// Requests that a screen waits on are kept and re-sent when the network comes back, alerting the user.
constexpr int32_t kAlertingRetryMode = 1;
constexpr double kJpegQuality = 1.0;

// The picture as the form carries it: JPEG, then URL-safe Base64 on one line; nothing for no picture.
std::string imageField(const std::shared_ptr<ui::Image>& image) {
    // With no picture the field stays empty, so a message with no small picture still sends
    // "&smallImage=" with nothing after it.
    if (!image) return {};
    auto jpeg = image->jpegData(kJpegQuality);
    // If encoding yields no value, the field is left empty, the same as for no picture.
    return base64EncodedStringWithWrapWidth(std::span<const uint8_t>(jpeg), 0).value_or("");
}

// ---- reply readers ----

void readSendMessage(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) { d.messageSent(w); }

// The picture's address is read from the reply's url field and passed on as it is;
// imageMessageUploaded below turns an absent address into an empty Value.
void readSendImageMessage(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.imageMessageUploaded(w, reply["url"].toText());
}

// Entries that parseChat rejects are skipped one by one, so one bad chat does not lose the rest of
// the list.
void readGetChats(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    std::vector<VelkoraChatPtr> chats;
    if (const auto* list = reply["chats"].asArray())
        for (const Value& element : *list)
            if (auto chat = parseChat(element)) chats.push_back(std::move(chat));
    // Unlike the single-chat readers, this one has no failure path: a reply without a "chats"
    // array still reaches the delegate as an empty list.
    d.gotChats(w, chats);
}

// A chat whose user cannot be read answers nobody.
void readGetChat(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    if (auto chat = parseChat(reply["chat"]))
        d.gotChat(w, chat);
    else
        commands::replyLacks(w, d);
}

// Reads the same "chat" key as readGetChat but hands on only the chat's messages, the page that
// the offset asked for.
void readGetChatWithOffset(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    if (auto chat = parseChat(reply["chat"]))
        d.gotChatMessages(w, chat->messages());
    else
        commands::replyLacks(w, d);
}

// Pairs each message command with the reader for its reply; messageBranches hands this table out,
// so a new command needs both a reader and an entry here.
const commands::Branch kMessageBranches[] = {
    {VelkoraCommand::SendMessage, readSendMessage},
    {VelkoraCommand::SendImageMessage, readSendImageMessage},
    {VelkoraCommand::GetChats, readGetChats},
    {VelkoraCommand::GetChat, readGetChat},
    {VelkoraCommand::GetChatWithOffset, readGetChatWithOffset},
};

// ---- replays ----

void replaySendMessage(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    // Rebuilds the call from the fields the agent's sendMessage stored, so a field added there
    // must also be read back here.
    a.sendMessage(r.message, r.toAppId, r.toUserId, r.messageType, r.rating, r.contentType, r.delegate, r.sendId);
}
void replayUploadImageMessage(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    // The pictures come from the pending record, where the agent's uploadImageMessage moved them.
    a.uploadImageMessage(r.delegate, r.image, r.smallImage, r.toAppId, r.toUserId, r.sendId);
}
// The record carries no arguments of its own for this request: the delegate is all the replay
// needs.
void replayGetChats(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) { a.getChats(r.delegate); }
void replayGetChat(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) { a.getChat(r.user, r.delegate); }
// The stored messagesOffset selects the offset overload, so the replay goes out as
// GetChatWithOffset again rather than as a first-page read.
void replayGetChatWithOffset(VelkoraServerClientAgent& a, const VelkoraClientPendingRequest& r) {
    a.getChat(r.user, r.messagesOffset, r.delegate);
}

}  // namespace

// The span views a static array, so it stays valid for the life of the program.
std::span<const commands::Branch> commands::messageBranches() { return kMessageBranches; }

// Keyed by pending type; each replay reads only the fields that the matching agent operation wrote
// into its record.
void commands::addMessageReplays(Replays& table) {
    table[VelkoraPendingType::kSendMessage] = replaySendMessage;
    table[VelkoraPendingType::kUploadImageMessage] = replayUploadImageMessage;
    table[VelkoraPendingType::kGetChats] = replayGetChats;
    table[VelkoraPendingType::kGetChat] = replayGetChat;
    table[VelkoraPendingType::kGetChatWithOffset] = replayGetChatWithOffset;
}

// ---- requests ----

bool VelkoraProtocolWrapper::sendMessage(const OptString& appId, const OptString& userId, const OptString& message,
                                         const OptString& toAppId, const OptString& toUserId, int32_t messageType,
                                         int32_t rating, const OptString& contentType, const OptString& sendId) {
    // On a refusal nothing is sent and false reaches the caller. The recipient goes in appId and
    // userId, and the sender goes in senderAppId and senderUserId.
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - sendMessage: AppId or UserId not set");
        return false;
    }
    // The content type is escaped too: a value with "&" or "=" must not become parameters of its own.
    std::string parameters = "&appId=" + str(toAppId) + "&userId=" + str(toUserId) + "&message=" + escaped(message) +
                             "&senderAppId=" + *appId + "&senderUserId=" + *userId +
                             "&contentType=" + escaped(contentType) + "&messageType=" + num(messageType) +
                             "&rating=" + num(rating);
    // The retry mode is set on the command's fetcher before the size check, so it is in place
    // whichever path is taken.
    fetcherFor(VelkoraCommand::SendMessage)->setRetryMode(kAlertingRetryMode);
    // A text too long for the request line goes as a form with the same parameters.
    if (!messageFitsOneRequest(str(message))) {
        // The form carries the command, client type and build itself. sendId travels through
        // formTag here instead of as an "&sendId=" parameter.
        sendForm(VelkoraCommand::SendMessage, "command=sendMessage&clientType=" + num(kVelkoraClientType) +
                                                  "&build=" + kVelkoraBuild + parameters + formTag(sendId));
        return true;
    }
    // An absent or empty sendId adds nothing. A present one is escaped like the message.
    if (sendId && !sendId->empty()) parameters += "&sendId=" + escaped(sendId);
    // The parameters begin with "&", so they join head("sendMessage") directly. For example,
    // toAppId "a1" and toUserId "u2" give "&appId=a1&userId=u2&message=…".
    send(VelkoraCommand::SendMessage, head("sendMessage") + parameters);
    return true;
}

bool VelkoraProtocolWrapper::uploadImageMessage(const OptString& appId, const OptString& userId,
                                                const OptString& otherUserId, const std::shared_ptr<ui::Image>& image,
                                                const std::shared_ptr<ui::Image>& smallImage,
                                                const OptString& sendId) {
    // The small picture is the one optional input here; without it, imageField yields an empty
    // field.
    if (missing(appId) || missing(userId) || missing(otherUserId) || !image) {
        Log::line("Velkora - uploadImageMessage: AppId, UserId, OtherUserId or Image not set");
        return false;
    }
    // The recipient is named only by otherUserId under the sender's own appId, which appears again
    // as senderAppId.
    std::string body = "command=sendImageMessage&appId=" + *appId + "&userId=" + *otherUserId +
                       "&senderAppId=" + *appId + "&senderUserId=" + *userId + "&image=" + imageField(image) +
                       "&smallImage=" + imageField(smallImage) + formTag(sendId);
    // This path posts through the fetcher itself instead of through send or sendForm, so the
    // command is recorded here by hand.
    command_ = VelkoraCommand::SendImageMessage;
    // Unlike sendMessage, no retry mode is set on this fetcher before posting.
    fetcherFor(VelkoraCommand::SendImageMessage)->getUrlWithPostData(endpoint(), body);
    return true;
}

namespace {
// Serves both delete and mark-read: the two differ only in markDeleted. The id list is escaped, so
// separators inside it stay within the one parameter.
std::string markMessagesText(const std::string& appId, const std::string& userId,
                             const std::optional<std::string>& messageIds, bool deleted) {
    return head("markMessages") + "&appId=" + appId + "&userId=" + userId +
           "&messages=" + escaped(messageIds) + "&markDeleted=" + flag(deleted);
}
}  // namespace

bool VelkoraProtocolWrapper::deleteMessages(const OptString& appId, const OptString& userId,
                                            const OptString& messageIds) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - deleteMessages: AppId or UserId not set");
        return false;
    }
    // Passing true sets markDeleted. markMessagesRead sends the same command with false.
    send(VelkoraCommand::MarkMessages, markMessagesText(*appId, *userId, messageIds, true));
    return true;
}

bool VelkoraProtocolWrapper::markMessagesRead(const OptString& appId, const OptString& userId,
                                              const OptString& messageIds) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - markMessagesRead: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::MarkMessages, markMessagesText(*appId, *userId, messageIds, false));
    return true;
}

// No reply data beyond the chats is needed, so only the caller's ids and the protocol version go
// out.
bool VelkoraProtocolWrapper::getChats(const OptString& appId, const OptString& userId) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - getChats: AppId or UserId not set");
        return false;
    }
    // Like the other chat reads, a failed request is retried in alerting mode.
    fetcherFor(VelkoraCommand::GetChats)->setRetryMode(kAlertingRetryMode);
    send(VelkoraCommand::GetChats, head("getChats") + "&appId=" + *appId + "&userId=" + *userId +
                                       "&protocolVersion=" + num(kVelkoraProtocolVersion));
    return true;
}

namespace {
// Both reads of one chat: the first page, or the page at an offset.
std::string chatText(const std::string& appId, const std::string& userId, const VelkoraUserPtr& user,
                     std::optional<int32_t> offset) {
    // Only appId and userId are checked by the callers. A null user sends both other ids as str of
    // an absent value instead of refusing the request.
    std::string text = head("getChat") + "&appId=" + appId + "&userId=" + userId +
                       "&otherAppId=" + str(user ? user->appId() : std::nullopt) +
                       "&otherUserId=" + str(user ? user->userId() : std::nullopt);
    // For example, an offset of 20 adds "&offset=20" just before "&protocolVersion=". The
    // first-page read adds nothing here.
    if (offset) text += "&offset=" + num(*offset);
    return text + "&protocolVersion=" + num(kVelkoraProtocolVersion);
}
}  // namespace

// The two overloads use different commands so that their replies reach different readers. GetChat
// delivers the whole chat, while GetChatWithOffset delivers only its messages.
bool VelkoraProtocolWrapper::getChat(const OptString& appId, const OptString& userId, const VelkoraUserPtr& user) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - getChat: AppId or UserId not set");
        return false;
    }
    fetcherFor(VelkoraCommand::GetChat)->setRetryMode(kAlertingRetryMode);
    send(VelkoraCommand::GetChat, chatText(*appId, *userId, user, std::nullopt));
    return true;
}

bool VelkoraProtocolWrapper::getChat(const OptString& appId, const OptString& userId, const VelkoraUserPtr& user,
                                     int32_t offset) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - getChat: AppId or UserId not set");
        return false;
    }
    // The offset read has its own fetcher and command, so its retry mode is set apart from the
    // first-page read.
    fetcherFor(VelkoraCommand::GetChatWithOffset)->setRetryMode(kAlertingRetryMode);
    send(VelkoraCommand::GetChatWithOffset, chatText(*appId, *userId, user, offset));
    return true;
}

// ---- the agent's operations ----

void VelkoraServerClientAgent::sendMessage(const OptString& message, const OptString& toAppId,
                                           const OptString& toUserId, int32_t messageType, int32_t rating,
                                           const OptString& contentType, VelkoraCallback caller,
                                           const OptString& sendId) {
    // The first lambda fills the record kept for replay, and the second sends now. Both capture
    // the arguments by reference, so they must be used before this call returns.
    sendOrQueue(VelkoraPendingType::kSendMessage, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.sendId = sendId;
                    r.message = message;
                    r.toAppId = toAppId;
                    r.toUserId = toUserId;
                    r.contentType = contentType;
                    r.messageType = messageType;
                    r.rating = rating;
                },
                [&](VelkoraProtocolWrapper& w) {
                    // The agent supplies its own appId_ and userId_ as the sender, so the
                    // sendMessage check above fails when either is missing.
                    return w.sendMessage(appId_, userId_, message, toAppId, toUserId, messageType, rating, contentType,
                                         sendId);
                });
}

void VelkoraServerClientAgent::uploadImageMessage(VelkoraCallback caller, std::shared_ptr<ui::Image> image,
                                                  std::shared_ptr<ui::Image> smallImage, const OptString& toAppId,
                                                  const OptString& toUserId, const OptString& sendId) {
    // The record is filed under kUploadImageMessage, the key that addMessageReplays maps to
    // replayUploadImageMessage.
    sendOrQueue(VelkoraPendingType::kUploadImageMessage, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.sendId = sendId;
                    r.image = std::move(image);
                    r.smallImage = std::move(smallImage);
                    r.toAppId = toAppId;
                    r.toUserId = toUserId;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.uploadImageMessage(appId_, userId_, toUserId, image, smallImage, sendId);
                });
}

// Not queued, so no pending record exists and a refused request is never replayed. A wrapper that
// refuses is passed to dropIfIdle.
void VelkoraServerClientAgent::deleteMessages(const OptString& messageIds) {
    auto w = makeWrapper();
    if (!w->deleteMessages(appId_, userId_, messageIds)) dropIfIdle(*w);
}

// Same flow as deleteMessages. Only the markDeleted flag of the request differs.
void VelkoraServerClientAgent::markMessagesRead(const OptString& messageIds) {
    auto w = makeWrapper();
    if (!w->markMessagesRead(appId_, userId_, messageIds)) dropIfIdle(*w);
}

// The record lambda is empty because replayGetChats needs only the delegate.
void VelkoraServerClientAgent::getChats(VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kGetChats, std::move(caller),
                [](VelkoraClientPendingRequest&) {},
                [&](VelkoraProtocolWrapper& w) { return w.getChats(appId_, userId_); });
}

void VelkoraServerClientAgent::getChat(const VelkoraUserPtr& user, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kGetChat, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.user = user; },
                [&](VelkoraProtocolWrapper& w) { return w.getChat(appId_, userId_, user); });
}

// The offset is stored as messagesOffset, the field replayGetChatWithOffset reads back.
void VelkoraServerClientAgent::getChat(const VelkoraUserPtr& user, int32_t offset, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kGetChatWithOffset, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.user = user;
                    r.messagesOffset = offset;
                },
                [&](VelkoraProtocolWrapper& w) { return w.getChat(appId_, userId_, user, offset); });
}

// ---- the agent's reply callbacks ----

void VelkoraServerClientAgent::messageSent(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }

// With no address in the reply, the caller gets the same empty Value as for a sent text.
void VelkoraServerClientAgent::imageMessageUploaded(VelkoraProtocolWrapper& w, const std::optional<std::string>& url) {
    performUserSelector(w, url ? Value(*url) : Value());
}

// The chats reach the caller wrapped by objectsValue, and an empty list stays empty.
void VelkoraServerClientAgent::gotChats(VelkoraProtocolWrapper& w, const std::vector<VelkoraChatPtr>& chats) {
    performUserSelector(w, objectsValue(chats));
}

void VelkoraServerClientAgent::gotChat(VelkoraProtocolWrapper& w, const VelkoraChatPtr& chat) {
    // The whole chat is passed on as one object, unlike gotChatMessages, which passes only a list.
    performUserSelector(w, Value::object(chat));
}

void VelkoraServerClientAgent::gotChatMessages(VelkoraProtocolWrapper& w, const std::vector<VelkoraMessagePtr>& messages) {
    performUserSelector(w, objectsValue(messages));
}

// ---- the facade ----

void VelkoraServerApi::sendMessage(const OptString& message, const OptString& toAppId, const OptString& toUserId,
                                   const OptString& contentType, VelkoraCallback caller, const OptString& sendId) {
    // This overload fixes messageType and rating at 0 and is the one that forwards a sendId.
    VelkoraServerClientAgent::instance().sendMessage(message, toAppId, toUserId, 0, 0, contentType, std::move(caller),
                                                     sendId);
}

void VelkoraServerApi::sendMessage(const OptString& message, const OptString& toAppId, const OptString& toUserId,
                                   int32_t messageType, int32_t rating, const OptString& contentType,
                                   VelkoraCallback caller) {
    // This overload takes a type and rating but forwards no sendId, so the agent's default
    // applies.
    VelkoraServerClientAgent::instance().sendMessage(message, toAppId, toUserId, messageType, rating, contentType,
                                                     std::move(caller));
}

void VelkoraServerApi::uploadImageMessage(VelkoraCallback caller, std::shared_ptr<ui::Image> image,
                                          std::shared_ptr<ui::Image> smallImage, const OptString& toAppId,
                                          const OptString& toUserId, const OptString& sendId) {
    // The pictures are moved along to the agent, so the caller's pointers are not shared beyond
    // this call.
    VelkoraServerClientAgent::instance().uploadImageMessage(std::move(caller), std::move(image), std::move(smallImage),
                                                            toAppId, toUserId, sendId);
}

// Every facade call goes through the single agent instance, whose appId_ and userId_ name the
// sender.
void VelkoraServerApi::getChats(VelkoraCallback caller) { VelkoraServerClientAgent::instance().getChats(std::move(caller)); }

void VelkoraServerApi::getChat(const VelkoraUserPtr& user, VelkoraCallback caller) {
    VelkoraServerClientAgent::instance().getChat(user, std::move(caller));
}

void VelkoraServerApi::getChat(const VelkoraUserPtr& user, int32_t offset, VelkoraCallback caller) {
    // Reaches the agent's offset overload, so the reply arrives through gotChatMessages as a
    // message list.
    VelkoraServerClientAgent::instance().getChat(user, offset, std::move(caller));
}

void VelkoraServerApi::deleteMessages(const OptString& messageIds) {
    // Fire and forget: no callback is taken, so the caller learns nothing of the outcome.
    VelkoraServerClientAgent::instance().deleteMessages(messageIds);
}

void VelkoraServerApi::markMessagesRead(const OptString& messageIds) {
    // Like deleteMessages, no callback is taken and a refused request is not queued.
    VelkoraServerClientAgent::instance().markMessagesRead(messageIds);
}

}  // namespace velkora
