/*
 * Draws procedural PNG pictures for seed image paths, each fixed entirely by its path. Sticker
 * paths get a smiley, a space cat or a hand-drawn doodle, chosen by pack name and sticker number.
 * "deals/" and "app/" paths get an icon tile, and every other path gets one of four scenes chosen
 * by the path's hash. Each picture is built in unit coordinates from signed-distance shapes.
 * Canvas::shade turns a distance into pixel coverage with a one-pixel antialiased edge and
 * composites layers in premultiplied colour, so each call paints over earlier ones. An ArtDice
 * seeded from the hash makes every random choice, so adding, removing or reordering a dice call
 * changes every value drawn after it.
 */
#include "SeedArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "OutsideRoutes.h"

namespace velkora::service {

namespace seed_art_detail {

constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 1 and are not clamped until png() writes bytes.
struct Colour {
    double r, g, b;
};

// A point in picture units: x runs left to right and y top to bottom, 0 to 1 across the picture.
struct Pt {
    double x, y;
};

// Where a layer can touch, in picture units (0 to 1 across), so small shapes do not visit every pixel.
struct Area {
    // The top-left (x0, y0) and bottom-right (x1, y1) corners; they may lie outside 0..1, since
    // shade() clamps them to the canvas.
    double x0, y0, x1, y1;
};
// Layers given kWhole have every block of the canvas tested.
constexpr Area kWhole{0, 0, 1, 1};

// The square that bounds a circle: around(0.5, 0.5, 0.1) spans 0.4 to 0.6 on both axes.
Area around(double cx, double cy, double r) {
    return {cx - r, cy - r, cx + r, cy + r};
}

// Hue is first wrapped into [0, 360), so -30 becomes 330 and 400 becomes 40. Chroma c =
// value·saturation picks the 60° sector's channel pattern, and m lifts all three channels to the
// value. Worked example: hue 120, saturation 1, value 1 gives sector 2 with x = 0, which is pure
// green (0, 1, 0).
Colour hsvColour(double hue, double saturation, double value) {
    hue = std::fmod(std::fmod(hue, 360) + 360, 360);
    const double c = value * saturation, x = c * (1 - std::fabs(std::fmod(hue / 60, 2) - 1)), m = value - c;
    const Colour sectors[] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    // The % 6 keeps the sector index in range for a hue just under 360.
    const Colour s = sectors[static_cast<int>(hue / 60) % 6];
    return {s.r + m, s.g + m, s.b + m};
}

// Splits 0xRRGGBB into its three bytes and scales each to 0..1.
Colour hexColour(uint32_t rgb) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
}

// t = 0 gives a and t = 1 gives b; t is not clamped, so callers keep it within 0..1.
Colour blend(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Smoothstep: clamps t to 0..1 and eases both ends, for example 0.25 gives 0.15625 and 0.5 gives
// 0.5.
double smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double squared(double v) {
    return v * v;
}

// A steady stream of numbers from a path's hash: the same path always draws the same picture.
class ArtDice {
public:
    // A zero state would keep xorshift at zero forever, so a zero seed is replaced by a fixed
    // nonzero one.
    explicit ArtDice(uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    // One xorshift32 step; the low 24 bits over 2^24 give a value in [0, 1), for example 0x800000
    // gives 0.5.
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (state_ & 0xffffff) / double(0x1000000);
    }
    double between(double low, double high) { return low + (high - low) * next(); }
    // Returns 0 to count − 1; the % guards the top end.
    int below(int count) { return static_cast<int>(next() * count) % count; }

private:
    // The only state: each call to next() advances it, so the order of calls fixes every picture.
    uint32_t state_;
};

// Shapes as signed distances in picture units: negative inside, positive outside.
double circleAt(Pt p, Pt c, double r) {
    // A positive result is the gap to the circle's edge: a point 0.1 from the centre of a circle
    // of radius 0.08 gives 0.02.
    return std::hypot(p.x - c.x, p.y - c.y) - r;
}

double ellipseAt(Pt p, Pt c, double rx, double ry) {
    // Scales the normalised radius by the smaller semi-axis. This is exact for circles and only an
    // estimate for stretched ellipses, but its sign is always right.
    return (std::hypot((p.x - c.x) / rx, (p.y - c.y) / ry) - 1) * std::min(rx, ry);
}

// `p` turned by `-angle` about `c`, so a shape drawn upright at `c` appears turned by `angle`.
Pt turned(Pt p, Pt c, double angle) {
    // Rotating the sample point by −angle instead of the shape keeps every shape function upright.
    const double s = std::sin(-angle), k = std::cos(-angle), dx = p.x - c.x, dy = p.y - c.y;
    return {c.x + dx * k - dy * s, c.y + dx * s + dy * k};
}

double segmentAt(Pt p, Pt a, Pt b) {
    const double ex = b.x - a.x, ey = b.y - a.y, wx = p.x - a.x, wy = p.y - a.y;
    const double t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
    return std::hypot(wx - ex * t, wy - ey * t);
}

double boxAt(Pt p, Pt c, double halfWidth, double halfHeight, double radius) {
    // A box inset by `radius` whose distance is then reduced by `radius`, which rounds its corners
    // to that radius.
    const double qx = std::fabs(p.x - c.x) - halfWidth + radius, qy = std::fabs(p.y - c.y) - halfHeight + radius;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

// The distance to an arc of a circle from angle `from` to `to` (radians, clockwise on screen from the right).
double arcAt(Pt p, Pt c, double r, double from, double to) {
    // atan2 gives (−π, π], so full turns are added until the angle reaches `from`; this lets arcs
    // such as 1.15π to 1.85π match points above the centre. For example, −0.5π becomes 1.5π, which
    // lies inside that span. Inside the span the distance is to the circle; outside it, to the
    // nearer endpoint. The result is unsigned, so callers subtract a half-width.
    double a = std::atan2(p.y - c.y, p.x - c.x);
    while (a < from)
        a += 2 * kPi;
    if (a <= to) return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r);
    const Pt start{c.x + r * std::cos(from), c.y + r * std::sin(from)}, end{c.x + r * std::cos(to), c.y + r * std::sin(to)};
    return std::min(std::hypot(p.x - start.x, p.y - start.y), std::hypot(p.x - end.x, p.y - end.y));
}

double polygonAt(Pt p, const Pt* v, size_t n) {
    // Requires at least one vertex. The distance is the least squared distance to any edge, with
    // edges closing from the last vertex back to the first. The sign flips at each edge an
    // imaginary ray from p crosses, so an odd count, meaning inside, leaves it negative.
    double d = squared(p.x - v[0].x) + squared(p.y - v[0].y), sign = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const double ex = v[j].x - v[i].x, ey = v[j].y - v[i].y, wx = p.x - v[i].x, wy = p.y - v[i].y;
        const double t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        d = std::min(d, squared(wx - ex * t) + squared(wy - ey * t));
        const bool above = p.y >= v[i].y, below = p.y < v[j].y, left = ex * wy > ey * wx;
        if ((above && below && left) || (!above && !below && !left)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

// Passes a fixed-size array's count along, so callers need not count vertices.
template <size_t N>
double polygonAt(Pt p, const std::array<Pt, N>& v) {
    return polygonAt(p, v.data(), N);
}

// A heart `size` tall, centred on `c`.
double heartAt(Pt p, Pt c, double size) {
    // Works in units of size/1.1, with x folded across the centre line and y measured upward from
    // the tip at c.y + size/2. Above the line x + y = 1 the round lobe (a circle at (0.25, 0.75)
    // of radius √2/4) gives the distance; below it, the lower V, signed by which side of x = y the
    // point lies on.
    const double s = size / 1.1, x = std::fabs(p.x - c.x) / s, y = (c.y + 0.5 * size - p.y) / s;
    if (x + y > 1) return (std::hypot(x - 0.25, y - 0.75) - std::sqrt(2.0) / 4) * s;
    const double m = 0.5 * std::max(x + y, 0.0);
    return std::sqrt(std::min(squared(x) + squared(y - 1), squared(x - m) + squared(y - m))) * (x > y ? 1 : -1) * s;
}

// A leaf's or a petal's lens from `a` to `b`, `bulge` thick on either side of that line.
double lensAt(Pt p, Pt a, Pt b, double bulge) {
    // The intersection of two equal circles whose edges pass through a and b, with their centres
    // on opposite sides of the chord. Radius r = (half² + bulge²)/(2·bulge): for half 0.18 and
    // bulge 0.09, r = 0.225 and each centre sits 0.135 off the chord, so each arc bulges 0.09
    // beyond it.
    const Pt m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const double half = std::hypot(b.x - a.x, b.y - a.y) / 2, nx = -(b.y - a.y) / (2 * half), ny = (b.x - a.x) / (2 * half);
    const double r = (half * half + bulge * bulge) / (2 * bulge), off = r - bulge;
    return std::max(circleAt(p, {m.x + nx * off, m.y + ny * off}, r), circleAt(p, {m.x - nx * off, m.y - ny * off}, r));
}

std::array<Pt, 10> starPoints(Pt c, double outer, double inner, double turn = 0) {
    // Ten points alternate outer and inner radius every 36°, starting straight up (−π/2, since y
    // grows downward); `turn` rotates the whole star.
    std::array<Pt, 10> points{};
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer, a = -kPi / 2 + turn + i * kPi / 5;
        points[static_cast<size_t>(i)] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
    }
    return points;
}

// A rolling line across the picture, `y = base + Σ a·sin(f·x + phase)`; the distance is signed, negative below.
struct Ridge {
    // The line's mean height in picture units.
    double base;
    // One entry per harmonic; the i-th term is amplitude[i]·sin(frequency[i]·x + phase[i]).
    std::array<double, 3> amplitude, frequency, phase;

    static Ridge rolling(ArtDice& dice, double base, double height) {
        // The three harmonics get amplitudes near height, height/2 and height/3 (each scaled by
        // 0.6 to 1), with frequencies rising by harmonic. Per harmonic it draws amplitude, then
        // frequency, then phase, which uses nine dice values.
        Ridge r{base, {}, {}, {}};
        for (size_t i = 0; i < 3; ++i) {
            r.amplitude[i] = height / double(i + 1) * dice.between(0.6, 1.0);
            r.frequency[i] = dice.between(2.5, 4.5) * double(i + 1);
            r.phase[i] = dice.between(0, 2 * kPi);
        }
        return r;
    }
    double heightAt(double x) const {
        // Terms are subtracted because y grows downward, so a positive sine lifts the line on
        // screen.
        double y = base;
        for (size_t i = 0; i < 3; ++i)
            y -= amplitude[i] * std::sin(frequency[i] * x + phase[i]);
        return y;
    }
    double distance(Pt p) const {
        // Dividing the vertical gap by √(1 + slope²) estimates the true distance on slopes, which
        // keeps edges one pixel wide. Points below the line give negative values, so filling a
        // ridge paints everything under it.
        double slope = 0;
        for (size_t i = 0; i < 3; ++i)
            slope -= amplitude[i] * frequency[i] * std::cos(frequency[i] * p.x + phase[i]);
        return (heightAt(p.x) - p.y) / std::sqrt(1 + slope * slope);
    }
};

// Premultiplied colour and coverage; every edge is a pixel-wide ramp, so nothing is stair-stepped.
class Canvas {
public:
    // A square of side × side pixels, all starting transparent.
    explicit Canvas(int side) : side_(side), pixels_(static_cast<size_t>(side) * static_cast<size_t>(side)) {}

    double pixel() const { return 1.0 / side_; }

    // Paints `colourAt(p)` where `distanceAt(p)` is negative, at `opacity`.
    template <class Distance, class Paint>
    void shade(Area area, const Distance& distanceAt, const Paint& colourAt, double opacity = 1) {
        // The area becomes a pixel range widened by one pixel on each side for the edge ramp, then
        // clamped to the canvas.
        const int x0 = std::max(0, static_cast<int>(std::floor(area.x0 * side_)) - 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(area.y0 * side_)) - 1);
        const int x1 = std::min(side_, static_cast<int>(std::ceil(area.x1 * side_)) + 1);
        const int y1 = std::min(side_, static_cast<int>(std::ceil(area.y1 * side_)) + 1);
        // Block by block: one distance at a block's centre tells when the whole block is well outside the shape
        // (nothing to paint) or well inside it (no edge to smooth). The shapes' distances change by at most
        // about a pixel a pixel, a little more where a hand's waver bends them, hence the margin.
        constexpr int kBlock = 8;
        // 8 × 0.71 is about half a block's diagonal in pixels; the extra 1.6 makes reach about 9.1
        // pixels.
        const double reach = kBlock * 0.71 * 1.6;
        for (int by = y0; by < y1; by += kBlock)
            for (int bx = x0; bx < x1; bx += kBlock) {
                const int ex = std::min(bx + kBlock, x1), ey = std::min(by + kBlock, y1);
                // The block centre's distance, converted from picture units to pixels.
                const double centre = distanceAt(Pt{(bx + ex) / 2.0 / side_, (by + ey) / 2.0 / side_}) * side_;
                // Skips a block when even its nearest pixel is over half a pixel outside: a centre
                // 10 pixels out gives 10 − 9.1 ≥ 0.5.
                if (centre - reach >= 0.5) continue;
                // Fully inside blocks take full opacity without a per-pixel distance.
                const bool inside = centre + reach <= -0.5;
                for (int y = by; y < ey; ++y)
                    for (int x = bx; x < ex; ++x) {
                        const Pt p{(x + 0.5) / side_, (y + 0.5) / side_};
                        // Coverage ramps from 1 at half a pixel inside, through 0.5 on the edge,
                        // to 0 at half a pixel outside.
                        const double cover = inside ? opacity : std::clamp(0.5 - distanceAt(p) * side_, 0.0, 1.0) * opacity;
                        if (cover > 0) put(x, y, colourAt(p), cover);
                    }
            }
    }

    template <class Distance>
    void fill(Area area, const Distance& distanceAt, Colour colour, double opacity = 1) {
        // A constant colour, for shapes that need no gradient.
        shade(area, distanceAt, [colour](Pt) { return colour; }, opacity);
    }

    // A soft light fading out from `c` to nothing at `radius`.
    void glow(Pt c, double radius, Colour colour, double strength) {
        // Unlike shade() this has no edge ramp: strength falls off as (1 − d)², so half the radius
        // out it is a quarter of strength, and at the radius it is zero.
        const Area area = around(c.x, c.y, radius);
        // Truncation rather than floor is enough here because negative coordinates clamp to 0
        // anyway.
        const int x0 = std::max(0, static_cast<int>(area.x0 * side_)), y0 = std::max(0, static_cast<int>(area.y0 * side_));
        const int x1 = std::min(side_, static_cast<int>(area.x1 * side_) + 1);
        const int y1 = std::min(side_, static_cast<int>(area.y1 * side_) + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double d = std::hypot((x + 0.5) / side_ - c.x, (y + 0.5) / side_ - c.y) / radius;
                if (d < 1) put(x, y, colour, strength * squared(1 - d));
            }
    }

    std::string png() const {
        std::string rgba;
        rgba.reserve(pixels_.size() * 4);
        // Clamps a channel to 0..1 and rounds it to 0..255.
        auto byte = [](double v) { return static_cast<char>(static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255))); };
        for (const auto& p : pixels_) {
            // Undoes premultiplication; a transparent pixel divides by 1 and stays zero.
            const double a = p.a > 0 ? p.a : 1;
            rgba += byte(p.r / a);
            rgba += byte(p.g / a);
            rgba += byte(p.b / a);
            rgba += byte(p.a);
        }
        // Passes row-major RGBA bytes, four per pixel, to the PNG encoder.
        return outside::encodePng(static_cast<uint32_t>(side_), static_cast<uint32_t>(side_), rgba);
    }

private:
    struct Pixel {
        // Colour channels are stored already multiplied by coverage a.
        double r = 0, g = 0, b = 0, a = 0;
    };

