/*
 * Wraps a cairo context as the kit's drawing surface for path building, fills, strokes, gradients,
 * images and text. It keeps its own fill and stroke colours, alpha and shadow settings beside
 * cairo's state, and saves and restores them together with it. Strokes, gradients, images, text
 * and the general fill path run inside withShadow: it draws into a group, blurs that coverage with
 * a three-pass box blur and paints it offset in the shadow colour beneath. A path fill with a
 * shadow first tries paintShadowOfFill, which builds the blurred mask from the outline in device
 * pixels and keeps it in a per-thread cache, so the same shape elsewhere reuses it. Stretchable
 * images are cut into nine slices whose edges are snapped to the target's pixel grid, and bitmap
 * contexts scale user space so it is in points while the surface is in pixels.
 */
#include "platform/ui/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace velkora::ui {

namespace {

// Three box blurs approximate a Gaussian; `radius` in pixels, on the alpha of an ARGB32 surface. Both
// passes walk the rows in memory order (the vertical one keeps a running sum per column), so a blur over
// a whole screen stays a few milliseconds.
void blurAlpha(cairo_surface_t* s, int radius) {
    // With radius 0 each box would be one pixel wide and the passes would copy the alpha
    // unchanged, so the work is skipped.
    if (radius < 1) return;
    // Flushing puts any pending cairo drawing into memory before the bytes are read; mark_dirty at
    // the end tells cairo the bytes were changed outside it.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    if (w <= 0 || h <= 0) return;
    const size_t W = size_t(w);
    // a holds one int of alpha per pixel, tmp takes the horizontal pass's output, and sums holds
    // one running total per column for the vertical pass.
    std::vector<int> a(W * size_t(h)), tmp(a.size()), sums(W);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p;
            // memcpy reads the 32-bit pixel without alignment assumptions; in cairo's ARGB32
            // format the alpha is the top byte of the native-endian word.
            std::memcpy(&p, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
            a[size_t(y) * W + size_t(x)] = int(p >> 24);
        }
    // Each output is the sum over a window of span pixels divided by span, and pixels past the
    // edges count as zero, so edges fade toward transparent. Example: radius 2 gives span 5, and a
    // lone pixel of 255 becomes 51 in five neighbours after one pass.
    const int span = 2 * radius + 1;
    const auto horizontal = [&](const std::vector<int>& src, std::vector<int>& dst) {
        for (int y = 0; y < h; ++y) {
            const int* in = src.data() + size_t(y) * W;
            int* out = dst.data() + size_t(y) * W;
            int sum = 0;
            // Primes the window with pixels 0..radius: the window for x = 0 covers
            // −radius..radius, and the negative positions contribute zero.
            for (int i = 0; i <= radius && i < w; ++i) sum += in[i];
            for (int x = 0; x < w; ++x) {
                // After x is written, the window slides right: pixel x+radius+1 enters and pixel
                // x−radius leaves, so each row costs the same whatever the radius.
                out[x] = sum / span;
                if (x + radius + 1 < w) sum += in[x + radius + 1];
                if (x - radius >= 0) sum -= in[x - radius];
            }
        }
    };
    const auto vertical = [&](const std::vector<int>& src, std::vector<int>& dst) {
        // The same sliding window runs down the columns, but whole rows are added and dropped at
        // once so memory is read in order.
        std::fill(sums.begin(), sums.end(), 0);
        for (int i = 0; i <= radius && i < h; ++i) {
            const int* row = src.data() + size_t(i) * W;
            for (size_t x = 0; x < W; ++x) sums[x] += row[x];
        }
        for (int y = 0; y < h; ++y) {
            int* out = dst.data() + size_t(y) * W;
            for (size_t x = 0; x < W; ++x) out[x] = sums[x] / span;
            if (y + radius + 1 < h) {
                const int* add = src.data() + size_t(y + radius + 1) * W;
                for (size_t x = 0; x < W; ++x) sums[x] += add[x];
            }
            if (y - radius >= 0) {
                const int* drop = src.data() + size_t(y - radius) * W;
                for (size_t x = 0; x < W; ++x) sums[x] -= drop[x];
            }
        }
    };
    // Each round runs horizontal into tmp and vertical back into a, so a holds the result once the
    // three rounds end.
    for (int k = 0; k < 3; ++k) {
        horizontal(a, tmp);
        vertical(tmp, a);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The colour bytes are written as zero, leaving premultiplied black with the blurred
            // alpha, which is only ever used as a mask.
            uint32_t p = uint32_t(std::clamp(a[size_t(y) * W + size_t(x)], 0, 255)) << 24;
            std::memcpy(data + size_t(y) * size_t(stride) + size_t(x) * 4, &p, 4);
        }
    cairo_surface_mark_dirty(s);
}

// The blurred coverage of a filled shape, kept: the same shadows (a card, the host's screen beside the
// menu, a bar) come back frame after frame, and blurring one as large as the screen again for each frame
// costed a tap tens of milliseconds before its first frame. A shape is known by its outline as it lands
// on the pixels (moved to its own corner), its fill's alpha and the blur; where it lies is not part of it.
struct ShadowMaskKey {
    // outline holds device-pixel coordinates relative to the shape's floored corner, rounded to
    // 1/64 pixel; segments holds the cairo path element types in order, so equal points joined by
    // lines and by curves give different keys.
    std::vector<double> outline;
    std::vector<int> segments;
    bool evenOdd = false;
    // alpha is the fill's effective alpha in 0..255 and radius the blur in device pixels; both are
    // baked into the mask.
    int alpha = 0, radius = 0;
    bool operator==(const ShadowMaskKey&) const = default;
};

// Each cached mask owns one reference to its surface; bytes is stride times height, counted
// against the cache's byte limit.
struct ShadowMask {
    ShadowMaskKey key;
    cairo_surface_t* surface = nullptr;
    size_t bytes = 0;
};

// A most-recently-used list in a vector, searched linearly, with the newest entry at the front.
class ShadowMaskCache {
public:
    // Destroys every surface it still owns when the thread's cache goes away.
    ~ShadowMaskCache() {
        for (auto& m : masks_) cairo_surface_destroy(m.surface);
    }
    // The returned surface stays owned by the cache and valid until keep evicts it.
    cairo_surface_t* find(const ShadowMaskKey& key) {
        for (size_t i = 0; i < masks_.size(); ++i)
            if (masks_[i].key == key) {
                // The most recently used goes to the front; the oldest is let go first.
                std::rotate(masks_.begin(), masks_.begin() + std::ptrdiff_t(i), masks_.begin() + std::ptrdiff_t(i) + 1);
                return masks_.front().surface;
            }
        return nullptr;
    }
    // Takes ownership of surface and puts it at the front, then drops masks from the back until at
    // most 24 remain and their total fits in 48 MiB. The mask just added is never dropped, even
    // when it alone exceeds the byte limit.
    void keep(ShadowMaskKey key, cairo_surface_t* surface) {
        const size_t bytes = size_t(cairo_image_surface_get_stride(surface)) * size_t(cairo_image_surface_get_height(surface));
        masks_.insert(masks_.begin(), ShadowMask{std::move(key), surface, bytes});
        bytes_ += bytes;
        while (masks_.size() > 1 && (masks_.size() > kMostMasks || bytes_ > kMostBytes)) {
            bytes_ -= masks_.back().bytes;
            cairo_surface_destroy(masks_.back().surface);
            masks_.pop_back();
        }
    }

private:
    static constexpr size_t kMostMasks = 24;
    // 48 << 20 bytes is 48 MiB.
    static constexpr size_t kMostBytes = size_t(48) << 20;
    std::vector<ShadowMask> masks_;
    size_t bytes_ = 0;
};

ShadowMaskCache& shadowMasks() {
    // One cache per thread, so find and keep take no lock and each thread fills its own.
    thread_local ShadowMaskCache cache;
    return cache;
}

// Copy maps to SOURCE, which replaces the destination; any mode not listed draws with OVER.
cairo_operator_t operatorFor(BlendMode m) {
    switch (m) {
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    default: return CAIRO_OPERATOR_OVER;
    }
}

void addGradientStops(cairo_pattern_t* p, const std::vector<Color>& colors, const std::vector<double>& locations,
                      double alpha) {
    for (size_t i = 0; i < colors.size(); ++i) {
        double at = i < locations.size() ? locations[i] : (colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0);
        const Color& c = colors[i];
        cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a * alpha);
    }
}

