/*
 * Shows a centred card with a message and an optional button, hidden until asked. `create` wires
 * the button to `action_` through a weak pointer, so the button's handler never keeps the card
 * alive. `showMessage` sets the text and the button, reveals the card, raises it above its
 * siblings and sizes it with `fitInParent`. `fitInParent` sets the frame from the parent's width
 * and the text's height, and `layoutSubviews` places the label and button inside that frame. A
 * change of the card's own size fits it again.
 */
#include "shell/VelkoraEmptyStateView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "shell/VelkoraResizeableButton.h"

namespace velkora {

namespace empty_state_detail {

constexpr double kPadding = 14;
constexpr double kButtonHeight = 34;
constexpr double kButtonWidth = 140;
constexpr double kGap = 10;
// A tablet's card stays a readable measure wide, in the middle, rather than stretched across the screen.
constexpr double kMaxWidth = 420;

} // namespace empty_state_detail

std::shared_ptr<VelkoraEmptyStateView> VelkoraEmptyStateView::create(double top) {
    auto view = std::make_shared<VelkoraEmptyStateView>(top);
    view->addSubview(view->messageLabel_);
    view->addSubview(view->actionButton_);
    std::weak_ptr<VelkoraEmptyStateView> weak = view;
    view->actionButton_->addAction(
        [weak](ui::Control*) {
            auto self = weak.lock();
            if (!self || !self->action_) return;
            // The action may show another message, which replaces this one.
            auto action = self->action_;
            action();
        },
        ui::ControlEventTouchUpInside);
    return view;
}

VelkoraEmptyStateView::VelkoraEmptyStateView(double top)
    : ui::View(ui::Rect{}), top_(top), messageLabel_(ui::Label::create()), actionButton_(VelkoraResizeableButton::create()) {
    setHidden(true);
    setBackgroundColor(ui::Color::white(1, 0.96));
    layer().setCornerRadius(10);
    layer().setBorderWidth(1);
    layer().setBorderColor(ui::Color::white(0, 0.12));
    layer().setShadowOpacity(0.25);
    layer().setShadowOffset({0, 2});
    setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
                        ui::AutoresizingFlexibleWidth);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(ui::TextAlignment::Center);
    messageLabel_->setFont(ui::Font::systemFont(15));
    messageLabel_->setTextColor(ui::Color::rgba(0.16, 0.18, 0.22));
    messageLabel_->setBackgroundColor(ui::Color::clear());
    actionButton_->setBackgroundImage(ui::Image::named("VelImg_BlueBtn"));
    actionButton_->setTitleColor(ui::Color::whiteColor());
    if (actionButton_->titleLabel()) actionButton_->titleLabel()->setFont(ui::Font::boldSystemFont(14));
    actionButton_->setHidden(true);
}

void VelkoraEmptyStateView::showMessage(const std::string& message, const std::string& actionTitle,
                                        std::function<void()> action) {
    messageLabel_->setText(message);
    // Without a title the action is dropped, so a hidden button never keeps a callback from an
    // earlier message.
    action_ = actionTitle.empty() ? nullptr : std::move(action);
    actionButton_->setTitle(actionTitle);
    actionButton_->setHidden(actionTitle.empty());
    setHidden(false);
    // Raised so the card lies above any content the parent added after it.
    if (auto parent = superview()) parent->bringSubviewToFront(this);
    fitInParent();
}

void VelkoraEmptyStateView::hideMessage() {
    setHidden(true);
    action_ = nullptr;
}

std::string VelkoraEmptyStateView::message() const {
    return isHidden() ? std::string() : messageLabel_->text();
}

void VelkoraEmptyStateView::setTop(double top) {
    top_ = top;
    if (!isHidden()) fitInParent();
}

void VelkoraEmptyStateView::fitInParent() {
    using namespace empty_state_detail;
    auto parent = superview();
    // `setFrame` below changes the bounds' size, which calls `boundsSizeDidChange` and so this
    // method again; the flag stops that loop.
    if (!parent || fitting_) return;
    fitting_ = true;
    // Example: a 320-point parent gives 320 - 40 = 280; a 1024-point tablet gives 984, clamped to
    // 420 and centred at x = (1024 - 420) / 2 = 302.
    const double width = std::clamp(parent->bounds().width() - 2 * kMargin, 0.0, empty_state_detail::kMaxWidth);
    const double textWidth = std::max(0.0, width - 2 * kPadding);
    // A height of 10000 leaves the text unbounded, so it measures its full wrapped height.
    const double textHeight = std::ceil(messageLabel_->sizeThatFits({textWidth, 10000}).height);
    double height = kPadding + textHeight + kPadding;
    // Example: 40 points of text give 14 + 40 + 14 = 68, and 68 + 34 + 10 = 112 with the button.
    if (!actionButton_->isHidden()) height += kButtonHeight + kGap;
    setFrame(ui::Rect((parent->bounds().width() - width) / 2, top_, width, height));
    setNeedsLayout();
    layoutIfNeeded();
    fitting_ = false;
}

void VelkoraEmptyStateView::boundsSizeDidChange(ui::Size /*oldSize*/) {
    if (!isHidden()) fitInParent();
}

void VelkoraEmptyStateView::layoutSubviews() {
    using namespace empty_state_detail;
    ui::View::layoutSubviews();
    const ui::Rect b = bounds();
    const double textWidth = std::max(0.0, b.width() - 2 * kPadding);
    // Measured the same way as in `fitInParent`, so the label fills exactly the height the frame
    // was given.
    const double textHeight = std::ceil(messageLabel_->sizeThatFits({textWidth, 10000}).height);
    messageLabel_->setFrame(ui::Rect(kPadding, kPadding, textWidth, textHeight));
    if (!actionButton_->isHidden())
        actionButton_->setFrame(
            ui::Rect((b.width() - kButtonWidth) / 2, kPadding + textHeight + kGap, kButtonWidth, kButtonHeight));
}

} // namespace velkora
