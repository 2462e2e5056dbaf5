/*
 * Keeps each view's geometry as a center, a bounds rectangle and a transform, deriving the frame
 * from them and turning frame changes back into them. Subviews are owned through shared pointers,
 * with a raw back pointer to the superview. Adding, moving and removing views runs the will and
 * did hooks around the change and tells the whole subtree when its window changes. Size changes
 * autoresize subviews and mark layout; `setNeedsLayout` marks a view and schedules a pass, and
 * `layoutSubtree` lays it out top down. Display is marked per view, with a per-view generation
 * count, and drawn recursively. Points and rectangles convert through the superview chain, and
 * separate trees meet through their windows. Layers keep keyed animations and report additions and
 * removals to the animator.
 */
#include "platform/ui/View.h"

#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace velkora::ui {

using foundation::Log;

namespace {

// Rotations by quarter turns come out of cos/sin with tiny residues (6e-17 instead of 0); snapping them
// keeps frames of rotated views exact, as the platform's are.
double snap(double v) {
    // Anything within 1e-9 of a whole number becomes that whole number; other values pass
    // unchanged.
    double r = std::round(v);
    return std::fabs(v - r) < 1e-9 ? r : v;
}

AffineTransform snapped(const AffineTransform& t) {
    return {snap(t.a), snap(t.b), snap(t.c), snap(t.d), snap(t.tx), snap(t.ty)};
}

View::LayoutHook& constraintHook() {
    // A single hook shared by every view, empty until one is set.
    static View::LayoutHook hook;
    return hook;
}

// One axis of the autoresizing rule: the flexible parts (leading margin, size, trailing margin) share
// the change of the superview's size in proportion to their current lengths, or equally when those are 0.
void resizeAxis(double pos, double size, double oldSuper, double newSuper, bool flexLead, bool flexSize,
                bool flexTrail, double& outPos, double& outSize) {
    // With no change in size, or no flexible part, the frame is returned as it was.
    outPos = pos;
    outSize = size;
    double delta = newSuper - oldSuper;
    int flexible = int(flexLead) + int(flexSize) + int(flexTrail);
    if (delta == 0 || flexible == 0) return;
    // A margin that is nothing but rounding (a view flush with its container's edge after an earlier
    // resize by a third) counts as no margin, not as a negative one that would share the change evenly.
    auto margin = [](double m) { return m < 0 && m > -1e-6 ? 0.0 : m; };
    double lead = flexLead ? margin(pos) : 0;
    double mid = flexSize ? size : 0;
    double trail = flexTrail ? margin(oldSuper - pos - size) : 0;
    double sum = lead + mid + trail;
    double shareLead, shareMid;
    // Example: pos 10, size 100 in a superview going from 200 to 260 with all three flexible gives
    // lead 10, size 100 and trail 90, so the view moves by 3 and grows by 30, and the trailing
    // margin takes the remaining 27.
    if (sum > 0 && lead >= 0 && mid >= 0 && trail >= 0) {
        shareLead = delta * lead / sum;
        shareMid = delta * mid / sum;
    } else {
        // The fallback splits the change equally: two flexible parts and a change of 60 give 30
        // each.
        shareLead = flexLead ? delta / flexible : 0;
        shareMid = flexSize ? delta / flexible : 0;
    }
    outPos = pos + shareLead;
    outSize = size + shareMid;
}

}  // namespace

// ---- Layer

void Layer::addAnimation(LayerAnimation animation, const std::string& key) {
    // The animator times its end (and hears of the one it replaces).
    Animator::layerAnimationAdded(*this, key, animation);
    // A non-empty key that already exists is replaced in place, keeping its position in the list;
    // an empty key always adds a new entry.
    for (auto& [k, a] : animations_) {
        if (k == key && !key.empty()) {
            a = std::move(animation);
            return;
        }
    }
    animations_.emplace_back(key, std::move(animation));
}

const LayerAnimation* Layer::animationForKey(const std::string& key) const {
    // The first entry with the key is the one returned.
    for (auto& [k, a] : animations_)
        if (k == key) return &a;
    return nullptr;
}

