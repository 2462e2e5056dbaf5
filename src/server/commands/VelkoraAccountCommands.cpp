// Sign-up, log-in, social connections and the account's password, picture and push token.
#include "server/VelkoraServerEndpoint.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"
#include "server/VelkoraServerApi.h"
#include "server/commands/VelkoraCommandGroups.h"
#include "server/commands/VelkoraRequestParts.h"
#include "server/utils/RequestText.h"
#include "server/utils/VelkoraBase64.h"
#include "data/VelkoraSessionRecords.h"
#include "data/VelkoraUserInfo.h"

namespace velkora {

using foundation::Log;
using foundation::Value;
using namespace request;

namespace {

// Every value a person typed or a network handed us goes out escaped: an address such as "a+b@x.org"
// must reach the service as written, and a "&" in it must not start a parameter of its own.

// The profile fields sign-up and connect carry, each only when the user has it.
std::string profileParameters(const VelkoraUserPtr& user) {
    // Without a user nothing is added, so sign-up and connect then carry only their fixed
    // parameters.
    if (!user) return {};
    std::string text;
    // The keys keep this order in the text and each begins with "&", so the result appends
    // straight after the caller's other parameters; a user with firstName "Ann" and city "Oslo"
    // and nothing else gives "&firstName=Ann&city=Oslo".
    const std::pair<const char*, const OptionalText&> fields[] = {
        {"&firstName=", user->firstName()}, {"&lastName=", user->lastName()}, {"&photoUrl=", user->userPhotoUrl()},
        {"&city=", user->city()},           {"&state=", user->state()},       {"&country=", user->country()},
        {"&gender=", user->gender()},
    };
    // A field whose value is absent leaves out its key too, rather than sending the key with an
    // empty value.
    for (const auto& [key, value] : fields)
        if (value) text += key + escapeRequestValue(*value);
    return text;
}

// Without a password the parameter is left out entirely, not sent empty.
std::string passwordParameter(const std::optional<std::string>& password) {
    return password ? "&password=" + escapeRequestValue(*password) : std::string();
}

// The readers pass this optional on as it is; none of them substitutes a default when the reply
// lacks the key.
std::optional<std::string> textOf(const Value& reply, const char* key) { return reply[key].toText(); }

// ---- reply readers ----

void readSignUp(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    // The reply's "userId" goes to userSignedIn, where the agent may adopt it as the session's id.
    d.userSignedIn(w, textOf(reply, "userId"));
}
// This reply carries nothing the delegate needs; only the fact that an answer came is reported, as
// with the other readers that ignore the reply.
void readSignOut(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) { d.userSignedOut(w); }
void readLogin(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.userLoggedIn(w, textOf(reply, "userId"));
}
void readConnectSocial(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) {
    d.socialNetworkConnected(w);
}
void readDisconnectSocial(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) {
    d.socialNetworkDisconnected(w);
}
void readUploadUserImage(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.userImageUploaded(w, textOf(reply, "url"));
}
// This reply is read for both "userId" and "deviceId"; bcUserSignedIn later passes on only one of
// them.
void readBcSignUp(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value& reply) {
    d.bcUserSignedIn(w, textOf(reply, "userId"), textOf(reply, "deviceId"));
}
void readSetDeviceToken(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) {
    d.deviceTokenSet(w);
}
// Serves both ForgotPassword and ChangePassword in the table below, so this call does not tell the
// delegate which of the two was answered.
void readPasswordRequest(VelkoraProtocolWrapper& w, VelkoraProtocolWrapperDelegate& d, const Value&) {
    d.passwordRequestAnswered(w);
}

// Each command maps to the reader that turns its reply into one delegate call; accountBranches()
// hands this array out, and a command not listed here has no reader in this group.
const commands::Branch kAccountBranches[] = {
    {VelkoraCommand::SignUp, readSignUp},
    {VelkoraCommand::SignOut, readSignOut},
    {VelkoraCommand::Login, readLogin},
    {VelkoraCommand::ConnectSocial, readConnectSocial},
    {VelkoraCommand::DisconnectSocial, readDisconnectSocial},
    {VelkoraCommand::UploadUserImage, readUploadUserImage},
    {VelkoraCommand::BcSignUp, readBcSignUp},
    {VelkoraCommand::SetDeviceToken, readSetDeviceToken},
    {VelkoraCommand::ForgotPassword, readPasswordRequest},
    {VelkoraCommand::ChangePassword, readPasswordRequest},
};

// ---- replays of the queued calls ----

using Record = VelkoraClientPendingRequest;
using Agent = VelkoraServerClientAgent;

// Each replay reissues a queued call on the agent from the fields its operation stored in the
// record, so what an operation fills and what its replay reads must stay in step: signUp stores
// method, connectValue, password and user, and replaySignUp reads those four with the delegate.
void replaySignUp(Agent& a, const Record& r) { a.signUp(r.delegate, r.method, r.connectValue, r.password, r.user); }
void replaySignOut(Agent& a, const Record& r) { a.signOut(r.delegate); }
void replayLogin(Agent& a, const Record& r) { a.login(r.delegate, r.method, r.connectValue, r.password); }
void replayConnectSocial(Agent& a, const Record& r) {
    a.connectSocial(r.delegate, r.method, r.connectValue, r.replaceUserData, r.overrideOtherUser, r.user);
}
void replayDisconnectSocial(Agent& a, const Record& r) { a.disconnectSocial(r.delegate, r.method); }
void replayUploadUserImage(Agent& a, const Record& r) { a.uploadUserImage(r.delegate, r.userImage); }
// forgotPassword and changePassword take the delegate last, unlike the other replays.
void replayForgotPassword(Agent& a, const Record& r) { a.forgotPassword(r.email, r.delegate); }
void replayChangePassword(Agent& a, const Record& r) { a.changePassword(r.password, r.delegate); }
void replayBcSignUp(Agent& a, const Record& r) { a.bcSignUp(r.delegate, r.facebookId, r.twitterId); }

}  // namespace

namespace commands {

// The span views the file's static array, so it stays valid for the life of the program.
std::span<const Branch> accountBranches() { return kAccountBranches; }

// Assigning by key replaces any replay already in the table for the same type.
void addAccountReplays(Replays& table) {
    table[VelkoraPendingType::kSignUp] = replaySignUp;
    table[VelkoraPendingType::kSignOut] = replaySignOut;
    table[VelkoraPendingType::kLogin] = replayLogin;
    table[VelkoraPendingType::kConnectSocial] = replayConnectSocial;
    table[VelkoraPendingType::kDisconnectSocial] = replayDisconnectSocial;
    table[VelkoraPendingType::kUploadUserImage] = replayUploadUserImage;
    table[VelkoraPendingType::kForgotPassword] = replayForgotPassword;
    table[VelkoraPendingType::kChangePassword] = replayChangePassword;
    table[VelkoraPendingType::kBcSignUp] = replayBcSignUp;
    // A queued device token goes to sendDeviceToken, not setDeviceToken, so its replay skips the
    // test against the stored token and the session check; the record's message carries the token
    // and its delegate is not used.
    table[VelkoraPendingType::kSetDeviceToken] = [](Agent& a, const Record& r) { a.sendDeviceToken(r.message); };
}

}  // namespace commands

// ---- requests ----

bool VelkoraProtocolWrapper::signUp(const OptString& appId, const OptString& deviceId, int32_t method,
                                    const OptString& connectValue, const OptString& password,
                                    const VelkoraUserPtr& user) {
    // Each request checks its ids first; when one is missing it logs, sends nothing and returns
    // false, so the caller learns at once that no reply will come.
    if (missing(appId) || missing(deviceId)) {
        Log::line("Velkora - signUp: AppId or DeviceId not set");
        return false;
    }
    // The ids go in unescaped while the typed value is escaped; with method 2, no password and no
    // user the text ends in "&method=2&value=" and the escaped value, since both optional parts
    // add nothing.
    send(VelkoraCommand::SignUp, bareHead("signUp") + "&appId=" + *appId + "&deviceId=" + *deviceId +
                                     "&method=" + num(method) + "&value=" + escaped(connectValue) +
                                     passwordParameter(password) + profileParameters(user));
    return true;
}

bool VelkoraProtocolWrapper::signOut(const OptString& appId, const OptString& deviceId) {
    if (missing(appId) || missing(deviceId)) {
        Log::line("Velkora - signOut: AppId or DeviceId not set");
        return false;
    }
    send(VelkoraCommand::SignOut, bareHead("signOut") + "&appId=" + *appId + "&deviceId=" + *deviceId);
    return true;
}

bool VelkoraProtocolWrapper::login(const OptString& appId, const OptString& deviceId, int32_t method,
                                   const OptString& connectValue, const OptString& password) {
    if (missing(appId) || missing(deviceId)) {
        Log::line("Velkora - login: AppId or DeviceId not set");
        return false;
    }
    send(VelkoraCommand::Login, bareHead("login") + "&appId=" + *appId + "&deviceId=" + *deviceId +
                                    "&method=" + num(method) + "&value=" + escaped(connectValue) +
                                    passwordParameter(password));
    return true;
}

bool VelkoraProtocolWrapper::connectSocial(const OptString& appId, const OptString& userId, int32_t method,
                                           const OptString& connectValue, bool replaceUserData,
                                           bool overrideOtherUser, const VelkoraUserPtr& user) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - connectSocial: AppId or UserId not set");
        return false;
    }
    // flag() writes both booleans; the profile fields follow last, and only when a user is given.
    send(VelkoraCommand::ConnectSocial, bareHead("connectSocial") + "&appId=" + *appId + "&userId=" + *userId +
                                            "&method=" + num(method) + "&value=" + escaped(connectValue) +
                                            "&replaceUserData=" + flag(replaceUserData) +
                                            "&overrideOtherUser=" + flag(overrideOtherUser) +
                                            profileParameters(user));
    return true;
}

