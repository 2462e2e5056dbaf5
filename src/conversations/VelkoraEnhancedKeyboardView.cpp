/*
 * Builds the input panes that stand in for the system keyboard: a base that loads an interface
 * file into itself, sizes itself to the device and orientation, and removes itself when the
 * orientation changes; a sticker keyboard; and a photo pane. The sticker keyboard fills a tab
 * strip from the user's sticker packs (recent first, then each pack that has stickers, then the
 * store), and lays the chosen pack's tiles on a paged grid worked out by Grid. Tiles and tabs
 * report taps to the keyboard through weak delegates. The keyboard passes stickers, store requests
 * and scaled photos on to its own weak delegate.
 */
#include "conversations/VelkoraEnhancedKeyboardView.h"

#include <algorithm>
#include <cmath>

#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraLazyImageView.h"

namespace velkora {

using foundation::Log;

namespace {

// Added to a sticker's id to make its tile's view tag, so keyboardStickerClicked can find the tile
// with viewWithTag; sticker 12 gets tag 5012.
constexpr int kStickerTagOffset = 5000;
// The least spacing in points between columns and at the page edges; Grid::make also holds back
// one gap when it counts how many columns fit.
constexpr float kGap = 20;

// The kit's images by name, from its image bundle.
std::shared_ptr<ui::Image> bundleImage(const std::string& name) {
    return ui::Image::named(name);
}

} // namespace

// ---- base

bool VelkoraEnhancedKeyboardView::isTablet() {
    auto& device = ui::Device::current();
    // True only when the device answers the idiom query and reports a pad.
    return device.answersUserInterfaceIdiom() && device.isPad();
}

bool VelkoraEnhancedKeyboardView::isLandscapePhone() {
    const int o = ui::Application::instance().statusBarOrientation();
    // True for a phone whose status bar orientation is 3 or 4. A tablet never counts, so a tablet
    // loads the same file in every orientation.
    return !isTablet() && (o == 3 || o == 4);
}

void VelkoraEnhancedKeyboardView::layOutMessageBar(ui::TextField& field, const std::shared_ptr<ui::Button>& keyboardSwitch,
                                                   const ui::View* next) {
    constexpr double kInnerMargin = 5, kLeastGap = 4;
    const ui::Rect f = field.frame();
    const double h = f.height();
    // Both margin views are set even when no switch or no bar is given, so the field always keeps
    // its end margins.
    field.setLeftView(ui::View::create({0, 0, kInnerMargin, h}));
    field.setLeftViewMode(ui::TextFieldViewMode::Always);
    field.setRightView(ui::View::create({0, 0, kInnerMargin, h}));
    field.setRightViewMode(ui::TextFieldViewMode::Always);
    ui::View* bar = field.superview();
    if (!keyboardSwitch || !bar) return;
    // When `next` sits in the same bar, the gap is the current space between the field's right
    // edge and `next`, at least 4; otherwise it is 4. For example, field maxX 250 and next minX
    // 258 give a gap of 8.
    const double gap = next && next->superview() == bar ? std::max(kLeastGap, next->frame().minX() - f.maxX()) : kLeastGap;
    const double w = keyboardSwitch->frame().width();
    // The switch takes the field's former right end: with width 30 and field maxX 250 it spans x
    // 220 to 250.
    keyboardSwitch->setFrame({f.maxX() - w, f.minY(), w, h});
    keyboardSwitch->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    // The field shrinks by the switch width plus the gap (30 + 8 in the example), so it ends 8
    // points before the switch. The width is clamped at 0 so a narrow field never gets a negative
    // width.
    field.setFrame({f.minX(), f.minY(), std::max(0.0, f.width() - w - gap), h});
    bar->insertSubviewAbove(keyboardSwitch, &field);
}

std::string VelkoraEnhancedKeyboardView::interfaceName(const std::string& name) {
    // "VelkoraKeyboardStickerView" becomes "iPad_VelkoraKeyboardStickerView" on a tablet and stays
    // as it is elsewhere.
    return isTablet() ? "iPad_" + name : name;
}

float VelkoraEnhancedKeyboardView::widthAdjustedForInterfaceOrientation() {
    // Inside the tablet popover the pane has a fixed width, whatever the screen size.
    if (isTablet() && VelkoraAgentInternal::instance().popover()) return 320;
    const ui::Rect b = ui::Screen::main().bounds();
    const int o = ui::Application::instance().statusBarOrientation();
    // Orientation values 1 and 2 take the screen's width and any other value takes its height. A
    // 320 by 568 screen with orientation 3 gives 568.
    return static_cast<float>(o == 1 || o == 2 ? b.width() : b.height());
}

float VelkoraEnhancedKeyboardView::heightAdjustedForInterfaceOrientation() {
    if (isTablet() && VelkoraAgentInternal::instance().popover()) return 460;
    const ui::Rect b = ui::Screen::main().bounds();
    const int o = ui::Application::instance().statusBarOrientation();
    // The mirror of the width: values 1 and 2 take the height, and any other value takes the
    // width.
    return static_cast<float>(o == 1 || o == 2 ? b.height() : b.width());
}

bool VelkoraEnhancedKeyboardView::loadPane(const std::string& nibName, const std::shared_ptr<ui::ViewController>& vc,
                                           std::weak_ptr<VelkoraEnhancedKeyboardDelegate> delegate,
                                           std::shared_ptr<ui::View>& topLevelView) {
    // The loader must know the tile and tab classes before it reads a file that names them.
    registerStickerViewClasses();
    parentVC_ = vc;
    delegate_ = std::move(delegate);
    // The loader fills the outlets through this pane's registerInterfaceBindings, so
    // `topLevelView`, a reference to the subclass's own member, is set only if the file binds it.
    ui::InterfaceLoader::instance().loadNibNamed(nibName, this);
    // On failure parentVC_ and delegate_ are already set, but nothing has been added to the pane.
    if (!topLevelView) return false;
    setFrame(topLevelView->frame());
    // The pane takes the file's frame, and the top view is moved to the origin so that it covers
    // the pane exactly.
    topLevelView->setFrame(ui::Rect(0, 0, frame().width(), frame().height()));
    // The hosting screen sizes the pane to its own width.
    topLevelView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    addSubview(topLevelView);
    // layoutSubviews compares against this value to find a rotation.
    lastOrientation_ = ui::Application::instance().statusBarOrientation();
    return true;
}

bool VelkoraEnhancedKeyboardView::pictureTaken(const std::shared_ptr<ui::Image>&) {
    // The base pane accepts no picture; only the photo pane overrides this.
    return false;
}

void VelkoraEnhancedKeyboardView::layoutSubviews() {
    if (ui::Application::instance().statusBarOrientation() != lastOrientation_) {
        // The pane leaves its superview and skips layout, so it never lays out a file meant for
        // the other orientation.
        removeFromSuperview();
        return;
    }
    ui::View::layoutSubviews();
}

// ---- sticker tile

std::shared_ptr<VelkoraKeyboardStickerView> VelkoraKeyboardStickerView::initWithId(int32_t stickerId,
                                                                                   const std::string& url) {
    registerStickerViewClasses();
    auto tile = std::make_shared<VelkoraKeyboardStickerView>();
    ui::InterfaceLoader::instance().loadNibNamed(
        VelkoraEnhancedKeyboardView::interfaceName("VelkoraKeyboardStickerView"), tile.get());
    // If the file gave no top view, the tile keeps its default frame and shows no content.
    if (tile->topLevelView_) {
        tile->setFrame(tile->topLevelView_->frame());
        tile->topLevelView_->setFrame(ui::Rect(0, 0, tile->frame().width(), tile->frame().height()));
        tile->addSubview(tile->topLevelView_);
    }
    tile->stickerId_ = stickerId;
    tile->stickerUrl_ = url;
    if (tile->imageView_) {
        tile->imageView_->setUsingCache(true);
        // An empty address skips the fetch. initFromNibWithVC relies on this to measure a blank
        // tile.
        if (!url.empty()) tile->imageView_->getImage(url);
    }
    return tile;
}

void VelkoraKeyboardStickerView::stickerClicked(ui::Control*) {
    // Only the id goes to the delegate; the keyboard finds the tile again by its tag.
    if (auto d = delegate_.lock()) d->keyboardStickerClicked(stickerId_);
}

void VelkoraKeyboardStickerView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    // These names and the action selector must match the ones in the tile's interface file, or the
    // outlets stay null.
    b.outlet("topLevelView", topLevelView_);
    b.outlet("imageView", imageView_);
    b.action("stickerClicked:", this, &VelkoraKeyboardStickerView::stickerClicked);
}

