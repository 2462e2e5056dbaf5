/*
 * Builds each command's request text, sends it through a fetcher kept per command, and routes the
 * reply back by finding which command's fetcher delivered it. send records the command, tags the
 * text and starts the fetch. urlDidFinishWithString and urlGotError hold a strong reference while
 * handleReply parses the JSON envelope. An error reply or a body that is not a JSON object reaches
 * the delegate as an error, and a warning is only logged. Otherwise the reader whose fetcher
 * matches in allBranches turns the reply's keys into delegate callbacks. The readers here cover
 * the core commands; the other groups supply their own.
 */
#include "server/VelkoraProtocolWrapper.h"

#include <sys/utsname.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <random>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "server/VelkoraReplyParsers.h"
#include "server/VelkoraServerEndpoint.h"
#include "server/commands/VelkoraCommandGroups.h"
#include "server/commands/VelkoraRequestParts.h"
#include "server/utils/RequestText.h"
#include "server/utils/VelkoraKXJsonParser.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "data/VelkoraUtils.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"

namespace velkora {

using foundation::Log;
using foundation::Value;
using namespace request;
using commands::Branch;

namespace {

// ---- reply readers, one per command that has a branch ----

int32_t intOf(const Value& reply, const char* key) { return reply[key].int32Or(0); }

// A reply without "userId" still reaches the delegate, with no id, so the caller is answered
// either way.
void readCreateUser(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    if (!reply.get("userId")) {
        d.deviceIdCreated(w, std::nullopt);
        return;
    }
    d.deviceIdCreated(w, reply["userId"].toText());
}

void readUpdate(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    // int32Or makes each absent or non-integer count 0.
    int32_t numFollowers = intOf(reply, "numFollowers"), score = intOf(reply, "score"), coins = intOf(reply, "coins");
    // An absent or empty message list is passed as no list with change number -1, so the agent can
    // tell "nothing new" from a list. Otherwise the change number is the highest message id: ids
    // 12, 40 and 31 give 40.
    if (!reply.get("messages")) {
        d.updated(w, std::nullopt, -1, numFollowers, score, coins);
    } else {
        auto messages = parseMessages(reply["messages"]);
        if (messages.empty()) {
            d.updated(w, std::nullopt, -1, numFollowers, score, coins);
        } else {
            int32_t changeNumber = 0;
            for (auto& m : messages) changeNumber = std::max(changeNumber, m->messageId());
            d.updated(w, messages, changeNumber, numFollowers, score, coins);
        }
    }
    // The feed's change number is the highest resendId. An empty feed list fires no callback at
    // all.
    if (reply.get("feed2")) {
        auto items = parseFeedMessages(reply["feed2"]);
        int32_t changeNumber = 0;
        for (auto& m : items) changeNumber = std::max(changeNumber, m->resendId());
        if (!items.empty()) d.feedUpdated(w, items, changeNumber);
    }
    // Unlike the feed, the likes callback fires even for an empty list, with change number 0.
    if (reply.get("likes")) {
        VelkoraLikeParseContext context{VelkoraProtocolWrapper::likeParseContext()};
        auto likes = parseLikes(reply["likes"], context);
        int32_t changeNumber = 0;
        for (auto& l : likes) changeNumber = std::max(changeNumber, l->changeNumber());
        d.likesUpdated(w, likes, changeNumber);
    }
    // The change number comes from the outer "topics" object. A non-array list yields an empty but
    // still reported vector, and entries that parseTopic rejects are dropped.
    if (const Value* topics = reply.get("topics")) {
        int32_t changeNumber = (*topics)["changeNumber"].int32Or(0);
        if (const Value* list = topics->get("topics")) {
            std::vector<VelkoraChatRoomsTopicPtr> parsed;
            if (auto* array = list->asArray())
                for (const Value& e : *array)
                    if (auto t = parseTopic(e)) parsed.push_back(std::move(t));
            d.topicsUpdated(w, parsed, changeNumber);
        }
    }
    if (const Value* topic = reply.get("topic")) {
        // Here the parsed topic is handed on without the test the list applies.
        if (const Value* inner = topic->get("topic")) d.topicUpdated(w, parseTopic(*inner));
    }
    // Called last, after every section above, so the agent knows the poll's callbacks are
    // complete.
    d.updateAnswered(w);
}

void readGetUserData(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    // The difference is the server's time minus the run loop's now, truncated toward zero: 12.8
    // ahead gives 12, and 12.8 behind gives -12. An unreadable time still sets 0.
    if (const Value* serverTime = reply.get("serverTime")) {
        double difference = 0;
        if (auto text = serverTime->toText())
            if (auto date = VelkoraUtils::getInputDateFormatter().dateFromString(*text))
                difference = std::trunc(*date - foundation::RunLoop::main().now());
        d.setTimeDifference(difference);
    }
    // An explicit null user reaches gotUserData as nullptr instead of passing through parseUser.
    d.gotUserData(w, reply["user"].isNull() ? nullptr : parseUser(reply["user"]));
}

void readGetOtherUserData(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.gotOtherUserData(w, reply["user"].isNull() ? nullptr : parseUser(reply["user"]));
}

void readGetAppData(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.gotAppData(w, VelkoraAppData::fromReply(reply["appData"]));
}

void readSetUserData(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) { d.userDataSet(w); }

// Both update forms share readUpdate, since they differ only in the coordinates sent and not in
// the reply.
const Branch kBranches[] = {
    {VelkoraCommand::CreateUser, readCreateUser},
    {VelkoraCommand::Update, readUpdate},
    {VelkoraCommand::UpdateNoLocation, readUpdate},
    {VelkoraCommand::GetUserData, readGetUserData},
    {VelkoraCommand::GetOtherUserData, readGetOtherUserData},
    {VelkoraCommand::GetAppData, readGetAppData},
    {VelkoraCommand::SetUserData, readSetUserData},
};

// Every group's readers, in the order a delivering fetcher is compared; a command without a reader
// ends with the envelope.
const std::vector<Branch>& allBranches() {
    // Built once, on first use, by concatenating the groups in this fixed order. If a command
    // appeared in two groups, the earlier reader would win.
    static const std::vector<Branch> table = [] {
        std::vector<Branch> all;
        for (auto group : {commands::coreBranches(), commands::accountBranches(), commands::peopleBranches(),
                           commands::messageBranches(), commands::chatRoomBranches(), commands::stickerBranches(),
                           commands::feedBranches(), commands::quizBranches(), commands::appDealBranches()})
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    return table;
}

// Empty until setLikeObjectProvider is called; likeParseContext copies it on every call, so a
// provider set later applies to every later parse.
std::function<VelkoraLikeObjectPtr(int32_t)> g_likeObjectWithId;

}  // namespace

// The span views a static array, so it stays valid for the whole process.
std::span<const Branch> commands::coreBranches() { return kBranches; }

void commands::replyLacks(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d) {
    // The delegate receives domain "Internal error" with code 0.
    Log::line("Velkora - internal error: cannot parse response");
    d.urlGotError(w, foundation::makeError("Internal error", 0));
}

// Every like object carries the application's id, the poll's as well as the feed reads'.
VelkoraLikeParseContext VelkoraProtocolWrapper::likeParseContext() {
    return VelkoraLikeParseContext{VelkoraAppSettings::appId(), g_likeObjectWithId};
}

void VelkoraProtocolWrapper::setLikeObjectProvider(std::function<VelkoraLikeObjectPtr(int32_t)> provider) {
    g_likeObjectWithId = std::move(provider);
}

std::shared_ptr<VelkoraProtocolWrapper> VelkoraProtocolWrapper::create(VelkoraProtocolWrapperDelegate* delegate) {
    // Made with new rather than make_shared because the constructor is private. The object must
    // live in a shared_ptr, since its fetchers and callbacks rely on weak_from_this and
    // shared_from_this.
    return std::shared_ptr<VelkoraProtocolWrapper>(new VelkoraProtocolWrapper(delegate));
}

VelkoraProtocolWrapper::~VelkoraProtocolWrapper() {
    // Every fetcher the object made is cancelled. The fetchers were given weak_from_this, so they
    // do not keep the object alive.
    for (auto& [command, fetcher] : fetchers_) releaseFetcher(fetcher);
}

void VelkoraProtocolWrapper::releaseFetcher(const std::shared_ptr<VelkoraUrlFetcher>& fetcher) {
    if (fetcher) fetcher->cancel();
}

namespace {
// The machine and the system's release, asked once: neither changes while the process runs.
const utsname* systemName() {
    // A failed uname is cached too, as no value; the three accessors below then return "unknown"
    // (a bare name) without asking again.
    static const std::optional<utsname> name = [] {
        utsname u {};
        return ::uname(&u) == 0 ? std::optional<utsname>(u) : std::nullopt;
    }();
    return name ? &*name : nullptr;
}
}  // namespace

std::string VelkoraProtocolWrapper::platform() {
    const utsname* u = systemName();
    // The machine field as uname reports it, for example "x86_64".
    return u ? u->machine : "unknown";
}

std::string VelkoraProtocolWrapper::osVersion() {
    const utsname* u = systemName();
    return u ? u->release : "unknown";
}

std::string VelkoraProtocolWrapper::systemNameAndVersion() {
    const utsname* u = systemName();
    if (!u) return "unknown";
    // The release's number only: what follows it ("-18-amd64") names the build, not the version.
    std::string_view release = u->release;
    // Keeps the leading run of digits and dots: "6.1.0-18-amd64" stops at the '-' at index 5 and
    // gives "6.1.0". A release made only of digits and dots is kept whole.
    release = release.substr(0, release.find_first_not_of("0123456789."));
    // Trailing dots are trimmed: "5.4." becomes "5.4".
    while (!release.empty() && release.back() == '.')
        release.remove_suffix(1);
    // A release that starts with a letter leaves nothing, so only the system's name is returned.
    return release.empty() ? std::string(u->sysname) : std::string(u->sysname) + " " + std::string(release);
}

std::string VelkoraProtocolWrapper::endpoint() { return VelkoraServerEndpoint::url(); }

std::string VelkoraProtocolWrapper::getCrcUrl(const std::string& text) { return tagRequestText(text); }

std::string VelkoraProtocolWrapper::formatDouble(double value) {
    char buffer[64];
    // to_chars writes fixed notation without the locale: 12.5 becomes "12.500000". A value whose
    // digits do not fit in 64 bytes, such as 1e300, fails and is sent as "0.000000".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) return "0.000000";
    return std::string(buffer, end);
}

std::shared_ptr<VelkoraUrlFetcher> VelkoraProtocolWrapper::fetcher(VelkoraCommand command) const {
    // Only looks the fetcher up, never creates one: a command that was never sent gives nullptr.
    auto it = fetchers_.find(command);
    return it == fetchers_.end() ? nullptr : it->second;
}

std::shared_ptr<VelkoraUrlFetcher> VelkoraProtocolWrapper::fetcherFor(VelkoraCommand command) {
    // operator[] inserts an empty slot, which is filled once; later sends of the same command
    // reuse that fetcher.
    auto& f = fetchers_[command];
    if (!f) f = VelkoraUrlFetcher::create(weak_from_this());
    return f;
}

void VelkoraProtocolWrapper::send(VelkoraCommand command, const std::string& text) {
    // A report does not replace command_, so command() still names the operation that failed and
    // led to it.
    if (command != VelkoraCommand::ReportError) command_ = command;
    auto fetcher = fetcherFor(command);
    // The poll and the promoted applications are fetched ahead of need: what a start asks with them (its
    // configuration and user data, which the host waits for) reaches the service first.
    fetcher->setBackground(command == VelkoraCommand::Update || command == VelkoraCommand::UpdateNoLocation ||
                           command == VelkoraCommand::GetApps);
    fetcher->getUrl(getCrcUrl(text));
}

void VelkoraProtocolWrapper::reportErrorToServer(const std::string& text) {
    // The report goes out as the dumpAppPlist command with ERROR as its app and user ids, and
    // handleReply ignores whatever the service answers.
    send(VelkoraCommand::ReportError,
         endpoint() + "?command=dumpAppPlist&appId=ERROR&userId=ERROR&appData=" + text + "&v=2");
}

std::optional<Value> VelkoraProtocolWrapper::jsonWorkaround(const std::string& text) {
    VelkoraKXJsonParser parser;
    // On a parse failure the result is no value, after the parser's error trace is logged.
    auto result = parser.objectWithString(text);
    if (!result) Log::line("Velkora - JSONValue failed. Error trace is: %@", parser.errorTraceDescription());
    return result;
}

bool VelkoraProtocolWrapper::createUserId(const OptString& appId, const OptString& userId, bool test) {
    // Without an app id nothing is sent: the failure is logged, reported to the service, and false
    // is returned.
    if (missing(appId)) {
        Log::line("Velkora - createUserId: AppId not set");
        reportErrorToServer("createUserId-no-appId:userId=" + userId.value_or("nil"));
        return false;
    }
    std::string text = head("createUser") + "&appId=" + *appId;
    // An existing user id is sent with "version". A new user instead gets "clientVersion" and the
    // test flag.
    if (userId)
        text += "&userId=" + *userId + "&version=" + num(kVelkoraProtocolVersion);
    else
        text += "&clientVersion=" + num(kVelkoraProtocolVersion) + "&test=" + flag(test);
    send(VelkoraCommand::CreateUser, text);
    return true;
}

bool VelkoraProtocolWrapper::update(const VelkoraUpdateRequest& r) {
    // Both coordinates are needed; with only one, the poll goes out as the unlocated form without
    // any coordinates.
    bool located = r.longitude && r.latitude;
    if (missing(r.appId) || missing(r.userId)) {
        Log::line(located ? "Velkora - update: AppId or UserId not set"
                          : "Velkora - update(no location): AppId or UserId not set");
        return false;
    }
    // The pending usage events now belong to this object; the agent can take them back through
    // takeLogBatch if the poll fails.
    logBatch_ = VelkoraLogEventsManager::instance().takeBatch();
    std::string text = head("update") + "&appId=" + *r.appId + "&deviceId=" + str(r.deviceId) +
                       "&userId=" + *r.userId + "&wantMessages=" + flag(r.wantMessages) +
                       "&changeNumber=" + num(r.changeNumber) + "&wantFeed2=" + flag(r.wantFeed) +
                       "&feedChangeNumber=" + num(r.feedChangeNumber) + "&wantLikes=" + flag(r.wantFeed) +
                       "&likesChangeNumber=" + num(r.likesChangeNumber);
    if (located) text += "&longitude=" + formatDouble(*r.longitude) + "&latitude=" + formatDouble(*r.latitude);
    text += "&wantTopics=" + std::string(flag(r.wantTopics)) + "&topicsChangeNumber=" + num(r.topicsChangeNumber) +
            "&wantTopic=" + flag(r.wantTopic) + "&topicChangeNumber=" + num(r.topicChangeNumber) +
            "&topicId=" + num(r.topicId) + "&logs=" + VelkoraLogEventsManager::escapedLoggedEvents(logBatch_.records);
    // The batch's id lets the service store these records once, whichever poll carrying them it ran.
    if (!logBatch_.empty()) text += "&logsId=" + logBatch_.id;
    text += "&protocolVersion=" + num(kVelkoraProtocolVersion);
    // The two forms use separate fetchers, so a located and an unlocated poll each get their own
    // reply reader match.
    send(located ? VelkoraCommand::Update : VelkoraCommand::UpdateNoLocation, text);
    return true;
}

bool VelkoraProtocolWrapper::reportEvent(const OptString& appId, const OptString& deviceId, const OptString& userId,
                                         const std::string& type, const std::string& message) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - reportEvent: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::ReportEvent, head("reportEvent") + "&appId=" + *appId + "&deviceId=" + str(deviceId) +
                                          "&userId=" + *userId + "&type=" + type +
                                          "&logs=" + escapeRequestValue(message));
    return true;
}