// Paints part of a surface (pixels `src`) into `dst` (user space), stretched or tiled.
void paintSlice(cairo_t* cr, cairo_surface_t* surface, const Rect& src, const Rect& dst, double pixelsPerPoint,
                bool tile, double alpha) {
    // An empty source or destination draws nothing.
    if (src.isEmpty() || dst.width() <= 0 || dst.height() <= 0) return;
    // A sub-surface views just this region of the pixels, so padding repeats the slice's own edge
    // rather than sampling the neighbouring slice.
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(surface, src.x(), src.y(), src.width(), src.height());
    cairo_save(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_translate(cr, dst.x(), dst.y());
    // Tiling draws the pixels at the image's own scale (one pixel covers 1/pixelsPerPoint points)
    // and repeats them; stretching maps the source onto dst exactly, so 10 pixels into 40 points
    // scales by 4.
    if (tile) cairo_scale(cr, 1 / pixelsPerPoint, 1 / pixelsPerPoint);
    else cairo_scale(cr, dst.width() / src.width(), dst.height() / src.height());
    cairo_set_source_surface(cr, sub, 0, 0);
    // PAD keeps a stretched edge from fading into transparency where the filter samples past the
    // slice.
    cairo_pattern_set_extend(cairo_get_source(cr), tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // The clip set above confines both the repeat and any padding to dst.
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(sub);
}

// Splits one axis of a stretchable image: source cap sizes in pixels, kept so a middle of at least one
// pixel remains when the picture has two or more; destination caps shrink together when the target is
// smaller than both.
struct AxisSplit {
    // The three pieces of one axis in source pixels, and their lengths in the destination's user
    // units.
    double srcLead, srcMid, srcTrail;
    double dstLead, dstMid, dstTrail;
};

// `snap` moves a position along the axis onto the nearest edge between the target's pixels.
AxisSplit splitAxis(double pixels, double scale, double capLead, double capTrail, double origin, double dst,
                    const std::function<double(double)>& snap) {
    // Caps are converted from points to pixels by scale; lead is clamped to the picture and trail
    // to what lead leaves.
    AxisSplit a{};
    double lead = std::clamp(capLead * scale, 0.0, pixels), trail = std::clamp(capTrail * scale, 0.0, pixels - lead);
    // Caps that meet (half caps of an odd picture overlap by one) give up pixels evenly, so the centre
    // line is what stretches.
    double excess = lead + trail - (pixels - 1);
    // Example: 9 pixels with caps of 5 and 5 give lead 5 and trail 4 after clamping; excess is 9 −
    // 8 = 1, so lead gives up ceil(0.5) = 1, leaving 4, 1, 4 with a one-pixel middle.
    if (excess > 0 && pixels >= 2) {
        double fromLead = std::min(lead, std::ceil(excess / 2));
        lead -= fromLead;
        trail = std::max(0.0, trail - (excess - fromLead));
    }
    a.srcLead = std::round(lead);
    a.srcTrail = std::round(trail);
    // Rounding keeps slice edges on whole source pixels; the middle takes whatever is left.
    a.srcMid = std::max(0.0, pixels - a.srcLead - a.srcTrail);
    // Cap lengths in points are source pixels over scale, so 12 pixels at scale 2 give 6 points.
    double dl = a.srcLead / scale, dt = a.srcTrail / scale;
    // When dst is shorter than both caps together, they share it in proportion: caps of 6 and 6 in
    // 8 points split at 4, snapped to a pixel edge, and the middle gets nothing.
    if (dl + dt > dst && dl + dt > 0) {
        // Squeezed caps meet between two pixels: where two slices each cover part of one pixel, the background
        // shows through the pair as a light seam across the picture.
        dl = std::clamp(snap(origin + dl * dst / (dl + dt)) - origin, 0.0, dst);
        dt = dst - dl;
    } else {
        // For the same reason every slice meets the next on an edge between the target's pixels: a target
        // off the grid (or a scale that puts a cap's end inside a pixel) would otherwise show a seam where a
        // cap meets the stretched middle.
        const double leadEnd = std::clamp(snap(origin + dl) - origin, 0.0, dst);
        // Trail's start is clamped to no earlier than lead's end, so the middle never goes
        // negative after snapping.
        const double trailStart = std::clamp(snap(origin + dst - dt) - origin, leadEnd, dst);
        dl = leadEnd;
        dt = dst - trailStart;
    }
    a.dstLead = dl;
    a.dstTrail = dt;
    a.dstMid = std::max(0.0, dst - dl - dt);
    return a;
}

}  // namespace

// Takes its own reference on the given context, released in the destructor; a null context stays
// null.
GraphicsContext::GraphicsContext(cairo_t* cr) : cr_(cr ? cairo_reference(cr) : nullptr) {}

GraphicsContext::~GraphicsContext() {
    if (cr_) cairo_destroy(cr_);
}

// Pixel sizes round up, less 1e-9 so a product a hair over a whole number from floating error does
// not gain a pixel; a non-positive scale falls back to 1. An opaque bitmap starts painted white.
std::unique_ptr<GraphicsContext> GraphicsContext::bitmap(Size size, double scale, bool opaque) {
    if (scale <= 0) scale = 1;
    int w = int(std::ceil(size.width * scale - 1e-9)), h = int(std::ceil(size.height * scale - 1e-9));
    auto image = Image::create(w, h, scale);
    if (!image) return nullptr;
    auto ctx = forImage(image);
    if (opaque) {
        cairo_set_source_rgb(ctx->cr_, 1, 1, 1);
        cairo_paint(ctx->cr_);
    }
    return ctx;
}

std::unique_ptr<GraphicsContext> GraphicsContext::forImage(const std::shared_ptr<Image>& image) {
    if (!image) return nullptr;
    std::unique_ptr<GraphicsContext> ctx(new GraphicsContext());
    ctx->cr_ = cairo_create(image->cairoSurface());
    ctx->scale_ = image->scale();
    // User space is in points: scaling by the image's scale makes one point cover scale pixels.
    cairo_scale(ctx->cr_, ctx->scale_, ctx->scale_);
    return ctx;
}

namespace {
// Only image surfaces expose pixels; for any other target the pixel accessors below answer null or
// 0.
cairo_surface_t* imageTarget(cairo_t* cr) {
    if (!cr) return nullptr;
    cairo_surface_t* s = cairo_get_target(cr);
    return cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE ? s : nullptr;
}
}  // namespace

uint8_t* GraphicsContext::bitmapData() {
    cairo_surface_t* s = imageTarget(cr_);
    if (!s) return nullptr;
    // flush finishes pending drawing before the caller reads; mark_dirty lets cairo know the
    // caller may write the bytes directly.
    cairo_surface_flush(s);
    cairo_surface_mark_dirty(s);
    return cairo_image_surface_get_data(s);
}

int GraphicsContext::bytesPerRow() const {
    cairo_surface_t* s = imageTarget(cr_);
    return s ? cairo_image_surface_get_stride(s) : 0;
}

int GraphicsContext::pixelWidth() const {
    cairo_surface_t* s = imageTarget(cr_);
    return s ? cairo_image_surface_get_width(s) : 0;
}

int GraphicsContext::pixelHeight() const {
    cairo_surface_t* s = imageTarget(cr_);
    return s ? cairo_image_surface_get_height(s) : 0;
}

// Copies stride × height bytes into a new image with the same pixel size and this context's scale,
// so later drawing here does not change it.
std::shared_ptr<Image> GraphicsContext::makeImage() const {
    cairo_surface_t* s = imageTarget(cr_);
    if (!s) return nullptr;
    cairo_surface_flush(s);
    auto out = Image::create(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), scale_);
    if (!out) return nullptr;
    std::memcpy(out->mutableBytes(), cairo_image_surface_get_data(s),
                size_t(cairo_image_surface_get_stride(s)) * size_t(cairo_image_surface_get_height(s)));
    return out;
}

