/*
 * Signs in to Facebook, fetches the user's identity and friends, and posts feed dialogs for the
 * sidebar. A connect stores one waiting target, opens the session and polls until it is open or
 * the poll limit passes; the session-state handler and the poll both lead to a single "me"
 * request, guarded by meRequested_, whose answer fills the local user record and goes to that
 * target. Every failure path takes the target with std::exchange before closing the session, so
 * the close's own report finds no one waiting. Friend lists asked for before the log-in queue in
 * friendsAfterLogIn_ and are sent once the session opens, or ended with an empty page if it
 * closes.
 */
#include "social/VelkoraFBConnector.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraSessionRecords.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUserInternal.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/services/facebook/Dialogs.h"
#include "platform/services/facebook/Request.h"
#include "platform/services/facebook/Session.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "social/VelkoraIdentityFields.h"
#include "social/VelkoraSocialDetails.h"

namespace velkora {

using foundation::Log;
using foundation::Value;
namespace fb = services::facebook;

namespace {

// Read permissions asked for when the log-in is started from the sidebar; the quiet reopen in
// create asks for none.
const std::vector<std::string> kReadPermissions = {"user_location", "user_birthday", "user_photos"};
constexpr int kExpiredTokenCode = 190;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts years from March so that a leap day falls at the end of the counted year; for
    // example, 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 +
    // 135080 − 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Succeeds only when the whole text is digits parsed into out; "1a" and "" both fail, so a partly
// numeric field never passes.
bool readNumber(std::string_view text, int& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// The graph's own error code of a failed request, or 0.
int64_t graphErrorCode(const foundation::ErrorPtr& error) {
    if (!error) return 0;
    // Looks for the code first under "error" and then under "body" → "error" of the parsed reply,
    // returning the first one found; a reply with neither gives 0.
    const Value* parsed = error->userInfo.get(fb::kErrorParsedJSONKey);
    if (!parsed) return 0;
    for (const Value* v : {parsed->get("error"), parsed->get("body") ? (*parsed)["body"].get("error") : nullptr})
        if (v)
            if (const Value* code = v->get("code")) return code->int64Or(0);
    return 0;
}

} // namespace

// Masks each value after the key: "x?access_token=ABC&y" becomes "x?access_token=<masked>&y", and
// "access_token" : "ABC" becomes "access_token" : "<masked>". The search goes on from the value's
// start, and the mask text does not contain the key, so the loop cannot find its own output again.
std::string VelkoraFBConnector::maskTokens(std::string text) {
    // "access_token=VALUE" in addresses and "access_token" : "VALUE" in dictionaries' descriptions.
    static constexpr std::string_view kKey = "access_token";
    size_t at = 0;
    while ((at = text.find(kKey, at)) != std::string::npos) {
        size_t start = at + kKey.size();
        while (start < text.size() &&
               (text[start] == '"' || text[start] == ' ' || text[start] == '=' || text[start] == ':'))
            ++start;
        size_t end = start;
        while (end < text.size() && text[end] != '&' && text[end] != '#' && text[end] != '"' && text[end] != ';' &&
               text[end] != ',' && text[end] != ' ' && text[end] != '\n' && text[end] != '}')
            ++end;
        // An empty value, such as a key at the end of the text, is left as it is.
        if (end > start) text.replace(start, end - start, "<masked>");
        at = start;
    }
    return text;
}

// The width and height asked for are ignored; the address always asks the graph for a 180 by 180
// picture of this user's id.
std::optional<std::string> VelkoraFBUser::getPhoto(int, int) const {
    return services::OutsideEndpoints::url(services::OutsideEndpoints::Service::FacebookGraph,
                                           foundation::format("/%lld/picture?width=180&height=180", fbId_));
}

std::shared_ptr<VelkoraFBConnector> VelkoraFBConnector::create() {
    auto c = std::shared_ptr<VelkoraFBConnector>(new VelkoraFBConnector());
    auto appId = VelkoraAppSettings::facebookAppId();
    if (appId && !appId->empty())
        Log::line("Velkora - Init FB with fbAppId=%@", *appId);
    else
        Log::line(
            "Velkora - Facebook App Id is not set in Application plist - Facebook connectivity is not enabled !!");
    // A token stored earlier in the user defaults is used again only when it is a string and its
    // expiry is still ahead of now; it goes into the library's token cache with now as its refresh
    // date, and the session is reopened with no permissions and the flag left false, where
    // openSession sets it true.
    auto& defaults = foundation::UserDefaults::standard();
    Value token = defaults.objectForKey("FBAccessTokenKey");
    Value expiry = defaults.objectForKey("FBExpirationDateKey");
    const double now = foundation::RunLoop::main().now();
    if (token.isString() && expiry.toDouble() && *expiry.toDouble() > now) {
        fb::TokenCachingStrategy::defaultInstance().cacheTokenInformation(
            Value(foundation::Dictionary{{fb::kTokenInformationTokenKey, token},
                                         {fb::kTokenInformationExpirationDateKey, Value(*expiry.toDouble())},
                                         {fb::kTokenInformationRefreshDateKey, Value(now)}}));
        std::weak_ptr<VelkoraFBConnector> weak = c;
        fb::Session::openActiveSessionWithReadPermissions({}, false, [weak](fb::Session& s, int state, auto error) {
            if (auto self = weak.lock()) self->sessionStateChanged(s, state, error);
        });
    }
    return c;
}

VelkoraFBConnector::~VelkoraFBConnector() {
    stopPoll();
}

// Both the service's app data and a non-empty app id in the settings must allow Facebook; either
// one missing gives false.
bool VelkoraFBConnector::isFacebookEnabled() {
    auto appData = VelkoraSessionRecords::current().getAppData();
    auto appId = VelkoraAppSettings::facebookAppId();
    return appData && appData->enableFacebook() && appId && !appId->empty();
}

bool VelkoraFBConnector::isConnected() const {
    auto session = fb::Session::activeSession();
    return session && session->isOpen();
}

// Clears the waiting target only when it belongs to this object; a null object or another target's
// owner leaves it in place.
void VelkoraFBConnector::removeDelegate(const void* object) {
    if (object && userDelegate_.target() == object) userDelegate_.clear();
}

void VelkoraFBConnector::openSession() {
    std::weak_ptr<VelkoraFBConnector> weak = shared_from_this();
    fb::Session::openActiveSessionWithReadPermissions(kReadPermissions, true,
                                                      [weak](fb::Session& s, int state, const foundation::ErrorPtr& e) {
                                                          if (auto self = weak.lock())
                                                              self->sessionStateChanged(s, state, e);
                                                      });
}

// Returns true when a session is already open and "me" is asked for at once; otherwise it returns
// false and the answer comes later through the poll or the state handler. Resetting meRequested_
// lets this connect ask for "me" again even if an earlier one did.
bool VelkoraFBConnector::connectWithDelegate(VelkoraConnectorTarget target) {
    userDelegate_ = std::move(target);
    meRequested_ = false;
    if (isConnected()) {
        getUserDetails();
        return true;
    }
    // Any poll left from an earlier connect is stopped first, so only one timer counts from the
    // new start time.
    stopPoll();
    std::weak_ptr<VelkoraFBConnector> weak = shared_from_this();
    didLoginCheckTimer_ = foundation::Timer::scheduled(kLoginPollInterval, true, [weak](foundation::Timer&) {
        if (auto self = weak.lock()) self->checkIfUserLoggedIn();
    });
    didLoginTimerStartTime_ = foundation::RunLoop::main().now();
    openSession();
    return false;
}

// Without a timer this only resets the empty pointer, so each path that ends a wait may call it.
void VelkoraFBConnector::stopPoll() {
    if (didLoginCheckTimer_) didLoginCheckTimer_->invalidate();
    didLoginCheckTimer_.reset();
}

void VelkoraFBConnector::checkIfUserLoggedIn() {
    const double elapsed = foundation::RunLoop::main().now() - didLoginTimerStartTime_;
    if (isConnected()) {
        Log::line("Velkora - Is login after %f", elapsed);
        stopPoll();
        // The target waits for "me", not for a null: ask for it unless the state change did.
        if (!meRequested_) getUserDetails();
        return;
    }
    // The target is taken with std::exchange, so a late state change cannot answer it a second
    // time.
    if (elapsed > kLoginPollLimit) {
        // Given up: the caller waiting for this log-in hears it failed, or its spinner and buttons would
        // wait for ever. A session that opens later still reaches the state handler.
        stopPoll();
        auto target = std::exchange(userDelegate_, {});
        target.perform(Value());
    }
}

void VelkoraFBConnector::sessionStateChanged(fb::Session&, int state, const foundation::ErrorPtr& error) {
    // Both closing states end the wait the same way: the target, the poll and the queued friend
    // lists all end, and the stored token is cleared.
    if (state == fb::SessionStateClosedLoginFailed || state == fb::SessionStateClosed) {
        // The waiting target is taken first: closing reports 258 back here, and the target may start
        // another log-in from its answer, whose target must not hear this one's failure.
        auto target = std::exchange(userDelegate_, {});
        auto friends = std::exchange(friendsAfterLogIn_, {});
        stopPoll();
        if (auto session = fb::Session::activeSession()) session->closeAndClearTokenInformation();
        target.perform(Value());
        // No log-in, no friends: each list waiting for them ends, as a failed request ends it.
        for (auto& waiting : friends)
            waiting.target.performPage(Value(), false);
    } else if (state == fb::SessionStateOpen) {
        stopPoll();
        if (!meRequested_) getUserDetails();
        askFriendsWaitingForLogIn();
    }
    // An error is shown whatever the state, including when it arrives together with an open
    // session.
    if (error) showErrorAlert(error);
}

void VelkoraFBConnector::askFriendsWaitingForLogIn() {
    if (friendsAfterLogIn_.empty()) return;
    // On the loop's next turn: a session opened from the cache is made the active one only after it
    // reports itself open, and the graph requests go out with the active session's token.
    std::weak_ptr<VelkoraFBConnector> weak = shared_from_this();
    foundation::RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self || !self->isConnected()) return;
        for (auto& waiting : std::exchange(self->friendsAfterLogIn_, {}))
            self->getUserFriendsWithDelegate(std::move(waiting.target), waiting.offset);
    });
}

