/*
 * Builds yes/no and OK-only dialogs from an interface file, each inside its own dimmed alert
 * window, and routes their answers to a delegate. The loaders fill the outlets, install the window
 * and set button titles and the OK face. showInViewAtPosition then wires the turn observer, the
 * optional outside-tap recognizer and the keyboard handler, and makes the window key. Every exit
 * passes through close, and a null alertWindow_ marks a closed dialog so later shows and closes do
 * nothing. present, registered with VelkoraPopups when this file's statics initialise, adapts a
 * popup request and its answer callback onto this class.
 */
#include "shell/VelkoraDefaultOKPopupView.h"

#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Touch.h"
#include "platform/ui/UiNotifications.h"
#include "shell/VelkoraAlertWindow.h"
#include "shell/VelkoraWidgetClasses.h"
#include "social/VelkoraPopups.h"

namespace velkora {

namespace {

// Hands a dialog's answer to whoever asked through VelkoraPopups.
class AnswerDelegate final : public VelkoraDefaultOKPopupViewDelegate {
public:
    explicit AnswerDelegate(VelkoraPopups::Answer answer) : answer_(std::move(answer)) {}
    void popupOkTapped() override { answer_(true); }
    void popupCancelTapped() override { answer_(false); }
    // Whoever asked is never left waiting: a question closed without a button is answered Cancel.
    void popupClosedWithoutChoice() override { answer_(false); }

private:
    VelkoraPopups::Answer answer_;
};

// An empty cancelTitle selects the one-button file; otherwise okDestroys picks the destructive
// face for OK.
std::shared_ptr<VelkoraDefaultOKPopupView> present(ui::View* host, const VelkoraPopups::Popup& popup,
                                                   VelkoraPopups::Answer answer) {
    auto view = popup.cancelTitle.empty()
                    ? VelkoraDefaultOKPopupView::initFromNib(popup.okTitle)
                    : VelkoraDefaultOKPopupView::initFromNibCancel(
                          popup.okTitle, popup.cancelTitle,
                          popup.okDestroys ? VelkoraDefaultOKPopupView::OkAnswer::Destructive
                                           : VelkoraDefaultOKPopupView::OkAnswer::Positive);
    if (!view) return nullptr;
    // A popup file without one of its labels still shows what it has.
    if (view->titleLabel()) view->titleLabel()->setText(popup.title);
    if (view->messageLable()) {
        if (popup.messageWraps) view->messageLable()->setNumberOfLines(0);
        view->messageLable()->setText(popup.message);
    }
    // Without an answer no delegate is kept, so the buttons only close the dialog.
    if (answer) view->keepDelegate(std::make_shared<AnswerDelegate>(std::move(answer)));
    view->showInView(host, popup.holdsTouches);
    // Skipped when the dialog is already closed; closing it through its asker goes by
    // closeWithoutChoice, so the answer is Cancel.
    if (popup.askedBy && view->alertWindow()) {
        std::weak_ptr<VelkoraDefaultOKPopupView> weak = view;
        // The callback holds only a weak pointer, so this tie does not keep the dialog alive.
        VelkoraPopups::belongToView(popup.askedBy, std::weak_ptr<const void>(view), [weak](bool) {
            if (auto shown = weak.lock()) shown->closeWithoutChoice();
        });
    }
    return view;
}

// The rooms below the screens ask through VelkoraPopups; whatever links the dialog draws their popups.
[[maybe_unused]] const bool g_presents = (VelkoraPopups::setPresenter(&present), true);

} // namespace

std::shared_ptr<VelkoraDefaultOKPopupView> VelkoraDefaultOKPopupView::initFromNibInternal(const std::string& nibName) {
    auto popup = std::make_shared<VelkoraDefaultOKPopupView>();
    loadInto(popup, nibName);
    return popup;
}

void VelkoraDefaultOKPopupView::loadInto(const std::shared_ptr<VelkoraDefaultOKPopupView>& popup,
                                         const std::string& nibName) {
    // Runs before the file is loaded, so the widget classes are registered by the time it is read.
    registerVelkoraWidgetClasses();
    ui::InterfaceLoader::instance().loadNibNamed(nibName, popup.get());
    popup->alertWindow_ = installInAlertWindow(*popup, popup->toplevelView_, AlertBackdrop::Dimmed);
    // Every dialog built here closes when the device turns (see orientationDidChanged).
    popup->closeOnOrientationChange_ = true;
}

std::shared_ptr<VelkoraDefaultOKPopupView> VelkoraDefaultOKPopupView::initFromNib(const std::string& okTitle) {
    auto popup = initFromNibInternal(kOKInterface);
    popup->setButtonTitles(okTitle, {});
    return popup;
}

std::shared_ptr<VelkoraDefaultOKPopupView>
VelkoraDefaultOKPopupView::initFromNibCancel(const std::string& okTitle, const std::string& cancelTitle,
                                             OkAnswer answer) {
    // The OK/Cancel file gets both titles first, then the face that marks OK as positive or
    // destructive.
    auto popup = initWithCustomNib(kOKCancelInterface, okTitle, cancelTitle);
    popup->setOkAnswer(answer);
    return popup;
}

void VelkoraDefaultOKPopupView::setOkAnswer(OkAnswer answer) {
    if (!okButton_) return;
    // An image that fails to load leaves the background the file gave the button.
    auto face = ui::Image::named(answer == OkAnswer::Positive ? kPositiveFace : kDestructiveFace);
    if (face) okButton_->setBackgroundImage(face, ui::ControlStateNormal);
}

std::shared_ptr<VelkoraDefaultOKPopupView>
VelkoraDefaultOKPopupView::initWithCustomNib(const std::string& nibName, const std::string& okTitle,
                                             const std::string& cancelTitle) {
    auto popup = initFromNibInternal(nibName);
    popup->setButtonTitles(okTitle, cancelTitle);
    return popup;
}

VelkoraDefaultOKPopupView::~VelkoraDefaultOKPopupView() = default;

void VelkoraDefaultOKPopupView::setButtonTitles(const std::string& okTitle, const std::string& cancelTitle) {
    // Null outlets are skipped, so a file without a Cancel button takes an empty cancel title
    // harmlessly; the highlighted title matches so a pressed button keeps its text.
    for (auto& [button, title] : {std::pair{okButton_, okTitle}, std::pair{cancelButton_, cancelTitle}}) {
        if (!button) continue;
        button->setTitle(title, ui::ControlStateNormal);
        button->setTitle(title, ui::ControlStateHighlighted);
    }
}

void VelkoraDefaultOKPopupView::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("toplevelView", toplevelView_);
    bindings.outlet("titleLabel", titleLabel_);
    bindings.outlet("messageLable", messageLable_);
    bindings.outlet("okButton", okButton_);
    bindings.outlet("cancelButton", cancelButton_);
    bindings.outlet("closeButton", closeButton_);
    bindings.action("okTapped:", this, &VelkoraDefaultOKPopupView::okTapped);
    bindings.action("cancelTapped:", this, &VelkoraDefaultOKPopupView::cancelTapped);
    bindings.action("closeTapped:", this, &VelkoraDefaultOKPopupView::closeTapped);
}