    // Source-over compositing in premultiplied form. Painting at cover 0.4 onto an empty pixel
    // gives alpha 0.4; onto an opaque pixel, alpha stays 1 and the colour moves 40% toward c.
    void put(int x, int y, Colour c, double cover) {
        Pixel& p = pixels_[static_cast<size_t>(y) * static_cast<size_t>(side_) + static_cast<size_t>(x)];
        const double keep = 1 - cover;
        p = {c.r * cover + p.r * keep, c.g * cover + p.g * keep, c.b * cover + p.b * keep, cover + p.a * keep};
    }

    // Side length in pixels; it also converts picture units to pixels.
    int side_;
    // Row-major, side_ × side_ entries.
    std::vector<Pixel> pixels_;
};

// A distance that is always −1, so every block counts as inside; used for full-canvas backgrounds.
auto everywhere() {
    return [](Pt) { return -1.0; };
}

// A vertical run of colours, each at its height (0 at the top, 1 at the bottom), eased between.
template <size_t N>
Colour verticalRun(const std::array<std::pair<double, Colour>, N>& stops, double y) {
    // Stops must rise in height. Above the first stop and below the last the end colours hold, and
    // between two stops the colour is eased. With stops at 0 and 0.62, y = 0.31 blends halfway.
    if (y <= stops[0].first) return stops[0].second;
    for (size_t i = 1; i < N; ++i)
        if (y <= stops[i].first)
            return blend(stops[i - 1].second, stops[i].second,
                         smooth((y - stops[i - 1].first) / (stops[i].first - stops[i - 1].first)));
    return stops[N - 1].second;
}

