// A landscape photo in one colour's shades (the stand-in scene of StandInPhoto.h with a sky of the colour's
// light tint and hills of its deeper shades), as PNG bytes, for the service to serve in tests: each colour
// makes a picture of its own.
#pragma once

#include <string>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "support/StandInPhoto.h"

namespace velkora::testing {

inline std::string picturePng(const std::string& hex, int size) {
    const ui::Color base = ui::Color::fromHex(hex);
    auto shade = [&base](double f) { return ui::Color::rgba(base.r * f, base.g * f, base.b * f); };
    auto tint = [&base](double t) {
        return ui::Color::rgba(base.r + (1 - base.r) * t, base.g + (1 - base.g) * t, base.b + (1 - base.b) * t);
    };
    // The colour's own number moves the sun and the ridges, so two colours never make the same picture.
    unsigned seed = 0;
    for (char c : hex)
        seed = seed * 31 + static_cast<unsigned char>(c);
    const double s = size;
    auto g = ui::GraphicsContext::bitmap({s, s}, 1.0, true);
    paintStandInScene(*g, s, s, tint(0.3), shade(0.62), 0.3 + (seed % 41) / 100.0, (seed % 97) / 15.0);
    auto bytes = g->makeImage()->pngData();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace velkora::testing
