/*
 * Runs the sticker store screen: a table with one row per pack plus a trailing restore row, filled
 * from a server request for the store list. askStore asks the server, gotStickerStore fills packs_
 * and hands them to the purchase manager for prices, and on failure the screen shows a retry
 * message and asks again after the next answered poll. Each row is a VelkoraStickerStoreCell that
 * fills itself with updateWithPack or updateWithRestore and returns its own height. Each row also
 * redraws its action button through updateStickerActionButton when pack status, product data or
 * product failure notifications arrive. The free helpers pick the button's title, state and
 * spinner, start a purchase or add, and measure label heights.
 */
#include "conversations/VelkoraStickerStoreViewController.h"

#include <algorithm>
#include <cmath>

#include "conversations/VelkoraEnhancedKeyboardView.h"
#include "conversations/VelkoraStickerPackStatusManager.h"
#include "conversations/VelkoraStickerPackViewController.h"
#include "conversations/VelkoraStickersIAPHelper.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraEmptyStateView.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraResizeableButton.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

namespace {

// Shortcut for a localized string from the main bundle, looked up by key.
std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

// Snapshot of the device and orientation facts that VelkoraUtils needs to work out a row's width;
// it is taken afresh on each call so a rotation is seen.
VelkoraScreenState screenState() {
    VelkoraScreenState s;
    s.isTablet = VelkoraEnhancedKeyboardView::isTablet();
    s.showsInPopover = VelkoraAgentInternal::instance().popover() != nullptr;
    s.statusBarOrientation = ui::Application::instance().statusBarOrientation();
    const ui::Rect b = ui::Screen::main().bounds();
    s.screenWidth = static_cast<float>(b.width());
    s.screenHeight = static_cast<float>(b.height());
    return s;
}

// The failed list of a purchase names this pack.
bool namesPack(const foundation::Notification& n, int32_t packId) {
    // A missing or non-array failedTransactions gives false; entries that are not integers read as
    // -1.
    if (const auto* failed = n.userInfo["failedTransactions"].asArray())
        for (const auto& id : *failed)
            if (id.int32Or(-1) == packId) return true;
    return false;
}

} // namespace

// Sets the button's title, its enabled and selected state and the spinner from the pack's price
// and status. Returns true only when a paid pack's price has still to come, which tells the caller
// to listen for product data. The price sources are tried in order: free, a product the manager
// knows, a product the store reported missing, else waiting.
bool updateStickerActionButton(ui::Button* button, ui::ActivityIndicatorView* indicator,
                               const VelkoraStickerPack& pack) {
    // With no button nothing is drawn, and false means the caller starts no listening.
    if (!button) return false;
    // Reset first, because a reused button still carries the previous pack's state.
    button->setEnabled(true);
    button->setSelected(false);
    std::string label;
    bool waiting = false;
    bool unavailable = false;
    if (pack.isFree()) {
        label = text("velkora_text_free_app_price");
    } else if (auto product = VelkoraStickersIAPServerManager::hasInstance()
                                  ? VelkoraStickersIAPServerManager::instance().productById(*pack.productId())
                                  : nullptr) {
        double price = 0;
        // A price string std::stod cannot parse or hold shows as a price of 0 in the product's
        // currency instead of throwing out of this function.
        try {
            price = std::stod(product->price());
        } catch (...) {
            price = 0;
        }
        label = VelkoraUtils::displayNumberAsCurrency(price, product->priceLocale().localeIdentifier);
    } else if (VelkoraStickersIAPHelper::hasInstance() &&
               VelkoraStickersIAPHelper::instance().isKnownMissing(*pack.productId())) {
        // The store said it has no such product: no price will come, so the row says the pack cannot be
        // bought instead of waiting for ever.
        unavailable = true;
    } else {
        waiting = true;
    }
    // The store could not be asked: no price now, and no spinner that would wait for it; the price comes
    // once the store is asked again and answers.
    const bool priceNotLoaded = waiting && VelkoraStickersIAPHelper::hasInstance() &&
                                VelkoraStickersIAPHelper::instance().productsFailure() != nullptr;
    // Status outranks price: adding and added replace whatever label was worked out above.
    const int32_t status = VelkoraStickerPackStatusManager::instance().getStickerPackStatus(pack.packId());
    bool spinning = false;
    // While the pack is being added, the title is blank and the spinner takes its place.
    if (status == VelkoraStickerPackStatusManager::kAdding) {
        button->setTitle("");
        button->setEnabled(false);
        spinning = true;
    } else if (status == VelkoraStickerPackStatusManager::kAdded) {
        button->setTitle(text("velkora_text_installed"));
        button->setEnabled(false);
        button->setSelected(true);
        // An installed pack has nothing left to do: its button rests on the pale face with a grey title,
        // as a button that cannot be used does, instead of the bright face that says "tap me".
        const unsigned installed = ui::ControlStateDisabled | ui::ControlStateSelected;
        button->setBackgroundImage(ui::Image::named("VelImg_DisabledBtn.png"), installed);
        button->setTitleColor(ui::Color::rgba(0.38, 0.38, 0.38, 1.0), installed);
    } else if (unavailable) {
        button->setTitle(text("velkora_text_sticker_pack_unavailable"));
        button->setEnabled(false);
    } else if (priceNotLoaded) {
        button->setTitle(text("velkora_text_store_price_not_loaded"));
        button->setEnabled(false);
    } else {
        button->setTitle(label);
        button->setEnabled(!label.empty());
        spinning = label.empty();
    }
    if (indicator) {
        if (spinning)
            indicator->startAnimating();
        else
            indicator->stopAnimating();
    }
    // Returned even when a status branch set the title, so a pack being added still gets its price
    // listener.
    return waiting;
}