// A puffy cloud: three rounded lobes on a flat base.
double cloudAt(Pt p, Pt c, double w) {
    // A union (min) of three circles and a rounded box, all scaled by the width w.
    return std::min({circleAt(p, {c.x - w * 0.28, c.y + w * 0.02}, w * 0.2), circleAt(p, {c.x + w * 0.02, c.y - w * 0.08}, w * 0.27),
                     circleAt(p, {c.x + w * 0.3, c.y + w * 0.04}, w * 0.18), boxAt(p, {c.x, c.y + w * 0.1}, w * 0.45, w * 0.1, w * 0.1)});
}

// Rolling hills under a daytime sky, with a sun, two clouds and a few round trees.
void drawHills(Canvas& c, ArtDice& dice) {
    // One chance in three takes the grass hue from 48 to 60 instead of 88 to 118. Layers go back
    // to front: sky, sun, clouds, far ridge, middle ridge, trees, then the near ridge, which
    // covers the trees' bases.
    const double skyHue = dice.between(195, 218), grass = dice.below(3) == 0 ? dice.between(48, 60) : dice.between(88, 118);
    // The horizon's hue may go negative; hsvColour wraps it.
    const Colour top = hsvColour(skyHue, 0.45, 0.86), horizon = hsvColour(skyHue - 165, 0.16, 0.99);
    c.shade(kWhole, everywhere(), [&](Pt p) { return verticalRun<2>({{{0.0, top}, {0.62, horizon}}}, p.y); });
    const Pt sun{dice.between(0.22, 0.78), dice.between(0.27, 0.34)};
    c.glow(sun, 0.3, hsvColour(45, 0.25, 1), 0.45);
    c.fill(around(sun.x, sun.y, 0.08), [&](Pt p) { return circleAt(p, sun, 0.065); }, hsvColour(46, 0.22, 1));
    for (int i = 0; i < 2; ++i) {
        const double w = dice.between(0.16, 0.24);
        // Clouds are spaced from the sun's x and wrapped by fmod, so they rarely cover it.
        const Pt at{std::fmod(sun.x + 0.3 + i * 0.33 + dice.between(0, 0.1), 1.0), dice.between(0.2, 0.36)};
        c.fill(around(at.x, at.y, w), [&](Pt p) { return cloudAt(p, at, w); }, {1, 1, 1}, 0.88);
    }
    // Each Ridge::rolling call draws nine dice values, so the three ridges always use the same
    // stretch of the dice stream.
    const Ridge far = Ridge::rolling(dice, 0.58, 0.035), middle = Ridge::rolling(dice, 0.68, 0.04),
                near = Ridge::rolling(dice, 0.8, 0.045);
    const Colour farColour = blend(hsvColour(grass + 40, 0.3, 0.7), horizon, 0.45);
    c.fill(kWhole, [&](Pt p) { return far.distance(p); }, farColour);
    const Colour midTop = hsvColour(grass, 0.42, 0.74), midBottom = hsvColour(grass + 6, 0.5, 0.6);
    c.shade(kWhole, [&](Pt p) { return middle.distance(p); }, [&](Pt p) { return blend(midTop, midBottom, smooth((p.y - 0.6) / 0.25)); });
    for (int i = 0; i < 3; ++i) {
        // Trees stand near x = 0.12, 0.42 and 0.72, rooted 0.01 below the middle ridge so none
        // floats above it.
        const double x = 0.12 + i * 0.3 + dice.between(-0.06, 0.06), ground = middle.heightAt(x) + 0.01, h = dice.between(0.05, 0.07);
        const Colour leaves = hsvColour(grass + 10, 0.55, 0.45);
        // Trunk first, then the round crown over its top.
        c.fill(around(x, ground - h / 2, h), [&](Pt p) { return boxAt(p, {x, ground - h * 0.3}, 0.006, h * 0.3, 0.003); }, hexColour(0x6b4a33));
        c.fill(around(x, ground - h, h), [&](Pt p) { return ellipseAt(p, {x, ground - h * 0.85}, h * 0.42, h * 0.5); }, leaves);
    }
    const Colour nearTop = hsvColour(grass + 4, 0.5, 0.62), nearBottom = hsvColour(grass + 10, 0.58, 0.45);
    c.shade(kWhole, [&](Pt p) { return near.distance(p); }, [&](Pt p) { return blend(nearTop, nearBottom, smooth((p.y - 0.72) / 0.28)); });
}

// The sun setting over a calm sea: its path on the water, a headland and a small sail.
void drawSea(Canvas& c, ArtDice& dice) {
    // The horizon is fixed at 0.6 and the sky hue drawn from 235 to 268.
    const double skyHue = dice.between(235, 268), horizonY = 0.6;
    const Colour top = hsvColour(skyHue, 0.32, 0.62), middle = hsvColour(dice.between(12, 28), 0.38, 0.97),
                 low = hsvColour(42, 0.3, 1);
    c.shade(kWhole, everywhere(), [&](Pt p) { return verticalRun<3>({{{0.0, top}, {0.42, middle}, {horizonY, low}}}, p.y); });
    // The disk's centre is 0.035 above the horizon and its radius 0.085, so the water painted
    // later hides its lower part.
    const Pt sun{dice.between(0.32, 0.68), horizonY - 0.035};
    c.glow(sun, 0.32, hsvColour(38, 0.35, 1), 0.55);
    c.fill(around(sun.x, sun.y, 0.1), [&](Pt p) { return circleAt(p, sun, 0.085); }, hsvColour(40, 0.32, 1));
    const Ridge headland = Ridge::rolling(dice, horizonY - 0.035, 0.018);
    // The headland goes on the side opposite the sun.
    const bool headlandLeft = sun.x > 0.5;
    const Colour land = blend(hsvColour(skyHue + 10, 0.3, 0.42), middle, 0.25);
    c.fill(kWhole, [&](Pt p) {
        // Past x = 0.36 (or short of 0.64 on the other side), the ridge distance grows by 0.35 per
        // unit, so the land thins away toward the open sea. For example, at x = 0.5 on a left
        // headland this adds 0.049. The max with p.y − horizonY cuts the land off at the horizon.
        const double reach = headlandLeft ? p.x - 0.36 : 0.64 - p.x;
        return std::max(headland.distance(p) + std::max(0.0, reach) * 0.35, p.y - horizonY);
    }, land);
    const Colour water = hsvColour(skyHue - 25, 0.4, 0.5), deep = hsvColour(skyHue - 30, 0.5, 0.33);
    // Paints everything below the horizon, deepening over 0.4 of the picture.
    c.shade(kWhole, [&](Pt p) { return horizonY - p.y; }, [&](Pt p) { return blend(blend(water, middle, 0.3), deep, smooth((p.y - horizonY) / 0.4)); });
    for (int i = 0; i < 9; ++i) {
        // Nine strokes for the sun's path on the water. Their spacing grows with i², and they
        // narrow and fade with depth: the last lies 0.303 below the horizon at opacity 0.24.
        const double y = horizonY + 0.015 + i * i * 0.0045, half = 0.09 - i * 0.007 + dice.between(-0.01, 0.01),
                     x = sun.x + dice.between(-0.02, 0.02);
        c.fill({x - half - 0.01, y - 0.01, x + half + 0.01, y + 0.01}, [&](Pt p) { return segmentAt(p, {x - half, y}, {x + half, y}) - 0.004; },
               hsvColour(38, 0.3, 1), 0.6 - i * 0.045);
    }
    // The boat's range of x depends on which side the headland took.
    const Pt boat{headlandLeft ? dice.between(0.72, 0.82) : dice.between(0.18, 0.28), horizonY + 0.08};
    const Colour ink = hsvColour(skyHue, 0.35, 0.25);
    const std::array<Pt, 4> hull{{{boat.x - 0.05, boat.y}, {boat.x + 0.05, boat.y}, {boat.x + 0.035, boat.y + 0.018}, {boat.x - 0.035, boat.y + 0.018}}};
    const std::array<Pt, 3> sail{{{boat.x - 0.004, boat.y - 0.005}, {boat.x - 0.004, boat.y - 0.11}, {boat.x - 0.045, boat.y - 0.005}}};
    const std::array<Pt, 3> jib{{{boat.x + 0.004, boat.y - 0.005}, {boat.x + 0.004, boat.y - 0.09}, {boat.x + 0.038, boat.y - 0.005}}};
    // The hull and both sails form one union, filled in a single ink colour.
    c.fill(around(boat.x, boat.y, 0.12), [&](Pt p) { return std::min({polygonAt(p, hull), polygonAt(p, sail), polygonAt(p, jib)}); }, ink);
}

