// The user's profile, other users: searches, nearby users, social friends, follows and their lists,
// suggestions, blocking and reporting; and the upload of the kit's settings file.
#include <cmath>

#include "data/VelkoraQuery.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "server/VelkoraServerApi.h"
#include "server/commands/VelkoraCommandGroups.h"
#include "server/commands/VelkoraRequestParts.h"
#include "server/utils/RequestText.h"
#include "server/utils/VelkoraKXJsonParser.h"
#include "data/VelkoraSessionRecords.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserInfo.h"

namespace velkora {

using foundation::Log;
using foundation::Value;
using namespace request;

namespace {

// Only the nearby-users and social-friends requests pass this to setRetryMode. The other requests
// in this file leave their fetcher's retry mode untouched.
constexpr int32_t kRetryWhenReachable = 1;

// "&key=<escaped value>" when the value is there, else nothing.
std::string textParameter(const char* key, const std::optional<std::string>& value) {
    // A present but empty value still yields the key, as "&city=", while an absent value leaves
    // the key out of the request entirely. For example, key "city" with value "Oslo" gives
    // "&city=" followed by the escaped "Oslo".
    return value ? std::string("&") + key + "=" + escapeRequestValue(*value) : std::string();
}

// Builds the profile part of setUserData. Optional strings appear only when present, and the
// custom floats and age appear only when their set-flags are true, so an unset number is omitted
// rather than sent as 0.
std::string profileParameters(const VelkoraUserInternal& u) {
    std::string text = textParameter("firstName", u.firstName()) + textParameter("lastName", u.lastName()) +
                       textParameter("photoUrl", u.userPhotoUrl()) + textParameter("email", u.email()) +
                       textParameter("city", u.city()) + textParameter("state", u.state()) + textParameter("country", u.country()) +
                       textParameter("zipcode", u.zipcode()) + textParameter("customString1", u.customString1()) +
                       textParameter("customString2", u.customString2()) + textParameter("customString3", u.customString3());
    // Unlike every other field here, the two ids are written unconditionally through num, whatever
    // value the user holds.
    text += "&facebookId=" + num(u.facebookId()) + "&twitterId=" + num(u.twitterId());
    // Each float goes through formatDouble, the same formatter the coordinates use, so numbers
    // share one text form across requests.
    if (u.isCustomFloat1Set()) text += "&customFloat1=" + VelkoraProtocolWrapper::formatDouble(u.customFloat1());
    if (u.isCustomFloat2Set()) text += "&customFloat2=" + VelkoraProtocolWrapper::formatDouble(u.customFloat2());
    if (u.isCustomFloat3Set()) text += "&customFloat3=" + VelkoraProtocolWrapper::formatDouble(u.customFloat3());
    if (u.isAgeSet()) text += "&age=" + num(u.age());
    // Gender and data come last, after the numeric fields. The order here sets the order of the
    // parameters in the request.
    return text + textParameter("gender", u.gender()) + textParameter("data", u.data());
}

// The search criteria; the query's own application and user never go out.
std::string queryParameters(const VelkoraQuery& q) {
    // The numeric criteria (custom floats and age) pass through textParameter like the strings.
    // They are sent escaped, exactly as the query holds them, and are not reformatted the way
    // profileParameters formats numbers.
    return textParameter("firstName", q.firstName()) + textParameter("lastName", q.lastName()) + textParameter("email", q.email()) +
           textParameter("city", q.city()) + textParameter("state", q.state()) + textParameter("country", q.country()) +
           textParameter("zipcode", q.zipcode()) + textParameter("customString1", q.customString1()) +
           textParameter("customString2", q.customString2()) + textParameter("customString3", q.customString3()) +
           textParameter("customFloat1", q.customFloat1()) + textParameter("customFloat2", q.customFloat2()) +
           textParameter("customFloat3", q.customFloat3()) + textParameter("age", q.age()) + textParameter("gender", q.gender());
}

// Longitude always precedes latitude. It is shared by the nearby-users request and both favorites
// requests.
std::string coordinates(double longitude, double latitude) {
    return "&longitude=" + VelkoraProtocolWrapper::formatDouble(longitude) +
           "&latitude=" + VelkoraProtocolWrapper::formatDouble(latitude);
}

// The kit's settings file as "key||value||key||value...", in the file's order; empty when there is none.
std::string appSettingsDump() {
    // Each failing step returns an empty string: no resource path, an unreadable file, unparsable
    // JSON, or a top level that is not an object. dumpAppPlist still sends the request then, with
    // an empty appData.
    std::string path = foundation::Bundle::main().pathForResource("VelkoraAppSettings", "json");
    if (path.empty()) return {};
    auto bytes = foundation::readFile(path);
    if (!bytes) return {};
    VelkoraKXJsonParser parser;
    auto settings = parser.objectWithString(*bytes);
    const foundation::Dictionary* entries = settings ? settings->asDictionary() : nullptr;
    if (!entries) return {};
    std::string text;
    for (const auto& [key, value] : *entries) {
        if (!text.empty()) text += "||";
        // A value that has text contributes that text, and any other value contributes its
        // description. For {"a":"x","b":true} the result is "a||x||b||" followed by the
        // description of true.
        text += key + "||" + value.toText().value_or(value.description());
    }
    return text;
}

// ---- reply readers ----

using Delegate = VelkoraProtocolWrapperDelegate;
using Wrapper = VelkoraProtocolWrapper;

// Every list reply carries its users under "users". The readers below differ only in which
// delegate method receives the parsed list.
std::vector<VelkoraUserPtr> usersOf(const Value& reply) { return parseUsers(reply["users"]); }

// Each reader turns the reply into users and forwards them, together with the wrapper, to the
// delegate method that matches the command.
void readQuery(Wrapper& w, Delegate& d, const Value& reply) { d.gotQueryResult(w, usersOf(reply)); }
void readNearbyUsers(Wrapper& w, Delegate& d, const Value& reply) { d.gotNearbyUsers(w, usersOf(reply)); }
void readFavorites(Wrapper& w, Delegate& d, const Value& reply) { d.gotFavorites(w, usersOf(reply)); }
void readOtherFavorites(Wrapper& w, Delegate& d, const Value& reply) { d.gotOtherFavorites(w, usersOf(reply)); }
void readSocialNetworkFriends(Wrapper& w, Delegate& d, const Value& reply) {
    d.gotSocialNetworkFriends(w, usersOf(reply));
}
void readSuggestedUsers(Wrapper& w, Delegate& d, const Value& reply) { d.gotSuggestedUsers(w, usersOf(reply)); }
// The follow replies ignore the body. The delegate finds the affected user through the wrapper's
// theOtherUser, which addFollowing and removeFollowing set before sending.
void readAddFollowing(Wrapper& w, Delegate& d, const Value&) { d.gotAddFollowing(w); }
void readRemoveFollowing(Wrapper& w, Delegate& d, const Value&) { d.gotRemoveFollowing(w); }

// Maps each command to the reader for its reply, and peopleBranches hands this table out.
// SetUserData, SetUserRelation and DumpAppPlist have no entry in it.
const commands::Branch kPeopleBranches[] = {
    {VelkoraCommand::Query, readQuery},
    {VelkoraCommand::GetNearbyUsers, readNearbyUsers},
    {VelkoraCommand::GetFavorites, readFavorites},
    {VelkoraCommand::GetOtherFavorites, readOtherFavorites},
    {VelkoraCommand::GetSocialNetworkFriends, readSocialNetworkFriends},
    {VelkoraCommand::GetSuggestedUsers, readSuggestedUsers},
    {VelkoraCommand::AddFollowing, readAddFollowing},
    {VelkoraCommand::RemoveFollowing, readRemoveFollowing},
};

// ---- replays of the queued calls ----

using Record = VelkoraClientPendingRequest;
using Agent = VelkoraServerClientAgent;

// The nearby request reads the location when it is replayed, not when it was queued.
void replayNearbyUsers(Agent& a, const Record& r) { a.getNearbyUsers(r.meters, r.delegate); }
// Each replay rebuilds the agent call from the fields its sendOrQueue lambda stored when the call
// was queued.
void replayQuery(Agent& a, const Record& r) { a.query(r.query, r.delegate); }
void replaySetUserData(Agent& a, const Record& r) { a.setUserData(r.user, r.delegate); }
// The record's message and url fields carry the network and friend ids, as getSocialNetworkFriends
// stores them.
void replaySocialNetworkFriends(Agent& a, const Record& r) { a.getSocialNetworkFriends(r.delegate, r.message, r.url); }
// The follow replays re-enter the agent's public operations. A replayed change therefore passes
// the self check and the per-user chaining in changeRelation again.
void replayAddFollowing(Agent& a, const Record& r) { a.addFollowing(r.user); }
void replayRemoveFollowing(Agent& a, const Record& r) { a.removeFollowing(r.user); }
void replayDumpAppPlist(Agent& a, const Record&) { a.dumpAppPlist(); }
// For block and report, the record's direction field holds the requested relation value, as
// setUserRelation stores it.
void replayBlockUser(Agent& a, const Record& r) { a.blockUser(r.user, r.direction); }
void replayReportUser(Agent& a, const Record& r) { a.reportUser(r.user, r.direction); }
// The direction comes back as it was stored: a bool, which converts to 1 or 0, matching the values
// the facade passes for following and followers.
void replayFavorites(Agent& a, const Record& r) { a.getFavorites(r.delegate, r.withLocation, r.direction, r.user); }
void replaySuggestedUsers(Agent& a, const Record& r) { a.getSuggestedUsers(r.force, r.numFollowing, r.delegate); }

}  // namespace

namespace commands {

// The span views the file-level static table, so it stays valid for the program's lifetime.
std::span<const Branch> peopleBranches() { return kPeopleBranches; }

// Registers one replay per pending type queued in this file. Each entry must read the same record
// fields its sendOrQueue lambda fills.
void addPeopleReplays(Replays& table) {
    table[VelkoraPendingType::kGetNearbyUsers] = replayNearbyUsers;
    table[VelkoraPendingType::kQuery] = replayQuery;
    table[VelkoraPendingType::kSetUserData] = replaySetUserData;
    table[VelkoraPendingType::kGetSocialNetworkFriends] = replaySocialNetworkFriends;
    table[VelkoraPendingType::kAddFollowing] = replayAddFollowing;
    table[VelkoraPendingType::kRemoveFollowing] = replayRemoveFollowing;
    table[VelkoraPendingType::kDumpAppPlist] = replayDumpAppPlist;
    table[VelkoraPendingType::kBlockUser] = replayBlockUser;
    table[VelkoraPendingType::kReportUser] = replayReportUser;
    table[VelkoraPendingType::kGetFavorites] = replayFavorites;
    table[VelkoraPendingType::kGetSuggestedUsers] = replaySuggestedUsers;
}

}  // namespace commands

// ---- requests ----

bool VelkoraProtocolWrapper::setUserData(const OptString& appId, const OptString& userId, const VelkoraUserPtr& user) {
    // This is the only request in the file that also reports the missing ids to the server. It
    // substitutes "nil" for each one absent.
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - setUserData: AppId or UserId not set");
        reportErrorToServer("setUserData-no-appId-or-userId=" + userId.value_or("nil") + "," + appId.value_or("nil"));
        return false;
    }
    // Without a user there is nothing to save; sending the always-present ids as 0 would erase the
    // account's social identities.
    if (!user) {
        Log::line("Velkora - setUserData: no user");
        return false;
    }
    // The request is the head, then the ids, then only the profile fields that are present or set.
    send(VelkoraCommand::SetUserData, head("setUserData") + "&appId=" + *appId + "&userId=" + *userId +
                                          profileParameters(*user));
    return true;
}

