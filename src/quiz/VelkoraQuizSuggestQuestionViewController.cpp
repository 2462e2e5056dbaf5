/*
 * A form for suggesting a quiz question: a question text view with a placeholder it manages
 * itself, a correct answer field, three wrong answer fields (the last two optional), and send and
 * cancel buttons. viewDidLoad sets up the fields, the scroll view's content size and the keyboard
 * observers. sendClicked checks the question and the first two answers, then locks the form
 * through setSending while the server request runs, until questionSent or questionFailed. Only one
 * popup is open at a time, held in popup_; the flags popupIsConfirmRequirements_ and
 * popupIsConfirmCancel_ record what it asks, so its callbacks know whether to keep the form or
 * dismiss it. The keyboard handlers set the scroll view's bottom inset and scroll the active field
 * into view; the field and text view delegates keep that field up to date.
 */
#include "quiz/VelkoraQuizSuggestQuestionViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "quiz/VelkoraLeaderboardScreens.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraResizeableButton.h"

namespace velkora {

namespace {

// Looks up the string for a key in the main bundle's localized strings.
std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

// The colour of the question's placeholder text; a gray two thirds of the way to white.
const ui::Color kLightGray = ui::Color::white(2.0 / 3.0);

} // namespace

// The quiz id and title are set here, before the interface loads, so they are in place when
// viewDidLoad runs.
std::shared_ptr<VelkoraQuizSuggestQuestionViewController>
VelkoraQuizSuggestQuestionViewController::initFromNibWithQuizId(int32_t quizId) {
    auto form =
        std::shared_ptr<VelkoraQuizSuggestQuestionViewController>(new VelkoraQuizSuggestQuestionViewController());
    form->setQuizId(quizId);
    form->setTitleText(text("velkora_text_quiz_suggest_question_title"));
    return form;
}

VelkoraQuizSuggestQuestionViewController::VelkoraQuizSuggestQuestionViewController()
    : VelkoraGeneralFeatureViewController(kInterface) {
    // Runs in the constructor, before anything loads the interface file named by kInterface.
    profiles::registerPeopleViewClasses();
}

VelkoraQuizSuggestQuestionViewController::~VelkoraQuizSuggestQuestionViewController() {
    // Removes this form as a server delegate, and detaches and closes any open popup so that it
    // cannot call back into a form being destroyed.
    VelkoraServerApi::clearUserDelegate(this);
    if (popup_) {
        popup_->setDelegate({});
        popup_->close();
    }
}

void VelkoraQuizSuggestQuestionViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    // The base class registers its bindings first. The outlet and action names must match those in
    // the interface file, or the member stays null or the button does nothing.
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("questionTextView", questionTextView_);
    b.outlet("correctAnswerTextField", correctAnswerTextField_);
    b.outlet("wrongAnswer1TextField", wrongAnswer1TextField_);
    b.outlet("wrongAnswer2TextField", wrongAnswer2TextField_);
    b.outlet("wrongAnswer3TextField", wrongAnswer3TextField_);
    b.outlet("cancelQuestionButton", cancelQuestionButton_);
    b.outlet("sendQuestionButton", sendQuestionButton_);
    b.outlet("qaScrollView", qaScrollView_);
    b.action("cancelClicked:", this, &VelkoraQuizSuggestQuestionViewController::cancelClicked);
    b.action("sendClicked:", this, &VelkoraQuizSuggestQuestionViewController::sendClicked);
}