// cairo_save keeps the transform, clip and operator; the kit's own fill, stroke, alpha and shadow
// are pushed beside it so restoreGState brings both back together.
void GraphicsContext::saveGState() {
    cairo_save(cr_);
    saved_.push_back({fill_, stroke_, alpha_, shadowOffset_, shadowBlur_, shadowColor_});
}

void GraphicsContext::restoreGState() {
    if (saved_.empty()) return;  // unbalanced restores are ignored, as the platform logs and carries on
    cairo_restore(cr_);
    const Saved& s = saved_.back();
    fill_ = s.fill;
    stroke_ = s.stroke;
    alpha_ = s.alpha;
    shadowOffset_ = s.shadowOffset;
    shadowBlur_ = s.shadowBlur;
    shadowColor_ = s.shadowColor;
    saved_.pop_back();
}

void GraphicsContext::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }
void GraphicsContext::scaleBy(double sx, double sy) {
    // A zero on either axis is ignored, for the same reason concat skips singular matrices.
    if (sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}
void GraphicsContext::rotate(double radians) { cairo_rotate(cr_, radians); }

void GraphicsContext::concat(const AffineTransform& t) {
    // a, b, c, d, tx and ty map onto cairo's xx, yx, xy, yy, x0 and y0 in that order; ctm reads
    // them back the same way.
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    if (t.a * t.d - t.b * t.c == 0) return;  // a singular matrix would put the context in an error state
    cairo_transform(cr_, &m);
}

AffineTransform GraphicsContext::ctm() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// Negative widths become 0.
void GraphicsContext::setLineWidth(double w) { cairo_set_line_width(cr_, std::max(0.0, w)); }

void GraphicsContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(cr_, cap == LineCap::Round ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
}

void GraphicsContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(cr_, join == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void GraphicsContext::setLineDash(double phase, const std::vector<double>& lengths) {
    // An empty vector turns dashing off.
    cairo_set_dash(cr_, lengths.data(), int(lengths.size()), phase);
}

void GraphicsContext::setBlendMode(BlendMode mode) { cairo_set_operator(cr_, operatorFor(mode)); }

// Only stored here, with a negative blur taken as 0; it takes effect on the next fill, stroke,
// gradient, image or text draw.
void GraphicsContext::setShadow(Size offset, double blur, const Color& color) {
    shadowOffset_ = offset;
    shadowBlur_ = std::max(0.0, blur);
    shadowColor_ = color;
}

// Colours are set through this so the context's alpha multiplies each one's own alpha.
void GraphicsContext::setSource(const Color& c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * alpha_); }

template <typename Paint>
void GraphicsContext::withShadow(Paint&& paint) {
    // A clear shadow colour means no shadow, so the shape is painted directly without a group.
    if (shadowColor_.isClear()) {
        paint();
        return;
    }
    // The shape is drawn into a group, its coverage blurred and painted offset in the shadow's colour,
    // then the shape over it. Offsets and blur are in points, not affected by the transform.
    cairo_push_group(cr_);
    paint();
    cairo_pattern_t* shape = cairo_pop_group(cr_);

    double x0, y0, x1, y1;
    // The clip extents are in user space; their four corners are taken to device space and boxed,
    // so a rotated transform still gets a box covering the whole clip.
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    double dx0 = 1e18, dy0 = 1e18, dx1 = -1e18, dy1 = -1e18;
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        cairo_user_to_device(cr_, &x, &y);
        dx0 = std::min(dx0, x);
        dy0 = std::min(dy0, y);
        dx1 = std::max(dx1, x);
        dy1 = std::max(dy1, y);
    }
    // Blur is in points and the box radius in device pixels, half the blur times scale: blur 10 at
    // scale 2 gives radius 10.
    int radius = int(std::lround(shadowBlur_ * scale_ / 2));
    double ox = shadowOffset_.width * scale_, oy = shadowOffset_.height * scale_;
    // The shape may lie outside the clip while its shadow falls inside: widen by the offset and blur.
    dx0 = std::floor(dx0 - std::abs(ox) - 3 * radius);
    dy0 = std::floor(dy0 - std::abs(oy) - 3 * radius);
    dx1 = std::ceil(dx1 + std::abs(ox) + 3 * radius);
    dy1 = std::ceil(dy1 + std::abs(oy) + 3 * radius);
    // Three box passes spread by 3·radius, hence the widening above. The mask is capped at 8192
    // pixels per side.
    int w = int(std::min(8192.0, dx1 - dx0)), h = int(std::min(8192.0, dy1 - dy0));
    if (w > 0 && h > 0) {
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* m = cairo_create(mask);
        cairo_matrix_t ctm;
        cairo_get_matrix(cr_, &ctm);
        // The mask context repeats this context's transform, shifted by the mask's corner, so the
        // shape lands on the same device pixels it would cover on the target.
        cairo_translate(m, -dx0, -dy0);
        cairo_transform(m, &ctm);
        cairo_set_source(m, shape);
        cairo_paint(m);
        cairo_destroy(m);
        blurAlpha(mask, radius);
        cairo_save(cr_);
        // The mask and its offset are in device pixels, so the identity matrix places the shadow
        // at the device corner plus the scaled offset.
        cairo_identity_matrix(cr_);
        // The shadow colour is used as given, without the context alpha.
        cairo_set_source_rgba(cr_, shadowColor_.r, shadowColor_.g, shadowColor_.b, shadowColor_.a);
        cairo_mask_surface(cr_, mask, dx0 + ox, dy0 + oy);
        cairo_restore(cr_);
        cairo_surface_destroy(mask);
    }
    // Then the shape itself goes over its shadow, through the current clip and operator.
    cairo_set_source(cr_, shape);
    cairo_paint(cr_);
    cairo_pattern_destroy(shape);
}

