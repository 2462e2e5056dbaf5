/*
 * Shows one picture, fetched by its address, on a screen of its own. viewDidLoad zeroes the
 * picture's size constraints, adds a spinner and starts the lazy image view's fetch with this
 * screen as its delegate. When the picture loads, its own size is recorded, and resizeImage fits
 * it into the content area through the width and height constraints; viewDidLayoutSubviews runs
 * that fit again on every layout pass. A failed fetch, or an empty address, shows an empty-state
 * note that says why. When there is an address, the note also offers a button that runs the fetch
 * again.
 */
#include "conversations/VelkoraFullScreenImageViewController.h"

#include "conversations/VelkoraChatOneCells.h"
#include "conversations/VelkoraEnhancedKeyboardView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Image.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "shell/VelkoraEmptyStateView.h"

namespace velkora {

VelkoraFullScreenImageViewController::VelkoraFullScreenImageViewController(std::string url)
    : VelkoraGeneralFeatureViewController(VelkoraEnhancedKeyboardView::interfaceName(kInterface)),
      imageUrl_(std::move(url)) {}

std::shared_ptr<VelkoraFullScreenImageViewController>
VelkoraFullScreenImageViewController::initFromNibWithImageUrl(const std::string& url) {
    registerChatViewClasses();
    // The constructor is private, so make_shared can't reach it. startLoading's sharedAs also
    // needs the screen to be owned by a shared pointer.
    auto screen = std::shared_ptr<VelkoraFullScreenImageViewController>(new VelkoraFullScreenImageViewController(url));
    // These callbacks capture a raw pointer. Capturing the shared pointer would make the screen
    // hold itself through its own members, so it would never be freed.
    screen->imageDidFinish = [raw = screen.get()](VelkoraLazyImageView& v) { raw->imageDidFinishLoading(v); };
    screen->imageDidFail = [raw = screen.get()](VelkoraLazyImageView& v) { raw->imageDidFailLoading(v); };
    return screen;
}

VelkoraFullScreenImageViewController::~VelkoraFullScreenImageViewController() {
    if (imageView_) imageView_->setDelegate({});
    VelkoraServerApi::clearUserDelegate(this);
}

void VelkoraFullScreenImageViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("imageView", imageView_);
    b.outlet("imageWidthConstraint", imageWidthConstraint_);
    b.outlet("imageHeightConstraint", imageHeightConstraint_);
}

void VelkoraFullScreenImageViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    // Every other screen's bar says what it shows; a caller that names the picture keeps its own title.
    if (titleText().empty())
        setTitleText(foundation::Bundle::main().localizedString("velkora_text_picture_viewer_title"));
    VelkoraGeneralFeatureViewController::viewDidLoad();
    // The picture's view stays at no size until a size is known, just as fittedSize gives {0, 0}
    // for a picture that hasn't loaded.
    if (imageWidthConstraint_) imageWidthConstraint_->setConstant(0);
    if (imageHeightConstraint_) imageHeightConstraint_->setConstant(0);
    // startLoading and imageDidFailLoading dereference imageView_, so without that outlet nothing
    // else is set up.
    if (!imageView_) return;
    // The picture's view has no size until it arrives, so the wait is shown in the middle of the content.
    if (auto content = velkoraContentView()) {
        spinner_ = ui::ActivityIndicatorView::create(ui::ActivityIndicatorViewStyle::WhiteLarge);
        content->addSubview(spinner_);
    }
    startLoading();
}

void VelkoraFullScreenImageViewController::startLoading() {
    if (failureNote_) failureNote_->hideMessage();
    // An empty address never fetches. It goes straight to the failure path, which shows the
    // no-address message with no try-again button.
    if (imageUrl_.empty()) {
        imageDidFailLoading(*imageView_);
        return;
    }
    if (spinner_) spinner_->startAnimating();
    // The delegate is held weakly, so an expired screen is never called back.
    imageView_->setDelegate(std::weak_ptr<VelkoraLazyImageDelegate>(sharedAs<VelkoraFullScreenImageViewController>()));
    imageView_->getImage(imageUrl_);
}

