#include "platform/ui/PopoverController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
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
    View* hitTest(Point p) override {
        View* hit = View::hitTest(p);
        if (hit != this) return hit;
        if (auto popover = popover_.lock()) {
            for (const auto& pass : popover->passthroughViews())
                if (pass && pass->window() == window() && pass->pointInside(convertPointToView(p, pass.get())))
                    return nullptr;
        }
        return hit;
    }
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
    if (view.isHidden() || view.alpha() < 0.01 || !view.bounds().contains(p)) return std::nullopt;
    const auto& subs = view.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto c = paintedColourAt(**it, view.convertPointToView(p, it->get()))) return c;
    if (view.backgroundColor().a > 0.5) return view.backgroundColor();
    return std::nullopt;
}

// The quarter turns between the window, which keeps the device's upright frame, and the screens as the
// person holds the device (the turn the host gives its root view).
double turnOfScreens() {
    switch (Application::instance().statusBarOrientation()) {
    case InterfaceOrientationPortraitUpsideDown: return M_PI;
    case InterfaceOrientationLandscapeRight: return M_PI / 2;
    case InterfaceOrientationLandscapeLeft: return -M_PI / 2;
    default: return 0;
    }
}

}  // namespace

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

PopoverController::~PopoverController() {
    if (container_) container_->removeFromSuperview();
    if (dimming_) dimming_->removeFromSuperview();
}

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

Size PopoverController::popoverContentSize() const {
    if (contentSize_) return *contentSize_;
    // A stack in a popover takes the size of the screen on its top, as each screen it shows asks.
    if (auto stack = std::dynamic_pointer_cast<NavigationController>(content_))
        if (auto top = stack->topViewController()) return top->contentSizeForViewInPopover();
    return content_ ? content_->contentSizeForViewInPopover() : Size{320, 1100};
}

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
    if (isPopoverVisible()) dismissPopoverAnimated(false);
    selfWhileVisible_ = shared_from_this();
    anchor_ = inView->convertRectToView(rect, nullptr);
    from_ = inView->sharedView();
    fromRect_ = rect;
    permitted_ = arrowDirections ? arrowDirections : unsigned(PopoverArrowDirectionAny);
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
    content_->beginAppearanceTransition(true, animated);
    clip_->addSubview(content_->view());
    window->addSubview(dimming_);
    window->addSubview(container_);
    layoutContainer();
    content_->endAppearanceTransition();
    // Laid out again once the turn has run, when the screens stand the new way and what the popover
    // hangs from has its new place: left as it was, the panel would lie sideways and point at nothing.
    std::weak_ptr<PopoverController> weakSelf = weak_from_this();
    turned_ = foundation::NotificationObserver(
        kApplicationDidChangeStatusBarOrientationNotification, nullptr, [weakSelf](const foundation::Notification&) {
            foundation::RunLoop::main().post([weakSelf] {
                if (auto self = weakSelf.lock()) self->layoutContainer();
            });
        });
    // A screen pushed on a stack in the popover, or popped off it, brings its own size.
    if (auto stack = std::dynamic_pointer_cast<NavigationController>(content_)) {
        std::weak_ptr<PopoverController> weak = weak_from_this();
        stackShown_ = foundation::NotificationObserver(kNavigationControllerDidShowViewControllerNotification,
                                                       stack.get(), [weak](const foundation::Notification&) {
                                                           if (auto self = weak.lock()) self->layoutContainer();
                                                       });
    }
}

void PopoverController::presentPopoverFromBarButtonItem(const std::shared_ptr<BarButtonItem>& /*item*/, unsigned arrowDirections,
                                                        bool animated) {
    Window* key = Application::instance().keyWindow();
    if (!key) {
        Log::line("Velkora (W) - Can't present a popover without a key window");
        return;
    }
    Rect top{key->bounds().midX(), 0, 1, 44};
    presentPopoverFromRect(top, key, arrowDirections & (PopoverArrowDirectionUp | PopoverArrowDirectionAny), animated);
}

