/*
 * Gives every social-network sign-in button the same look: dressAsNetworkButton drops the
 * interface file's background images, fills the button with the network's colour, rounds and clips
 * it, sets a white localized title, then calls markButtonWithNetwork to put the scaled icon before
 * that title.
 */
#include "shell/VelkoraNetworkMark.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"

namespace velkora {

void markButtonWithNetwork(ui::Button* button, const char* imageName) {
    constexpr double kMarkSide = 22;
    auto picture = button ? ui::Image::named(imageName) : nullptr;
    // The mark is 22 points or the height less 12, whichever is smaller: a 30-point button gets
    // 18, while a button 12 points tall or less, a null button or a missing image gets none.
    const double side = button ? std::min(kMarkSide, button->bounds().height() - 12) : 0;
    if (!picture || side <= 0) return;
    button->setImage(picture->scaledTo({side, side}), ui::ControlStateNormal);
    // Opposite insets of 4 open 8 points between mark and title and keep the pair centred.
    button->setImageEdgeInsets({0, -4, 0, 4});
    button->setTitleEdgeInsets({0, 4, 0, -4});
}

ui::Color networkButtonColour(SocialNetworkButton network) {
    return ui::Color::fromHex(network == SocialNetworkButton::Facebook ? "#3B5998" : "#1A8CD8");
}

void dressAsNetworkButton(ui::Button* button, SocialNetworkButton network) {
    if (!button) return;
    constexpr double kCornerRadius = 6;
    const bool facebook = network == SocialNetworkButton::Facebook;
    // A background image would hide the colour set below, so each of these states loses its own.
    for (unsigned state : {ui::ControlStateNormal, ui::ControlStateHighlighted, ui::ControlStateSelected,
                           ui::ControlStateDisabled})
        if (button->backgroundImageForState(state)) button->setBackgroundImage(nullptr, state);
    button->setBackgroundColor(networkButtonColour(network));
    button->layer().setCornerRadius(kCornerRadius);
    button->setClipsToBounds(true);
    button->setTitleColor(ui::Color::whiteColor(), ui::ControlStateNormal);
    button->setTitle(foundation::Bundle::main().localizedString(facebook ? "velkora_text_facebook_title"
                                                                         : "velkora_text_twitter_title"),
                     ui::ControlStateNormal);
    markButtonWithNetwork(button, facebook ? "VelImg_FacebookIcon.png" : "VelImg_TwitterIcon.png");
}

} // namespace velkora
