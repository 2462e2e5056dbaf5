/*
 * Shows a content controller in a floating panel over its window. Presenting builds a dimming view
 * behind and a rounded, shadowed container holding an arrow view and a clipping view that holds
 * the content's view, then adds them to the window. layoutContainer picks the arrow's side from
 * the permitted directions and the room around the anchor, sizes and clamps the panel inside the
 * margins, then slides the arrow to face the anchor and paints it like the content where they
 * meet. followAnchor and place work in a quarter-turned space when the anchor view is turned in
 * its window. Orientation and stack did-show notifications re-run layout, and dismissal drops
 * observers, views and the self reference inside an appearance transition.
 */
#include "platform/ui/PopoverController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"

namespace velkora::ui {

using foundation::Log;

namespace {

// The window behind a popover: dimmed, and a tap on it is a tap outside the popover. A point over one of
// the passthrough views goes on to that view.
class PopoverDimmingView : public View {
public:
    explicit PopoverDimmingView(std::weak_ptr<PopoverController> popover) : popover_(std::move(popover)) {}
    const char* className() const override { return "PopoverDimmingView"; }
    // Only a hit on the dimming view itself is checked; a hit on one of its subviews is returned
    // unchanged.
    View* hitTest(Point p) override {
        View* hit = View::hitTest(p);
        if (hit != this) return hit;
        if (auto popover = popover_.lock()) {
            // Null entries and views in another window are skipped; the point is converted into
            // each view's own space before the inside test, and a hit on any of them returns null.
            for (const auto& pass : popover->passthroughViews())
                if (pass && pass->window() == window() && pass->pointInside(convertPointToView(p, pass.get())))
                    return nullptr;
        }
        return hit;
    }
    // The panel goes on touch end, not touch begin; tapOutside may still refuse, leaving the panel
    // up.
    void touchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/) override {
        // The dismissal takes this view out of the window: it outlives the touch it is handling.
        auto keep = sharedView();
        if (auto popover = popover_.lock()) popover->tapOutside();
    }

private:
    std::weak_ptr<PopoverController> popover_;
};

// The colour the content shows where the arrow joins it, so the arrow reads as part of the panel: the
// deepest painted view under the point.
std::optional<Color> paintedColourAt(const View& view, Point p) {
    // Hidden or near-transparent views and points outside the bounds give nothing, so the search
    // falls back to the views beneath.
    if (view.isHidden() || view.alpha() < 0.01 || !view.bounds().contains(p)) return std::nullopt;
    const auto& subs = view.subviews();
    // Subviews are tried front-most first, and a child's colour beats its parent's background.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto c = paintedColourAt(**it, view.convertPointToView(p, it->get()))) return c;
    // A background more than half opaque counts as painted.
    if (view.backgroundColor().a > 0.5) return view.backgroundColor();
    return std::nullopt;
}

// The window's bounds as seen turned by `turn` about their centre.
Size turnedSize(const Rect& upright, const AffineTransform& turn) {
    // A quarter turn has |b| near 1, so width and height swap: 1024x768 becomes 768x1024; identity
    // and half turns have b at 0 and keep the size.
    return std::fabs(turn.b) > 0.5 ? Size{upright.height(), upright.width()} : upright.size;
}

}  // namespace

// Fills a triangle whose base lies on the side touching the panel and whose apex is the middle of
// the opposite side; any direction not listed, Unknown included, draws pointing up.
void PopoverArrowView::drawRect(GraphicsContext& g, const Rect& rect) {
    const Rect b = rect;
    g.beginPath();
    switch (direction_) {
    case PopoverArrowDirectionDown:  // below the panel, pointing down
        g.moveTo({b.minX(), b.minY()});
        g.lineTo({b.midX(), b.maxY()});
        g.lineTo({b.maxX(), b.minY()});
        break;
    case PopoverArrowDirectionLeft:  // left of the panel, pointing left
        g.moveTo({b.maxX(), b.minY()});
        g.lineTo({b.minX(), b.midY()});
        g.lineTo({b.maxX(), b.maxY()});
        break;
    case PopoverArrowDirectionRight:
        g.moveTo({b.minX(), b.minY()});
        g.lineTo({b.maxX(), b.midY()});
        g.lineTo({b.minX(), b.maxY()});
        break;
    default:  // above the panel, pointing up
        g.moveTo({b.minX(), b.maxY()});
        g.lineTo({b.midX(), b.minY()});
        g.lineTo({b.maxX(), b.maxY()});
        break;
    }
    g.closePath();
    g.setFillColor(fill_);
    g.fillPath();
}

