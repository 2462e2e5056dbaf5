// The readable texts of the strings keys the kit shows beyond those its documentation lists. A host that
// ships its own "VelkoraLocalizable" table written from that list would otherwise show these keys raw.
#pragma once

namespace velkora {

// Hands the texts to the bundle as the strings table's fallbacks; the host's table still wins for every key it holds. Repeating it
// changes nothing.
void installVelkoraTextFallbacks();

} // namespace velkora