// Returns false for a null pack or a purchase request the manager refused, and true once the
// status manager has been told.
bool startStickerPackAction(const VelkoraStickerPackPtr& pack) {
    if (!pack) return false;
    if (!pack->isFree()) {
        // Without the store's data nothing is bought, so nothing is marked as being added either.
        if (!VelkoraStickersIAPServerManager::instance().buyProductByKey(*pack->productId(), pack->packId()))
            return false;
    }
    // Reached at once for free packs, and for paid ones only after buyProductByKey accepted the
    // request.
    VelkoraStickerPackStatusManager::instance().addStickerPack(pack, pack->isFree());
    return true;
}

namespace {
// Stops the spinner and shows the notice. Returns an observer that, on the next answered poll,
// restarts the spinner and calls askAgain. The caller must store the result, since dropping it
// ends the wait; indicator is held raw, so it must outlive that observer.
foundation::NotificationObserver askAgainAfterNextPoll(ui::ActivityIndicatorView* indicator,
                                                       std::function<void()> askAgain, const char* noticeKey) {
    if (indicator) indicator->stopAnimating();
    VelkoraStickerPackStatusManager::showNotice(noticeKey);
    // One answer at most: the observer is the caller's and goes with it.
    auto once = std::make_shared<bool>(false);
    return foundation::NotificationObserver(
        VelkoraServerClientAgent::kUpdatePollAnsweredNotification, nullptr,
        [indicator, once, askAgain = std::move(askAgain)](const foundation::Notification&) {
            if (*once) return;
            *once = true;
            if (indicator) indicator->startAnimating();
            askAgain();
        });
}
} // namespace

// Failure without an error object: always the no-network text.
foundation::NotificationObserver failedUntilNextPoll(ui::ActivityIndicatorView* indicator,
                                                     std::function<void()> askAgain) {
    return askAgainAfterNextPoll(indicator, std::move(askAgain), "velkora_text_no_network_message");
}

// The error only picks the notice text; the retry path is the same.
foundation::NotificationObserver failedUntilNextPoll(ui::ActivityIndicatorView* indicator,
                                                     std::function<void()> askAgain, const foundation::ErrorPtr& why) {
    // A lost network and a service that failed are told apart: only the first is the person's to mend.
    return askAgainAfterNextPoll(indicator, std::move(askAgain),
                                 VelkoraStickerPackStatusManager::isConnectionFailure(why)
                                     ? "velkora_text_load_no_network_message"
                                     : "velkora_text_load_service_failed_message");
}

// Height of the label's text wrapped at width, always with word wrap whatever the label's own
// mode; no text or no font gives 0.
double stickerLabelTextHeight(const ui::Label& label, double width) {
    const std::string t = label.text();
    if (t.empty() || !label.font()) return 0;
    return ui::measureText(t, *label.font(), width, 0, ui::LineBreakMode::WordWrap).height;
}

// ---- cell

