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

// Opened from a tablet's sidebar a screen is only 450 points wide: there the column fills the screen (less
// its margins) instead of running past its edges.
inline void expectFitsNarrowScreen(const ui::View& view, const ui::View& screen) {
    const ui::Rect r = view.convertRectToView(view.bounds(), &screen);
    EXPECT_GE(r.minX(), 0) << view.className();
    EXPECT_LE(r.maxX(), screen.bounds().width()) << view.className();
    EXPECT_GE(r.width(), screen.bounds().width() - 60) << view.className();
}

// The bar's title starts where the other tablet screens start it: at the text margin of the 640-point
// column (10 of its 480 layout points, drawn a third larger), so a person moving between them sees the
// title stay put.
inline void expectTitleAtTheColumnsTextMargin(const ui::View& title) {
    const ui::Rect r = title.convertRectToView(title.bounds(), nullptr);
    EXPECT_NEAR(r.minX(), (768 - 640) / 2 + 10 * 640 / 480.0, 1.5) << "the title is off the column's text margin";
}

inline void narrowToTabletSidebar(ui::View& screen) {
    screen.setFrame(ui::Rect(0, 0, 450, screen.bounds().height()));
    screen.layoutIfNeeded();
}

} // namespace velkora::testing
