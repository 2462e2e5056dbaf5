// Answers the kit's confirmation dialog the ways a person does: a finger on one of its buttons, a tap
// outside it, or turning the device, all through the dialog's own window and the application.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"
#include "shell/VelkoraDefaultOKPopupView.h"

namespace velkora::testing {

// How a person leaves a dialog.
enum class PopupExit { Ok, Cancel, TapOutside, Rotation };

inline const char* popupExitName(PopupExit exit) {
    switch (exit) {
    case PopupExit::Ok:
        return "OK";
    case PopupExit::Cancel:
        return "Cancel";
    case PopupExit::TapOutside:
        return "tap outside";
    case PopupExit::Rotation:
        return "rotation";
    }
    return "?";
}

// The dialog on top of every window, or null when none shows.
inline std::shared_ptr<VelkoraDefaultOKPopupView> shownPopup() {
    auto windows = ui::Application::instance().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->isHidden()) continue;
        for (const auto& sub : (*it)->subviews())
            if (auto popup = std::dynamic_pointer_cast<VelkoraDefaultOKPopupView>(sub))
                if (popup->alertWindow()) return popup;
    }
    return nullptr;
}

// Leaves the dialog that shows. A button is tapped at its centre; a tap outside lands in the window's top
// left corner, off the dialog; a rotation turns the device to landscape and back.
inline bool leavePopup(PopupExit exit) {
    auto popup = shownPopup();
    if (!popup) return false;
    auto window = popup->alertWindow();
    auto centreOf = [](const ui::View& v) { return v.convertPointToView(v.bounds().center(), nullptr); };
    switch (exit) {
    case PopupExit::Ok:
        if (!popup->okButton()) return false;
        ui::TouchDriver(window).tap(centreOf(*popup->okButton()));
        break;
    case PopupExit::Cancel:
        if (!popup->cancelButton()) return false;
        ui::TouchDriver(window).tap(centreOf(*popup->cancelButton()));
        break;
    case PopupExit::TapOutside:
        ui::TouchDriver(window).tap({4, 4});
        break;
    case PopupExit::Rotation: {
        auto& app = ui::Application::instance();
        const int was = app.statusBarOrientation();
        app.setStatusBarOrientation(ui::isPortraitOrientation(was) ? ui::InterfaceOrientationLandscapeLeft
                                                                   : ui::InterfaceOrientationPortrait);
        app.setStatusBarOrientation(was);
        break;
    }
    }
    return true;
}

} // namespace velkora::testing
