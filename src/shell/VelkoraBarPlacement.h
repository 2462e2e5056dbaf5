// Where a kit screen's first line goes beneath a navigation bar of the host's or of the kit's: the bar's
// bottom in the screen's own view, which our navigation controllers place below a shown bar.
#pragma once

#include <optional>

namespace velkora {

namespace ui {
class NavigationController;
class View;
} // namespace ui

// Where `nav`'s bar ends in `view`'s coordinates while the bar shows and the view lies in the bar's
// container: 0 for a view placed right below the bar, more for one that lies under it. Nothing when no bar
// shows, and nothing before the view has its place beside the bar.
std::optional<double> velkoraShownBarBottomInView(ui::NavigationController* nav, const ui::View& view);

} // namespace velkora