bool VelkoraProtocolWrapper::getAppData(const OptString& appId, int32_t changeNumber) {
    if (missing(appId)) {
        Log::line("Velkora - getAppData: AppId not set");
        reportErrorToServer("getAppData-no-appId");
        return false;
    }
    send(VelkoraCommand::GetAppData, head("getAppData") + "&appId=" + *appId + "&changeNumber=" + num(changeNumber) +
                                         "&v=" + num(kVelkoraProtocolVersion));
    return true;
}

std::string request::formTag(const std::optional<std::string>& sendId) {
    // A non-empty sendId is reused, escaped, so a message sent again keeps its id. Otherwise a
    // fresh 64-bit draw becomes 16 lowercase hex digits, and the 24-byte buffer holds them and the
    // terminator.
    if (sendId && !sendId->empty())
        return "&ts=" + requestTimeStamp(foundation::RunLoop::main().now()) + "&sendId=" + escapeRequestValue(*sendId);
    // Each thread seeds its own engine once, on its first draw.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char drawn[24];
    std::snprintf(drawn, sizeof drawn, "%016llx", static_cast<unsigned long long>(random()));
    return "&ts=" + requestTimeStamp(foundation::RunLoop::main().now()) + "&sendId=" + drawn;
}

std::string request::deviceParameters() {
    // Without a display name the package name is sent empty.
    auto name = foundation::Bundle::main().infoDictionary()["CFBundleDisplayName"].textOr("");
    return "&clientV=" + num(kVelkoraProtocolVersion) + "&osV=" + VelkoraProtocolWrapper::osVersion() +
           "&platform=" + VelkoraProtocolWrapper::platform() + "&packageName=" + escapeRequestValue(name) +
           "&build=" + kVelkoraBuild;
}