// Callers pass a non-null error; its description is masked before logging because it may carry the
// token.
void VelkoraFBConnector::showErrorAlert(const foundation::ErrorPtr& error) {
    // The person reads a sentence saying what happened and whether trying again can help; the error as
    // the developer needs it goes to the log.
    Log::line("Velkora (W) - Facebook: %@", maskTokens(error->description()));
    ui::AlertView::create("Error", foundation::Bundle::main().localizedString(failureTextKey(error)), {},
                          std::string("OK"))
        ->show();
}

// The checks run in order: a URL connection error anywhere in the chain means no network, then a
// refused log-in at the top level, then the graph's expired code anywhere in the chain, and
// otherwise a general failure; for example, an expired-token reply wrapped around a network error
// reads as no network.
const char* VelkoraFBConnector::failureTextKey(const foundation::ErrorPtr& error) {
    for (auto e = error; e; e = e->underlying)
        if (e->domain == foundation::kUrlConnectionErrorDomain) return "velkora_text_facebook_no_network_message";
    if (error && error->domain == fb::kErrorDomain && error->code == fb::kErrorLoginFailed)
        return "velkora_text_facebook_refused_message";
    // The graph's 190: the log-in the device held has run out or was taken back; logging in again mends it.
    for (auto e = error; e; e = e->underlying)
        if (graphErrorCode(e) == 190) return "velkora_text_facebook_expired_message";
    return "velkora_text_facebook_failed_message";
}