std::shared_ptr<VelkoraStickerStoreCell> VelkoraStickerStoreCell::initFromNib() {
    registerStickerViewClasses();
    // A load that yields nothing or another type gives null, and callers then make no row.
    auto cell = std::dynamic_pointer_cast<VelkoraStickerStoreCell>(
        ui::InterfaceLoader::instance().loadFirstObject("VelkoraStickerStoreCell"));
    if (cell) cell->myInit();
    return cell;
}

VelkoraStickerStoreCell::~VelkoraStickerStoreCell() = default;

// One-time setup after loading; the content for each pack or for the restore row is set later by
// updateWithPack or updateWithRestore.
void VelkoraStickerStoreCell::myInit() {
    setReuseIdentifier(kReuseIdentifier);
    setBackgroundView(ui::View::create(bounds()));
    if (restoreProductsButton_) {
        restoreProductsButton_->setHidden(true);
        restoreProductsButton_->setTitle(text("velkora_text_restore_purchases"));
    }
    // Selected look: a custom button filled with a near-black grey of 29/255, handed to the style
    // sheet below.
    auto selected = ui::Button::create(ui::ButtonType::Custom, frame());
    selected->setBackgroundColor(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1.0));
    setSelectedBackgroundView(selected);
    if (packIcon_) packIcon_->setUsingCache(true);
    if (actionButton_ && actionButton_->titleLabel()) {
        // Long price titles shrink to as little as 70% of the font size before being cut.
        actionButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        actionButton_->titleLabel()->setMinimumScaleFactor(0.7);
    }
    // Unlimited lines with word wrap, so the heights updateWithPack sets from
    // stickerLabelTextHeight match what is drawn.
    for (auto* label : {titleLabel_.get(), subtitleLabel_.get()})
        if (label) {
            label->setNumberOfLines(0);
            label->setLineBreakMode(ui::LineBreakMode::WordWrap);
        }
    // Applied after the defaults above, so whatever the style sheet sets wins over them.
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellSeparatorView(endLineImageView_.get(), kScreenId);
    style.customizeTableCellSelectedBackgroundView(selected.get(), kScreenId);
    style.customizeTableCellTitleLabel(titleLabel_.get(), kScreenId);
    style.customizeTableCellDescriptionLabel(subtitleLabel_.get(), kScreenId);
    style.customizeActionButton(actionButton_.get(), kScreenId);
}

// Every row follows its pack's status, whichever screen started a purchase or add: the purchase layer
// clears the packs that failed, the rows only redraw.
void VelkoraStickerStoreCell::observeProductUpdates() {
    // this is captured bare; the observers are members and go with the cell.
    auto refresh = [this](const foundation::Notification&) { updateByPackStatus(); };
    // Assigning replaces the previous observer, so a reused cell filled many times keeps one
    // subscription of each kind.
    productObserver_ = foundation::NotificationObserver(
        kVelkoraNotificationStickersProductUpdated, nullptr, [this](const foundation::Notification& n) {
            // pack_ is read when the notification comes, so a reused cell checks the pack it shows
            // now.
            if (pack_ && namesPack(n, pack_->packId())) {
                Log::line("Velkora - Failed transaction for pack with id %d, removing from inner map", pack_->packId());
                VelkoraStickerPackStatusManager::instance().clearStickerPack(pack_->packId());
            }
            updateByPackStatus();
        });
    addedObserver_ = foundation::NotificationObserver(kVelkoraNotificationStickerPackAdded, nullptr, refresh);
}

