/*
 * Keeps the signed-in user's outgoing chat messages in a queue saved to disk until the service
 * confirms them. sendText and sendPhoto add an entry with a message the chat shows at once; pump
 * sends one entry at a time per conversation. A reply moves the entry to confirm, where it is
 * removed and handed to the chats repository, or to failed, where it becomes Lost or Refused. Lost
 * entries are checked after a poll answer or the network's return by reading the chat back and
 * matching stored messages, by send id or by type, text and time. Each change is posted as
 * kChangedNotification with the entry's localId and state.
 */
#include "conversations/VelkoraChatOutbox.h"

#include <algorithm>
#include <cmath>

#include "data/VelkoraAppSettings.h"
#include "data/VelkoraChat.h"
#include "data/VelkoraUsersRepository.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/JsonSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/foundation/Uuid.h"
#include "platform/ui/Image.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraReachability.h"
#include "server/utils/url_fetcher/VelkoraUrlFetcher.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraChatsRepository.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

namespace {

// The single outbox lives here, so resetForTests can drop it and the next shared() call makes a
// new one.
std::shared_ptr<VelkoraChatOutbox>& holder() {
    static std::shared_ptr<VelkoraChatOutbox> box;
    return box;
}

// Only Lost and Refused are written as themselves; Sending is saved as "sending".
const char* stateName(VelkoraChatOutbox::State s) {
    switch (s) {
    case VelkoraChatOutbox::State::Lost:
        return "lost";
    case VelkoraChatOutbox::State::Refused:
        return "refused";
    default:
        return "sending";
    }
}

// Anything but "refused", including "sending" and empty text, loads as Lost, so no entry is sent
// again after a restart before it has been checked.
VelkoraChatOutbox::State stateOf(const std::string& s) {
    if (s == "refused") return VelkoraChatOutbox::State::Refused;
    // Whatever was on its way when the kit stopped may or may not have arrived: it is checked first.
    return VelkoraChatOutbox::State::Lost;
}

// The repository's user of that id, with the ids a message needs even before the user's data came.
VelkoraUserPtr knownUser(const std::string& userId, const std::string& appId) {
    // The repository's object is changed in place: the user id is set only where it has none, and
    // the app id only where it has none and a non-empty one is given.
    auto user = VelkoraUsersRepository::instance().userWithId(userId);
    if (!user->userId()) user->setUserId(userId);
    if (!user->appId() && !appId.empty()) user->setAppId(appId);
    return user;
}

// The service's clock as the kit knows it: the main run loop's time plus the offset the server API
// keeps. Entry times and the matching in checked use this clock.
double serverNow() {
    return foundation::RunLoop::main().now() + VelkoraServerApi::getServerTimeDiff(foundation::RunLoop::main().now());
}

} // namespace

// True makes a failed send Lost and false makes it Refused. No error, any connection error, an
// "Internal error", and an HTTP status under 400 or from 500 up give true, since the message may
// have arrived; e.g. 503 gives true and 404 gives false.
bool velkoraSendMayRetry(const foundation::ErrorPtr& error) {
    if (!error) return true;
    if (error->domain == foundation::kUrlConnectionErrorDomain) return true;
    if (error->domain == kUrlFetcherWrongResponseCodeDomain) return error->code >= 500 || error->code < 400;
    // A reply that could not be read: the service may have done it.
    return error->domain == "Internal error";
}

// Built on first use and held by a shared_ptr, which shared_from_this in send and readBack needs;
// later calls return the same object until resetForTests.
std::shared_ptr<VelkoraChatOutbox> VelkoraChatOutbox::shared() {
    auto& box = holder();
    if (!box) box = std::shared_ptr<VelkoraChatOutbox>(new VelkoraChatOutbox());
    return box;
}

void VelkoraChatOutbox::resetForTests() {
    if (auto& box = holder()) VelkoraServerApi::clearUserDelegate(box.get());
    holder().reset();
}

