/*
 * Shows one sticker pack: a header with its icon, title and subtitle, an action button that
 * follows the pack's status, and a grid of its stickers. viewDidLoad fills the header from the
 * pack as passed in and subscribes the button to the status notifications. It also makes the
 * screen the grid's data source and delegate, and asks the service for the pack through askPack.
 * gotStickerPack copies the received stickers into pack_ and reloads the grid, while a failure
 * asks again after the next answered poll. updateViewConstraints sizes the two labels to their
 * wrapped text, and it runs again on each status bar orientation change.
 */
#include "conversations/VelkoraStickerPackViewController.h"

#include <algorithm>

#include "conversations/VelkoraEnhancedKeyboardView.h"
#include "conversations/VelkoraStickerPackStatusManager.h"
#include "conversations/VelkoraStickerStoreViewController.h"
#include "conversations/VelkoraStickersIAPHelper.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraResizeableButton.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

using foundation::Value;

namespace {

std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

} // namespace

// ---- cell

VelkoraStickerPackCell::VelkoraStickerPackCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

// The cell owns the loaded interface: its top-level view is sized to the cell, made to follow the
// cell's width and height, and added to the content view. Without a top-level view the cell stays
// empty, and without an image view updateWithSticker does nothing.
std::shared_ptr<VelkoraStickerPackCell> VelkoraStickerPackCell::create(const ui::Rect& frame) {
    registerStickerViewClasses();
    auto cell = std::make_shared<VelkoraStickerPackCell>(frame);
    ui::InterfaceLoader::instance().loadNibNamed(VelkoraEnhancedKeyboardView::interfaceName("VelkoraStickerPackCell"),
                                                 cell.get());
    if (cell->topLevelView_) {
        cell->topLevelView_->setFrame(cell->bounds());
        cell->topLevelView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        cell->contentView()->addSubview(cell->topLevelView_);
    }
    if (cell->stickerImage_) cell->stickerImage_->setUsingCache(true);
    return cell;
}

void VelkoraStickerPackCell::updateWithSticker(const VelkoraStickerPtr& sticker) {
    if (!stickerImage_) return;
    // The old image is cleared first, so a reused cell never shows the previous sticker while the
    // new one loads. A sticker without a URL leaves the cell blank.
    stickerImage_->setImage(nullptr);
    if (sticker && sticker->url() && !sticker->url()->empty()) stickerImage_->getImage(*sticker->url());
}

void VelkoraStickerPackCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("topLevelView", topLevelView_);
    b.outlet("stickerImage", stickerImage_);
}

// ---- screen

VelkoraStickerPackViewController::VelkoraStickerPackViewController(VelkoraStickerPackPtr pack)
    : VelkoraGeneralFeatureViewController(VelkoraEnhancedKeyboardView::interfaceName("VelkoraStickerPack")),
      pack_(std::move(pack)) {}

std::shared_ptr<VelkoraStickerPackViewController> VelkoraStickerPackViewController::create(VelkoraStickerPackPtr pack) {
    registerStickerViewClasses();
    // A null pack becomes an empty one, so pack_ is never null, and every method below
    // dereferences it without a check.
    if (!pack) pack = std::make_shared<VelkoraStickerPack>();
    return std::shared_ptr<VelkoraStickerPackViewController>(new VelkoraStickerPackViewController(std::move(pack)));
}

VelkoraStickerPackViewController::~VelkoraStickerPackViewController() {
    VelkoraServerApi::clearUserDelegate(this);
}

void VelkoraStickerPackViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("activityIndicator", activityIndicator_);
    b.outlet("buttonActivityIndicator", buttonActivityIndicator_);
    b.outlet("packIcon", packIcon_);
    b.outlet("actionButton", actionButton_);
    b.outlet("packTitle", packTitle_);
    b.outlet("packSubtitle", packSubtitle_);
    b.outlet("stickersView", stickersView_);
    b.outlet("packTitleHeightConstraint", packTitleHeightConstraint_);
    b.outlet("packTitleLeadingSpaceConstraint", packTitleLeadingSpaceConstraint_);
    b.outlet("packTitleTrailingSpaceConstraint", packTitleTrailingSpaceConstraint_);
    b.outlet("packSubtitleHeightConstraint", packSubtitleHeightConstraint_);
    b.outlet("headerViewBottomSpaceToIconConstraint", headerViewBottomSpaceToIconConstraint_);
    b.outlet("headerViewBottonSpaceToSubtitleConstraint", headerViewBottonSpaceToSubtitleConstraint_);
    b.action("actionClicked:", this, &VelkoraStickerPackViewController::actionClicked);
}

void VelkoraStickerPackViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    // The button follows the pack's status for as long as the screen lives.
    auto refresh = [this](const foundation::Notification&) { updateActionButtonContent(); };
    addedObserver_ = foundation::NotificationObserver(kVelkoraNotificationStickerPackAdded, nullptr, refresh);
    dataObserver_ = foundation::NotificationObserver(kVelkoraNotificationStickersIAPDataGathered, nullptr, refresh);
    failedObserver_ =
        foundation::NotificationObserver(VelkoraStoreProductsHelper::kProductsFailedNotification, nullptr, refresh);
    productObserver_ = foundation::NotificationObserver(kVelkoraNotificationStickersProductUpdated, nullptr, refresh);
    if (activityIndicator_) activityIndicator_->startAnimating();
    if (titleLabel()) titleLabel()->setText(text("velkora_text_sticker_pack"));
    askPack();
    if (packIcon_) packIcon_->setUsingCache(true);
    for (auto* label : {packTitle_.get(), packSubtitle_.get()})
        if (label) {
            label->setNumberOfLines(0);
            label->setLineBreakMode(ui::LineBreakMode::WordWrap);
        }
    // The header shows whatever the passed pack holds. For the empty pack made in create(), these
    // texts are empty and no icon is asked for.
    if (packSubtitle_) packSubtitle_->setText(pack_->subtitle().value_or(""));
    if (packTitle_) packTitle_->setText(pack_->title().value_or(""));
    if (packIcon_ && pack_->icon() && !pack_->icon()->empty()) packIcon_->getImage(*pack_->icon());
    if (actionButton_ && actionButton_->titleLabel()) {
        actionButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        // A long button title shrinks down to 70% of its font size before it is cut.
        actionButton_->titleLabel()->setMinimumScaleFactor(0.7);
    }
    updateActionButtonContent();
    // The collection view gets weak pointers, so holding this screen as its data source or
    // delegate does not keep the screen alive.
    auto self = sharedAs<VelkoraStickerPackViewController>();
    if (stickersView_) {
        stickersView_->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
        stickersView_->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
        auto layout = stickersView_->layout();
        // Items are 90 square on a tablet and 64 on a phone, with an inset of 10 on every edge of
        // the section. The cell factory captures the same side, so cells are built at the item
        // size.
        const double side = VelkoraEnhancedKeyboardView::isTablet() ? 90 : 64;
        layout.itemSize = ui::Size{side, side};
        layout.sectionInset = ui::EdgeInsets{10, 10, 10, 10};
        stickersView_->setLayout(layout);
        stickersView_->registerCellFactory(VelkoraStickerPackCell::kReuseIdentifier, [side] {
            return std::static_pointer_cast<ui::CollectionViewCell>(VelkoraStickerPackCell::create({0, 0, side, side}));
        });
    }
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeActionButton(actionButton_.get(), kScreenId);
    style.customizeStickerPackTitleLabel(packTitle_.get(), kScreenId);
    style.customizeStickerPackSubtitleLabel(packSubtitle_.get(), kScreenId);
    // Turning the device measures the header again, since the width the texts wrap at can change.
    orientationObserver_ =
        foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification, nullptr,
                                         [this](const foundation::Notification&) { updateViewConstraints(); });
    updateViewConstraints();
}

void VelkoraStickerPackViewController::askPack() {
    auto self = sharedAs<VelkoraStickerPackViewController>();
    // This is asked again on every retry from gotStickerPackFailed, always for the id of pack_.
    VelkoraServerApi::getStickerPack(VelkoraCallback(self, &VelkoraStickerPackViewController::gotStickerPack,
                                                     &VelkoraStickerPackViewController::gotStickerPackFailed),
                                     pack_->packId());
}

void VelkoraStickerPackViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    // The event names the pack, for example feature-viewed;stickerPack;42 for pack 42. It is
    // logged each time the screen appears, not only the first time.
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;stickerPack;" + std::to_string(pack_->packId()));
}

void VelkoraStickerPackViewController::gotStickerPack(const Value& value) {
    auto received = value.asObject<VelkoraStickerPack>();
    // Only the stickers are taken from the reply; the title, subtitle and icon stay as passed in.
    // A reply that is not a pack still stops the spinner and reloads the grid with the stickers
    // held before.
    if (received) pack_->setStickers(received->stickers());
    if (activityIndicator_) activityIndicator_->stopAnimating();
    if (stickersView_) stickersView_->reloadData();
}

// The stickers did not come: the spinner stops, the user hears why, and they are asked for again once the
// service answers polls.
void VelkoraStickerPackViewController::gotStickerPackFailed(const foundation::ErrorPtr& error) {
    // The result is kept in pollObserver_, and a later failure assigns it again.
    pollObserver_ = failedUntilNextPoll(
        activityIndicator_.get(), [this] { askPack(); }, error);
}