// A null query still sends a request, carrying only the two ids and no criteria.
bool VelkoraProtocolWrapper::query(const OptString& appId, const OptString& userId,
                                   const std::shared_ptr<VelkoraQuery>& q) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - query: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::Query,
         head("query") + "&appId=" + *appId + "&userId=" + *userId + (q ? queryParameters(*q) : std::string()));
    return true;
}

bool VelkoraProtocolWrapper::getNearbyUsers(const OptString& appId, const OptString& userId, double longitude,
                                            double latitude, int32_t meters) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - getNearbyUsers: AppId or UserId not set");
        return false;
    }
    // The retry mode is set on this command's fetcher before send, so it is in force for this
    // request.
    fetcherFor(VelkoraCommand::GetNearbyUsers)->setRetryMode(kRetryWhenReachable);
    send(VelkoraCommand::GetNearbyUsers, head("getNearbyUsers") + "&appId=" + *appId + "&userId=" + *userId +
                                             coordinates(longitude, latitude) + "&meters=" + num(meters) +
                                             "&test=" + flag(VelkoraAppSettings::displayTestUsers()));
    return true;
}

bool VelkoraProtocolWrapper::getSocialNetworkFriends(const OptString& appId, const OptString& userId,
                                                     const OptString& network, const OptString& friendIds) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - getSocialNetworkFriends: AppId or UserId not set");
        return false;
    }
    fetcherFor(VelkoraCommand::GetSocialNetworkFriends)->setRetryMode(kRetryWhenReachable);
    // Both the network and the friend ids are escaped, unlike the app and user ids, which are
    // inserted as they are.
    send(VelkoraCommand::GetSocialNetworkFriends, head("getSocialNetworkFriends") + "&appId=" + *appId +
                                                      "&userId=" + *userId +
                                                      "&network=" + escaped(network) +
                                                      "&friendIds=" + escaped(friendIds));
    return true;
}

