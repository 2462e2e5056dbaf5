/*
 * Checks how views place themselves and each other: frame, bounds and centre under turns and
 * scales, points converted between views and windows, autoresizing, the order and ownership of
 * subviews, the layout and display passes, and the tree dump. Each test builds its own views and
 * windows and reads back the results. The fixture resets the shared Application after every test,
 * so no test sees what an earlier one left there.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace velkora::ui;

namespace {

class ViewGeometry : public ::testing::Test {
protected:
    void TearDown() override { Application::instance().resetForTests(); }
};

TEST_F(ViewGeometry, QuarterTurnGivesTheBoundingBoxAndAFrameSetUnderItSwapsTheBounds) {
    auto v = View::create({10, 20, 100, 50});
    v->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    // The bounds and centre do not move; the frame is the turned box around the same centre.
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    EXPECT_EQ(v->center(), (Point{60, 45}));
    // The centre is (10 + 100/2, 20 + 50/2) = (60, 45). Turned a quarter, the 100 by 50 box
    // becomes 50 by 100 around that centre: x = 60 - 25 = 35, y = 45 - 50 = -5.
    EXPECT_EQ(v->frame(), Rect(35, -5, 50, 100));

    // Under the turn, setting a 200 by 100 frame moves the centre to (100, 50). Because the turn
    // swaps the axes, the bounds are set to 100 by 200.
    v->setFrame({0, 0, 200, 100});
    EXPECT_EQ(v->center(), (Point{100, 50}));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 200));
    EXPECT_EQ(v->frame(), Rect(0, 0, 200, 100));

    // Back to identity: the frame is the bounds around the centre again.
    v->setTransform(AffineTransform::identity());
    // Without the turn, the 100 by 200 bounds sit around the centre (100, 50): x = 100 - 50 = 50,
    // y = 50 - 100 = -50.
    EXPECT_EQ(v->frame(), Rect(50, -50, 100, 200));
}

// The bounds are the frame's size passed back through the transform. A half turn keeps 80 by 40, a
// quarter turn either way swaps it to 40 by 80, and scale(2, 4) divides it: 80 / 2 = 40 and 40 / 4
// = 10.
TEST_F(ViewGeometry, HalfTurnAndScaleKeepSizesAsThePlatformDoes) {
    struct Case {
        AffineTransform t;
        Rect frame;
        Size expectedBounds;
    } cases[] = {
        {AffineTransform::rotation(std::numbers::pi), {0, 0, 80, 40}, {80, 40}},
        {AffineTransform::rotation(-std::numbers::pi / 2), {0, 0, 80, 40}, {40, 80}},
        {AffineTransform::scale(2, 4), {0, 0, 80, 40}, {40, 10}},
    };
    for (auto& c : cases) {
        auto v = View::create({0, 0, 10, 10});
        v->setTransform(c.t);
        v->setFrame(c.frame);
        EXPECT_EQ(v->bounds().size, c.expectedBounds);
        EXPECT_EQ(v->frame(), c.frame);
    }
}

TEST_F(ViewGeometry, PointsConvertThroughBoundsOriginsTransformsAndWindows) {
    auto window = Window::create({0, 0, 320, 480});
    auto outer = View::create({10, 20, 200, 200});
    auto inner = View::create({5, 5, 50, 50});
    window->addSubview(outer);
    outer->addSubview(inner);
    // A null target means the window's space. inner sits at (5, 5) in outer, which sits at (10,
    // 20), so 1 + 5 + 10 = 16 and 1 + 5 + 20 = 26. The window is at the origin, so naming it gives
    // the same point.
    EXPECT_EQ(inner->convertPointToView({1, 1}, nullptr), (Point{16, 26}));
    EXPECT_EQ(inner->convertPointToView({1, 1}, window.get()), (Point{16, 26}));
    EXPECT_EQ(window->convertPointToView({16, 26}, inner.get()), (Point{1, 1}));

    // Scrolling the outer view (its bounds origin) moves what is inside it.
    outer->setBounds({0, 100, 200, 200});
    // A bounds origin of y = 100 takes 100 off every point inside outer: 26 - 100 = -74.
    EXPECT_EQ(inner->convertPointToView({1, 1}, nullptr), (Point{16, -74}));

    // A quarter-turned view (centre 120, 110): its local x axis runs down the screen, its top left
    // corner is at the top right of the turned box.
    auto turned = View::create({100, 100, 40, 20});
    window->addSubview(turned);
    turned->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    // Local (0, 0) lies (-20, -10) from the centre. A quarter turn maps (x, y) to (-y, x), giving
    // (10, -20), so the point is (120 + 10, 110 - 20) = (130, 90). The turn uses floating sine and
    // cosine, hence the tolerant checks.
    Point topLeft = turned->convertPointToView({0, 0}, nullptr);
    EXPECT_DOUBLE_EQ(topLeft.x, 130);
    EXPECT_DOUBLE_EQ(topLeft.y, 90);
    Point back = turned->convertPointFromView(topLeft, nullptr);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);

    // Two windows meet in screen coordinates.
    auto other = Window::create({0, 200, 320, 100});
    auto inOther = View::create({10, 10, 20, 20});
    other->addSubview(inOther);
    // inner's origin in screen space is (10 + 5, 20 + 5 - 100) = (15, -75). inOther's origin is
    // (10, 200 + 10) = (10, 210), so relative to inner it is (10 - 15, 210 + 75) = (-5, 285).
    EXPECT_EQ(inOther->convertPointToView({0, 0}, inner.get()), (Point{-5, 285}));
    EXPECT_EQ(inOther->convertPointToScreen({0, 0}), (Point{10, 210}));
}

// The parent grows from 100 by 50 to 200 by 75, a change of 100 across and 25 down. Flexible parts
// share the change in proportion to their sizes. With a flexible top margin of 10 and a flexible
// height of 30, the margin gets 25 * 10 / 40 = 6.25 and the height gets 18.75. Two flexible
// margins of 10 each split 100 evenly, so x becomes 60. A lone flexible bottom margin takes the
// whole change, and the frame stays put.
TEST_F(ViewGeometry, AutoresizingSharesTheChangeAmongFlexibleParts) {
    struct Case {
        unsigned mask;
        Rect expected;
    } cases[] = {
        {AutoresizingNone, {10, 10, 80, 30}},
        {AutoresizingFlexibleWidth, {10, 10, 180, 30}},
        {AutoresizingFlexibleLeftMargin, {110, 10, 80, 30}},
        {AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin, {60, 10, 80, 30}},
        {AutoresizingFlexibleHeight | AutoresizingFlexibleTopMargin, {10, 16.25, 80, 48.75}},
        {AutoresizingFlexibleBottomMargin, {10, 10, 80, 30}},
    };
    for (auto& c : cases) {
        auto parent = View::create({0, 0, 100, 50});
        auto child = View::create({10, 10, 80, 30});
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame({0, 0, 200, 75});
        EXPECT_EQ(child->frame(), c.expected) << "mask " << c.mask;
    }
    // A view flush with its parent's edges, grown by a third and shrunk back (a column drawn at a larger
    // scale): its margin, left as a rounding error, is no margin, and it comes back to its place.
    {
        // Going from 480 to 640 adds 160. The left view has a zero left margin, so it gets nothing
        // of that. Its width gets 160 * 220 / 480 and its right margin the rest. Shrinking back
        // reverses the shares, leaving only rounding.
        const unsigned all =
            AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin;
        auto parent = View::create({0, 0, 480, 110});
        auto left = View::create({0, 0, 220, 110}), right = View::create({260, 0, 220, 110});
        for (auto& v : {left, right}) {
            v->setAutoresizingMask(all);
            parent->addSubview(v);
        }
        parent->setFrame({0, 0, 640, 110});
        parent->setFrame({0, 0, 480, 110});
        EXPECT_NEAR(left->frame().minX(), 0, 1e-6);
        EXPECT_NEAR(left->frame().width(), 220, 1e-6);
        EXPECT_NEAR(right->frame().minX(), 260, 1e-6);
        EXPECT_NEAR(right->frame().width(), 220, 1e-6);
    }
    // Switched off on the parent: nothing moves.
    auto parent = View::create({0, 0, 100, 50});
    auto child = View::create({10, 10, 80, 30});
    child->setAutoresizingMask(AutoresizingFlexibleWidth);
    // With this turned off, the child's flexible width is ignored.
    parent->setAutoresizesSubviews(false);
    parent->addSubview(child);
    parent->setFrame({0, 0, 200, 50});
    EXPECT_EQ(child->frame(), Rect(10, 10, 80, 30));
}

TEST_F(ViewGeometry, SubviewOrderAndMoves) {
    auto parent = View::create();
    auto a = View::create(), b = View::create(), c = View::create();
    a->setTag(1), b->setTag(2), c->setTag(3);
    parent->addSubview(a);
    parent->addSubview(b);
    // Index 0 is the back. subviews() lists back to front, so bringing a view to the front moves
    // it to the end.
    parent->insertSubview(c, 0);
    auto tags = [&] {
        std::vector<int> t;
        for (auto& s : parent->subviews()) t.push_back(s->tag());
        return t;
    };
    EXPECT_EQ(tags(), (std::vector<int>{3, 1, 2}));
    parent->bringSubviewToFront(c.get());
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3}));
    parent->sendSubviewToBack(b.get());
    EXPECT_EQ(tags(), (std::vector<int>{2, 1, 3}));
    // b is taken from index 0 and put just after a.
    parent->insertSubviewAbove(b, a.get());
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(parent->viewWithTag(2), b.get());

    // Moving a view to another parent takes it out of the first; a cycle is refused.
    auto other = View::create();
    other->addSubview(a);
    EXPECT_EQ(tags(), (std::vector<int>{2, 3}));
    EXPECT_EQ(a->superview(), other.get());
    // other is a's superview, so making it a's child would form a cycle. The call changes nothing,
    // and a stays inside other until the next line.
    a->addSubview(other);
    EXPECT_EQ(other->superview(), nullptr);
    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_TRUE(other->subviews().empty());

    // A view whose only owner was its superview survives its own removal call.
    std::weak_ptr<View> weak;
    {
        auto temp = View::create();
        weak = temp;
        parent->addSubview(temp);
    }
    // The shared pointer from lock() lives to the end of the statement. It keeps the view alive
    // through the call, and afterwards nothing owns it.
    weak.lock()->removeFromSuperview();
    EXPECT_TRUE(weak.expired());
}

// Counts the layout and draw passes that reach each view.
class CountingView : public View {
public:
    using View::View;
    int layouts = 0;
    int draws = 0;
    void layoutSubviews() override {
        View::layoutSubviews();
        ++layouts;
    }
    void drawRect(GraphicsContext&, const Rect&) override { ++draws; }
};

TEST_F(ViewGeometry, LayoutAndDisplayPassesRunOnlyForMarkedViews) {
    auto parent = std::make_shared<CountingView>(Rect(0, 0, 100, 100));
    auto child = std::make_shared<CountingView>(Rect(0, 0, 10, 10));
    parent->addSubview(child);
    // A new view is marked for layout, so the first pass lays out both views. The second pass
    // finds nothing marked and lays out neither.
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);
    EXPECT_EQ(child->layouts, 1);
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);
    child->setNeedsLayout();
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);
    EXPECT_EQ(child->layouts, 2);
    // A size change marks the view.
    parent->setFrame({0, 0, 50, 50});
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 2);

    // The display pass never dereferences the context itself; the hooks bracket each visible view.
    auto& context = *reinterpret_cast<GraphicsContext*>(parent.get());
    std::vector<std::string> order;
    DisplayHooks hooks{[&](View& v, GraphicsContext&) { order.push_back(std::string("+") + (&v == parent.get() ? "p" : "c")); },
                       [&](View& v, GraphicsContext&) { order.push_back(std::string("-") + (&v == parent.get() ? "p" : "c")); }};
    // The result is the number of views drawn. Both are new and marked, so it is 2. The hooks
    // nest, so the child's pair falls inside the parent's.
    EXPECT_EQ(parent->displayIfNeeded(context, hooks), 2);
    EXPECT_EQ(order, (std::vector<std::string>{"+p", "+c", "-c", "-p"}));
    EXPECT_EQ(parent->displayIfNeeded(context), 0);
    child->setNeedsDisplay();
    child->setHidden(true);
    // A hidden view is skipped even while it is marked. Once it is shown again, it draws on the
    // next pass.
    EXPECT_EQ(parent->displayIfNeeded(context), 0);
    child->setHidden(false);
    EXPECT_EQ(parent->displayIfNeeded(context), 1);
    EXPECT_EQ(child->draws, 2);
}

// Each level of depth indents by two spaces, and the frame reads as {{x, y}, {w, h}}. A label adds
// its text in quotes, and a hidden view adds "hidden".
TEST_F(ViewGeometry, TreeDumpShowsClassFrameHiddenAndText) {
    auto root = View::create({0, 0, 320, 100});
    auto label = Label::create({10, 10, 100, 20});
    label->setText("Hello");
    auto hidden = View::create({0, 50, 5, 5});
    hidden->setHidden(true);
    root->addSubview(label);
    root->addSubview(hidden);
    EXPECT_EQ(root->dumpTree(),
              "View {{0, 0}, {320, 100}}\n"
              "  Label {{10, 10}, {100, 20}} \"Hello\"\n"
              "  View {{0, 50}, {5, 5}} hidden\n");
}

}  // namespace
