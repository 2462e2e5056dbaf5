#pragma once
// A list on a tablet (768 points wide) keeps its rows in a column in the middle of the screen, laid out
// for a list's readable width and drawn at the tablet's size: its type, rows and margins a third larger.

#include <gtest/gtest.h>

#include "platform/ui/View.h"
#include "shell/VelkoraGeneralFeatureViewController.h"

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

// A column's texts start and end `textMargin` of its own points in from its edges (10 in a list); a control
// that spans a row, or stands at its start or end, keeps those margins rather than one of its own. `column`
// is the list drawn at the tablet's size that the view stands in or beside (a message bar under it).
// Measured as drawn on the screen.
enum class ColumnEdge { Start = 1, End = 2, Both = 3 };
inline void expectOnColumnMargins(const ui::View& view, const ui::View& column, ColumnEdge edges, const char* what,
                                  double textMargin = 10) {
    const double scale = column.transform().isIdentity() ? 1 : column.transform().a;
    const ui::Rect area = column.convertRectToView(column.bounds(), nullptr);
    const ui::Rect shown = view.convertRectToView(view.bounds(), nullptr);
    if (int(edges) & int(ColumnEdge::Start)) {
        EXPECT_NEAR(shown.minX(), area.minX() + textMargin * scale, 1) << what << " starts off the column's margin";
    }
    if (int(edges) & int(ColumnEdge::End)) {
        EXPECT_NEAR(shown.maxX(), area.maxX() - textMargin * scale, 1) << what << " ends off the column's margin";
    }
}

// The bar's texts (the application's icon and name, the screen's title) start where the content's column
// starts its texts and pictures (where `edge` is drawn), and the title still ends inside the bar. Measured
// in the screen's own points, as the person sees it however the host's stack is turned.
inline void expectBarStartsAtColumn(const VelkoraGeneralFeatureViewController& screen, const ui::View& edge) {
    const ui::View* root = screen.viewIfLoaded().get();
    ASSERT_TRUE(root);
    auto inScreen = [root](const ui::View& v) { return v.convertRectToView(v.bounds(), root); };
    ASSERT_TRUE(screen.titleLabel() && screen.appIconView() && screen.appNameLabel() && screen.topPanelView());
    const double column = inScreen(edge).minX();
    // Inside the widest column a tablet screen keeps (640 points in the middle), not at the screen's edge.
    EXPECT_GT(column, (768 - 640) / 2) << "the content does not stand in a column";
    EXPECT_NEAR(inScreen(*screen.titleLabel()).minX(), column, 1) << "the title is off the column's margin";
    EXPECT_NEAR(inScreen(*screen.appIconView()).minX(), column, 1) << "the application's icon is off the margin";
    EXPECT_GT(inScreen(*screen.appNameLabel()).minX(), inScreen(*screen.appIconView()).maxX());
    EXPECT_LE(inScreen(*screen.titleLabel()).maxX(), inScreen(*screen.topPanelView()).maxX());
    EXPECT_GE(inScreen(*screen.titleLabel()).width(), 200) << "the title has no room left";
}

} // namespace velkora::testing