// Mountains at dusk under a crescent moon and the first stars, over a still lake.
void drawMountains(Canvas& c, ArtDice& dice) {
    // Layers go from sky, stars and moon through the far and near ranges and the snow, to the lake
    // and its reflections.
    const double hue = dice.between(218, 245);
    const Colour top = hsvColour(hue, 0.5, 0.36), middle = hsvColour(hue + 40, 0.22, 0.62), low = hsvColour(dice.between(15, 30), 0.3, 0.9);
    const double shore = 0.8;
    c.shade(kWhole, everywhere(), [&](Pt p) { return verticalRun<3>({{{0.0, top}, {0.45, middle}, {shore, low}}}, p.y); });
    for (int i = 0; i < 28; ++i) {
        // 28 stars in the upper sky, each fading as it nears the horizon by a factor of (1 − y).
        const Pt s{dice.next(), dice.between(0.03, 0.42)};
        const double r = dice.between(0.0025, 0.0055);
        c.fill(around(s.x, s.y, r * 2), [&](Pt p) { return circleAt(p, s, r); }, {1, 1, 0.96}, dice.between(0.45, 0.9) * (1 - s.y));
    }
    const Pt moon{dice.between(0.2, 0.8), dice.between(0.18, 0.26)};
    c.glow(moon, 0.18, {1, 0.98, 0.9}, 0.3);
    // The crescent is the moon's disk minus an offset disk (max with a negated distance subtracts
    // a shape).
    c.fill(around(moon.x, moon.y, 0.08), [&](Pt p) { return std::max(circleAt(p, moon, 0.055), -circleAt(p, {moon.x + 0.024, moon.y - 0.014}, 0.048)); },
           hsvColour(50, 0.12, 1));
    // The polygon begins and ends at 1.05, below the picture, and just past both sides, so filling
    // it covers everything under the ridge line. Even points are low saddles and odd points peaks:
    // 3 peaks give 7 ridge points across −0.05 to 1.05.
    auto range = [&](double base, double height, int peaks) {
        std::vector<Pt> v{{-0.05, 1.05}};
        for (int i = 0; i <= peaks * 2; ++i) {
            const double x = -0.05 + 1.1 * i / (peaks * 2) + dice.between(-0.02, 0.02);
            v.push_back({x, i % 2 ? base - height * dice.between(0.7, 1.0) : base - height * dice.between(0.05, 0.35)});
        }
        v.push_back({1.05, 1.05});
        return v;
    };
    const std::vector<Pt> far = range(0.62, 0.2, 3), near = range(0.74, 0.24, 2);
    const Colour farColour = blend(hsvColour(hue, 0.3, 0.5), middle, 0.35), nearColour = hsvColour(hue - 5, 0.35, 0.3);
    c.fill(kWhole, [&](Pt p) { return polygonAt(p, far.data(), far.size()); }, farColour);
    // The snow line is 0.07 below the near range's highest point (the smallest y).
    double snowLine = 1;
    for (const auto& v : near)
        snowLine = std::min(snowLine, v.y);
    snowLine += 0.07;
    c.fill(kWhole, [&](Pt p) { return polygonAt(p, near.data(), near.size()); }, nearColour);
    // Snow on the high slopes, its lower edge ragged as it melts into the rock.
    c.fill(kWhole, [&](Pt p) {
        // A triangle wave across x from 0 to 1 that lowers the snow's edge by up to 0.025.
        const double ragged = std::fabs(std::fmod(p.x * 28 + 10, 2.0) - 1);
        return std::max(polygonAt(p, near.data(), near.size()), p.y - snowLine - 0.025 * ragged);
    },
           blend({0.93, 0.95, 1}, middle, 0.2));
    const Colour lakeTop = blend(low, middle, 0.4), lakeBottom = hsvColour(hue, 0.45, 0.3);
    // The lake fills below the shore at 0.8.
    c.shade(kWhole, [&](Pt p) { return shore - p.y; }, [&](Pt p) { return blend(lakeTop, lakeBottom, smooth((p.y - shore) / 0.2)); });
    c.fill(kWhole, [&](Pt p) { return segmentAt(p, {0.0, shore}, {1.0, shore}) - 0.0015; }, {1, 1, 1}, 0.35);
    // Four strokes under the moon's x reflect it, each narrower and fainter than the last.
    for (int i = 0; i < 4; ++i) {
        const double y = shore + 0.03 + i * 0.035, half = 0.04 - i * 0.006;
        c.fill({moon.x - 0.06, y - 0.01, moon.x + 0.06, y + 0.01}, [&](Pt p) { return segmentAt(p, {moon.x - half, y}, {moon.x + half, y}) - 0.003; },
               {1, 0.98, 0.9}, 0.45 - i * 0.08);
    }
}

// A vase of flowers and a bowl of fruit on a wooden table against a softly lit wall.
void drawStillLife(Canvas& c, ArtDice& dice) {
    // The wall hue comes from one of two ranges, chosen with equal chance.
    const double wallHue = dice.below(2) ? dice.between(28, 44) : dice.between(90, 150);
    const Colour wallLight = hsvColour(wallHue, 0.12, 0.96), wallShade = hsvColour(wallHue, 0.2, 0.8);
    const double table = 0.7;
    // The wall is lightest at (0.25, 0.15) and darkens with distance from it.
    c.shade(kWhole, everywhere(), [&](Pt p) { return blend(wallLight, wallShade, smooth(std::hypot(p.x - 0.25, p.y - 0.15) / 1.0)); });
    const Colour wood = hsvColour(dice.between(20, 30), 0.5, 0.62), woodDark = hsvColour(22, 0.55, 0.42);
    c.shade(kWhole, [&](Pt p) { return table - p.y; }, [&](Pt p) { return blend(wood, woodDark, smooth((p.y - table) / 0.3)); });
    c.fill(kWhole, [&](Pt p) { return segmentAt(p, {0.0, table + 0.004}, {1.0, table + 0.004}) - 0.003; }, {1, 0.92, 0.8}, 0.5);
    const Pt vase{dice.between(0.3, 0.38), 0.6};
    const Pt bowl{vase.x + 0.33, 0.67};
    // Flattened ellipses on the table act as soft shadows for the vase and the bowl.
    for (Pt shadowAt : {Pt{vase.x + 0.03, table + 0.012}, Pt{bowl.x + 0.03, table + 0.014}})
        c.fill(around(shadowAt.x, shadowAt.y, 0.16), [&](Pt p) { return ellipseAt(p, shadowAt, 0.13, 0.02); }, {0.2, 0.12, 0.08}, 0.22);
    // Stems, then blossoms, then the vase in front of the stems' ends.
    const Colour stem = hsvColour(105, 0.45, 0.45);
    // Three blossom centres fan out above the vase, all reached by stems from its neck at y =
    // 0.48.
    const std::array<Pt, 3> heads{{{vase.x - 0.09, 0.3}, {vase.x + 0.015, 0.24}, {vase.x + 0.1, 0.33}}};
    for (const Pt& h : heads)
        c.fill(kWhole, [&](Pt p) { return segmentAt(p, {vase.x, 0.48}, h) - 0.005; }, stem);
    c.fill(around(vase.x + 0.07, 0.4, 0.06), [&](Pt p) { return ellipseAt(turned(p, {vase.x + 0.06, 0.4}, -0.6), {vase.x + 0.06, 0.4}, 0.035, 0.014); }, stem);
    // Blossoms in a garden's warm colours: rose, coral, butter, lilac, peach.
    const double petalHues[] = {345, 10, 48, 280, 25};
    // Hues step by 2 through the five, so the three blossoms always differ: a start of 4 gives
    // hues 4, 1 and 3.
    const size_t firstHue = static_cast<size_t>(dice.below(5));
    for (size_t i = 0; i < heads.size(); ++i) {
        const Pt h = heads[i];
        const Colour petal = hsvColour(petalHues[(firstHue + i * 2) % std::size(petalHues)], 0.4, 0.98);
        c.fill(around(h.x, h.y, 0.08), [&](Pt p) {
            double d = 1;
            for (int k = 0; k < 5; ++k) {
                // Adding i (in radians) turns each blossom's petals differently.
                const double a = k * 2 * kPi / 5 + i;
                d = std::min(d, circleAt(p, {h.x + 0.035 * std::cos(a), h.y + 0.035 * std::sin(a)}, 0.028));
            }
            return d;
        }, petal);
        c.fill(around(h.x, h.y, 0.03), [&](Pt p) { return circleAt(p, h, 0.018); }, hsvColour(44, 0.7, 0.95));
    }
    // The glaze hue is one of three, picked by the dice.
    const Colour glaze = hsvColour(std::array<double, 3>{190, 14, 220}[static_cast<size_t>(dice.below(3))], 0.45, 0.68);
    auto vaseShape = [&](Pt p) {
        // The vase is the union of its body ellipse, neck box and lip ellipse.
        return std::min({ellipseAt(p, {vase.x, vase.y}, 0.085, 0.1), boxAt(p, {vase.x, vase.y - 0.1}, 0.03, 0.06, 0.01),
                         ellipseAt(p, {vase.x, vase.y - 0.158}, 0.042, 0.012)});
    };
    // The glaze darkens from left to right across 0.18 of the picture.
    c.shade(around(vase.x, vase.y - 0.05, 0.2), vaseShape, [&](Pt p) {
        const double light = smooth((p.x - (vase.x - 0.09)) / 0.18);
        return blend(blend(glaze, {1, 1, 1}, 0.25), blend(glaze, {0, 0, 0}, 0.25), light);
    });
    c.fill(around(vase.x, vase.y, 0.1), [&](Pt p) { return ellipseAt(p, {vase.x - 0.045, vase.y - 0.03}, 0.012, 0.04); }, {1, 1, 1}, 0.35);
    // Fruit is painted before the bowl, so the bowl's front covers the fruit's lower halves.
    const std::array<std::pair<Pt, Colour>, 3> fruit{{{{bowl.x - 0.06, bowl.y - 0.035}, hsvColour(28, 0.75, 0.95)},
                                                      {{bowl.x + 0.055, bowl.y - 0.03}, hsvColour(dice.below(2) ? 0 : 80, 0.65, 0.8)},
                                                      {{bowl.x, bowl.y - 0.07}, hsvColour(34, 0.7, 0.97)}}};
    for (const auto& one : fruit) {
        const Pt at = one.first;
        const Colour colour = one.second;
        c.shade(around(at.x, at.y, 0.07), [&](Pt p) { return circleAt(p, at, 0.055); }, [&](Pt p) {
            return blend(blend(colour, {1, 1, 1}, 0.2), blend(colour, {0, 0, 0}, 0.2), smooth(std::hypot(p.x - at.x + 0.03, p.y - at.y + 0.03) / 0.09));
        });
    }
    const Colour bowlColour = hsvColour(wallHue + 180, 0.12, 0.95);
    // The max with bowl.y − 0.015 − p.y keeps only the part of the ellipse below that line: an
    // open bowl.
    c.shade(around(bowl.x, bowl.y, 0.16), [&](Pt p) { return std::max(ellipseAt(p, bowl, 0.13, 0.07), bowl.y - 0.015 - p.y); },
            [&](Pt p) { return blend(bowlColour, blend(bowlColour, {0, 0, 0}, 0.2), smooth((p.y - bowl.y) / 0.07)); });
    // The absolute distance minus 0.002 traces a thin rim along the ellipse's edge.
    c.fill(around(bowl.x, bowl.y, 0.16), [&](Pt p) { return std::fabs(ellipseAt(p, {bowl.x, bowl.y - 0.015}, 0.13, 0.012)) - 0.002; },
           blend(bowlColour, {0, 0, 0}, 0.15), 0.8);
}

