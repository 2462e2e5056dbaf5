/*
 * Sets up the e-mail log-in form on the shared form base. It fills the base's Form with the log-in
 * title and button keys, style screen 27 and connect type 1, names the log-in button as the main
 * button, and adds a forgot-password button. The base calls loadForm, customizeWidgets,
 * allConditionsMet and showFailure at its own points of loading, sending and answering; this class
 * answers them. Each way off the screen it offers takes the keyboard down first.
 */
#include "people/VelkoraEmailLoginViewController.h"

#include "data/VelkoraUtils.h"
#include "people/VelkoraPasswordScreens.h"
#include "platform/foundation/Log.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraResizeableButton.h"

namespace velkora {

using foundation::Log;

// Made as a shared_ptr because the base's viewDidLoad and send call shared_from_this on it.
std::shared_ptr<VelkoraEmailLoginViewController> VelkoraEmailLoginViewController::initFromNib(const std::string& nib) {
    return std::shared_ptr<VelkoraEmailLoginViewController>(new VelkoraEmailLoginViewController(nib));
}

VelkoraEmailLoginViewController::VelkoraEmailLoginViewController(std::string nibName)
    : VelkoraEmailFormViewController({27, "velkora_text_login_title", "velkora_text_login_button", 1},
                                     std::move(nibName)) {}

void VelkoraEmailLoginViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraEmailFormViewController::registerInterfaceBindings(b);
    b.outlet("loginButton", loginButton_);
    b.outlet("forgotPasswordButton", forgotPasswordButton_);
    b.action("loginClicked:", this, &VelkoraEmailLoginViewController::loginClicked);
    b.action("forgotPasswordClicked:", this, &VelkoraEmailLoginViewController::forgotPasswordClicked);
}

std::shared_ptr<ui::Button> VelkoraEmailLoginViewController::mainButton() const {
    return loginButton_;
}

void VelkoraEmailLoginViewController::loadForm() {
    if (forgotPasswordButton_)
        forgotPasswordButton_->setTitle(account::localized("velkora_text_forgot_password_button"),
                                        ui::ControlStateNormal);
}

void VelkoraEmailLoginViewController::customizeWidgets() {
    auto& customizer = VelkoraStyleSheetCustomizer::instance();
    const uint32_t screen = styleScreenIdentifier();
    customizer.customizeEmailTextField(emailTextField().get(), screen);
    customizer.customizePasswordTextField(passwordTextField().get(), screen);
    customizer.customizeForgotPasswordButton(forgotPasswordButton_.get(), screen);
}

// The check send runs before anything leaves. An empty or malformed address, a missing password
// field or a too-short password each make it false, and send then shows the requirements popup
// instead of connecting.
bool VelkoraEmailLoginViewController::allConditionsMet() const {
    const std::string email = emailTextField() ? emailTextField()->text() : "";
    return !email.empty() && VelkoraUtils::isValidEmail(email) && passwordTextField() &&
           account::isPasswordLongEnough(passwordTextField()->text());
}

void VelkoraEmailLoginViewController::showFailure(const foundation::ErrorPtr& error) {
    // A wrong address or password gets its own message. Any other error, or none, falls to the
    // popup below, whose message failureMessageKey picks with the general log-in message as its
    // fallback.
    if (error && error->domain == "USER_NOT_FOUND") {
        Log::line("Velkora - User Login Failed due to unknown user or bad password");
        account::showOKPopup(viewIfLoaded().get(), "velkora_text_user_login_failed_title",
                             "velkora_text_user_login_failed_message");
        return;
    }
    Log::line("Velkora - Sign up failed with error %@", error ? error->domain : std::string("(null)"));
    account::showOKPopup(viewIfLoaded().get(), "velkora_text_user_login_failed_title",
                         account::failureMessageKey(error, "velkora_text_login_general_error_message"));
}

// Only a field that holds the focus resigns it, so a keyboard that is already down stays down.
void VelkoraEmailLoginViewController::resignResponder() {
    for (const auto& field : {emailTextField(), passwordTextField()})
        if (field && field->isFirstResponder()) field->resignFirstResponder();
}

void VelkoraEmailLoginViewController::forgotPasswordClicked(ui::Control*) {
    // The keyboard goes down before the next screen comes in, or before this one goes back, so it
    // does not stay over the screen that follows.
    resignResponder();
    account::pushScreen(*this, VelkoraForgotPasswordViewController::initFromNib(
                                   account::interfaceName(VelkoraForgotPasswordViewController::kNibName)));
}

void VelkoraEmailLoginViewController::backTapped(ui::Control* sender) {
    resignResponder();
    VelkoraEmailFormViewController::backTapped(sender);
}

} // namespace velkora
