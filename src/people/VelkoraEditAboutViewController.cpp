/*
 * Edits the signed-in user's bio, which is stored in the user's customString1 field. viewDidLoad
 * fills the text view with the saved bio, or with a grey placeholder when there is none, and
 * records the view's normal text colour. Every later check tells the placeholder from real text by
 * comparing against that recorded colour. Edits are limited by UTF-16 length and by the number of
 * wrapped lines, and a counter shows how many characters are left. Done saves the bio to the user
 * and the server, or clears it. Cancel asks for confirmation only when real text is present. The
 * closed_ flag ensures the closed notification is posted at most once.
 */
#include "people/VelkoraEditAboutViewController.h"

#include <algorithm>
#include <cmath>

#include "people/VelkoraFriendsSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Utf16.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraProfileSupport.h"

namespace velkora {

namespace {
// Returns an empty string when there is no signed-in user or when the user has no customString1.
std::string currentBio() {
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    return me ? me->customString1().value_or("") : std::string();
}

// An empty string also counts as blank, because find_first_not_of returns npos when there is
// nothing to search.
bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}
} // namespace

std::shared_ptr<VelkoraEditAboutViewController> VelkoraEditAboutViewController::create() {
    // The people view classes are registered before construction, so the controller's interface
    // can bind to them.
    profiles::registerPeopleViewClasses();
    return std::shared_ptr<VelkoraEditAboutViewController>(new VelkoraEditAboutViewController());
}

// The base bindings are registered first, then this screen's outlets, plus the Done and Cancel
// actions routed to the member functions below.
void VelkoraEditAboutViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("aboutTextView", aboutTextView_);
    b.outlet("numCharsLabel", numCharsLabel_);
    b.outlet("doneButton", doneButton_);
    b.outlet("editBioTitleLabel", editBioTitleLabel_);
    b.action("doneTapped:", this, &VelkoraEditAboutViewController::doneTapped);
    b.action("cancelTapped:", this, &VelkoraEditAboutViewController::cancelTapped);
}

void VelkoraEditAboutViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    // The editor is a page of the user's own profile; its bar says so above the "Edit Bio" heading.
    if (titleText().empty()) setTitleText(profiles::text("velkora_text_my_profile_title_label"));
    VelkoraGeneralFeatureViewController::viewDidLoad();
    // The bio is read once here and reused below for both the text and the placeholder decision.
    const std::string bio = currentBio();
    if (aboutTextView_) {
        aboutTextView_->setDelegate(
            std::static_pointer_cast<ui::TextViewDelegate>(sharedAs<VelkoraEditAboutViewController>()));
        aboutTextView_->setScrollEnabled(false);
        // The bio and its placeholder keep clear of the box's border, as text in a box does.
        aboutTextView_->setTextContainerInset(kTextInset);
        aboutTextView_->setText(bio);
        // The colour must be recorded after the bio is set and before the placeholder colour is
        // applied. Otherwise the grey would count as the normal colour and the placeholder would
        // pass as real text.
        origTextViewColor_ = aboutTextView_->textColor();
    }
    // The counter is computed before the placeholder is inserted, so it reflects the bio. With no
    // bio, the label shows the full kMaxLength.
    showCharsLeft();
    if (bio.empty() && aboutTextView_) {
        aboutTextView_->setText(profiles::text("velkora_text_bio_text"));
        aboutTextView_->setTextColor(ui::Color::white(2.0 / 3.0));
    }
    if (cancelButton()) cancelButton()->setTitle(profiles::text("velkora_text_cancel_button"));
    if (doneButton_) doneButton_->setTitle(profiles::text("velkora_text_done_button"));
    if (editBioTitleLabel_) editBioTitleLabel_->setText(profiles::text("velkora_text_edit_bio_title"));
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeDoneButton(doneButton_.get(), kScreenId);
    style.customizeProfileAboutTextView(aboutTextView_.get(), kScreenId);
    style.customizeCancelButton(cancelButton().get(), kScreenId);

    // Keyboard observers get a weak reference so they do not keep the controller alive after it is
    // dismissed.
    std::weak_ptr<VelkoraEditAboutViewController> weak = sharedAs<VelkoraEditAboutViewController>();
    friends::observeKeyboard(weak, keyboardShowObserver_, keyboardHideObserver_);
    accountWatch_ = VelkoraAccountWatch::forScreen(sharedAs<VelkoraEditAboutViewController>(),
                                                   &VelkoraEditAboutViewController::accountChanged);
}

void VelkoraEditAboutViewController::accountChanged() {
    // A pending cancel confirmation is closed first, so it cannot act on a screen that is going
    // away.
    if (auto question = cancelQuestion_.lock()) question->close();
    cancelEditing();
}

void VelkoraEditAboutViewController::showCharsLeft() {
    if (!numCharsLabel_ || !aboutTextView_) return;
    // Length is counted in UTF-16 units, the unit the limit uses, so an emoji outside the basic
    // plane uses two. Casting to long keeps the subtraction signed; for example, 12 units used
    // shows kMaxLength minus 12.
    const auto used = static_cast<long>(ui::utf16::length(aboutTextView_->text()));
    numCharsLabel_->setText(std::to_string(static_cast<long>(kMaxLength) - used));
}

bool VelkoraEditAboutViewController::textViewShouldBeginEditing(ui::TextView& view) {
    // What the view shows decides, not the saved bio: the placeholder (or a blank bio) goes away, while
    // what the person typed since stays when they come back to the field.
    const bool placeholder = view.textColor() != origTextViewColor_;
    if (placeholder || isBlank(view.text())) {
        view.setText("");
        view.setTextColor(origTextViewColor_);
    }
    return true;
}