// Fills the row for a pack and returns its height, the separator's bottom edge; the same call
// serves drawn rows and the measuring cell of heightForRowAtIndexPath.
double VelkoraStickerStoreCell::updateWithPack(const VelkoraStickerPackPtr& pack) {
    pack_ = pack;
    // Undoes updateWithRestore's hiding, since the same cell may have been the restore row before.
    for (ui::View* v : std::initializer_list<ui::View*>{titleLabel_.get(), subtitleLabel_.get(), actionButton_.get(),
                                                        packIcon_.get()})
        if (v) v->setHidden(false);
    if (cellButton_) cellButton_->setEnabled(true);
    if (restoreProductsButton_) restoreProductsButton_->setHidden(true);
    layoutIfNeeded();
    if (titleLabel_) titleLabel_->setText(pack ? pack->title().value_or("") : "");
    if (subtitleLabel_) subtitleLabel_->setText(pack ? pack->subtitle().value_or("") : "");
    auto delegate = delegate_.lock();
    // Room for text: the row width for this orientation and presentation less the title's side
    // margins, e.g. 320 - 16 - 96 = 208. With no delegate the row counts as opened as a feature.
    double width = VelkoraUtils::rowWidthAdjustedForInterfaceOrientation(delegate ? delegate->isOpenedAsFeature() : true,
                                                                         screenState());
    if (titleLabelLeadingSpaceConstraint_) width -= titleLabelLeadingSpaceConstraint_->constant();
    if (titleLabelTrailingSpaceConstraint_) width -= titleLabelTrailingSpaceConstraint_->constant();
    // Each label height is the measured text plus 5, so an empty title still takes 5.
    if (titleLabel_ && titleLabelHeightConstraint_)
        titleLabelHeightConstraint_->setConstant(stickerLabelTextHeight(*titleLabel_, width) + 5);
    if (subtitleLabel_ && subtitleLabelHeightConstraint_)
        subtitleLabelHeightConstraint_->setConstant(stickerLabelTextHeight(*subtitleLabel_, width) + 5);
    if (packIcon_) {
        // Cleared first so a reused cell never shows the previous pack's icon; no icon or an empty
        // icon string leaves it blank.
        packIcon_->setImage(nullptr);
        if (pack && pack->icon() && !pack->icon()->empty()) packIcon_->getImage(*pack->icon());
    }
    // Order matters: listeners first, then the button from the current status, then the separator
    // once texts and heights are final.
    observeProductUpdates();
    updateByPackStatus();
    placeSeparator();
    // Without a separator outlet, the cell's current frame height is the answer.
    return endLineImageView_ ? endLineImageView_->frame().maxY() : frame().height();
}

// The separator's top is tied to both icon and subtitle, with the icon's tie stronger (800 over
// 700). After layout, a subtitle ending lower swaps them and lays out again, e.g. icon bottom 70
// and subtitle bottom 86 end with the separator under the subtitle.
void VelkoraStickerStoreCell::placeSeparator() {
    if (endLineTopSpaceToIconConstraint_) endLineTopSpaceToIconConstraint_->setPriority(800);
    if (endLineTopSpaceToSubtitleConstraint_) endLineTopSpaceToSubtitleConstraint_->setPriority(700);
    setNeedsLayout();
    layoutIfNeeded();
    if (subtitleLabel_ && packIcon_ && subtitleLabel_->frame().maxY() > packIcon_->frame().maxY()) {
        if (endLineTopSpaceToIconConstraint_) endLineTopSpaceToIconConstraint_->setPriority(700);
        if (endLineTopSpaceToSubtitleConstraint_) endLineTopSpaceToSubtitleConstraint_->setPriority(800);
        setNeedsLayout();
        layoutIfNeeded();
    }
}

// Turns the cell into the trailing restore row: forgets the pack, drops the pack listeners, hides
// the pack views and shows only the restore button. updateByPackStatus returns early once pack_ is
// null, so a listener still held does nothing.
double VelkoraStickerStoreCell::updateWithRestore() {
    pack_.reset();
    productObserver_.reset();
    addedObserver_.reset();
    dataObserver_.reset();
    for (ui::View* v : std::initializer_list<ui::View*>{titleLabel_.get(), subtitleLabel_.get(), actionButton_.get(),
                                                        packIcon_.get()})
        if (v) v->setHidden(true);
    if (activityIndicator_) activityIndicator_->stopAnimating();
    if (cellButton_) cellButton_->setEnabled(false);
    if (restoreProductsButton_) restoreProductsButton_->setHidden(false);
    // The separator sits under the icon area here, since the subtitle is hidden.
    if (endLineTopSpaceToIconConstraint_) endLineTopSpaceToIconConstraint_->setPriority(800);
    if (endLineTopSpaceToSubtitleConstraint_) endLineTopSpaceToSubtitleConstraint_->setPriority(700);
    setNeedsLayout();
    layoutIfNeeded();
    return endLineImageView_ ? endLineImageView_->frame().maxY() : frame().height();
}