PopoverController::PopoverController(ViewControllerPtr content) : content_(std::move(content)) {}

// Removes the views if still shown; the disappearance transition that dismissal gives the content
// is not run here.
PopoverController::~PopoverController() {
    if (container_) container_->removeFromSuperview();
    if (dimming_) dimming_->removeFromSuperview();
}

// While visible the old content disappears and loses its view, and the new one appears inside the
// clip and is laid out; while hidden only the pointer changes.
void PopoverController::setContentViewController(ViewControllerPtr content, bool /*animated*/) {
    if (content == content_) return;
    bool visible = isPopoverVisible();
    if (visible && content_) {
        content_->beginAppearanceTransition(false, false);
        if (auto v = content_->viewIfLoaded()) v->removeFromSuperview();
        content_->endAppearanceTransition();
    }
    content_ = std::move(content);
    if (visible && content_) {
        content_->beginAppearanceTransition(true, false);
        clip_->addSubview(content_->view());
        layoutContainer();
        content_->endAppearanceTransition();
    }
}

// An explicit size wins, then a navigation stack's top controller, then the content's own wish;
// 320x1100 is used when there is no content.
Size PopoverController::popoverContentSize() const {
    if (contentSize_) return *contentSize_;
    // A stack in a popover takes the size of the screen on its top, as each screen it shows asks.
    if (auto stack = std::dynamic_pointer_cast<NavigationController>(content_))
        if (auto top = stack->topViewController()) return top->contentSizeForViewInPopover();
    return content_ ? content_->contentSizeForViewInPopover() : Size{320, 1100};
}

// The size is kept across presentations; layout runs only when the panel is up.
void PopoverController::setPopoverContentSize(Size size, bool /*animated*/) {
    contentSize_ = size;
    if (isPopoverVisible()) layoutContainer();
}

void PopoverController::presentPopoverFromRect(const Rect& rect, View* inView, unsigned arrowDirections, bool animated) {
    Window* window = inView ? inView->window() : nullptr;
    if (!window || !content_) {
        Log::line("Velkora (W) - Can't present a popover from a view that is in no window");
        return;
    }
    // Presenting again first tears down the earlier panel without animation, so only one set of
    // views exists.
    if (isPopoverVisible()) dismissPopoverAnimated(false);
    // Keeps the popover alive while shown even if the caller lets go of it; dismissal releases it.
    selfWhileVisible_ = shared_from_this();
    anchorView_ = inView->sharedView();
    anchorRect_ = rect;
    turn_ = AffineTransform::identity();
    // The anchor starts in unturned window coordinates; followAnchor below may replace it.
    anchor_ = inView->convertRectToView(rect, nullptr);
    // Zero directions means any direction.
    permitted_ = arrowDirections ? arrowDirections : unsigned(PopoverArrowDirectionAny);
    // The dimming view holds the popover weakly, so it does not keep it alive.
    dimming_ = std::make_shared<PopoverDimmingView>(weak_from_this());
    dimming_->setBackgroundColor(Color::black().withAlpha(0.2));
    container_ = std::make_shared<PopoverView>(Rect{});
    container_->setBackgroundColor(Color::whiteColor());
    container_->layer().setCornerRadius(kCornerRadius);
    container_->layer().setShadowColor(Color::black());
    container_->layer().setShadowOpacity(0.35);
    container_->layer().setShadowRadius(8);
    container_->layer().setShadowOffset({0, 4});
    arrow_ = std::make_shared<PopoverArrowView>(Rect{});
    container_->addSubview(arrow_);
    clip_ = View::create();
    clip_->setClipsToBounds(true);
    clip_->layer().setCornerRadius(kCornerRadius);
    container_->addSubview(clip_);
    // The appearance transition brackets insertion and the first layout, so the content sees its
    // frame before it is told it appeared.
    content_->beginAppearanceTransition(true, animated);
    clip_->addSubview(content_->view());
    // Dimming goes in first so the panel sits above it.
    window->addSubview(dimming_);
    window->addSubview(container_);
    // followAnchor must run before layoutContainer, which reads anchor_ and turn_.
    followAnchor();
    layoutContainer();
    content_->endAppearanceTransition();
    // A turn moves and turns the screens the kit turns: once they have, the panel follows what it hangs from.
    std::weak_ptr<PopoverController> weakSelf = weak_from_this();
    // Weak captures keep the observers from holding the popover; the work is posted to the main
    // run loop so it runs after the turn has been applied.
    turned_ = foundation::NotificationObserver(
        kApplicationDidChangeStatusBarOrientationNotification, nullptr, [weakSelf](const foundation::Notification&) {
            foundation::RunLoop::main().post([weakSelf] {
                auto self = weakSelf.lock();
                if (!self || !self->container_) return;
                self->followAnchor();
                self->layoutContainer();
            });
        });
    // A screen pushed on a stack in the popover, or popped off it, brings its own size.
    if (auto stack = std::dynamic_pointer_cast<NavigationController>(content_)) {
        std::weak_ptr<PopoverController> weak = weak_from_this();
        // Only did-show notifications sent by this stack re-lay the panel.
        stackShown_ = foundation::NotificationObserver(kNavigationControllerDidShowViewControllerNotification,
                                                       stack.get(), [weak](const foundation::Notification&) {
                                                           if (auto self = weak.lock()) self->layoutContainer();
                                                       });
    }
}

