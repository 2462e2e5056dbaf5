/*
 * Finds where a shown navigation bar ends in a view's coordinates, so content can start below it.
 */
#include "shell/VelkoraBarPlacement.h"

#include <algorithm>

#include "platform/ui/NavigationController.h"

namespace velkora {

std::optional<double> velkoraShownBarBottomInView(ui::NavigationController* nav, const ui::View& view) {
    if (!nav || nav->isNavigationBarHidden()) return std::nullopt;
    const auto& bar = nav->navigationBar();
    if (!bar || bar->isHidden() || !bar->superview() || !view.isDescendantOfView(bar->superview())) return std::nullopt;
    // A bar lying wholly above the view ends at zero or less there, which is clamped to 0.
    return std::max(0.0, bar->convertRectToView(bar->bounds(), &view).maxY());
}

} // namespace velkora
