#include "shell/VelkoraDefaultNotificationPopupView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Utf16.h"
#include "shell/VelkoraAlertWindow.h"
#include "shell/VelkoraSidebarClasses.h"
#include "social/VelkoraPopups.h"

namespace velkora {

std::shared_ptr<VelkoraDefaultNotificationPopupView>
VelkoraDefaultNotificationPopupView::initFromNib(const std::string& text) {
    auto toast = std::make_shared<VelkoraDefaultNotificationPopupView>();
    ui::InterfaceLoader::instance().loadNibNamed(kInterface, toast.get());
    if (toast->titleLabel_) toast->titleLabel_->setText(text);
    toast->fitText();
    toast->alertWindow_ = installInAlertWindow(*toast, toast->toplevelView_, AlertBackdrop::Clear);
    // A passing notice is read, never touched: it stays for seconds over the whole screen, and a tap meant
    // for the control under it (a "Try again" beside the failure it tells of) goes to that control.
    if (toast->alertWindow_) toast->alertWindow_->setUserInteractionEnabled(false);
    return toast;
}

void VelkoraDefaultNotificationPopupView::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("toplevelView", toplevelView_);
    bindings.outlet("titleLabel", titleLabel_);
}

void VelkoraDefaultNotificationPopupView::fitText() {
    // A notice is read whole: its card grows downwards for as many lines as the text takes, never
    // cutting it off, up to most of the screen's height.
    if (!titleLabel_ || !toplevelView_) return;
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    if (!textRoom_) textRoom_ = titleLabel_->frame();
    ui::Rect& room = *textRoom_;
    const double limit = std::max(room.size.height, ui::Screen::main().bounds().size.height * 0.8);
    const auto heightAt = [&](double width) {
        return std::ceil(ui::measureLabel(*titleLabel_, {width, limit}).height);
    };
    const double needed = heightAt(room.size.width);
    // A text of several lines wraps at the narrowest width that keeps their number, so the last line is
    // not one word left under a full one ("... the activity / feed."); centred text stays centred.
    double width = room.size.width;
    if (needed > heightAt(1e6)) {
        double fits = room.size.width, tooNarrow = room.size.width / 2;
        for (int i = 0; i < 12 && fits - tooNarrow > 1; ++i) {
            const double middle = (fits + tooNarrow) / 2;
            (heightAt(middle) <= needed ? fits : tooNarrow) = middle;
        }
        width = std::ceil(fits);
    }
    if (needed > room.size.height) {
        ui::Rect card = toplevelView_->frame();
        card.size.height += needed - room.size.height;
        toplevelView_->setFrame(card);
        room.size.height = needed;
    }
    const double start = titleLabel_->textAlignment() == ui::TextAlignment::Center
                             ? room.minX() + std::floor((room.size.width - width) / 2)
                             : room.minX();
    titleLabel_->setFrame({start, room.minY(), width, room.size.height});
}

void VelkoraDefaultNotificationPopupView::fitToWidth(double width) {
    if (!titleLabel_ || !toplevelView_) return;
    if (!textRoom_) textRoom_ = titleLabel_->frame();
    const ui::Rect card = toplevelView_->frame();
    // The text keeps the insets the file gives it on either side.
    const double textWidth = width - (card.width() - textRoom_->width());
    if (textWidth <= 0 || width >= card.width()) return;
    textRoom_->size.width = textWidth;
    toplevelView_->setFrame({card.origin, {width, card.height()}});
    fitText();
    const ui::Point middle = center();
    setBounds({{0, 0}, toplevelView_->frame().size});
    setCenter(middle);
}

double VelkoraDefaultNotificationPopupView::displaySeconds() const {
    // Long enough to read: a second to notice it, then about fifteen characters a second; a short word
    // keeps the usual two seconds.
    const size_t characters = titleLabel_ ? ui::utf16::length(titleLabel_->text()) : 0;
    return std::max(kDisplaySeconds, 1.0 + static_cast<double>(characters) / 15.0);
}

void VelkoraDefaultNotificationPopupView::showInView(ui::View* view) {
    ui::Size size = toplevelView_ ? toplevelView_->frame().size : ui::Size{};
    showInViewAtPosition(view, centredOrigin(view, size, "Notification"));
}

