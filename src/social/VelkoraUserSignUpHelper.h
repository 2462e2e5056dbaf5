// One conversation with the service that turns the device's user into a known account: log in, sign up,
// or attach a Facebook or Twitter identity, with the fallback between log-in and sign-up, the question
// before taking an identity from another account, and the local half of signing out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "server/VelkoraCallback.h"
#include "social/VelkoraIdentityFields.h"

namespace velkora {

class VelkoraUserInternal;
namespace ui {
class View;
} // namespace ui

class VelkoraUserSignUpHelper : public std::enable_shared_from_this<VelkoraUserSignUpHelper> {
public:
    static std::shared_ptr<VelkoraUserSignUpHelper> create();
    ~VelkoraUserSignUpHelper();

    // The callback's answer receives the new user id text (log-in, sign-up) or null (social connect); its
    // failure the error, or null when the user declined the override. An empty function does not answer.
    // A caller that is no screen but works for one (a screen's helper, its table's controller, a popup it
    // shows) names that screen's view, or a view inside it, as `servedView`: the question before taking an
    // identity from another account then belongs to that screen as it would to a screen asking itself.
    void connectServerWithDetails(const foundation::Value& details, int32_t connectType, int32_t method, bool justUid,
                                  bool implicitSwitch, VelkoraCallback callback, ui::View* servedView = nullptr);
    // The local half of signing out (account source 1 Facebook, 2 Twitter, 3 e-mail).
    void userSignedOut(int32_t accountSource);

    // The account actions a person confirms on a screen, each carried out by a helper that lives until
    // the answer: the record, the current user and the announcement follow the service whether or not the
    // screen that asked is still there, and `shown` (held weakly, as any caller) is told afterwards.
    // Signs out of the account standing on `accountSource`; answers 1.
    static void signOut(int32_t accountSource, VelkoraCallback shown);
    // Signs out when the account stands on this network alone (1 Facebook, 2 Twitter, 3 e-mail), else
    // only disconnects the network and the account stays signed in; answers 1 signed out, 0 disconnected.
    static void signOutOrDisconnect(int32_t network, VelkoraCallback shown);
    // The same, its answer shown by `screen` while it is there: `userSignedOut`, or the network's
    // `userDisconnectedFacebook` / `userDisconnectedTwitter`; a failure goes to `failed`.
    template <class Screen>
    static void signOutOrDisconnectShownBy(int32_t network, const std::shared_ptr<Screen>& screen,
                                           std::function<void(Screen&, const foundation::ErrorPtr&)> failed) {
        std::weak_ptr<Screen> weak = screen;
        signOutOrDisconnect(network, VelkoraCallback::make(
                                         screen,
                                         [weak, network](const foundation::Value& signedOut) {
                                             auto s = weak.lock();
                                             if (!s) return;
                                             if (signedOut.int32Or(0) == 1)
                                                 s->userSignedOut(signedOut);
                                             else if (network == 1)
                                                 s->userDisconnectedFacebook(signedOut);
                                             else
                                                 s->userDisconnectedTwitter(signedOut);
                                         },
                                         [weak, failed = std::move(failed)](const foundation::ErrorPtr& error) {
                                             if (auto s = weak.lock()) failed(*s, error);
                                         }));
    }
    // Whether a conversation with the service about the account runs anywhere in the kit: one at a time,
    // as two would write their identities over each other in the one record.
    static bool isAnyConversationRunning();
    // Lets go of every conversation held, for a kit made anew (its requests went with the old one).
    static void resetForTests();
    // The one announcement of a change of the signed-in identity, to every screen and the host.
    static void announceSigninChanged(const std::string& service, int loginState,
                                      const foundation::Value& accountIdentifier = foundation::Value());
    // Clears the caller, or leaves it when it is another.
    void removeDelegate(const void* object);
    void setDelegate(VelkoraCallback callback) { delegate_ = std::move(callback); }

    // Answers of the server client.
    void userSignedUp(const foundation::Value& userId);
    void userConnected(const foundation::Value& ignored);
    void attemptLogin(const foundation::ErrorPtr& error);
    void attemptSignUp(const foundation::ErrorPtr& error);
    void attemptConnectOverride(const foundation::ErrorPtr& error);
    void userConnectError(const foundation::ErrorPtr& error);

    // The override question's answers.
    void popupOkTapped();
    void popupCancelTapped();

    bool justUid() const { return justUid_; }
    int32_t connectType() const { return connectType_; }
    int32_t method() const { return method_; }
    int32_t infoSource() const { return infoSource_; }
    const std::optional<std::string>& connectValue() const { return connectValue_; }
    const std::shared_ptr<VelkoraUserInternal>& meUserUpdated() const { return meUserUpdated_; }
    // Whether a conversation is running (a second one is refused meanwhile).
    bool isConnecting() const { return connecting_; }

private:
    VelkoraUserSignUpHelper() = default;
    VelkoraCallback to(void (VelkoraUserSignUpHelper::*selector)(const foundation::Value&),
                       void (VelkoraUserSignUpHelper::*errorSelector)(const foundation::ErrorPtr&));
    void refuse(const VelkoraCallback& callback, const char* why);
    void sendConnectSocial(bool overrideOtherUser,
                           void (VelkoraUserSignUpHelper::*errorSelector)(const foundation::ErrorPtr&));
    void notifyConnection();
    void hold();
    void signOutAnswered(const foundation::Value& ignored);
    void disconnectAnswered(const foundation::Value& ignored);
    void accountActionFailed(const foundation::ErrorPtr& error);
    // The local half of disconnecting one network (1 Facebook, 2 Twitter) from an account that stays.
    void userDisconnected(int32_t network);

    bool justUid_ = false;
    VelkoraCallback delegate_;
    int32_t connectType_ = 0;
    int32_t method_ = 0;
    int32_t infoSource_ = 0;
    std::optional<std::string> connectValue_;
    std::optional<std::string> password_;
    std::shared_ptr<VelkoraUserInternal> meUserUpdated_;
    VelkoraIdentityFields before_;
    bool connecting_ = false;
    // The view of the screen that asked for this conversation, or that its caller works for, when there is
    // one: the question before taking an identity from another account belongs to it and goes with it.
    std::weak_ptr<ui::View> askedFrom_;
    bool askedFromScreen_ = false;
};

} // namespace velkora
