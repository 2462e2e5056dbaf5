#include "people/VelkoraEmailFormViewController.h"

#include <algorithm>

#include "data/VelkoraUtils.h"
#include "people/VelkoraSocialEntryViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "social/VelkoraUserSignUpHelper.h"

namespace velkora {

using foundation::ErrorPtr;
using foundation::Value;

VelkoraEmailFormViewController::VelkoraEmailFormViewController(const Form& form, std::string nibName)
    : VelkoraGeneralFeatureViewController(std::move(nibName)), form_(form) {}

VelkoraEmailFormViewController::~VelkoraEmailFormViewController() {
    if (userSignUpHelper_) userSignUpHelper_->removeDelegate(this);
}

void VelkoraEmailFormViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("scrollView", scrollView_);
    b.outlet("emailTextField", emailTextField_);
    b.outlet("passwordTextField", passwordTextField_);
}

void VelkoraEmailFormViewController::viewDidLoad() {
    setStyleScreenIdentifier(form_.styleScreenIdentifier);
    setTitleText(account::localized(form_.titleKey));
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (auto button = mainButton()) button->setTitle(account::localized(form_.mainButtonKey), ui::ControlStateNormal);
    loadForm();

    auto self = std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this());
    if (emailTextField_) {
        account::decorateField(*emailTextField_, account::localized("velkora_text_email_text_field_title"));
        // Each field of the form hints at what goes in it, the address as the others do.
        emailTextField_->setPlaceholder(account::localized("velkora_text_email_text_field"));
        emailTextField_->setDelegate(self);
        emailTextField_->setKeyboardType(ui::KeyboardType::EmailAddress);
        // A long address, once typed, reads whole from its first letter rather than cut at either end.
        emailTextField_->setAdjustsFontSizeToFitWidth(true);
        emailTextField_->setMinimumFontSize(12);
    }
    if (passwordTextField_) {
        account::decorateField(*passwordTextField_, account::localized("velkora_text_password_text_field_title"));
        passwordTextField_->setDelegate(self);
        passwordTextField_->setPlaceholder(account::localized("velkora_text_password_text_field"));
        passwordTextField_->setSecureTextEntry(true);
    }
    account::moveMainButtonIfPanelHidden(*this, mainButton());
    if (scrollView_) scrollViewOrigHeight_ = scrollView_->frame().height();
    customizeWidgets();
    registerForKeyboardNotifications();
}

void VelkoraEmailFormViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    if (scrollView_) scrollView_->setContentSize(scrollView_->frame().size);
    if (auto* field = fieldToFocus()) field->becomeFirstResponder();
}

foundation::Dictionary VelkoraEmailFormViewController::details() const {
    foundation::Dictionary d;
    // Only the digest ever leaves the device.
    d.set("password", Value(VelkoraUtils::md5String(passwordTextField_ ? passwordTextField_->text() : "", true)));
    d.set("email", Value(VelkoraUtils::trimmedEmail(emailTextField_ ? emailTextField_->text() : std::string())));
    return d;
}

bool VelkoraEmailFormViewController::send() {
    // One conversation at a time: a second tap would leave the first spinner turning for ever.
    if (attemptRunning_) return false;
    if (!allConditionsMet()) {
        account::showOKPopup(viewIfLoaded().get(), "velkora_text_requirements_not_met_title", requirementsMessageKey());
        return false;
    }
    attemptRunning_ = true;
    if (auto v = viewIfLoaded())
        activityIndicator_ = account::startIndicator(*v, ui::ActivityIndicatorViewStyle::White);
    if (!userSignUpHelper_) userSignUpHelper_ = VelkoraUserSignUpHelper::create();
    auto self = std::static_pointer_cast<VelkoraEmailFormViewController>(shared_from_this());
    userSignUpHelper_->connectServerWithDetails(Value(details()), form_.connectType, 1, false, false,
                                                VelkoraCallback(self, &VelkoraEmailFormViewController::connectedServer,
                                                                &VelkoraEmailFormViewController::serverConnectFailed));
    return true;
}

// The helper has taken the account into the record and announced it, whether or not this form is still
// there; the form only stops its spinner and goes back.
void VelkoraEmailFormViewController::connectedServer(const Value&) {
    attemptRunning_ = false;
    if (activityIndicator_) activityIndicator_->stopAnimating();
    VelkoraSocialEntryViewController::returnAfterSignin(*this);
}

void VelkoraEmailFormViewController::serverConnectFailed(const ErrorPtr& error) {
    attemptRunning_ = false;
    if (activityIndicator_) activityIndicator_->stopAnimating();
    showFailure(error);
}

void VelkoraEmailFormViewController::registerForKeyboardNotifications() {
    keyboardShownObserver_ = foundation::NotificationObserver(
        ui::kKeyboardDidShowNotification, nullptr, [this](const foundation::Notification& n) { keyboardWasShown(n); });
    keyboardHiddenObserver_ =
        foundation::NotificationObserver(ui::kKeyboardWillHideNotification, nullptr,
                                         [this](const foundation::Notification& n) { keyboardWillBeHidden(n); });
}