namespace {
// Names the other party by its own app and user ids. addFollowing and removeFollowing share it.
std::string otherUserParameters(const VelkoraUserInternal& other) {
    return "&otherAppId=" + str(other.appId()) + "&otherUserId=" + str(other.userId());
}
}  // namespace

bool VelkoraProtocolWrapper::addFollowing(const OptString& appId, const OptString& userId, const VelkoraUserPtr& user) {
    // A null user is refused here with the same log line as missing ids.
    if (missing(appId) || missing(userId) || !user) {
        Log::line("Velkora - addFollowing: AppId or UserId not set");
        return false;
    }
    // Stored before send so that the reply, through gotAddFollowing, can reach this user via
    // theOtherUser.
    setTheOtherUser(user);
    auto& session = VelkoraSessionRecords::current();
    auto appData = session.getAppData();
    auto info = session.getUserInfo();
    // Publishes only when app data exists, autoPostFollow is on, and the user info is not in
    // private mode. Missing user info counts as not private: with autoPostFollow on and no info,
    // publish is true.
    bool publish = appData && appData->autoPostFollow() && !(info && info->isPrivateMode());
    send(VelkoraCommand::AddFollowing, head("favoriteAdd") + "&appId=" + *appId + "&userId=" + *userId +
                                           otherUserParameters(*user) + "&publish=" + flag(publish));
    return true;
}

