// The mark of a social network on a button that signs in with it: rows of "Connect" buttons read alike,
// and the mark is what tells a person which network each one is for.
#pragma once

#include "platform/ui/Button.h"

namespace velkora {

// Puts the named image, scaled to fit the button's height with room round it, before the button's title;
// mark and title move apart by the same amount so the pair stays centred.
void markButtonWithNetwork(ui::Button* button, const char* imageName);

} // namespace velkora