void Layer::removeAnimationForKey(const std::string& key) {
    // The animator hears of the removal only when the key is present; every entry with that key is
    // then erased.
    if (animationForKey(key)) Animator::layerAnimationRemoved(*this, key);
    std::erase_if(animations_, [&](const auto& e) { return e.first == key; });
}

void Layer::removeAllAnimations() {
    // The animator hears of each key before the list is cleared.
    for (const auto& key : animationKeys()) Animator::layerAnimationRemoved(*this, key);
    animations_.clear();
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& [k, a] : animations_) keys.push_back(k);
    return keys;
}

// ---- View

View::View(const Rect& frame) {
    // The layer points back to its view.
    layer_.view_ = this;
    // A new view's bounds always start at the origin, and its center is the middle of the given
    // frame.
    bounds_ = Rect({0, 0}, frame.size);
    center_ = frame.center();
}

namespace {

// How often each view asked to be drawn again, for a live screen that redraws the views whose count moved.
// Only views that ever asked are listed; a view leaves the list when it goes.
std::unordered_map<const View*, uint64_t>& displayGenerations() {
    // Allocated once and never freed, so it is still there for views destroyed late at exit.
    static auto* counts = new std::unordered_map<const View*, uint64_t>;
    return *counts;
}

}  // namespace

View::~View() {
    displayGenerations().erase(this);
    // Subviews still pointing here lose their superview, since they may outlive this view through
    // other references.
    for (auto& sub : subviews_)
        if (sub->superview_ == this) sub->superview_ = nullptr;
}

Responder* View::nextResponder() const {
    // A view controller, when set, comes before the superview in the responder chain.
    if (viewController_) return viewController_;
    return superview_;
}

Rect View::frame() const {
    // Without a transform, the frame is the bounds size centered on `center_`, and the bounds
    // origin plays no part: center (50, 40) and size 100 by 80 give (0, 0, 100, 80).
    if (transform_.isIdentity())
        return {center_.x - bounds_.size.width / 2, center_.y - bounds_.size.height / 2, bounds_.size.width,
                bounds_.size.height};
    Rect local(-bounds_.size.width / 2, -bounds_.size.height / 2, bounds_.size.width, bounds_.size.height);
    // With a transform, the frame is the bounding box of the transformed bounds, placed around the
    // center: a quarter turn of 100 by 80 gives an 80 by 100 frame.
    return snapped(transform_).applyToRect(local).offsetBy(center_.x, center_.y);
}

void View::setFrame(const Rect& f) {
    Size oldSize = bounds_.size;
    Size newSize = f.size;
    if (!transform_.isIdentity()) {
        // The bounds size whose transformed bounding box is the frame's size: |a|w + |c|h = W and
        // |b|w + |d|h = H. A transform that maps every size to a line (45 degrees) keeps the size.
        AffineTransform t = snapped(transform_);
        double a = std::fabs(t.a), b = std::fabs(t.b), c = std::fabs(t.c), d = std::fabs(t.d);
        double det = a * d - c * b;
        if (std::fabs(det) > 1e-12) {
            // For a quarter turn, |a| and |d| are 0 and |b| and |c| are 1, so det is -1 and a
            // frame of 80 by 100 gives bounds 100 by 80.
            newSize = {(f.size.width * d - f.size.height * c) / det, (f.size.height * a - f.size.width * b) / det};
            newSize = {snap(newSize.width), snap(newSize.height)};
        } else {
            newSize = oldSize;
        }
    }
    // The animator is told before each assignment, while the old value is still in place.
    if (f.center() != center_) Animator::viewPropertyWillChange(*this, "position");
    if (newSize != oldSize) Animator::viewPropertyWillChange(*this, "bounds");
    center_ = f.center();
    bounds_.size = newSize;
    // A pure move changes only the center, with no layout or autoresizing.
    if (oldSize != newSize) applyBoundsSizeChange(oldSize);
}

void View::setBounds(const Rect& b) {
    // Equal bounds do nothing; a change of origin alone, at the same size, only requests layout.
    if (b == bounds_) return;
    Animator::viewPropertyWillChange(*this, "bounds");
    Size oldSize = bounds_.size;
    bounds_ = b;
    if (oldSize != b.size) applyBoundsSizeChange(oldSize);
    else setNeedsLayout();
}