void GraphicsContext::beginPath() { cairo_new_path(cr_); }
void GraphicsContext::moveTo(Point p) { cairo_move_to(cr_, p.x, p.y); }
void GraphicsContext::lineTo(Point p) {
    // With no current point, lineTo starts the path at p instead of drawing, so a path may begin
    // with it.
    if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, p.x, p.y);
    else cairo_line_to(cr_, p.x, p.y);
}
void GraphicsContext::curveTo(Point c1, Point c2, Point end) {
    // Without a current point, the curve starts at its first control point.
    if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, c1.x, c1.y);
    cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

void GraphicsContext::quadCurveTo(Point c, Point end) {
    double x0 = c.x, y0 = c.y;
    if (cairo_has_current_point(cr_)) cairo_get_current_point(cr_, &x0, &y0);
    else cairo_move_to(cr_, x0, y0);
    // cairo has only cubic curves: a quadratic from P0 through control C to P2 is the cubic with
    // controls P0 + 2/3(C − P0) and P2 + 2/3(C − P2). Example: P0 (0,0), C (3,0) and P2 (3,3) give
    // controls (2,0) and (3,1).
    cairo_curve_to(cr_, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), end.x + 2.0 / 3 * (c.x - end.x),
                   end.y + 2.0 / 3 * (c.y - end.y), end.x, end.y);
}

