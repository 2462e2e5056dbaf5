// The seed's finished-looking pictures: calm scenes for the feed, the chat rooms and the deals, and sticker
// art that shows what each pack's name promises. Everything is drawn from the path alone, in proportion
// to the size, so the same path gives the same picture at any size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkora::service {

// A square PNG of `size` pixels for a picture path that names no person: a sticker ("stickers/<pack>/<n>.png",
// the pack's "icon.png" is its first sticker) on a transparent ground, an app's icon under "deals/" or
// "app/", else a scene (a landscape, a sea, mountains at dusk or a still life).
std::string drawSeedArt(const std::string& path, int size);

// The number a picture's path draws its choices from: the same path always gives the same picture.
uint32_t seedArtHash(std::string_view text);

// The side, in pixels, of a large seeded picture at `path`; its small copy is half of it.
int seedArtSide(const std::string& path);

} // namespace velkora::service