// Each photo entry keeps two JPEG files here, named by its localId, with "_small" on the small
// one.
std::string VelkoraChatOutbox::folder() const {
    return foundation::Paths::documents() + "/" + kPicturesFolder;
}

// Only the first call does anything: it loads the saved entries, then has each poll answer and
// each network return run networkIsBack.
void VelkoraChatOutbox::start() {
    if (started_) return;
    started_ = true;
    load();
    auto again = [this](const foundation::Notification&) { networkIsBack(); };
    pollObserver_ =
        foundation::NotificationObserver(VelkoraServerClientAgent::kUpdatePollAnsweredNotification, nullptr, again);
    networkObserver_ = foundation::NotificationObserver(kVelkoraNetworkIsBackNotification, nullptr, again);
}

namespace {
// An empty sendId goes to the service as no id. Entries made by add take their localId as sendId;
// a loaded one keeps what its file held.
std::optional<std::string> sendIdOf(const VelkoraChatOutbox::Entry& e) {
    if (e.sendId.empty()) return std::nullopt;
    return e.sendId;
}
} // namespace

// Entries belong to whoever was signed in when they were written; with nobody signed in none
// match, so other accounts' entries stay saved but are not listed, sent or checked.
bool VelkoraChatOutbox::writtenBySignedInUser(const Entry& e) const {
    const auto& me = VelkoraServerClientAgent::instance().userId();
    return me && *me == e.writer;
}

VelkoraUserPtr VelkoraChatOutbox::userOf(const Entry& e) const {
    return knownUser(e.toUserId, e.toAppId);
}

// Sets the ids and the first try on the service's clock, and builds the message the chat shows.
// The entry is saved before it is pumped, so it outlives a stop during its first send. The sender
// is the agent's own user object when its id is the writer.
VelkoraChatOutbox::EntryPtr VelkoraChatOutbox::add(const VelkoraUserPtr& other, EntryPtr e) {
    start();
    e->localId = foundation::uuidV4();
    e->sendId = e->localId;
    e->writer = VelkoraServerClientAgent::instance().userId().value_or("");
    e->toUserId = other->userId().value_or("");
    e->firstTry = serverNow();
    auto m = std::make_shared<VelkoraMessageInternal>();
    m->setMessage(e->text);
    m->setContentType(e->contentType);
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    m->setSender(me && me->userId() == e->writer ? me : knownUser(e->writer, VelkoraAppSettings::appId().value_or("")));
    m->setOtherUser(other);
    m->setTime(e->firstTry);
    e->message = m;
    entries_.push_back(e);
    save();
    pump(e->toUserId);
    return e;
}

// Null, adding nothing, for a missing user or one without an id. A text goes to this app's id.
VelkoraChatOutbox::EntryPtr VelkoraChatOutbox::sendText(const VelkoraUserPtr& other, const std::string& contentType,
                                                        const std::string& text) {
    if (!other || !other->userId()) return nullptr;
    auto e = std::make_shared<Entry>();
    e->contentType = contentType;
    e->text = text;
    e->toAppId = VelkoraAppSettings::appId().value_or("");
    return add(other, e);
}

// A photo goes to the other user's app id, else this app's. The full picture is turned upright;
// the small one is scaled to kSmallPictureSide from the picture as given. Nothing is added when
// turning it fails.
VelkoraChatOutbox::EntryPtr VelkoraChatOutbox::sendPhoto(const VelkoraUserPtr& other,
                                                         const std::shared_ptr<ui::Image>& picture) {
    if (!other || !other->userId() || !picture) return nullptr;
    auto e = std::make_shared<Entry>();
    e->contentType = "image";
    e->toAppId = other->appId().value_or(VelkoraAppSettings::appId().value_or(""));
    e->picture = VelkoraUtils::fixImageOrientation(picture);
    e->smallPicture = VelkoraUtils::scaleImage(picture, static_cast<float>(kSmallPictureSide));
    if (!e->picture) return nullptr;
    return add(other, e);
}

