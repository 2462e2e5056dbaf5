/*
 * Builds the sidebar's activation button from an interface file and keeps it in step with the app.
 * Outlets and the tap action are bound at load; a portrait and a landscape layout are swapped in
 * as the status bar's orientation changes. The badge count comes from sidebarTotalBadges and is
 * redrawn on each badge-number notification. setButtonType turns the plain button into a ribbon on
 * one side with one of four icons, and a tap on either button opens the sidebar panel.
 */
#include "shell/VelkoraActivationView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiNotifications.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraSidebarClasses.h"

namespace velkora {

namespace {

void hide(const std::shared_ptr<ui::View>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

// Types 0 to 3 pick the image with suffix 1 to 4, so type 2 gives "VelImg_ribbonicon3". Any larger
// type gives null, which leaves the ribbon icon without an image.
std::shared_ptr<ui::Image> ribbonIcon(unsigned type) {
    if (type > 3) return nullptr;
    return ui::Image::named("VelImg_ribbonicon" + std::to_string(type + 1));
}

} // namespace

// postInit runs only once the view is owned by a shared_ptr, because it takes a weak reference
// from sharedAs for its observers.
std::shared_ptr<VelkoraActivationView> VelkoraActivationView::create() {
    auto view = std::make_shared<VelkoraActivationView>();
    view->postInit();
    return view;
}

VelkoraActivationView::~VelkoraActivationView() {
    VelkoraServerApi::clearUserDelegate(this);
}

void VelkoraActivationView::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("portraitView", portraitView_);
    bindings.outlet("landscapeView", landscapeView_);
    bindings.outlet("activationButton", activationButton_);
    bindings.outlet("landscapeActivationButton", landscapeActivationButton_);
    bindings.outlet("badgeNumberLabel", badgeNumberLabel_);
    bindings.outlet("landscapeBadgeNumberLabel", landscapeBadgeNumberLabel_);
    bindings.outlet("badgeLeftView", badgeLeftView_);
    bindings.outlet("landscapeBadgeLeftView", landscapeBadgeLeftView_);
    bindings.outlet("badgeRightView", badgeRightView_);
    bindings.outlet("buttonLeftImageView", buttonLeftImageView_);
    bindings.outlet("buttonRightImageView", buttonRightImageView_);
    bindings.outlet("ribbonToLeftView", ribbonToLeftView_);
    bindings.outlet("ribbonToRightView", ribbonToRightView_);
    bindings.action("buttonTapped:", this, &VelkoraActivationView::buttonTapped);
}

// The sidebar classes are registered before the interface named by kInterface is loaded with this
// view passed in.
void VelkoraActivationView::loadNib() {
    registerSidebarClasses();
    ui::InterfaceLoader::instance().loadNibNamed(kInterface, this);
}

void VelkoraActivationView::postInit() {
    loadNib();
    // The view takes the portrait layout's size and keeps its own origin, so it starts in portrait
    // whatever the current orientation is.
    if (portraitView_) setFrame({frame().origin, portraitView_->frame().size});
    // The observers hold only a weak reference, so they never keep the view alive; a notification
    // that arrives after the view is gone does nothing.
    std::weak_ptr<VelkoraActivationView> weak = sharedAs<VelkoraActivationView>();
    badgeObserver_ = foundation::NotificationObserver("VelkoraBadgeNumberChangedNotification", nullptr,
                                                      [weak](const foundation::Notification&) {
                                                          if (auto self = weak.lock()) self->updateButton();
                                                      });
    orientationObserver_ = foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification,
                                                            nullptr, [weak](const foundation::Notification& n) {
                                                                if (auto self = weak.lock())
                                                                    self->orientationDidChanged(n);
                                                            });
    auto image = ui::Image::named(VelkoraAgentInternal::instance().getActivationButtonImageString());
    for (auto& button : {activationButton_, landscapeActivationButton_})
        if (button) button->setImage(image, ui::ControlStateNormal);
    // Direction 1 is the left side and is the default. Every ribbon, icon and badge starts hidden,
    // and updateButton then shows the left badges only if the total is not zero.
    ribbonDirection_ = 1;
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             buttonLeftImageView_, ribbonToLeftView_, buttonRightImageView_, ribbonToRightView_, badgeLeftView_,
             landscapeBadgeLeftView_, badgeRightView_})
        hide(view, true);
    updateButton();
    if (portraitView_) {
        portraitView_->setFrame({{0, 0}, portraitView_->frame().size});
        addSubview(portraitView_);
    }
}

void VelkoraActivationView::resetFrame(bool landscape) {
    // The other orientation's layout is always removed. If the wanted layout is null, this view
    // keeps its frame and ends up with neither layout.
    const auto& shown = landscape ? landscapeView_ : portraitView_;
    const auto& gone = landscape ? portraitView_ : landscapeView_;
    if (gone) gone->removeFromSuperview();
    if (!shown) return;
    setFrame({frame().origin, shown->frame().size});
    shown->setFrame({{0, 0}, shown->frame().size});
    addSubview(shown);
}

