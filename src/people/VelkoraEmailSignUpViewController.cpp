/*
 * Sets up the e-mail sign-up form on the shared form base, adding a name field and a user photo to
 * the base's e-mail and password. The photo is taken through a picture uploader made on first use.
 * Its uploaded address gates the check before sending and goes into the details sent, beside the
 * name. The base runs loadForm, customizeWidgets, allConditionsMet, requirementsMessageKey,
 * details and showFailure at its own points of loading, sending and answering, with style screen
 * 26 and connect type 0.
 */
#include "people/VelkoraEmailSignUpViewController.h"

#include "data/VelkoraUtils.h"
#include "people/VelkoraUserPictureUploader.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraPictureTaker.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraResizeableButton.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

namespace {
// An empty address that uploadedImageUrl returns by reference while no uploader exists; being
// static, the reference outlives the call.
const std::optional<std::string> kNoAddress;
}

std::shared_ptr<VelkoraEmailSignUpViewController>
VelkoraEmailSignUpViewController::initFromNib(const std::string& nib) {
    return std::shared_ptr<VelkoraEmailSignUpViewController>(new VelkoraEmailSignUpViewController(nib));
}

VelkoraEmailSignUpViewController::VelkoraEmailSignUpViewController(std::string nibName)
    : VelkoraEmailFormViewController({26, "velkora_text_signup_title", "velkora_text_signup_button", 0},
                                     std::move(nibName)) {}

VelkoraEmailSignUpViewController::~VelkoraEmailSignUpViewController() = default;

void VelkoraEmailSignUpViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraEmailFormViewController::registerInterfaceBindings(b);
    b.outlet("userImageView", userImageView_);
    b.outlet("userImageFrameView", userImageFrameView_);
    b.outlet("nameTextField", nameTextField_);
    b.outlet("doneButton", doneButton_);
    b.action("doneClicked:", this, &VelkoraEmailSignUpViewController::doneClicked);
    b.action("imageAddClicked:", this, &VelkoraEmailSignUpViewController::imageAddClicked);
}

std::shared_ptr<ui::Button> VelkoraEmailSignUpViewController::mainButton() const {
    return doneButton_;
}

void VelkoraEmailSignUpViewController::loadForm() {
    // Runs from the base's viewDidLoad, before the e-mail and password fields are set up. Until a
    // picture is taken, the photo shows the empty thumbnail.
    if (userImageView_) {
        userImageView_->layer().setCornerRadius(7.0);
        profiles::cropAsUserPhoto(*userImageView_);
        userImageView_->setImage(ui::Image::named("VelImg_EmptyThumb.png"));
    }
    if (nameTextField_) {
        // Labelled like the e-mail and password fields below it, on the same margin.
        account::decorateField(*nameTextField_, account::localized("velkora_text_name_text_field_title"));
        // With this form as its delegate, focus on the name field is tracked like the other
        // fields, so the base keeps it above the keyboard and Return takes the keyboard down.
        nameTextField_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
        nameTextField_->setPlaceholder(account::localized("velkora_text_full_name_text_field"));
    }
}

void VelkoraEmailSignUpViewController::customizeWidgets() {
    auto& customizer = VelkoraStyleSheetCustomizer::instance();
    const uint32_t screen = styleScreenIdentifier();
    customizer.customizeUserPhotoFrameImage(userImageFrameView_.get(), screen);
    customizer.customizeDoneButton(doneButton_.get(), screen);
    customizer.customizeNameTextField(nameTextField_.get(), screen);
    customizer.customizeEmailTextField(emailTextField().get(), screen);
    customizer.customizePasswordTextField(passwordTextField().get(), screen);
}

const std::optional<std::string>& VelkoraEmailSignUpViewController::uploadedImageUrl() const {
    return pictureUploader_ ? pictureUploader_->uploadedImageUrl() : kNoAddress;
}

// The form passes only with a non-blank name, a valid address, a long enough password and an
// uploaded photo address. No address, or an empty one, fails the check.
bool VelkoraEmailSignUpViewController::allConditionsMet() const {
    const std::string email = emailTextField() ? emailTextField()->text() : "";
    const auto& picture = uploadedImageUrl();
    return nameTextField_ && !account::isBlankName(nameTextField_->text()) && !email.empty() &&
           VelkoraUtils::isValidEmail(email) && passwordTextField() &&
           account::isPasswordLongEnough(passwordTextField()->text()) && picture && !picture->empty();
}

// The missing photo is named first. With no uploaded address, the person reads the photo message
// even when other fields also fail; only with a photo in place does the general message show.
std::string VelkoraEmailSignUpViewController::requirementsMessageKey() const {
    const auto& picture = uploadedImageUrl();
    return picture && !picture->empty() ? "velkora_text_requirements_not_met_message"
                                        : "velkora_text_user_image_required_message";
}

// The base adds the password digest and the trimmed address. photoUrl is set whenever the uploader
// holds an address, which the check before sending requires to be non-empty.
foundation::Dictionary VelkoraEmailSignUpViewController::details() const {
    foundation::Dictionary d = VelkoraEmailFormViewController::details();
    d.set("name", Value(nameTextField_ ? nameTextField_->text() : std::string()));
    if (const auto& picture = uploadedImageUrl()) d.set("photoUrl", Value(*picture));
    return d;
}

void VelkoraEmailSignUpViewController::showFailure(const foundation::ErrorPtr& error) {
    // An address that is already signed up gets its own message. Other errors, or none, fall to
    // the general sign-up message through failureMessageKey.
    if (error && error->domain == "USER_ALREADY_SIGNED_UP") {
        Log::line("Velkora - User is already signed up");
        account::showOKPopup(viewIfLoaded().get(), "velkora_text_user_already_signed_up_title",
                             "velkora_text_user_already_signed_up_message");
        return;
    }
    Log::line("Velkora - Sign up failed with error %@", error ? error->domain : std::string("(null)"));
    account::showOKPopup(viewIfLoaded().get(), "velkora_text_user_already_signed_up_title",
                         account::failureMessageKey(error, "velkora_text_sign_up_general_error_message"));
}

void VelkoraEmailSignUpViewController::imageAddClicked(ui::Control* sender) {
    // The album points at the picture the person tapped (the button over it), not at the whole screen.
    ui::View* tapped = sender ? static_cast<ui::View*>(sender) : userImageFrameView_.get();
    // With no sender, the photo frame stands in as the point the album comes from. This form goes
    // in as both the presenting controller and the picture taker's delegate.
    uploader().startTaking(std::static_pointer_cast<ui::ViewController>(shared_from_this()),
                           std::dynamic_pointer_cast<VelkoraPictureTakerDelegate>(shared_from_this()), tapped);
}

// Made on first use, so a form whose photo is never tapped holds no uploader, and uploadedImageUrl
// then answers with the empty address.
VelkoraUserPictureUploader& VelkoraEmailSignUpViewController::uploader() {
    if (!pictureUploader_) pictureUploader_ = VelkoraUserPictureUploader::create(ui::ActivityIndicatorViewStyle::Gray);
    return *pictureUploader_;
}

bool VelkoraEmailSignUpViewController::pictureTaken(const std::shared_ptr<ui::Image>& image) {
    auto v = viewIfLoaded();
    // With no loaded view there is nowhere to show the picture, so it is refused with false.
    // Otherwise the uploader's own answer is passed back.
    if (!v) return false;
    return uploader().pictureTaken(image, *v, userImageView_);
}

} // namespace velkora