void View::setCenter(Point c) {
    if (c != center_) Animator::viewPropertyWillChange(*this, "position");
    center_ = c;
}

void View::setTransform(const AffineTransform& t) {
    if (t != transform_) Animator::viewPropertyWillChange(*this, "transform");
    transform_ = t;
}

void View::applyBoundsSizeChange(Size oldSize) {
    // Order: the subclass hook, then autoresizing of subviews, then layout, then a redraw in
    // Redraw mode.
    boundsSizeDidChange(oldSize);
    if (autoresizesSubviews_) resizeSubviewsFrom(oldSize);
    setNeedsLayout();
    if (contentMode_ == ContentMode::Redraw) setNeedsDisplay();
}

void View::resizeSubviewsFrom(Size oldSize) {
    // A copy, since resizing a subview can run code that changes the subview list.
    auto subs = subviews_;
    for (auto& sub : subs) sub->resizeWithOldSuperviewSize(oldSize, bounds_.size);
}

void View::resizeWithOldSuperviewSize(Size oldSize, Size newSize) {
    unsigned m = autoresizingMask_;
    if (m == AutoresizingNone) return;
    Rect f = frame();
    double x, w, y, h;
    resizeAxis(f.origin.x, f.size.width, oldSize.width, newSize.width, m & AutoresizingFlexibleLeftMargin,
               m & AutoresizingFlexibleWidth, m & AutoresizingFlexibleRightMargin, x, w);
    resizeAxis(f.origin.y, f.size.height, oldSize.height, newSize.height, m & AutoresizingFlexibleTopMargin,
               m & AutoresizingFlexibleHeight, m & AutoresizingFlexibleBottomMargin, y, h);
    Rect nf(x, y, w, h);
    // A frame that comes out unchanged is not set again.
    if (nf != f) setFrame(nf);
}

void View::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    hidden_ = hidden;
    // Hiding does not mark the view for display; showing it again does.
    if (!hidden) setNeedsDisplay();
}

void View::setAlpha(double a) {
    // Alpha is clamped into 0 to 1, so 1.5 is stored as 1.
    a = std::clamp(a, 0.0, 1.0);
    if (a != alpha_) Animator::viewPropertyWillChange(*this, "opacity");
    alpha_ = a;
}

void View::setBackgroundColor(Color c) {
    if (c != backgroundColor_) Animator::viewPropertyWillChange(*this, "backgroundColor");
    backgroundColor_ = c;
    setNeedsDisplay();
}

Color View::tintColor() const {
    // The nearest view up the chain with its own tint wins; with none set, the built-in default
    // colour is used.
    for (const View* v = this; v; v = v->superview_)
        if (v->hasTintColor_) return v->tintColor_;
    return Color::rgba(0, 122 / 255.0, 1);
}

void View::setTintColor(Color c) {
    tintColor_ = c;
    hasTintColor_ = true;
    setNeedsDisplay();
}

double View::contentScaleFactor() const {
    // A stored 0 means the main screen's scale is used.
    return contentScaleFactor_ > 0 ? contentScaleFactor_ : Screen::main().scale();
}

void View::setContentScaleFactor(double factor) {
    // A factor of zero or less goes back to the screen's.
    contentScaleFactor_ = factor > 0 ? factor : 0;
    setNeedsDisplay();
}

void View::setContentMode(ContentMode m) {
    contentMode_ = m;
    setNeedsDisplay();
}

// ---- The tree

