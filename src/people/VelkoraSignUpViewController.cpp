/*
 * Turns the shared social entry screen into the sign-up screen. kTwin gives the base class its
 * texts, style screen and connect type. The overrides bind the footer's login invitation and
 * button, style that button as a login button, and make the e-mail sign-up and log-in screens that
 * the base class pushes.
 */
#include "people/VelkoraSignUpViewController.h"

#include "people/VelkoraEmailSignUpViewController.h"
#include "people/VelkoraLoginViewController.h"
#include "platform/ui/ImageView.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraAccountScreenSupport.h"

namespace velkora {

// Fields follow Twin's order. 24 is the style screen that every customizer call receives, 0 is the
// connect type handed to the sign-up helper, and the last two keys make the popup shown when an
// attempt fails.
const VelkoraSocialEntryViewController::Twin VelkoraSignUpViewController::kTwin = {
    kNibName,
    24,
    "velkora_text_signup_title",
    "velkora_text_signup_message",
    "velkora_text_login_invite_message",
    "velkora_text_email_signup_button",
    "velkora_text_login_button",
    "velkora_text_signup_privacy_html",
    0,
    "velkora_text_user_already_signed_up_title",
    "velkora_text_sign_up_general_error_message",
};

// The controller is owned by a shared_ptr from the start, because the base class calls
// shared_from_this for the label delegate and for each attempt.
std::shared_ptr<VelkoraSignUpViewController> VelkoraSignUpViewController::initFromNib() {
    return std::shared_ptr<VelkoraSignUpViewController>(
        new VelkoraSignUpViewController(account::interfaceName(kNibName)));
}

void VelkoraSignUpViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraSocialEntryViewController::registerInterfaceBindings(b);
    b.outlet("loginBarImageView", loginBarImageView_);
}

// Called from the base class's binding, so the two outlets land in its footerLabel_ and
// twinButton_; the button's action goes to loginClicked.
void VelkoraSignUpViewController::bindFooter(ui::InterfaceBindings& b, std::shared_ptr<ui::Label>& footer,
                                             std::shared_ptr<ui::Button>& twin) {
    b.outlet("loginInviteLabel", footer);
    b.outlet("loginButton", twin);
    b.action("loginClicked:", this, &VelkoraSignUpViewController::loginClicked);
}

void VelkoraSignUpViewController::customizeTwinButton() {
    VelkoraStyleSheetCustomizer::instance().customizeLoginConnectButton(loginButton().get(), styleScreenIdentifier());
}

std::shared_ptr<VelkoraGeneralFeatureViewController> VelkoraSignUpViewController::makeEmailScreen() const {
    return VelkoraEmailSignUpViewController::initFromNib(
        account::interfaceName(VelkoraEmailSignUpViewController::kNibName));
}

std::shared_ptr<VelkoraGeneralFeatureViewController> VelkoraSignUpViewController::makeTwinScreen() const {
    return VelkoraLoginViewController::initFromNib();
}

} // namespace velkora
