// What a person is told when a text cannot go out, or something asked for does not come: the true cause
// (no connection, a fault of the service, too long, gone, refused) and whether trying again can help.
#pragma once

#include <cstddef>
#include <string>

#include "platform/foundation/Error.h"

namespace velkora {

namespace ui {
class View;
}

enum class VelkoraFailureCause {
    NoNetwork,      // the service could not be reached: may pass once the connection is back
    ServiceTrouble, // the service answered with a fault of its own: may pass later
    TooLong,        // the text is more than the service takes: never passes as it is
    NotFound,       // what it was for is gone: never passes
    Refused,        // the service will not take it: never passes
};

VelkoraFailureCause failureCauseOf(const foundation::ErrorPtr& error);
// Whether sending or asking the same again later can succeed.
bool failureMayPassLater(VelkoraFailureCause cause);

// The sentence for a text that did not go, by its cause; what was written is kept by the caller.
std::string unsentTextReason(const foundation::ErrorPtr& error);
// The sentence for something asked for that did not come; `again` tells that it is asked again by itself.
std::string notLoadedReason(const foundation::ErrorPtr& error, bool again);

// The sentence for a picture of the person's own that did not reach the service: the one shown stays.
std::string pictureNotChangedReason(const foundation::ErrorPtr& error);
std::string pictureNotChangedTitle();

// Says, before anything is sent, by how many characters the text must be shortened.
std::string tooLongReason(size_t charactersOver);
// A dialog with a title and a reason, near the view, that stays until its OK is tapped.
void showReasonPopup(ui::View* near, const std::string& title, const std::string& reason);
// When the text is too long for the service even as a form, says so (with how many characters must go)
// and answers true: nothing is to be sent.
bool refuseTextTooLongToSend(ui::View* near, const std::string& text);

} // namespace velkora