// ---- tab

std::shared_ptr<VelkoraStickersKeyboardToolbarItemView> VelkoraStickersKeyboardToolbarItemView::load(int32_t itemId) {
    // load is shared by both tab factories. The tag is set to the item id, and setSelected(false)
    // paints the unselected background.
    registerStickerViewClasses();
    auto item = std::make_shared<VelkoraStickersKeyboardToolbarItemView>();
    ui::InterfaceLoader::instance().loadNibNamed(
        VelkoraEnhancedKeyboardView::interfaceName("VelkoraStickersKeyboardToolbarItem"), item.get());
    if (item->topLevelView_) {
        item->setFrame(item->topLevelView_->frame());
        item->topLevelView_->setFrame(ui::Rect(0, 0, item->frame().width(), item->frame().height()));
        item->addSubview(item->topLevelView_);
    }
    item->itemId_ = itemId;
    item->setTag(itemId);
    item->setSelected(false);
    return item;
}

std::shared_ptr<VelkoraStickersKeyboardToolbarItemView>
VelkoraStickersKeyboardToolbarItemView::initWithId(int32_t itemId, const std::string& imageName) {
    auto item = load(itemId);
    if (item->itemImageView_) {
        // A tab made by image name shows the bundled image and hides the pack icon.
        // initWithImageUrl does the opposite.
        item->itemImageView_->setHidden(false);
        item->itemImageView_->setImage(bundleImage(imageName));
    }
    if (item->packIconImageView_) item->packIconImageView_->setHidden(true);
    return item;
}

