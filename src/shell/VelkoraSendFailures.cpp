/*
 * Turns a request's error into one of five causes, and each cause into the sentence a person
 * reads. failureCauseOf is the one classifier. Each reason function maps the cause onto its own
 * strings and folds the causes it does not tell apart into its refused text.
 * refuseTextTooLongToSend measures a text before sending and reports the excess through
 * tooLongReason and showReasonPopup.
 */
#include "shell/VelkoraSendFailures.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/ui/Label.h"
#include "server/utils/RequestText.h"
#include "server/utils/url_fetcher/VelkoraUrlFetcher.h"
#include "shell/VelkoraDefaultOKPopupView.h"

namespace velkora {

namespace {

std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test comes first, so the subtraction cannot wrap when the tail is longer than the
    // string.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

VelkoraFailureCause failureCauseOf(const foundation::ErrorPtr& error) {
    // Every error in the underlying chain is checked, so a connection failure wrapped inside
    // another error still counts as no network and wins over the outer domain.
    for (auto e = error; e; e = e->underlying)
        if (e->domain == foundation::kUrlConnectionErrorDomain) return VelkoraFailureCause::NoNetwork;
    const std::string domain = error ? error->domain : std::string();
    if (domain == kRequestTooLargeDomain) return VelkoraFailureCause::TooLong;
    // Only the outermost domain is read from here on; any domain with this suffix, such as
    // "USER_NOT_FOUND", counts as gone.
    if (endsWith(domain, "_NOT_FOUND")) return VelkoraFailureCause::NotFound;
    // The service's own refusals of what was sent: another try sends the same and is refused the same.
    if (domain == "BAD_REQUEST" || domain == "NOT_ALLOWED" || domain == "PACK_NOT_FREE")
        return VelkoraFailureCause::Refused;
    // Anything else (a fault of the service, a status on the way, a reply that is not the service's) may
    // pass once the service is well again.
    return VelkoraFailureCause::ServiceTrouble;
}

bool failureMayPassLater(VelkoraFailureCause cause) {
    return cause == VelkoraFailureCause::NoNetwork || cause == VelkoraFailureCause::ServiceTrouble;
}

std::string unsentTextReason(const foundation::ErrorPtr& error) {
    switch (failureCauseOf(error)) {
    case VelkoraFailureCause::NoNetwork:
        return text("velkora_text_unsent_no_network_message");
    case VelkoraFailureCause::ServiceTrouble:
        return text("velkora_text_unsent_service_message");
    case VelkoraFailureCause::TooLong:
        return text("velkora_text_unsent_too_long_message");
    case VelkoraFailureCause::NotFound:
        return text("velkora_text_unsent_not_found_message");
    case VelkoraFailureCause::Refused:
        break;
    }
    // Refused, and any value outside the listed causes, ends here.
    return text("velkora_text_unsent_refused_message");
}

std::string notLoadedReason(const foundation::ErrorPtr& error, bool again) {
    switch (failureCauseOf(error)) {
    case VelkoraFailureCause::NoNetwork:
        // `again` changes the wording only for the two causes that may pass later; a not-found or
        // refused load reads the same either way.
        return text(again ? "velkora_text_no_network_message" : "velkora_text_not_loaded_no_network_message");
    case VelkoraFailureCause::ServiceTrouble:
        return text(again ? "velkora_text_not_loaded_service_again_message"
                          : "velkora_text_not_loaded_service_message");
    case VelkoraFailureCause::NotFound:
        return text("velkora_text_not_loaded_not_found_message");
    case VelkoraFailureCause::TooLong:
    case VelkoraFailureCause::Refused:
        break;
    }
    return text("velkora_text_not_loaded_refused_message");
}

std::string pictureNotChangedReason(const foundation::ErrorPtr& error) {
    switch (failureCauseOf(error)) {
    case VelkoraFailureCause::NoNetwork:
        return text("velkora_text_picture_not_changed_no_network_message");
    case VelkoraFailureCause::ServiceTrouble:
        return text("velkora_text_picture_not_changed_service_message");
    case VelkoraFailureCause::TooLong:
    case VelkoraFailureCause::NotFound:
    case VelkoraFailureCause::Refused:
        break;
    }
    // Only the causes failureMayPassLater accepts get their own sentence; too long, not found and
    // refused share the refused one.
    return text("velkora_text_picture_not_changed_refused_message");
}

std::string pictureNotChangedTitle() { return text("velkora_text_picture_not_changed_title"); }

std::string tooLongReason(size_t charactersOver) {
    // One character gets its own sentence; any other count fills the format, so 3 over gives the
    // general text with 3.
    if (charactersOver == 1) return text("velkora_text_message_too_long_by_one_description");
    return foundation::format(text("velkora_text_message_too_long_by_description"), static_cast<int>(charactersOver));
}

void showReasonPopup(ui::View* near, const std::string& title, const std::string& reason) {
    auto popup = VelkoraDefaultOKPopupView::initFromNib(text("velkora_text_ok_button"));
    // When the popup fails to load, nothing is shown and the caller is not told.
    if (!popup) return;
    if (popup->titleLabel()) popup->titleLabel()->setText(title);
    if (popup->messageLable()) {
        popup->messageLable()->setNumberOfLines(0);
        popup->messageLable()->setText(reason);
    }
    popup->showInWindowFor(near);
}

bool refuseTextTooLongToSend(ui::View* near, const std::string& typed) {
    const size_t over = charactersOverFormLimit(typed);
    // 0 means the text fits and the caller may send it.
    if (over == 0) return false;
    showReasonPopup(near, text("velkora_text_message_too_long_title"), tooLongReason(over));
    return true;
}

} // namespace velkora
