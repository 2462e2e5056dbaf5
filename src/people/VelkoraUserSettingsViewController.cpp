#include "people/VelkoraUserSettingsViewController.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUserInternal.h"
#include "people/VelkoraPasswordScreens.h"
#include "people/VelkoraUserPictureUploader.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraPanelProfileViewDelegate.h"
#include "shell/VelkoraPictureTaker.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraResizeableButton.h"

namespace velkora {

using foundation::ErrorPtr;
using foundation::Log;
using foundation::Value;

namespace {

// A save the person confirmed with Update: it lives until the service's answer, and only then does the
// one current user take the new name and picture, whether or not the settings screen is still there, so
// the device and the service end up holding the same. The screen is told afterwards to show it.
class UserDataSave : public std::enable_shared_from_this<UserDataSave> {
public:
    static void start(const std::shared_ptr<VelkoraUserInternal>& changed,
                      std::weak_ptr<VelkoraPanelProfileViewDelegate> profile, VelkoraCallback shown) {
        auto save = std::shared_ptr<UserDataSave>(new UserDataSave());
        save->changed_ = changed;
        save->profile_ = std::move(profile);
        save->shown_ = std::move(shown);
        held().insert(save);
        VelkoraServerApi::setUserData(changed, VelkoraCallback(save, &UserDataSave::saved, &UserDataSave::failed));
    }
    void saved(const Value&) {
        auto self = shared_from_this();
        held().erase(self);
        auto current = VelkoraAgentInternal::instance().velkoraUser();
        // Saved for the account that asked: a sign-out meanwhile leaves the device's own user alone.
        if (current && current->userId() == changed_->userId()) {
            current->setFirstName(changed_->firstName());
            current->setLastName(changed_->lastName());
            current->setUserPhotoUrl(changed_->userPhotoUrl());
            if (auto profile = profile_.lock()) profile->updateWithVelkoraUser(current);
        }
        shown_.answer(Value());
    }
    void failed(const ErrorPtr& error) {
        auto self = shared_from_this();
        held().erase(self);
        Log::line("Velkora (E) - setUserData failed: %@", error ? error->domain : std::string("(null)"));
        shown_.fail(error);
    }

private:
    UserDataSave() = default;
    static std::set<std::shared_ptr<UserDataSave>>& held() {
        static std::set<std::shared_ptr<UserDataSave>> all;
        return all;
    }
    std::shared_ptr<VelkoraUserInternal> changed_;
    std::weak_ptr<VelkoraPanelProfileViewDelegate> profile_;
    VelkoraCallback shown_;
};
const std::optional<std::string> kNoAddress;

void showRow(bool connected, ui::View* name, ui::View* signOut, ui::View* logo, ui::View* connect,
             ui::View* connectLabel) {
    // The network's mark shows either way: beside "Connect with …" it says which network the row is for.
    if (logo) logo->setHidden(false);
    for (ui::View* v : {name, signOut})
        if (v) v->setHidden(!connected);
    for (ui::View* v : {connect, connectLabel})
        if (v) v->setHidden(connected);
}

// A name or an address longer than its row's place goes on to a second line, a little smaller, instead of
// being cut: an address has no spaces, so it breaks between characters.
void showWhole(ui::Label* label, const std::string& text, std::map<const ui::Label*, double>& fileSizes) {
    if (!label) return;
    auto known = fileSizes.try_emplace(label, label->font() ? label->font()->pointSize() : 14).first;
    const double size = known->second;
    label->setText(text);
    label->setFont(ui::Font::systemFont(size));
    label->setNumberOfLines(1);
    if (label->intrinsicContentSize().width <= label->frame().width()) return;
    label->setFont(ui::Font::systemFont(std::max(11.0, size - 2)));
    label->setNumberOfLines(2);
    label->setLineBreakMode(ui::LineBreakMode::CharWrap);
}
} // namespace

std::shared_ptr<VelkoraUserSettingsViewController>
VelkoraUserSettingsViewController::initFromNib(const std::string& nibName) {
    return std::shared_ptr<VelkoraUserSettingsViewController>(new VelkoraUserSettingsViewController(nibName));
}

VelkoraUserSettingsViewController::VelkoraUserSettingsViewController(std::string nibName)
    : VelkoraGeneralFeatureViewController(std::move(nibName)) {}

VelkoraUserSettingsViewController::~VelkoraUserSettingsViewController() {
    VelkoraServerApi::clearUserDelegate(this);
}

void VelkoraUserSettingsViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("scrollView", scrollView_);
    b.outlet("userDetailsLabel", userDetailsLabel_);
    b.outlet("userDetailsView", userDetailsView_);
    b.outlet("userImageView", userImageView_);
    b.outlet("userImageFrameView", userImageFrameView_);
    b.outlet("userNameTextField", userNameTextField_);
    b.outlet("changePasswordView", changePasswordView_);
    b.outlet("changePasswordLabel", changePasswordLabel_);
    b.outlet("changePasswordButton", changePasswordButton_);
    b.outlet("accountsLabel", accountsLabel_);
    b.outlet("updateButton", updateButton_);
    b.outlet("fbView", fbView_);
    b.outlet("fbUserNameLabel", fbUserNameLabel_);
    b.outlet("fbSignOutButton", fbSignOutButton_);
    b.outlet("fbConnectButton", fbConnectButton_);
    b.outlet("fbConnectLabel", fbConnectLabel_);
    b.outlet("fbSocialLogo", fbSocialLogo_);
    b.outlet("twView", twView_);
    b.outlet("twUserNameLabel", twUserNameLabel_);
    b.outlet("twSignOutButton", twSignOutButton_);
    b.outlet("twConnectButton", twConnectButton_);
    b.outlet("twConnectLabel", twConnectLabel_);
    b.outlet("twSocialLogo", twSocialLogo_);
    b.outlet("emailView", emailView_);
    b.outlet("emailUserNameLabel", emailUserNameLabel_);
    b.outlet("emailSignOutButton", emailSignOutButton_);
    b.outlet("emailSocialLogo", emailSocialLogo_);
    using S = VelkoraUserSettingsViewController;
    b.action("updateClicked:", this, &S::updateClicked);
    b.action("imageAddClicked:", this, &S::imageAddClicked);
    b.action("changePasswordClicked:", this, &S::changePasswordClicked);
    b.action("fbSignOutClicked:", this, &S::fbSignOutClicked);
    b.action("fbConnectClicked:", this, &S::fbConnectClicked);
    b.action("twSignOutClicked:", this, &S::twSignOutClicked);
    b.action("twConnectClicked:", this, &S::twConnectClicked);
    b.action("emailSignOutClicked:", this, &S::emailSignOutClicked);
}

