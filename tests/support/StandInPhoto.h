// A picture that reads as a photo for tests that send, keep or show photos: a lake under hills at the end of
// the day, its sky deepening upwards, the sun low in a soft glow with its path on the water, far ridges in
// the haze, a near shore with a few firs, and the darker corners a lens gives. Drawn from its colours alone,
// the same every time, so references stay stable. The sun sits in the middle and stays round and whole, so
// a stretch or an off-centre crop shows.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

namespace velkora::testing {

namespace stand_in_detail {

inline ui::Color mix(const ui::Color& a, const ui::Color& b, double t, double alpha = 1) {
    return ui::Color::rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, alpha);
}

inline ui::Color withAlpha(const ui::Color& c, double alpha) {
    return ui::Color::rgba(c.r, c.g, c.b, alpha);
}

// A rolling line across the picture: `base` plus a few gentle waves, in picture units.
inline double ridgeAt(double x, double base, double height, double phase) {
    return base - height * (0.55 * std::sin(x * 5.1 + phase) + 0.3 * std::sin(x * 11.7 + phase * 2.3) +
                            0.15 * std::sin(x * 23.0 + phase * 0.7));
}

// Fills the area under a ridge with a gradient from `top` to `bottom` colour.
inline void fillUnderRidge(ui::GraphicsContext& g, double w, double h, double base, double height, double phase,
                           const ui::Color& top, const ui::Color& bottom) {
    g.saveGState();
    g.beginPath();
    g.moveTo({0, h});
    constexpr int kSteps = 64;
    for (int i = 0; i <= kSteps; ++i) {
        const double x = double(i) / kSteps;
        g.lineTo({x * w, ridgeAt(x, base, height, phase) * h});
    }
    g.lineTo({w, h});
    g.closePath();
    g.clip();
    g.drawLinearGradient({top, bottom}, {0, 1}, {0, (base - height) * h}, {0, h});
    g.restoreGState();
}

// The height of far mountains at `x`: peaks at uneven places and heights, with smaller crags on their sides.
inline double rangeAt(double x, double foot, double phase) {
    double rise = 0;
    for (int i = 0; i < 5; ++i) {
        const double centre = std::fmod(0.1 + i * 0.23 + 0.07 * std::sin(phase * 3 + i * 1.7), 1.1) - 0.05;
        const double height = 0.07 + 0.06 * (0.5 + 0.5 * std::sin(phase * 5 + i * 2.9)), slope = 2.2 + 0.6 * (i % 3);
        rise = std::max(rise, height - std::fabs(x - centre) * height * slope);
    }
    rise += 0.006 * std::sin(x * 97 + phase) + 0.004 * std::sin(x * 211 + phase * 3);
    return foot - std::max(rise, 0.01);
}

// Far mountains, softened by the haze towards their feet; upside down on the water when `mirrored`.
inline void fillRange(ui::GraphicsContext& g, double w, double h, double foot, const ui::Color& peak,
                      const ui::Color& haze, double phase, bool mirrored = false) {
    g.saveGState();
    g.beginPath();
    g.moveTo({0, foot * h});
    constexpr int kSteps = 160;
    for (int i = 0; i <= kSteps; ++i) {
        const double x = double(i) / kSteps, y = rangeAt(x, foot, phase);
        g.lineTo({x * w, (mirrored ? 2 * foot - y : y) * h});
    }
    g.lineTo({w, foot * h});
    g.closePath();
    g.clip();
    if (mirrored)
        g.drawLinearGradient({haze, peak}, {0, 1}, {0, foot * h}, {0, (foot + 0.16) * h});
    else
        g.drawLinearGradient({peak, haze}, {0, 1}, {0, (foot - 0.16) * h}, {0, foot * h});
    g.restoreGState();
}

// A fir: three stacked tiers over a short trunk, `size` tall, standing on `base`.
inline void fir(ui::GraphicsContext& g, double x, double base, double size, const ui::Color& colour) {
    g.setFillColor(colour);
    for (int tier = 0; tier < 3; ++tier) {
        const double top = base - size + tier * size * 0.22, bottom = top + size * 0.48,
                     half = size * (0.16 + tier * 0.06);
        g.beginPath();
        g.moveTo({x, top});
        g.lineTo({x + half, bottom});
        g.lineTo({x - half, bottom});
        g.closePath();
        g.fillPath();
    }
    g.fillRect({x - size * 0.025, base - size * 0.1, size * 0.05, size * 0.1});
}

} // namespace stand_in_detail