bool VelkoraProtocolWrapper::disconnectSocial(const OptString& appId, const OptString& userId, int32_t method) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - disconnectSocial: AppId or UserId not set");
        return false;
    }
    send(VelkoraCommand::DisconnectSocial,
         bareHead("disconnectSocial") + "&appId=" + *appId + "&userId=" + *userId + "&method=" + num(method));
    return true;
}

bool VelkoraProtocolWrapper::uploadUserImage(const OptString& appId, const OptString& deviceId,
                                             const std::shared_ptr<ui::Image>& image) {
    // An image that gives no JPEG bytes is as good as none: the service would only refuse it.
    std::optional<std::string> encoded;
    // The image is encoded at full JPEG quality; without an image, encoded stays empty and the
    // guard below refuses.
    if (image) encoded = base64EncodedString(image->jpegData(1.0));
    // Tested after encoding so one check covers a missing id and an image that gave no text; on
    // failure command_ is left as it was.
    if (missing(appId) || missing(deviceId) || !encoded) {
        Log::line("Velkora - uploadUserImage: AppId, DeviceId or Image not set");
        return false;
    }
    // A POST: the bare endpoint, no CRC; URL-safe Base64 needs no further escaping.
    std::string body = "command=savePhoto&appId=" + *appId + "&deviceId=" + *deviceId +
                       "&clientType=" + num(kVelkoraClientType) + "&build=" + kVelkoraBuild + "&image=" + *encoded +
                       formTag();
    // command_ is set before the fetch starts, so it already names UploadUserImage when the answer
    // arrives.
    command_ = VelkoraCommand::UploadUserImage;
    fetcherFor(VelkoraCommand::UploadUserImage)->getUrlWithPostData(endpoint(), body);
    return true;
}