void VelkoraUserSettingsViewController::viewDidLoad() {
    setStyleScreenIdentifier(kStyleScreenIdentifier);
    setTitleText(account::localized("velkora_text_settings_title"));
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (userImageView_) {
        userImageView_->layer().setCornerRadius(7.0);
        userImageView_->setClipsToBounds(true);
        profiles::cropAsUserPhoto(*userImageView_);
    }
    const std::pair<ui::Label*, const char*> texts[] = {
        {userDetailsLabel_.get(), "velkora_text_user_details_title"},
        {accountsLabel_.get(), "velkora_text_accounts_title"},
        {changePasswordLabel_.get(), "velkora_text_change_password_button"},
        {fbConnectLabel_.get(), "velkora_text_facebook_connect_title"},
        {twConnectLabel_.get(), "velkora_text_twitter_connect_title"},
    };
    for (const auto& [label, key] : texts)
        if (label) label->setText(account::localized(key));
    if (updateButton_)
        updateButton_->setTitle(account::localized("velkora_text_update_button"), ui::ControlStateNormal);
    if (userNameTextField_) {
        userNameTextField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        userNameTextField_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
    }
    if (scrollView_) scrollViewOrigHeight_ = scrollView_->frame().height();
    updateUser();
    account::moveMainButtonIfPanelHidden(*this, updateButton_);

    auto& c = VelkoraStyleSheetCustomizer::instance();
    const uint32_t screen = styleScreenIdentifier();
    c.customizeUserPhotoFrameImage(userImageFrameView_.get(), screen);
    c.customizeFacebookConnectLogo(fbSocialLogo_.get(), screen);
    c.customizeFacebookConnectButton(fbConnectButton_.get(), screen);
    c.customizeFacebookSignoutButton(fbSignOutButton_.get(), screen);
    c.customizeTwitterConnectLogo(twSocialLogo_.get(), screen);
    c.customizeTwitterConnectButton(twConnectButton_.get(), screen);
    c.customizeTwitterSignoutButton(twSignOutButton_.get(), screen);
    c.customizeEmailConnectLogo(emailSocialLogo_.get(), screen);
    c.customizeEmailSignoutButton(emailSignOutButton_.get(), screen);
    c.customizeChangePasswordButton(changePasswordButton_.get(), screen);
    // The row's chevron at its far edge, where a row that opens a screen shows it, not beside the text.
    if (changePasswordButton_) {
        changePasswordButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
        changePasswordButton_->setContentEdgeInsets({0, 0, 0, 16});
    }
    c.customizeUpdateButton(updateButton_.get(), screen);

    signinObserver_ = foundation::NotificationObserver("VelkoraUserSigninChanged", nullptr,
                                                       [this](const foundation::Notification&) { updateUser(); });
    accountObserver_ = foundation::NotificationObserver(
        "VelkoraDidResetUser", nullptr, [this](const foundation::Notification&) { accountDetailsChanged(); });
    userDataObserver_ = foundation::NotificationObserver(
        "VelkoraUserDataReceived", nullptr, [this](const foundation::Notification&) { accountDetailsChanged(); });
    // With the keyboard up the part of the form it covers can be scrolled to, and the Update button
    // comes into view with the name field where both fit.
    keyboardShownObserver_ = foundation::NotificationObserver(
        ui::kKeyboardDidShowNotification, nullptr, [this](const foundation::Notification& n) {
            if (!scrollView_ || !scrollView_->window()) return;
            const ui::Rect keyboard = ui::Keyboard::rectFromUserInfo(n.userInfo, ui::kKeyboardFrameEndUserInfoKey);
            const ui::Rect bounds = scrollView_->bounds();
            // The keyboard's frame is the upright screen's: taken into the scroll view's own points, which
            // follow the device's turn and, on a tablet, the column drawn larger than the form.
            const ui::Rect over = scrollView_->convertRectFromView(keyboard, nullptr);
            const double covered = std::max(0.0, bounds.maxY() - over.minY());
            if (keyboard.isEmpty() || covered <= 0) return;
            // The form can be scrolled as far as its last piece: the file gives the scroll view no content
            // size, and a phone on its side leaves the name under the keyboard without it.
            double formBottom = 0;
            for (const auto& piece : scrollView_->subviews())
                if (piece && !piece->isHidden()) formBottom = std::max(formBottom, piece->frame().maxY());
            if (scrollView_->contentSize().height < formBottom)
                scrollView_->setContentSize({bounds.width(), formBottom});
            scrollView_->setContentInset({0, 0, covered, 0});
            scrollView_->setScrollIndicatorInsets({0, 0, covered, 0});
            if (userNameTextField_ && userNameTextField_->isFirstResponder() && userNameTextField_->superview())
                account::bringFieldAndButtonIntoView(
                    *scrollView_, bounds.height() - covered,
                    userNameTextField_->superview()->convertRectToView(userNameTextField_->frame(), scrollView_.get()),
                    updateButton_.get());
        });
    keyboardHiddenObserver_ = foundation::NotificationObserver(
        ui::kKeyboardWillHideNotification, nullptr, [this](const foundation::Notification&) {
            if (!scrollView_) return;
            scrollView_->setContentInset({});
            scrollView_->setScrollIndicatorInsets({});
            // The scroll the keyboard needed goes with its inset, never left past the content's end.
            scrollView_->setContentOffset(scrollView_->clampedOffset(scrollView_->contentOffset()));
        });
}