// Redraws the button; while a price is awaited it listens for either product data or a product
// failure. The dataObserver_ check stops repeated redraws from stacking subscriptions.
void VelkoraStickerStoreCell::updateByPackStatus() {
    if (!pack_) return;
    const bool waiting = updateStickerActionButton(actionButton_.get(), activityIndicator_.get(), *pack_);
    if (waiting && !dataObserver_) {
        auto again = [this](const foundation::Notification&) {
            // Both are dropped before redrawing, so updateByPackStatus finds no dataObserver_ and
            // subscribes anew if the price is still missing.
            dataObserver_.reset();
            failedObserver_.reset();
            updateByPackStatus();
        };
        dataObserver_ = foundation::NotificationObserver(kVelkoraNotificationStickersIAPDataGathered, nullptr, again);
        failedObserver_ =
            foundation::NotificationObserver(VelkoraStoreProductsHelper::kProductsFailedNotification, nullptr, again);
    }
}

// Forwarded through a weak delegate, so nothing happens once the screen is gone; on the restore
// row pack_ is null and the screen ignores it.
void VelkoraStickerStoreCell::cellClicked(ui::Control*) {
    if (auto d = delegate_.lock()) d->cellClicked(pack_);
}

void VelkoraStickerStoreCell::restoreClicked(ui::Control*) {
    if (auto d = delegate_.lock()) d->restoreClicked();
}

// Redrawn at once so a started add or purchase shows its new status.
void VelkoraStickerStoreCell::actionClicked(ui::Control*) {
    startStickerPackAction(pack_);
    updateByPackStatus();
}

// Outlet and action names must match those in the interface file, action names with their trailing
// colon.
void VelkoraStickerStoreCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("cellButton", cellButton_);
    b.outlet("titleLabel", titleLabel_);
    b.outlet("subtitleLabel", subtitleLabel_);
    b.outlet("actionButton", actionButton_);
    b.outlet("packIcon", packIcon_);
    b.outlet("activityIndicator", activityIndicator_);
    b.outlet("endLineImageView", endLineImageView_);
    b.outlet("restoreProductsButton", restoreProductsButton_);
    b.outlet("titleLabelHeightConstraint", titleLabelHeightConstraint_);
    b.outlet("titleLabelLeadingSpaceConstraint", titleLabelLeadingSpaceConstraint_);
    b.outlet("titleLabelTrailingSpaceConstraint", titleLabelTrailingSpaceConstraint_);
    b.outlet("nameLabelTopSpaceConstraint", nameLabelTopSpaceConstraint_);
    b.outlet("subtitleLabelHeightConstraint", subtitleLabelHeightConstraint_);
    b.outlet("endLineTopSpaceToIconConstraint", endLineTopSpaceToIconConstraint_);
    b.outlet("endLineTopSpaceToSubtitleConstraint", endLineTopSpaceToSubtitleConstraint_);
    b.action("cellClicked:", this, &VelkoraStickerStoreCell::cellClicked);
    b.action("restoreClicked:", this, &VelkoraStickerStoreCell::restoreClicked);
    b.action("actionClicked:", this, &VelkoraStickerStoreCell::actionClicked);
}

// ---- screen

VelkoraStickerStoreViewController::VelkoraStickerStoreViewController()
    : VelkoraGeneralFeatureViewController(VelkoraEnhancedKeyboardView::interfaceName("VelkoraStickerStore")) {}

// Registers the sticker view classes before the screen's interface is loaded.
std::shared_ptr<VelkoraStickerStoreViewController> VelkoraStickerStoreViewController::create() {
    registerStickerViewClasses();
    return std::shared_ptr<VelkoraStickerStoreViewController>(new VelkoraStickerStoreViewController());
}

VelkoraStickerStoreViewController::~VelkoraStickerStoreViewController() {
    // Unhooks this object from VelkoraServerApi's user delegate when the screen goes.
    VelkoraServerApi::clearUserDelegate(this);
}

void VelkoraStickerStoreViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("packTable", packTable_);
    b.outlet("activityIndicator", activityIndicator_);
}