// The item is unused: the anchor is a 1x44 strip at the top middle of the key window.
void PopoverController::presentPopoverFromBarButtonItem(const std::shared_ptr<BarButtonItem>& /*item*/, unsigned arrowDirections,
                                                        bool animated) {
    Window* key = Application::instance().keyWindow();
    if (!key) {
        Log::line("Velkora (W) - Can't present a popover without a key window");
        return;
    }
    Rect top{key->bounds().midX(), 0, 1, 44};
    // If masking leaves no direction, presentPopoverFromRect treats zero as any.
    presentPopoverFromRect(top, key, arrowDirections & (PopoverArrowDirectionUp | PopoverArrowDirectionAny), animated);
}

void PopoverController::followAnchor() {
    auto view = anchorView_.lock();
    Window* window = container_ ? container_->window() : nullptr;
    // A lost anchor or one in another window keeps the previous anchor_ and turn_.
    if (!view || !window || view->window() != window) return;
    turn_ = quarterTurnInWindow(*view);
    const Rect inWindow = view->convertRectToView(anchorRect_, nullptr);
    if (turn_.isIdentity()) {
        anchor_ = inWindow;
        return;
    }
    const Rect upright = window->bounds();
    const Size turned = turnedSize(upright, turn_);
    // From the window's points to the turned space's, about both centres.
    const AffineTransform back = turn_.inverted();
    const Rect around = back.applyToRect(inWindow.offsetBy(-upright.midX(), -upright.midY()));
    anchor_ = around.offsetBy(turned.width / 2, turned.height / 2);
}

// The rect is in the turned space: unturned it is the frame as is; turned, the view gets the
// rect's size as bounds and the rect's centre, taken from the turned centre and rotated, added to
// the window's centre, before the turn is applied.
void PopoverController::place(View& view, const Rect& r) const {
    Window* window = container_ ? container_->window() : nullptr;
    if (!window || turn_.isIdentity()) {
        view.setTransform(AffineTransform::identity());
        view.setFrame(r);
        return;
    }
    const Rect upright = window->bounds();
    const Size turned = turnedSize(upright, turn_);
    const Point centre = turn_.apply({r.midX() - turned.width / 2, r.midY() - turned.height / 2});
    view.setTransform(AffineTransform::identity());
    view.setBounds({0, 0, r.width(), r.height()});
    view.setCenter({upright.midX() + centre.x, upright.midY() + centre.y});
    view.setTransform(turn_);
}