void VelkoraUserSettingsViewController::updateUser() {
    updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
}

void VelkoraUserSettingsViewController::accountDetailsChanged() {
    auto user = VelkoraAgentInternal::instance().velkoraUser();
    const std::optional<std::string> id = user ? user->userId() : std::nullopt;
    if (id != shownUserId_) {
        // A picture picked for the account that left is not this account's to save.
        pictureUploader_.reset();
        return updateWithVelkoraUser(user);
    }
    // The same account's data: a name the person is typing stays.
    const bool typed = userNameTextField_ && userNameTextField_->text() != shownName_;
    if (!typed && !uploadedImageUrl()) updateWithVelkoraUser(user);
}

void VelkoraUserSettingsViewController::updateWithVelkoraUser(const std::shared_ptr<VelkoraUserInternal>& user) {
    for (const auto& row : {fbView_, twView_, emailView_})
        if (row) row->setHidden(false);
    if (changePasswordView_) changePasswordView_->setHidden(false);
    shownUserId_ = user ? user->userId() : std::nullopt;
    shownName_ = VelkoraUserDetailsDisplayer::nameFull(user.get());
    if (userNameTextField_) userNameTextField_->setText(shownName_);

    auto info = VelkoraAgentInternal::instance().userInfo();
    if (userImageView_) {
        userImageView_->setImage(ui::Image::named("VelImg_EmptyThumb.png"));
        if (user && user->hasPhoto(info ? info->userInfoSource() : 0)) {
            const ui::Size pixels = userImageView_->getSizeInPixels();
            if (auto address =
                    user->getSizedPhotoUrl(static_cast<float>(pixels.width), static_cast<float>(pixels.height)))
                userImageView_->getImage(*address);
        }
    }
    if (!info) {
        closeUpRows();
        return;
    }

    const bool facebook = info->isFacebookConnected();
    if (facebook && fbUserNameLabel_)
        showWhole(fbUserNameLabel_.get(),
                  VelkoraUserDetailsDisplayer::firstNameLastNameString(info->fbFirstName(), info->fbLastName(), 0),
                  nameFileSizes_);
    showRow(facebook, fbUserNameLabel_.get(), fbSignOutButton_.get(), fbSocialLogo_.get(), fbConnectButton_.get(),
            fbConnectLabel_.get());

    const bool twitter = info->isTwitterConnected();
    if (twitter) showWhole(twUserNameLabel_.get(), info->twitterName().value_or(""), nameFileSizes_);
    showRow(twitter, twUserNameLabel_.get(), twSignOutButton_.get(), twSocialLogo_.get(), twConnectButton_.get(),
            twConnectLabel_.get());

    if (info->isEmailConnected()) {
        showWhole(emailUserNameLabel_.get(), user && user->email() ? *user->email() : "", nameFileSizes_);
    } else {
        if (emailView_) emailView_->setHidden(true);
        if (changePasswordView_) changePasswordView_->setHidden(true);
    }
    closeUpRows();
}