void PopoverController::layoutContainer() {
    if (!container_) return;
    Window* window = container_->window();
    const Rect whole =
        window ? window->bounds() : (container_->superview() ? container_->superview()->bounds() : Screen::main().bounds());
    if (dimming_) dimming_->setFrame(whole);
    if (auto from = from_.lock(); from && window && from->window() == window && !from->isHidden())
        anchor_ = from->convertRectToView(fromRect_, nullptr);
    // Laid out in the screens' frame, as the person holds the device, then turned into the window's.
    const double turn = turnOfScreens();
    const bool sideways = std::fabs(std::sin(turn)) > 0.5;
    const Rect screen{0, 0, sideways ? whole.height() : whole.width(), sideways ? whole.width() : whole.height()};
    const Point middle{whole.midX(), whole.midY()}, screenMiddle{screen.midX(), screen.midY()};
    const AffineTransform toWindow = AffineTransform::rotation(turn), toScreen = AffineTransform::rotation(-turn);
    auto inScreen = [&](Point p) {
        const Point q = toScreen.apply({p.x - middle.x, p.y - middle.y});
        return Point{q.x + screenMiddle.x, q.y + screenMiddle.y};
    };
    Rect turnedAnchor;
    {
        const Point corners[] = {inScreen({anchor_.minX(), anchor_.minY()}), inScreen({anchor_.maxX(), anchor_.minY()}),
                                 inScreen({anchor_.minX(), anchor_.maxY()}), inScreen({anchor_.maxX(), anchor_.maxY()})};
        double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const Point& c : corners) {
            x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
        }
        // Rounded: a quarter turn's sine and cosine leave a trace that would move the panel a hair.
        turnedAnchor = {std::round(x0 * 1e6) / 1e6, std::round(y0 * 1e6) / 1e6, std::round((x1 - x0) * 1e6) / 1e6,
                        std::round((y1 - y0) * 1e6) / 1e6};
    }
    const Rect area = screen.insetBy(kScreenMargin, kScreenMargin);
    // What shows of the anchor: an anchor reaching past the window points at its visible part.
    const Rect a = turnedAnchor.intersects(screen) ? turnedAnchor.intersection(screen) : turnedAnchor;
    Size want = popoverContentSize();
    want.width = std::min(want.width, area.width());
    want.height = std::min(want.height, area.height());

    struct Side {
        unsigned arrow;
        double room;  // along the arrow, between the anchor and the margin
        double want;
    };
    const Side sides[] = {
        {PopoverArrowDirectionUp, area.maxY() - a.maxY() - kArrowLength, want.height},
        {PopoverArrowDirectionDown, a.minY() - kArrowLength - area.minY(), want.height},
        {PopoverArrowDirectionLeft, area.maxX() - a.maxX() - kArrowLength, want.width},
        {PopoverArrowDirectionRight, a.minX() - kArrowLength - area.minX(), want.width},
    };
    const Side* chosen = nullptr;
    for (const auto& side : sides)
        if ((permitted_ & side.arrow) && side.room >= side.want) {
            chosen = &side;
            break;
        }
    // No side has the whole size: the roomiest side, the panel shortened to it, unless even that is too
    // small to show anything; then the panel stands over the middle of what it was opened from.
    constexpr double kLeastRoom = 120;
    if (!chosen) {
        for (const auto& side : sides)
            if ((permitted_ & side.arrow) && side.room >= kLeastRoom && (!chosen || side.room > chosen->room)) chosen = &side;
    }

    Rect frame;
    Point tip;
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
    frame.origin.x = std::clamp(frame.origin.x, area.minX(), area.maxX() - frame.width());
    frame.origin.y = std::clamp(frame.origin.y, area.minY(), area.maxY() - frame.height());
    container_->setTransform(AffineTransform::identity());
    container_->setFrame({0, 0, frame.width(), frame.height()});
    container_->setTransform(toWindow);
    const Point turned = toWindow.apply({frame.midX() - screenMiddle.x, frame.midY() - screenMiddle.y});
    container_->setCenter({std::round((turned.x + middle.x) * 1e6) / 1e6, std::round((turned.y + middle.y) * 1e6) / 1e6});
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
        const double x = std::clamp(tip.x - frame.minX(), inset, frame.width() - inset);
        const bool up = arrowDirection_ == PopoverArrowDirectionUp;
        // One point under the panel, so no seam shows where the two meet.
        arrowFrame = {x - kArrowBase / 2, up ? -kArrowLength : frame.height() - 1, kArrowBase, kArrowLength + 1};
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
    stackShown_.reset();
    turned_.reset();
    auto keep = std::move(selfWhileVisible_);
    selfWhileVisible_.reset();
    if (content_) content_->beginAppearanceTransition(false, animated);
    auto container = std::move(container_);
    container_.reset();
    container->removeFromSuperview();
    if (dimming_) dimming_->removeFromSuperview();
    dimming_.reset();
    auto clip = std::move(clip_);
    clip_.reset();
    arrow_.reset();
    if (content_) {
        if (auto v = content_->viewIfLoaded(); v && v->superview() == clip.get()) v->removeFromSuperview();
        content_->endAppearanceTransition();
    }
    arrowDirection_ = PopoverArrowDirectionUnknown;
}

bool PopoverController::tapOutside() {
    if (!container_) return false;
    for (auto* c = content_.get(); c; c = c->presentedViewController().get())
        if (c->isModalInPopover()) return false;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->popoverControllerShouldDismissPopover(*this)) return false;
    dismissPopoverAnimated(true);
    if (auto d = delegate()) d->popoverControllerDidDismissPopover(*this);
    return true;
}

}  // namespace velkora::ui