// An app's icon: a soft gradient tile with one white emblem that fits the app's name.
void drawAppIcon(Canvas& c, ArtDice& dice, std::string_view name) {
    // The tile runs from light at the top-left to deep at the bottom-right.
    const double hue = dice.between(0, 360);
    const Colour light = hsvColour(hue, 0.5, 0.92), deep = hsvColour(hue + 25, 0.62, 0.66);
    c.shade(kWhole, everywhere(), [&](Pt p) { return blend(light, deep, smooth((p.x + p.y) / 2)); });
    const Colour white{1, 1, 1}, shadow = blend(deep, {0, 0, 0}, 0.35);
    // The dice value is drawn even when the name sets the emblem, so the stream stays the same.
    // Later tests win: a name containing both "comet" and "star" gets the star.
    int emblem = dice.below(4);
    if (name.find("comet") != std::string_view::npos) emblem = 0;
    if (name.find("garden") != std::string_view::npos) emblem = 1;
    if (name.find("star") != std::string_view::npos) emblem = 2;
    auto shape = [emblem](Pt p) {
        switch (emblem) {
        case 0: { // a comet: its head and a tail that narrows away from it
            const std::array<Pt, 3> tail{{{0.71, 0.43}, {0.57, 0.29}, {0.2, 0.8}}};
            return std::min({circleAt(p, {0.64, 0.36}, 0.11), polygonAt(p, tail), segmentAt(p, {0.5, 0.28}, {0.3, 0.5}) - 0.018,
                             segmentAt(p, {0.72, 0.5}, {0.5, 0.7}) - 0.018});
        }
        case 1: { // a sprout: two leaves on a stem over a mound of earth
            return std::min({lensAt(p, {0.5, 0.5}, {0.22, 0.3}, 0.09), lensAt(p, {0.5, 0.44}, {0.8, 0.22}, 0.1),
                             segmentAt(p, {0.5, 0.42}, {0.5, 0.76}) - 0.025, std::max(circleAt(p, {0.5, 0.98}, 0.3), 0.76 - p.y)});
        }
        case 2: return polygonAt(p, starPoints({0.5, 0.53}, 0.3, 0.13)) - 0.015;
        default: { // a paper plane
            const std::array<Pt, 4> plane{{{0.2, 0.5}, {0.8, 0.24}, {0.58, 0.78}, {0.47, 0.58}}};
            return polygonAt(p, plane) - 0.01;
        }
        }
    };
    // Sampling the shape shifted up and left places its shadow 0.015 right and 0.025 down.
    c.fill(kWhole, [&](Pt p) { return shape({p.x - 0.015, p.y - 0.025}); }, shadow, 0.35);
    c.fill(kWhole, shape, white);
}

// A sticker's white die-cut edge and a soft shadow under it, so it reads on a light and a dark ground alike.
template <class Silhouette>
void stickerGround(Canvas& c, const Silhouette& silhouette, double edge) {
    // Three shadows, each 0.012 lower and 0.006 wider than the last at 0.07 opacity, stack into a
    // soft falloff; the white border `edge` wide then covers their inner part.
    for (int i = 3; i >= 1; --i)
        c.fill(kWhole, [&](Pt p) { return silhouette({p.x, p.y - 0.012}) - edge - 0.006 * i; }, {0.1, 0.1, 0.15}, 0.07);
    c.fill(kWhole, [&](Pt p) { return silhouette(p) - edge; }, {1, 1, 1});
}

