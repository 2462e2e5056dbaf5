#pragma once
// A list on a tablet (768 points wide) keeps its rows in a column in the middle of the screen, laid out
// for a list's readable width and drawn at the tablet's size: its type, rows and margins a third larger.

#include <gtest/gtest.h>

#include "platform/ui/View.h"

namespace velkora::testing {

// The column stands 640 points wide in the middle of the screen, and its rows are laid out for 480.
inline void expectDrawnAtTabletSize(const ui::View& column) {
    const ui::Rect shown = column.convertRectToView(column.bounds(), nullptr);
    EXPECT_NEAR(shown.width(), 640, 1) << column.className();
    EXPECT_NEAR(shown.midX(), 384, 1) << column.className();
    EXPECT_NEAR(column.bounds().width(), 480, 1) << column.className();
}

// The column a view is drawn in: its nearest container drawn at a scale; the view itself when none is.
inline const ui::View& drawnColumnOf(const ui::View& view) {
    for (const ui::View* v = &view; v; v = v->superview())
        if (!v->transform().isIdentity()) return *v;
    return view;
}

// Where a view lies in its column's own points (the rows' layout), whatever the column is drawn at.
inline ui::Rect inColumn(const ui::View& view, const ui::View& column) {
    return view.convertRectToView(view.bounds(), &column);
}

} // namespace velkora::testing
