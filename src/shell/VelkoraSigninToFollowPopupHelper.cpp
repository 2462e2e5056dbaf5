#include "shell/VelkoraSigninToFollowPopupHelper.h"

#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserInternal.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraNetworkMark.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"
#include "social/VelkoraUserSignUpHelper.h"

namespace velkora {

using foundation::ErrorPtr;
using foundation::Value;

std::shared_ptr<VelkoraSigninToFollowPopupHelper> VelkoraSigninToFollowPopupHelper::create() {
    return std::shared_ptr<VelkoraSigninToFollowPopupHelper>(new VelkoraSigninToFollowPopupHelper());
}

VelkoraSigninToFollowPopupHelper::~VelkoraSigninToFollowPopupHelper() {
    if (userSignUpHelper_) userSignUpHelper_->removeDelegate(this);
    auto& agent = VelkoraAgentInternal::instance();
    if (auto twitter = agent.twitterConnector()) twitter->removeDelegate(this);
    if (auto facebook = agent.fbConnector()) facebook->removeDelegate(this);
}

void VelkoraSigninToFollowPopupHelper::setView(ui::View* view) {
    view_ = view ? std::weak_ptr<ui::View>(view->sharedView()) : std::weak_ptr<ui::View>();
}

std::shared_ptr<VelkoraDefaultOKPopupView> VelkoraSigninToFollowPopupHelper::showSigninPopupInView(
    ui::View* view, const std::string& message, std::weak_ptr<VelkoraSigninToFollowPopupHelperDelegate> delegate) {
    auto popup = makePopup(view, message, std::move(delegate));
    popup->showInView(view);
    return popup;
}

std::shared_ptr<VelkoraDefaultOKPopupView>
VelkoraSigninToFollowPopupHelper::showSigninPopupFor(ui::View* owner, const std::string& message,
                                                     std::weak_ptr<VelkoraSigninToFollowPopupHelperDelegate> delegate) {
    // What the popup leads to (the account chooser, a network's message) belongs to the screen too.
    auto popup = makePopup(owner, message, std::move(delegate));
    popup->showInWindowFor(owner);
    return popup;
}

std::shared_ptr<VelkoraDefaultOKPopupView>
VelkoraSigninToFollowPopupHelper::makePopup(ui::View* view, const std::string& message,
                                            std::weak_ptr<VelkoraSigninToFollowPopupHelperDelegate> delegate) {
    delegate_ = std::move(delegate);
    setView(view);
    auto appData = VelkoraAgentInternal::instance().appData();
    emailSignUpEnabled_ = appData && appData->emailSignUpEnabled();

    std::shared_ptr<VelkoraDefaultOKPopupView> popup;
    if (emailSignUpEnabled_) {
        popup =
            VelkoraDefaultOKPopupView::initWithCustomNib(kSignUpPopup, account::localized("velkora_text_signup_button"),
                                                         account::localized("velkora_text_login_button"));
    } else {
        // OK is Twitter, Cancel is Facebook: each names its network beside the file's logo.
        popup =
            VelkoraDefaultOKPopupView::initWithCustomNib(kSignInPopup, account::localized("velkora_text_twitter_title"),
                                                         account::localized("velkora_text_facebook_title"));
        // The same mark, size and gap before each network's name as on the other Connect buttons.
        if (popup) {
            dressAsNetworkButton(popup->cancelButton().get(), SocialNetworkButton::Facebook);
            dressAsNetworkButton(popup->okButton().get(), SocialNetworkButton::Twitter);
        }
    }
    popup->setDelegate(std::weak_ptr<VelkoraDefaultOKPopupViewDelegate>(shared_from_this()));
    if (popup->titleLabel())
        popup->titleLabel()->setText(foundation::format(account::localized("velkora_text_welcome_to_app"),
                                                        VelkoraAppSettings::appName().value_or("")));
    if (popup->messageLable()) popup->messageLable()->setText(message);
    return popup;
}

void VelkoraSigninToFollowPopupHelper::popupOkTapped() {
    if (emailSignUpEnabled_) {
        if (auto d = delegate()) d->performSignUp();
        return;
    }
    auto twitter = VelkoraAgentInternal::instance().twitterConnector();
    if (!twitter) return;
    auto self = shared_from_this();
    twitter->getUserDetailsWithView(view().get(), VelkoraConnectorTarget::make(self, [this](const Value& details) {
                                        twitterGotUserDetails(details);
                                    }));
}

void VelkoraSigninToFollowPopupHelper::popupCancelTapped() {
    if (emailSignUpEnabled_) {
        if (auto d = delegate()) d->performLogin();
        return;
    }
    auto facebook = VelkoraAgentInternal::instance().fbConnector();
    if (!facebook) return;
    auto self = shared_from_this();
    facebook->connectWithDelegate(
        VelkoraConnectorTarget::make(self, [this](const Value& details) { facebookConnected(details); }));
}

// Cancel is the Facebook button here; closing without a choice only tells the screen that asked.
void VelkoraSigninToFollowPopupHelper::popupClosedWithoutChoice() {
    if (auto d = delegate()) d->signinDismissed();
}

void VelkoraSigninToFollowPopupHelper::twitterGotUserDetails(const Value& details) {
    if (details.isNull()) return;
    connect(details, 3);
}

void VelkoraSigninToFollowPopupHelper::facebookConnected(const Value& details) {
    // The connector has shown its own message already.
    if (details.isNull()) return;
    connect(details, 2);
}

namespace {

// What the sign-in of a chosen network answers to: the question that asked while it is there; else, when
// the screen it asked for has gone, the follow that screen asked for. The conversation holds it until its
// answer, so it outlives both.
struct SigninAnswer {
    std::weak_ptr<VelkoraSigninToFollowPopupHelper> asked;
    std::weak_ptr<VelkoraSigninToFollowPopupHelperDelegate> screen;
    VelkoraUserPtr follow;
    int32_t method = 0;