bool VelkoraProtocolWrapper::removeFollowing(const OptString& appId, const OptString& userId,
                                             const VelkoraUserPtr& user) {
    if (missing(appId) || missing(userId) || !user) {
        Log::line("Velkora - removeFollowing: AppId or UserId not set");
        return false;
    }
    setTheOtherUser(user);
    send(VelkoraCommand::RemoveFollowing,
         head("favoriteRemove") + "&appId=" + *appId + "&userId=" + *userId + otherUserParameters(*user));
    return true;
}

bool VelkoraProtocolWrapper::getFavorites(const OptString& appId, const OptString& userId, bool withLocation,
                                          int32_t direction, double longitude, double latitude) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - getFavorites: AppId or UserId not set");
        return false;
    }
    // Without withLocation the coordinates are left out, and the longitude and latitude given are
    // ignored.
    send(VelkoraCommand::GetFavorites, head("getFavorites") + "&appId=" + *appId + "&userId=" + *userId +
                                           (withLocation ? coordinates(longitude, latitude) : std::string()) +
                                           "&direction=" + num(direction));
    return true;
}

bool VelkoraProtocolWrapper::getOtherFavorites(const OptString& appId, const OptString& userId,
                                               const OptString& otherAppId, const OptString& otherUserId,
                                               bool withLocation, int32_t direction, double longitude,
                                               double latitude) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - getOtherFavorites: AppId or UserId not set");
        return false;
    }
    // The other party's ids go in before the optional coordinates and the direction.
    send(VelkoraCommand::GetOtherFavorites, head("getOtherFavorites") + "&appId=" + *appId + "&userId=" + *userId +
                                                "&otherAppId=" + str(otherAppId) + "&otherUserId=" +
                                                str(otherUserId) +
                                                (withLocation ? coordinates(longitude, latitude) : std::string()) +
                                                "&direction=" + num(direction));
    return true;
}

bool VelkoraProtocolWrapper::getSuggestedUsers(const OptString& appId, const OptString& userId, bool forceRetrieve,
                                               int32_t numFollowing) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - getSuggestedUsers: AppId or UserId not set");
        return false;
    }
    // followings carries the caller's numFollowing, and force carries forceRetrieve as a flag.
    send(VelkoraCommand::GetSuggestedUsers, head("getSuggestions") + "&appId=" + *appId + "&userId=" + *userId +
                                                "&force=" + flag(forceRetrieve) + "&followings=" + num(numFollowing) +
                                                "&test=" + flag(VelkoraSessionRecords::current().testMode()));
    return true;
}

bool VelkoraProtocolWrapper::setUserRelation(const OptString& appId, const OptString& userId,
                                             const OptString& otherAppId, const OptString& otherUserId,
                                             const std::string& type, bool value) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - setUserRelation: AppId or UserId not set");
        return false;
    }
    // The type is inserted unescaped. From this file it is only ever "b" or "r".
    send(VelkoraCommand::SetUserRelation, head("setUserRelation") + "&appId=" + *appId + "&userId=" + *userId +
                                              "&otherAppId=" + str(otherAppId) + "&otherUserId=" + str(otherUserId) +
                                              "&type=" + type + "&value=" + flag(value) + "&v=2");
    return true;
}

bool VelkoraProtocolWrapper::dumpAppPlist(const OptString& appId, const OptString& userId) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - dumpAppPlist: AppId or UserId not set");
        return false;
    }
    // The whole "key||value" dump is escaped as a single parameter value.
    send(VelkoraCommand::DumpAppPlist, head("dumpAppPlist") + "&appId=" + *appId + "&userId=" + *userId +
                                           "&appData=" + escapeRequestValue(appSettingsDump()) + "&v=2");
    return true;
}

// ---- the agent's operations ----