bool VelkoraProtocolWrapper::getUserData(const OptString& appId, const OptString& userId) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - getUserData: AppId or UserId not set");
        reportErrorToServer("getUserData-no-appId-or-userId=" + userId.value_or("nil") + "," + appId.value_or("nil"));
        return false;
    }
    send(VelkoraCommand::GetUserData, head("getUserData") + "&appId=" + *appId + "&userId=" + *userId + deviceParameters());
    return true;
}

bool VelkoraProtocolWrapper::getOtherUserData(const OptString& appId, const OptString& userId,
                                              const OptString& otherAppId, const OptString& otherUserId) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - getOtherUserData: AppId or UserId not set");
        reportErrorToServer("getOtherUserData-no-appId-or-userId=" + userId.value_or("nil") + "," +
                            appId.value_or("nil"));
        return false;
    }
    send(VelkoraCommand::GetOtherUserData, head("getOtherUserData") + "&appId=" + *appId + "&userId=" + *userId +
                                               "&otherAppId=" + str(otherAppId) + "&otherUserId=" +
                                               str(otherUserId) + deviceParameters());
    return true;
}

void VelkoraProtocolWrapper::urlGotError(VelkoraUrlFetcher& fetcher, const foundation::ErrorPtr& error) {
    // Holding a strong reference keeps the object alive through the callbacks even if the delegate
    // drops its last one inside them.
    auto self = shared_from_this();  // the agent drops its reference while we are still here
    // A failed error report only closes the object and raises no error of its own.
    if (&fetcher == this->fetcher(VelkoraCommand::ReportError).get()) {
        if (delegate_) delegate_->protocolWrapperDone(*this);
        return;
    }
    if (delegate_) {
        delegate_->urlGotError(*this, error);
        delegate_->protocolWrapperDone(*this);
    } else {
        // Without a delegate the error is only logged, with code 0 when there is no error object.
        Log::line("Velkora - Protocol wrapper got error: %d", error ? error->code : 0);
    }
}

