// Comparing pictures of the ui with their references, loosely enough for anti-aliased edges that move a
// little between library versions, strictly enough that shapes and colours may not.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/Image.h"

namespace velkora::testing {

// Pixels that differ by more than `threshold` in some channel, as a share of all pixels (1 when the sizes
// differ).
inline double shareOfPixelsDiffering(const ui::Image& a, const ui::Image& b, int threshold) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return 1;
    long differing = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x) {
            uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > threshold) {
                    ++differing;
                    break;
                }
        }
    return double(differing) / (double(a.pixelWidth()) * a.pixelHeight());
}

// Whether a picture shows what its reference shows.
inline bool looksLike(const ui::Image& shot, const ui::Image& reference) {
    return shareOfPixelsDiffering(shot, reference, 48) < 0.01 && shareOfPixelsDiffering(shot, reference, 160) < 0.002;
}

// The luminance of an opaque 0xAARRGGBB pixel as the contrast guidelines define it.
inline double relativeLuminance(uint32_t argb) {
    auto channel = [](uint32_t v) {
        const double c = double(v & 0xff) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(argb >> 16) + 0.7152 * channel(argb >> 8) + 0.0722 * channel(argb);
}

// How well text of one colour reads on another: 1 (none) to 21 (black on white); 4.5 is the least for text.
inline double contrastRatio(uint32_t a, uint32_t b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour as an opaque 0xAARRGGBB pixel.
inline uint32_t opaquePixel(const ui::Color& c) {
    auto byte = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

} // namespace velkora::testing