void VelkoraActivationView::orientationDidChanged(const foundation::Notification& /*notification*/) {
    // Only the two landscape orientations choose the landscape layout; every other value counts as
    // portrait.
    int o = ui::Application::instance().statusBarOrientation();
    resetFrame(o == ui::InterfaceOrientationLandscapeRight || o == ui::InterfaceOrientationLandscapeLeft);
}

namespace {

// The badge's oval holds one or two digits; a longer count ("10+") widens it around its centre rather
// than running over its ends.
void fitBadge(ui::View* badge, ui::Label* label) {
    // A badge is resized only when the label sits directly inside it. Its width is the larger of
    // four thirds of its height, rounded up, and the text width plus 10. For example, height 18
    // gives 24, and "10+" measuring 20 gives 30, so the badge becomes 30 wide around the same
    // centre, and every part of it, the label included, is set to its new bounds.
    if (!badge || !label || label->superview() != badge) return;
    const ui::Rect frame = badge->frame();
    const ui::Font font = label->font() ? *label->font() : ui::Font::boldSystemFont(11);
    const double textWidth = ui::measureText(label->text(), font, 0, 1).width;
    const double width = std::max(std::ceil(frame.height() * 4 / 3), std::ceil(textWidth + 10));
    if (width == frame.width()) return;
    badge->setFrame({frame.midX() - width / 2, frame.y(), width, frame.height()});
    for (const auto& part : badge->subviews())
        part->setFrame(badge->bounds());
}

} // namespace

void VelkoraActivationView::updateButton() {
    // A zero total hides all three badges. Otherwise direction 1 shows both left badges, and any
    // other direction shows only the right one, since landscape has no right badge.
    int32_t total = sidebarTotalBadges();
    if (total == 0) {
        hide(badgeLeftView_, true);
        hide(landscapeBadgeLeftView_, true);
        hide(badgeRightView_, true);
        return;
    }
    if (ribbonDirection_ == 1) {
        hide(badgeLeftView_, false);
        hide(landscapeBadgeLeftView_, false);
    } else {
        hide(badgeRightView_, false);
    }
    // A total of 10 shows "10", and 11 or more shows "10+".
    std::string text = total > 10 ? "10+" : std::to_string(total);
    for (auto& label : {badgeNumberLabel_, landscapeBadgeNumberLabel_})
        if (label) label->setText(text);
    fitBadge(badgeLeftView_.get(), badgeNumberLabel_.get());
    fitBadge(badgeRightView_.get(), badgeNumberLabel_.get());
    fitBadge(landscapeBadgeLeftView_.get(), landscapeBadgeNumberLabel_.get());
}

void VelkoraActivationView::setButtonType(unsigned type, int direction) {
    buttonImageType_ = type;
    ribbonDirection_ = direction;
    // Any direction other than 1 chooses the right ribbon. The buttons' own images are cleared so
    // that only the ribbon's icon shows.
    std::shared_ptr<ui::ImageView> icon;
    if (direction == 1) {
        hide(ribbonToLeftView_, false);
        icon = buttonLeftImageView_;
    } else {
        hide(ribbonToRightView_, false);
        icon = buttonRightImageView_;
    }
    hide(icon, false);
    for (auto& button : {activationButton_, landscapeActivationButton_})
        if (button) button->setImage(nullptr, ui::ControlStateNormal);
    if (icon) {
        icon->setImage(ribbonIcon(type));
        icon->setHighlightedImage(ribbonIcon(type));
    }
    // On a ribbon the count hangs under the menu's mark, centred on it: laid over it, it hid the mark.
    const auto& badge = direction == 1 ? badgeLeftView_ : badgeRightView_;
    // The badge is moved only when it shares a superview with the icon, so both frames are in the
    // same coordinates. For example, a mark with midX 40 and maxY 30 and a badge 24 wide puts the
    // badge at x 28, y 32.
    const bool ribbon = ribbonToLeftView_ || ribbonToRightView_;
    if (ribbon && icon && badge && badge->superview() == icon->superview()) {
        const ui::Rect mark = icon->frame(), b = badge->frame();
        badge->setFrame({mark.midX() - b.width() / 2, mark.maxY() + 2, b.width(), b.height()});
    }
    // The chosen side's badge shows only when there is something to count: read the total now rather than
    // leaving an empty oval until the next badge notification.
    updateButton();
}

// The portrait and landscape buttons share this action, and the sender is not used.
void VelkoraActivationView::buttonTapped(ui::Control* /*sender*/) {
    openSidebarPanel();
}

} // namespace velkora
