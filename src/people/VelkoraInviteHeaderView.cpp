/*
 * Loads the header band for a section of the invite list from its interface file and relays its
 * two button taps to a delegate. loadNib binds the outlets through registerInterfaceBindings,
 * places the file's top view inside this view, titles the buttons and passes each piece to the
 * style sheet customizer. After that, getHeight reports the loaded height. The delegate is held
 * weakly, and taps are dropped once it is gone.
 */
#include "people/VelkoraInviteHeaderView.h"

#include "people/VelkoraFriendsSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraProfileSupport.h"

namespace velkora {

VelkoraInviteHeaderView::~VelkoraInviteHeaderView() {
    delegate_.reset();
}

bool VelkoraInviteHeaderView::loadNib() {
    // Registration comes before loading, so the loader can build the file's custom classes.
    friends::registerFriendsViewClasses();
    ui::InterfaceLoader::instance().loadNibNamed(kInterface, this);
    // A file without a top view leaves this view empty and reports failure; getHeight then gives
    // 0.
    if (!toplevelSubview_) return false;
    addSubview(toplevelSubview_);
    // This view takes the top view's frame, so its size is the one set in the file.
    setFrame(toplevelSubview_->frame());
    // The list gives its headers its own width (a tablet's column is narrower than the file): the band, its
    // title and its button follow it rather than running past the list's edge.
    toplevelSubview_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    // "conenct" is the key's own spelling.
    if (connectButton_) connectButton_->setTitle(profiles::text("velkora_text_conenct_button"));
    if (followAllButton_) followAllButton_->setTitle(profiles::text("velkora_text_follow_all_button"));
    auto& style = VelkoraStyleSheetCustomizer::instance();
    // Each hook gets styleScreenIdentifier_, so it has to be set before loadNib. A missing outlet
    // is passed on as null.
    style.customizeTableSectionHeaderLabel(headerLabel_.get(), styleScreenIdentifier_);
    style.customizeTableSectionHeaderImageView(backgroundView_.get(), styleScreenIdentifier_);
    style.customizeTableSectionHeaderFollowButton(followAllButton_.get(), styleScreenIdentifier_);
    style.customizeTableSectionHeaderConnectButton(connectButton_.get(), styleScreenIdentifier_);
    return true;
}

double VelkoraInviteHeaderView::getHeight() const {
    return toplevelSubview_ ? toplevelSubview_->frame().height() : 0;
}

void VelkoraInviteHeaderView::connectButtonTapped(ui::Control*) {
    if (auto d = delegate_.lock()) d->connectTapped(*this);
}

void VelkoraInviteHeaderView::followAllButtonTapped(ui::Control*) {
    if (auto d = delegate_.lock()) d->followAllTapped(*this);
}

void VelkoraInviteHeaderView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    // Outlets and actions are matched by these names, which have to agree with the interface file.
    b.outlet("toplevelSubview", toplevelSubview_);
    b.outlet("backgroundView", backgroundView_);
    b.outlet("headerLabel", headerLabel_);
    b.outlet("followAllButton", followAllButton_);
    b.outlet("connectButton", connectButton_);
    b.outlet("headerLabelTrailingSpaceConstraint", headerLabelTrailingSpaceConstraint_);
    b.action("connectTapped:", this, &VelkoraInviteHeaderView::connectButtonTapped);
    b.action("followAllTapped:", this, &VelkoraInviteHeaderView::followAllButtonTapped);
}

} // namespace velkora
