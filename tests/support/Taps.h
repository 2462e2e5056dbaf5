// A person's tap on a view, as the window's touch routing delivers it: whatever is drawn over the view's
// middle in its window takes the tap instead, as it would take a finger's.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/ScreenPointer.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace velkora::testing {

inline void tapView(const ui::View& view) {
    auto* window = view.window();
    ASSERT_TRUE(window) << view.className() << " is on no window";
    const ui::Rect b = view.bounds();
    ui::TouchDriver finger(std::static_pointer_cast<ui::Window>(window->shared_from_this()));
    finger.tap(view.convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr));
}

// The same tap as the display delivers it (the live window's pointer): besides the touch, a finger that
// lifts on the text input it came down on gives it the focus, so typing goes there next.
inline void tapOnDisplay(const ui::View& view) {
    ASSERT_TRUE(view.window()) << view.className() << " is on no window";
    const ui::Rect b = view.bounds();
    const ui::Point at = view.convertPointToScreen({b.size.width / 2, b.size.height / 2});
    ui::ScreenPointer::down(0, at);
    ui::ScreenPointer::up(0, at);
}

} // namespace velkora::testing
