// A notice in a window of its own, as many lines as its text takes, that closes itself once there was
// time to read it (2.0 seconds at least). It lives through its window and the timer; callers keep no
// reference.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace velkora {

class VelkoraDefaultNotificationPopupView : public ui::View, public ui::InterfaceOwner {
public:
    static constexpr const char* kInterface = "VelkoraDefaultNotificationPopup";
    static constexpr double kDisplaySeconds = 2.0;

    static std::shared_ptr<VelkoraDefaultNotificationPopupView> initFromNib(const std::string& text);

    VelkoraDefaultNotificationPopupView() = default;
    const char* className() const override { return "VelkoraDefaultNotificationPopupView"; }

    // Centred on the view's size. Shown in a screen's view (not a window), it belongs to that screen and
    // goes with it: its words would stay for seconds over the screens after it.
    void showInView(ui::View* view);
    void showInViewAtPosition(ui::View* view, ui::Point position);
    // Centred on the key window, for the screen whose view (or a view inside it) is `owner`: it belongs to
    // that screen as one shown in its view does. Nothing shows, and the notice closes, while the owner is
    // in no window.
    void showInWindowFor(ui::View* owner);
    void closeNotification();
    // Where a screen wants its notice (beside its own controls rather than centred): run now, and again
    // after each turn of the device, once the notice reads the new way.
    using Placement = std::function<void(VelkoraDefaultNotificationPopupView&)>;
    void setPlacement(Placement placement);
    // Told once when the notice goes, however it goes (its time up, its screen gone, closed sooner): a
    // screen that made room for it gives the room back. A notice gone already (its screen was not on show
    // to tell it) tells at once, or the room would stay taken for good.
    void setOnClose(std::function<void()> onClose);
    // The card made that wide, its text wrapped again and the card as tall as the text then takes: for a
    // place narrower than the card's own width.
    void fitToWidth(double width);
    // The notice on show goes with the screen whose view (or a view inside it) is `owner`.
    void belongToView(ui::View* owner);
    // How long it shows: longer for a longer text.
    double displaySeconds() const;

    const std::shared_ptr<ui::View>& toplevelView() const { return toplevelView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Window>& alertWindow() const { return alertWindow_; }

    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

private:
    void fitText();
    void turnToTheDevice();
    // Moved the least needed to be read whole on the screen.
    void keepOnScreen();

    std::shared_ptr<ui::View> toplevelView_;
    std::shared_ptr<ui::Label> titleLabel_;
    // The room the card gives its text (the file's, narrowed by fitToWidth, as tall as the text takes):
    // the label itself may stand narrower inside it, its lines balanced.
    std::optional<ui::Rect> textRoom_;
    std::shared_ptr<ui::Window> alertWindow_;
    // Closes it once there was time to read it; a notice closed sooner takes its timer with it.
    std::shared_ptr<foundation::Timer> closeTimer_;
    // It reads the way the person holds the device, also after a turn while it shows.
    foundation::NotificationObserver orientationObserver_;
    Placement placement_;
    std::function<void()> onClose_;
};

} // namespace velkora
