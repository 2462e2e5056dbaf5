/*
 * Two one-field forms, forgotten password and change password, share a base controller that runs
 * the whole flow and leaves each form only its details. viewDidLoad styles and titles the screen,
 * fills the button and field from the form's Screen keys, and lets the subclass set up the field.
 * run, reached from the Return key, checks the text, marks the form as sending and hands the text
 * to the subclass's request. An answer, or an error the subclass counts as done, ends in done,
 * which shows the form's message and goes back to the panel; any other error clears sending_ and
 * shows a popup so the user may try again.
 */
#include "people/VelkoraPasswordScreens.h"

#include "data/VelkoraUtils.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraResizeableButton.h"

namespace velkora {

using foundation::ErrorPtr;
using foundation::Value;

VelkoraPasswordFieldViewController::VelkoraPasswordFieldViewController(const Screen& screen, std::string nibName)
    : VelkoraGeneralFeatureViewController(std::move(nibName)), screen_(screen) {}

// The style identifier set here is the one customizeWidgets passes to the customizer at the end,
// so it must be set before anything styles a widget.
void VelkoraPasswordFieldViewController::viewDidLoad() {
    setStyleScreenIdentifier(kStyleScreenIdentifier);
    setTitleText(account::localized(screen_.titleKey));
    VelkoraGeneralFeatureViewController::viewDidLoad();
    // The button and the field are each checked for null, so a form whose interface lacks one
    // still loads; the rest of the setup is then skipped for that widget.
    if (auto b = button()) b->setTitle(account::localized(screen_.buttonKey), ui::ControlStateNormal);
    if (auto f = field()) {
        account::decorateField(*f, screen_.leftText);
        // With this controller as the field's delegate, the Return key comes to
        // textFieldShouldReturn below and so to run.
        f->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
        loadField(*f);
        f->becomeFirstResponder();
    }
    account::moveMainButtonIfPanelHidden(*this, button());
    customizeWidgets();
}

bool VelkoraPasswordFieldViewController::run() {
    // The answer of the request already sent is awaited.
    if (sending_) return false;
    // Without a field the text is empty and goes through isValid like any other text, so the popup
    // shows rather than a request for nothing.
    const std::string text = field() ? field()->text() : "";
    if (!isValid(text)) {
        account::showOKPopup(viewIfLoaded().get(), "velkora_text_requirements_not_met_title",
                             "velkora_text_requirements_not_met_message");
        return false;
    }
    // Set before the request goes out, so a second Return while waiting is refused by the check
    // above; done and a failure that does not count as done are the two places that clear it.
    sending_ = true;
    auto self = std::static_pointer_cast<VelkoraPasswordFieldViewController>(shared_from_this());
    // The callback is built from the controller's own shared pointer, which is why the forms are
    // made through initFromNib as shared pointers: shared_from_this needs an owner.
    sendRequest(text, VelkoraCallback(self, &VelkoraPasswordFieldViewController::requestAnswered,
                                      &VelkoraPasswordFieldViewController::requestFailed));
    return true;
}

// The reply's content is ignored: any answer counts as success.
void VelkoraPasswordFieldViewController::requestAnswered(const Value&) {
    done();
}

void VelkoraPasswordFieldViewController::requestFailed(const ErrorPtr& error) {
    if (countsAsDone(error)) return done();
    // Cleared before the popup, so the user can correct the text and send again.
    sending_ = false;
    // failureMessageKey picks the message for the error, falling back to the generic
    // request-failed key.
    account::showOKPopup(viewIfLoaded().get(), "velkora_text_error_title",
                         account::failureMessageKey(error, "velkora_text_request_failed_message"));
}

void VelkoraPasswordFieldViewController::done() {
    sending_ = false;
    showDone();
    // Without a container the screen stays where it is after the message.
    if (auto container = featureTabDelegate()) container->backToPanel();
}

bool VelkoraPasswordFieldViewController::textFieldShouldReturn(ui::TextField& f) {
    const bool sent = run();
    // The keyboard goes away only when a request went out; after a failed check or while waiting
    // it stays up for a correction.
    if (sent) f.resignFirstResponder();
    return sent;
}

// ---- forgotten password

std::shared_ptr<VelkoraForgotPasswordViewController>
VelkoraForgotPasswordViewController::initFromNib(const std::string& nibName) {
    // Returned as a shared pointer from the start, since run and viewDidLoad call
    // shared_from_this.
    return std::shared_ptr<VelkoraForgotPasswordViewController>(new VelkoraForgotPasswordViewController(nibName));
}

VelkoraForgotPasswordViewController::VelkoraForgotPasswordViewController(std::string nibName)
    // The forgotten-password form sends a new password to the address; nothing on it is updated, so its
    // button says what it does.
    : VelkoraPasswordFieldViewController({"velkora_text_forgot_password_title", "Email", "velkora_text_send_button"},
                                         std::move(nibName)) {}

// The base's bindings are registered first, then this form's outlets and its action.
void VelkoraForgotPasswordViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraPasswordFieldViewController::registerInterfaceBindings(b);
    b.outlet("emailTextField", emailTextField_);
    b.outlet("submitButton", submitButton_);
    b.action("submitClicked:", this, &VelkoraForgotPasswordViewController::submitClicked);
}