// Paints the scene into `g` over (0, 0, width, height): `sky` is the sky's colour overhead, `land` the hills'.
// `sunX` (0 to 1 across) places the sun; `phase` varies the ridges so pictures of one colour differ.
inline void paintStandInScene(ui::GraphicsContext& g, double width, double height, const ui::Color& sky,
                              const ui::Color& land, double sunX = 0.5, double phase = 0.8) {
    using namespace stand_in_detail;
    const double w = width, h = height, side = std::min(w, h);
    const ui::Color white = ui::Color::rgba(1, 1, 1), warm = ui::Color::rgba(1, 0.86, 0.62),
                    night = ui::Color::rgba(0.08, 0.09, 0.16);
    const double horizon = 0.6;
    // The sky: deeper overhead, warm and pale at the horizon.
    g.drawLinearGradient({mix(sky, night, 0.28), sky, mix(sky, warm, 0.55), mix(sky, white, 0.7)}, {0, 0.45, 0.85, 1},
                         {0, 0}, {0, horizon * h});
    // The sun's glow, then the sun, bright at its heart.
    const ui::Point sun{sunX * w, (horizon - 0.22) * h};
    const double r = side * 0.075;
    g.saveGState();
    g.clipToRect({0, 0, w, horizon * h});
    g.drawRadialGradient({withAlpha(warm, 0.75), withAlpha(warm, 0.3), withAlpha(warm, 0)}, {0, 0.35, 1}, sun,
                         side * 0.55);
    g.restoreGState();
    g.saveGState();
    g.beginPath();
    g.addEllipseInRect({sun.x - r, sun.y - r, 2 * r, 2 * r});
    g.clip();
    g.drawRadialGradient({white, ui::Color::rgba(1, 0.97, 0.86), ui::Color::rgba(1, 0.9, 0.7)}, {0, 0.6, 1}, sun, r);
    g.restoreGState();
    // Thin clouds either side of the sun, lit from below.
    for (int i = 0; i < 2; ++i) {
        const double cx = (i == 0 ? 0.2 : 0.8) * w, cy = (0.16 + 0.08 * i) * h;
        for (int puff = 0; puff < 4; ++puff) {
            const double pw = w * (0.22 - puff * 0.03), ph = h * (0.045 - puff * 0.006);
            const double px = cx + (puff - 1.5) * w * 0.05, py = cy - puff % 2 * ph * 0.4;
            g.saveGState();
            g.beginPath();
            g.addEllipseInRect({px - pw / 2, py - ph / 2, pw, ph});
            g.clip();
            g.drawLinearGradient({withAlpha(white, 0.5), withAlpha(warm, 0.65)}, {0, 1}, {0, py - ph / 2},
                                 {0, py + ph / 2});
            g.restoreGState();
        }
    }
    // Far ridges in the haze, then nearer hills in the land's colours.
    const ui::Color haze = mix(sky, white, 0.6);
    fillRange(g, w, h, horizon - 0.02, mix(mix(land, sky, 0.75), white, 0.15), haze, phase + 2.4);
    fillRange(g, w, h, horizon, mix(mix(land, sky, 0.55), night, 0.15), haze, phase);
    fillUnderRidge(g, w, h, horizon + 0.01, 0.035, phase + 1.3, mix(land, haze, 0.5), mix(land, haze, 0.3));
    // The lake: the sky turned over and darker, with the sun's path broken by ripples.
    const double lake = horizon + 0.04, shore = 0.82;
    g.saveGState();
    g.clipToRect({0, lake * h, w, (shore - lake) * h + 1});
    g.drawLinearGradient({mix(sky, white, 0.45), mix(sky, night, 0.35)}, {0, 1}, {0, lake * h}, {0, shore * h});
    g.setAlpha(0.35);
    fillRange(g, w, h, lake, mix(mix(land, sky, 0.55), night, 0.25), withAlpha(mix(sky, white, 0.45), 0), phase, true);
    g.setAlpha(1);
    g.setFillColor(withAlpha(ui::Color::rgba(1, 0.95, 0.8), 0.55));
    for (int i = 0; i < 9; ++i) {
        const double y = lake + (shore - lake) * (i + 0.5) / 9.5, spread = r * (0.6 + i * 0.22) * (i % 2 ? 0.7 : 1.0);
        g.fillEllipseInRect({sun.x - spread, y * h, 2 * spread, std::max(1.0, h * 0.006)});
    }
    g.setFillColor(withAlpha(white, 0.12));
    for (int i = 0; i < 6; ++i) {
        const double y = lake + (shore - lake) * (i + 0.3) / 6.0, x = std::fmod(0.13 + i * 0.37 + phase * 0.1, 1.0);
        g.fillEllipseInRect({x * w, y * h, w * 0.12, std::max(1.0, h * 0.004)});
    }
    g.restoreGState();
    // The near shore with its firs, darker towards the foot of the picture.
    const ui::Color shoreTop = mix(land, warm, 0.12), shoreFoot = mix(land, night, 0.45);
    fillUnderRidge(g, w, h, shore, 0.03, phase + 2.1, shoreTop, shoreFoot);
    const ui::Color firs = mix(land, night, 0.6);
    const double spots[] = {0.06, 0.11, 0.17, 0.83, 0.9, 0.95};
    for (size_t i = 0; i < std::size(spots); ++i) {
        const double x = spots[i], base = ridgeAt(x, shore, 0.03, phase + 2.1) + 0.02;
        fir(g, x * w, base * h, h * (0.14 + 0.05 * ((i * 7) % 3)), firs);
    }
    // The lens: corners a little darker than the middle.
    g.drawRadialGradient({ui::Color::rgba(0, 0, 0, 0), ui::Color::rgba(0, 0, 0, 0), ui::Color::rgba(0, 0, 0, 0.22)},
                         {0, 0.6, 1}, {w / 2, h / 2}, std::hypot(w, h) / 2);
}

inline std::shared_ptr<ui::Image> standInPhoto(double width, double height, const std::string& sky,
                                               const std::string& hill = "#5B6B3A") {
    auto g = ui::GraphicsContext::bitmap({width, height}, 1.0, true);
    paintStandInScene(*g, width, height, ui::Color::fromHex(sky), ui::Color::fromHex(hill));
    return g->makeImage();
}

} // namespace velkora::testing
