/*
 * Builds a sidebar menu cell from an interface file and fills it from a panel command. initFromNib
 * loads the cell, gives it an opaque dark selected background and applies the style sheet to its
 * parts. It then calls awakeFromInterface, which saves the badge label's styled colours and font.
 * Each time a badge shows, updateData reapplies that saved look.
 */
#include "shell/VelkoraPanelViewCell.h"

#include <string>

#include "shell/VelkoraSidebarClasses.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

namespace {
// Screen id passed to every customizer call in this file.
constexpr uint32_t kSidebarScreen = 2;
}

std::shared_ptr<VelkoraPanelViewCell> VelkoraPanelViewCell::initFromNib() {
    registerSidebarClasses();
    auto cell =
        std::dynamic_pointer_cast<VelkoraPanelViewCell>(ui::InterfaceLoader::instance().loadFirstObject(kInterface));
    // Null when the interface file's first object is not a VelkoraPanelViewCell.
    if (!cell) return nullptr;
    cell->setReuseIdentifier(kReuseIdentifier);
    auto selected = ui::View::create(cell->frame());
    // Each channel is 29/255, about 0.114, giving a near-black grey.
    selected->setBackgroundColor(ui::Color::rgba(29 / 255.0, 29 / 255.0, 29 / 255.0, 1));
    cell->setSelectedBackgroundView(selected);
    auto& customizer = VelkoraStyleSheetCustomizer::instance();
    customizer.customizeTableCellSelectedBackgroundView(cell->selectedBackgroundView().get(), kSidebarScreen);
    customizer.customizeTableCellTitleLabel(cell->titleLabel_.get(), kSidebarScreen);
    customizer.customizeTableCellBadgeImageView(cell->badgeImage_.get(), kSidebarScreen);
    customizer.customizeTableCellBadgeLabel(cell->badgeLabel_.get(), kSidebarScreen);
    // Runs after the customizer calls so that fileBadgeLook_ records the styled badge label, not
    // the bare one.
    cell->awakeFromInterface();
    return cell;
}

void VelkoraPanelViewCell::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("titleLabel", titleLabel_);
    bindings.outlet("titleIcon", titleIcon_);
    bindings.outlet("badgeImage", badgeImage_);
    bindings.outlet("badgeLabel", badgeLabel_);
}

void VelkoraPanelViewCell::awakeFromInterface() {
    // Kept after the host's style sheet had its say, so the first style keeps the host's look too.
    if (badgeLabel_)
        fileBadgeLook_ = LabelLook{badgeLabel_->textColor(), badgeLabel_->shadowColor(), badgeLabel_->font()};
}

void VelkoraPanelViewCell::updateData(const std::shared_ptr<VelkoraPanelCommand>& command, bool /*isLast*/) {
    theCommand_ = command;
    if (!command) return;
    if (titleLabel_) titleLabel_->setText(command->title().value_or(""));
    if (titleIcon_) titleIcon_->setImage(command->icon());
    // A count of zero or less hides both badge views, and the early return leaves their old text
    // and image in place.
    bool shown = command->badgeNumber() > 0;
    if (badgeLabel_) badgeLabel_->setHidden(!shown);
    if (badgeImage_) badgeImage_->setHidden(!shown);
    if (!shown) return;
    if (badgeLabel_) badgeLabel_->setText(std::to_string(command->badgeNumber()));
    // Both badges are a coloured disc under the same digits: one look for one count, whichever disc.
    if (badgeImage_)
        badgeImage_->setImage(
            ui::Image::named(command->useBadge2() ? "VelImg_DashboardBadge2.png" : "VelImg_DashboardBadge1.png"));
    // Does nothing until awakeFromInterface has saved a look, or when the cell has no badge label.
    if (badgeLabel_ && fileBadgeLook_) {
        badgeLabel_->setTextColor(fileBadgeLook_->textColor);
        badgeLabel_->setShadowColor(fileBadgeLook_->shadowColor);
        badgeLabel_->setFont(fileBadgeLook_->font);
    }
}

} // namespace velkora