// Without a body the size is zero, so the origin lands on the centre point itself.
void VelkoraDefaultOKPopupView::showInView(ui::View* view, bool disableTouchesOutside) {
    ui::Size size = toplevelView_ ? toplevelView_->frame().size : ui::Size{};
    showInViewAtPosition(view, centredOrigin(view, size, "Popup"), disableTouchesOutside);
}

void VelkoraDefaultOKPopupView::showInViewAtPosition(ui::View* view, ui::Point position,
                                                     bool disableTouchesOutside) {
    // A dialog already closed has no window to show in, so showing it again does nothing.
    if (!alertWindow_) return; // closed already
    std::weak_ptr<VelkoraDefaultOKPopupView> weak = sharedAs<VelkoraDefaultOKPopupView>();
    // Any earlier tie made through VelkoraPopups is dropped before a new one is made for this
    // show.
    VelkoraPopups::forget(this);
    // A window is no screen to belong to; a plain view makes the dialog go with that screen.
    if (view && !dynamic_cast<ui::Window*>(view)) belongTo(view);
    // The observer captures a weak pointer so it never keeps the dialog alive.
    orientationObserver_ = foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification,
                                                            nullptr, [weak](const foundation::Notification& n) {
                                                                if (auto self = weak.lock())
                                                                    self->orientationDidChanged(n);
                                                            });
    // The frame is set with no transform, so position is the plain origin; updateOrientation
    // rotates afterwards.
    setTransform({});
    setFrame({position, frame().size});
    updateOrientation();
    // The old recognizer is removed first so repeated shows do not stack handlers; a dialog that
    // holds touches outside gets none, and outside taps do nothing.
    if (!disableTouchesOutside) {
        removeGestureHandler();
        auto self = sharedAs<VelkoraDefaultOKPopupView>();
        gestureHandler_ = std::make_shared<ui::TapGestureRecognizer>();
        gestureHandler_->addTarget(self, &VelkoraDefaultOKPopupView::handleTouchesOutside);
        // As its own delegate, the dialog keeps touches on the body away from this recognizer.
        gestureHandler_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
        alertWindow_->addGestureRecognizer(gestureHandler_);
    }
    // Return presses OK; Escape presses the close mark where the body has one (its Cancel is an answer
    // then), else Cancel, or OK on a dialog with no other button: as a tap on it.
    ui::KeyCommands::setDismissHandler(*this, [weak](bool confirm) {
        // Answering false lets the key go elsewhere once the dialog is gone or hidden.
        auto self = weak.lock();
        if (!self || !self->alertWindow_ || self->alertWindow_->isHidden()) return false;
        auto usable = [](const std::shared_ptr<ui::Button>& b) {
            return b && !b->isHidden() && b->isEnabled() && b->window() != nullptr;
        };
        // Example: Escape with a visible close mark presses it; without one it presses Cancel;
        // with neither it presses OK. Return always tries OK.
        const auto& dismiss = usable(self->closeButton_) ? self->closeButton_ : self->cancelButton_;
        const auto& button = !confirm && usable(dismiss) ? dismiss : self->okButton_;
        // A hidden, disabled or windowless button is not pressed, and the key is not consumed.
        if (!usable(button)) return false;
        // Runs the action bound in registerInterfaceBindings, exactly as a tap does.
        button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        return true;
    });
    // Made key, unlike a passing notice, so the keyboard handler receives keys.
    alertWindow_->makeKeyAndVisible();
}