std::shared_ptr<VelkoraStickersKeyboardToolbarItemView>
VelkoraStickersKeyboardToolbarItemView::initWithImageUrl(int32_t itemId, const std::string& url) {
    auto item = load(itemId);
    if (item->itemImageView_) item->itemImageView_->setHidden(true);
    if (item->packIconImageView_) {
        item->packIconImageView_->setHidden(false);
        item->packIconImageView_->setUsingCache(true);
        // The pack icon is fetched by address through the cache; an empty address leaves it blank.
        if (!url.empty()) item->packIconImageView_->getImage(url);
    }
    return item;
}

void VelkoraStickersKeyboardToolbarItemView::setSelected(bool selected) {
    // The flag is stored even when the file bound no background view.
    selected_ = selected;
    if (bgImageView_)
        bgImageView_->setImage(
            bundleImage(selected ? "VelImg_SelectedTabIcons.png" : "VelImg_NonSelectedTabIcons.png"));
}

void VelkoraStickersKeyboardToolbarItemView::itemClicked(ui::Control*) {
    // The tab passes itself, and the keyboard uses that to record the selection.
    if (auto d = delegate_.lock()) d->toolbarItemClicked(*this);
}

void VelkoraStickersKeyboardToolbarItemView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("topLevelView", topLevelView_);
    b.outlet("itemImageView", itemImageView_);
    b.outlet("bgImageView", bgImageView_);
    b.outlet("packIconImageView", packIconImageView_);
    b.action("itemClicked:", this, &VelkoraStickersKeyboardToolbarItemView::itemClicked);
}

// ---- grid

VelkoraStickersKeyboardView::Grid VelkoraStickersKeyboardView::Grid::make(float pageWidth, float height, ui::Size tile,
                                                                          int count) {
    Grid g;
    g.pageWidth = pageWidth;
    g.height = height;
    g.tile = tile;
    // A grid narrower than one tile or lower than one row still has one column and one row; the layout
    // places at most two rows.
    const double cols = tile.width + kGap > 0 ? std::trunc((pageWidth - kGap) / (tile.width + kGap)) : 0;
    const double rows = tile.height > 0 ? std::trunc(height / tile.height) : 0;
    // Example: pageWidth 320, a 60 by 60 tile and height 150 give cols = trunc((320 - 20) / 80) =
    // 3 and rows = trunc(150 / 60) = 2.
    g.cols = std::max(1, static_cast<int>(cols));
    g.rows = std::clamp(static_cast<int>(rows), 1, 2);
    // pages is the ceiling of count over one page's tiles. With 6 per page, a count of 6 gives 1
    // page, 7 gives 2 and 14 gives 3; a count of 0 gives 0 pages.
    g.pages = count > 0 ? (count - 1) / (g.rows * g.cols) + 1 : 0;
    return g;
}