void VelkoraUserSettingsViewController::closeUpRows() {
    // A hidden row gives its place to the rows below it, as a phone's settings list closes up, so no
    // empty band is left above the Update button.
    const std::shared_ptr<ui::View> rows[] = {fbView_, twView_, emailView_, changePasswordView_};
    constexpr size_t n = std::size(rows);
    if (rowTops_.empty()) {
        for (const auto& row : rows)
            rowTops_.push_back(row ? row->frame().y() : 0);
        rowTops_.push_back(updateButton_ ? updateButton_->frame().y() : 0);
    }
    double shift = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& row = rows[i];
        if (!row) continue;
        row->setFrame({row->frame().x(), rowTops_[i] - shift, row->frame().width(), row->frame().height()});
        if (!row->isHidden()) continue;
        // A row's place is its height and the gap to the next row; the last row takes the pitch of the one
        // before it, so the Update button keeps its own gap.
        if (i + 1 < n && rows[i + 1])
            shift += rowTops_[i + 1] - rowTops_[i];
        else if (i > 0 && rows[i - 1])
            shift += rowTops_[i] - rowTops_[i - 1];
    }
    // The button moves with the rows only while it is among them, not when it went into the bar.
    if (updateButton_ && rows[n - 1] && updateButton_->superview() == rows[n - 1]->superview()) {
        const ui::Rect f = updateButton_->frame();
        updateButton_->setFrame({f.x(), rowTops_[n] - shift, f.width(), f.height()});
    }
}

const std::optional<std::string>& VelkoraUserSettingsViewController::uploadedImageUrl() const {
    return pictureUploader_ ? pictureUploader_->uploadedImageUrl() : kNoAddress;
}

bool VelkoraUserSettingsViewController::hasChanges() const {
    // What is being saved is no longer the person's to discard: Back leaves, and the save goes on.
    if (saving_) return false;
    auto user = VelkoraAgentInternal::instance().velkoraUser();
    const std::string typed = userNameTextField_ ? userNameTextField_->text() : "";
    return typed != VelkoraUserDetailsDisplayer::nameFull(user.get()) || uploadedImageUrl().has_value();
}

void VelkoraUserSettingsViewController::updateClicked(ui::Control*) {
    if (saving_) return;
    const std::string typed = userNameTextField_ ? userNameTextField_->text() : "";
    // Blanks are no name: the user would be anonymous everywhere.
    if (account::isBlankName(typed)) {
        account::showOKPopup(viewIfLoaded().get(), "velkora_text_requirements_not_met_title",
                             "velkora_text_name_not_empty_message");
        return;
    }
    auto current = VelkoraAgentInternal::instance().velkoraUser();
    if (!current) return;
    auto changed = current->copy();
    bool anything = false;
    if (typed != VelkoraUserDetailsDisplayer::nameFull(current.get())) {
        changed->setFirstName(typed);
        changed->setLastName(std::string());
        anything = true;
    }
    if (const auto& picture = uploadedImageUrl()) {
        changed->setUserPhotoUrl(*picture);
        anything = true;
    }
    if (!anything) return;
    // The current user changes only once the service has it.
    saving_ = true;
    pendingUser_ = changed;
    auto self = std::static_pointer_cast<VelkoraUserSettingsViewController>(shared_from_this());
    UserDataSave::start(changed, delegate_,
                        VelkoraCallback(self, &VelkoraUserSettingsViewController::userDataSaved,
                                        &VelkoraUserSettingsViewController::userDataSaveFailed));
}

