// The leaderboard's maker (feature 102), the question-suggestion form's, and the feed's kit actions,
// registered with the screen registry at start-up.
#pragma once

#include "platform/foundation/Error.h"

namespace velkora {

namespace ui {
class View;
}

void registerLeaderboardScreens();

// Tells the person that a request of these screens failed, in the key window (else `fallback`): the
// service's own words when it gave some, else its cause (no network, the service's trouble, too long, gone,
// refused), as a load that did not come or as something `sent` that did not go.
void showLeaderboardFailureNotice(const foundation::ErrorPtr& error, ui::View* fallback, bool sent = false);

} // namespace velkora