void VelkoraFullScreenImageViewController::imageDidFinishLoading(VelkoraLazyImageView& view) {
    if (spinner_) spinner_->stopAnimating();
    if (auto image = view.image()) {
        // A finished view with no image keeps the earlier size, which is 0 by 0 before any load,
        // so the picture stays hidden.
        origImageHeight_ = image->size().height;
        origImageWidth_ = image->size().width;
    }
    resizeImage();
    // Each fetch answers once. startLoading sets the delegate again when the user tries again.
    view.setDelegate({});
}

void VelkoraFullScreenImageViewController::imageDidFailLoading(VelkoraLazyImageView& view) {
    if (spinner_) spinner_->stopAnimating();
    view.setDelegate({});
    auto content = velkoraContentView();
    if (!content) return;
    auto& bundle = foundation::Bundle::main();
    if (!failureNote_) {
        failureNote_ = VelkoraEmptyStateView::create();
        content->addSubview(failureNote_);
    }
    // A repeated failure reuses the same note and raises it above the picture and the spinner.
    content->bringSubviewToFront(failureNote_.get());
    // The message is chosen in this order: an empty address gives no-address, an unreachable
    // service gives no-network, and anything else gives the general failure message.
    const bool unreachable = VelkoraServerClientAgent::cannotReachService(view.lastError());
    const std::string why = bundle.localizedString(
        imageUrl_.empty() ? "velkora_text_picture_no_address_message"
                          : (unreachable ? "velkora_text_picture_no_network_message"
                                         : "velkora_text_picture_failed_message"));
    if (imageUrl_.empty()) {
        failureNote_->showMessage(why);
    } else {
        std::weak_ptr<VelkoraFullScreenImageViewController> weak = sharedAs<VelkoraFullScreenImageViewController>();
        // The button's action holds the screen weakly so that the note, which lives inside the
        // screen's own view, doesn't keep the screen alive.
        failureNote_->showMessage(why, bundle.localizedString("velkora_text_try_again_button"), [weak] {
            if (auto s = weak.lock()) s->tryAgain();
        });
    }
    failureNote_->fitInParent();
}

void VelkoraFullScreenImageViewController::tryAgain() {
    if (imageView_) startLoading();
}

void VelkoraFullScreenImageViewController::viewDidLayoutSubviews() {
    VelkoraGeneralFeatureViewController::viewDidLayoutSubviews();
    resizeImage();
    // The spinner is centered again on every pass, because the content bounds change when the
    // device rotates.
    if (auto content = velkoraContentView(); content && spinner_)
        spinner_->setCenter({content->bounds().midX(), content->bounds().midY()});
}

ui::Size VelkoraFullScreenImageViewController::fittedSize(ui::Size p, ui::Size area) {
    // Nothing is known of a picture before it loads: it stays at no size rather than dividing by it.
    if (p.width <= 0 || p.height <= 0) return {0, 0};
    // Worked example: an 800x600 picture in a 400x500 area gives rH ≈ 0.83 and rW = 0.5. Since rW
    // is not greater than rH, the result is 400 wide by 0.5 × 600 = 300 high. A 300x200 picture in
    // the same area fits as it is and comes back unchanged, never enlarged.
    if (p.height > area.height || p.width > area.width) {
        const double rH = area.height / p.height, rW = area.width / p.width;
        if (rW > rH) return {rH * p.width, area.height};
        return {area.width, rW * p.height};
    }
    return p;
}

void VelkoraFullScreenImageViewController::resizeImage() {
    auto content = velkoraContentView();
    if (!content) return;
    const ui::Size shown = fittedSize({origImageWidth_, origImageHeight_}, content->bounds().size);
    // This method runs from viewDidLayoutSubviews, so it asks for layout only when a constant
    // actually changes or a constraint is missing. Asking every time would start one layout pass
    // after another.
    const bool changed = !imageWidthConstraint_ || !imageHeightConstraint_ ||
                         imageWidthConstraint_->constant() != shown.width ||
                         imageHeightConstraint_->constant() != shown.height;
    if (imageWidthConstraint_) imageWidthConstraint_->setConstant(shown.width);
    if (imageHeightConstraint_) imageHeightConstraint_->setConstant(shown.height);
    if (changed) view()->setNeedsLayout();
}

ui::Size VelkoraFullScreenImageViewController::imageSize() const {
    // A missing constraint reads as 0 in that dimension.
    return {imageWidthConstraint_ ? imageWidthConstraint_->constant() : 0,
            imageHeightConstraint_ ? imageHeightConstraint_->constant() : 0};
}

} // namespace velkora
