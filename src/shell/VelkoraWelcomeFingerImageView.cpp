/*
 * Builds the first-run finger hint from one of two interface files, keeps it hidden until shown,
 * and closes it on a tap on itself, a swipe of the sidebar's activation gesture, or a timer. The
 * loaded top-level subview is wrapped by this view, which takes its frame; showWithTimeout unhides
 * it, puts the view on the key window, follows orientation changes and schedules the close.
 * closeNotification and the destructor both detach the timer and the pan target, so either path
 * leaves nothing pointing at the view.
 */
#include "shell/VelkoraWelcomeFingerImageView.h"

#include "platform/ui/UiNotifications.h"

#include <cmath>

#include "platform/ui/Application.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraActivationGesturesHandler.h"
#include "shell/VelkoraSidebarClasses.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

std::shared_ptr<VelkoraWelcomeFingerImageView> VelkoraWelcomeFingerImageView::initFromNibAsLandscape(bool landscape) {
    registerSidebarClasses();
    auto finger = std::make_shared<VelkoraWelcomeFingerImageView>();
    ui::InterfaceLoader::instance().loadNibNamed(landscape ? kLandscapeInterface : kInterface, finger.get());
    // The hint takes the frame the interface file gave its top-level subview, and that subview
    // stays hidden until showWithTimeout unhides it.
    if (auto& top = finger->toplevelSubview_) {
        finger->setFrame(top->frame());
        top->setHidden(true);
        finger->addSubview(top);
    }
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(finger, &VelkoraWelcomeFingerImageView::handleTapEvents);
    finger->addGestureRecognizer(tap);

    auto gestures = VelkoraActivationGesturesHandler::current();
    // With no gesture handler leftMenu is false, so the left-swipe image shows and the right one
    // hides; a left menu shows the right-swipe image instead.
    bool leftMenu = gestures && gestures->leftMenu();
    if (finger->swipeLeftImageView_) finger->swipeLeftImageView_->setHidden(leftMenu);
    if (finger->swipeRightImageView_) finger->swipeRightImageView_->setHidden(!leftMenu);
    auto& customizer = VelkoraStyleSheetCustomizer::instance();
    customizer.customizeWelcomeFingerSwipeLeftImageView(finger->swipeLeftImageView_.get(), kSidebarStyleScreen);
    customizer.customizeWelcomeFingerSwipeRightImageView(finger->swipeRightImageView_.get(), kSidebarStyleScreen);

    // The user's first swipe anywhere closes the hint too.
    if (gestures && gestures->recognizer()) {
        // The recognizer is held weakly and the target id kept, so closing or destroying the hint
        // removes exactly this target and nothing else the recognizer serves.
        finger->panRecognizer_ = gestures->recognizer();
        finger->panTarget_ = gestures->recognizer()->addTarget(finger, &VelkoraWelcomeFingerImageView::handleTapEvents);
    }
    return finger;
}

VelkoraWelcomeFingerImageView::~VelkoraWelcomeFingerImageView() {
    if (auto pan = panRecognizer_.lock()) pan->removeTarget(panTarget_);
    if (timer_) timer_->invalidate();
}

void VelkoraWelcomeFingerImageView::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("toplevelSubview", toplevelSubview_);
    bindings.outlet("swipeLeftImageView", swipeLeftImageView_);
    bindings.outlet("swipeRightImageView", swipeRightImageView_);
}

void VelkoraWelcomeFingerImageView::showWithTimeout(double seconds) {
    updateOrientation();
    if (toplevelSubview_) toplevelSubview_->setHidden(false);
    // With no key window the view is shown nowhere, yet the observer and the timer below are still
    // set up.
    if (auto key = ui::Application::instance().keyWindowShared()) key->addSubview(sharedView());
    // Captured weakly so that neither the orientation observer nor the timer keeps the hint alive
    // once it has left the window.
    std::weak_ptr<VelkoraWelcomeFingerImageView> weak = sharedAs<VelkoraWelcomeFingerImageView>();
    orientationObserver_ = foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification,
                                                            nullptr, [weak](const foundation::Notification&) {
                                                                if (auto self = weak.lock()) self->updateOrientation();
                                                            });
    timer_ = foundation::Timer::scheduled(seconds, false, [weak](foundation::Timer&) {
        if (auto self = weak.lock()) self->closeNotification();
    });
}

void VelkoraWelcomeFingerImageView::handleTapEvents(ui::GestureRecognizer& /*recognizer*/) {
    closeNotification();
}

void VelkoraWelcomeFingerImageView::closeNotification() {
    // Holds a reference so that removeFromSuperview cannot drop the last owner while this method
    // is still running.
    auto self = sharedView();
    if (timer_) timer_->invalidate();
    // Gone from the window, the hint has no more use for the swipe that closes it.
    if (auto pan = panRecognizer_.lock()) pan->removeTarget(panTarget_);
    panRecognizer_.reset();
    // Replacing the observer with an empty one ends the orientation updates.
    orientationObserver_ = foundation::NotificationObserver();
    removeFromSuperview();
}

void VelkoraWelcomeFingerImageView::updateOrientation() {
    ui::Rect bounds = ui::Screen::main().bounds();
    int o = ui::Application::instance().statusBarOrientation();
    // The drawing covers the screen upright in portrait; turned, it keeps the frame its file gave it.
    if (toplevelSubview_ && (o == ui::InterfaceOrientationPortrait || o == ui::InterfaceOrientationPortraitUpsideDown))
        toplevelSubview_->setFrame(bounds);
    double angle = rotationForStatusBarOrientation(o);
    // The rotation for the current orientation is set before the frame, so the frame is laid over
    // the screen's bounds as the view is turned.
    setTransform(ui::AffineTransform::rotation(angle));
    setFrame(bounds);
}

} // namespace velkora