bool VelkoraProtocolWrapper::forgotPassword(const OptString& appId, const OptString& deviceId, const OptString& email) {
    if (missing(appId) || missing(deviceId)) {
        Log::line("Velkora - forgotPassword: AppId or UserId not set");
        return false;
    }
    // The email is the only escaped part; the ids and the build go in as they are.
    send(VelkoraCommand::ForgotPassword, bareHead("forgotPassword") + "&appId=" + *appId + "&deviceId=" + *deviceId +
                                             "&email=" + escaped(email) + "&clientType=" +
                                             num(kVelkoraClientType) + "&build=" + kVelkoraBuild);
    return true;
}

bool VelkoraProtocolWrapper::changePassword(const OptString& appId, const OptString& userId, const OptString& password) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - changePassword: AppId or UserId not set");
        return false;
    }
    // The new password is escaped like any typed text, so a "&" in it stays part of the password.
    send(VelkoraCommand::ChangePassword, bareHead("changePassword") + "&appId=" + *appId + "&userId=" + *userId +
                                             "&password=" + escaped(password) + "&clientType=" +
                                             num(kVelkoraClientType) + "&build=" + kVelkoraBuild);
    return true;
}

bool VelkoraProtocolWrapper::bcSignUp(const OptString& appId, const OptString& userId, const OptString& facebookId,
                                      const OptString& twitterId) {
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - bcSignUp: AppId or UserId not set");
        return false;
    }
    // The service's command is "signUpBackComp" while the client's is BcSignUp; both network ids
    // are escaped.
    send(VelkoraCommand::BcSignUp, bareHead("signUpBackComp") + "&appId=" + *appId + "&userId=" + *userId +
                                       "&facebookId=" + escaped(facebookId) + "&twitterId=" + escaped(twitterId) +
                                       "&clientType=" + num(kVelkoraClientType) + "&build=" + kVelkoraBuild);
    return true;
}