// In the order written, which is the order the screen shows its sending and not-sent rows.
std::vector<VelkoraChatOutbox::EntryPtr> VelkoraChatOutbox::entriesFor(const std::string& toUserId) const {
    std::vector<EntryPtr> out;
    for (const auto& e : entries_)
        if (e->toUserId == toUserId && writtenBySignedInUser(*e)) out.push_back(e);
    return out;
}

// Found by the message object's address, not by any id.
VelkoraChatOutbox::EntryPtr VelkoraChatOutbox::entryForMessage(const VelkoraMessageInternal* message) const {
    for (const auto& e : entries_)
        if (e->message.get() == message) return e;
    return nullptr;
}

// One at a time per conversation, in the order written: a lost message holds back those after it until
// the network returns, so they never arrive out of order; a refused one does not hold anything back.
void VelkoraChatOutbox::pump(const std::string& toUserId) {
    // While a read-back for this conversation is out nothing is sent; checked pumps again when it
    // ends.
    if (checking_.count(toUserId)) return;
    for (const auto& e : entries_) {
        if (e->toUserId != toUserId || !writtenBySignedInUser(*e)) continue;
        // The conversation's first entry that is not Refused decides: one in flight or Lost stops
        // the walk, so at most one send per conversation is out at a time.
        if (e->inFlight || e->state == State::Lost) return;
        if (e->state == State::Sending) {
            send(e);
            return;
        }
    }
}

// The reply callbacks hold the entry weakly, so a reply for an entry nobody holds any more is
// dropped. The entry's sendId goes with the request, which lets checked tell its stored message
// apart.
void VelkoraChatOutbox::send(const EntryPtr& e) {
    e->inFlight = true;
    e->state = State::Sending;
    auto self = shared_from_this();
    std::weak_ptr<Entry> weak = e;
    auto answer = [this, weak](const Value& v) {
        if (auto entry = weak.lock()) sent(entry, v.textOr(""));
    };
    auto error = [this, weak](const foundation::ErrorPtr& err) {
        if (auto entry = weak.lock()) failed(entry, err);
    };
    if (e->contentType == "image") {
        VelkoraServerApi::uploadImageMessage(VelkoraCallback::make(self, answer, error), e->picture, e->smallPicture,
                                             e->toAppId, e->toUserId, sendIdOf(*e));
    } else {
        VelkoraServerApi::sendMessage(e->text, e->toAppId, e->toUserId, e->contentType,
                                      VelkoraCallback::make(self, answer, error), sendIdOf(*e));
    }
}

// For a photo the reply's text is the picture's address, which becomes the entry's and the
// message's text; a text send ignores the reply.
void VelkoraChatOutbox::sent(const EntryPtr& e, const std::string& url) {
    e->inFlight = false;
    if (e->contentType == "image") {
        if (url.empty()) {
            // Answered without an address: the service may hold it, which the check after the next poll
            // finds out before sending it again.
            Log::line("Velkora (E) - Failed uploading image");
            failed(e, foundation::makeError("Internal error", 0));
            return;
        }
        e->text = url;
        if (e->message) e->message->setMessage(url);
    }
    confirm(e, nullptr);
}

// The message takes the stored message's id, time and text when a read-back found it, else the
// service's present time, before it goes to the chats repository. Then the conversation's next
// entry is sent.
void VelkoraChatOutbox::confirm(const EntryPtr& e, const VelkoraMessagePtr& stored) {
    Log::line("Velkora - Message sent");
    std::erase(entries_, e);
    // The photo's files go with it.
    foundation::removeFile(folder() + "/" + e->localId + ".jpg");
    foundation::removeFile(folder() + "/" + e->localId + "_small.jpg");
    if (e->message) {
        if (stored) {
            e->message->setMessageId(stored->messageId());
            e->message->setTime(stored->time() ? *stored->time() : serverNow());
            if (stored->message()) e->message->setMessage(*stored->message());
        } else {
            e->message->setTime(serverNow());
        }
        VelkoraChatsRepository::instance().addSentMessage(e->message);
    }
    save();
    changed(e, "sent");
    pump(e->toUserId);
}

