/*
 * Renders every visible window into one bitmap and redraws each frame only where something
 * changed. scan walks every view tree and records, per view, a signature of what its drawing
 * depends on, its clipped on-screen rectangle, its origin and its place in a pre-order numbering.
 * damage compares that scan with the previous one in last_: it finds the rectangles to redraw and
 * the scroll views whose pixels can simply be moved. drawFrame moves those pixels in the bitmap,
 * redraws only the damaged rectangles, keeps the scan as last_ and returns the area that changed.
 * needsDrawing runs the same comparison without drawing or touching last_, and invalidateAll
 * forces the next frame to redraw the whole screen.
 */
#include "platform/ui/ScreenRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace velkora::ui {

namespace {

// Whatever a view's drawing depends on, folded a word at a time: each step is a bijection of the state,
// so a change to any one field always changes the result.
struct Signature {
    // The starting state; each add xors a word in and then multiplies by an odd constant.
    uint64_t h = 1469598103934665603ull;
    void add(uint64_t v) { h = (h ^ v) * 1099511628211ull; }
    // Hashes eight bytes per word and pads the tail word with zeros. The string overload adds the
    // length first, so "a" and "a\0" still differ.
    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (; n >= 8; n -= 8, b += 8) {
            uint64_t w;
            std::memcpy(&w, b, 8);
            add(w);
        }
        if (n) {
            uint64_t w = 0;
            std::memcpy(&w, b, n);
            add(w);
        }
    }
    // Doubles are quantised to 1/256: 10.0 folds as 2560, and 0.001 and 0.0015 both round to 0. A
    // change smaller than about 1/512 therefore leaves the signature as it was.
    void add(double v) { add(static_cast<uint64_t>(std::llround(v * 256.0))); }
    void add(bool v) { add(static_cast<uint64_t>(v)); }
    void add(int v) { add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
    // Folds the address, not what it points to: a different object with the same pixels changes
    // the signature, while an object changed in place does not.
    void add(const void* p) { add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
    void add(std::string_view s) {
        add(static_cast<uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    void add(const Color& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
    void add(const Rect& r) { add(r.x()), add(r.y()), add(r.width()), add(r.height()); }
    void add(const AffineTransform& t) { add(t.a), add(t.b), add(t.c), add(t.d), add(t.tx), add(t.ty); }
    void add(const Font& f) {
        add(std::string_view(f.fontName())), add(f.pointSize()), add(f.isBold()), add(f.isItalic());
    }
};

// What a view is, as far as its signature and its moving are concerned. A view's kind follows from its
// dynamic type alone, so it is found once per type (a chain of casts per view per frame showed in every
// frame's cost); a type known twice, as across libraries, is merely looked up twice.
enum class Kind : uint8_t {
    Label,
    ImageView,
    Button,
    Switch,
    PageControl,
    Activity,
    TextField,
    TextView,
    Scrolls,
    Other
};

// The cache is per thread and keyed by the type_info's address. Only the first lookup for a type
// pays for the casts.
Kind kindOf(const View& v) {
    thread_local std::unordered_map<const std::type_info*, Kind> known;
    const std::type_info* type = &typeid(v);
    if (auto it = known.find(type); it != known.end()) return it->second;
    // The casts run in this order and the first match wins: a type deriving from two of these
    // classes takes the earlier kind, and ScrollView is tried only after TextView.
    Kind kind = dynamic_cast<const Label*>(&v)                   ? Kind::Label
                : dynamic_cast<const ImageView*>(&v)             ? Kind::ImageView
                : dynamic_cast<const Button*>(&v)                ? Kind::Button
                : dynamic_cast<const Switch*>(&v)                ? Kind::Switch
                : dynamic_cast<const PageControl*>(&v)           ? Kind::PageControl
                : dynamic_cast<const ActivityIndicatorView*>(&v) ? Kind::Activity
                : dynamic_cast<const TextField*>(&v)             ? Kind::TextField
                : dynamic_cast<const TextView*>(&v)              ? Kind::TextView
                : dynamic_cast<const ScrollView*>(&v)            ? Kind::Scrolls
                                                                 : Kind::Other;
    known.emplace(type, kind);
    return kind;
}

// What the standard views show over their background, as Snapshot draws it.
void addContent(Signature& s, const View& v, Kind kind) {
    // Scroll views and unrecognised views fall back to dumpText, so anything that text reports
    // feeds the signature.
    switch (kind) {
    case Kind::Label: {
        const auto* l = static_cast<const Label*>(&v);
        s.add(std::string_view(l->text()));
        if (l->font()) s.add(*l->font());
        s.add(l->currentTextColor());
        s.add(static_cast<int>(l->textAlignment())), s.add(static_cast<int>(l->lineBreakMode()));
        s.add(l->numberOfLines()), s.add(l->isHighlighted()), s.add(l->isEnabled());
        if (l->shadowColor()) s.add(*l->shadowColor());
        return;
    }
    case Kind::ImageView:
        // Images and background images count by identity: assigning another image object redraws
        // the view, even when its pixels are the same.
        s.add(static_cast<const ImageView*>(&v)->currentImage().get());
        return;
    case Kind::Button:
        s.add(static_cast<const Button*>(&v)->currentBackgroundImage().get());
        return;
    case Kind::Switch: {
        const auto* w = static_cast<const Switch*>(&v);
        s.add(w->isOn()), s.add(w->onTintColor());
        return;
    }
    case Kind::PageControl: {
        const auto* p = static_cast<const PageControl*>(&v);
        s.add(p->currentPage()), s.add(p->numberOfPages()), s.add(p->showsDots());
        return;
    }
    case Kind::Activity:
        s.add(static_cast<const ActivityIndicatorView*>(&v)->color());
        return;
    case Kind::TextField: {
        const auto* f = static_cast<const TextField*>(&v);
        s.add(std::string_view(f->text())), s.add(std::string_view(f->placeholder())),
            s.add(std::string_view(f->markedText()));
        s.add(static_cast<uint64_t>(f->caretPosition())), s.add(f->font()), s.add(f->textColor());
        s.add(f->background().get()), s.add(f->isSecureTextEntry()), s.add(f->isEditing());
        return;
    }
    case Kind::TextView: {
        const auto* t = static_cast<const TextView*>(&v);
        s.add(std::string_view(t->text())), s.add(std::string_view(t->markedText())), s.add(t->font()),
            s.add(t->textColor());
        return;
    }
    case Kind::Scrolls:
    case Kind::Other:
        s.add(std::string_view(v.dumpText()));
        return;
    }
}

// Pixels a view's drawing may spill past its bounds: anti-aliased edges, a shadow.
double spill(const View& v, Kind kind) {
    // Counted in points around the on-screen bounds. For example, shadow opacity above zero,
    // radius 3 and offset (0, 4) give 2 + 6 + 4 = 12.
    double out = 2;
    const Layer& l = v.layer();
    if (l.shadowOpacity() > 0)
        out += l.shadowRadius() * 2 + std::max(std::fabs(l.shadowOffset().width), std::fabs(l.shadowOffset().height));
    if (const auto* label = kind == Kind::Label ? static_cast<const Label*>(&v) : nullptr;
        label && label->shadowColor())
        out += std::max(std::fabs(label->shadowOffset().width), std::fabs(label->shadowOffset().height));
    return out;
}

// Rounds outward and clamps to the bitmap. At scale 2, x from 1.3 to 2.1 becomes pixels 2 to 5, a
// width of 3. A result with no area comes back empty.
PixelRect toPixels(const Rect& r, double scale, int width, int height) {
    int x0 = std::max(0, int(std::floor(r.minX() * scale))), y0 = std::max(0, int(std::floor(r.minY() * scale)));
    int x1 = std::min(width, int(std::ceil(r.maxX() * scale))), y1 = std::min(height, int(std::ceil(r.maxY() * scale)));
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Closed intervals widened by slack: two rectangles up to slack pixels apart still count as
// touching.
bool touches(const PixelRect& a, const PixelRect& b, int slack) {
    return a.x <= b.x + b.width + slack && b.x <= a.x + a.width + slack && a.y <= b.y + b.height + slack &&
           b.y <= a.y + a.height + slack;
}

// An empty side gives back the other unchanged; otherwise the result is the bounding box of both.
PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Few rectangles, none overlapping another: neighbours within a few pixels are merged, and past a
// handful everything becomes one.
std::vector<PixelRect> merged(std::vector<PixelRect> rects) {
    // After each merge the scan starts again from the first rectangle, because the grown rectangle
    // may now reach ones already passed. The loop ends when no two are within 8 pixels of each
    // other.
    bool again = true;
    while (again) {
        again = false;
        for (size_t i = 0; i < rects.size() && !again; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (touches(rects[i], rects[j], 8)) {
                    rects[i] = unite(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    again = true;
                    break;
                }
    }
    // More than eight apart rectangles collapse into their single bounding box.
    if (rects.size() > 8) {
        PixelRect all;
        for (auto& r : rects)
            all = unite(all, r);
        rects = {all};
    }
    return rects;
}

} // namespace

// A scale of zero or below is taken as 1.
ScreenRenderer::ScreenRenderer(double scale) : scale_(scale > 0 ? scale : 1.0) {}

ScreenRenderer::~ScreenRenderer() = default;

// These accessors give null or zero until drawFrame has made a bitmap, and after a failed attempt
// to make one.
const uint8_t* ScreenRenderer::pixels() const {
    return context_ ? context_->bitmapData() : nullptr;
}
int ScreenRenderer::pixelWidth() const {
    return context_ ? context_->pixelWidth() : 0;
}
int ScreenRenderer::pixelHeight() const {
    return context_ ? context_->pixelHeight() : 0;
}
int ScreenRenderer::bytesPerRow() const {
    return context_ ? context_->bytesPerRow() : 0;
}
std::shared_ptr<Image> ScreenRenderer::image() const {
    return context_ ? context_->makeImage() : nullptr;
}

// With drawnOnce_ false, the next damage reports the whole screen; the emptied last_ also leaves
// needsDrawing no previous scan to compare against.
void ScreenRenderer::invalidateAll() {
    drawnOnce_ = false;
    last_ = {};
}

// Returns the area the subtree draws, in screen points. A hidden view, or one with alpha below
// 0.01, gets no entry and neither do its subviews, so they count as gone and their old pixels are
// redrawn.
Rect ScreenRenderer::scanView(View& view, const AffineTransform& parent, const Rect& clip, double alpha, uint64_t order,
                              Scan& out) {
    if (view.isHidden() || view.alpha() < 0.01) return {};
    alpha *= view.alpha();
    const Rect b = view.bounds();
    const Point c = view.center();
    // Maps bounds to the screen: the bounds' middle moves to the origin, the view's transform
    // applies, the result moves to center, and the parent's matrix follows. Bounds (0, 0, 100, 50)
    // with center (200, 100) and no transform put the bounds' origin at (150, 75).
    AffineTransform ctm = AffineTransform::translation(-b.width() / 2 - b.x(), -b.height() / 2 - b.y())
                              .concat(view.transform())
                              .concat(AffineTransform::translation(c.x, c.y))
                              .concat(parent);
    Rect onScreen = ctm.applyToRect(b);
    const Kind kind = kindOf(view);
    double out0 = spill(view, kind);
    Rect drawn = onScreen.insetBy(-out0, -out0).intersection(clip);

    // The place is kept apart from the rest: a view that only moved is told from one that changed.
    Signature s;
    // The class name counts by its address, not by its characters.
    s.add(static_cast<const void*>(view.className()));
    // Only the linear part of the matrix goes in; the translation is kept as origin. Scrolling
    // changes only the bounds' origin, which reaches the translation alone, so a scrolled view
    // keeps its signature.
    s.add(ctm.a), s.add(ctm.b), s.add(ctm.c), s.add(ctm.d);
    // order is the window's place among the windows for a window, and the fold of overlapping
    // earlier siblings for a subview.
    s.add(b.width()), s.add(b.height()), s.add(alpha), s.add(order);
    s.add(view.backgroundColor()), s.add(view.contentMode() == ContentMode::Redraw),
        s.add(static_cast<int>(view.contentMode()));
    const Layer& l = view.layer();
    s.add(l.cornerRadius()), s.add(l.borderWidth()), s.add(l.borderColor()), s.add(l.masksToBounds());
    s.add(l.shadowOpacity()), s.add(l.shadowColor()), s.add(l.shadowRadius()), s.add(l.shadowOffset().width),
        s.add(l.shadowOffset().height);
    // Whatever displayGenerationOf returns for the view feeds the signature too, so a change in it
    // counts as a change of the view.
    s.add(displayGenerationOf(view));
    addContent(s, view, kind);
    // Indices are 1-based and assigned in pre-order. Every descendant gets an index in (first,
    // last], which lets damage tell whether a view lies inside a scroll view from the numbers
    // alone.
    const uint32_t index = ++out.count;
    {
        Drawn& noted = out.views[&view];
        noted.rect = drawn;
        noted.signature = s.h;
        noted.origin = {ctm.tx, ctm.ty};
        noted.first = index;
        // Moving its pixels is sound only for a scroll view whose content all moves with its offset (a
        // text view draws its text where it shows), where its own opaque, square, unbordered background
        // hides everything drawn before it, at the screen's own scale.
        const bool plain = ctm.a == 1 && ctm.b == 0 && ctm.c == 0 && ctm.d == 1;
        if (kind == Kind::Scrolls && view.clipsToBounds() && plain && alpha >= 1 && view.backgroundColor().a >= 1 &&
            l.cornerRadius() <= 0 && l.borderWidth() <= 0)
            noted.movable = onScreen.intersection(clip);
    }

    // Children are clipped to this view's on-screen box only when it clips to bounds; otherwise
    // they inherit its clip unchanged.
    Rect childClip = view.clipsToBounds() ? clip.intersection(onScreen) : clip;
    Rect subtree = drawn;
    const auto& subs = view.subviews();
    for (size_t i = 0; i < subs.size(); ++i) {
        // Siblings that overlap draw in their order: a change of order between them changes what shows.
        uint64_t siblingOrder = 0;
        // Above 64 subviews no order is folded, and every child gets 0.
        if (subs.size() <= 64) {
            Rect f = subs[i]->frame();
            for (size_t j = 0; j < i; ++j)
                if (!subs[j]->isHidden() && subs[j]->frame().intersects(f))
                    siblingOrder = (siblingOrder ^ reinterpret_cast<uintptr_t>(subs[j].get())) * 1099511628211ull;
        }
        subtree = subtree.unionWith(scanView(*subs[i], ctm, childClip, alpha, siblingOrder, out));
    }
    Drawn& noted = out.views[&view]; // looked up again: the children's entries may have moved it
    noted.subtree = subtree;
    // The last index handed out inside this subtree closes its range.
    noted.last = out.count;
    return subtree;
}

// Windows are scanned in the application's order, each laid out first. The translation puts the
// screen's origin at (0, 0), and window order starts at 1.
ScreenRenderer::Scan ScreenRenderer::scan() {
    Scan now;
    // Sized for the previous frame's views plus some growth, so a scan rarely rehashes.
    now.views.reserve(last_.views.size() + 64);
    Rect screen = Screen::main().bounds();
    now.screen = screen.size;
    Rect clip{0, 0, screen.width(), screen.height()};
    AffineTransform origin = AffineTransform::translation(-screen.x(), -screen.y());
    uint64_t order = 0;
    for (auto& window : Application::instance().windows()) {
        if (window->isHidden()) continue;
        window->layoutIfNeeded();
        scanView(*window, origin, clip, 1.0, ++order, now);
    }
    return now;
}

// Keeps a scroll view only if it is movable in both scans, with the same signature and the same
// movable rectangle, and its origin moved by a whole number of pixels. At scale 2, an origin y
// that goes from 100 to 90.5 gives dy = -19; a move of 0.25 gives 0.5 pixels and is skipped.
std::vector<ScreenRenderer::Shift> ScreenRenderer::shifts(const Scan& now) const {
    std::vector<Shift> out;
    const int w = int(std::ceil(now.screen.width * scale_ - 1e-9)),
              h = int(std::ceil(now.screen.height * scale_ - 1e-9));
    for (auto& [view, d] : now.views) {
        if (d.movable.isEmpty()) continue;
        auto was = last_.views.find(view);
        if (was == last_.views.end() || was->second.signature != d.signature) continue;
        const Rect& m = d.movable;
        const Rect& o = was->second.movable;
        if (std::fabs(m.x() - o.x()) > 1e-6 || std::fabs(m.y() - o.y()) > 1e-6 ||
            std::fabs(m.width() - o.width()) > 1e-6 || std::fabs(m.height() - o.height()) > 1e-6)
            continue;
        const double fx = (d.origin.x - was->second.origin.x) * scale_,
                     fy = (d.origin.y - was->second.origin.y) * scale_;
        const double rx = std::round(fx), ry = std::round(fy);
        // Only whole pixels move without changing how they look.
        if ((rx == 0 && ry == 0) || std::fabs(fx - rx) > 1e-3 || std::fabs(fy - ry) > 1e-3) continue;
        // The whole pixels inside what shows.
        int x0 = std::max(0, int(std::ceil(m.minX() * scale_ - 1e-6))),
            y0 = std::max(0, int(std::ceil(m.minY() * scale_ - 1e-6)));
        int x1 = std::min(w, int(std::floor(m.maxX() * scale_ + 1e-6))),
            y1 = std::min(h, int(std::floor(m.maxY() * scale_ + 1e-6)));
        const int dx = int(rx), dy = int(ry);
        // A shift as large as the area leaves nothing to carry over, so the scroll view is drawn
        // instead.
        if (x1 - x0 <= std::abs(dx) || y1 - y0 <= std::abs(dy)) continue; // nothing stays in view
        out.push_back({view, {x0, y0, x1 - x0, y1 - y0}, dx, dy});
    }
    // A scroll inside another, or two over each other, would move each other's pixels: those are drawn.
    auto overlaps = [&](const Shift& a, const Shift& b) {
        return a.area.x < b.area.x + b.area.width && b.area.x < a.area.x + a.area.width &&
               a.area.y < b.area.y + b.area.height && b.area.y < a.area.y + a.area.height;
    };
    std::vector<Shift> kept;
    // Each of two overlapping shifts sees the other, so both are dropped and both scroll views are
    // judged like any other view.
    for (size_t i = 0; i < out.size(); ++i) {
        bool alone = true;
        for (size_t j = 0; j < out.size() && alone; ++j)
            if (j != i && overlaps(out[i], out[j])) alone = false;
        if (alone) kept.push_back(out[i]);
    }
    return kept;
}

ScreenRenderer::Damage ScreenRenderer::damage(const Scan& now) const {
    Damage out;
    // With no drawn frame or a new screen size, there is nothing to compare against, and the whole
    // screen is damaged.
    if (!drawnOnce_ || now.screen.width != last_.screen.width || now.screen.height != last_.screen.height) {
        out.rects.push_back({0, 0, now.screen.width, now.screen.height});
        return out;
    }
    out.shifts = shifts(now);
    // Points counterparts of a shift, with the scroll view's index ranges in both scans, used to
    // place other views inside or above it.
    struct Moved {
        Rect area; // in points
        Point by;  // in points
        uint32_t nowFirst, nowLast, wasFirst, wasLast;
    };
    std::vector<Moved> moved;
    for (const Shift& sh : out.shifts) {
        const Drawn& d = now.views.at(sh.view);
        const Drawn& was = last_.views.at(sh.view);
        moved.push_back({{sh.area.x / scale_, sh.area.y / scale_, sh.area.width / scale_, sh.area.height / scale_},
                         {sh.dx / scale_, sh.dy / scale_},
                         d.first,
                         d.last,
                         was.first,
                         was.last});
        // What came into view, and the edges of what shows that are not whole pixels.
        const PixelRect& a = sh.area;
        std::vector<PixelRect> strips;
        // Content moved down opens a strip at the top, dy rows tall. With dy = -10 and an area 200
        // rows tall, the strip starts 190 rows down and is 10 rows tall.
        if (sh.dy > 0) strips.push_back({a.x, a.y, a.width, sh.dy});
        if (sh.dy < 0) strips.push_back({a.x, a.y + a.height + sh.dy, a.width, -sh.dy});
        if (sh.dx > 0) strips.push_back({a.x, a.y, sh.dx, a.height});
        if (sh.dx < 0) strips.push_back({a.x + a.width + sh.dx, a.y, -sh.dx, a.height});
        for (auto& p : strips)
            out.rects.push_back({p.x / scale_, p.y / scale_, p.width / scale_, p.height / scale_});
        const Rect& m = d.movable;
        const Rect inner = moved.back().area;
        // The rim of the movable rectangle outside the whole-pixel area was not moved, so it is
        // redrawn.
        if (m.minY() < inner.minY()) out.rects.push_back({m.minX(), m.minY(), m.width(), inner.minY() - m.minY()});
        if (m.maxY() > inner.maxY()) out.rects.push_back({m.minX(), inner.maxY(), m.width(), m.maxY() - inner.maxY()});
        if (m.minX() < inner.minX()) out.rects.push_back({m.minX(), m.minY(), inner.minX() - m.minX(), m.height()});
        if (m.maxX() > inner.maxX()) out.rects.push_back({inner.maxX(), m.minY(), m.maxX() - inner.maxX(), m.height()});
    }
    // Where pixels of the last frame inside a scroll are now.
    auto carried = [pad = 1 / scale_](const Rect& r, const Moved& m) {
        return r.intersection(m.area).offsetBy(m.by.x, m.by.y).insetBy(-pad, -pad).intersection(m.area);
    };
    // Where a view's pixels of the last frame are now: moved with a scroll they lay in, or carried along
    // by one they lay over.
    auto oldPixels = [&](const Drawn& was) {
        if (was.rect.isEmpty()) return;
        bool inside = false;
        for (const Moved& m : moved) {
            // within: the view was drawn inside this scroll view. A view drawn after the whole
            // subtree lay over it, and any of its pixels over the area were moved along with the
            // scroll's pixels.
            const bool within = was.first > m.wasFirst && was.first <= m.wasLast;
            inside = inside || within;
            if (within || (was.first > m.wasLast && was.rect.intersects(m.area)))
                if (Rect r = carried(was.rect, m); !r.isEmpty()) out.rects.push_back(r);
        }
        // Pixels that were in no scroll view are still where they were drawn.
        if (!inside) out.rects.push_back(was.rect);
    };
    for (auto& [view, d] : now.views) {
        const auto* scrolled = view; // clang 14 cannot capture a structured binding in a lambda
        if (std::any_of(out.shifts.begin(), out.shifts.end(), [&](const Shift& sh) { return sh.view == scrolled; }))
            continue; // the scroll itself: its pixels moved
        auto found = last_.views.find(view);
        if (found == last_.views.end()) {
            // A view new to this scan is drawn where it now lies.
            if (!d.rect.isEmpty()) out.rects.push_back(d.rect);
            continue;
        }
        const Drawn& was = found->second;
        const Moved* within = nullptr;
        // The view is inside the same scroll view in both scans, judged by its index in each.
        for (const Moved& m : moved)
            if (d.first > m.nowFirst && d.first <= m.nowLast && was.first > m.wasFirst && was.first <= m.wasLast)
                within = &m;
        bool same;
        // Inside a moved scroll view, the view is unchanged when its signature matches and its
        // origin moved by exactly the shift. Elsewhere its rectangle and origin must match
        // exactly.
        if (within)
            same = was.signature == d.signature && std::fabs(d.origin.x - was.origin.x - within->by.x) < 1e-3 &&
                   std::fabs(d.origin.y - was.origin.y - within->by.y) < 1e-3;
        else
            same = was.signature == d.signature && was.rect == d.rect && was.origin.x == d.origin.x &&
                   was.origin.y == d.origin.y;
        // Its pixels arrived with the shift already.
        if (same && within) continue;
        if (same) {
            // Unchanged, but over a scroll whose pixels moved: drawn again where it was carried and where
            // it is, within what moved.
            for (const Moved& m : moved)
                if (was.first > m.wasLast && was.rect.intersects(m.area)) {
                    out.rects.push_back(carried(was.rect, m));
                    out.rects.push_back(d.rect.intersection(m.area));
                }
            continue;
        }
        // A changed view is redrawn both where its old pixels now are and where it now lies.
        oldPixels(was);
        if (!d.rect.isEmpty()) out.rects.push_back(d.rect);
    }
    // Views gone since the last scan have their old pixels redrawn.
    for (auto& [view, d] : last_.views)
        if (!now.views.count(view)) oldPixels(d);
    return out;
}

// Four bytes per pixel. memmove copes with a row whose source and destination overlap, as in a
// horizontal shift. With dx > 0, each row is copied from a.x to a.x + dx.
void ScreenRenderer::applyShift(const Shift& sh) {
    uint8_t* data = context_->bitmapData();
    const int stride = context_->bytesPerRow();
    const PixelRect& a = sh.area;
    const int rows = a.height - std::abs(sh.dy), cols = a.width - std::abs(sh.dx);
    const int fromX = a.x + std::max(0, -sh.dx), toX = a.x + std::max(0, sh.dx);
    const int fromY = a.y + std::max(0, -sh.dy), toY = a.y + std::max(0, sh.dy);
    auto row = [&](int i) {
        std::memmove(data + size_t(toY + i) * stride + size_t(toX) * 4,
                     data + size_t(fromY + i) * stride + size_t(fromX) * 4, size_t(cols) * 4);
    };
    // Rows go in the order that reads each before it is overwritten.
    if (sh.dy > 0)
        for (int i = rows - 1; i >= 0; --i)
            row(i);
    else
        for (int i = 0; i < rows; ++i)
            row(i);
}

// True for any shift, or for any damaged rectangle that covers at least one pixel. last_ is left
// alone, so repeated calls agree until drawFrame runs.
bool ScreenRenderer::needsDrawing() {
    Scan now = scan();
    Damage d = damage(now);
    if (!d.shifts.empty()) return true;
    for (const Rect& r : d.rects)
        if (!toPixels(r, scale_, int(std::ceil(now.screen.width * scale_)), int(std::ceil(now.screen.height * scale_)))
                 .isEmpty())
            return true;
    return false;
}

// The -1e-9 keeps float noise such as 750.0000000001 from growing the bitmap to 751 pixels.
PixelRect ScreenRenderer::drawFrame() {
    changed_.clear();
    Scan now = scan();
    const int w = int(std::ceil(now.screen.width * scale_ - 1e-9)),
              h = int(std::ceil(now.screen.height * scale_ - 1e-9));
    // A new bitmap starts blank, so drawnOnce_ is reset before damage runs, and the whole screen
    // is damaged.
    if (!context_ || context_->pixelWidth() != w || context_->pixelHeight() != h) {
        context_ = GraphicsContext::bitmap(now.screen, scale_, true);
        drawnOnce_ = false;
        // If no bitmap can be made, nothing is drawn and last_ keeps the earlier scan.
        if (!context_) return {};
    }
    Damage d = damage(now);
    std::vector<PixelRect> rects;
    for (const Rect& r : d.rects)
        if (PixelRect p = toPixels(r, scale_, w, h); !p.isEmpty()) rects.push_back(p);
    rects = merged(std::move(rects));
    // last_ is replaced before drawing, so the skip test below reads this frame's subtrees.
    last_ = std::move(now);
    drawnOnce_ = true;
    if (rects.empty() && d.shifts.empty()) return {};

    cairo_t* cr = context_->cairo();
    if (!d.shifts.empty()) {
        // Cairo requires a flush before the raw bytes are touched and a dirty mark after they
        // change.
        cairo_surface_flush(cairo_get_target(cr));
        for (const Shift& sh : d.shifts) {
            applyShift(sh);
            cairo_surface_mark_dirty_rectangle(cairo_get_target(cr), sh.area.x, sh.area.y, sh.area.width,
                                               sh.area.height);
        }
    }
    if (!rects.empty()) {
        // Only the changed parts, and only the subtrees that reach into them.
        std::vector<Rect> inPoints;
        for (auto& p : rects)
            inPoints.push_back({p.x / scale_, p.y / scale_, p.width / scale_, p.height / scale_});
        context_->saveGState();
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        // The rectangles are added under the identity matrix, so the path is in pixels. Cairo
        // keeps the path in device space, so restoring the matrix before the clip leaves the path
        // unchanged.
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        for (auto& p : rects)
            cairo_rectangle(cr, p.x, p.y, p.width, p.height);
        cairo_set_matrix(cr, &matrix);
        cairo_clip(cr);
        const auto& noted = last_.views;
        // Returning true skips a view. A view is skipped only when its recorded subtree misses
        // every damaged rectangle; a view with no entry is drawn.
        drawScreenInto(*context_, [&](View& v) {
            auto it = noted.find(&v);
            if (it == noted.end()) return false;
            for (const Rect& r : inPoints)
                if (it->second.subtree.intersects(r)) return false;
            return true;
        });
        context_->restoreGState();
        cairo_surface_flush(cairo_get_target(cr));
    }
    // What a display shows again: the parts drawn and the parts moved.
    changed_ = rects;
    for (const Shift& sh : d.shifts)
        changed_.push_back(sh.area);
    changed_ = merged(std::move(changed_));
    ++frames_;
    // The bounding box of everything drawn or moved. It is empty when nothing changed.
    PixelRect all;
    for (auto& r : changed_)
        all = unite(all, r);
    return all;
}

} // namespace velkora::ui
