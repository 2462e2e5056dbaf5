// A person's tap on a view, as the window's touch routing delivers it: whatever is drawn over the view's
// middle in its window takes the tap instead, as it would take a finger's.
#pragma once

#include <gtest/gtest.h>

#include <memory>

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

} // namespace velkora::testing