void VelkoraServerClientAgent::setUserData(VelkoraUserPtr user, VelkoraCallback caller) {
    // sendOrQueue receives one lambda that fills a pending record and one that sends through a
    // wrapper. Both capture the arguments by reference, so they are only valid while this call
    // runs.
    sendOrQueue(VelkoraPendingType::kSetUserData, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.user = std::move(user); },
                [&](VelkoraProtocolWrapper& w) { return w.setUserData(appId_, userId_, user); });
}

void VelkoraServerClientAgent::query(std::shared_ptr<VelkoraQuery> q, VelkoraCallback caller) {
    // The query travels in the record as the same shared pointer, and replayQuery hands it back
    // unchanged.
    sendOrQueue(VelkoraPendingType::kQuery, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.query = std::move(q); },
                [&](VelkoraProtocolWrapper& w) { return w.query(appId_, userId_, q); });
}

void VelkoraServerClientAgent::getNearbyUsers(int32_t meters, VelkoraCallback caller) {
    // With no explicit coordinate, the device's current one is used, or a default
    // VelkoraCoordinate when there is none.
    getNearbyUsers(meters, std::move(caller), currentCoordinate(locationManager_).value_or(VelkoraCoordinate{}));
}

void VelkoraServerClientAgent::getNearbyUsers(int32_t meters, VelkoraCallback caller, VelkoraCoordinate coordinate) {
    // Before the session is initialized only the radius is queued. The replay calls the
    // one-argument overload, so a coordinate given here is not kept.
    if (!isSessionInitialized_) {
        queue(VelkoraPendingType::kGetNearbyUsers, std::move(caller))->meters = meters;
        return;
    }
    // The device must know where it is, whatever coordinate the caller names.
    auto here = currentCoordinate(locationManager_).value_or(VelkoraCoordinate{});
    if (!locationManager_ || !here.isFix()) {
        Log::line("Velkora - getNearbyUsers called but no location available");
        // The caller hears it on the main loop, as it would hear a failed request: a radar or a list
        // waiting for the answer would otherwise wait for ever.
        foundation::RunLoop::main().post([caller] { caller.fail(foundation::makeError("INTERNAL_ERROR", 0)); });
        return;
    }
    // The wrapper carries the caller. If the request refuses to send because the ids are missing,
    // dropIfIdle is given the wrapper.
    auto w = makeWrapper(std::move(caller));
    if (!w->getNearbyUsers(appId_, userId_, coordinate.longitude, coordinate.latitude, meters)) dropIfIdle(*w);
}

void VelkoraServerClientAgent::getSocialNetworkFriends(VelkoraCallback caller, const OptString& network,
                                                       const OptString& friendIds) {
    sendOrQueue(VelkoraPendingType::kGetSocialNetworkFriends, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    // The network and friend ids are kept in the record's message and url fields,
                    // which replaySocialNetworkFriends reads back.
                    r.message = network;
                    r.url = friendIds;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.getSocialNetworkFriends(appId_, userId_, network, friendIds);
                });
}

void VelkoraServerClientAgent::addFollowing(VelkoraUserPtr user) {
    // Follow and unfollow are both the 'f' kind of relation change and differ only in the value.
    changeRelation({'f', true, std::move(user)});
}

void VelkoraServerClientAgent::removeFollowing(VelkoraUserPtr user) {
    changeRelation({'f', false, std::move(user)});
}

void VelkoraServerClientAgent::getFavorites(VelkoraCallback caller, bool withLocation, int32_t direction,
                                            VelkoraUserPtr otherUser) {
    sendOrQueue(VelkoraPendingType::kGetFavorites, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.withLocation = withLocation;
                    // Any nonzero direction is stored as true. The facade passes only 1
                    // (following) or 0 (followers).
                    r.direction = direction != 0;
                    r.user = std::move(otherUser);
                },
                [&](VelkoraProtocolWrapper& w) {
                    // The location is read at send time, including for a replayed request.
                    // withLocation alone decides whether it is sent.
                    auto here = currentCoordinate(locationManager_).value_or(VelkoraCoordinate{});
                    // Asking about another user switches to getOtherFavorites with that user's
                    // ids. Otherwise the signed-in user's own list is fetched.
                    return otherUser ? w.getOtherFavorites(appId_, userId_, otherUser->appId(), otherUser->userId(),
                                                           withLocation, direction, here.longitude, here.latitude)
                                     : w.getFavorites(appId_, userId_, withLocation, direction, here.longitude,
                                                      here.latitude);
                });
}

void VelkoraServerClientAgent::getSuggestedUsers(bool forceRetrieve, int32_t numFollowing, VelkoraCallback caller) {
    sendOrQueue(VelkoraPendingType::kGetSuggestedUsers, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.force = forceRetrieve;
                    r.numFollowing = numFollowing;
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.getSuggestedUsers(appId_, userId_, forceRetrieve, numFollowing);
                });
}