// closeSession is chosen by the caller; getUserDetails sets it only for an expired token, so other
// failures leave the session open.
void VelkoraFBConnector::connectionFailed(const foundation::ErrorPtr& error, bool closeSession) {
    // Taken before the session closes: its 258 comes back through the state handler, which must find
    // no one waiting, and a target that tries again from its answer waits for its own outcome.
    auto target = std::exchange(userDelegate_, {});
    if (closeSession)
        if (auto session = fb::Session::activeSession()) session->closeAndClearTokenInformation();
    target.perform(Value());
    if (error) showErrorAlert(error);
}

// meRequested_ is set before the request, so a state change or poll tick arriving meanwhile does
// not send a second "me".
void VelkoraFBConnector::getUserDetails() {
    meRequested_ = true;
    if (!isConnected()) openSession();
    std::weak_ptr<VelkoraFBConnector> weak = shared_from_this();
    fb::Request::requestForMe()->startWithCompletionHandler([weak](const Value& result,
                                                                   const foundation::ErrorPtr& error) {
        auto self = weak.lock();
        if (!self) return;
        Log::line("Velkora - getUserDetails: FB response: %@", maskTokens(result.description()));
        // A reply without an id counts as a failure too, with a made-up HTTP error when the
        // library gave none.
        if (error || !people::idIn(result)) {
            // An expired token (190) cannot be used again: the session closes and forgets it.
            return self->connectionFailed(error ? error : foundation::makeError(fb::kErrorDomain, fb::kErrorHttpError),
                                          graphErrorCode(error) == kExpiredTokenCode);
        }
        // Nobody waits for this identity (the log-in was given up on before it was approved, or its caller
        // went away): nothing will attach it in the service, so it stays out of the record.
        auto target = std::exchange(self->userDelegate_, {});
        if (!target.isWaiting()) return;
        // The record is filled before the target hears the identity; when the target's perform
        // returns false, the fields replaced here are put back from what rememberReplaced saved,
        // under the same 2.
        self->updateUserInfoWithFBLogin(result);
        if (!target.perform(result)) VelkoraIdentityFields::putBackReplaced(2, *people::idIn(result));
    });
}