void PopoverController::layoutContainer() {
    if (!container_) return;
    Window* window = container_->window();
    // Falls back to the superview's bounds, then the screen's, when the panel is in no window.
    const Rect upright =
        window ? window->bounds() : (container_->superview() ? container_->superview()->bounds() : Screen::main().bounds());
    const Size turned = turnedSize(upright, turn_);
    // Turned, the screen is the turned size at origin zero, the space followAnchor maps into.
    const Rect screen = turn_.isIdentity() ? upright : Rect{0, 0, turned.width, turned.height};
    if (dimming_) place(*dimming_, screen);
    const Rect area = screen.insetBy(kScreenMargin, kScreenMargin);
    // What shows of the anchor: an anchor reaching past the window points at its visible part.
    const Rect a = anchor_.intersects(screen) ? anchor_.intersection(screen) : anchor_;
    Size want = popoverContentSize();
    want.width = std::min(want.width, area.width());
    want.height = std::min(want.height, area.height());

    struct Side {
        unsigned arrow;
        double room;  // along the arrow, between the anchor and the margin
        double want;
    };
    // Each side's room is the space between the anchor's edge, plus the arrow, and the margin; Up
    // means the panel sits below the anchor with the arrow pointing up at it.
    const Side sides[] = {
        {PopoverArrowDirectionUp, area.maxY() - a.maxY() - kArrowLength, want.height},
        {PopoverArrowDirectionDown, a.minY() - kArrowLength - area.minY(), want.height},
        {PopoverArrowDirectionLeft, area.maxX() - a.maxX() - kArrowLength, want.width},
        {PopoverArrowDirectionRight, a.minX() - kArrowLength - area.minX(), want.width},
    };
    const Side* chosen = nullptr;
    // Sides are tried Up, Down, Left, Right; the first permitted one with room for the whole size
    // wins.
    for (const auto& side : sides)
        if ((permitted_ & side.arrow) && side.room >= side.want) {
            chosen = &side;
            break;
        }
    // No side has the whole size: the roomiest side, the panel shortened to it, unless even that is too
    // small to show anything; then the panel stands over the middle of what it was opened from.
    constexpr double kLeastRoom = 120;
    // Otherwise the permitted side with the most room, at least 120, is taken; a tie keeps the
    // earlier side.
    if (!chosen) {
        for (const auto& side : sides)
            if ((permitted_ & side.arrow) && side.room >= kLeastRoom && (!chosen || side.room > chosen->room)) chosen = &side;
    }

    Rect frame;
    Point tip;
    // With no side the arrow is hidden and the direction reports Unknown.
    if (!chosen) {
        arrowDirection_ = PopoverArrowDirectionUnknown;
        frame = {a.midX() - want.width / 2, a.midY() - want.height / 2, want.width, want.height};
    } else {
        arrowDirection_ = chosen->arrow;
        const bool vertical = chosen->arrow == PopoverArrowDirectionUp || chosen->arrow == PopoverArrowDirectionDown;
        Size size = want;
        (vertical ? size.height : size.width) = std::min(chosen->want, chosen->room);
        switch (chosen->arrow) {
        case PopoverArrowDirectionUp:
            tip = {a.midX(), a.maxY()};
            frame = {tip.x - size.width / 2, tip.y + kArrowLength, size.width, size.height};
            break;
        case PopoverArrowDirectionDown:
            tip = {a.midX(), a.minY()};
            frame = {tip.x - size.width / 2, tip.y - kArrowLength - size.height, size.width, size.height};
            break;
        case PopoverArrowDirectionLeft:
            tip = {a.maxX(), a.midY()};
            frame = {tip.x + kArrowLength, tip.y - size.height / 2, size.width, size.height};
            break;
        default:
            tip = {a.minX(), a.midY()};
            frame = {tip.x - kArrowLength - size.width, tip.y - size.height / 2, size.width, size.height};
            break;
        }
    }
    // Sizes never exceed the area, so the clamp bounds stay ordered; the panel may move off the
    // tip, which the arrow then follows.
    frame.origin.x = std::clamp(frame.origin.x, area.minX(), area.maxX() - frame.width());
    frame.origin.y = std::clamp(frame.origin.y, area.minY(), area.maxY() - frame.height());
    place(*container_, frame);
    // The clip fills the panel and the content fills the clip, resizing with it.
    clip_->setFrame(container_->bounds());
    if (content_ && content_->isViewLoaded()) {
        content_->view()->setFrame(clip_->bounds());
        content_->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        content_->view()->layoutIfNeeded();
    }

    arrow_->setHidden(!chosen);
    if (!chosen) return;
    // The arrow slides along the panel's edge to face the anchor, short of the rounded corners; its tip
    // moves with it, still on the anchor's edge when the anchor is wider than the corner leaves.
    const double inset = kCornerRadius + kArrowBase / 2;
    Rect arrowFrame;
    Point join;  // in the content, just inside the edge the arrow stands on
    switch (arrowDirection_) {
    case PopoverArrowDirectionUp:
    case PopoverArrowDirectionDown: {
        // The arrow's position is in panel coordinates.
        const double x = std::clamp(tip.x - frame.minX(), inset, frame.width() - inset);
        const bool up = arrowDirection_ == PopoverArrowDirectionUp;
        // One point under the panel, so no seam shows where the two meet.
        arrowFrame = {x - kArrowBase / 2, up ? -kArrowLength : frame.height() - 1, kArrowBase, kArrowLength + 1};
        // The join is sampled one point inside the content's edge, where the arrow meets it.
        join = {x, up ? 1.0 : frame.height() - 1};
        break;
    }
    default: {
        const double y = std::clamp(tip.y - frame.minY(), inset, frame.height() - inset);
        const bool left = arrowDirection_ == PopoverArrowDirectionLeft;
        arrowFrame = {left ? -kArrowLength : frame.width() - 1, y - kArrowBase / 2, kArrowLength + 1, kArrowBase};
        join = {left ? 1.0 : frame.width() - 1, y};
        break;
    }
    }
    arrow_->setDirection(arrowDirection_);
    arrow_->setFrame(arrowFrame);
    Color fill = container_->backgroundColor();
    if (content_ && content_->isViewLoaded())
        if (auto c = paintedColourAt(*content_->view(), join)) fill = c->withAlpha(1);
    arrow_->setFillColor(fill);
    arrow_->setNeedsDisplay();
}

