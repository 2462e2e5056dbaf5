/*
 * Builds and fills one person's row in a list. The factories load the cell from an interface file
 * and bind its outlets and actions, and setUp then styles the photo, name and buttons once.
 * updateData stores the user, fills the picture, name, place and distance, refreshes the follow
 * buttons and asks for layout. layoutSubviews then moves the name to the row's centre when the
 * place line is empty. Taps on the two buttons go to a weakly held delegate.
 */
#include "shell/VelkoraUserListCell.h"

#include <cmath>

#include "shell/VelkoraProfileSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppSettings.h"
#include "shell/VelkoraLazyImageView.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "data/VelkoraUserDetailsDisplayer.h"

namespace velkora {

std::shared_ptr<VelkoraUserListCell>
VelkoraUserListCell::initFromNibNormalWithDelegate(std::weak_ptr<VelkoraUserListCellDelegate> d) {
    return initFromNib(kNormalInterface, std::move(d));
}

std::shared_ptr<VelkoraUserListCell>
VelkoraUserListCell::initFromNibSuggestionWithDelegate(std::weak_ptr<VelkoraUserListCellDelegate> d) {
    return initFromNib(kSuggestionInterface, std::move(d));
}

std::shared_ptr<VelkoraUserListCell>
VelkoraUserListCell::initFromNibRadarWithDelegate(std::weak_ptr<VelkoraUserListCellDelegate> d) {
    auto cell = initFromNib(kRadarInterface, std::move(d));
    // Only the radar form turns this on. The flag is set after setUp has run, and updateData reads
    // it later.
    if (cell) cell->showDistance_ = true;
    return cell;
}

std::shared_ptr<VelkoraUserListCell> VelkoraUserListCell::initFromNib(const std::string& nibName,
                                                                      std::weak_ptr<VelkoraUserListCellDelegate> d) {
    profiles::registerPeopleViewClasses();
    auto cell =
        std::dynamic_pointer_cast<VelkoraUserListCell>(ui::InterfaceLoader::instance().loadFirstObject(nibName));
    // An interface file that fails to load, or whose first object is not this class, gives null.
    if (!cell) return nullptr;
    cell->delegate_ = std::move(d);
    cell->setUp();
    return cell;
}

void VelkoraUserListCell::setUp() {
    if (userPhotoImage_) {
        userPhotoImage_->layer().setCornerRadius(7.0);
        userPhotoImage_->setClipsToBounds(true);
        userPhotoImage_->setUsingCache(true);
    }
    showFollowButton_ = true;
    if (nameLabel_) {
        VelkoraAppSettings::setLeadingColor(*nameLabel_);
        // Records the name's top from the interface file before any layout moves it.
        // layoutSubviews puts the name back there whenever a place is shown.
        nameTopInInterface_ = nameLabel_->frame().y();
    }
    // The selected background takes the cell's frame as it stands at setUp time.
    auto selected = ui::View::create(frame());
    selected->setBackgroundColor(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1.0));
    setSelectedBackgroundView(selected);
    if (followButton_) followButton_->setTitle(profiles::text("velkora_text_follow_button"));
    if (followingButton_) followingButton_->setTitle(profiles::text("velkora_text_following_button"));
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellFollowButton(followButton_.get(), kScreenId);
    style.customizeTableCellUnfollowButton(followingButton_.get(), kScreenId);
    style.customizeTableCellSelectedBackgroundView(selected.get(), kScreenId);
}

void VelkoraUserListCell::updateData(VelkoraUserPtr user, bool /*isLast*/) {
    theUser_ = std::move(user);
    if (userPhotoImage_) profiles::showUserPhoto(*userPhotoImage_, theUser_);
    if (locationLabel_) {
        locationLabel_->setText(VelkoraUserDetailsDisplayer::locationString(theUser_.get()));
        // An empty place string hides the label, and layoutSubviews reads that hidden state to
        // decide whether to centre the name.
        locationLabel_->setHidden(locationLabel_->text().empty());
    }
    if (nameLabel_)
        nameLabel_->setText(theUser_
                                ? profiles::nameOrGuest(VelkoraUserDetailsDisplayer::nameWithInitial(theUser_.get()))
                                : std::string());
    updateButtons();
    // Outside the radar form the distance field is never touched. This code unhides it but never
    // hides it again.
    if (showDistance_ && distanceField_) {
        distanceField_->setText(VelkoraUserDetailsDisplayer::distance(theUser_.get()));
        distanceField_->setHidden(false);
    }
    setNeedsLayout();
}

void VelkoraUserListCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (!nameLabel_) return;
    const bool hasPlace = locationLabel_ && !locationLabel_->isHidden() && !locationLabel_->text().empty();
    ui::Rect f = nameLabel_->frame();
    double top = nameTopInInterface_;
    if (!hasPlace) {
        // Centred in the row as the name's parent sees it (the row's content or the row itself).
        const auto parent = nameLabel_->superview();
        const ui::Rect row = parent ? parent->bounds() : bounds();
        // For example, a row at y 0 with height 60 and a label 20 high gives top = round(0 + 40 /
        // 2) = 20.
        top = std::round(row.y() + (row.height() - f.height()) / 2);
    }
    // The frame is set only when its top actually changes, so repeated layouts leave an unchanged
    // label alone.
    if (f.y() != top) nameLabel_->setFrame({f.x(), top, f.width(), f.height()});
}

void VelkoraUserListCell::updateButtons() {
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    // isMe is false when either user is missing. A missing row user still hides both buttons
    // through the check below.
    const bool isMe = theUser_ && me && theUser_->isEqual(me);
    if (!theUser_ || isMe) {
        if (followButton_) followButton_->setHidden(true);
        if (followingButton_) followingButton_->setHidden(true);
        return;
    }
    // Exactly one of the two buttons shows, and the hidden one is also disabled, so its tap cannot
    // fire.
    const bool followed = theUser_->isFavorite();
    if (followButton_) {
        followButton_->setHidden(followed);
        followButton_->setEnabled(!followed);
    }
    if (followingButton_) {
        followingButton_->setHidden(!followed);
        followingButton_->setEnabled(followed);
    }
}

void VelkoraUserListCell::followButtonTapped(ui::Control*) {
    // If the delegate is already gone, the tap does nothing.
    if (auto d = delegate_.lock()) d->followTapped(*this);
}

void VelkoraUserListCell::followingButtonTapped(ui::Control*) {
    if (auto d = delegate_.lock()) d->unFollowTapped(*this);
}

void VelkoraUserListCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("userPhotoFrameImage", userPhotoFrameImage_);
    b.outlet("userPhotoImage", userPhotoImage_);
    b.outlet("nameLabel", nameLabel_);
    b.outlet("locationLabel", locationLabel_);
    b.outlet("followingButton", followingButton_);
    b.outlet("followButton", followButton_);
    b.outlet("distanceField", distanceField_);
    // These are the action names used in the interface file. Note that "unFollowTapped:" is routed
    // to followingButtonTapped, which calls the delegate's unFollowTapped.
    b.action("followTapped:", this, &VelkoraUserListCell::followButtonTapped);
    b.action("unFollowTapped:", this, &VelkoraUserListCell::followingButtonTapped);
}

} // namespace velkora