// The record's current identity fields are saved before they are overwritten, so a later refusal
// can restore them; the photo is stored as the marker rather than an address.
void VelkoraFBConnector::updateUserInfoWithFBLogin(const Value& me) {
    auto& agent = VelkoraSessionRecords::current();
    auto info = agent.getUserInfo();
    auto id = people::idIn(me);
    if (!info || !id) return;
    VelkoraIdentityFields::rememberReplaced(2, *id, VelkoraIdentityFields::of(*info));
    info->setFbId(*id);
    info->setFbFirstName(people::textIn(me, "first_name"));
    info->setFbLastName(people::textIn(me, "last_name"));
    const Value* location = me.get("location");
    info->setFbLocation(location ? people::textIn(*location, "name") : std::nullopt);
    info->setFbPhoto(std::string(VelkoraUserInternal::kFacebookPhotoMarker));
    agent.saveUserInfo();
}

bool VelkoraFBConnector::handleOpenURL(const std::string& url) {
    // The scheme is used only in the log line; the session decides, and without an active session
    // the URL is not handled.
    const auto colon = url.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    Log::line("Velkora - Handling url from facebook %@, %@", maskTokens(url), scheme);
    auto session = fb::Session::activeSession();
    return session && session->handleOpenURL(url);
}

// Accepts only "MM/DD/YYYY": "13/01/2000" and "02/30/2000" fail, "02/29/2000" passes since 2000 is
// divisible by 400, and "02/29/2001" fails. Born is seconds from 1970-01-01, so now is read on
// that scale; the age is whole days divided by 365, truncated, so 7300 days gives 20.
std::optional<int32_t> VelkoraFBConnector::ageFromBirthday(const std::string& birthday, foundation::Date now) {
    if (birthday.size() != 10 || birthday[2] != '/' || birthday[5] != '/') return std::nullopt;
    int month = 0, day = 0, year = 0;
    std::string_view b(birthday);
    if (!readNumber(b.substr(0, 2), month) || !readNumber(b.substr(3, 2), day) || !readNumber(b.substr(6, 4), year))
        return std::nullopt;
    static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDaysIn[month - 1]) return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return std::nullopt;
    if (!std::isfinite(now)) return std::nullopt;
    const double born = static_cast<double>(daysFromCivil(year, month, day)) * 86400.0;
    const double days = std::trunc((now - born) / 86400.0);
    return static_cast<int32_t>(std::trunc(days / 365.0));
}

