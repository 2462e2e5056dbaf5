// A count that stands beside its icon (likes beside the heart, comments beside the bubble) is written and
// spaced by one rule wherever it stands: the feed's rows, a topic's header, the chat rooms' list and the
// controls hosts place in their own screens.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Button.h"

namespace velkora {

// The like and comment buttons: the icon alone says "none yet"; a count below zero (an unlike answered before its like was counted) is
// never written.
inline std::string countBesideIcon(int32_t count) {
    return count > 0 ? std::to_string(count) : std::string();
}

// A count written as a number even at zero (the chat rooms' list and a topic's header say "0"), never below
// it.
inline std::string countWritten(int32_t count) { return std::to_string(count > 0 ? count : 0); }

// The room between an icon and its count.
constexpr double kCountBesideIconGap = 5;

// Puts the gap between the button's icon and its title wherever the pair stands in the button: the count
// moves off a pair held at the start, the icon off a pair held at the end, each half way off a centred pair,
// so the pair keeps its place and the count never runs past the button's edge.
inline void spaceCountFromIcon(ui::Button& button) {
    double titleShift = kCountBesideIconGap;
    switch (button.contentHorizontalAlignment()) {
    case ui::ContentHorizontalAlignment::Left: break;
    case ui::ContentHorizontalAlignment::Right: titleShift = 0; break;
    default: titleShift = kCountBesideIconGap / 2; break;
    }
    const double imageShift = kCountBesideIconGap - titleShift;
    button.setTitleEdgeInsets({0, titleShift, 0, -titleShift});
    button.setImageEdgeInsets({0, -imageShift, 0, imageShift});
}

} // namespace velkora
