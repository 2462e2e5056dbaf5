#pragma once
// On a tablet (768 points wide) the quiz screens keep their rows and buttons in a readable column in the
// middle rather than stretched from edge to edge.

#include <gtest/gtest.h>

#include "platform/ui/View.h"

namespace velkora::testing {

inline void expectInTabletColumn(const ui::View& view) {
    const ui::Rect r = view.convertRectToView(view.bounds(), nullptr);
    EXPECT_LE(r.width(), 540) << view.className();
    EXPECT_NEAR(r.midX(), 384, 1) << view.className();
}

} // namespace velkora::testing
