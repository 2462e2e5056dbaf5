/*
 * Builds the ad network's request address and reads what comes back: the first link in the
 * returned page, whether a link leads to the store, the numeric application id in a store link,
 * and an icon address rewritten to one fixed size. No state is kept between calls; each parsing
 * method logs why it failed and returns an empty optional.
 */
#include "ads/VelkoraAdNetwork.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/ui/Utf16.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraRateUsUtility.h"

namespace velkora {

using foundation::Log;
using services::OutsideEndpoints;

// package_name joins prefix and id with nothing between (prefix "" and id "123" give "123"); the
// last pair uses the agent's key as the parameter name and its SHA1 as the value, each empty when
// absent.
std::string VelkoraAdNetwork::adRequestUrl(std::string_view packagePrefix, std::string_view size,
                                           const std::string& appId) {
    auto& agent = VelkoraAgentInternal::instance();
    std::string query = foundation::format("sdk_key=%@&package_name=%@&format=html&size=%@&platform=ios&%@=%@",
                                           std::string(kSdkKey), std::string(packagePrefix) + appId, std::string(size),
                                           agent.uuidKey().value_or(""), agent.uuidSHA1().value_or(""));
    return OutsideEndpoints::url(OutsideEndpoints::Service::AdNetwork, "ad") + "?" + query;
}

std::optional<std::string> VelkoraAdNetwork::parseAdUrl(std::string_view html, std::string_view what) {
    if (ui::utf16::length(html) < kShortestPage) {
        Log::line("Velkora - %@ response string is empty or two short", std::string(what));
        return std::nullopt;
    }
    constexpr std::string_view kOpening = "href=\"";
    // Only the first href counts: for two links, x then y, the result is x, cut at the next double
    // quote.
    size_t start = html.find(kOpening);
    if (start == std::string_view::npos) {
        Log::line("Velkora - %@ response parsing error - cannot find href attribute", std::string(what));
        return std::nullopt;
    }
    start += kOpening.size();
    size_t end = html.find('"', start);
    if (end == std::string_view::npos) {
        Log::line("Velkora - %@ response parsing error - cannot find href attribute end", std::string(what));
        return std::nullopt;
    }
    return std::string(html.substr(start, end - start));
}

bool VelkoraAdNetwork::isStoreAddress(std::string_view url) {
    // Only the scheme is tested, and by substring, so an https address is not a store address
    // here.
    return foundation::urlScheme(url).find("itms") != std::string::npos;
}

std::optional<std::string> VelkoraAdNetwork::extractAppId(std::string_view url) {
    if (url.empty()) {
        Log::line("Velkora - Erroneous App URL received: %@", std::string(url));
        return std::nullopt;
    }
    // The application's name may itself hold "/id" ("/app/idle-farm/id123456789"): the id's mark is the
    // first one a digit follows.
    size_t start = VelkoraRateUsUtility::storeIdStart(url);
    if (start == std::string_view::npos) {
        // For "...?id=123&x=1" the digits start four characters past the mark and the loop below
        // stops at "&", giving "123".
        const size_t at = url.find("?id=");
        if (at != std::string_view::npos) start = at + 4;
    }
    if (start == std::string_view::npos) {
        Log::line("Velkora - App URL parsing error - cannot find App Id");
        return std::nullopt;
    }
    // Only digits are taken; after "?id=" with none, the result is an empty string rather than
    // nullopt.
    size_t end = start;
    while (end < url.size() && url[end] >= '0' && url[end] <= '9')
        ++end;
    return std::string(url.substr(start, end - start));
}

std::string VelkoraAdNetwork::fixImageUrlSize(std::string_view url) {
    size_t at = std::string_view::npos;
    // Extensions are tried in this order, the first found winning at its last occurrence:
    // "a.png/b.jpg" is cut at ".png", and "icon.jpg" becomes "icon.114x114-75.png".
    for (std::string_view extension : {".png", ".jpg", ".jpeg"}) {
        at = url.rfind(extension);
        if (at != std::string_view::npos) break;
    }
    if (at == std::string_view::npos) return std::string(url);
    return foundation::format("%@.114x114-75.png", std::string(url.substr(0, at)));
}

} // namespace velkora