void GraphicsContext::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    // With y pointing down, increasing angles turn clockwise on screen.
    if (clockwise) cairo_arc(cr_, center.x, center.y, radius, startAngle, endAngle);
    else cairo_arc_negative(cr_, center.x, center.y, radius, startAngle, endAngle);
}

void GraphicsContext::addArcToPoint(Point p1, Point p2, double radius) {
    double x0 = p1.x, y0 = p1.y;
    if (cairo_has_current_point(cr_)) cairo_get_current_point(cr_, &x0, &y0);
    else cairo_move_to(cr_, x0, y0);
    // The arc tangent to the lines current→p1 and p1→p2.
    double v1x = x0 - p1.x, v1y = y0 - p1.y, v2x = p2.x - p1.x, v2y = p2.y - p1.y;
    double l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
    // Degenerate input (the current point on p1, p2 on p1, or no radius) just draws a line to p1.
    if (l1 == 0 || l2 == 0 || radius <= 0) {
        cairo_line_to(cr_, p1.x, p1.y);
        return;
    }
    v1x /= l1;
    v1y /= l1;
    v2x /= l2;
    v2y /= l2;
    double cross = v1x * v2y - v1y * v2x;
    double angle = std::acos(std::clamp(v1x * v2x + v1y * v2y, -1.0, 1.0));
    // Lines that are parallel have no tangent circle, so a line to p1 is drawn instead.
    if (std::abs(cross) < 1e-9 || angle < 1e-9) {
        cairo_line_to(cr_, p1.x, p1.y);
        return;
    }
    // The arc touches each line at t = radius / tan(angle/2) from p1, and its centre lies on the
    // bisector at radius / sin(angle/2). Example: a right angle with radius 10 gives t = 10 and a
    // centre about 14.1 from p1.
    double t = radius / std::tan(angle / 2);
    Point a{p1.x + v1x * t, p1.y + v1y * t}, b{p1.x + v2x * t, p1.y + v2y * t};
    double bx = v1x + v2x, by = v1y + v2y, bl = std::hypot(bx, by);
    double d = radius / std::sin(angle / 2);
    Point c{p1.x + bx / bl * d, p1.y + by / bl * d};
    cairo_line_to(cr_, a.x, a.y);
    double sa = std::atan2(a.y - c.y, a.x - c.x), ea = std::atan2(b.y - c.y, b.x - c.x);
    // The sign of the cross product tells which way the corner turns, and so which way the arc
    // runs from a to b.
    if (cross > 0) cairo_arc_negative(cr_, c.x, c.y, radius, sa, ea);
    else cairo_arc(cr_, c.x, c.y, radius, sa, ea);
}