// E.g. a connection error makes the entry Lost and holds back its conversation until a check; a
// 403 makes it Refused, and pump goes on to the next entry. A null error is kept as an "Internal
// error", so the screen has a cause to tell.
void VelkoraChatOutbox::failed(const EntryPtr& e, const foundation::ErrorPtr& error) {
    e->inFlight = false;
    if (e->contentType == "image") Log::line("Velkora (E) - Failed uploading image");
    e->state = velkoraSendMayRetry(error) ? State::Lost : State::Refused;
    e->failure = error ? error : foundation::makeError("Internal error", 0);
    save();
    changed(e, "notSent");
    pump(e->toUserId);
}

// Acts only on an idle Lost or Refused entry; an unknown id does nothing. A Refused entry goes
// straight back to Sending.
void VelkoraChatOutbox::retry(const std::string& localId) {
    for (const auto& e : entries_)
        if (e->localId == localId && !e->inFlight && e->state != State::Sending) {
            // A lost message is checked against the service first: it may have arrived after all.
            if (e->state == State::Lost) {
                checkLost(e->toUserId);
                return;
            }
            e->state = State::Sending;
            save();
            changed(e, "sending");
            pump(e->toUserId);
            return;
        }
}

// Collected in a set, so each conversation is checked once however many of its entries are Lost.
void VelkoraChatOutbox::networkIsBack() {
    std::set<std::string> users;
    for (const auto& e : entries_)
        if (e->state == State::Lost && !e->inFlight && writtenBySignedInUser(*e)) users.insert(e->toUserId);
    for (const auto& u : users)
        checkLost(u);
}

// The oldest Lost entry's first try sets where the read-back starts. With none Lost, the
// conversation's first entry sets it, and checked then finds nothing to confirm and only pumps.
void VelkoraChatOutbox::checkLost(const std::string& toUserId) {
    if (checking_.count(toUserId)) return;
    EntryPtr first;
    double since = 0;
    for (const auto& e : entries_)
        if (e->toUserId == toUserId && writtenBySignedInUser(*e) && e->state == State::Lost &&
            (!first || e->firstTry < since)) {
            first = e;
            since = e->firstTry;
        }
    if (!first) {
        for (const auto& e : entries_)
            if (e->toUserId == toUserId && writtenBySignedInUser(*e)) {
                first = e;
                break;
            }
        if (!first) return;
        since = first->firstTry;
    }
    auto user = userOf(*first);
    if (!user) return;
    // Marked before the request, which holds back pump and any other check of this conversation
    // until the answer.
    checking_.insert(toUserId);
    // The service stamps whole seconds, and the kit knows its clock only to the second.
    readBack(toUserId, user, std::floor(since) - kClockSlack, nullptr);
}

// read holds the pages read so far; its message count is the offset of the next page, so the first
// call asks for the chat and each later call for the page after it.
void VelkoraChatOutbox::readBack(const std::string& toUserId, const VelkoraUserPtr& user, double since,
                                 const std::shared_ptr<VelkoraChat>& read) {
    auto self = shared_from_this();
    const size_t offset = read ? read->messages().size() : 0;
    auto page = [this, toUserId, user, since, read](const Value& v) {
        // The first page comes as the chat; the older ones as their messages alone.
        std::shared_ptr<VelkoraChat> all = read;
        std::vector<VelkoraMessagePtr> messages;
        if (!read) {
            all = v.asObject<VelkoraChat>();
            if (all) messages = all->messages();
        } else if (const auto* list = v.asArray()) {
            for (const auto& item : *list)
                if (auto m = item.asObject<VelkoraMessageInternal>()) messages.push_back(m);
            for (const auto& m : messages)
                all->mutableMessages().push_back(m);
        }
        if (!all) {
            // A chat that could not be read holds nothing to confirm.
            checking_.erase(toUserId);
            checked(toUserId, nullptr);
            return;
        }
        // The pages come newest first: the next one goes on after this one's oldest message. A message
        // stored after the entry's first try may be on an older page when the other person wrote a page or
        // more since: the chat is read back until a message from before it, or its start.
        const bool olderPages = !messages.empty() &&
                                all->messages().size() < static_cast<size_t>(std::max(all->numMessages(), 0)) &&
                                messages.back() && messages.back()->time().value_or(0) >= since;
        // E.g. with numMessages 45, 20 read and the oldest of them stamped 1200 against since
        // 1000, the page at offset 20 is asked. It stops once a page is empty, its oldest message
        // is older than since, or all 45 are read.
        if (olderPages) {
            readBack(toUserId, user, since, all);
            return;
        }
        checking_.erase(toUserId);
        checked(toUserId, all);
    };
    // No pump follows, so the conversation stays held until the next poll answer or network return
    // runs networkIsBack.
    auto error = [this, toUserId](const foundation::ErrorPtr&) {
        // Still no network: the next poll tries again.
        checking_.erase(toUserId);
    };
    if (offset == 0)
        VelkoraServerApi::getChat(user, VelkoraCallback::make(self, page, error));
    else
        VelkoraServerApi::getChat(user, static_cast<int32_t>(offset), VelkoraCallback::make(self, page, error));
}

