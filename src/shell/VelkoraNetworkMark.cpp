#include "shell/VelkoraNetworkMark.h"

#include <algorithm>

#include "platform/ui/Image.h"

namespace velkora {

void markButtonWithNetwork(ui::Button* button, const char* imageName) {
    constexpr double kMarkSide = 22;
    auto picture = button ? ui::Image::named(imageName) : nullptr;
    const double side = button ? std::min(kMarkSide, button->bounds().height() - 12) : 0;
    if (!picture || side <= 0) return;
    button->setImage(picture->scaledTo({side, side}), ui::ControlStateNormal);
    button->setImageEdgeInsets({0, -4, 0, 4});
    button->setTitleEdgeInsets({0, 4, 0, -4});
}

} // namespace velkora