void GraphicsContext::addRect(const Rect& r) { cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height()); }

void GraphicsContext::addEllipseInRect(const Rect& r) {
    // An empty rectangle adds nothing. A unit circle is drawn under a scale to the half-width and
    // half-height; restoring the transform afterwards leaves the added path's shape unchanged.
    if (r.width() <= 0 || r.height() <= 0) return;
    cairo_save(cr_);
    cairo_translate(cr_, r.midX(), r.midY());
    cairo_scale(cr_, r.width() / 2, r.height() / 2);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr_);
    cairo_restore(cr_);
}

void GraphicsContext::addRoundedRect(const Rect& r, double radius) {
    // The radius is clamped to half the shorter side, so 20×10 with radius 8 uses 5; zero falls
    // back to a plain rectangle.
    double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (rad <= 0) {
        addRect(r);
        return;
    }
    double x = r.minX(), y = r.minY(), w = r.width(), h = r.height();
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - rad, y + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr_, x + w - rad, y + h - rad, rad, 0, M_PI / 2);
    cairo_arc(cr_, x + rad, y + h - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr_, x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}

void GraphicsContext::closePath() {
    // Closing with no current point is skipped.
    if (cairo_has_current_point(cr_)) cairo_close_path(cr_);
}

bool GraphicsContext::isPathEmpty() const {
    // The path is copied to inspect it; num_data 0 means nothing was added.
    cairo_path_t* p = cairo_copy_path(cr_);
    bool empty = p->num_data == 0;
    cairo_path_destroy(p);
    return empty;
}

// The path is copied and cleared first so the lambda can rebuild it, after the cached shadow or
// inside withShadow's group.
void GraphicsContext::fillPath(bool evenOdd) {
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    const auto fill = [&] {
        cairo_new_path(cr_);
        cairo_append_path(cr_, path);
        cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setSource(fill_);
        cairo_fill(cr_);
    };
    // The cached route runs first: when it paints the shadow it answers true and the plain fill
    // follows; when it answers false (path in error, mask over 8192 pixels, or surface failure),
    // withShadow does the fill by group and blur.
    if (!shadowColor_.isClear() && paintShadowOfFill(path, evenOdd))
        fill();
    else
        withShadow(fill);
    cairo_path_destroy(path);
}

// Answers true once the shadow is painted, including when there is nothing to cast, and false to
// ask for the general route.
bool GraphicsContext::paintShadowOfFill(const cairo_path_t* path, bool evenOdd) {
    if (path->status != CAIRO_STATUS_SUCCESS) return false;
    const double alpha = fill_.a * alpha_;
    const int radius = int(std::lround(shadowBlur_ * scale_ / 2));
    ShadowMaskKey key;
    key.evenOdd = evenOdd;
    // Effective alpha in 0..255: fill alpha 0.5 under context alpha 0.5 gives 64.
    key.alpha = int(std::lround(alpha * 255));
    key.radius = radius;
    if (key.alpha <= 0) return true; // a shape that leaves no coverage casts no shadow
    // The outline on the pixels, and the corner it starts from.
    std::vector<double> points;
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    // Each element's header gives its type and how many slots it spans; the points that follow it
    // are taken to device space.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        key.segments.push_back(int(d->header.type));
        for (int j = 1; j < d->header.length; ++j) {
            double x = d[j].point.x, y = d[j].point.y;
            cairo_user_to_device(cr_, &x, &y);
            points.push_back(x);
            points.push_back(y);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    if (points.empty()) return true;
    // The floored corner keeps where the shape lies out of the key, and since it shifts only by
    // whole pixels, the mask keeps the shape's sub-pixel position.
    const double ox = std::floor(x0), oy = std::floor(y0);
    // Example: a shape spanning 100×40 whole pixels with radius 4 has margin 13 and gets a 126×66
    // mask.
    const int margin = 3 * radius + 1;
    const double w = std::ceil(x1) - ox + 2 * margin, h = std::ceil(y1) - oy + 2 * margin;
    // Larger masks take the general route instead.
    if (w > 8192 || h > 8192) return false;
    key.outline.reserve(points.size());
    for (size_t k = 0; k < points.size(); k += 2) {
        // To a 64th of a pixel: what lands on the same pixels is the same shape.
        key.outline.push_back(std::round((points[k] - ox) * 64) / 64);
        key.outline.push_back(std::round((points[k + 1] - oy) * 64) / 64);
    }
    cairo_surface_t* mask = shadowMasks().find(key);
    if (!mask) {
        mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mask);
            return false;
        }
        cairo_t* m = cairo_create(mask);
        size_t at = 0;
        // The mask is drawn from the rounded outline in the key, not the exact points, so a mask
        // built now matches what a later hit on this key reuses.
        const auto next = [&] {
            const double x = key.outline[at] + margin, y = key.outline[at + 1] + margin;
            at += 2;
            return std::pair<double, double>{x, y};
        };
        for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
            switch (path->data[i].header.type) {
            case CAIRO_PATH_MOVE_TO: {
                auto [x, y] = next();
                cairo_move_to(m, x, y);
                break;
            }
            case CAIRO_PATH_LINE_TO: {
                auto [x, y] = next();
                cairo_line_to(m, x, y);
                break;
            }
            case CAIRO_PATH_CURVE_TO: {
                auto [xa, ya] = next();
                auto [xb, yb] = next();
                auto [xc, yc] = next();
                cairo_curve_to(m, xa, ya, xb, yb, xc, yc);
                break;
            }
            case CAIRO_PATH_CLOSE_PATH:
                cairo_close_path(m);
                break;
            }
        }
        cairo_set_fill_rule(m, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        // Filled in black at the effective alpha; only the alpha is used.
        cairo_set_source_rgba(m, 0, 0, 0, alpha);
        cairo_fill(m);
        cairo_destroy(m);
        blurAlpha(mask, radius);
        // The cache now owns the surface; as the newest entry it is not the one evicted, so mask
        // stays usable below.
        shadowMasks().keep(std::move(key), mask);
    }
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_source_rgba(cr_, shadowColor_.r, shadowColor_.g, shadowColor_.b, shadowColor_.a);
    // In device pixels: the mask's corner is the shape's floored corner less the margin, plus the
    // offset in pixels.
    cairo_mask_surface(cr_, mask, ox - margin + shadowOffset_.width * scale_, oy - margin + shadowOffset_.height * scale_);
    cairo_restore(cr_);
    return true;
}