// A yellow face with one of eight expressions.
void drawSmiley(Canvas& c, int n) {
    // Stickers numbered 1 to 8 get the eight faces in order, and the cycle repeats, so 9 draws the
    // same face as 1.
    const Pt face{0.5, 0.5};
    const double r = 0.39;
    stickerGround(c, [&](Pt p) { return circleAt(p, face, r); }, 0.04);
    const Colour yellow = hexColour(0xffd75e), amber = hexColour(0xf6b73c), ink = hexColour(0x5b3a1f);
    c.shade(kWhole, [&](Pt p) { return circleAt(p, face, r); }, [&](Pt p) { return blend(yellow, amber, smooth((p.y - 0.2) / 0.7)); });
    c.glow({0.38, 0.3}, 0.22, {1, 1, 0.92}, 0.45);
    c.fill(kWhole, [&](Pt p) { return std::fabs(circleAt(p, face, r - 0.004)) - 0.005; }, hexColour(0xd89a2b), 0.8);
    const Pt leftEye{0.37, 0.41}, rightEye{0.63, 0.41};
    // An upright dark oval with a white highlight at its upper right, both scaled by `scale`.
    auto eye = [&](Pt e, double scale = 1) {
        c.fill(around(e.x, e.y, 0.1), [&](Pt p) { return ellipseAt(p, e, 0.038 * scale, 0.06 * scale); }, ink);
        c.fill(around(e.x, e.y, 0.1), [&](Pt p) { return circleAt(p, {e.x + 0.012 * scale, e.y - 0.022 * scale}, 0.012 * scale); }, {1, 1, 1});
    };
    auto closedEye = [&](Pt e, bool happy) { // an upturned arc when laughing, a downturned one when winking
        // The happy arc is centred below the eye and spans the arc's upper part; the wink's is
        // centred above and spans the lower part.
        c.fill(around(e.x, e.y, 0.1), [&](Pt p) { return arcAt(p, {e.x, e.y + (happy ? 0.03 : -0.03)}, 0.05, happy ? kPi * 1.15 : kPi * 0.15, happy ? kPi * 1.85 : kPi * 0.85) - 0.011; }, ink);
    };
    auto cheeks = [&] {
        for (double x : {0.27, 0.73})
            c.fill(around(x, 0.55, 0.07), [&](Pt p) { return ellipseAt(p, {x, 0.55}, 0.055, 0.035); }, hexColour(0xf28a7a), 0.45);
    };
    auto smile = [&](double width) {
        c.fill(kWhole, [&](Pt p) { return arcAt(p, {0.5, 0.5}, width, kPi * 0.2, kPi * 0.8) - 0.013; }, ink);
    };
    auto openMouth = [&](double width, double depth, bool teeth, bool tongue) {
        // The lower half of an ellipse, since the max with 0.58 − p.y drops everything above y =
        // 0.58.
        auto mouth = [&](Pt p) { return std::max(ellipseAt(p, {0.5, 0.58}, width, depth), 0.58 - p.y); };
        c.fill(kWhole, mouth, hexColour(0x6e2a1c));
        // Teeth are the mouth's strip above y = 0.625.
        if (teeth) c.fill(kWhole, [&](Pt p) { return std::max(mouth(p), p.y - 0.625); }, {1, 1, 1});
        // The tongue is the part of the mouth inside a circle at its bottom.
        if (tongue) c.fill(kWhole, [&](Pt p) { return std::max(mouth(p), circleAt(p, {0.5, 0.58 + depth}, depth * 0.62)); }, hexColour(0xf07a7a));
    };
    switch ((n - 1) % 8) {
    case 0: eye(leftEye), eye(rightEye), cheeks(), smile(0.2); break;
    case 1: eye(leftEye), eye(rightEye), cheeks(), openMouth(0.2, 0.15, true, false); break;
    case 2: eye(leftEye), closedEye(rightEye, false), cheeks(), smile(0.19); break;
    case 3:
        closedEye(leftEye, true), closedEye(rightEye, true), openMouth(0.21, 0.16, false, true);
        // Each tear is a circle joined to a triangle pointing up.
        for (double side : {-1.0, 1.0}) { // tears of laughter
            const Pt drop{0.5 + side * 0.23, 0.5};
            c.fill(around(drop.x, drop.y, 0.08), [&](Pt p) {
                const std::array<Pt, 3> tip{{{drop.x - 0.028, drop.y}, {drop.x + 0.028, drop.y}, {drop.x, drop.y - 0.06}}};
                return std::min(circleAt(p, drop, 0.028), polygonAt(p, tip));
            }, hexColour(0x6fc3f0));
        }
        break;
    case 4:
        for (Pt e : {leftEye, rightEye})
            c.fill(around(e.x, e.y, 0.1), [&](Pt p) { return heartAt(p, e, 0.12); }, hexColour(0xe8424f));
        openMouth(0.14, 0.1, false, true);
        break;
    case 5:
        // Enlarged eyes under arched brows and a small round mouth.
        eye(leftEye, 1.15), eye(rightEye, 1.15);
        for (Pt e : {leftEye, rightEye})
            c.fill(around(e.x, e.y - 0.1, 0.08), [&](Pt p) { return arcAt(p, {e.x, e.y - 0.06}, 0.06, kPi * 1.25, kPi * 1.75) - 0.008; }, ink);
        c.fill(kWhole, [&](Pt p) { return ellipseAt(p, {0.5, 0.67}, 0.06, 0.08); }, hexColour(0x6e2a1c));
        break;
    case 6: { // sunglasses and a sideways smile
        auto lens = [&](Pt p) {
            return std::min({boxAt(p, {0.37, 0.42}, 0.1, 0.06, 0.04), boxAt(p, {0.63, 0.42}, 0.1, 0.06, 0.04), segmentAt(p, {0.3, 0.39}, {0.7, 0.39}) - 0.012});
        };
        c.fill(kWhole, lens, hexColour(0x2b2d35));
        c.fill(kWhole, [&](Pt p) { return segmentAt(p, {0.3, 0.4}, {0.34, 0.38}) - 0.008; }, {1, 1, 1}, 0.7);
        c.fill(kWhole, [&](Pt p) { return segmentAt(p, {0.56, 0.4}, {0.6, 0.38}) - 0.008; }, {1, 1, 1}, 0.7);
        c.fill(kWhole, [&](Pt p) { return arcAt(p, {0.53, 0.5}, 0.17, kPi * 0.22, kPi * 0.62) - 0.013; }, ink);
        break;
    }
    default: // a playful tongue
        eye(leftEye), closedEye(rightEye, false);
        c.fill(kWhole, [&](Pt p) { return boxAt(p, {0.55, 0.71}, 0.06, 0.08, 0.06); }, hexColour(0xf07a7a));
        c.fill(kWhole, [&](Pt p) { return segmentAt(p, {0.55, 0.67}, {0.55, 0.74}) - 0.004; }, hexColour(0xd2595c));
        c.fill(kWhole, [&](Pt p) { return arcAt(p, {0.5, 0.45}, 0.2, kPi * 0.22, kPi * 0.78) - 0.013; }, ink);
        break;
    }
}

// A cat's face in a round patch of night sky, with stars and a ringed planet; the first in a space helmet,
// the second winking beside the moon, the third napping as it floats.
void drawSpaceCat(Canvas& c, int n) {
    // Sticker numbers cycle through the three variants, so 4 draws the same cat as 1.
    const Pt badge{0.5, 0.5};
    const double r = 0.42;
    stickerGround(c, [&](Pt p) { return circleAt(p, badge, r); }, 0.04);
    const Colour night = hexColour(0x232c63), dusk = hexColour(0x4a3a86);
    c.shade(kWhole, [&](Pt p) { return circleAt(p, badge, r); }, [&](Pt p) { return blend(night, dusk, smooth(p.y)); });
    auto sparkle = [&](Pt s, double size) {
        c.fill(around(s.x, s.y, size), [&](Pt p) {
            return std::min(ellipseAt(p, s, size, size * 0.18), ellipseAt(p, s, size * 0.18, size));
        }, {1, 0.97, 0.85});
    };
    const int variant = (n - 1) % 3;
    const std::array<Pt, 6> stars{{{0.25, 0.3}, {0.36, 0.17}, {0.7, 0.78}, {0.2, 0.6}, {0.8, 0.55}, {0.6, 0.15}}};
    for (size_t i = 0; i < stars.size(); ++i) {
        // The stars shift 0.03 right per variant.
        const Pt s{stars[i].x + 0.03 * variant, stars[i].y};
        if (i % 2 == 0)
            sparkle(s, 0.035);
        else
            c.fill(around(s.x, s.y, 0.02), [&](Pt p) { return circleAt(p, s, 0.01); }, {1, 1, 0.95}, 0.85);
    }
    const Pt planet = variant == 1 ? Pt{0.27, 0.3} : Pt{0.75, 0.28};
    if (variant == 1) {
        // Variant 1 shows a crescent moon in place of the planet.
        c.fill(kWhole, [&](Pt p) { return std::max(circleAt(p, planet, 0.1), -circleAt(p, {planet.x + 0.05, planet.y - 0.03}, 0.09)); },
               hexColour(0xfff1bf));
    } else {
        const Colour body = variant == 0 ? hexColour(0xf3a36b) : hexColour(0x7fd3c3);
        c.shade(around(planet.x, planet.y, 0.1), [&](Pt p) { return circleAt(p, planet, 0.065); },
                [&](Pt p) { return blend(body, blend(body, {0, 0, 0}, 0.3), smooth((p.x - planet.x + p.y - planet.y + 0.08) / 0.18)); });
        // The ring is a thin outline of an ellipse tilted by −0.4. On its far half (rotated y
        // above the centre) it is cut away where it overlaps the slightly enlarged planet disk, so
        // it passes behind the planet and in front of it elsewhere.
        c.fill(around(planet.x, planet.y, 0.14), [&](Pt p) {
            const Pt q = turned(p, planet, -0.4);
            const double ring = std::fabs(ellipseAt(q, planet, 0.11, 0.028)) - 0.007;
            return std::max(ring, (q.y < planet.y) ? -circleAt(p, planet, 0.068) : ring);
        }, hexColour(0xfde2b0));
    }
    const Colour furs[] = {hexColour(0xf2a65a), hexColour(0xb9c0c9), hexColour(0xf4e6cf)};
    const Colour fur = furs[variant], stripe = blend(fur, {0.35, 0.2, 0.1}, 0.35);
    const Pt head{0.5, 0.6};
    const std::array<Pt, 3> leftEar{{{0.32, 0.56}, {0.34, 0.37}, {0.46, 0.47}}}, rightEar{{{0.68, 0.56}, {0.66, 0.37}, {0.54, 0.47}}};
    auto headShape = [&](Pt p) { return std::min({ellipseAt(p, head, 0.19, 0.16), polygonAt(p, leftEar) - 0.01, polygonAt(p, rightEar) - 0.01}); };
    // The helmet's tinted glass goes behind the head; its rim is drawn over the head afterwards.
    if (variant == 0) c.fill(kWhole, [&](Pt p) { return circleAt(p, {0.5, 0.56}, 0.25); }, {0.8, 0.9, 1}, 0.22);
    c.fill(kWhole, headShape, fur);
    const std::array<Pt, 3> leftInner{{{0.345, 0.52}, {0.355, 0.42}, {0.425, 0.48}}}, rightInner{{{0.655, 0.52}, {0.645, 0.42}, {0.575, 0.48}}};
    c.fill(kWhole, [&](Pt p) { return std::min(polygonAt(p, leftInner), polygonAt(p, rightInner)) - 0.004; }, hexColour(0xf4a3a8));
    for (double x : {0.46, 0.5, 0.54})
        c.fill(around(x, 0.49, 0.05), [&](Pt p) { return segmentAt(p, {x, 0.465}, {x, 0.5}) - 0.008; }, stripe);
    c.fill(kWhole, [&](Pt p) { return ellipseAt(p, {0.5, 0.68}, 0.09, 0.055); }, blend(fur, {1, 1, 1}, 0.55));
    const Colour ink = hexColour(0x2e2a33);
    for (int side = 0; side < 2; ++side) {
        const Pt e{side ? 0.575 : 0.425, 0.59};
        // Variant 2 closes both eyes; variant 1 closes only the right one.
        const bool closed = variant == 2 || (variant == 1 && side == 1);
        if (closed) {
            c.fill(around(e.x, e.y, 0.06), [&](Pt p) { return arcAt(p, {e.x, e.y - 0.02}, 0.035, kPi * 0.2, kPi * 0.8) - 0.008; }, ink);
        } else {
            c.fill(around(e.x, e.y, 0.06), [&](Pt p) { return ellipseAt(p, e, 0.03, 0.038); }, hexColour(0x3f8f5e));
            c.fill(around(e.x, e.y, 0.06), [&](Pt p) { return ellipseAt(p, e, 0.012, 0.032); }, ink);
            c.fill(around(e.x, e.y, 0.06), [&](Pt p) { return circleAt(p, {e.x + 0.01, e.y - 0.014}, 0.008); }, {1, 1, 1});
        }
    }
    const std::array<Pt, 3> nose{{{0.48, 0.645}, {0.52, 0.645}, {0.5, 0.668}}};
    c.fill(around(0.5, 0.65, 0.04), [&](Pt p) { return polygonAt(p, nose) - 0.004; }, hexColour(0xe27d8a));
    // The mouth is two small arcs meeting under the nose.
    c.fill(around(0.5, 0.69, 0.06), [&](Pt p) {
        return std::min(arcAt(p, {0.48, 0.67}, 0.02, kPi * 0.1, kPi * 0.9), arcAt(p, {0.52, 0.67}, 0.02, kPi * 0.1, kPi * 0.9)) - 0.004;
    }, ink);
    // Four whiskers, two on each side, fanning apart.
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 2; ++k) {
            const double sx = side ? 1 : -1, y = 0.67 + k * 0.022;
            c.fill(kWhole, [&](Pt p) { return segmentAt(p, {0.5 + sx * 0.1, y}, {0.5 + sx * 0.23, y - 0.02 + k * 0.03}) - 0.0035; }, {1, 1, 1}, 0.85);
        }
    if (variant == 0) { // the helmet's glass over the head
        c.fill(kWhole, [&](Pt p) { return std::fabs(circleAt(p, {0.5, 0.56}, 0.25)) - 0.012; }, {0.93, 0.96, 1});
        c.fill(kWhole, [&](Pt p) { return arcAt(p, {0.5, 0.56}, 0.205, kPi * 1.1, kPi * 1.4) - 0.012; }, {1, 1, 1}, 0.75);
    }
}