// The current user has taken the saved values already (the save does that); the screen shows them.
void VelkoraUserSettingsViewController::userDataSaved(const Value&) {
    saving_ = false;
    pendingUser_.reset();
    if (pictureUploader_) pictureUploader_->setUploadedImageUrl(std::nullopt);
    updateWithVelkoraUser(VelkoraAgentInternal::instance().velkoraUser());
    leave();
}

void VelkoraUserSettingsViewController::userDataSaveFailed(const ErrorPtr& error) {
    saving_ = false;
    pendingUser_.reset();
    account::showOKPopup(viewIfLoaded().get(), "velkora_text_error_title",
                         account::failureMessageKey(error, "velkora_text_request_failed_message"));
}

void VelkoraUserSettingsViewController::leave() {
    VelkoraGeneralFeatureViewController::backTapped(nullptr);
}

void VelkoraUserSettingsViewController::backTapped(ui::Control*) {
    if (!hasChanges()) return leave();
    auto popup = VelkoraDefaultOKPopupView::initFromNibCancel(account::localized("velkora_text_confirm_yes_button"),
                                                              account::localized("velkora_text_cancel_button"),
        VelkoraDefaultOKPopupView::OkAnswer::Destructive);
    if (popup->titleLabel()) popup->titleLabel()->setText(account::localized("velkora_text_discard_changes_title"));
    if (popup->messageLable())
        popup->messageLable()->setText(account::localized("velkora_text_discard_changes_description"));
    popup->setDelegate(std::dynamic_pointer_cast<VelkoraDefaultOKPopupViewDelegate>(shared_from_this()));
    popup->showInWindowFor(view().get());
}

void VelkoraUserSettingsViewController::popupOkTapped() {
    leave();
}

void VelkoraUserSettingsViewController::popupCancelTapped() {}

bool VelkoraUserSettingsViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void VelkoraUserSettingsViewController::changePasswordClicked(ui::Control*) {
    if (userNameTextField_ && userNameTextField_->isFirstResponder()) userNameTextField_->resignFirstResponder();
    account::pushScreen(*this, VelkoraChangePasswordViewController::initFromNib(
                                   account::interfaceName(VelkoraChangePasswordViewController::kNibName)));
}

void VelkoraUserSettingsViewController::fbSignOutClicked(ui::Control*) {
    if (auto d = delegate()) d->fbSignoutClickedInView(viewIfLoaded().get());
}
void VelkoraUserSettingsViewController::fbConnectClicked(ui::Control*) {
    if (auto d = delegate()) d->fbConnectClickedInView(viewIfLoaded().get());
}
void VelkoraUserSettingsViewController::twSignOutClicked(ui::Control*) {
    if (auto d = delegate()) d->twSignoutClickedInView(viewIfLoaded().get());
}
void VelkoraUserSettingsViewController::twConnectClicked(ui::Control*) {
    if (auto d = delegate()) d->twConnectClickedInView(viewIfLoaded().get());
}
void VelkoraUserSettingsViewController::emailSignOutClicked(ui::Control*) {
    if (auto d = delegate()) d->emailSignoutClickedInView(viewIfLoaded().get());
}

void VelkoraUserSettingsViewController::imageAddClicked(ui::Control* sender) {
    // The album points at the picture the person tapped (the button over it), not at the whole screen.
    ui::View* tapped = sender ? static_cast<ui::View*>(sender) : userImageFrameView_.get();
    uploader().startTaking(std::static_pointer_cast<ui::ViewController>(shared_from_this()),
                           std::dynamic_pointer_cast<VelkoraPictureTakerDelegate>(shared_from_this()), tapped);
}

VelkoraUserPictureUploader& VelkoraUserSettingsViewController::uploader() {
    if (!pictureUploader_) pictureUploader_ = VelkoraUserPictureUploader::create(ui::ActivityIndicatorViewStyle::White);
    return *pictureUploader_;
}

bool VelkoraUserSettingsViewController::pictureTaken(const std::shared_ptr<ui::Image>& image) {
    auto v = viewIfLoaded();
    if (!v) return false;
    return uploader().pictureTaken(image, *v, userImageView_);
}

} // namespace velkora
