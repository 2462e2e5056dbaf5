// The mark of a social network on a button that signs in with it, and the one look every such button
// shares: the network's colour, its mark and its name, so a person tells the two apart at a glance.
#pragma once

#include "platform/ui/Button.h"

namespace velkora {

enum class SocialNetworkButton { Facebook, Twitter };

// Puts the named image, scaled to fit the button's height with room round it, before the button's title;
// mark and title move apart by the same amount so the pair stays centred.
void markButtonWithNetwork(ui::Button* button, const char* imageName);

// The colour a button that connects with the network wears.
ui::Color networkButtonColour(SocialNetworkButton network);

// Dresses a button that connects with a network as every other one is, whatever its interface file gave it:
// the network's colour with rounded corners, white type, the network's mark and its name.
void dressAsNetworkButton(ui::Button* button, SocialNetworkButton network);

} // namespace velkora
