// The banner that announces an incoming private message: it slides down under the screen's top bar (under
// the sidebar's header while the sidebar shows) in a window of its own at the status bar's level, with the
// sender's picture, name and the message in up to two lines.
// A tap on it opens the sidebar; its close button dismisses it; it never goes by itself, only with the
// account it was shown for or the configuration that asked for it.
//
// The banner lives through its window, as the popups do: the caller shows it and keeps no reference.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace velkora {

class VelkoraAccountWatch;
class VelkoraLazyImageView;
class VelkoraMessageInternal;
class VelkoraPanelView;

class VelkoraMessageNotificationView : public ui::View, public ui::InterfaceOwner {
public:
    static constexpr const char* kInterface = "VelkoraNewMessagePopupView";

    // Built for one message, not shown yet; null when the interface file cannot be read.
    static std::shared_ptr<VelkoraMessageNotificationView>
    initFromNib(const std::shared_ptr<VelkoraMessageInternal>& message);
    VelkoraMessageNotificationView() = default;
    ~VelkoraMessageNotificationView() override;
    const char* className() const override { return "VelkoraMessageNotificationView"; }

    // Slides in under the screen's top bar, which stays free to tap; over the open sidebar, under the
    // sidebar's header. The view is not used.
    void showInView(ui::View* view);
    // Where the banner's window begins: the bottom of the bars heading the app's windows, else the status bar.
    static double topBarsBottom();
    // Where a banner `height` points tall begins over the open sidebar's `panel`, from the top edge the
    // person sees: under its header, where neither of its edges runs through a line of text or a button.
    static double topOverSidebar(const VelkoraPanelView& panel, double height);
    // A feature screen's top panel, status bar included.
    static constexpr double kTopPanelHeight = 64;
    void closeNotificationTapped(ui::Control* sender);
    void messageTapped(ui::Control* sender);

    const std::shared_ptr<ui::View>& topLevelView() const { return topLevelView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::ImageView>& userFrameView() const { return userFrameView_; }
    const std::shared_ptr<VelkoraLazyImageView>& userImageView() const { return userImageView_; }
    const std::shared_ptr<ui::Window>& alertWindow() const { return alertWindow_; }

    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

    // The most lines a message takes before it is cut.
    static constexpr size_t kMessageLines = 2;

private:
    void fitMessageLines();
    void releaseWindow();
    // The open sidebar's panel; null while the sidebar is shut.
    static const VelkoraPanelView* openSidebar();
    // Under the bars, or under the open sidebar's header, for the orientation of now.
    void placeForWhatShows();
    // The window along the top edge the person sees, `top` points in from it, turned as the device is held.
    // At `top` down the screen; across the whole width, or along `span` (start, width) of it.
    void placeWindow(double top, std::optional<std::pair<double, double>> span = std::nullopt);
    // The open sidebar's part of the screen's width, when the host's screen covers the rest.
    static std::optional<std::pair<double, double>> sidebarSpan();

    std::shared_ptr<ui::View> topLevelView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> messageLabel_;
    std::optional<std::string> wholeMessage_;
    std::shared_ptr<ui::ImageView> userFrameView_;
    std::shared_ptr<VelkoraLazyImageView> userImageView_;
    std::shared_ptr<ui::Window> alertWindow_;
    std::shared_ptr<foundation::Timer> touchPassTimer_;
    // As long as a pop-in banner lets taps through after it comes.
    static constexpr double kTouchMoment = 0.6;
    foundation::NotificationObserver orientationObserver_;
    foundation::NotificationObserver sidebarShownObserver_, sidebarHiddenObserver_;
    // A screen shown over the sidebar's menu (once its stack has shown it, where the stack tells) takes the
    // banner under its own bars.
    foundation::NotificationObserver stackShownObserver_, screenOverMenuObserver_;
    foundation::NotificationObserver configurationObserver_;
    std::unique_ptr<VelkoraAccountWatch> accountWatch_;
};

} // namespace velkora