void VelkoraStickerStoreViewController::viewDidLoad() {
    // Set before the base viewDidLoad runs, so that call already sees this screen's identifier.
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    // sharedAs needs the screen owned by a shared_ptr, which create gives; the table gets weak
    // pointers and so does not keep the screen alive.
    auto self = sharedAs<VelkoraStickerStoreViewController>();
    if (packTable_) {
        packTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        packTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
        packTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    }
    if (activityIndicator_) {
        activityIndicator_->setCenter(ui::Point{view()->bounds().width() / 2, view()->bounds().height() / 2});
        activityIndicator_->startAnimating();
    }
    if (titleLabel()) titleLabel()->setText(text("velkora_text_sticker_store"));
    // Added to the table's superview, in whose coordinates updateEmptyState places it.
    if (auto content = packTable_ ? packTable_->superview() : nullptr) {
        emptyStateView_ = VelkoraEmptyStateView::create();
        content->addSubview(emptyStateView_);
    }
    // On rotation the table reloads so row widths and heights are measured again for the new
    // orientation.
    orientationObserver_ = foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification,
                                                            nullptr, [this](const foundation::Notification&) {
                                                                if (packTable_) packTable_->reloadData();
                                                            });
    // Rows without a price say "No price yet"; the screen says why, once per failure while it is on show.
    productsFailedObserver_ = foundation::NotificationObserver(
        VelkoraStoreProductsHelper::kProductsFailedNotification, nullptr, [this](const foundation::Notification&) {
            // Shown only while the screen is loaded and in a window.
            if (viewIfLoaded() && view()->window())
                VelkoraStickerPackStatusManager::showNotice("velkora_text_store_products_failed_message");
        });
    // A product failure from before this screen opened is told once on load as well.
    if (VelkoraStickersIAPHelper::hasInstance() && VelkoraStickersIAPHelper::instance().productsFailure())
        VelkoraStickerPackStatusManager::showNotice("velkora_text_store_products_failed_message");
    askStore();
}

void VelkoraStickerStoreViewController::askStore() {
    // Asking hides any empty or failed message until an answer comes.
    storeState_ = StoreState::Asking;
    updateEmptyState();
    auto self = sharedAs<VelkoraStickerStoreViewController>();
    // The callback is built from a shared pointer to the screen; its answer ends in
    // gotStickerStore or gotStickerStoreFailed.
    VelkoraServerApi::getStickerStore(VelkoraCallback(self, &VelkoraStickerStoreViewController::gotStickerStore,
                                                      &VelkoraStickerStoreViewController::gotStickerStoreFailed));
}

void VelkoraStickerStoreViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;stickerStore");
}

// Replaces the list with every element that converts to a pack, skipping the rest: 5 elements with
// 1 bad give 4 pack rows plus restore. A non-array answer gives an empty list and so the empty
// message.
void VelkoraStickerStoreViewController::gotStickerStore(const Value& packs) {
    packs_.clear();
    if (const auto* list = packs.asArray())
        for (const auto& p : *list)
            if (auto pack = p.asObject<VelkoraStickerPack>()) packs_.push_back(pack);
    if (activityIndicator_) activityIndicator_->stopAnimating();
    if (packTable_) packTable_->reloadData();
    storeState_ = StoreState::Shown;
    updateEmptyState();
    // Handed on after the reload, so rows drawn before prices exist wait for the product-data
    // notification.
    VelkoraStickersIAPServerManager::instance().initProducts(packs_);
}

// The message shows only with no packs and no request running: the empty text after an answer, or
// the failed text with a try-again button after a failure.
void VelkoraStickerStoreViewController::updateEmptyState() {
    if (!emptyStateView_) return;
    if (!packs_.empty() || storeState_ == StoreState::Asking) {
        emptyStateView_->hideMessage();
        return;
    }
    // Below the restore row, which stays.
    if (packTable_) {
        packTable_->layoutIfNeeded();
        const ui::Rect restore = packTable_->rectForRowAtIndexPath(ui::IndexPath::of(0, 0));
        emptyStateView_->setTop(packTable_->frame().minY() + restore.maxY() - packTable_->contentOffset().y +
                                VelkoraEmptyStateView::kMargin);
    }
    if (storeState_ == StoreState::Shown) {
        emptyStateView_->showMessage(text("velkora_text_sticker_store_empty_message"));
        return;
    }
    // Weak, so the button's closure does not keep the screen alive.
    std::weak_ptr<VelkoraStickerStoreViewController> weak = sharedAs<VelkoraStickerStoreViewController>();
    emptyStateView_->showMessage(text("velkora_text_sticker_store_failed_message"), text("velkora_text_try_again_button"),
                                 [weak] {
                                     auto self = weak.lock();
                                     if (!self) return;
                                     // The poll's own asking again is no longer needed.
                                     self->pollObserver_ = {};
                                     if (self->activityIndicator_) self->activityIndicator_->startAnimating();
                                     self->askStore();
                                 });
}