VelkoraStickersKeyboardView::Grid::Place VelkoraStickersKeyboardView::Grid::place(int i) const {
    Place p;
    // Tiles fill a page in row order before moving to the next page. With 3 by 2, index 7 is on
    // page 1, column 1, row (7 / 3) % 2 = 0.
    p.page = i / (rows * cols);
    p.column = i % cols;
    // rows never exceeds 2, so (i / cols) % 2 alternates the rows inside each page.
    p.row = rows >= 2 ? (i / cols) % 2 : 0;
    const double sw = tile.width, sh = tile.height;
    // The room the columns leave is shared out evenly, before, between and after them, so a row fills
    // its page whatever the width.
    const double gap = std::max(static_cast<double>(kGap), (pageWidth - cols * sw) / (cols + 1));
    // In the 320-wide example the gap is max(20, (320 - 180) / 4) = 35, so index 7 gets x = 320 +
    // 35 + 1 * 95 = 450.
    const double x = p.page * pageWidth + gap + p.column * (sw + gap);
    double y;
    if (rows < 2)
        y = ((height - 1) - sh) * 0.5;
    else
        y = p.row == 0 ? 0 : sh + ((height - 1) - 2 * sh);
    p.frame = ui::Rect(x, y, sw, sh);
    return p;
}

std::vector<VelkoraStickersKeyboardView::Grid::Place> VelkoraStickersKeyboardView::Grid::places(int count) const {
    std::vector<Place> all;
    // places maps place over 0 to count - 1 and does not check count against pages.
    for (int i = 0; i < count; ++i)
        all.push_back(place(i));
    return all;
}

// ---- sticker keyboard

std::shared_ptr<VelkoraStickersKeyboardView>
VelkoraStickersKeyboardView::initFromNibWithVC(const std::shared_ptr<ui::ViewController>& vc,
                                               std::weak_ptr<VelkoraEnhancedKeyboardDelegate> delegate) {
    auto pane = std::make_shared<VelkoraStickersKeyboardView>();
    const char* name = isLandscapePhone() ? "VelkoraStickersKeyboardLandscapeView" : "VelkoraStickersKeyboardView";
    // Null means the file bound no top-level view.
    if (!pane->loadPane(interfaceName(name), vc, std::move(delegate), pane->topLevelView_)) return nullptr;
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeStickerKeyboardPageControl(pane->pageControl_.get(), kScreenId);
    style.customizeStickerKeyboardBackgroundView(pane->bgImageView_.get(), kScreenId);
    style.customizeStickerKeyboardToolbarBackgroundView(pane->toolbarBgImageView_.get(), kScreenId);
    // A throwaway blank tile (id 0, no address) gives the grid the tile file's own size, so the
    // layout follows the file.
    pane->stickerSize_ = VelkoraKeyboardStickerView::initWithId(0, "")->frame().size;
    if (pane->stickersScrollView_) pane->stickersScrollView_->setPagingEnabled(true);
    // This also selects the first tab and loads its stickers, so the pane comes back already
    // filled.
    pane->loadBarItems();
    return pane;
}

VelkoraStickersKeyboardView::~VelkoraStickersKeyboardView() = default;

std::shared_ptr<VelkoraStickersKeyboardToolbarItemView>
VelkoraStickersKeyboardView::addTab(std::shared_ptr<VelkoraStickersKeyboardToolbarItemView> tab, int index) {
    // With no strip, the tab comes back unplaced and without a delegate.
    if (!toolbarScrollView_) return tab;
    // The pane passes itself as a weak delegate, so a tab never keeps its keyboard alive.
    auto self = std::dynamic_pointer_cast<VelkoraStickersKeyboardView>(sharedView());
    tab->setDelegate(std::weak_ptr<VelkoraStickersKeyboardToolbarItemDelegate>(self));
    const double w = tab->frame().width();
    // Tabs sit side by side at the leading offset plus index times the tab's width: leading 35,
    // width 50 and index 2 give x 135.
    tab->setFrame(ui::Rect(tabStripLeading() + index * w, 0, w, toolbarScrollView_->frame().height()));
    toolbarScrollView_->addSubview(tab);
    return tab;
}