void VelkoraStickerPackViewController::updateActionButtonContent() {
    updateStickerActionButton(actionButton_.get(), buttonActivityIndicator_.get(), *pack_);
}

void VelkoraStickerPackViewController::actionClicked(ui::Control*) {
    // The button is redrawn right after the action starts, without waiting for a notification.
    startStickerPackAction(pack_);
    updateActionButtonContent();
}

int VelkoraStickerPackViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    // Until the fetch answers, this is the sticker count of the pack as passed in, which can be 0.
    return static_cast<int>(pack_->stickers().size());
}

ui::CollectionViewCellPtr VelkoraStickerPackViewController::cellForItemAtIndexPath(ui::CollectionView& view,
                                                                                   const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VelkoraStickerPackCell>(
        view.dequeueReusableCellWithReuseIdentifier(VelkoraStickerPackCell::kReuseIdentifier, indexPath));
    // A dequeued cell that is not a VelkoraStickerPackCell casts to null and is returned as null.
    // A row past the last sticker leaves the cell as it was dequeued.
    if (cell && indexPath.row < static_cast<int>(pack_->stickers().size()))
        cell->updateWithSticker(pack_->stickers()[indexPath.row]);
    return cell;
}

// Sizes the title and subtitle to their text, then picks which of the header's two bottom
// constraints wins.
void VelkoraStickerPackViewController::updateViewConstraints() {
    auto d = featureTabDelegate();
    VelkoraScreenState s;
    s.isTablet = VelkoraEnhancedKeyboardView::isTablet();
    s.showsInPopover = VelkoraAgentInternal::instance().popover() != nullptr;
    s.statusBarOrientation = ui::Application::instance().statusBarOrientation();
    const ui::Rect b = ui::Screen::main().bounds();
    s.screenWidth = static_cast<float>(b.width());
    s.screenHeight = static_cast<float>(b.height());
    // Without a feature tab delegate, the screen counts as opened as a feature.
    double width = VelkoraUtils::widthAdjustedForInterfaceOrientation(d ? d->isOpenedAsFeature() : true, s);
    // On a tablet the header stands in the column, narrower than the screen: the texts wrap at its width,
    // which a turn leaves as it was. A phone's header is still at its old width when the turn (or the
    // opening) measures it, so there the width the screen is held at counts.
    if (s.isTablet && packTitle_ && packTitle_->superview() && packTitle_->superview()->bounds().width() > 0)
        width = std::min(width, packTitle_->superview()->bounds().width());
    // The text width is what remains between the title's margins: a width of 320 with 16 leading
    // and 16 trailing leaves 288.
    if (packTitleLeadingSpaceConstraint_) width -= packTitleLeadingSpaceConstraint_->constant();
    if (packTitleTrailingSpaceConstraint_) width -= packTitleTrailingSpaceConstraint_->constant();
    double growth = 0;
    if (packTitle_ && packTitleHeightConstraint_) {
        // Each label's height constraint becomes its text height at that width plus 2, and growth
        // sums how much the two grew. For example, a title going from 20 to 44 with an unchanged
        // subtitle gives a growth of 24.
        const double h = stickerLabelTextHeight(*packTitle_, width) + 2;
        growth += h - packTitleHeightConstraint_->constant();
        packTitleHeightConstraint_->setConstant(h);
    }
    if (packSubtitle_ && packSubtitleHeightConstraint_) {
        const double h = stickerLabelTextHeight(*packSubtitle_, width) + 2;
        growth += h - packSubtitleHeightConstraint_->constant();
        packSubtitleHeightConstraint_->setConstant(h);
    }
    if (packSubtitle_ && packIcon_ && headerViewBottomSpaceToIconConstraint_ &&
        headerViewBottonSpaceToSubtitleConstraint_) {
        // The frames still hold the old layout, so the subtitle's new bottom is predicted by
        // adding growth. A subtitle ending at 70 with growth 24 ends at 94, past the icon's bottom
        // at 80. The subtitle's constraint then gets 800 and the icon's 700, so the header's
        // bottom follows whichever of the two ends lower.
        const double subtitleBottom = packSubtitle_->frame().maxY() + growth;
        const bool belowIcon = subtitleBottom > packIcon_->frame().maxY();
        headerViewBottomSpaceToIconConstraint_->setPriority(belowIcon ? 700 : 800);
        headerViewBottonSpaceToSubtitleConstraint_->setPriority(belowIcon ? 800 : 700);
    }
    // The new constants take effect at the view's next layout pass.
    view()->setNeedsLayout();
}

} // namespace velkora