// The list did not come: the spinner stops, the user hears why, and the list is asked for again once the
// service answers polls.
void VelkoraStickerStoreViewController::gotStickerStoreFailed(const foundation::ErrorPtr& error) {
    // The returned observer lives in pollObserver_; a later failure replaces it and a try-again
    // tap clears it.
    pollObserver_ = failedUntilNextPoll(
        activityIndicator_.get(), [this] { askStore(); }, error);
    storeState_ = StoreState::Failed;
    updateEmptyState();
}

int VelkoraStickerStoreViewController::numberOfRowsInSection(ui::TableView&, int) {
    // One row per pack plus the restore row, whatever the section: 3 packs give 4 rows, 0 packs
    // give 1.
    return static_cast<int>(packs_.size()) + 1;
}

// A reusable cell if the table has one, else a newly loaded one; null if both fail.
std::shared_ptr<VelkoraStickerStoreCell> VelkoraStickerStoreViewController::preparedCell(ui::TableView& table) {
    auto cell = std::dynamic_pointer_cast<VelkoraStickerStoreCell>(
        table.dequeueReusableCellWithIdentifier(VelkoraStickerStoreCell::kReuseIdentifier));
    if (!cell) cell = VelkoraStickerStoreCell::initFromNib();
    return cell;
}

ui::TableViewCellPtr VelkoraStickerStoreViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                              const ui::IndexPath& indexPath) {
    auto cell = preparedCell(table);
    if (!cell) return nullptr;
    cell->setDelegate(std::weak_ptr<VelkoraStickerStoreCellDelegate>(sharedAs<VelkoraStickerStoreViewController>()));
    // Given the table's width before filling, so the layout passes inside updateWithPack run at
    // the row's real width.
    cell->setFrame(ui::Rect(0, 0, table.bounds().width(), cell->frame().height()));
    // Rows below packs_.size() are packs; the one after them is the restore row.
    if (indexPath.row < static_cast<int>(packs_.size()))
        cell->updateWithPack(packs_[indexPath.row]);
    else
        cell->updateWithRestore();
    return cell;
}

double VelkoraStickerStoreViewController::heightForRowAtIndexPath(ui::TableView& table,
                                                                  const ui::IndexPath& indexPath) {
    // One measuring cell, made on first need and reused for every height, apart from the cells on
    // show.
    if (!measuringCell_) measuringCell_ = VelkoraStickerStoreCell::initFromNib();
    if (!measuringCell_) return 0; // no cell can be made for the row either: it takes no room
    measuringCell_->setDelegate(
        std::weak_ptr<VelkoraStickerStoreCellDelegate>(sharedAs<VelkoraStickerStoreViewController>()));
    measuringCell_->setFrame(ui::Rect(0, 0, table.bounds().width(), measuringCell_->frame().height()));
    double height = indexPath.row < static_cast<int>(packs_.size())
                        ? measuringCell_->updateWithPack(packs_[indexPath.row])
                        : measuringCell_->updateWithRestore();
    return height;
}

void VelkoraStickerStoreViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    // Clear, so whatever lies behind the table shows through each row.
    cell.setBackgroundColor(ui::Color::clear());
}

// The pack screen shares this screen's feature tab delegate; without a navigation controller it is
// made and dropped.
void VelkoraStickerStoreViewController::cellClicked(const VelkoraStickerPackPtr& pack) {
    if (!pack) return;
    auto screen = VelkoraStickerPackViewController::create(pack);
    screen->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraStickerStoreViewController::restoreClicked() {
    // The first product-update notification after this, whatever caused it, is taken as the end of
    // the restore.
    if (activityIndicator_) activityIndicator_->startAnimating();
    restoreObserver_ =
        foundation::NotificationObserver(kVelkoraNotificationStickersProductUpdated, nullptr,
                                         [this](const foundation::Notification&) { stickersRestored(); });
    VelkoraStickersIAPHelper::instance().restoreProducts();
}

// The observer is dropped so later product updates do not run this again.
void VelkoraStickerStoreViewController::stickersRestored() {
    if (activityIndicator_) activityIndicator_->stopAnimating();
    restoreObserver_.reset();
    if (packTable_) packTable_->reloadData();
}

// Without a feature tab delegate the screen counts as opened as a feature, as the cell's own
// fallback does.
bool VelkoraStickerStoreViewController::isOpenedAsFeature() {
    auto d = featureTabDelegate();
    return d ? d->isOpenedAsFeature() : true;
}

} // namespace velkora