// A doodle's parts: marker-coloured areas and ink lines, drawn as if by hand.
class DoodlePen {
public:
    // drawDoodle runs the same doodle once per pass in this order, so every shadow lies under
    // every white edge, those under the colour, and the colour under the ink.
    enum class Pass { Shadow, Edge, Colour, Ink };

    // The wobble phases come only from the seed, so each pass bends the shapes identically.
    DoodlePen(Canvas& canvas, Pass pass, Colour ink, uint32_t seed) : canvas_(canvas), pass_(pass), ink_(ink) {
        ArtDice dice(seed);
        for (auto& w : wobble_)
            w = dice.between(0, 2 * kPi);
    }

    Colour ink() const { return ink_; }

    // An area coloured in with a lighter marker, a little off its outline as a hand would.
    template <class Region>
    void colour(const Region& region, Colour colour) {
        // Colour is laid only on the Colour pass, nudged 0.008 right and 0.006 down. Every part
        // also adds its edge and shadow on the other passes.
        if (pass_ == Pass::Colour) canvas_.fill(kWhole, [&](Pt p) { return region(shaky({p.x + 0.008, p.y + 0.006})); }, colour, 0.9);
        ground([&](Pt p) { return region(p); });
    }
    // A region's outline in ink, and its area coloured in.
    template <class Region>
    void outlined(const Region& region, Colour colour) {
        this->colour(region, colour);
        // The absolute distance puts the ink line across the region's boundary.
        line([&](Pt p) { return std::fabs(region(p)); });
    }
    // A line of ink along the points at distance zero.
    template <class Path>
    void line(const Path& path, double width = kInkWidth, std::optional<Colour> colour = std::nullopt) {
        // The ink colour is used unless a colour is given; the line also adds its own white edge
        // and shadow.
        if (pass_ == Pass::Ink) canvas_.fill(kWhole, [&](Pt p) { return path(shaky(p)) - width / 2; }, colour.value_or(ink_));
        ground([&](Pt p) { return path(p) - width / 2; });
    }

private:
    // kInkWidth is the default line width; kEdge is how far the white die-cut border reaches past
    // each part.
    static constexpr double kInkWidth = 0.034, kEdge = 0.045;

    template <class Shape>
    void ground(const Shape& shape) {
        // The Edge pass draws the white border kEdge past the shape. The Shadow pass draws it
        // 0.012 lower and 0.008 wider at 0.16 opacity.
        if (pass_ == Pass::Edge) canvas_.fill(kWhole, [&](Pt p) { return shape(shaky(p)) - kEdge; }, {1, 1, 1});
        if (pass_ == Pass::Shadow)
            canvas_.fill(kWhole, [&](Pt p) { return shape(shaky({p.x, p.y - 0.012})) - kEdge - 0.008; }, {0.1, 0.1, 0.15}, 0.16);
    }
    // A hand's gentle waver, the same on every pass so the parts stay together.
    Pt shaky(Pt p) const {
        // Moves the sample point by up to 0.009 on each axis, with two sine waves per axis.
        return {p.x + 0.006 * std::sin(p.y * 11 + wobble_[0]) + 0.003 * std::sin(p.y * 23 + wobble_[1]),
                p.y + 0.006 * std::sin(p.x * 13 + wobble_[2]) + 0.003 * std::sin(p.x * 29 + wobble_[3])};
    }

    // The canvas is borrowed; the pen must not outlive it.
    Canvas& canvas_;
    Pass pass_;
    Colour ink_;
    // Four phases from the seed, one per sine term in shaky().
    std::array<double, 4> wobble_{};
};