// A tablet's wide keyboard starts its tabs where the grid above starts its first column: a strip run from the
// screen's very edge stood apart from everything else on the screen. A phone's narrow strip keeps the edge.
double VelkoraStickersKeyboardView::tabStripLeading() const {
    // A phone, or a pane without its grid view, starts the tabs at the strip's edge.
    if (!isTablet() || !stickersScrollView_) return 0;
    const Grid g = Grid::make(widthAdjustedForInterfaceOrientation(),
                              static_cast<float>(stickersScrollView_->frame().height()), stickerSize_, 1);
    // With the example grid this is the first gap, 35 points.
    return std::max(0.0, g.place(0).frame.minX());
}

std::vector<std::shared_ptr<VelkoraStickersKeyboardToolbarItemView>> VelkoraStickersKeyboardView::tabs() const {
    std::vector<std::shared_ptr<VelkoraStickersKeyboardToolbarItemView>> all;
    if (!toolbarScrollView_) return all;
    for (const auto& v : toolbarScrollView_->subviews())
        if (auto tab = std::dynamic_pointer_cast<VelkoraStickersKeyboardToolbarItemView>(v)) all.push_back(tab);
    // The order comes from each tab's x position, not from the order of the subviews.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->frame().x() < b->frame().x(); });
    return all;
}

void VelkoraStickersKeyboardView::loadBarItems() {
    // Each call assigns a fresh observer, including the call the notification itself triggers, so
    // every "VelkoraStickerPackUpdated" rebuilds the strip.
    packsObserver_ = foundation::NotificationObserver("VelkoraStickerPackUpdated", nullptr,
                                                      [this](const foundation::Notification&) { loadBarItems(); });
    if (!toolbarScrollView_) return;
    // The subview list is copied before removal, so the loop does not walk a list it is changing.
    auto subs = toolbarScrollView_->subviews();
    for (auto& v : subs)
        v->removeFromSuperview();
    auto info = VelkoraAgentInternal::instance().userInfo();
    VelkoraUserInfo::StickerPacksMap packs;
    // The map is copied. A missing user info or map leaves it empty, which gives only the recent
    // and store tabs.
    if (info && info->stickerPacksMap()) packs = *info->stickerPacksMap();
    auto recent = packs.find(VelkoraStickerPack::kRecentStickersPackId);
    // favPack_ keeps the recent pack so that taps can be put at its front; while it is null, taps
    // are not recorded.
    favPack_ = recent == packs.end() ? nullptr : recent->second;

    int index = 0;
    const std::string recentIcon = favPack_ && favPack_->icon() ? *favPack_->icon() : "VelImg_RecentIcons.png";
    auto recentTab = addTab(VelkoraStickersKeyboardToolbarItemView::initWithId(
                                VelkoraStickersKeyboardToolbarItemView::kRecentItemId, recentIcon),
                            index++);
    const double w = recentTab->frame().width();
    // One tab width per map entry plus one. With a recent pack and 3 others in the map, at width
    // 50 and no leading, that is 5 * 50 = 250, which fits recent, 3 packs and the store.
    toolbarScrollView_->setContentSize(ui::Size{tabStripLeading() + (static_cast<double>(packs.size()) + 1) * w,
                                                toolbarScrollView_->frame().height()});

    std::shared_ptr<VelkoraStickersKeyboardToolbarItemView> firstPackTab;
    // Pack tabs follow the map's iteration order.
    for (const auto& [id, pack] : packs) {
        // The recent pack already has its own tab, and null packs are passed over.
        if (id == VelkoraStickerPack::kRecentStickersPackId || !pack) continue;
        if (pack->stickers().empty()) {
            Log::line("Velkora - Pack with Id %d has no stickers", static_cast<int32_t>(id));
            // An empty pack gets no tab, and index does not advance, so no hole is left.
            continue;
        }
        auto tab = addTab(VelkoraStickersKeyboardToolbarItemView::initWithImageUrl(static_cast<int32_t>(id),
                                                                                   pack->icon().value_or("")),
                          index++);
        if (!firstPackTab) firstPackTab = tab;
    }
    // The first real pack is shown if one exists; otherwise the recent tab is.
    auto shown = firstPackTab ? firstPackTab : recentTab;
    shown->setSelected(true);
    lastItemClicked_ = shown;
    loadStickersForPackId(shown->itemId());

    // The store tab is added after the selection, so it always closes the strip.
    addTab(VelkoraStickersKeyboardToolbarItemView::initWithId(VelkoraStickersKeyboardToolbarItemView::kStoreItemId,
                                                              "VelImg_AddIcons.png"),
           index++);
}