void VelkoraDefaultNotificationPopupView::showInWindowFor(ui::View* owner) {
    if (owner && !owner->window()) {
        // The screen it speaks for is not on show (the host took it away but keeps it, or it waits in
        // another tab): over the screens the person sees now it would tell of something not there. A
        // screen on show again says what still matters by itself; the log keeps this one.
        foundation::Log::line("Velkora (W) - A notice for a screen not on show stays unshown: %@",
                              titleLabel_ ? titleLabel_->text() : std::string());
        closeNotification();
        return;
    }
    ui::View* window = ui::Application::instance().keyWindow();
    if (!window && owner) window = owner->window();
    if (!window) window = owner;
    showInView(window);
    belongToView(owner);
}

void VelkoraDefaultNotificationPopupView::showInViewAtPosition(ui::View* view, ui::Point position) {
    if (!alertWindow_) return; // closed already
    VelkoraPopups::forget(this);
    if (view && !dynamic_cast<ui::Window*>(view)) belongToView(view);
    setTransform({});
    setFrame({position, frame().size});
    turnToTheDevice();
    orientationObserver_ =
        foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification, nullptr,
                                         [this](const foundation::Notification&) { turnToTheDevice(); });
    // Shown, not made key: a notice takes no keys and no touches, and the window the person works in
    // stays the one that the kit's screens and the menu find as key.
    alertWindow_->setHidden(false);
    // The timer holds the notice until it fires, as a timer holds its target.
    auto self = sharedAs<VelkoraDefaultNotificationPopupView>();
    if (closeTimer_) closeTimer_->invalidate();
    closeTimer_ = foundation::Timer::scheduled(displaySeconds(), false,
                                               [self](foundation::Timer&) { self->closeNotification(); });
}

// Turned about its centre, a card wider than it is tall reaches past the screen's short side: it is placed
// again for the way the device is held, and kept whole on the screen.
void VelkoraDefaultNotificationPopupView::turnToTheDevice() {
    setTransform(ui::AffineTransform::rotation(
        rotationForStatusBarOrientation(ui::Application::instance().statusBarOrientation())));
    if (placement_) placement_(*this);
    keepOnScreen();
}

void VelkoraDefaultNotificationPopupView::setPlacement(Placement placement) {
    placement_ = std::move(placement);
    if (alertWindow_) turnToTheDevice();
}

void VelkoraDefaultNotificationPopupView::keepOnScreen() {
    const ui::Rect screen = ui::Screen::main().bounds();
    const ui::Rect shown = convertRectToView(bounds(), nullptr);
    auto shift = [](double low, double high, double minEdge, double maxEdge) {
        if (high - low >= maxEdge - minEdge) return (minEdge + maxEdge) / 2 - (low + high) / 2;
        if (low < minEdge) return minEdge - low;
        if (high > maxEdge) return maxEdge - high;
        return 0.0;
    };
    const double dx = shift(shown.minX(), shown.maxX(), screen.minX(), screen.maxX());
    const double dy = shift(shown.minY(), shown.maxY(), screen.minY(), screen.maxY());
    if (dx != 0 || dy != 0) setCenter({center().x + dx, center().y + dy});
}

void VelkoraDefaultNotificationPopupView::belongToView(ui::View* owner) {
    if (!owner || !alertWindow_) return;
    std::weak_ptr<VelkoraDefaultNotificationPopupView> weak = sharedAs<VelkoraDefaultNotificationPopupView>();
    VelkoraPopups::belongToView(owner, std::weak_ptr<const void>(weak), [weak](bool) {
        if (auto self = weak.lock()) self->closeNotification();
    });
}

void VelkoraDefaultNotificationPopupView::setOnClose(std::function<void()> onClose) {
    if (!alertWindow_) {
        if (onClose) onClose();
        return;
    }
    onClose_ = std::move(onClose);
}

void VelkoraDefaultNotificationPopupView::closeNotification() {
    auto self = sharedAs<VelkoraDefaultNotificationPopupView>();
    VelkoraPopups::forget(this);
    // Closed before its time: the timer would hold it, and fire, for nothing.
    if (auto timer = std::exchange(closeTimer_, nullptr)) timer->invalidate();
    orientationObserver_ = foundation::NotificationObserver();
    placement_ = nullptr;
    releaseAlertWindow(*this, alertWindow_);
    if (auto told = std::exchange(onClose_, nullptr)) told();
}

} // namespace velkora
