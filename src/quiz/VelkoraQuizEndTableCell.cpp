#include "quiz/VelkoraQuizEndTableCell.h"

#include <algorithm>

#include "platform/ui/View.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

namespace {
// The play screen's style sheet screen: the rows look like the rest of the game.
constexpr uint32_t kQuizPlayScreen = 31;

// Each option reads as a button the person can press: a rounded face inset from the row's edges, lit a
// little more under the finger.
std::shared_ptr<ui::View> optionFace(const ui::Rect& row, const ui::Color& colour) {
    // As wide as the coin pack above on a tablet, the phone's width less its margins on a phone.
    constexpr double kSideInset = 24, kGap = 4, kWidest = 480;
    auto back = ui::View::create(ui::Rect{0, 0, row.width(), row.height()});
    back->setBackgroundColor(ui::Color::clear());
    const double width = std::min(row.width() - 2 * kSideInset, kWidest);
    auto face = ui::View::create(ui::Rect{(row.width() - width) / 2, kGap, width, row.height() - 2 * kGap});
    face->setBackgroundColor(colour);
    face->layer().setCornerRadius(8);
    face->setAutoresizingMask(width < row.width() - 2 * kSideInset
                                  ? ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
                                        ui::AutoresizingFlexibleHeight
                                  : ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    back->addSubview(face);
    return back;
}
} // namespace

std::shared_ptr<VelkoraQuizEndTableCell> VelkoraQuizEndTableCell::initFromNib() {
    auto& loader = ui::InterfaceLoader::instance();
    if (!loader.hasClass("VelkoraQuizEndTableCell"))
        loader.registerClass<VelkoraQuizEndTableCell>("VelkoraQuizEndTableCell");
    auto cell = std::dynamic_pointer_cast<VelkoraQuizEndTableCell>(loader.loadFirstObject(kInterface));
    if (!cell) return nullptr;
    cell->myInit();
    return cell;
}

void VelkoraQuizEndTableCell::myInit() {
    setReuseIdentifier(kReuseIdentifier);
    const ui::Rect row{0, 0, frame().width(), frame().height()};
    setBackgroundView(optionFace(row, ui::Color::rgba(44 / 255.0, 46 / 255.0, 52 / 255.0, 1)));
    setSelectedBackgroundView(optionFace(row, ui::Color::rgba(70 / 255.0, 74 / 255.0, 84 / 255.0, 1)));
    auto& customizer = VelkoraStyleSheetCustomizer::instance();
    customizer.customizeTableCellSelectedBackgroundView(selectedBackgroundView().get(), kQuizPlayScreen);
    customizer.customizeTableCellTitleLabel(titleLabel_.get(), kQuizPlayScreen);
}

void VelkoraQuizEndTableCell::setTitle(const std::string& title) {
    if (titleLabel_) titleLabel_->setText(title);
}

void VelkoraQuizEndTableCell::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("titleLabel", titleLabel_);
}

} // namespace velkora