bool VelkoraProtocolWrapper::setDeviceToken(const OptString& appId, const OptString& deviceId, const OptString& userId,
                                            const OptString& deviceToken) {
    // Only appId and userId are required here; deviceId may be absent and still goes into the text
    // through str().
    if (missing(appId) || missing(userId)) {
        Log::line("Velkora - setDeviceToken: AppId or UserId not set");
        return false;
    }
    // The token is standard Base64: the escaping turns its "+" into "%2B" and its "=" into "%3D" and
    // leaves "/" as it is.
    send(VelkoraCommand::SetDeviceToken, head("setDeviceToken") + "&appId=" + *appId + "&deviceId=" + str(deviceId) +
                                             "&userId=" + *userId + "&deviceToken=" + escaped(deviceToken));
    return true;
}

// ---- the agent's operations ----

namespace {
// May be null; both uses below test it before touching it.
std::shared_ptr<VelkoraUserInfo> localUser() { return VelkoraSessionRecords::current().getUserInfo(); }

// A password (even as its digest) travels only to an https endpoint; elsewhere nothing is sent and the
// caller hears an error on the main run loop, as it would from the service.
bool passwordMayTravel(const char* command, const std::optional<std::string>& password, const VelkoraCallback& caller) {
    if (!password || VelkoraServerEndpoint::url().rfind("https://", 0) == 0) return true;
    Log::line("Velkora (E) - %@: the service's address is not https, the password is not sent", command);
    // The error goes out through the main run loop, never from inside this call, so the caller
    // sees it after the call returns, as it would a service reply; the callback is copied into the
    // task.
    foundation::RunLoop::main().post([caller] { caller.fail(foundation::makeError("INTERNAL_ERROR", 0)); });
    return false;
}
}  // namespace

void VelkoraServerClientAgent::signUp(VelkoraCallback caller, int32_t method, const OptString& connectValue,
                                      const OptString& password, VelkoraUserPtr user) {
    // The check comes before sendOrQueue, so a refused password is neither sent nor queued for
    // later.
    if (!passwordMayTravel("signUp", password, caller)) return;
    // The first callback fills the pending record with the values replaySignUp reads back; the
    // second issues the request on a wrapper. Both capture the arguments by reference and so are
    // valid only while this call runs.
    sendOrQueue(VelkoraPendingType::kSignUp, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.method = method;
                    r.connectValue = connectValue;
                    r.password = password;
                    r.user = std::move(user);
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.signUp(appId_, deviceId_, method, connectValue, password, user);
                });
}

void VelkoraServerClientAgent::signOut(VelkoraCallback caller) {
    // Sign-out stores nothing for its replay, which needs only the delegate.
    sendOrQueue(VelkoraPendingType::kSignOut, std::move(caller),
                [](VelkoraClientPendingRequest&) {},
                [&](VelkoraProtocolWrapper& w) { return w.signOut(appId_, deviceId_); });
}

void VelkoraServerClientAgent::login(VelkoraCallback caller, int32_t method, const OptString& connectValue,
                                     const OptString& password) {
    if (!passwordMayTravel("login", password, caller)) return;
    sendOrQueue(VelkoraPendingType::kLogin, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.method = method;
                    r.connectValue = connectValue;
                    r.password = password;
                },
                [&](VelkoraProtocolWrapper& w) { return w.login(appId_, deviceId_, method, connectValue, password); });
}

