#include "shell/VelkoraPictureTaker.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraEmptyStateView.h"
#include "social/VelkoraPopups.h"

namespace velkora {

using foundation::Log;

VelkoraPictureTaker::~VelkoraPictureTaker() {
    if (actionSheet_) actionSheet_->setDelegate({});
    if (popover_) {
        popover_->setDelegate({});
        popover_->dismissPopoverAnimated(false);
        popover_.reset();
    }
    // A picker left presented would stay over the host's screens with no one to hear its answer.
    closePicker();
}

bool VelkoraPictureTaker::record(const std::shared_ptr<ui::ViewController>& controller,
                                 const std::shared_ptr<VelkoraPictureTakerDelegate>& delegate) {
    if (!controller || !delegate) return false;
    controller_ = controller;
    delegate_ = delegate;
    return true;
}

bool VelkoraPictureTaker::startCameraControllerFromViewController(
    const std::shared_ptr<ui::ViewController>& controller, const std::shared_ptr<VelkoraPictureTakerDelegate>& delegate,
    ui::View* view, ui::View* anchor) {
    if (!record(controller, delegate)) return false;
    anchor_ = anchor ? anchor->sharedView() : nullptr;
    if (actionSheet_) actionSheet_->setDelegate({});
    actionSheet_ = ui::ActionSheet::create(
        "", weak_from_this(), std::nullopt, std::nullopt,
        {"Camera", "Saved Photos Album", foundation::Bundle::main().localizedString("velkora_text_cancel_button")});
    actionSheet_->setCancelButtonIndex(kCancelButton);
    auto sheet = actionSheet_;
    // Shown before the call returns, from whichever thread asked. It belongs to the screen that asked:
    // when that screen goes, the sheet goes with no choice made.
    foundation::RunLoop::main().postAndWait([sheet, view] { VelkoraPopups::showSheetIn(sheet, view); });
    return true;
}

bool VelkoraPictureTaker::startCameraControllerFromViewController(
    const std::shared_ptr<ui::ViewController>& controller, const std::shared_ptr<VelkoraPictureTakerDelegate>& delegate,
    int sourceType) {
    if (!record(controller, delegate)) return false;
    anchor_.reset();
    return presentCameraUI(sourceType);
}

void VelkoraPictureTaker::clickedButtonAtIndex(ui::ActionSheet&, int index) {
    if (index == kCancelButton) return;
    const int source = index == kCameraButton ? ui::ImagePickerControllerSourceTypeCamera
                                              : ui::ImagePickerControllerSourceTypeSavedPhotosAlbum;
    if (presentCameraUI(source) || ui::ImagePickerController::isSourceTypeAvailable(source)) return;
    // The person chose a source this device lacks: they read why nothing opened, and what they can do.
    const std::string why = foundation::Bundle::main().localizedString(
        source == ui::ImagePickerControllerSourceTypeCamera ? "velkora_text_no_camera_message"
                                                            : "velkora_text_no_photo_album_message");
    auto toast = VelkoraDefaultNotificationPopupView::initFromNib(why);
    if (!toast) return;
    if (auto controller = controller_.lock(); controller && controller->viewIfLoaded())
        toast->showInWindowFor(controller->viewIfLoaded().get());
    else
        toast->showInView(ui::Application::instance().keyWindow());
}

bool VelkoraPictureTaker::presentCameraUI(int sourceType) {
    auto controller = controller_.lock();
    if (!controller) return false;
    // A picker told of a source it lacks would quietly show another one instead.
    if (!ui::ImagePickerController::isSourceTypeAvailable(sourceType)) {
        Log::line("Velkora (W) - The picture source %d is not available on this device", sourceType);
        return false;
    }
    closePicker();
    picker_ = ui::ImagePickerController::create();
    picker_->setSourceType(sourceType);
    if (auto imageType = VelkoraDynamicFrameworkLoader::loadStringConstant("kUTTypeImage", "MobileCoreServices"))
        picker_->setMediaTypes({*imageType});
    else
        Log::line("Velkora (W) - MobileCoreServices is missing: the picker keeps its own media types");
    picker_->setAllowsEditing(false);
    picker_->setDelegate(weak_from_this());
    // An album the device keeps from this application says so on the card the kit's empty screens use.
    picker_->setPhotoAccessRefusedView([](const ui::Rect& area) {
        auto place = ui::View::create(area);
        place->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        auto card = VelkoraEmptyStateView::create();
        place->addSubview(card);
        card->showMessage(foundation::Bundle::main().localizedString("velkora_text_photos_refused_message"));
        return place;
    });

    // Either way it belongs to the screen's view and goes with the screen, as a cancel would.
    auto view = controller->view();
    std::weak_ptr<VelkoraPictureTaker> weak = weak_from_this();
    auto close = [weak](bool) {
        if (auto self = weak.lock()) self->closePicker();
    };
    if (ui::Device::current().isPad()) {
        popover_ = ui::PopoverController::create(picker_);
        popover_->setDelegate(weak_from_this());
        // From what the person tapped while it still shows on the screen's window; else from the screen.
        auto anchor = anchor_.lock();
        const bool anchored = anchor && !anchor->isHidden() && anchor->window() && anchor->window() == view->window();
        ui::View* from = anchored ? anchor.get() : view.get();
        popover_->presentPopoverFromRect(from->bounds(), from, ui::PopoverArrowDirectionAny, true);
        VelkoraPopups::belongToView(view.get(), std::weak_ptr<const void>(popover_), close);
    } else {
        controller->presentViewController(picker_, true);
        VelkoraPopups::belongToView(view.get(), std::weak_ptr<const void>(picker_), close);
    }
    return true;
}

void VelkoraPictureTaker::imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                                             const foundation::Value& info) {
    // Kept: the delegate may start another request, which replaces the picker.
    auto keep = picker_;
    std::shared_ptr<ui::Image> image;
    if (const foundation::Value* original = info.get(ui::kImagePickerControllerOriginalImage))
        image = original->asObject<ui::Image>();
    if (auto delegate = delegate_.lock(); delegate && image) delegate->pictureTaken(image);
    if (image && picker.sourceType() == ui::ImagePickerControllerSourceTypeCamera)
        ui::imageWriteToSavedPhotosAlbum(image);
    if (picker_.get() == &picker) closePicker();
}

void VelkoraPictureTaker::imagePickerControllerDidCancel(ui::ImagePickerController& picker) {
    if (picker_.get() == &picker) closePicker();
}

void VelkoraPictureTaker::popoverControllerDidDismissPopover(ui::PopoverController& popover) {
    if (popover_.get() != &popover) return;
    popover_.reset();
    picker_.reset();
}

void VelkoraPictureTaker::closePicker() {
    if (popover_) {
        popover_->dismissPopoverAnimated(true);
        popover_.reset();
    } else if (picker_ && picker_->presentingViewController()) {
        picker_->dismissViewController(true);
    }
    picker_.reset();
}

} // namespace velkora