void doodle(DoodlePen& pen, int n) {
    // Thirteen designs cycle with the sticker number, so 14 repeats 1.
    const Pt mid{0.5, 0.5};
    switch ((n - 1) % 13) {
    case 0: pen.outlined([&](Pt p) { return heartAt(p, {0.5, 0.52}, 0.62); }, hexColour(0xff9aa8)); break;
    case 1: pen.outlined([&](Pt p) { return polygonAt(p, starPoints({0.5, 0.54}, 0.36, 0.16)); }, hexColour(0xffd66b)); break;
    case 2: // a spiral
        pen.line([&](Pt p) {
            // `turns` maps the angle to 0..1, and the rings sit at (turns + k)·gap up to 0.36. The
            // radius therefore grows 0.075 per turn: at angle −π the rings are at 0, 0.075, …,
            // 0.3.
            const double dx = p.x - 0.5, dy = p.y - 0.5, r = std::hypot(dx, dy), gap = 0.075;
            const double turns = (std::atan2(dy, dx) + kPi) / (2 * kPi);
            double best = 1;
            for (int k = 0; k < 5; ++k) {
                const double ring = (turns + k) * gap;
                if (ring < 0.36) best = std::min(best, std::fabs(r - ring));
            }
            return best;
        });
        break;
    case 3: { // a flower
        auto petals = [&](Pt p) {
            double d = 1;
            for (int k = 0; k < 5; ++k) {
                const double a = k * 2 * kPi / 5 - kPi / 2;
                d = std::min(d, circleAt(p, {0.5 + 0.15 * std::cos(a), 0.46 + 0.15 * std::sin(a)}, 0.14));
            }
            return d;
        };
        pen.line([&](Pt p) { return segmentAt(p, {0.5, 0.6}, {0.5, 0.9}); }, 0.03, hexColour(0x3f9a5a));
        pen.outlined(petals, hexColour(0xf7a8d8));
        pen.outlined([&](Pt p) { return circleAt(p, {0.5, 0.46}, 0.08); }, hexColour(0xffd66b));
        break;
    }
    case 4: // a sun
        pen.outlined([&](Pt p) { return circleAt(p, mid, 0.18); }, hexColour(0xffd66b));
        pen.line([&](Pt p) {
            double d = 1;
            for (int k = 0; k < 8; ++k) {
                const double a = k * kPi / 4;
                d = std::min(d, segmentAt(p, {0.5 + 0.26 * std::cos(a), 0.5 + 0.26 * std::sin(a)}, {0.5 + 0.37 * std::cos(a), 0.5 + 0.37 * std::sin(a)}));
            }
            return d;
        });
        break;
    case 5: pen.outlined([&](Pt p) { return cloudAt(p, {0.5, 0.5}, 0.72); }, hexColour(0xbfe3ff)); break;
    case 6: { // a lightning bolt
        const std::array<Pt, 6> bolt{{{0.56, 0.12}, {0.3, 0.54}, {0.48, 0.54}, {0.42, 0.88}, {0.72, 0.42}, {0.54, 0.42}}};
        pen.outlined([&](Pt p) { return polygonAt(p, bolt); }, hexColour(0xffe066));
        break;
    }
    case 7: // a smiling face
        pen.outlined([&](Pt p) { return circleAt(p, mid, 0.34); }, hexColour(0xfff0a8));
        pen.line([&](Pt p) { return std::min({circleAt(p, {0.4, 0.42}, 0.01), circleAt(p, {0.6, 0.42}, 0.01), arcAt(p, {0.5, 0.5}, 0.17, kPi * 0.2, kPi * 0.8)}); });
        break;
    case 8: // an arrow that loops
        pen.line([&](Pt p) {
            return std::min({arcAt(p, {0.42, 0.52}, 0.2, kPi * 0.5, kPi * 1.9), segmentAt(p, {0.58, 0.4}, {0.8, 0.3}),
                             segmentAt(p, {0.8, 0.3}, {0.7, 0.24}), segmentAt(p, {0.8, 0.3}, {0.76, 0.41})});
        });
        break;
    case 9: { // two notes under one beam
        const Colour ink = pen.ink();
        // The note heads are filled with the ink colour itself.
        pen.outlined([&](Pt p) {
            return std::min(ellipseAt(turned(p, {0.33, 0.72}, -0.4), {0.33, 0.72}, 0.09, 0.065), ellipseAt(turned(p, {0.69, 0.64}, -0.4), {0.69, 0.64}, 0.09, 0.065));
        }, ink);
        pen.line([&](Pt p) { return std::min(segmentAt(p, {0.41, 0.7}, {0.41, 0.26}), segmentAt(p, {0.77, 0.62}, {0.77, 0.18})); });
        pen.line([&](Pt p) { return segmentAt(p, {0.41, 0.27}, {0.77, 0.19}); }, 0.07);
        break;
    }
    case 10: { // a crown
        const std::array<Pt, 7> crown{{{0.18, 0.72}, {0.15, 0.32}, {0.34, 0.5}, {0.5, 0.26}, {0.66, 0.5}, {0.85, 0.32}, {0.82, 0.72}}};
        pen.outlined([&](Pt p) { return polygonAt(p, crown); }, hexColour(0xffd66b));
        pen.line([&](Pt p) { return std::min({circleAt(p, {0.15, 0.3}, 0.03), circleAt(p, {0.5, 0.24}, 0.03), circleAt(p, {0.85, 0.3}, 0.03)}); });
        break;
    }
    case 11: // a leaf
        // The intersection of two large offset circles gives a pointed leaf.
        pen.outlined([&](Pt p) { return std::max(circleAt(p, {0.72, 0.72}, 0.42), circleAt(p, {0.28, 0.28}, 0.42)); }, hexColour(0xa6e3a1));
        pen.line([&](Pt p) { return std::min(segmentAt(p, {0.2, 0.8}, {0.68, 0.32}), segmentAt(p, {0.45, 0.55}, {0.56, 0.62})); });
        break;
    default: // a rainbow over a little cloud
        // Angles π to 2π make the upper half of each arc.
        pen.line([&](Pt p) { return arcAt(p, {0.5, 0.66}, 0.34, kPi, 2 * kPi); }, 0.05, hexColour(0xf26b6b));
        pen.line([&](Pt p) { return arcAt(p, {0.5, 0.66}, 0.28, kPi, 2 * kPi); }, 0.05, hexColour(0xffc857));
        pen.line([&](Pt p) { return arcAt(p, {0.5, 0.66}, 0.22, kPi, 2 * kPi); }, 0.05, hexColour(0x6cc3f0));
        pen.outlined([&](Pt p) { return cloudAt(p, {0.2, 0.68}, 0.26); }, {1, 1, 1});
        pen.outlined([&](Pt p) { return cloudAt(p, {0.8, 0.68}, 0.26); }, {1, 1, 1});
        break;
    }
}

void drawDoodle(Canvas& c, int n, uint32_t seed) {
    // The ink is chosen by the sticker number, cycling through five.
    const Colour inks[] = {hexColour(0x3a4a8c), hexColour(0x7a3b69), hexColour(0x2f6f6a), hexColour(0x8a4b2a), hexColour(0x4b3f8f)};
    const Colour ink = inks[static_cast<size_t>(n - 1) % std::size(inks)];
    // Each pass rebuilds the whole doodle, so its parts' layers interleave correctly across all
    // parts.
    for (auto pass : {DoodlePen::Pass::Shadow, DoodlePen::Pass::Edge, DoodlePen::Pass::Colour, DoodlePen::Pass::Ink}) {
        DoodlePen pen(c, pass, ink, seed);
        doodle(pen, n);
    }
}

// "stickers/<pack>/<name>.png": the pack and the sticker's number (the pack's icon is its first sticker).
struct StickerPath {
    // The text between "stickers/" and the next slash.
    std::string pack;
    // 1 whenever the name has no leading digits or they read as 0.
    int number = 1;
};

std::optional<StickerPath> stickerPath(std::string_view path) {
    // The path must start with "stickers/" and contain another slash after it. The number is read
    // from the name's leading digits: "stickers/smiley/12.png" gives pack "smiley" and number 12,
    // while "stickers/cats/icon.png" gives 1.
    constexpr std::string_view kStickers = "stickers/";
    if (path.rfind(kStickers, 0) != 0) return std::nullopt;
    path.remove_prefix(kStickers.size());
    const auto slash = path.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    StickerPath sticker{std::string(path.substr(0, slash)), 1};
    int number = 0;
    for (char ch : path.substr(slash + 1)) {
        if (ch < '0' || ch > '9') break;
        number = number * 10 + (ch - '0');
    }
    if (number > 0) sticker.number = number;
    return sticker;
}

} // namespace seed_art_detail

// FNV-1a, then mixed, so paths that differ in one letter still get far-apart pictures.
uint32_t seedArtHash(std::string_view text) {
    // FNV-1a over each byte, then a final xor-shift-multiply mix so that nearby inputs spread
    // across all 32 bits.
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// A sticker path gives 200 pixels, deals and app icons 192, and every other path 384.
int seedArtSide(const std::string& path) {
    namespace art = seed_art_detail;
    // Stickers show at up to 100 points, app icons at less; the scenes fill a tablet feed's 354-point
    // picture, so they are drawn wider than that and never enlarged.
    if (art::stickerPath(path)) return 200;
    if (path.rfind("deals/", 0) == 0 || path.rfind("app/", 0) == 0) return 192;
    return 384;
}

// The canvas uses the given size, not seedArtSide. Every choice comes from the path's hash, so the
// same path always yields the same bytes.
std::string drawSeedArt(const std::string& path, int size) {
    namespace art = seed_art_detail;
    art::Canvas canvas(size);
    const uint32_t hash = seedArtHash(path);
    art::ArtDice dice(hash);
    if (const auto sticker = art::stickerPath(path)) {
        // Packs are matched by substring: a name containing "smil" draws smileys, else one
        // containing "cat" draws cats, and anything else gets doodles.
        if (sticker->pack.find("smil") != std::string::npos)
            art::drawSmiley(canvas, sticker->number);
        else if (sticker->pack.find("cat") != std::string::npos)
            art::drawSpaceCat(canvas, sticker->number);
        else
            art::drawDoodle(canvas, sticker->number, seedArtHash(sticker->pack) + static_cast<uint32_t>(sticker->number));
        return canvas.png();
    }
    if (path.rfind("deals/", 0) == 0 || path.rfind("app/", 0) == 0) {
        // The whole path serves as the name that picks the emblem.
        art::drawAppIcon(canvas, dice, path);
        return canvas.png();
    }
    // The same hash picks the scene and seeds the dice.
    switch (hash % 4) {
    case 0: art::drawHills(canvas, dice); break;
    case 1: art::drawSea(canvas, dice); break;
    case 2: art::drawMountains(canvas, dice); break;
    default: art::drawStillLife(canvas, dice); break;
    }
    return canvas.png();
}

} // namespace velkora::service