void VelkoraStickersKeyboardView::loadStickersForPackId(int32_t packId) {
    if (!stickersScrollView_) return;
    auto subs = stickersScrollView_->subviews();
    for (auto& v : subs)
        if (std::dynamic_pointer_cast<VelkoraKeyboardStickerView>(v)) v->removeFromSuperview();
    stickersScrollView_->setContentOffset(ui::Point{0, 0});
    auto self = std::dynamic_pointer_cast<VelkoraStickersKeyboardView>(sharedView());
    // The pane becomes the scroll view's delegate, so scrolling moves the page control.
    stickersScrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));

    // Pages are as wide as the screen or popover, not as wide as the scroll view's frame.
    const float W = widthAdjustedForInterfaceOrientation();
    const float H = static_cast<float>(stickersScrollView_->frame().height());
    auto info = VelkoraAgentInternal::instance().userInfo();
    VelkoraStickerPackPtr pack;
    if (info && info->stickerPacksMap()) {
        auto it = info->stickerPacksMap()->find(packId);
        if (it != info->stickerPacksMap()->end()) pack = it->second;
    }
    // With a count of 0 the grid has 0 pages but valid columns and rows, so grid_ is set on the
    // empty path too.
    grid_ = Grid::make(W, H, stickerSize_, 0);
    const bool recent = packId == VelkoraStickersKeyboardToolbarItemView::kRecentItemId;
    // A page with no sticker says why, never a blank: the recent tab fills as the person sends stickers,
    // and packs come from "+".
    if (!pack || pack->stickers().empty()) {
        if (pack)
            Log::line("Velkora - No stickers in pack (id=%d)", packId);
        else
            Log::line("Velkora - No pack for pack Id %d ?", packId);
        if (pageControl_) pageControl_->setNumberOfPages(0);
        // A single page of content, so the empty message cannot scroll.
        stickersScrollView_->setContentSize(ui::Size{W, H});
        showEmptyPage(foundation::Bundle::main().localizedString(recent ? "velkora_text_stickers_recent_empty_message"
                                                                        : "velkora_text_stickers_pack_empty_message"));
        return;
    }
    // An empty text hides a label left over from an earlier empty pack.
    showEmptyPage(std::string());
    const auto& stickers = pack->stickers();
    grid_ = Grid::make(W, H, stickerSize_, static_cast<int>(stickers.size()));
    if (pageControl_) {
        pageControl_->setNumberOfPages(grid_.pages);
        pageControl_->setCurrentPage(0);
    }
    // Content spans whole pages: 3 pages at 320 give a width of 960.
    stickersScrollView_->setContentSize(ui::Size{grid_.pages * W, H});
    for (size_t i = 0; i < stickers.size(); ++i) {
        const auto& sticker = stickers[i];
        // A null sticker is passed over but keeps its index, so its place stays empty.
        if (!sticker) continue;
        auto tile = VelkoraKeyboardStickerView::initWithId(sticker->stickerId(), sticker->url().value_or(""));
        tile->setDelegate(std::weak_ptr<VelkoraKeyboardStickerViewDelegate>(self));
        // The tag lets keyboardStickerClicked find this tile from the id alone.
        tile->setTag(sticker->stickerId() + kStickerTagOffset);
        tile->setFrame(grid_.place(static_cast<int>(i)).frame);
        stickersScrollView_->addSubview(tile);
    }
}