// Carries no callback. The requested value is kept in the record's direction field, and
// pendingType selects the replay: block or report. A null user sends both other ids as absent.
void VelkoraServerClientAgent::setUserRelation(VelkoraUserPtr user, const char* type, bool value, int pendingType) {
    sendOrQueue(
        pendingType, {},
        [&](VelkoraClientPendingRequest& r) {
            r.user = std::move(user);
            r.direction = value;
        },
        [&](VelkoraProtocolWrapper& w) {
            return w.setUserRelation(appId_, userId_, user ? user->appId() : std::nullopt,
                                     user ? user->userId() : std::nullopt, type, value);
        });
}

// Block and report differ from follow only in the kind letter passed to changeRelation.
void VelkoraServerClientAgent::blockUser(VelkoraUserPtr user, bool value) {
    changeRelation({'b', value, std::move(user)});
}

void VelkoraServerClientAgent::reportUser(VelkoraUserPtr user, bool value) {
    changeRelation({'r', value, std::move(user)});
}

namespace {
// Gives "appId/userId", with each missing id as empty. For app "a1" and user "u9" the key is
// "a1/u9". changeRelation builds a key only for a non-null user.
std::string relationKey(const VelkoraUserPtr& user) {
    return user ? user->appId().value_or("") + "/" + user->userId().value_or("") : std::string();
}
} // namespace

// Compares the user ids only, not the app ids. It is false when there is no user or no signed-in
// user id.
bool VelkoraServerClientAgent::isSignedInUser(const VelkoraUserPtr& user) const {
    return user && userId_ && user->userId() == userId_;
}

void VelkoraServerClientAgent::refuseRelationToSelf(const RelationChange& change) {
    // Nobody follows, blocks or reports themselves: a screen that asked before its sign-in became this
    // user only redraws what is true.
    Log::line("Velkora (E) - A change of the relation to the signed-in user itself is refused");
    // Only a follow change posts the notification, so screens showing the follow state redraw. A
    // refused block or report is only logged.
    if (change.kind == 'f')
        foundation::NotificationCenter::defaultCenter().post("VelkoraChangedFollowingNotification", this);
}

// The self check runs first, so a change aimed at the signed-in user is neither queued nor sent.
void VelkoraServerClientAgent::changeRelation(RelationChange change) {
    if (isSignedInUser(change.user)) {
        refuseRelationToSelf(change);
        return;
    }
    // Before the session knows its user the requests wait in the pending queue, which keeps their order.
    if (!isSessionInitialized_ || !change.user) {
        auto user = std::move(change.user);
        if (change.kind == 'f')
            sendOrQueue(
                change.value ? VelkoraPendingType::kAddFollowing : VelkoraPendingType::kRemoveFollowing, {},
                [&](VelkoraClientPendingRequest& r) { r.user = user; },
                [&](VelkoraProtocolWrapper& w) {
                    return change.value ? w.addFollowing(appId_, userId_, user)
                                        : w.removeFollowing(appId_, userId_, user);
                });
        else
            setUserRelation(user, change.kind == 'b' ? "b" : "r", change.value,
                            change.kind == 'b' ? VelkoraPendingType::kBlockUser : VelkoraPendingType::kReportUser);
        return;
    }
    // Changes for the same user share one chain, keyed by relationKey, and go out one at a time in
    // order.
    const std::string key = relationKey(change.user);
    auto& chain = relationChanges_[key];
    // Only the last queued change is compared. For follow, then follow, the second is dropped; for
    // follow, unfollow, follow, all three are kept.
    if (!chain.empty() && chain.back().kind == change.kind && chain.back().value == change.value) {
        Log::line("Velkora - The same change of the relation to %@ is already on its way", key);
        return;
    }
    chain.push_back(std::move(change));
    // Only a change that starts an empty chain sends at once. Later ones wait for
    // relationChangeDone to post the next.
    if (chain.size() == 1) sendRelationChange(key);
}

void VelkoraServerClientAgent::sendRelationChange(const std::string& key) {
    // Loops until one change is actually sent, or until the chain is gone or has been emptied.
    for (;;) {
        auto it = relationChanges_.find(key);
        if (it == relationChanges_.end()) return;
        if (it->second.empty()) {
            relationChanges_.erase(it);
            return;
        }
        const RelationChange change = it->second.front();
        // The self check is repeated here because the signed-in user may have changed since this
        // change was queued.
        if (isSignedInUser(change.user)) {
            it->second.pop_front();
            refuseRelationToSelf(change);
            continue;
        }
        // A relation wrapper has no caller. The outcome reaches relationChangeDone or
        // relationChangeFailed through relationWrappers_.
        auto w = makeWrapper({});
        const VelkoraUserPtr& user = change.user;
        bool sent = change.kind == 'f' ? (change.value ? w->addFollowing(appId_, userId_, user)
                                                       : w->removeFollowing(appId_, userId_, user))
                                       : w->setUserRelation(appId_, userId_, user->appId(), user->userId(),
                                                            change.kind == 'b' ? "b" : "r", change.value);
        if (sent) {
            // Records which chain this wrapper serves. The change stays at the front of the chain
            // until relationChangeDone removes it.
            relationWrappers_[w.get()] = key;
            return;
        }
        // A refused change is dropped, its wrapper is given to dropIfIdle, and the loop moves on
        // to the next change for the same user.
        dropIfIdle(*w);
        it->second.pop_front();
    }
}

