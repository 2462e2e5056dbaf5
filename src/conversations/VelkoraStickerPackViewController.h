// One pack of the sticker store: its icon, title, subtitle and the store row's action button over a grid
// of all its stickers.
#pragma once

#include <memory>

#include "data/VelkoraStickerPack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/InterfaceLoader.h"
#include "shell/VelkoraGeneralFeatureViewController.h"

namespace velkora {

namespace ui {
class ActivityIndicatorView;
class Label;
class LayoutConstraint;
} // namespace ui
class VelkoraLazyImageView;
class VelkoraResizeableButton;

// Grid cell for one sticker; as an InterfaceOwner it receives its views through
// registerInterfaceBindings when an interface is loaded.
class VelkoraStickerPackCell : public ui::CollectionViewCell, public ui::InterfaceOwner {
public:
    // The grid registers and dequeues these cells under this string, so both sides must use the
    // same one.
    static constexpr const char* kReuseIdentifier = "velkorastickerpackcell";

    explicit VelkoraStickerPackCell(const ui::Rect& frame = {});
    const char* className() const override { return "VelkoraStickerPackCell"; }
    static std::shared_ptr<VelkoraStickerPackCell> create(const ui::Rect& frame);
    // Points a cell, possibly one being reused, at another sticker.
    void updateWithSticker(const VelkoraStickerPtr& sticker);
    // Returns a reference to the held pointer, valid only while the cell lives.
    const std::shared_ptr<VelkoraLazyImageView>& stickerImage() const { return stickerImage_; }
    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

private:
    std::shared_ptr<ui::View> topLevelView_;
    std::shared_ptr<VelkoraLazyImageView> stickerImage_;
};

// Screen for one pack that is also its own grid's data source and delegate, so the grid's item
// count and cells come from the overrides below.
class VelkoraStickerPackViewController : public VelkoraGeneralFeatureViewController,
                                         public ui::CollectionViewDataSource,
                                         public ui::CollectionViewDelegate {
public:
    static constexpr uint32_t kScreenId = 34;

    // The constructor is private, so from outside this factory is the only way to get the screen,
    // and it comes in a shared_ptr.
    static std::shared_ptr<VelkoraStickerPackViewController> create(VelkoraStickerPackPtr pack);
    ~VelkoraStickerPackViewController() override;
    const char* className() const override { return "VelkoraStickerPackViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The header grows with its texts; the bottom edge follows the lower of icon and subtitle.
    void updateViewConstraints();

    // Handlers for the answer to a pack request and for its failure; the answer arrives as a
    // generic Value.
    void gotStickerPack(const foundation::Value& pack);
    void gotStickerPackFailed(const foundation::ErrorPtr& error);
    void updateActionButtonContent();
    // Action hook of the action button; sender is the control that was tapped.
    void actionClicked(ui::Control* sender);

    // Grid data source: how many cells a section holds.
    int numberOfItemsInSection(ui::CollectionView& view, int section) override;
    ui::CollectionViewCellPtr cellForItemAtIndexPath(ui::CollectionView& view, const ui::IndexPath& indexPath) override;

    const VelkoraStickerPackPtr& pack() const { return pack_; }
    const std::shared_ptr<ui::CollectionView>& stickersView() const { return stickersView_; }
    const std::shared_ptr<VelkoraResizeableButton>& actionButton() const { return actionButton_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& buttonActivityIndicator() const {
        return buttonActivityIndicator_;
    }
    // Exposed together with the subtitle constraint below, the pair that settles where the
    // header's bottom edge lies.
    const std::shared_ptr<ui::LayoutConstraint>& headerViewBottomSpaceToIconConstraint() const {
        return headerViewBottomSpaceToIconConstraint_;
    }
    // The name is spelled Botton; callers use it as it stands.
    const std::shared_ptr<ui::LayoutConstraint>& headerViewBottonSpaceToSubtitleConstraint() const {
        return headerViewBottonSpaceToSubtitleConstraint_;
    }

    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

private:
    explicit VelkoraStickerPackViewController(VelkoraStickerPackPtr pack);
    void askPack();
    void layoutHeader();

    VelkoraStickerPackPtr pack_;
    // One spinner for the screen and one that sits with the action button.
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_, buttonActivityIndicator_;
    std::shared_ptr<VelkoraLazyImageView> packIcon_;
    std::shared_ptr<VelkoraResizeableButton> actionButton_;
    std::shared_ptr<ui::Label> packTitle_, packSubtitle_;
    std::shared_ptr<ui::CollectionView> stickersView_;
    // Constraints bound from the interface and changed in code as the header's texts change size.
    std::shared_ptr<ui::LayoutConstraint> packTitleHeightConstraint_, packTitleLeadingSpaceConstraint_,
        packTitleTrailingSpaceConstraint_, packSubtitleHeightConstraint_, headerViewBottomSpaceToIconConstraint_,
        headerViewBottonSpaceToSubtitleConstraint_;
    // Notification subscriptions held as members, so each lasts only while held and ends with the
    // controller.
    foundation::NotificationObserver addedObserver_, dataObserver_, failedObserver_, productObserver_, pollObserver_,
        orientationObserver_;
};

} // namespace velkora