void VelkoraFBConnector::updateUserWithFBDetails(const std::shared_ptr<VelkoraUserInternal>& user, const Value& details,
                                                 bool justUid) {
    if (!user) {
        Log::line("Velkora - --- updateUserWithFBDetails. User is null!!!");
        return;
    }
    // Details without an id set the Facebook id to 0; with justUid nothing else changes.
    user->setFacebookId(people::idIn(details).value_or(0));
    if (justUid) return;
    user->setFirstName(people::textIn(details, "first_name"));
    user->setLastName(people::textIn(details, "last_name"));
    user->setGender(people::textIn(details, "gender"));
    user->setUserPhotoUrl(std::string(VelkoraUserInternal::kFacebookPhotoMarker));
    // Age is set only when a birthday is present and parses; otherwise the user keeps the age it
    // had.
    if (auto birthday = people::textIn(details, "birthday"))
        if (auto age = ageFromBirthday(*birthday, foundation::RunLoop::main().now())) user->setAge(*age);
    const Value* location = details.get("location");
    user->setCity(location ? people::textIn(*location, "name") : std::nullopt);
    // The state is cleared to an empty string on every full update, since the city is the only
    // place taken from the location.
    user->setState(std::string());
}

void VelkoraFBConnector::getUserFriendsWithDelegate(VelkoraConnectorTarget target, int32_t offset) {
    if (!isConnected()) {
        // Asked before the log-in: the graph would answer nothing, and the list would stay empty after the
        // log-in. The request waits for the log-in's end, which opens the session or ends the wait.
        const bool logInStarted = !friendsAfterLogIn_.empty();
        friendsAfterLogIn_.push_back({std::move(target), offset});
        if (!logInStarted) openSession();
        return;
    }
    std::weak_ptr<VelkoraFBConnector> weak = shared_from_this();
    // Pages are asked for at offsets 0, kFriendsPageSize, 2 × kFriendsPageSize and so on; the list
    // ends when a page comes back with an empty data array, which is passed on with hasMore false.
    fb::Request::requestForGraphPath(foundation::format("me/friends?limit=%d&offset=%d", kFriendsPageSize, offset))
        ->startWithCompletionHandler([weak, target, offset](const Value& result, const foundation::ErrorPtr& error) {
            auto self = weak.lock();
            if (!self) return;
            Log::line("Velkora - getUserFriendsWithDelegate: FB response: %@", maskTokens(result.description()));
            const Value* data = error ? nullptr : result.get("data");
            // An error, or a reply without a data array, ends the list with an empty page, as a
            // failed log-in does.
            if (!data || !data->isArray()) {
                target.performPage(Value(), false);
                return;
            }
            const bool hasMore = !data->asArray()->empty();
            target.performPage(result, hasMore);
            // A caller that went away hears no more pages, so none is asked for.
            if (hasMore && target.isWaiting()) self->getUserFriendsWithDelegate(target, offset + kFriendsPageSize);
        });
}

// Ids are kept as the Values the graph gave; entries without an "id" are skipped.
std::vector<Value> VelkoraFBConnector::retrieveFriendsIds(const Value& page) {
    std::vector<Value> ids;
    if (const auto* data = page["data"].asArray())
        for (const auto& f : *data)
            if (const Value* id = f.get("id")) ids.push_back(*id);
    return ids;
}