// Shown over the key window, else the owner's window, else the owner; then tied to the owner
// itself, since a window target makes no tie.
void VelkoraDefaultOKPopupView::showInWindowFor(ui::View* owner, bool disableTouchesOutside) {
    ui::View* window = ui::Application::instance().keyWindow();
    if (!window && owner) window = owner->window();
    if (!window) window = owner;
    showInView(window, disableTouchesOutside);
    if (owner && alertWindow_) belongTo(owner);
}

void VelkoraDefaultOKPopupView::belongTo(ui::View* owner) {
    std::weak_ptr<VelkoraDefaultOKPopupView> weak = sharedAs<VelkoraDefaultOKPopupView>();
    // The flag picks closeWithoutChoice, which tells the delegate Cancel, or a silent close.
    VelkoraPopups::belongToView(owner, std::weak_ptr<const void>(weak), [weak](bool withoutChoice) {
        if (auto self = weak.lock()) withoutChoice ? self->closeWithoutChoice() : self->close();
    });
}

// Counts dialogs that sit directly in a visible window; a released dialog's window is hidden, so
// it no longer counts.
size_t VelkoraDefaultOKPopupView::dialogsOnShow() {
    size_t n = 0;
    for (const auto& window : ui::Application::instance().windows())
        if (window && !window->isHidden())
            for (const auto& v : window->subviews())
                if (dynamic_cast<const VelkoraDefaultOKPopupView*>(v.get())) ++n;
    return n;
}

