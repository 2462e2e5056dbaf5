/*
 * Presents a picker that lets a person choose a picture from the device service's album or take
 * one from its camera shots, and hands the result to a weakly held delegate. loadView builds one
 * of three bodies under a common bar, chosen by source type and access: a camera frame with a
 * shutter, a refusal message, or a scrolling grid of thumbnails. pickPhotoAtIndex, shoot and
 * cancel each end the picker by setting finished_, after which further picks, shots and cancels do
 * nothing. imageWriteToSavedPhotosAlbum adds a PNG to the same album once access is granted.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/services/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComposeSheet.h"
#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace velkora::ui {

namespace {

constexpr double kBarHeight = 44;
// The colour of the bar buttons' titles.
const Color kTint = Color::fromHex("#1E6FD9");

// Null for data that is neither PNG nor JPEG or fails to decode.
std::shared_ptr<Image> decode(const std::string& data) {
    return Image::fromData(std::string_view(data));
}

// What the camera sees when nobody set the next shot: a plain frame of its own.
std::shared_ptr<Image> plainShot() {
    auto ctx = GraphicsContext::bitmap({640, 480});
    ctx->setFillColor(Color::fromHex("#5A7D9A"));
    ctx->fillRect({0, 0, 640, 480});
    ctx->setFillColor(Color::fromHex("#E8D8A8"));
    ctx->fillRect({0, 320, 640, 160});
    return ctx->makeImage();
}

// The album's square thumbnail: the picture scaled to fill the square, its middle kept.
std::shared_ptr<Image> thumbnailOf(const std::shared_ptr<Image>& picture, double side) {
    auto ctx = GraphicsContext::bitmap({side, side}, 2.0);
    ctx->setFillColor(Color::fromHex("#E5E5EA"));
    ctx->fillRect({0, 0, side, side});
    if (picture && picture->size().width > 0 && picture->size().height > 0) {
        Size size = picture->size();
        double scale = std::max(side / size.width, side / size.height);
        double w = size.width * scale, h = size.height * scale;
        ctx->clipToRect({0, 0, side, side});
        ctx->drawImage(*picture, Rect{(side - w) / 2, (side - h) / 2, w, h});
    }
    return ctx->makeImage();
}

// A custom button with the tint colour and a 16-point system font for its title.
std::shared_ptr<Button> barButton(const std::string& title, const Rect& frame) {
    auto b = Button::create(ButtonType::Custom, frame);
    b->setTitle(title);
    b->setTitleColor(kTint);
    b->titleLabel()->setFont(Font::systemFont(16));
    return b;
}

} // namespace

// The camera follows the device profile; both library sources are always available, any other
// value never.
bool ImagePickerController::isSourceTypeAvailable(int sourceType) {
    switch (sourceType) {
    case ImagePickerControllerSourceTypeCamera:
        return services::Device::instance().profile().cameraAvailable;
    case ImagePickerControllerSourceTypePhotoLibrary:
    case ImagePickerControllerSourceTypeSavedPhotosAlbum:
        return true;
    default:
        return false;
    }
}

// An unavailable source is logged and the current source type is kept.
void ImagePickerController::setSourceType(int sourceType) {
    if (!isSourceTypeAvailable(sourceType)) {
        foundation::Log::line("Velkora (W) - Source type %d is not available on this device", sourceType);
        return;
    }
    sourceType_ = sourceType;
}

// Reports zero while access is refused, whatever the album holds.
size_t ImagePickerController::albumCount() const {
    return isPhotoAccessRefused() ? 0 : services::Device::instance().album().size();
}

// Besides Denied and Restricted, an undecided status counts as refused when the prompt policy for
// photos is to refuse.
bool ImagePickerController::isPhotoAccessRefused() {
    auto& device = services::Device::instance();
    const auto status = device.authorizationStatus(services::Prompt::Photos);
    return status == services::AuthorizationStatus::Denied || status == services::AuthorizationStatus::Restricted ||
           (status == services::AuthorizationStatus::NotDetermined &&
            device.promptPolicy(services::Prompt::Photos) == services::PromptPolicy::Refuse);
}

void ImagePickerController::loadView() {
    Rect screen = Screen::main().bounds();
    // A tablet shows the picker in a popover: it is laid out at the popover's size, which it asks for. Laid
    // out for the whole screen, its title, its Cancel and its pictures lay beyond the popover's edges.
    if (Device::current().userInterfaceIdiom() == UserInterfaceIdiom::Pad) {
        // An album of a few pictures asks for no more than their rows: the popover is not left mostly empty.
        double height = 560;
        if (sourceType_ != ImagePickerControllerSourceTypeCamera && !isPhotoAccessRefused()) {
            const size_t count = services::Device::instance().album().size();
            if (count > 0) {
                // Five equal gaps around four thumbnails in 320 points. Five pictures make 2 rows,
                // so the height is the bar plus a gap plus two thumbnail-and-gap steps, capped at
                // 560.
                const double gap = (320 - 4 * kThumbnailSide) / 5;
                const double rows = std::ceil(static_cast<double>(count) / 4);
                height = std::min(height, kBarHeight + gap + rows * (kThumbnailSide + gap));
            }
        }
        setContentSizeForViewInPopover({320, height});
        // The layout below then uses 320 points of width and this height, no taller than the
        // screen.
        screen = {0, 0, 320, std::min(height, screen.size.height)};
    }
    double width = screen.size.width;
    bool camera = sourceType_ == ImagePickerControllerSourceTypeCamera;
    auto root = View::create(screen);
    root->setBackgroundColor(camera ? Color::black() : Color::whiteColor());
    // The targets and actions below need a shared pointer to this controller, so it must already
    // be owned by a std::shared_ptr when loadView runs.
    auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());

    // Full screen, the bar's colour runs up under the status bar and its title and Cancel start below it;
    // a popover has no status bar over it.
    const bool inPopover = Device::current().userInterfaceIdiom() == UserInterfaceIdiom::Pad;
    const double top = inPopover ? 0 : presentedSheetBarTop();
    const double barBottom = top + kBarHeight;
    auto bar = View::create({0, 0, width, barBottom});
    bar->setBackgroundColor(camera ? Color::fromHex("#1C1C1E") : Color::fromHex("#F2F2F5"));
    auto title = Label::create({80, top, width - 160, kBarHeight});
    title->setText(camera ? "Camera" : "Saved Photos");
    title->setFont(Font::boldSystemFont(17));
    title->setTextColor(camera ? Color::whiteColor() : Color::black());
    title->setTextAlignment(TextAlignment::Center);
    bar->addSubview(title);
    auto cancelButton = barButton("Cancel", {width - 84, top, 80, kBarHeight});
    cancelButton->addTarget(self, &ImagePickerController::cancelPressed, ControlEventTouchUpInside);
    bar->addSubview(cancelButton);
    root->addSubview(bar);

    if (camera) {
        // The camera frame is 4:3 upright: on a 320-point width it is about 426.7 points tall, and
        // the 64-point round shutter sits centred 12 points below it.
        auto frame = View::create({0, barBottom, width, width * 4 / 3});
        frame->setBackgroundColor(Color::fromHex("#2C2C2E"));
        frame->layer().setBorderWidth(1);
        frame->layer().setBorderColor(Color::fromHex("#8E8E93"));
        root->addSubview(frame);
        double shutterTop = barBottom + width * 4 / 3 + 12;
        auto shutter = Button::create(ButtonType::Custom, {width / 2 - 32, shutterTop, 64, 64});
        shutter->setBackgroundColor(Color::whiteColor());
        shutter->layer().setCornerRadius(32);
        shutter->layer().setBorderWidth(4);
        shutter->layer().setBorderColor(Color::fromHex("#8E8E93"));
        shutter->addTarget(self, &ImagePickerController::shutterPressed, ControlEventTouchUpInside);
        root->addSubview(shutter);
    } else if (isPhotoAccessRefused()) {
        // Neither a grid nor "No Photos": the album may hold pictures the person is kept from.
        const Rect area{0, barBottom, width, screen.size.height - barBottom};
        // A maker set on the controller may build the view for the area under the bar; without
        // one, or when it returns null, a plain label explains the refusal.
        std::shared_ptr<View> refused = refusedViewMaker_ ? refusedViewMaker_(area) : nullptr;
        if (!refused) {
            auto line = Label::create({20, barBottom + 40, width - 40, 60});
            line->setText("This app has no access to your photos. Allow it in the device's settings.");
            line->setNumberOfLines(0);
            line->setTextAlignment(TextAlignment::Center);
            line->setTextColor(Color::fromHex("#8E8E93"));
            refused = line;
        }
        root->addSubview(refused);
    } else {
        // Four pictures a row, square thumbnails with a small gap, as the album shows them; each one a
        // button that picks its picture, in a grid that scrolls when the album is longer than the screen.
        double gap = (width - 4 * kThumbnailSide) / 5;
        auto album = services::Device::instance().album();
        auto grid = ScrollView::create({0, barBottom, width, screen.size.height - barBottom});
        grid->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        grid->setAlwaysBounceVertical(true);
        std::weak_ptr<ImagePickerController> weak = self;
        for (size_t i = 0; i < album.size(); ++i) {
            // Thumbnail i sits in column i % 4 and row i / 4: the sixth picture, i = 5, lands in
            // column 1 of row 1.
            auto thumbnail = Button::create(ButtonType::Custom, {gap + static_cast<double>(i % 4) * (kThumbnailSide + gap),
                                                                 gap + static_cast<double>(i / 4) * (kThumbnailSide + gap),
                                                                 kThumbnailSide, kThumbnailSide});
            // Every album picture is decoded here to draw its thumbnail; one that fails to decode
            // gets the plain grey square.
            thumbnail->setImage(thumbnailOf(decode(album[i].data), kThumbnailSide));
            // The action holds the picker weakly and captures its own index, so each button picks
            // its own picture and a tap after the picker is gone does nothing.
            thumbnail->addAction(
                [weak, i](Control*) {
                    if (auto picker = weak.lock()) picker->pickPhotoAtIndex(i);
                },
                ControlEventTouchUpInside);
            grid->addSubview(thumbnail);
        }
        double rows = std::ceil(static_cast<double>(album.size()) / 4);
        // The content height covers every row with its gaps, so the grid scrolls once that exceeds
        // its frame.
        grid->setContentSize({width, gap + rows * (kThumbnailSide + gap)});
        root->addSubview(grid);
        // An empty album shows the label over the empty grid.
        if (album.empty()) {
            auto empty = Label::create({20, barBottom + 40, width - 40, 30});
            empty->setText("No Photos");
            empty->setTextAlignment(TextAlignment::Center);
            empty->setTextColor(Color::fromHex("#8E8E93"));
            root->addSubview(empty);
        }
    }
    // Escape and the other back keys: as Cancel.
    std::weak_ptr<ImagePickerController> weakPicker = self;
    // Returns false once the picker is gone or has finished, and true after cancelling.
    KeyCommands::setBackHandler(*root, [weakPicker] {
        auto picker = weakPicker.lock();
        if (!picker || picker->finished_) return false;
        picker->cancel();
        return true;
    });
    setView(root);
}

bool ImagePickerController::pickPhotoAtIndex(size_t index) {
    // Checked again at tap time, since the picker may have finished or access may have been
    // withdrawn since the grid was built.
    if (finished_ || sourceType_ == ImagePickerControllerSourceTypeCamera || isPhotoAccessRefused()) return false;
    auto album = services::Device::instance().album();
    // The album is read afresh, so an index past its current end picks nothing.
    if (index >= album.size()) return false;
    auto image = decode(album[index].data);
    // A picture that cannot be decoded leaves the picker open and returns false.
    if (!image) {
        foundation::Log::line("Velkora (W) - The album's picture %@ cannot be read", album[index].name);
        return false;
    }
    finishWith(image);
    return true;
}

bool ImagePickerController::shoot() {
    if (finished_ || sourceType_ != ImagePickerControllerSourceTypeCamera) return false;
    std::shared_ptr<Image> image;
    // Without a queued shot, or when it does not decode, plainShot is used, so every shot finishes
    // the picker with an image and returns true.
    if (auto shot = services::Device::instance().takeNextCameraShot()) image = decode(*shot);
    finishWith(image ? image : plainShot());
    return true;
}

// finished_ is set before the delegate is told, so a delegate that calls cancel again is ignored.
void ImagePickerController::cancel() {
    if (finished_) return;
    finished_ = true;
    if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

// Sets finished_ even when no delegate is left; the info carries the image media type and the
// picture under the original-image key.
void ImagePickerController::finishWith(std::shared_ptr<Image> image) {
    finished_ = true;
    foundation::Dictionary info{{kImagePickerControllerMediaType, kImagePickerMediaTypeImage},
                                {kImagePickerControllerOriginalImage, foundation::Value::object(image)}};
    if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
}

void imageWriteToSavedPhotosAlbum(const std::shared_ptr<Image>& image,
                                  std::function<void(const foundation::ErrorPtr& error)> completion) {
    // A null image returns without calling completion.
    if (!image) return;
    // The PNG is encoded now and its bytes captured by value, so later changes to the image do not
    // reach the album.
    auto png = image->pngData();
    std::string data(png.begin(), png.end());
    services::Device::instance().ask(services::Prompt::Photos, [data, completion](bool granted) {
        if (granted) {
            services::Device::instance().update([&](services::DeviceProfile& p) {
                // The name follows the album's length: with two pictures already there the new one
                // is "photo-3.png".
                p.album.push_back({"photo-" + std::to_string(p.album.size() + 1) + ".png", data});
            });
        }
        // Completion gets null when the picture was added, and an error when access was refused.
        if (completion) completion(granted ? nullptr : foundation::makeError("ALAssetsLibraryErrorDomain", -3311));
    });
}

} // namespace velkora::ui