    void signedIn() {
        if (auto helper = asked.lock()) {
            method == 3 ? helper->twitterConnectedServer(Value()) : helper->facebookConnectedServer(Value());
            return;
        }
        // The screen is still there and asked anew: the follow went with its earlier question.
        if (!screen.expired()) return;
        // Signed in as the very user asked for: nobody to follow.
        if (follow && !sameUser(follow, VelkoraAgentInternal::instance().velkoraUser()))
            VelkoraServerApi::addFollowing(follow);
    }
    void failed(const ErrorPtr& error) {
        // Told only by the question that asked: a gone screen shows nothing.
        if (auto helper = asked.lock())
            method == 3 ? helper->twitterServerConnectFailed(error) : helper->facebookServerConnectFailed(error);
    }
};

} // namespace

void VelkoraSigninToFollowPopupHelper::connect(const Value& details, int32_t method) {
    if (!userSignUpHelper_) userSignUpHelper_ = VelkoraUserSignUpHelper::create();
    auto answer = std::make_shared<SigninAnswer>();
    answer->asked = weak_from_this();
    answer->screen = delegate_;
    answer->follow = followAfterSignin_;
    answer->method = method;
    VelkoraCallback callback = VelkoraCallback::make(
        answer, [answer](const Value&) { answer->signedIn(); }, [answer](const ErrorPtr& e) { answer->failed(e); });
    // What the connect asks belongs to the screen the popup was shown for, as the popup did.
    userSignUpHelper_->connectServerWithDetails(details, 0, method, false, true, std::move(callback), view().get());
}

void VelkoraSigninToFollowPopupHelper::twitterConnectedServer(const Value&) {
    connectedServer();
}
void VelkoraSigninToFollowPopupHelper::facebookConnectedServer(const Value&) {
    connectedServer();
}
void VelkoraSigninToFollowPopupHelper::twitterServerConnectFailed(const ErrorPtr& error) {
    serverConnectFailed(error);
}
void VelkoraSigninToFollowPopupHelper::facebookServerConnectFailed(const ErrorPtr& error) {
    serverConnectFailed(error);
}

void VelkoraSigninToFollowPopupHelper::connectedServer() {
    if (auto d = delegate()) d->didSignin();
}

void VelkoraSigninToFollowPopupHelper::serverConnectFailed(const ErrorPtr& error) {
    // A declined override is the user's own answer; anything else would otherwise pass in silence.
    if (!error) return;
    account::showOKPopup(view().get(), "velkora_text_user_login_failed_title",
                         "velkora_text_login_general_error_message");
}

} // namespace velkora
