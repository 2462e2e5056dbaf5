// The notices (toasts) a screen shows: each in a window of its own, closing itself after a moment.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"

namespace velkora::testing {

// The text of a notice showing in any window, or "".
inline std::string toastShowing() {
    std::function<std::string(const ui::View&)> find = [&](const ui::View& v) -> std::string {
        if (auto* toast = dynamic_cast<const VelkoraDefaultNotificationPopupView*>(&v))
            if (toast->titleLabel() && !v.isHidden()) return toast->titleLabel()->text();
        for (const auto& s : v.subviews())
            if (auto t = find(*s); !t.empty()) return t;
        return "";
    };
    for (const auto& w : ui::Application::instance().windows())
        if (!w->isHidden())
            if (auto t = find(*w); !t.empty()) return t;
    return "";
}

} // namespace velkora::testing