// Lets a chat read elsewhere confirm Lost entries without a read-back of its own; with sendTheRest
// false, entries it does not hold stay Lost instead of being sent again.
void VelkoraChatOutbox::checkLostAgainst(const std::string& toUserId, const std::shared_ptr<VelkoraChat>& chat) {
    // While the outbox's own check is out, its answer decides.
    if (!chat || checking_.count(toUserId)) return;
    const bool anyLost = std::any_of(entries_.begin(), entries_.end(), [&](const EntryPtr& e) {
        return e->toUserId == toUserId && e->state == State::Lost && !e->inFlight && writtenBySignedInUser(*e);
    });
    if (anyLost) checked(toUserId, chat, false);
}

// claimed_ is kept between calls, so a stored message confirms at most one entry in this check or
// any later one.
void VelkoraChatOutbox::checked(const std::string& toUserId, const std::shared_ptr<VelkoraChat>& chat,
                                bool sendTheRest) {
    const auto& me = VelkoraServerClientAgent::instance().userId();
    std::vector<EntryPtr> lost;
    for (const auto& e : entries_)
        if (e->toUserId == toUserId && e->state == State::Lost && writtenBySignedInUser(*e)) lost.push_back(e);
    for (const auto& e : lost) {
        VelkoraMessagePtr stored;
        if (chat) {
            // Oldest first, so two equal texts confirm two entries in their order.
            const auto& messages = chat->messages();
            // The chat's messages are held newest first, so the walk from the back meets the
            // oldest first.
            for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
                const auto& m = *it;
                if (!m || !m->sender() || m->sender()->userId() != me || claimed_.count(m->messageId())) continue;
                // An entry with an id is the stored message of that id and no other: the same words sent
                // twice are two messages.
                if (!e->sendId.empty()) {
                    if (m->sendId() != e->sendId) continue;
                    stored = m;
                    break;
                }
                // A stored message with a send id belongs only to the entry of that id, so an
                // entry without one matches only messages without one, by type, by text unless it
                // is a photo, and by time.
                if (m->sendId()) continue;
                if (m->contentType().value_or("") != e->contentType) continue;
                if (e->contentType != "image" && m->message().value_or("") != e->text) continue;
                // The service stamps whole seconds, and the kit knows its clock only to the second.
                if (m->time().value_or(0) < std::floor(e->firstTry) - kClockSlack) continue;
                stored = m;
                break;
            }
        }
        if (stored) {
            claimed_.insert(stored->messageId());
            confirm(e, stored);
        } else if (sendTheRest) {
            e->state = State::Sending;
            changed(e, "sending");
        }
    }
    save();
    pump(toUserId);
}