void VelkoraStickersKeyboardView::showEmptyPage(const std::string& words) {
    if (words.empty()) {
        if (emptyPageLabel_) emptyPageLabel_->setHidden(true);
        return;
    }
    // The label is made once, on the first empty page, and reused after that.
    if (!emptyPageLabel_) {
        emptyPageLabel_ = ui::Label::create();
        emptyPageLabel_->setFont(ui::Font::systemFont(14));
        emptyPageLabel_->setNumberOfLines(0);
        emptyPageLabel_->setTextAlignment(ui::TextAlignment::Center);
        // Light on the keyboard's dark face.
        emptyPageLabel_->setTextColor(ui::Color::rgba(0.85, 0.85, 0.85, 1.0));
        emptyPageLabel_->setBackgroundColor(ui::Color::clear());
    }
    // The label is added only if it is not already a subview, so repeated calls do not stack it.
    if (emptyPageLabel_->superview() != stickersScrollView_.get()) stickersScrollView_->addSubview(emptyPageLabel_);
    const ui::Rect page = stickersScrollView_->bounds();
    const double margin = 20;
    // The label is inset 20 on every side: bounds of 320 by 150 give a 280 by 110 label at (20,
    // 20).
    emptyPageLabel_->setFrame(
        {margin, margin, std::max(0.0, page.width() - 2 * margin), std::max(0.0, page.height() - 2 * margin)});
    emptyPageLabel_->setText(words);
    emptyPageLabel_->setHidden(false);
}

void VelkoraStickersKeyboardView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (!pageControl_) return;
    const double pageWidth = scrollView.frame().width();
    if (pageWidth <= 0) return;
    pageControl_->setCurrentPage(
        static_cast<int>(std::floor((scrollView.contentOffset().x - pageWidth / 2) / pageWidth)) + 1);
}

void VelkoraStickersKeyboardView::pageChanged(ui::Control*) {
    if (!pageControl_ || !stickersScrollView_) return;
    // The jump is animated, to the page index times the width used to lay out the grid.
    stickersScrollView_->setContentOffset(
        ui::Point{pageControl_->currentPage() * widthAdjustedForInterfaceOrientation(), 0.0}, true);
}

void VelkoraStickersKeyboardView::selectTab(const std::shared_ptr<VelkoraStickersKeyboardToolbarItemView>& tab) {
    // The previous tab is unselected only if it still exists.
    if (auto last = lastItemClicked_.lock()) last->setSelected(false);
    tab->setSelected(true);
    lastItemClicked_ = tab;
}

void VelkoraStickersKeyboardView::toolbarItemClicked(VelkoraStickersKeyboardToolbarItemView& item) {
    // A shared pointer to the tab is needed to store it as the selection.
    auto tab = std::dynamic_pointer_cast<VelkoraStickersKeyboardToolbarItemView>(item.sharedView());
    if (!tab) return;
    // With a delegate present, the store tab hands over to it and changes neither the grid nor the
    // selection.
    if (item.itemId() == VelkoraStickersKeyboardToolbarItemView::kStoreItemId) {
        if (auto d = delegate()) {
            d->openStickersStore();
            return;
        }
    }
    loadStickersForPackId(item.itemId());
    // The page is also reset here, because the empty-pack path sets no current page.
    if (pageControl_) pageControl_->setCurrentPage(0);
    if (stickersScrollView_) stickersScrollView_->setContentOffset(ui::Point{0, 0});
    selectTab(tab);
}

void VelkoraStickersKeyboardView::keyboardStickerClicked(int32_t stickerId) {
    auto d = delegate();
    if (!d || !stickersScrollView_) return;
    auto* tile =
        dynamic_cast<VelkoraKeyboardStickerView*>(stickersScrollView_->viewWithTag(stickerId + kStickerTagOffset));
    if (!tile) return;
    const std::string url = tile->stickerUrl();
    if (favPack_) {
        auto& recent = favPack_->mutableStickers();
        // An entry with the same address is removed before the new one goes in front, so a sticker
        // sent again moves to the front instead of appearing twice.
        auto same = std::find_if(recent.begin(), recent.end(),
                                 [&](const VelkoraStickerPtr& s) { return s && s->url() && *s->url() == url; });
        if (same != recent.end()) recent.erase(same);
        auto sticker = std::make_shared<VelkoraSticker>();
        sticker->setStickerId(stickerId);
        sticker->setUrl(url);
        recent.insert(recent.begin(), sticker);
        // The recent list is the user's own: kept at once, so a crash does not take it.
        VelkoraAgentInternal::instance().saveUserInfo();
    }
    // The delegate gets the address even when there is no recent pack to record it in.
    d->stickerSelected(url);
}