void VelkoraServerClientAgent::connectSocial(VelkoraCallback caller, int32_t method, const OptString& connectValue,
                                             bool replaceUserData, bool overrideOtherUser, VelkoraUserPtr user) {
    // Connect, disconnect, change password and bcSignUp address the user by userId_, while
    // sign-up, login, image upload and forgotPassword use deviceId_.
    sendOrQueue(VelkoraPendingType::kConnectSocial, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.method = method;
                    r.connectValue = connectValue;
                    r.replaceUserData = replaceUserData;
                    r.overrideOtherUser = overrideOtherUser;
                    r.user = std::move(user);
                },
                [&](VelkoraProtocolWrapper& w) {
                    return w.connectSocial(appId_, userId_, method, connectValue, replaceUserData, overrideOtherUser,
                                           user);
                });
}

void VelkoraServerClientAgent::disconnectSocial(VelkoraCallback caller, int32_t method) {
    sendOrQueue(VelkoraPendingType::kDisconnectSocial, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.method = method; },
                [&](VelkoraProtocolWrapper& w) { return w.disconnectSocial(appId_, userId_, method); });
}

void VelkoraServerClientAgent::uploadUserImage(VelkoraCallback caller, std::shared_ptr<ui::Image> image) {
    sendOrQueue(VelkoraPendingType::kUploadUserImage, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.userImage = std::move(image); },
                [&](VelkoraProtocolWrapper& w) { return w.uploadUserImage(appId_, deviceId_, image); });
}

void VelkoraServerClientAgent::forgotPassword(const OptString& email, VelkoraCallback caller) {
    // The email is not put through the https test: it is sent to any endpoint.
    sendOrQueue(VelkoraPendingType::kForgotPassword, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.email = email; },
                [&](VelkoraProtocolWrapper& w) { return w.forgotPassword(appId_, deviceId_, email); });
}

void VelkoraServerClientAgent::changePassword(const OptString& password, VelkoraCallback caller) {
    // value_or turns an absent password into an empty one, so unlike sign-up and login the https
    // test applies here even when no password is given.
    if (!passwordMayTravel("changePassword", password.value_or(std::string()), caller)) return;
    sendOrQueue(VelkoraPendingType::kChangePassword, std::move(caller),
                [&](VelkoraClientPendingRequest& r) { r.password = password; },
                [&](VelkoraProtocolWrapper& w) { return w.changePassword(appId_, userId_, password); });
}

void VelkoraServerClientAgent::bcSignUp(VelkoraCallback caller, const OptString& facebookId,
                                        const OptString& twitterId) {
    sendOrQueue(VelkoraPendingType::kBcSignUp, std::move(caller),
                [&](VelkoraClientPendingRequest& r) {
                    r.facebookId = facebookId;
                    r.twitterId = twitterId;
                },
                [&](VelkoraProtocolWrapper& w) { return w.bcSignUp(appId_, userId_, facebookId, twitterId); });
}

void VelkoraServerClientAgent::setDeviceToken(const OptString& token) {
    // The test runs now, even for a call that has to wait for the session.
    if (auto info = localUser(); info && info->deviceToken() && token && *info->deviceToken() == *token) return;
    // Set first so that, whichever path follows, deviceTokenSet stores this token when the service
    // answers.
    pendingDeviceToken_ = token;
    if (!isSessionInitialized_) {
        // Before the session exists the token waits in a queued record's message, with an empty
        // callback since no caller awaits the answer; its replay sends it through sendDeviceToken.
        queue(VelkoraPendingType::kSetDeviceToken, {})->message = token;
        return;
    }
    sendDeviceToken(token);
}

void VelkoraServerClientAgent::sendDeviceToken(const OptString& token) {
    // Set again because the replay enters here without passing through setDeviceToken.
    pendingDeviceToken_ = token;
    auto w = makeWrapper();
    // When the wrapper refuses (no appId or userId) nothing was sent and no reply will come for
    // it, so it is handed to dropIfIdle.
    if (!w->setDeviceToken(appId_, deviceId_, userId_, token)) dropIfIdle(*w);
}

// ---- the agent's replies ----

void VelkoraServerClientAgent::takeUserIdFromReply(const std::optional<std::string>& userId) {
    // A reply without a usable id keeps the session's id: the user would otherwise be lost.
    if (userId_ && !userId_->empty() && userId && !userId->empty()) userId_ = userId;
}

void VelkoraServerClientAgent::userSignedIn(VelkoraProtocolWrapper& w, const std::optional<std::string>& userId) {
    takeUserIdFromReply(userId);
    // The caller gets the reply's id as sent, even when takeUserIdFromReply kept the session's
    // own; no id gives an empty value.
    performUserSelector(w, userId ? Value(*userId) : Value());
}

