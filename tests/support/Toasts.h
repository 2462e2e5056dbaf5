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

// The notice showing in any window, or null.
inline const ui::View* toastViewShowing() {
    std::function<const ui::View*(const ui::View&)> find = [&](const ui::View& v) -> const ui::View* {
        if (dynamic_cast<const VelkoraDefaultNotificationPopupView*>(&v) && !v.isHidden()) return &v;
        for (const auto& s : v.subviews())
            if (auto* t = find(*s)) return t;
        return nullptr;
    };
    for (const auto& w : ui::Application::instance().windows())
        if (!w->isHidden())
            if (auto* t = find(*w)) return t;
    return nullptr;
}

// The first notice to show while `second` moves the clock on, a second at a time, for up to `seconds`;
// "" when none showed.
inline std::string toastWithin(const std::function<void()>& second, int seconds) {
    for (int i = 0; i < seconds; ++i) {
        if (auto t = toastShowing(); !t.empty()) return t;
        second();
    }
    return toastShowing();
}

// What the stores say while the store cannot be asked for its products.
inline constexpr const char* kStoreProductsFailedNotice =
    "The store could not be reached, so prices could not be loaded. They are asked for again by themselves in a "
    "moment.";

} // namespace velkora::testing