Window* View::window() const {
    const View* v = this;
    while (v->superview_) v = v->superview_;
    // The root of the tree, which is null unless that root is a Window.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

void View::addSubview(const ViewPtr& view) { insertSubview(view, subviews_.size()); }

void View::insertSubview(const ViewPtr& view, size_t index) {
    if (!view) return;
    // Refuses to make this view or any of its ancestors a subview, which would create a cycle; the
    // attempt is logged and ignored.
    if (view.get() == this || isDescendantOfView(view.get())) {
        Log::line("Velkora (E) - Can't add a view (%@) as a subview of itself or of its own descendant (%@)",
                  view->className(), className());
        return;
    }
    ViewPtr keep = view;
    // Reordering within the same superview sends no move notifications. Example: [A, B, C] with A
    // moved to index 3 erases A, lowers the index to 2 and gives [B, C, A].
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        size_t from = size_t(it - subviews_.begin());
        subviews_.erase(it);
        if (index > from) --index;
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + long(index), keep);
        setNeedsLayout();
        return;
    }
    // Both windows are read before anything changes; window notifications go out only when they
    // differ.
    Window* oldWindow = view->window();
    Window* newWindow = window();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow) view->windowWillChange(newWindow);
    if (View* old = view->superview_) {
        old->willRemoveSubview(view.get());
        std::erase(old->subviews_, view);
        old->setNeedsLayout();
    }
    // An index past the end appends the view.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + long(index), keep);
    view->superview_ = this;
    view->didMoveToSuperview();
    if (oldWindow != newWindow) view->windowDidChange();
    didAddSubview(view.get());
    setNeedsLayout();
}