// The base reads the submit button only through this; it is null until the interface binds it.
std::shared_ptr<ui::Button> VelkoraForgotPasswordViewController::button() const {
    return submitButton_;
}

void VelkoraForgotPasswordViewController::loadField(ui::TextField& f) {
    // An empty field hints at what goes in it, as the other forms' address fields do.
    f.setPlaceholder(account::localized("velkora_text_email_text_field"));
    f.setKeyboardType(ui::KeyboardType::EmailAddress);
}

// Called last in viewDidLoad; the outlets are passed as plain pointers, null if unbound.
void VelkoraForgotPasswordViewController::customizeWidgets() {
    auto& customizer = VelkoraStyleSheetCustomizer::instance();
    customizer.customizeEmailTextField(emailTextField_.get(), styleScreenIdentifier());
    customizer.customizeSubmitButton(submitButton_.get(), styleScreenIdentifier());
}

bool VelkoraForgotPasswordViewController::isValid(const std::string& text) const {
    // The check sees the address as typed; only the request below trims it.
    return VelkoraUtils::isValidEmail(text);
}

void VelkoraForgotPasswordViewController::sendRequest(const std::string& text, VelkoraCallback caller) {
    VelkoraServerApi::forgotPassword(VelkoraUtils::trimmedEmail(text), std::move(caller));
}

void VelkoraForgotPasswordViewController::showDone() {
    // The screen leaves as it tells: the message belongs to no screen.
    account::showOKPopup(nullptr, "velkora_text_password_sent_title", "velkora_text_password_sent_message");
}

bool VelkoraForgotPasswordViewController::countsAsDone(const ErrorPtr& error) const {
    // An unknown address is answered as a known one: the screen tells nobody who has an account.
    return error && error->domain == "USER_NOT_FOUND";
}

// ---- change password

std::shared_ptr<VelkoraChangePasswordViewController>
VelkoraChangePasswordViewController::initFromNib(const std::string& nibName) {
    return std::shared_ptr<VelkoraChangePasswordViewController>(new VelkoraChangePasswordViewController(nibName));
}

// The left text "Password" labels the field; the button says update, since this form changes
// something.
VelkoraChangePasswordViewController::VelkoraChangePasswordViewController(std::string nibName)
    : VelkoraPasswordFieldViewController(
          {"velkora_text_change_password_title", "Password", "velkora_text_update_button"}, std::move(nibName)) {}

void VelkoraChangePasswordViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraPasswordFieldViewController::registerInterfaceBindings(b);
    b.outlet("passwordTextField", passwordTextField_);
    b.outlet("updateButton", updateButton_);
    b.action("updateClicked:", this, &VelkoraChangePasswordViewController::updateClicked);
}

std::shared_ptr<ui::Button> VelkoraChangePasswordViewController::button() const {
    return updateButton_;
}

void VelkoraChangePasswordViewController::loadField(ui::TextField& f) {
    f.setPlaceholder(account::localized("velkora_text_password_text_field"));
    // Hides the typed characters; unlike the address form, no keyboard type is set.
    f.setSecureTextEntry(true);
}

void VelkoraChangePasswordViewController::customizeWidgets() {
    auto& customizer = VelkoraStyleSheetCustomizer::instance();
    customizer.customizePasswordTextField(passwordTextField_.get(), styleScreenIdentifier());
    customizer.customizeUpdateButton(updateButton_.get(), styleScreenIdentifier());
}

bool VelkoraChangePasswordViewController::isValid(const std::string& text) const {
    // Only the length is checked, and nothing is trimmed, so spaces count as part of the password.
    return account::isPasswordLongEnough(text);
}

void VelkoraChangePasswordViewController::sendRequest(const std::string& text, VelkoraCallback caller) {
    // The server receives a digest made by md5String, never the typed text; the length check ran
    // on the text before it.
    VelkoraServerApi::changePassword(VelkoraUtils::md5String(text, true), std::move(caller));
}

} // namespace velkora
