// What a screen with nothing to show says in its place: a short line saying why (location refused, nobody
// near, a request that failed…) on a card of its own, and, where the person can do something about it, one
// button (try again). Hidden while the screen has something to show.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace velkora {

namespace ui {
class Button;
class Label;
} // namespace ui

class VelkoraEmptyStateView : public ui::View {
public:
    // Space kept between the card and its parent's edges.
    static constexpr double kMargin = 20;

    // Made hidden; `top` is where the card stands in its parent (a map keeps its centre for the pins).
    static std::shared_ptr<VelkoraEmptyStateView> create(double top = kMargin);
    explicit VelkoraEmptyStateView(double top);
    const char* className() const override { return "VelkoraEmptyStateView"; }

    // Shows the message, with a button when `actionTitle` is not empty; the button runs `action`.
    void showMessage(const std::string& message, const std::string& actionTitle = {},
                     std::function<void()> action = {});
    void hideMessage();
    bool isShowingMessage() const { return !isHidden(); }
    std::string message() const;

    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::Button>& actionButton() const { return actionButton_; }

    // Where the card stands in its parent: below what the screen keeps showing above it.
    void setTop(double top);
    // Sizes the card to its parent's width and its text, at its top.
    void fitInParent();
    void layoutSubviews() override;

protected:
    // Its parent's change of size (a turn) reaches the card as a change of its own: it is fitted again to
    // the parent as it is now, never kept at the width of the other orientation.
    void boundsSizeDidChange(ui::Size oldSize) override;

private:
    double top_;
    bool fitting_ = false;
    std::shared_ptr<ui::Label> messageLabel_;
    std::shared_ptr<ui::Button> actionButton_;
    std::function<void()> action_;
};

} // namespace velkora