void View::insertSubviewAbove(const ViewPtr& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    // An unknown sibling puts the view on top.
    if (it == subviews_.end()) return addSubview(view);
    insertSubview(view, size_t(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(const ViewPtr& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == sibling; });
    // An unknown sibling puts the view at the back.
    if (it == subviews_.end()) return insertSubview(view, 0);
    insertSubview(view, size_t(it - subviews_.begin()));
}

void View::removeFromSuperview() {
    if (!superview_) return;
    // The superview may hold the last reference.
    ViewPtr self = sharedView();
    View* parent = superview_;
    Window* oldWindow = window();
    // A first responder inside the leaving subtree is asked to resign first; its answer does not
    // stop the removal.
    Responder* first = Responder::currentFirstResponder();
    if (auto* firstView = dynamic_cast<View*>(first); firstView && firstView->isDescendantOfView(this))
        firstView->resignFirstResponder();
    willMoveToSuperview(nullptr);
    if (oldWindow) windowWillChange(nullptr);
    parent->willRemoveSubview(this);
    // The view leaves the list before its superview pointer is cleared, and the superview is then
    // asked to lay out again.
    std::erase_if(parent->subviews_, [&](auto& s) { return s.get() == this; });
    superview_ = nullptr;
    parent->setNeedsLayout();
    didMoveToSuperview();
    if (oldWindow) windowDidChange();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    ViewPtr keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    ViewPtr keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
}

void View::exchangeSubviews(size_t i, size_t j) {
    // Indices out of range do nothing.
    if (i >= subviews_.size() || j >= subviews_.size()) return;
    std::swap(subviews_[i], subviews_[j]);
}

bool View::isDescendantOfView(const View* view) const {
    if (!view) return false;
    // A view counts as a descendant of itself.
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

View* View::viewWithTag(int tag) {
    // Depth first, checking itself before its subviews in order; the first match wins.
    if (tag_ == tag) return this;
    for (auto& sub : subviews_)
        if (View* found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

void View::windowWillChange(Window* newWindow) {
    willMoveToWindow(newWindow);
    // The whole subtree hears of the change, parents before children, each over a copy of its
    // subview list.
    auto subs = subviews_;
    for (auto& sub : subs) sub->windowWillChange(newWindow);
}

void View::windowDidChange() {
    didMoveToWindow();
    auto subs = subviews_;
    for (auto& sub : subs) sub->windowDidChange();
    // Layout requested while out of a window scheduled nothing, so it is scheduled now that a
    // window may be present.
    if (needsLayout_) scheduleWindowLayout();
}

// ---- Coordinates

Point View::toSuperview(Point p) const {
    // Example: bounds (0, 0, 100, 80) and center (60, 50) with no transform map (0, 0) to (-50,
    // -40), then to (10, 10) in the superview.
    Point q{p.x - (bounds_.origin.x + bounds_.size.width / 2), p.y - (bounds_.origin.y + bounds_.size.height / 2)};
    if (!transform_.isIdentity()) q = snapped(transform_).apply(q);
    return {q.x + center_.x, q.y + center_.y};
}

Point View::fromSuperview(Point p) const {
    Point q{p.x - center_.x, p.y - center_.y};
    // The exact reverse of `toSuperview`, using the inverted transform.
    if (!transform_.isIdentity()) q = snapped(transform_).inverted().apply(q);
    return {q.x + bounds_.origin.x + bounds_.size.width / 2, q.y + bounds_.origin.y + bounds_.size.height / 2};
}

namespace {

const View* rootOf(const View* v) {
    while (v->superview()) v = v->superview();
    return v;
}

}  // namespace

Point View::convertPointToView(Point p, const View* view) const {
    Point pt = p;
    const View* v = this;
    // Climbs to the root, so `pt` ends up in root coordinates.
    while (v->superview_) {
        pt = v->toSuperview(pt);
        v = v->superview_;
    }
    // A null target returns root coordinates; a target that is the root itself converts from the
    // root without going through the screen.
    if (!view || view == v) return view ? view->convertPointFromView(pt, nullptr) : pt;
    const View* otherRoot = rootOf(view);
    if (otherRoot != v) {
        // Different trees meet in screen coordinates, through their windows.
        if (dynamic_cast<const Window*>(v)) pt = v->toSuperview(pt);
        // Only window roots cross through the screen; a point from a tree whose root is not a
        // window enters the other tree as is.
        if (dynamic_cast<const Window*>(otherRoot)) pt = otherRoot->fromSuperview(pt);
    }
    return view->convertPointFromView(pt, nullptr);
}

Point View::convertPointFromView(Point p, const View* view) const {
    // Converting from another view is that view's conversion to this one.
    if (view) return view->convertPointToView(p, this);
    // From the root's coordinates down the chain.
    std::vector<const View*> chain;
    // The chain leaves out the root, whose own coordinates are the starting point.
    for (const View* v = this; v->superview_; v = v->superview_) chain.push_back(v);
    Point pt = p;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) pt = (*it)->fromSuperview(pt);
    return pt;
}

namespace {

// The box around a rectangle's corners after mapping each of them.
template <typename Map>
Rect mappedBox(const Rect& r, Map map) {
    Point c[4] = {map(Point{r.minX(), r.minY()}), map(Point{r.maxX(), r.minY()}), map(Point{r.minX(), r.maxY()}),
                  map(Point{r.maxX(), r.maxY()})};
    double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& q : c) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    // Each corner is mapped, so a rotated rectangle yields its enclosing box, snapped like frames
    // are.
    return {snap(x0), snap(y0), snap(x1 - x0), snap(y1 - y0)};
}

}  // namespace

Rect View::convertRectToView(const Rect& r, const View* view) const {
    return mappedBox(r, [&](Point p) { return convertPointToView(p, view); });
}

Rect View::convertRectFromView(const Rect& r, const View* view) const {
    return mappedBox(r, [&](Point p) { return convertPointFromView(p, view); });
}

Point View::convertPointToScreen(Point p) const {
    Point pt = convertPointToView(p, nullptr);
    const View* root = rootOf(this);
    // Only a window root steps out to the screen; a tree not in a window stays in its root's
    // coordinates.
    if (dynamic_cast<const Window*>(root)) pt = root->toSuperview(pt);
    return pt;
}

Point View::convertPointFromScreen(Point p) const {
    const View* root = rootOf(this);
    Point pt = p;
    if (dynamic_cast<const Window*>(root)) pt = root->fromSuperview(pt);
    return convertPointFromView(pt, nullptr);
}

// ---- Hit testing

View* View::hitTest(Point p) {
    // A hidden view, one with alpha below 0.01, or one not taking interaction is skipped together
    // with its whole subtree.
    if (hidden_ || alpha_ < 0.01 || !userInteractionEnabled_) return nullptr;
    // Subviews reaching outside this view's bounds cannot be hit there, since the point is checked
    // here first.
    if (!pointInside(p)) return nullptr;
    // The last subview is drawn frontmost, so it is tried first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* sub = it->get();
        if (View* hit = sub->hitTest(sub->fromSuperview(p))) return hit;
    }
    return this;
}

bool View::pointInside(Point p) const { return bounds_.contains(p); }

// ---- Sizing and layout

Size View::sizeThatFits(Size /*size*/) const { return bounds_.size; }

void View::sizeToFit() {
    // The current size is offered, and the result is kept at the frame's current origin.
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame({f.origin, s});
}

void View::setNeedsLayout() {
    // Only the first mark schedules a pass; later ones wait for it.
    if (needsLayout_) return;
    needsLayout_ = true;
    scheduleWindowLayout();
}

void View::scheduleWindowLayout() {
    // Outside a window nothing is scheduled; `windowDidChange` catches up when the view joins one.
    if (window()) Application::instance().scheduleLayoutPass();
}

void View::layoutIfNeeded() { layoutSubtree(); }

bool View::layoutSubtree() {
    // Holds this view alive while layout code may remove it.
    ViewPtr self = sharedView();
    bool laidOut = false;
    if (needsLayout_) {
        // Cleared before `layoutSubviews`, so a `setNeedsLayout` made during layout marks the view
        // again.
        needsLayout_ = false;
        laidOut = true;
        if (viewController_) viewController_->viewWillLayoutSubviews();
        layoutSubviews();
        if (viewController_) viewController_->viewDidLayoutSubviews();
    }
    auto subs = subviews_;
    // The subview is laid out before `||` is applied, so every subview is visited even after one
    // has already laid out.
    for (auto& sub : subs) laidOut = sub->layoutSubtree() || laidOut;
    // The controller hears of a subtree layout only when something in it was actually laid out.
    if (laidOut && viewController_) viewController_->viewDidLayoutSubtree();
    return laidOut;
}

void View::layoutSubviews() {
    if (constraintHook()) constraintHook()(*this);
}

void View::setConstraintLayoutHook(LayoutHook hook) { constraintHook() = std::move(hook); }

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    if (!constraint) return;
    // Adding the same constraint twice keeps one entry, but still requests layout.
    if (std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end())
        constraints_.push_back(constraint);
    setNeedsLayout();
}