// Strokes always take the group route; only fills use the mask cache.
void GraphicsContext::strokePath() {
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    withShadow([&] {
        cairo_new_path(cr_);
        cairo_append_path(cr_, path);
        setSource(stroke_);
        cairo_stroke(cr_);
    });
    cairo_path_destroy(path);
}

// Starts a fresh path, so any path being built is discarded.
void GraphicsContext::fillRect(const Rect& r) {
    cairo_new_path(cr_);
    addRect(r);
    fillPath();
}

void GraphicsContext::strokeRect(const Rect& r) {
    cairo_new_path(cr_);
    addRect(r);
    strokePath();
}

// CLEAR erases to transparent whatever the fill or shadow; save and restore put the operator back.
void GraphicsContext::clearRect(const Rect& r) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    addRect(r);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void GraphicsContext::fillEllipseInRect(const Rect& r) {
    cairo_new_path(cr_);
    addEllipseInRect(r);
    fillPath();
}

void GraphicsContext::strokeEllipseInRect(const Rect& r) {
    cairo_new_path(cr_);
    addEllipseInRect(r);
    strokePath();
}

void GraphicsContext::strokeLine(Point a, Point b) {
    cairo_new_path(cr_);
    cairo_move_to(cr_, a.x, a.y);
    cairo_line_to(cr_, b.x, b.y);
    strokePath();
}

void GraphicsContext::drawLinearGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                                         Point start, Point end) {
    // No colours draws nothing. The gradient paints the whole clip, so callers clip to a shape
    // first.
    if (colors.empty()) return;
    cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addGradientStops(p, colors, locations, alpha_);
    withShadow([&] {
        cairo_set_source(cr_, p);
        cairo_paint(cr_);
    });
    cairo_pattern_destroy(p);
}

void GraphicsContext::drawRadialGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                                         Point center, double radius) {
    if (colors.empty()) return;
    // Radial from a zero-radius circle at the centre out to radius.
    cairo_pattern_t* p = cairo_pattern_create_radial(center.x, center.y, 0, center.x, center.y, radius);
    addGradientStops(p, colors, locations, alpha_);
    withShadow([&] {
        cairo_set_source(cr_, p);
        cairo_paint(cr_);
    });
    cairo_pattern_destroy(p);
}

// Clips to the current path, which cairo_clip then clears; the fill rule set here stays set
// afterward.
void GraphicsContext::clip(bool evenOdd) {
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
}

void GraphicsContext::clipToRect(const Rect& r) {
    cairo_new_path(cr_);
    addRect(r);
    cairo_clip(cr_);
}

Rect GraphicsContext::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The length the unit x vector takes in device space: 2 at scale 2, and still 2 under rotation.
double GraphicsContext::deviceScale() const {
    double x = 1, y = 0;
    cairo_user_to_device_distance(cr_, &x, &y);
    return std::hypot(x, y);
}