void VelkoraEmailFormViewController::keyboardWasShown(const foundation::Notification& notification) {
    auto v = viewIfLoaded();
    if (!v || !scrollView_ || !velkoraContentView()) return;
    const ui::Rect keyboard = ui::Keyboard::rectFromUserInfo(notification.userInfo, ui::kKeyboardFrameBeginUserInfoKey);
    const int orientation = ui::Application::instance().statusBarOrientation();
    const bool landscape =
        orientation == ui::InterfaceOrientationLandscapeLeft || orientation == ui::InterfaceOrientationLandscapeRight;
    const double keyboardHeight = landscape ? keyboard.width() : keyboard.height();

    // Measured in the screen's points: on a tablet the form may stand in a column drawn larger than its own.
    const ui::Rect content = velkoraContentView()->frame();
    const double scrollHeight =
        scrollView_->convertRectToView(scrollView_->bounds(), velkoraContentView().get()).height();
    const ui::Rect screen = v->frame();
    // A keyboard that leaves the form in sight changes nothing.
    if (screen.height() - keyboardHeight > content.y() + scrollHeight) return;
    ui::Rect visible = content;
    visible.size.height -= keyboardHeight;
    // The inset is counted in the scroll view's own points.
    const ui::EdgeInsets insets{0, 0, inOwnPoints(*scrollView_, scrollHeight - visible.height()), 0};
    scrollView_->setContentInset(insets);
    scrollView_->setScrollIndicatorInsets(insets);
    scrollActiveFieldIntoView();
}

// Run when the keyboard comes and when the focus moves to another field under it.
void VelkoraEmailFormViewController::scrollActiveFieldIntoView() {
    if (!scrollView_ || !activeField_ || !activeField_->superview()) return;
    const ui::Rect scroll = scrollView_->frame();
    const ui::EdgeInsets insets = scrollView_->contentInset();
    if (insets.bottom <= 0) return; // no keyboard over the form
    // Only as far as the focused field needs to clear the keyboard, with a little air: the form's top (the
    // photo, the fields above) stays in sight below the bar whenever the field allows it.
    constexpr double kAirAroundField = 8;
    ui::Rect field = activeField_->superview()->convertRectToView(activeField_->frame(), scrollView_.get());
    const double shown = scroll.height() - insets.bottom;
    // In the password field, the form's last, the person's next tap is the form's button: it comes into
    // sight with the field whenever both fit above the keyboard.
    if (auto button = mainButton();
        button && activeField_ == passwordTextField_.get() && button->superview() && !button->isHidden()) {
        const ui::Rect target = button->superview()->convertRectToView(button->frame(), scrollView_.get());
        const ui::Rect both = field.unionWith(target);
        if (target.minY() >= field.minY() && both.height() + 2 * kAirAroundField <= shown) field = both;
    }
    double y = scrollView_->contentOffset().y;
    if (field.maxY() + kAirAroundField > y + shown) y = field.maxY() + kAirAroundField - shown;
    if (field.minY() - kAirAroundField < y) y = field.minY() - kAirAroundField;
    // The bar never cuts a piece of the form across (the photo, a field): a piece the top edge would cut
    // shows whole when the field still clears the keyboard, else it goes wholly out of sight under the bar.
    for (const auto& piece : scrollView_->subviews()) {
        if (!piece || piece->isHidden() || piece->alpha() < 0.01) continue;
        const ui::Rect at = piece->frame();
        if (at.minY() >= y || at.maxY() <= y || at.intersects(field)) continue;
        if (field.maxY() + kAirAroundField <= at.minY() + shown)
            y = at.minY();
        else if (field.minY() - kAirAroundField >= at.maxY())
            y = at.maxY();
    }
    y = std::clamp(y, scrollView_->minContentOffset().y, scrollView_->maxContentOffset().y);
    if (y != scrollView_->contentOffset().y) scrollView_->setContentOffset({scrollView_->contentOffset().x, y}, true);
}

void VelkoraEmailFormViewController::keyboardWillBeHidden(const foundation::Notification& notification) {
    if (!scrollView_) return;
    const double duration =
        notification.userInfo[ui::kKeyboardAnimationDurationUserInfoKey].doubleOr(ui::Keyboard::kAnimationDuration);
    auto scroll = scrollView_;
    ui::View::animateWithDuration(duration, [scroll] {
        scroll->setContentInset({});
        scroll->setScrollIndicatorInsets({});
        // The scroll the keyboard needed goes with its inset: an offset past the content's end without it
        // would leave the form's top (the photo, the name) under the bar.
        scroll->setContentOffset(scroll->clampedOffset(scroll->contentOffset()));
    });
}

void VelkoraEmailFormViewController::textFieldDidBeginEditing(ui::TextField& field) {
    activeField_ = &field;
    // The keyboard already up stays: a field the focus moves to is brought into sight above it.
    scrollActiveFieldIntoView();
}

void VelkoraEmailFormViewController::textFieldDidEndEditing(ui::TextField& field) {
    if (activeField_ == &field) activeField_ = nullptr;
}

bool VelkoraEmailFormViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

} // namespace velkora