void VelkoraServerClientAgent::userLoggedIn(VelkoraProtocolWrapper& w, const std::optional<std::string>& userId) {
    takeUserIdFromReply(userId);
    performUserSelector(w, userId ? Value(*userId) : Value());
}

// These answers carry no data, so the caller gets an empty value.
void VelkoraServerClientAgent::userSignedOut(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }
void VelkoraServerClientAgent::socialNetworkConnected(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }
void VelkoraServerClientAgent::socialNetworkDisconnected(VelkoraProtocolWrapper& w) {
    performUserSelector(w, Value());
}

void VelkoraServerClientAgent::userImageUploaded(VelkoraProtocolWrapper& w, const std::optional<std::string>& imageUrl) {
    performUserSelector(w, imageUrl ? Value(*imageUrl) : Value());
}

void VelkoraServerClientAgent::bcUserSignedIn(VelkoraProtocolWrapper& w, const std::optional<std::string>& userId,
                                              const std::optional<std::string>& deviceId) {
    foundation::Dictionary answer;
    // deviceId wins: a reply with both ids gives a dictionary holding "deviceId" alone, and one
    // with neither gives an empty dictionary.
    if (deviceId)
        answer.set("deviceId", *deviceId);
    else if (userId)
        answer.set("userId", *userId);
    performUserSelector(w, Value(std::move(answer)));
}

void VelkoraServerClientAgent::passwordRequestAnswered(VelkoraProtocolWrapper& w) { performUserSelector(w, Value()); }

void VelkoraServerClientAgent::deviceTokenSet(VelkoraProtocolWrapper&) {
    // Without stored user info the token is not remembered, so a later setDeviceToken with the
    // same token sends it again.
    if (auto info = localUser()) {
        info->setDeviceToken(pendingDeviceToken_);
        // Saved at once so the token setDeviceToken compares against is the one the service last
        // accepted.
        VelkoraSessionRecords::current().saveUserInfo();
    }
}

// ---- the facade ----

namespace {
// Every facade call below goes to this one agent instance.
VelkoraServerClientAgent& accountAgent() { return VelkoraServerClientAgent::instance(); }
}  // namespace

void VelkoraServerApi::signUp(VelkoraCallback caller, int32_t method, const OptString& connectValue,
                              const OptString& password, VelkoraUserPtr user) {
    accountAgent().signUp(std::move(caller), method, connectValue, password, std::move(user));
}
void VelkoraServerApi::signOut(VelkoraCallback caller) { accountAgent().signOut(std::move(caller)); }
void VelkoraServerApi::login(VelkoraCallback caller, int32_t method, const OptString& connectValue,
                             const OptString& password) {
    accountAgent().login(std::move(caller), method, connectValue, password);
}
void VelkoraServerApi::connectSocial(VelkoraCallback caller, int32_t method, const OptString& connectValue,
                                     bool replaceUserData, bool overrideOtherUser, VelkoraUserPtr user) {
    accountAgent().connectSocial(std::move(caller), method, connectValue, replaceUserData, overrideOtherUser, std::move(user));
}
void VelkoraServerApi::disconnectSocial(VelkoraCallback caller, int32_t method) {
    accountAgent().disconnectSocial(std::move(caller), method);
}
void VelkoraServerApi::uploadUserImage(VelkoraCallback caller, std::shared_ptr<ui::Image> image) {
    accountAgent().uploadUserImage(std::move(caller), std::move(image));
}
void VelkoraServerApi::forgotPassword(const OptString& email) { accountAgent().forgotPassword(email); }
void VelkoraServerApi::changePassword(const OptString& password) { accountAgent().changePassword(password); }
void VelkoraServerApi::forgotPassword(const OptString& email, VelkoraCallback caller) {
    accountAgent().forgotPassword(email, std::move(caller));
}
void VelkoraServerApi::changePassword(const OptString& password, VelkoraCallback caller) {
    accountAgent().changePassword(password, std::move(caller));
}
void VelkoraServerApi::bcSignUp(VelkoraCallback caller, const OptString& facebookId, const OptString& twitterId) {
    accountAgent().bcSignUp(std::move(caller), facebookId, twitterId);
}
void VelkoraServerApi::setDeviceToken(const OptString& token) { accountAgent().setDeviceToken(token); }

}  // namespace velkora
