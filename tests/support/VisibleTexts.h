// What a person reads on a screen: the texts of the labels and buttons that are drawn where the window
// shows them: none hidden or see-through on its way up, inside the window. An empty screen is read here to
// see whether it says why.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace velkora::testing {

namespace visible_texts_detail {

inline void collectVisibleTexts(const ui::View& view, const ui::Window& window, std::vector<std::string>& out) {
    if (view.isHidden() || view.alpha() < 0.05) return;
    const ui::Rect inWindow = view.convertRectToView(view.bounds(), nullptr);
    const bool shows = inWindow.intersects(window.bounds());
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
        if (shows && !label->text().empty()) out.push_back(label->text());
        return;
    }
    if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
        if (shows && !button->currentTitle().empty()) out.push_back(button->currentTitle());
        return;
    }
    for (const auto& sub : view.subviews())
        collectVisibleTexts(*sub, window, out);
}

} // namespace visible_texts_detail

// The texts a person sees in `view`, in drawing order; none when the view is not on a window.
inline std::vector<std::string> visibleTexts(const ui::View& view) {
    std::vector<std::string> out;
    const ui::Window* window = view.window();
    if (!window) return out;
    for (const ui::View* up = view.superview(); up; up = up->superview())
        if (up->isHidden() || up->alpha() < 0.05) return out;
    visible_texts_detail::collectVisibleTexts(view, *window, out);
    return out;
}

// Whether one of the texts a person sees in `view` is `text`.
inline bool showsText(const ui::View& view, const std::string& text) {
    for (const auto& shown : visibleTexts(view))
        if (shown == text) return true;
    return false;
}

} // namespace velkora::testing
