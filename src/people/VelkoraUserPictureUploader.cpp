/*
 * Lets the user take or choose a picture, then crops and scales it to a square of the upload side
 * and sends it to the service, with a spinner centred on the picture view. Each upload gets a
 * number from a counter, and replies are dropped unless they belong to the latest one. A
 * successful reply stores the address and asks the lazy picture view to load it. The view's finish
 * callback, wired in create, then stops the spinner and detaches this object as the view's
 * delegate. A failure stops the spinner and explains itself only while the screen's view is still
 * in a window.
 */
#include "people/VelkoraUserPictureUploader.h"

#include "data/VelkoraUtils.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ViewController.h"
#include "server/VelkoraServerApi.h"
#include "shell/VelkoraAccountScreenSupport.h"
#include "shell/VelkoraPictureTaker.h"
#include "shell/VelkoraSendFailures.h"

namespace velkora {

using foundation::Log;

std::shared_ptr<VelkoraUserPictureUploader> VelkoraUserPictureUploader::create(ui::ActivityIndicatorViewStyle style) {
    // The constructor is private, so the object is made with new inside a shared_ptr;
    // shared_from_this in pictureTaken needs this ownership to exist first.
    auto uploader = std::shared_ptr<VelkoraUserPictureUploader>(new VelkoraUserPictureUploader(style));
    VelkoraUserPictureUploader* raw = uploader.get();
    // Captures a raw pointer, not a shared one: a lambda stored in the object that held its own
    // shared_ptr would keep the object alive forever.
    uploader->VelkoraLazyImageDelegate::imageDidFinish = [raw](VelkoraLazyImageView&) { raw->imageShown(); };
    return uploader;
}

VelkoraUserPictureUploader::~VelkoraUserPictureUploader() {
    // A late reply reaches nobody, so nothing of this upload may wait for it on the screen.
    VelkoraServerApi::clearUserDelegate(this);
    if (activityIndicator_) {
        activityIndicator_->stopAnimating();
        activityIndicator_->removeFromSuperview();
    }
    if (auto view = pictureView_.lock()) view->setDelegate({});
}

bool VelkoraUserPictureUploader::startTaking(const std::shared_ptr<ui::ViewController>& screen,
                                             const std::shared_ptr<VelkoraPictureTakerDelegate>& delegate,
                                             ui::View* tapped) {
    pictureTaker_ = VelkoraPictureTaker::create();
    // A null screen, or a taker that cannot start, falls through to the log line and false.
    if (screen && pictureTaker_->startCameraControllerFromViewController(screen, delegate,
                                                                        screen->viewIfLoaded().get(), tapped))
        return true;
    Log::line("Velkora - Can not take user picture");
    return false;
}

bool VelkoraUserPictureUploader::pictureTaken(const std::shared_ptr<ui::Image>& image, ui::View& screenView,
                                              const std::shared_ptr<VelkoraLazyImageView>& pictureView) {
    if (!image) return false;
    std::optional<ui::Point> centre;
    if (pictureView && pictureView->superview()) {
        const ui::Rect frame = pictureView->frame();
        // The picture view's centre is converted into the screen view's coordinates and moved 3
        // points up and left; a frame of (10, 20, 60, 60) gives a midpoint of (40, 50), which
        // places the spinner at (37, 47) before conversion.
        ui::Point c = pictureView->superview()->convertPointToView({frame.midX(), frame.midY()}, &screenView);
        centre = ui::Point{c.x - 3, c.y - 3};
    }
    // The earlier spinner is removed, so repeated picks never stack spinners.
    if (activityIndicator_) activityIndicator_->removeFromSuperview();
    activityIndicator_ = account::startIndicator(screenView, indicatorStyle_, centre);
    pictureView_ = pictureView;
    screenView_ = screenView.sharedView();
    // Registered weakly, so the picture view does not keep the uploader alive.
    if (pictureView) pictureView->setDelegate(std::weak_ptr<VelkoraLazyImageDelegate>(shared_from_this()));
    auto square = VelkoraUtils::scaleAndCropImage(image, kUploadSide);
    // A picture chosen while an earlier one is still on its way replaces it: only the reply of the one
    // chosen last changes or tells anything.
    const uint64_t upload = ++uploadsStarted_;
    VelkoraUserPictureUploader* self = this;
    VelkoraServerApi::uploadUserImage(
        VelkoraCallback::make(
            shared_from_this(),
            [self, upload](const foundation::Value& address) {
                // With two picks the counter reaches 2, so the first reply compares 1 with 2 and
                // is ignored.
                if (upload == self->uploadsStarted_) self->pictureUploaded(address);
            },
            [self, upload](const foundation::ErrorPtr& error) {
                if (upload == self->uploadsStarted_) self->pictureUploadFailed(error);
            }),
        square);
    return true;
}

void VelkoraUserPictureUploader::pictureUploaded(const foundation::Value& address) {
    const std::string* text = address.asString();
    // A reply that is not a string changes nothing, and the spinner keeps running.
    if (!text) return;
    uploadedImageUrl_ = *text;
    if (auto view = pictureView_.lock()) view->getImage(*text);
}

void VelkoraUserPictureUploader::pictureUploadFailed(const foundation::ErrorPtr& error) {
    Log::line("Velkora (E) - Failed uploading User Picture");
    if (activityIndicator_) activityIndicator_->stopAnimating();
    // The person chose a picture and sees the old one stay: they are told why. A screen the host took
    // away tells nothing over the host's own.
    auto screen = screenView_.lock();
    if (screen && screen->window()) showReasonPopup(screen.get(), pictureNotChangedTitle(), pictureNotChangedReason(error));
}

void VelkoraUserPictureUploader::imageShown() {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    // Detached so that later image loads of the same view do not call imageShown again.
    if (auto view = pictureView_.lock()) view->setDelegate({});
}

} // namespace velkora
