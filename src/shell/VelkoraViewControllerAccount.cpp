// The sidebar header's account actions: connecting Facebook or Twitter, signing out of a network or of the
// e-mail account (or only disconnecting a network the account does not stand on), the private-mode switch,
// with the sign-up helper carrying out each of them and telling the host through "VelkoraUserSigninChanged".
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUserInternal.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraActivationGesturesHandler.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraViewController.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"
#include "social/VelkoraUserSignUpHelper.h"

namespace velkora {

namespace {

std::string localized(const std::string& key) {
    return foundation::Bundle::main().localizedString(key);
}

ui::Point centreOf(ui::View* view) {
    return view ? view->bounds().center() : ui::Point{};
}

} // namespace

std::shared_ptr<VelkoraUserSignUpHelper> VelkoraViewController::signUpHelper() {
    if (!userSignUpHelper_) userSignUpHelper_ = VelkoraUserSignUpHelper::create();
    return userSignUpHelper_;
}

void VelkoraViewController::clearSignUpHelper() {
    if (userSignUpHelper_) userSignUpHelper_->removeDelegate(this);
}

// ---- Connecting

void VelkoraViewController::facebookConnectClicked(ui::Control* /*sender*/) {
    fbConnectClickedInView(panelView_.get());
}

void VelkoraViewController::fbConnectClickedInView(ui::View* view) {
    // Before the session has made its connectors there is nothing to wait for: no spinner.
    auto connector = VelkoraAgentInternal::instance().fbConnector();
    if (!connector) {
        foundation::Log::line("Velkora (W) - fbConnectClickedInView: no Facebook connector yet");
        return;
    }
    if (view) startActivityIndicatorIfNeedAtPoint(centreOf(view), view);
    auto self = std::static_pointer_cast<VelkoraViewController>(shared_from_this());
    std::weak_ptr<VelkoraViewController> weak = self;
    connector->connectWithDelegate(VelkoraConnectorTarget::make(self, [weak](const foundation::Value& details) {
        if (auto s = weak.lock()) s->fbConnected(details);
    }));
}

void VelkoraViewController::fbConnected(const foundation::Value& details) {
    // No details: the log-in failed or was given up; the connector has said what there was to say.
    if (details.isNull()) {
        stopActivityIndicator();
        return;
    }
    auto self = std::static_pointer_cast<VelkoraViewController>(shared_from_this());
    signUpHelper()->connectServerWithDetails(details, 0, 2, false, true,
                                             VelkoraCallback(self, &VelkoraViewController::facebookConnectedServer,
                                                             &VelkoraViewController::facebookServerConnectFailed));
}

void VelkoraViewController::twitterConnectClicked(ui::Control* /*sender*/) {
    twConnectClickedInView(panelView_.get());
}

void VelkoraViewController::twConnectClickedInView(ui::View* view) {
    if (!VelkoraTwitterConnector::isTwitterEnabled()) {
        auto popup = VelkoraDefaultOKPopupView::initFromNib(localized("velkora_text_ok_button"));
        if (popup->titleLabel()) popup->titleLabel()->setText(localized("velkora_text_twitter_connect_title"));
        if (popup->messageLable())
            popup->messageLable()->setText(localized("velkora_text_twitter_no_accounts_message"));
        double profileWidth = panelView_ && panelView_->profileScrollView()
                                  ? panelView_->profileScrollView()->frame().size.width
                                  : (panelView_ ? panelView_->frame().size.width : 0);
        double panelHeight = panelView_ ? panelView_->frame().size.height : 0;
        auto size = popup->toplevelView() ? popup->toplevelView()->frame().size : ui::Size{};
        popup->showInViewAtPosition(view, {(profileWidth - size.width) / 2, (panelHeight - size.height) / 2}, false);
        return;
    }
    auto connector = VelkoraAgentInternal::instance().twitterConnector();
    if (!connector) {
        foundation::Log::line("Velkora (W) - twConnectClickedInView: no Twitter connector yet");
        return;
    }
    if (view) startActivityIndicatorIfNeedAtPoint(centreOf(view), view);
    auto self = std::static_pointer_cast<VelkoraViewController>(shared_from_this());
    std::weak_ptr<VelkoraViewController> weak = self;
    connector->getUserDetailsWithView(view,
                                      VelkoraConnectorTarget::make(self, [weak](const foundation::Value& details) {
                                          if (auto s = weak.lock()) s->twitterGotUserDetails(details);
                                      }));
}

void VelkoraViewController::twitterGotUserDetails(const foundation::Value& details) {
    if (details.isNull()) {
        stopActivityIndicator();
        return;
    }
    auto self = std::static_pointer_cast<VelkoraViewController>(shared_from_this());
    signUpHelper()->connectServerWithDetails(details, 0, 3, false, true,
                                             VelkoraCallback(self, &VelkoraViewController::twitterConnectedServer,
                                                             &VelkoraViewController::twitterServerConnectFailed));
}

void VelkoraViewController::facebookConnectedServer(const foundation::Value&) {
    stopActivityIndicator();
}
// Why it failed is said over the header that offered Connect, while the sidebar is on show.
void VelkoraViewController::facebookServerConnectFailed(const foundation::ErrorPtr& error) {
    stopActivityIndicator();
    account::tellConnectFailed(panelView_, 2, error);
}
void VelkoraViewController::twitterConnectedServer(const foundation::Value&) {
    stopActivityIndicator();
}
void VelkoraViewController::twitterServerConnectFailed(const foundation::ErrorPtr& error) {
    stopActivityIndicator();
    account::tellConnectFailed(panelView_, 3, error);
}

// The helper that made the connect announces it; the header only redraws.
void VelkoraViewController::didConnectFacebook(const foundation::Notification& /*notification*/) {
    if (panelView_) panelView_->updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
    isFacebookConnected_ = true;
}

void VelkoraViewController::didConnectTwitter(const foundation::Notification& /*notification*/) {
    if (panelView_) panelView_->updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
    isTwitterConnected_ = true;
}

// ---- Signing out

void VelkoraViewController::fbSignoutClickedInView(ui::View* view) {
    showSignoutPopupWithSelector(&VelkoraViewController::signoutFromFacebook, "Facebook", view);
}
void VelkoraViewController::twSignoutClickedInView(ui::View* view) {
    showSignoutPopupWithSelector(&VelkoraViewController::signoutFromTwitter, "Twitter", view);
}
void VelkoraViewController::emailSignoutClickedInView(ui::View* view) {
    showSignoutPopupWithSelector(&VelkoraViewController::signoutFromEmail, "Email", view);
}

void VelkoraViewController::showSignoutPopupWithSelector(Action action, const std::string& app, ui::View* view) {
    auto popup = VelkoraDefaultOKPopupView::initFromNibCancel(localized("velkora_text_confirm_yes_button"),
                                                              localized("velkora_text_cancel_button"),
        VelkoraDefaultOKPopupView::OkAnswer::Destructive);
    if (popup->titleLabel()) popup->titleLabel()->setText(localized("velkora_text_sign_out_title"));
    if (popup->messageLable())
        popup->messageLable()->setText(profiles::signoutQuestion(app));
    popup->setDelegate(std::static_pointer_cast<VelkoraDefaultOKPopupViewDelegate>(
        std::static_pointer_cast<VelkoraViewController>(shared_from_this())));
    popupOkActionSelector_ = action;
    signoutView_ = view ? view->sharedView() : nullptr;
    // Centred over the host's screen as before, but the menu's own question: it goes with the menu when the
    // host closes it, as the menu's other questions do, instead of staying over the host's screen.
    auto key = VelkoraAgentInternal::hostWindow();
    ui::View* host = key && key->rootViewController() ? key->rootViewController()->view().get() : nullptr;
    popup->showInView(host);
    popup->belongToView(this->view().get());
}

void VelkoraViewController::popupOkTapped() {
    if (auto view = signoutView_.lock()) startActivityIndicatorIfNeedAtPoint(centreOf(view.get()), view.get());
    if (auto action = popupOkActionSelector_) (this->*action)();
}

void VelkoraViewController::popupCancelTapped() {}

// The sign-out or disconnect, and its local half, belong to the sign-up helper, which lives until the
// answer: a menu closed or gone meanwhile loses nothing. The menu only shows the result.
void VelkoraViewController::signoutOrDisconnect(int source) {
    signoutOrigin_ = source;
    VelkoraUserSignUpHelper::signOutOrDisconnectShownBy<VelkoraViewController>(
        source, std::static_pointer_cast<VelkoraViewController>(shared_from_this()),
        [source](VelkoraViewController& s, const foundation::ErrorPtr& error) {
            if (source == 1)
                s.userFailedDisconnectFacebook(error);
            else if (source == 2)
                s.userFailedDisconnectTwitter(error);
            else
                s.userFailedSigningOut(error);
        });
}

void VelkoraViewController::signoutFromFacebook() {
    signoutOrDisconnect(1);
}

void VelkoraViewController::signoutFromTwitter() {
    signoutOrDisconnect(2);
}

void VelkoraViewController::signoutFromEmail() {
    signoutOrDisconnect(3);
}

void VelkoraViewController::userSignedOut(const foundation::Value& /*answer*/) {
    stopActivityIndicator();
    isFacebookConnected_ = isTwitterConnected_ = false;
    if (panelView_) panelView_->updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
    // Back to the menu's root, whose header now invites to sign in.
    backToPanel();
}

void VelkoraViewController::networkDisconnected(bool facebook) {
    stopActivityIndicator();
    (facebook ? isFacebookConnected_ : isTwitterConnected_) = false;
    if (panelView_) panelView_->updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
}

void VelkoraViewController::userDisconnectedFacebook(const foundation::Value&) {
    networkDisconnected(true);
}
void VelkoraViewController::userDisconnectedTwitter(const foundation::Value&) {
    networkDisconnected(false);
}

void VelkoraViewController::userFailedSigningOut(const foundation::ErrorPtr&) {
    stopActivityIndicator();
}
void VelkoraViewController::userFailedDisconnectFacebook(const foundation::ErrorPtr&) {
    stopActivityIndicator();
}
void VelkoraViewController::userFailedDisconnectTwitter(const foundation::ErrorPtr&) {
    stopActivityIndicator();
}

void VelkoraViewController::privateModeSwitchedValue(bool on) {
    auto& agent = VelkoraAgentInternal::instance();
    if (auto info = agent.userInfo()) info->setIsPrivateMode(!on);
    // Saved at once: nothing else may save the record before the process ends, and the choice would be lost.
    agent.saveUserInfo();
}

} // namespace velkora