// Looks up the chain through the wrapper and reads the change at its front without removing it or
// the wrapper's entry.
void VelkoraServerClientAgent::relationChangeFailed(VelkoraProtocolWrapper& w) {
    auto at = relationWrappers_.find(&w);
    if (at == relationWrappers_.end()) return;
    auto chain = relationChanges_.find(at->second);
    if (chain == relationChanges_.end() || chain->second.empty()) return;
    const RelationChange& change = chain->second.front();
    if (change.kind == 'f') {
        // The flag and the counts stay as they were; the screens redraw what is true.
        foundation::NotificationCenter::defaultCenter().post("VelkoraChangedFollowingNotification", this);
        return;
    }
    auto& user = *change.user;
    Log::line("Velkora (E) - setUserRelation for %@ failed: the relation stays as it was", user.description());
    // The flag is reset only when it still shows the requested value. For a failed block, a user
    // marked blocked becomes unblocked, and one already unblocked is left as is.
    if (change.kind == 'b' && user.isBlockedByCurrentUser() == change.value)
        user.setIsBlockedByCurrentUser(!change.value);
    if (change.kind == 'r' && user.isReportedByCurrentUser() == change.value)
        user.setIsReportedByCurrentUser(!change.value);
}

// Removes the finished change from the front of its chain. An emptied chain is erased, so the next
// change for that user starts a new chain.
void VelkoraServerClientAgent::relationChangeDone(VelkoraProtocolWrapper& w) {
    auto at = relationWrappers_.find(&w);
    if (at == relationWrappers_.end()) return;
    const std::string key = at->second;
    relationWrappers_.erase(at);
    auto chain = relationChanges_.find(key);
    if (chain == relationChanges_.end()) return;
    // The emptiness check guards against a chain that was emptied while this wrapper was in
    // flight.
    if (!chain->second.empty()) chain->second.pop_front();
    if (chain->second.empty()) {
        relationChanges_.erase(chain);
        return;
    }
    // The next change leaves only once this call has unwound: the wrapper that ended is still running.
    foundation::RunLoop::main().post([key] { VelkoraServerClientAgent::instance().sendRelationChange(key); });
}

// The record is left unfilled because replayDumpAppPlist takes nothing from it, and the settings
// file is read when the request is built.
void VelkoraServerClientAgent::dumpAppPlist() {
    sendOrQueue(VelkoraPendingType::kDumpAppPlist, {},
                [](VelkoraClientPendingRequest&) {},
                [&](VelkoraProtocolWrapper& w) { return w.dumpAppPlist(appId_, userId_); });
}

// ---- the agent's replies ----

void VelkoraServerClientAgent::userDataSet(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }

// Wraps each user as an object value, in the reply's order, and hands the array to
// performUserSelector. An empty reply yields an empty array.
void VelkoraServerClientAgent::answerUsers(VelkoraProtocolWrapper& w, const std::vector<VelkoraUserPtr>& users) {
    foundation::Array answer;
    answer.reserve(users.size());
    for (const auto& u : users) answer.push_back(Value::object(u));
    performUserSelector(w, Value(std::move(answer)));
}

// The list replies share answerUsers and differ only in the delegate method the readers call.
void VelkoraServerClientAgent::gotQueryResult(VelkoraProtocolWrapper& w, const std::vector<VelkoraUserPtr>& users) {
    answerUsers(w, users);
}
void VelkoraServerClientAgent::gotNearbyUsers(VelkoraProtocolWrapper& w, const std::vector<VelkoraUserPtr>& users) {
    answerUsers(w, users);
}
void VelkoraServerClientAgent::gotFavorites(VelkoraProtocolWrapper& w, const std::vector<VelkoraUserPtr>& users) {
    answerUsers(w, users);
}
void VelkoraServerClientAgent::gotOtherFavorites(VelkoraProtocolWrapper& w, const std::vector<VelkoraUserPtr>& users) {
    answerUsers(w, users);
}
void VelkoraServerClientAgent::gotSocialNetworkFriends(VelkoraProtocolWrapper& w,
                                                       const std::vector<VelkoraUserPtr>& users) {
    answerUsers(w, users);
}
void VelkoraServerClientAgent::gotSuggestedUsers(VelkoraProtocolWrapper& w, const std::vector<VelkoraUserPtr>& users) {
    // Whatever the service sends, nobody is offered to follow themself.
    std::vector<VelkoraUserPtr> others;
    others.reserve(users.size());
    for (const auto& u : users)
        if (u && !(userId_ && u->userId() == userId_)) others.push_back(u);
    answerUsers(w, others);
}