void VelkoraQuizSuggestQuestionViewController::viewDidLoad() {
    // Set before the base's viewDidLoad, so the screen id is in place while the base class runs.
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (cancelButton()) cancelButton()->setTitle(text("velkora_text_cancel_button"));
    if (sendQuestionButton_) sendQuestionButton_->setTitle(text("velkora_text_submit_button"));
    placeHolder_ = text("velkora_text_question_text_field");
    // The form acts as the delegate of the text view and of each field, so it must already be
    // owned by a shared_ptr; initFromNibWithQuizId makes sure of that.
    auto self = sharedAs<VelkoraQuizSuggestQuestionViewController>();
    if (questionTextView_) {
        questionTextView_->setClipsToBounds(true);
        questionTextView_->layer().setCornerRadius(8.0);
        questionTextView_->layer().setBorderColor(ui::Color::white(0.5, 0.5));
        questionTextView_->layer().setBorderWidth(1.0);
        // The question's text keeps off the rounded border and starts on the answers' margin: the text
        // view draws its text right at its insets, as the answers' fields do after their left view.
        questionTextView_->setTextContainerInset({8, kFieldInset, 8, kFieldInset});
        questionTextView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self));
        // A text view has no placeholder of its own, so placeHolder_ goes in as real text in light
        // gray. questionEditingBegan clears it, and questionIsEmpty treats it as no question.
        questionTextView_->setText(placeHolder_);
        questionTextView_->setTextColor(kLightGray);
    }
    // Pointers to the members, so a field missing from the interface file is skipped. The two
    // optional wrong answers get their own placeholder, matching areContitionsMet, which requires
    // only the correct answer and the first wrong one.
    const std::pair<const std::shared_ptr<ui::TextField>*, const char*> fields[] = {
        {&correctAnswerTextField_, "velkora_text_correct_answer_text_field"},
        {&wrongAnswer1TextField_, "velkora_text_wrong_answer_text_field"},
        {&wrongAnswer2TextField_, "velkora_text_wrong_answer_text_field_optional"},
        {&wrongAnswer3TextField_, "velkora_text_wrong_answer_text_field_optional"}};
    for (const auto& [field, key] : fields) {
        if (!*field) continue;
        (*field)->setLeftView(ui::View::create(ui::Rect(0, 0, kFieldInset, (*field)->frame().height())));
        (*field)->setLeftViewMode(ui::TextFieldViewMode::Always);
        (*field)->setPlaceholder(text(key));
        (*field)->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self));
    }
    if (qaScrollView_) {
        scrollViewOrigHeight_ = qaScrollView_->frame().height();
        // Room for every field and the buttons, so the keyboard's inset can scroll them into view.
        double bottom = 0;
        for (const auto& sub : qaScrollView_->subviews())
            bottom = std::max(bottom, sub->frame().maxY());
        // The content height is the lowest subview's bottom plus 16. For example, if the send
        // button ends at 300, the content is 316 high.
        qaScrollView_->setContentSize(ui::Size{qaScrollView_->frame().width(), bottom + 16});
    }
    registerForKeyboardNotifications();
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeCancelButton(cancelButton().get(), kScreenId);
    style.customizeSendButton(sendButton().get(), kScreenId);
    style.customizeQuizSuggestQuestionQuestionTextView(questionTextView_.get(), kScreenId);
    style.customizeQuizSuggestQuestionCorrectAnswerTextView(correctAnswerTextField_.get(), kScreenId);
    style.customizeQuizSuggestQuestionWrongAnswerTextView(wrongAnswer1TextField_.get(), kScreenId);
    style.customizeQuizSuggestQuestionWrongAnswerTextView(wrongAnswer2TextField_.get(), kScreenId);
    style.customizeQuizSuggestQuestionWrongAnswerTextView(wrongAnswer3TextField_.get(), kScreenId);
}

// ---- the question's placeholder

void VelkoraQuizSuggestQuestionViewController::questionEditingBegan(const foundation::Notification&) {
    // Clears the text only while it still equals the placeholder, so text the person has already
    // typed is kept.
    if (!questionTextView_ || questionTextView_->text() != placeHolder_) return;
    questionTextView_->setText("");
    questionTextView_->setTextColor(ui::Color::black());
}

bool VelkoraQuizSuggestQuestionViewController::questionIsEmpty() const {
    // A missing text view counts as an empty question.
    const std::string question = questionTextView_ ? questionTextView_->text() : std::string();
    return question.empty() || question == placeHolder_;
}

bool VelkoraQuizSuggestQuestionViewController::areContitionsMet() const {
    // A field counts as filled when its text is not empty, so a space alone is enough. A missing
    // field never counts as filled.
    auto filled = [](const std::shared_ptr<ui::TextField>& f) { return f && !f->text().empty(); };
    return !questionIsEmpty() && filled(correctAnswerTextField_) && filled(wrongAnswer1TextField_);
}

