/*
 * Reads a numeric store id out of a rating address and opens the store's review page for it.
 * getAppIdFromUrl uses storeIdStart to find where the digits begin, then checks how many there are
 * and how large they get. rateApp builds the page with reviewUrl and opens it only when the
 * application says it can.
 */
#include "shell/VelkoraRateUsUtility.h"

#include <limits>

#include "platform/foundation/Log.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/ui/Application.h"

namespace velkora {

namespace {
constexpr size_t kLeastIdDigits = 6;
} // namespace

size_t VelkoraRateUsUtility::storeIdStart(std::string_view url) {
    constexpr std::string_view kMark = "/id";
    // Searching again from one past each hit skips a "/id" that no digit follows. In "/idx/id12"
    // the first mark is followed by 'x', so the start is the '1'; a "/id" at the very end fails
    // the bound check.
    for (size_t at = url.find(kMark); at != std::string_view::npos; at = url.find(kMark, at + 1)) {
        const size_t start = at + kMark.size();
        if (start < url.size() && url[start] >= '0' && url[start] <= '9') return start;
    }
    return std::string_view::npos;
}

int32_t VelkoraRateUsUtility::getAppIdFromUrl(const std::string& url) {
    const size_t start = storeIdStart(url);
    if (start == std::string::npos) {
        foundation::Log::line("Velkora - Unknown idRange. cannot find appId for %@", url);
        return 0;
    }
    size_t digits = 0;
    int64_t id = 0;
    bool tooLarge = false;
    for (size_t i = start; i < url.size() && url[i] >= '0' && url[i] <= '9'; ++i, ++digits) {
        id = id * 10 + (url[i] - '0');
        // The sum is checked after every digit. Example: "/id2147483648" passes the 32-bit limit
        // at its tenth digit, so tooLarge is set and, after the digit-count check, 0 is returned.
        if (id > std::numeric_limits<int32_t>::max()) {
            tooLarge = true;
            id = 0; // keeps counting the digits without overflowing
        }
    }
    // The count is checked before the size, so a short run is reported as too small.
    if (digits < kLeastIdDigits) {
        foundation::Log::line("Velkora - id is too small. Cannot find appId for %@", url);
        return 0;
    }
    // A store id beyond 32 bits cannot be answered; cutting it would open another application's page.
    if (tooLarge) {
        foundation::Log::line("Velkora - id is too large. Cannot find appId for %@", url);
        return 0;
    }
    return static_cast<int32_t>(id);
}

std::string VelkoraRateUsUtility::reviewUrl(int32_t appId) {
    return services::OutsideEndpoints::url(services::OutsideEndpoints::Service::Store,
                                           foundation::format("app/id%d?action=write-review", appId));
}

void VelkoraRateUsUtility::rateApp(int32_t appId, ui::ViewController* /*viewController*/) {
    if (appId <= 0) return; // no store id is negative
    auto& application = ui::Application::instance();
    const std::string url = reviewUrl(appId);
    if (!application.canOpenURL(url)) {
        foundation::Log::line("Velkora - Accessing the iTunes App Store is not supported on the iOS simulator. Please "
                              "check on the device.");
        return;
    }
    application.openURL(url);
}

} // namespace velkora