bool VelkoraEditAboutViewController::shouldChangeTextInRange(ui::TextView& view, ui::TextRange range,
                                                             const std::string& text) {
    const std::string& old = view.text();
    // The range arrives in UTF-16 units, so both ends are turned into byte offsets before the
    // UTF-8 string is spliced. Taking max(from, to) keeps the tail from starting before the cut.
    const size_t from = ui::utf16::byteOffset(old, range.location);
    const size_t to = ui::utf16::byteOffset(old, range.end());
    const std::string changed = old.substr(0, from) + text + old.substr(std::max(from, to));
    // A change that would push the text past kMaxLength is refused.
    if (ui::utf16::length(changed) > kMaxLength) return false;
    const ui::Font& font = view.font();
    const ui::Size frame = view.frame().size;
    // Measured in the width the text is drawn in, so the lines counted are the lines shown.
    const ui::EdgeInsets inset = view.textContainerInset();
    // The width is kept at least 1 so that a zero or negative frame still measures.
    const double width = std::max(1.0, frame.width - inset.left - inset.right);
    ui::Size measured = ui::measureText(changed, font, width, 0, ui::LineBreakMode::WordWrap);
    // The measured height is capped at the frame height, so the line count never exceeds what the
    // frame holds.
    measured.height = std::min(measured.height, frame.height);
    const double lineHeight = font.lineHeight();
    // With no usable line height the line check cannot divide, so the change is allowed.
    if (lineHeight <= 0) return true;
    // The height is divided by the line height and truncated. For example, 3.5 line heights counts
    // as 3 lines, which is accepted while kMaxLines is above 3.
    return static_cast<int>(measured.height / lineHeight) < kMaxLines;
}

void VelkoraEditAboutViewController::textViewDidChange(ui::TextView&) {
    showCharsLeft();
}

// Real text means the view shows the recorded normal colour and at least one character.
bool VelkoraEditAboutViewController::holdsRealText() const {
    return aboutTextView_ && aboutTextView_->textColor() == origTextViewColor_ && !aboutTextView_->text().empty();
}

bool VelkoraEditAboutViewController::removesBio() const {
    // The field shows the person's own text (not the placeholder), nothing but blanks is left of it, and a
    // bio is saved.
    return aboutTextView_ && aboutTextView_->textColor() == origTextViewColor_ && isBlank(aboutTextView_->text()) &&
           !currentBio().empty();
}

void VelkoraEditAboutViewController::doneTapped(ui::Control*) {
    // The closed_ check stops a second tap after closing from saving again.
    if (closed_) return;
    if (removesBio()) {
        // Everything was deleted: Done takes the bio away, here and on the service, as the person asked.
        if (auto me = VelkoraAgentInternal::instance().velkoraUser()) {
            me->setCustomString1(std::string());
            VelkoraServerApi::setUserData(me);
        }
    } else if (holdsRealText()) {
        if (auto me = VelkoraAgentInternal::instance().velkoraUser()) {
            me->setCustomString1(aboutTextView_->text());
            VelkoraServerApi::setUserData(me);
        }
    }
    // The notification is posted before the dismissal starts.
    postClosed();
    dismissViewController(true);
}

void VelkoraEditAboutViewController::cancelTapped(ui::Control*) {
    if (closed_) return;
    // With only the placeholder or empty text showing, nothing would be lost, so the screen closes
    // without asking.
    if (!holdsRealText()) {
        cancelEditing();
        return;
    }
    auto popup = VelkoraDefaultOKPopupView::initFromNibCancel(profiles::text("velkora_text_confirm_yes_button"),
                                                              profiles::text("velkora_text_cancel_button"),
        VelkoraDefaultOKPopupView::OkAnswer::Destructive);
    // If the popup cannot be created, the tap does nothing and the editor stays open.
    if (!popup) return;
    if (popup->titleLabel()) popup->titleLabel()->setText(profiles::text("velkora_text_cancel_edit_message_title"));
    if (popup->messageLable())
        popup->messageLable()->setText(profiles::text("velkora_text_cancel_edit_message_description"));
    popup->setDelegate(
        std::static_pointer_cast<VelkoraDefaultOKPopupViewDelegate>(sharedAs<VelkoraEditAboutViewController>()));
    popup->showInWindowFor(view().get());
    // The popup is held so accountChanged can close it; it is read later through lock().
    cancelQuestion_ = popup;
}

void VelkoraEditAboutViewController::cancelEditing() {
    if (closed_) return;
    // The strong reference keeps the controller alive through the dismissal, so postClosed still
    // runs on a live object.
    auto keep = sharedAs<VelkoraEditAboutViewController>();
    dismissViewController(true);
    postClosed();
}

void VelkoraEditAboutViewController::postClosed() {
    if (closed_) return;
    // The flag is set before posting, so an observer that re-enters cannot post the notification a
    // second time.
    closed_ = true;
    foundation::NotificationCenter::defaultCenter().post(kClosedNotification);
}

void VelkoraEditAboutViewController::keyboardWillShow(const foundation::Notification&) {
    // While the keyboard is up, a tap on the view ends editing.
    friends::addEndEditingTap(view(), keyboardTap_);
}

void VelkoraEditAboutViewController::keyboardWillHide(const foundation::Notification&) {
    // viewIfLoaded is used here, so this works even if the view has been released.
    friends::removeEndEditingTap(viewIfLoaded().get(), keyboardTap_);
}

} // namespace velkora