// Every entry becomes a user, with id 0 and whatever name is present when fields are missing.
std::vector<std::shared_ptr<VelkoraFBUser>> VelkoraFBConnector::retrieveFriendsFBUsers(const Value& page) {
    std::vector<std::shared_ptr<VelkoraFBUser>> users;
    if (const auto* data = page["data"].asArray())
        for (const auto& f : *data) {
            auto u = std::make_shared<VelkoraFBUser>();
            u->setFbId(people::idIn(f).value_or(0));
            u->setName(people::textIn(f, "name"));
            users.push_back(std::move(u));
        }
    return users;
}

void VelkoraFBConnector::present(const FeedParameters& parameters, std::function<void(bool)> completion,
                                 const char* errorLine) {
    // The web dialog is tried first; the native share dialog is used only when it is not
    // available.
    if (fb::WebDialogs::isAvailable()) {
        fb::WebDialogs::presentFeedDialogModallyWithSession(
            nullptr, parameters,
            [completion, errorLine](int result, const std::string& resultURL, const foundation::ErrorPtr& e) {
                if (e) Log::line(errorLine, e);
                // The dialog also "completes" when the person cancels it; only a post id says it posted.
                const bool posted = resultURL.find("post_id=") != std::string::npos;
                if (completion) completion(!e && result == fb::WebDialogResultDialogCompleted && posted);
            });
        return;
    }
    if (fb::NativeDialogs::isAvailable()) {
        // The native dialog takes only the description and the link from the parameters; the name,
        // the picture and a "to" entry are not passed on.
        std::string description, link;
        for (const auto& [k, v] : parameters) {
            if (k == "description") description = v;
            if (k == "link") link = v;
        }
        ui::ViewController* presenter = nullptr;
        // The key window's root view controller presents the dialog; with no key window the
        // presenter stays null.
        if (auto* window = ui::Application::instance().keyWindow()) presenter = window->rootViewController().get();
        const bool shown = fb::NativeDialogs::presentShareDialogModallyFrom(
            presenter, description, nullptr, link, [completion, errorLine](int result, const foundation::ErrorPtr& e) {
                if (e) Log::line(errorLine, e);
                if (completion) completion(!e && result == fb::NativeDialogResultSucceeded);
            });
        // A share dialog that could not be shown reports false at once, since its handler will not
        // run.
        if (!shown && completion) completion(false);
    }
}

void VelkoraFBConnector::postToWall(const FeedParameters& parameters, std::function<void(bool)> completion) {
    std::string shown;
    // Logged as "{k = v, ...}": name "A" and link "B" print as "{name = A, link = B}".
    for (const auto& [k, v] : parameters)
        shown += (shown.empty() ? "" : ", ") + k + " = " + v;
    Log::line("Velkora - postTowall = %@", "{" + shown + "}");
    present(parameters, std::move(completion), "Velkora - Error Posting to Wall %@");
}

VelkoraFBConnector::FeedParameters VelkoraFBConnector::invitationParameters() {
    // Settings left unset become empty strings rather than leaving a key out.
    return {{"name", VelkoraAppSettings::facebookInviteTitle().value_or("")},
            {"link", VelkoraAppSettings::facebookInviteTitleLink().value_or("")},
            {"description", VelkoraAppSettings::facebookInviteDescription().value_or("")},
            {"picture", VelkoraAppSettings::facebookInvitePictureLink().value_or("")}};
}

void VelkoraFBConnector::inviteByPostOnWall(std::function<void(bool)> completion) {
    postToWall(invitationParameters(), std::move(completion));
}

void VelkoraFBConnector::inviteByPostFriendWall(int64_t friendId, std::function<void(bool)> completion) {
    // The friend's id goes first as "to", followed by the same four invitation entries a post on
    // the person's own wall uses.
    FeedParameters parameters{{"to", foundation::format("%lld", friendId)}};
    for (auto& p : invitationParameters())
        parameters.push_back(std::move(p));
    present(parameters, std::move(completion), "Velkora - Error Posting to Friend Wall %@");
}

} // namespace velkora
