/*
 * Builds a leaderboard row cell from an interface file and fills it from a score position.
 * `initFromNib` registers the class, loads the first object and runs `myInit`, whose setup relies
 * on the outlets that `registerInterfaceBindings` has already bound. `updateWithScorePositionUser`
 * then runs once per displayed row. It sets the photo, name, padded rank and score, tints the
 * signed-in player's own row, and vertically centres the name when no location line is shown.
 */
#include "quiz/VelkoraLeaderboardTableCell.h"

#include <cstdio>

#include "data/VelkoraUtils.h"
#include "shell/VelkoraProfileSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppSettings.h"
#include "shell/VelkoraLazyImageView.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "data/VelkoraUserDetailsDisplayer.h"

namespace velkora {

// People-view classes are registered first, and the `hasClass` check makes repeated calls
// harmless.
void VelkoraLeaderboardTableCell::registerClass() {
    profiles::registerPeopleViewClasses();
    auto& loader = ui::InterfaceLoader::instance();
    if (!loader.hasClass("VelkoraLeaderboardTableCell"))
        loader.registerClass("VelkoraLeaderboardTableCell",
                             [] { return std::make_shared<VelkoraLeaderboardTableCell>(); });
}

std::shared_ptr<VelkoraLeaderboardTableCell> VelkoraLeaderboardTableCell::initFromNib() {
    registerClass();
    // The cast gives null if the interface's first object is not this class, and `myInit` is then
    // skipped.
    auto cell = std::dynamic_pointer_cast<VelkoraLeaderboardTableCell>(
        ui::InterfaceLoader::instance().loadFirstObject(kInterface));
    if (cell) cell->myInit();
    return cell;
}

void VelkoraLeaderboardTableCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("userImageView", userImageView_);
    b.outlet("userImageFrameView", userImageFrameView_);
    b.outlet("userPositionLabel", userPositionLabel_);
    b.outlet("userNameLabel", userNameLabel_);
    b.outlet("userLocationLabel", userLocationLabel_);
    b.outlet("userScoreLabel", userScoreLabel_);
    b.outlet("nameLabelTopSpaceConstraint", nameLabelTopSpaceConstraint_);
}

void VelkoraLeaderboardTableCell::myInit() {
    setBackgroundView(ui::View::create());
    // The selection background is sized from the cell's frame as loaded, before any table
    // resizing.
    auto selected = ui::View::create(ui::Rect(0, 0, frame().width(), frame().height()));
    selected->setBackgroundColor(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1.0));
    setSelectedBackgroundView(selected);
    if (userImageView_) {
        userImageView_->layer().setCornerRadius(7.0);
        userImageView_->setClipsToBounds(true);
    }
    // The interface's original label positions are captured before later layout changes.
    if (userNameLabel_) nameOrigY_ = userNameLabel_->frame().y();
    if (userLocationLabel_) locationOrigY_ = userLocationLabel_->frame().y();
    if (userNameLabel_) {
        // The names in the leading colour where it reads on the rows (the player's own row is tinted with
        // it); a light one is deepened in its own hue.
        const ui::Color leading = VelkoraAppSettings::leadingColor();
        // `1 - t*(1 - v)` is the colour channel `v` laid at alpha `t` over white. This matches the
        // own-row tint, so the chosen name colour reads on that background.
        auto tinted = [](double v) { return 1.0 - kOwnRowTint * (1.0 - v); };
        userNameLabel_->setTextColor(VelkoraAppSettings::leadingColorReadableOn(
            ui::Color::rgba(tinted(leading.r), tinted(leading.g), tinted(leading.b))));
    }
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeUserPhotoFrameImage(userImageFrameView_.get(), kScreenId);
    style.customizeTableCellTitleLabel(userNameLabel_.get(), kScreenId);
    style.customizeLeaderboardUserLocationLabel(userLocationLabel_.get(), kScreenId);
    style.customizeLeaderboardUserPositionLabel(userPositionLabel_.get(), kScreenId);
    style.customizeLeaderboardUserScoreLabel(userScoreLabel_.get(), kScreenId);
}

void VelkoraLeaderboardTableCell::updateWithScorePositionUser(const VelkoraScorePositionPtr& position) {
    cellUser_ = position;
    // A null position gives a null user, and the rank and score then show as 00 and 0.
    const VelkoraUserPtr user = position ? position->user() : nullptr;
    if (userImageView_) {
        userImageView_->setUsingCache(true);
        profiles::showUserPhoto(*userImageView_, user);
    }
    auto& bundle = foundation::Bundle::main();
    // The location is cleared on every update so a reused cell never keeps an earlier row's text;
    // only the player's own anonymous row sets it again.
    if (userLocationLabel_) userLocationLabel_->setText("");
    if (userNameLabel_) userNameLabel_->setText(VelkoraUserDetailsDisplayer::nameWithInitial(user.get()));
    if (userPositionLabel_) {
        char number[32];
        // `%02lld` pads to at least two digits, so 7 shows as "07" and 123 stays "123".
        std::snprintf(number, sizeof number, "%02lld", static_cast<long long>(position ? position->position() : 0));
        userPositionLabel_->setText(number);
    }
    if (userScoreLabel_)
        userScoreLabel_->setText(
            VelkoraUtils::displayNumberAsDecimal(static_cast<double>(position ? position->score() : 0)));
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    // With no signed-in user, no row counts as the player's own.
    const bool mine = me && me->isEqual(user);
    // The player finds their own place at a glance, in the board and in the rows around them.
    if (backgroundView())
        backgroundView()->setBackgroundColor(mine ? VelkoraAppSettings::leadingColor().withAlpha(kOwnRowTint)
                                                  : ui::Color::clear());
    // This replaces the name set above, so anonymous users always show the guest label.
    if (user && user->isAnonymous()) {
        if (userNameLabel_) userNameLabel_->setText(bundle.localizedString("velkora_text_guest_name_label"));
        if (mine && userLocationLabel_)
            userLocationLabel_->setText(bundle.localizedString("velkora_text_guest_me_description_label"));
    }
    if (nameLabelTopSpaceConstraint_ && userNameLabel_) {
        const bool hasLocation = userLocationLabel_ && !userLocationLabel_->text().empty();
        // Without a location line, the name is centred: in a 60-high cell with a 20-high label,
        // the top space is (60 − 20) × 0.5 = 20.
        nameLabelTopSpaceConstraint_->setConstant(
            hasLocation ? 0.0 : (frame().height() - userNameLabel_->frame().height()) * 0.5);
    }
    setNeedsLayout();
}

} // namespace velkora