// ---- sending

void VelkoraQuizSuggestQuestionViewController::sendClicked(ui::Control*) {
    // Ignores taps while a question is on its way, so it cannot be sent twice.
    if (sending_) return;
    if (!areContitionsMet()) {
        // Marks the requirements popup so that its OK returns to the form instead of dismissing
        // it.
        popupIsConfirmRequirements_ = true;
        popupIsConfirmCancel_ = false;
        showPopup(VelkoraDefaultOKPopupView::initFromNib(text("velkora_text_ok_button")),
                  "velkora_text_quiz_post_question_suggestion_requirements_popup_title",
                  "velkora_text_quiz_post_question_suggestion_requirements_popup_message");
        return;
    }
    // Missing fields are sent as empty strings. questionTextView_ is known to exist here, because
    // questionIsEmpty reports a missing view as empty and the check above then returns.
    auto fieldText = [](const std::shared_ptr<ui::TextField>& f) { return f ? f->text() : std::string(); };
    // The form is locked before the request starts; questionFailed unlocks it, while questionSent
    // leaves it locked until the form is dismissed.
    setSending(true);
    auto self = sharedAs<VelkoraQuizSuggestQuestionViewController>();
    VelkoraServerApi::suggestQuizQuestion(VelkoraCallback::make(
                                              self, [this](const foundation::Value&) { questionSent(); },
                                              [this](const foundation::ErrorPtr& error) { questionFailed(error); }),
                                          quizId_, questionTextView_->text(), fieldText(correctAnswerTextField_),
                                          fieldText(wrongAnswer1TextField_), fieldText(wrongAnswer2TextField_),
                                          fieldText(wrongAnswer3TextField_));
}

void VelkoraQuizSuggestQuestionViewController::setSending(bool sending) {
    sending_ = sending;
    if (sendQuestionButton_) sendQuestionButton_->setEnabled(!sending);
    // A question on its way can no longer be discarded: the form waits for its answer, which thanks the
    // person or gives the form back.
    if (cancelQuestionButton_) cancelQuestionButton_->setEnabled(!sending);
    // The base class's cancel button is disabled too, so no path can discard a question while it
    // is being sent.
    if (cancelButton()) cancelButton()->setEnabled(!sending);
}

void VelkoraQuizSuggestQuestionViewController::questionSent() {
    // Both flags are cleared, so OK, cancel, or a close without a choice on the thank-you notice
    // all dismiss the form.
    popupIsConfirmRequirements_ = false;
    popupIsConfirmCancel_ = false;
    showPopup(VelkoraDefaultOKPopupView::initFromNib(text("velkora_text_ok_button")),
              "velkora_text_quiz_post_question_suggestion_popup_title",
              "velkora_text_quiz_post_question_suggestion_popup_message");
}

void VelkoraQuizSuggestQuestionViewController::questionFailed(const foundation::ErrorPtr& error) {
    foundation::Log::line("Velkora (W) - Question suggestion not sent: %@",
                          error ? error->description() : std::string());
    // Unlocks the form so the person can edit and send again, then shows the failure notice over
    // the form's view.
    setSending(false);
    showLeaderboardFailureNotice(error, viewIfLoaded().get(), true);
}

// ---- cancelling and the popups

void VelkoraQuizSuggestQuestionViewController::cancelClicked(ui::Control*) {
    // While sending, cancel does nothing. With no question typed, nothing is lost, so the form
    // closes without asking.
    if (sending_) return;
    if (questionIsEmpty()) {
        dismissForm();
        return;
    }
    popupIsConfirmCancel_ = true;
    popupIsConfirmRequirements_ = false;
    // Here OK means "yes, discard": popupOkTapped dismisses the form, and popupCancelTapped clears
    // popupIsConfirmCancel_ and stays.
    showPopup(VelkoraDefaultOKPopupView::initFromNibCancel(text("velkora_text_confirm_yes_button"),
                                                           text("velkora_text_cancel_button"),
        VelkoraDefaultOKPopupView::OkAnswer::Destructive),
              "velkora_text_quiz_suggest_question_cancel_title", "velkora_text_quiz_suggest_question_cancel_message");
}

