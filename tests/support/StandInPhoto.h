// A picture that reads as a photo (a sky, the sun, a hill along its foot) for tests that send, keep or show
// photos: the sun sits in the middle and stays round and whole, so a stretch or an off-centre crop shows.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

namespace velkora::testing {

inline std::shared_ptr<ui::Image> standInPhoto(double width, double height, const std::string& sky,
                                               const std::string& hill = "#5B6B3A") {
    auto g = ui::GraphicsContext::bitmap({width, height}, 1.0, true);
    g->setFillColor(ui::Color::fromHex(sky));
    g->fillRect({0, 0, width, height});
    const double sun = std::min(width, height) * 0.3;
    g->setFillColor(ui::Color::white(1, 0.85));
    g->fillEllipseInRect({(width - sun) / 2, height * 0.2, sun, sun});
    g->setFillColor(ui::Color::fromHex(hill));
    g->fillEllipseInRect({-width / 2, height * 0.65, width * 2, height});
    return g->makeImage();
}

} // namespace velkora::testing