// Observers get the entry's localId and one of "sent", "notSent" or "sending".
void VelkoraChatOutbox::changed(const EntryPtr& e, const char* state) {
    foundation::NotificationCenter::defaultCenter().post(
        kChangedNotification, this,
        Value(foundation::Dictionary{{"localId", Value(e->localId)}, {"state", Value(state)}}));
}

// The whole list is written again each time; picture files are written only when missing, so each
// photo is encoded once. A failed write is only logged, and the entries in memory stay as they
// are.
void VelkoraChatOutbox::save() const {
    foundation::Array list;
    foundation::createDirectories(folder());
    for (const auto& e : entries_) {
        foundation::Dictionary d{
            {"localId", Value(e->localId)},   {"writer", Value(e->writer)},     {"sendId", Value(e->sendId)},
            {"toUserId", Value(e->toUserId)}, {"toAppId", Value(e->toAppId)},   {"contentType", Value(e->contentType)},
            {"text", Value(e->text)},         {"firstTry", Value(e->firstTry)}, {"state", Value(stateName(e->state))}};
        // Why its last try failed, so that a chat opened after a restart still tells the person. A box
        // written before it kept this reads as a failure of unknown cause.
        if (e->failure && e->state != State::Sending) {
            d.set("failureDomain", Value(e->failure->domain));
            d.set("failureCode", Value(static_cast<double>(e->failure->code)));
        }
        if (e->picture) {
            const std::string path = folder() + "/" + e->localId + ".jpg";
            if (!foundation::fileExists(path)) e->picture->writeJpeg(path, 1.0);
            const std::string small = folder() + "/" + e->localId + "_small.jpg";
            if (e->smallPicture && !foundation::fileExists(small)) e->smallPicture->writeJpeg(small, 1.0);
        }
        list.push_back(Value(std::move(d)));
    }
    auto text = foundation::JsonSerialization::dataWithJSONObject(Value(std::move(list)));
    if (!text || !foundation::writeFileAtomically(foundation::Paths::documents() + "/" + kFileName, *text))
        Log::line("Velkora (E) - Could not save the unsent messages");
}

// Entries without localId or toUserId, and photos whose full picture file is gone, are skipped.
// Each message is rebuilt as in add, but its sender always comes from the users repository.
void VelkoraChatOutbox::load() {
    auto text = foundation::readFile(foundation::Paths::documents() + "/" + kFileName);
    if (!text) return;
    auto value = foundation::JsonSerialization::JSONObjectWithData(*text);
    const auto* list = value ? value->asArray() : nullptr;
    if (!list) {
        Log::line("Velkora (E) - The unsent messages could not be read");
        return;
    }
    for (const auto& v : *list) {
        auto e = std::make_shared<Entry>();
        e->localId = v["localId"].textOr("");
        e->sendId = v["sendId"].textOr("");
        e->writer = v["writer"].textOr("");
        e->toUserId = v["toUserId"].textOr("");
        e->toAppId = v["toAppId"].textOr("");
        e->contentType = v["contentType"].textOr("text/plain");
        e->text = v["text"].textOr("");
        e->firstTry = v["firstTry"].doubleOr(0);
        e->state = stateOf(v["state"].textOr(""));
        if (const std::string domain = v["failureDomain"].textOr(""); !domain.empty() && e->state != State::Sending)
            e->failure = foundation::makeError(domain, static_cast<int64_t>(v["failureCode"].doubleOr(0)));
        if (e->localId.empty() || e->toUserId.empty()) continue;
        if (e->contentType == "image") {
            e->picture = ui::Image::fromFile(folder() + "/" + e->localId + ".jpg");
            e->smallPicture = ui::Image::fromFile(folder() + "/" + e->localId + "_small.jpg");
            if (!e->picture) continue;
        }
        auto m = std::make_shared<VelkoraMessageInternal>();
        m->setMessage(e->text);
        m->setContentType(e->contentType);
        m->setSender(knownUser(e->writer, VelkoraAppSettings::appId().value_or("")));
        m->setOtherUser(userOf(*e));
        m->setTime(e->firstTry);
        e->message = m;
        entries_.push_back(e);
    }
}

} // namespace velkora