void VelkoraProtocolWrapper::urlDidFinishWithString(VelkoraUrlFetcher& fetcher, const std::optional<std::string>& text) {
    auto self = shared_from_this();
    handleReply(fetcher, text);
    // protocolWrapperDone follows every delivered body, whether it was read, ignored or turned
    // into an error.
    if (delegate_) delegate_->protocolWrapperDone(*this);
}

void VelkoraProtocolWrapper::handleReply(VelkoraUrlFetcher& fetcher, const std::optional<std::string>& text) {
    // Replies to error reports are ignored.
    if (&fetcher == this->fetcher(VelkoraCommand::ReportError).get()) return;
    std::optional<Value> reply;
    if (text) reply = jsonWorkaround(*text);
    // A top-level array or a body that is not UTF-8 has no keys to read: it is no reply of ours.
    if (!reply || !reply->isDictionary()) {
        if (delegate_)
            commands::replyLacks(*this, *delegate_);
        else
            Log::line("Velkora - internal error: cannot parse response");
        return;
    }
    if (const Value* error = reply->get("error")) {
        // A null "error" becomes "INTERNAL_ERROR", and a value that is not text becomes an empty
        // domain; the code is always 0.
        std::string domain = error->isNull() ? "INTERNAL_ERROR" : error->textOr("");
        if (delegate_)
            delegate_->urlGotError(*this, foundation::makeError(domain, 0));
        else
            Log::line("Velkora - Protocol wrapper got error: %@", domain);
        return;
    }
    if (const Value* warning = reply->get("warning"))
        Log::line("Velkora - protocol wrapper received warning: %@", warning->textOr(warning->description()));
    if (!delegate_) return;
    for (const Branch& branch : allBranches()) {
        auto f = this->fetcher(branch.command);
        // The reply's command is known only by the identity of the fetcher that delivered it,
        // compared one branch at a time.
        if (f && f.get() == &fetcher) {
            branch.read(*this, *delegate_, *reply);
            return;
        }
    }
}

}  // namespace velkora