void View::removeConstraint(const LayoutConstraint* constraint) {
    // Removing a constraint that is not present still requests layout.
    std::erase_if(constraints_, [&](auto& c) { return c.get() == constraint; });
    setNeedsLayout();
}

// ---- Display

uint64_t displayGenerationOf(const View& view) {
    auto& counts = displayGenerations();
    auto it = counts.find(&view);
    // A view that never asked to be drawn reports 0.
    return it == counts.end() ? 0 : it->second;
}

void View::setNeedsDisplay() {
    needsDisplay_ = true;
    // Every call bumps the count, even when the view is already marked.
    ++displayGenerations()[this];
}

int View::displayIfNeeded(GraphicsContext& context, const DisplayHooks& hooks) {
    ViewPtr self = sharedView();
    return displayInto(context, hooks);
}

int View::displayInto(GraphicsContext& context, const DisplayHooks& hooks) {
    // A hidden or nearly transparent view skips its whole subtree and keeps its mark for later.
    if (hidden_ || alpha_ < 0.01) return 0;
    int drawn = 0;
    if (hooks.willDraw) hooks.willDraw(*this, context);
    if (needsDisplay_) {
        // The mark is cleared before drawing, so `drawRect` may set it again for the next pass.
        needsDisplay_ = false;
        drawRect(context, bounds_);
        ++drawn;
    }
    auto subs = subviews_;
    for (auto& sub : subs) drawn += sub->displayInto(context, hooks);
    if (hooks.didDraw) hooks.didDraw(*this, context);
    return drawn;
}

// ---- Editing and dumps

bool View::endEditing(bool force) {
    auto* first = dynamic_cast<View*>(Responder::currentFirstResponder());
    // A first responder outside this subtree, or none at all, counts as success.
    if (!first || !first->isDescendantOfView(this)) return true;
    return Responder::resignCurrentFirstResponder(force);
}

std::string View::dumpTree() const {
    std::string out;
    dumpInto(out, 0);
    return out;
}

void View::dumpInto(std::string& out, int depth) const {
    // Two spaces of indent per level of depth.
    out.append(size_t(depth) * 2, ' ');
    out += className();
    out += ' ';
    out += frame().description();
    if (hidden_) out += " hidden";
    std::string text = dumpText();
    if (!text.empty()) out += " \"" + text + "\"";
    out += '\n';
    for (auto& sub : subviews_) sub->dumpInto(out, depth + 1);
}

}  // namespace velkora::ui