void VelkoraStickersKeyboardView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("topLevelView", topLevelView_);
    b.outlet("stickersScrollView", stickersScrollView_);
    b.outlet("pageControl", pageControl_);
    b.outlet("toolbarScrollView", toolbarScrollView_);
    b.outlet("bgImageView", bgImageView_);
    b.outlet("toolbarBgImageView", toolbarBgImageView_);
    // Page control taps go to pageChanged; scrolling reaches the pane through the scroll view
    // delegate set in loadStickersForPackId.
    b.action("pageChanged:", this, &VelkoraStickersKeyboardView::pageChanged);
}

// ---- photo pane

std::shared_ptr<VelkoraUploadImageKeyboardView>
VelkoraUploadImageKeyboardView::initFromNibWithVC(const std::shared_ptr<ui::ViewController>& vc,
                                                  std::weak_ptr<VelkoraEnhancedKeyboardDelegate> delegate) {
    auto pane = std::make_shared<VelkoraUploadImageKeyboardView>();
    const char* name =
        isLandscapePhone() ? "VelkoraUploadImageKeyboardLandscapeView" : "VelkoraUploadImageKeyboardView";
    if (!pane->loadPane(interfaceName(name), vc, std::move(delegate), pane->topLevelView_)) return nullptr;
    if (pane->bgImageView_) pane->bgImageView_->setImage(bundleImage("VelImg_KeyboardBg.png"));
    auto& bundle = foundation::Bundle::main();
    // Label texts come from the main bundle's localized strings, not from the file.
    if (pane->takePhotoLabel_) pane->takePhotoLabel_->setText(bundle.localizedString("velkora_text_take_photo_label"));
    if (pane->chooseExistingLabel_)
        pane->chooseExistingLabel_->setText(bundle.localizedString("velkora_text_choose_existing_label"));
    return pane;
}

bool VelkoraUploadImageKeyboardView::startTaker(int sourceType) {
    auto self = std::dynamic_pointer_cast<VelkoraUploadImageKeyboardView>(sharedView());
    // Each tap makes a new taker. The pane holds it in pictureTaker_ while the picker is up and
    // passes itself as the taker's delegate.
    pictureTaker_ = VelkoraPictureTaker::create();
    return pictureTaker_->startCameraControllerFromViewController(
        parentVC(), std::static_pointer_cast<VelkoraPictureTakerDelegate>(self), sourceType);
}

void VelkoraUploadImageKeyboardView::takePhotoClicked(ui::Control*) {
    // Passes source type 1; the choose button passes 2.
    if (!startTaker(1)) Log::line("Velkora - Can not take user picture");
}

void VelkoraUploadImageKeyboardView::chooseExistingClicked(ui::Control*) {
    if (!startTaker(2)) Log::line("Velkora - Can not choose existing picture");
}

bool VelkoraUploadImageKeyboardView::pictureTaken(const std::shared_ptr<ui::Image>& image) {
    auto d = delegate();
    if (!d) return false;
    // The picture goes to VelkoraUtils::scaleImage with 800 before the delegate gets it. Without a
    // delegate the pane returns false and sends nothing.
    d->imageSelected(VelkoraUtils::scaleImage(image, 800));
    return true;
}

void VelkoraUploadImageKeyboardView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    // These names and both action selectors must match the photo pane's interface file.
    b.outlet("topLevelView", topLevelView_);
    b.outlet("takePhotoLabel", takePhotoLabel_);
    b.outlet("chooseExistingLabel", chooseExistingLabel_);
    b.outlet("bgImageView", bgImageView_);
    b.outlet("activityIndicator", activityIndicator_);
    b.action("takePhotoClicked:", this, &VelkoraUploadImageKeyboardView::takePhotoClicked);
    b.action("chooseExistingClicked:", this, &VelkoraUploadImageKeyboardView::chooseExistingClicked);
}

} // namespace velkora