void GraphicsContext::drawResizable(const Image& drawn, const Rect& rect) {
    // Picks the representation for the device scale; its own scale converts caps from points to
    // pixels.
    const Image& image = drawn.representationFor(deviceScale());
    double s = image.scale();
    EdgeInsets caps = image.capInsets();
    // Rounds a position along one axis to the target's pixel grid, through the current transform.
    auto snapAlong = [this, &rect](bool horizontal) {
        // Only the coordinate along the axis is rounded; the other is taken from the rectangle's
        // corner just to make a point.
        return [this, &rect, horizontal](double at) {
            double x = horizontal ? at : rect.x(), y = horizontal ? rect.y() : at;
            cairo_user_to_device(cr_, &x, &y);
            double& along = horizontal ? x : y;
            along = std::round(along);
            cairo_device_to_user(cr_, &x, &y);
            return horizontal ? x : y;
        };
    };
    AxisSplit h = splitAxis(image.pixelWidth(), s, caps.left, caps.right, rect.x(), rect.width(), snapAlong(true));
    AxisSplit v = splitAxis(image.pixelHeight(), s, caps.top, caps.bottom, rect.y(), rect.height(), snapAlong(false));
    bool tile = image.resizingMode() == ImageResizingMode::Tile;
    double srcX[3] = {0, h.srcLead, h.srcLead + h.srcMid}, srcW[3] = {h.srcLead, h.srcMid, h.srcTrail};
    double srcY[3] = {0, v.srcLead, v.srcLead + v.srcMid}, srcH[3] = {v.srcLead, v.srcMid, v.srcTrail};
    double dstX[3] = {rect.x(), rect.x() + h.dstLead, rect.x() + h.dstLead + h.dstMid};
    double dstW[3] = {h.dstLead, h.dstMid, h.dstTrail};
    double dstY[3] = {rect.y(), rect.y() + v.dstLead, rect.y() + v.dstLead + v.dstMid};
    double dstH[3] = {v.dstLead, v.dstMid, v.dstTrail};
    // Rows and columns 0, 1 and 2 are lead cap, middle and trail cap; a slice with a zero side
    // draws nothing in paintSlice.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Caps stretch only along the edge they belong to; the middle tiles when asked to.
            bool tileThis = tile && (row == 1 || col == 1) && srcW[col] > 1 && srcH[row] > 1;
            paintSlice(cr_, image.cairoSurface(), Rect(srcX[col], srcY[row], srcW[col], srcH[row]),
                       Rect(dstX[col], dstY[row], dstW[col], dstH[row]), s, tileThis, alpha_);
        }
}

void GraphicsContext::drawImage(const Image& drawn, const Rect& rect) {
    // An empty rectangle draws nothing.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    withShadow([&] {
        if (drawn.isResizable()) {
            drawResizable(drawn, rect);
            return;
        }
        const Image& image = drawn.representationFor(deviceScale());
        paintSlice(cr_, image.cairoSurface(), Rect(0, 0, image.pixelWidth(), image.pixelHeight()), rect, image.scale(),
                   false, alpha_);
    });
}

void GraphicsContext::drawTiledImage(const Image& drawn, const Rect& rect) {
    // The whole image repeats at its own scale across rect.
    const Image& image = drawn.representationFor(deviceScale());
    withShadow([&] {
        paintSlice(cr_, image.cairoSurface(), Rect(0, 0, image.pixelWidth(), image.pixelHeight()), rect, image.scale(),
                   true, alpha_);
    });
}

std::unique_ptr<TextLayout> GraphicsContext::drawText(const AttributedString& text, const Rect& rect,
                                                      TextLayoutOptions options) {
    // A width of 0 in options means wrap to the rectangle's width.
    if (options.width <= 0) options.width = rect.width();
    auto layout = std::make_unique<TextLayout>(text, options);
    // Without a line limit, only the lines that fit in the rectangle are shown (at least one).
    if (options.numberOfLines == 0 && rect.height() > 0 && layout->size().height > rect.height() + 0.5) {
        // The 0.5 allows for rounding. Example: in a rectangle 40 high with lines ending at 18, 36
        // and 54, two lines fit, so the text is laid out again with a two-line limit.
        int fit = 0;
        for (const auto& line : layout->lines())
            if (line.frame.maxY() <= rect.height() + 0.5) ++fit;
        options.numberOfLines = std::max(1, fit);
        layout = std::make_unique<TextLayout>(text, options);
    }
    drawTextLayout(*layout, rect.origin);
    // The layout that was drawn is returned so callers can measure it.
    return layout;
}

std::unique_ptr<TextLayout> GraphicsContext::drawText(const std::string& text, const Font& font, const Color& color,
                                                      const Rect& rect, TextLayoutOptions options) {
    options.defaultFont = font;
    options.defaultColor = color;
    // The default font and colour are set in options too, so text without its own attributes uses
    // them.
    return drawText(AttributedString(text, {{attr::Font, font}}), rect, options);
}

void GraphicsContext::drawTextLayout(const TextLayout& layout, Point origin) {
    withShadow([&] {
        // With full alpha the layout draws straight in; otherwise it goes into a group painted
        // once at alpha, so overlapping glyphs do not darken where they meet.
        if (alpha_ >= 1) {
            layout.draw(cr_, origin);
            return;
        }
        cairo_push_group(cr_);
        layout.draw(cr_, origin);
        cairo_pop_group_to_source(cr_);
        cairo_paint_with_alpha(cr_, alpha_);
    });
}

}  // namespace velkora::ui