void VelkoraDefaultOKPopupView::okTapped(ui::Control* /*sender*/) {
    // The delegate may drop the last reference to whatever shows the dialog; the dialog stays alive until
    // this handler is done with it.
    auto self = sharedAs<VelkoraDefaultOKPopupView>();
    // The delegate is told before close, and close never calls it, so each tap answers exactly
    // once.
    if (auto d = delegate_.lock()) d->popupOkTapped();
    close();
}

void VelkoraDefaultOKPopupView::cancelTapped(ui::Control* /*sender*/) {
    auto self = sharedAs<VelkoraDefaultOKPopupView>();
    if (auto d = delegate_.lock()) d->popupCancelTapped();
    close();
}

// The close mark counts as no choice, so an AnswerDelegate answers false.
void VelkoraDefaultOKPopupView::closeTapped(ui::Control* /*sender*/) {
    closeWithoutChoice();
}

void VelkoraDefaultOKPopupView::removeGestureHandler() {
    if (!gestureHandler_) return;
    if (auto* view = gestureHandler_->view()) view->removeGestureRecognizer(gestureHandler_.get());
    gestureHandler_.reset();
}

void VelkoraDefaultOKPopupView::close() {
    // self keeps the dialog alive while releaseAlertWindow drops the window, which may hold the
    // last reference to it.
    auto self = sharedAs<VelkoraDefaultOKPopupView>();
    VelkoraPopups::forget(this);
    removeGestureHandler();
    orientationObserver_.reset();
    releaseAlertWindow(*this, alertWindow_);
}

void VelkoraDefaultOKPopupView::closeWithoutChoice() {
    if (!alertWindow_) return; // closed already: the owner has had its answer
    auto self = sharedAs<VelkoraDefaultOKPopupView>();
    // The delegate hears first; close then clears alertWindow_, so a second call returns at the
    // guard.
    if (auto d = delegate_.lock()) d->popupClosedWithoutChoice();
    close();
}

bool VelkoraDefaultOKPopupView::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& /*recognizer*/,
                                                                    ui::Touch& touch) {
    // Without a body every touch reaches the recognizer, so any tap closes the dialog.
    if (!toplevelView_) return true;
    // Touches on the body belong to its buttons.
    ui::View* touched = touch.view();
    // Touches anywhere in the body's subtree are refused, leaving them to its buttons.
    return !(touched && touched->isDescendantOfView(toplevelView_.get()));
}

void VelkoraDefaultOKPopupView::handleTouchesOutside(ui::GestureRecognizer& recognizer) {
    // Only a completed tap counts, not its earlier states.
    if (recognizer.state() != ui::GestureRecognizerState::Recognized) return;
    // The location is taken in body coordinates: for a 280×150 body, a tap at (300, 40) is outside
    // its bounds and closes the dialog.
    if (!toplevelView_ || !toplevelView_->bounds().contains(recognizer.locationInView(toplevelView_.get())))
        closeWithoutChoice();
}

// Portrait and unknown orientations keep angle 0; the others rotate by a half or a quarter turn.
void VelkoraDefaultOKPopupView::updateOrientation() {
    double angle = 0;
    switch (ui::Application::instance().statusBarOrientation()) {
    case ui::InterfaceOrientationPortraitUpsideDown:
        angle = M_PI;
        break;
    case ui::InterfaceOrientationLandscapeRight:
        angle = M_PI / 2;
        break;
    case ui::InterfaceOrientationLandscapeLeft:
        angle = -M_PI / 2;
        break;
    default:
        break;
    }
    setTransform(ui::AffineTransform::rotation(angle));
}

void VelkoraDefaultOKPopupView::orientationDidChanged(const foundation::Notification& /*notification*/) {
    // Held because closeWithoutChoice may release the last reference during this handler.
    auto self = sharedAs<VelkoraDefaultOKPopupView>();
    updateOrientation();
    // loadInto always sets the flag, so a turn first rotates the dialog and then closes it with a
    // Cancel answer.
    if (closeOnOrientationChange_) closeWithoutChoice();
}

} // namespace velkora