void VelkoraQuizSuggestQuestionViewController::showPopup(std::shared_ptr<VelkoraDefaultOKPopupView> popup,
                                                         const char* titleKey, const char* messageKey) {
    // A popup that failed to load is dropped, but the flags set by the caller stay as they are.
    if (!popup) return;
    // The previous popup is detached before it closes, so its close cannot reach this form's
    // callbacks.
    if (popup_) {
        popup_->setDelegate({});
        popup_->close();
    }
    if (popup->titleLabel()) popup->titleLabel()->setText(text(titleKey));
    if (popup->messageLable()) {
        // A line count of 0 lets the message wrap over as many lines as it needs.
        popup->messageLable()->setNumberOfLines(0);
        popup->messageLable()->setText(text(messageKey));
    }
    popup->setDelegate(std::static_pointer_cast<VelkoraDefaultOKPopupViewDelegate>(
        sharedAs<VelkoraQuizSuggestQuestionViewController>()));
    popup->showInView(view().get());
    // Stored only after it is shown; each popup callback resets popup_ before acting.
    popup_ = std::move(popup);
}

void VelkoraQuizSuggestQuestionViewController::popupOkTapped() {
    popup_.reset();
    // The requirements popup only informs, so OK keeps the form. The thank-you notice and the
    // discard confirmation both dismiss it.
    if (popupIsConfirmRequirements_) {
        popupIsConfirmRequirements_ = false;
        return;
    }
    dismissForm();
}

void VelkoraQuizSuggestQuestionViewController::popupCancelTapped() {
    popup_.reset();
    // Cancel on the discard confirmation keeps the form. On a popup with a single button this path
    // dismisses the form, as OK would.
    if (popupIsConfirmCancel_) {
        popupIsConfirmCancel_ = false;
        return;
    }
    dismissForm();
}

// A popup closed by a tap outside it or a rotation: a question (what is missing, whether to discard) leaves
// the person on the form with nothing marked for the next popup's answer; the sent notice leaves the form
// as its OK does, since the question has gone.
void VelkoraQuizSuggestQuestionViewController::popupClosedWithoutChoice() {
    popup_.reset();
    // Taken before the flags are cleared: the flags say which popup was closed.
    const bool asking = popupIsConfirmRequirements_ || popupIsConfirmCancel_;
    popupIsConfirmRequirements_ = false;
    popupIsConfirmCancel_ = false;
    if (!asking) dismissForm();
}

void VelkoraQuizSuggestQuestionViewController::dismissForm() {
    // Ends editing first, so the keyboard goes away and the active field's end-of-editing callback
    // runs before the form closes.
    if (auto root = viewIfLoaded()) root->endEditing(true);
    dismissViewController(true);
}

// ---- keyboard

void VelkoraQuizSuggestQuestionViewController::registerForKeyboardNotifications() {
    // The observers capture only a weak pointer, so they do not keep the form alive, and a
    // notification that arrives after the form is gone does nothing.
    std::weak_ptr<VelkoraQuizSuggestQuestionViewController> weak = sharedAs<VelkoraQuizSuggestQuestionViewController>();
    keyboardShownObserver_ = foundation::NotificationObserver(ui::kKeyboardDidShowNotification, nullptr,
                                                              [weak](const foundation::Notification& n) {
                                                                  if (auto s = weak.lock()) s->keyboardWasShown(n);
                                                              });
    keyboardHiddenObserver_ = foundation::NotificationObserver(ui::kKeyboardWillHideNotification, nullptr,
                                                               [weak](const foundation::Notification& n) {
                                                                   if (auto s = weak.lock()) s->keyboardWillBeHidden(n);
                                                               });
}