// Gives the arrow's outer point in window coordinates, or nothing when the arrow is hidden or the
// panel is not shown.
std::optional<Point> PopoverController::arrowTip() const {
    if (!container_ || !arrow_ || arrow_->isHidden()) return std::nullopt;
    const Rect f = arrow_->frame();
    Point p;
    switch (arrowDirection_) {
    case PopoverArrowDirectionUp: p = {f.midX(), f.minY()}; break;
    case PopoverArrowDirectionDown: p = {f.midX(), f.maxY()}; break;
    case PopoverArrowDirectionLeft: p = {f.minX(), f.midY()}; break;
    default: p = {f.maxX(), f.midY()}; break;
    }
    return container_->convertPointToView(p, nullptr);
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!container_) return;
    // Observers go first, so no layout is triggered during teardown.
    stackShown_.reset();
    turned_.reset();
    // The self reference may be the last one; keep holds the popover until this returns.
    auto keep = std::move(selfWhileVisible_);
    selfWhileVisible_.reset();
    if (content_) content_->beginAppearanceTransition(false, animated);
    // container_ is null from here, so layoutContainer and tapOutside return at once if reached
    // during removal.
    auto container = std::move(container_);
    container_.reset();
    container->removeFromSuperview();
    if (dimming_) dimming_->removeFromSuperview();
    dimming_.reset();
    auto clip = std::move(clip_);
    clip_.reset();
    arrow_.reset();
    if (content_) {
        // The content's view is removed only if it is still in this clip; one already moved
        // elsewhere stays.
        if (auto v = content_->viewIfLoaded(); v && v->superview() == clip.get()) v->removeFromSuperview();
        content_->endAppearanceTransition();
    }
    arrowDirection_ = PopoverArrowDirectionUnknown;
}

// Returns true only when it dismissed the panel.
bool PopoverController::tapOutside() {
    if (!container_) return false;
    // Any controller in the presented chain that is modal in the popover blocks the dismissal.
    for (auto* c = content_.get(); c; c = c->presentedViewController().get())
        if (c->isModalInPopover()) return false;
    auto keep = shared_from_this();
    // The delegate may veto the dismissal.
    if (auto d = delegate(); d && !d->popoverControllerShouldDismissPopover(*this)) return false;
    dismissPopoverAnimated(true);
    // The did-dismiss message is sent only for dismissal by a tap, not when dismissPopoverAnimated
    // is called directly.
    if (auto d = delegate()) d->popoverControllerDidDismissPopover(*this);
    return true;
}

}  // namespace velkora::ui
