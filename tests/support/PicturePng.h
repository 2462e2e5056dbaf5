// A calm landscape in one colour's shades (a sky of its light tint, a pale sun, two hills of its deeper
// shades), as PNG bytes, for the service to serve in tests: each colour makes a picture of its own.
#pragma once

#include <string>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

namespace velkora::testing {

inline std::string picturePng(const std::string& hex, int size) {
    const ui::Color base = ui::Color::fromHex(hex);
    auto shade = [&base](double f) { return ui::Color::rgba(base.r * f, base.g * f, base.b * f); };
    auto tint = [&base](double t) {
        return ui::Color::rgba(base.r + (1 - base.r) * t, base.g + (1 - base.g) * t, base.b + (1 - base.b) * t);
    };
    const double s = size;
    auto g = ui::GraphicsContext::bitmap({s, s}, 1.0, true);
    g->drawLinearGradient({tint(0.55), tint(0.2)}, {0, 1}, {0, 0}, {0, s * 0.7});
    g->setFillColor(ui::Color::white(1, 0.8));
    g->fillEllipseInRect({s * 0.6, s * 0.2, s * 0.18, s * 0.18});
    for (auto [top, factor] : {std::pair{0.58, 0.85}, std::pair{0.7, 0.68}}) {
        g->setFillColor(shade(factor));
        g->beginPath();
        g->moveTo({0, s * top});
        g->curveTo({s * 0.3, s * (top - 0.12)}, {s * 0.6, s * (top + 0.1)}, {s, s * (top - 0.04)});
        g->lineTo({s, s});
        g->lineTo({0, s});
        g->closePath();
        g->fillPath();
    }
    auto bytes = g->makeImage()->pngData();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace velkora::testing