void VelkoraQuizSuggestQuestionViewController::keyboardWasShown(const foundation::Notification& n) {
    auto root = viewIfLoaded();
    if (!root || !qaScrollView_) return;
    // Uses the keyboard's frame at the start of its animation, which gives its size.
    const ui::Rect keyboard = ui::Keyboard::rectFromUserInfo(n.userInfo, ui::kKeyboardFrameBeginUserInfoKey);
    // The keyboard's frame is in the screen's fixed coordinates: on its side, its width is its height.
    const bool landscape = ui::isLandscapeOrientation(ui::Application::instance().statusBarOrientation());
    const double keyboardHeight = landscape ? keyboard.width() : keyboard.height();
    const double viewHeight = landscape ? root->frame().width() : root->frame().height();
    const ui::Rect scrollFrame = qaScrollView_->convertRectToView(qaScrollView_->bounds(), root.get());
    // The part of the scroll view above the keyboard. For example, with a view 1024 high, the
    // scroll view at y 100 and a keyboard 264 high, 660 points remain.
    const double visibleHeight = viewHeight - (scrollFrame.y() + keyboardHeight);
    // Measured in the view's points, as the keyboard is; the inset in the scroll view's own (fewer where
    // the form stands in a column drawn at a tablet's size).
    const double scrollHeight = scrollFrame.height();
    // If the keyboard covers none of the scroll view, no inset is needed.
    if (visibleHeight > scrollHeight) return;
    // With the example above and a scroll view 800 high, the inset is 140 view points, converted
    // to the scroll view's own points.
    const ui::EdgeInsets insets{0, 0, inOwnPoints(*qaScrollView_, scrollHeight - visibleHeight), 0};
    qaScrollView_->setContentInset(insets);
    qaScrollView_->setScrollIndicatorInsets(insets);
    auto field = activeField_.lock();
    if (!field || !field->superview()) return;
    const ui::Rect fieldFrame = field->superview()->convertRectToView(field->frame(), root.get());
    ui::Rect shown = scrollFrame;
    shown.size.height = visibleHeight;
    // Scrolls only when the active field's top-left corner lies below the visible part. The offset
    // puts the field's bottom one keyboard height up. For example, a field ending at 700 with a
    // 264-point keyboard gives an offset of 436, converted as well.
    if (!shown.contains(fieldFrame.origin))
        qaScrollView_->setContentOffset(
            ui::Point{0, inOwnPoints(*qaScrollView_, fieldFrame.y() + fieldFrame.height() - keyboardHeight)}, true);
}

void VelkoraQuizSuggestQuestionViewController::keyboardWillBeHidden(const foundation::Notification& n) {
    if (!qaScrollView_) return;
    // Uses the keyboard's own animation duration, or the platform default when the notification
    // gives none.
    const double duration =
        n.userInfo[ui::kKeyboardAnimationDurationUserInfoKey].doubleOr(ui::Keyboard::kAnimationDuration);
    // A weak pointer, so the animation does not keep the scroll view alive.
    std::weak_ptr<ui::ScrollView> scroll = qaScrollView_;
    ui::Animator::animate(duration, [scroll] {
        if (auto s = scroll.lock()) {
            s->setContentInset({});
            s->setScrollIndicatorInsets({});
            // The scroll the keyboard needed goes with its inset, never left past the content's end.
            s->setContentOffset(s->clampedOffset(s->contentOffset()));
        }
    });
}

void VelkoraQuizSuggestQuestionViewController::textFieldDidBeginEditing(ui::TextField& field) {
    // Remembered weakly, so keyboardWasShown can scroll this field into view.
    activeField_ = field.sharedAs<ui::View>();
}

void VelkoraQuizSuggestQuestionViewController::textFieldDidEndEditing(ui::TextField&) {
    activeField_.reset();
}

bool VelkoraQuizSuggestQuestionViewController::textFieldShouldReturn(ui::TextField& field) {
    // Return only hides the keyboard; it does not move to the next field.
    field.resignFirstResponder();
    return true;
}

void VelkoraQuizSuggestQuestionViewController::textViewDidBeginEditing(ui::TextView& view) {
    activeField_ = view.sharedAs<ui::View>();
    // The platform's text views announce the start of editing through their delegate only.
    questionEditingBegan(foundation::Notification{});
}

void VelkoraQuizSuggestQuestionViewController::textViewDidEndEditing(ui::TextView&) {
    // Clears the active field, so a later keyboard notification scrolls nothing.
    activeField_.reset();
}

} // namespace velkora