namespace {
// The follow flag and both counts move only when the relation changes: a second follow of a user
// already followed (or an unfollow of one not followed) leaves the counts as they are.
void applyFollow(VelkoraServerClientAgent& agent, const VelkoraUserPtr& other, bool follows) {
    // For example, if the other user has 10 followers, is not yet a favorite, and is followed, the
    // followers become 11 and the signed-in user's following count goes from 4 to 5.
    if (other && other->isFavorite() != follows) {
        int32_t step = follows ? 1 : -1;
        other->setIsFavorite(follows);
        other->setNumFollowers(other->numFollowers() + step);
        if (auto me = VelkoraSessionRecords::current().velkoraUser()) me->setNumFollowing(me->numFollowing() + step);
    }
    // Posted in every case, even when the flag already matched or there is no other user, so
    // screens redraw after every follow reply.
    foundation::NotificationCenter::defaultCenter().post("VelkoraChangedFollowingNotification", &agent);
}
}  // namespace

// theOtherUser is the user that addFollowing stored on this wrapper through setTheOtherUser before
// sending.
void VelkoraServerClientAgent::gotAddFollowing(VelkoraProtocolWrapper& w) { applyFollow(*this, w.theOtherUser(), true); }
void VelkoraServerClientAgent::gotRemoveFollowing(VelkoraProtocolWrapper& w) {
    applyFollow(*this, w.theOtherUser(), false);
}

// ---- the facade ----

namespace {
// Every facade call here goes to the single agent instance, which holds the session state, the
// pending queue and the relation chains.
VelkoraServerClientAgent& peopleAgent() { return VelkoraServerClientAgent::instance(); }
}  // namespace

void VelkoraServerApi::getNearbyUsers(int32_t meters, VelkoraCallback caller) {
    peopleAgent().getNearbyUsers(meters, std::move(caller));
}
void VelkoraServerApi::getNearbyUsers(int32_t meters, VelkoraCallback caller, VelkoraCoordinate coordinate) {
    peopleAgent().getNearbyUsers(meters, std::move(caller), coordinate);
}
// Without a caller, the update is sent or queued with an empty callback.
void VelkoraServerApi::setUserData(VelkoraUserPtr user) { peopleAgent().setUserData(std::move(user), {}); }
void VelkoraServerApi::setUserData(VelkoraUserPtr user, VelkoraCallback caller) {
    peopleAgent().setUserData(std::move(user), std::move(caller));
}
void VelkoraServerApi::dumpAppPlist() { peopleAgent().dumpAppPlist(); }
void VelkoraServerApi::query(std::shared_ptr<VelkoraQuery> q, VelkoraCallback caller) {
    peopleAgent().query(std::move(q), std::move(caller));
}
void VelkoraServerApi::getSocialNetworkFriends(VelkoraCallback caller, const OptString& network,
                                               const OptString& friendIds) {
    peopleAgent().getSocialNetworkFriends(std::move(caller), network, friendIds);
}
void VelkoraServerApi::addFollowing(VelkoraUserPtr user) { peopleAgent().addFollowing(std::move(user)); }
void VelkoraServerApi::removeFollowing(VelkoraUserPtr user) { peopleAgent().removeFollowing(std::move(user)); }
void VelkoraServerApi::getSuggestedUsers(VelkoraCallback caller, bool forceRetrieve, int32_t numFollowing) {
    peopleAgent().getSuggestedUsers(forceRetrieve, numFollowing, std::move(caller));
}
void VelkoraServerApi::reportUser(VelkoraUserPtr user, bool value) { peopleAgent().reportUser(std::move(user), value); }
void VelkoraServerApi::blockUser(VelkoraUserPtr user, bool value) { peopleAgent().blockUser(std::move(user), value); }
void VelkoraServerApi::getFollowing(VelkoraCallback caller, bool withLocation, VelkoraUserPtr otherUser) {
    // Following is direction 1 and followers is 0. Either list belongs to otherUser when given,
    // and to the signed-in user otherwise.
    peopleAgent().getFavorites(std::move(caller), withLocation, 1, std::move(otherUser));
}
void VelkoraServerApi::getFollowers(VelkoraCallback caller, bool withLocation, VelkoraUserPtr otherUser) {
    peopleAgent().getFavorites(std::move(caller), withLocation, 0, std::move(otherUser));
}

}  // namespace velkora
