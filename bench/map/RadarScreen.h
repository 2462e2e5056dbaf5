// The radar screen as the radar benches open it: the device in Lisbon, its position allowed and the
// application's radar on, the screen in a phone-sized window, and a reply of the service's people around
// written as the service writes it and read as the protocol reads it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "ScreenHost.h"
#include "data/VelkoraAppData.h"
#include "people/VelkoraRadarMapViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Device.h"
#include "platform/services/LocationManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/VelkoraProtocolWrapper.h"
#include "server/VelkoraReplyParsers.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "session/VelkoraAgentInternal.h"

namespace velkora::bench::radar {

inline constexpr double kLatitude = 38.7223, kLongitude = -9.1393;
inline constexpr double kMetresPerDegree = 111194.93;

// A person of the reply: how far from the device, and where.
struct Placed {
    double distance, latitude, longitude;
};

// A person `north` metres north and `east` metres east of the device (south, west when negative).
inline Placed placedAt(double north, double east) {
    const double cosLatitude = std::cos(kLatitude * M_PI / 180);
    return {std::hypot(north, east), kLatitude + north / kMetresPerDegree,
            kLongitude + east / (kMetresPerDegree * cosLatitude)};
}

// The reply's text as the service writes it: the people nearest first, each with its distance; one in five
// anonymous, one in seven followed.
inline std::string usersReply(std::vector<Placed> placed) {
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.distance < b.distance; });
    std::string text = "{\"users\":[";
    char buffer[1024];
    for (size_t at = 0; at < placed.size(); ++at) {
        const Placed& p = placed[at];
        const int i = static_cast<int>(at);
        if (i) text += ',';
        std::snprintf(buffer, sizeof buffer, "{\"appId\":\"velkora-demo\",\"userId\":\"%08x%08x\",", 0x5eed0000u + i,
                      0x1234567u * static_cast<unsigned>(i + 1));
        text += buffer;
        if (i % 5 != 3) {
            std::snprintf(buffer, sizeof buffer,
                          "\"firstName\":\"Person%d\",\"lastName\":\"Nearby\",\"photoUrl\":\"https://pictures.example/"
                          "u%d.png\",\"city\":\"Lisboa\",\"country\":\"PT\",\"age\":%d,\"gender\":\"%s\",",
                          i, i, 18 + i % 50, i % 2 ? "F" : "M");
            text += buffer;
        }
        std::snprintf(buffer, sizeof buffer,
                      "\"facebookId\":0,\"twitterId\":0,\"location\":{\"longitude\":%.6f,\"latitude\":%.6f,"
                      "\"distance\":%.3f},\"score\":%d,\"coins\":0,\"followers\":%d,\"following\":%d,\"feeds\":%d,"
                      "\"stickerPackIds\":[],%s\"isBlocked\":false,\"isReported\":false}",
                      p.longitude, p.latitude, p.distance, i % 300, i % 40, i % 25, i % 12,
                      i % 7 == 0 ? "\"isFavorite\":true," : "");
        text += buffer;
    }
    return text + "]}";
}

struct Shown {
    std::shared_ptr<VelkoraRadarMapViewController> radar;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ui::Window> window;
};

inline Shown openRadar(const std::shared_ptr<bench::ScreenHost>& host) {
    Shown shown;
    shown.radar = VelkoraRadarMapViewController::initFromNib();
    shown.radar->setFeatureTabDelegate(host);
    shown.nav = ui::NavigationController::create(shown.radar);
    shown.nav->setNavigationBarHidden(true);
    shown.window = ui::Window::createFullScreen();
    shown.window->setRootViewController(shown.nav);
    shown.window->makeKeyAndVisible();
    shown.window->layoutIfNeeded();
    foundation::RunLoop::main().advance(1.0);
    shown.window->layoutIfNeeded();
    return shown;
}

// The reply as the protocol hands it to its caller: read, its users parsed, answered as user objects.
inline foundation::Value answer(const std::string& text) {
    auto parsed = VelkoraProtocolWrapper::create(nullptr)->jsonWorkaround(text);
    if (!parsed) return {};
    const auto users = parseUsers((*parsed)["users"]);
    parsed.reset();
    foundation::Array answer;
    answer.reserve(users.size());
    for (const auto& u : users)
        answer.push_back(foundation::Value::object(u));
    return foundation::Value(std::move(answer));
}

// The test clock lets the map's zoom settle, the pins' pictures come, and the window is laid out.
inline void settle(const Shown& shown) {
    auto& loop = foundation::RunLoop::main();
    for (int i = 0; i < 3; ++i) {
        loop.advance(0.5);
        loop.runOnce(0);
        shown.window->layoutIfNeeded();
    }
}

// The device in Lisbon, its position allowed and known, the application's radar on, and the host handing
// over pictures of `pictureSide` points.
inline void startDevice(double pictureSide) {
    foundation::RunLoop::main().useTestClock();
    VelkoraDynamicFrameworkLoader::setFrameworkPathTemplate(VELKORA_BUILD_FRAMEWORK_TEMPLATE);
    services::Device::instance().update(
        [](services::DeviceProfile& p) { p.privacyAnswers[services::Prompt::Location] = true; });
    services::LocationManager::setFix(services::LocationFix{kLatitude, kLongitude});
    foundation::Dictionary features;
    features.set("features", foundation::Value(foundation::Array{foundation::Value(foundation::Dictionary{
                                 {"id", foundation::Value("radar")}, {"name", foundation::Value("Radar")}})}));
    VelkoraAgentInternal::instance().setAppData(VelkoraAppData::fromReply(foundation::Value(std::move(features))));
    auto located = VelkoraAgentInternal::instance().getNonEmptyLocationManager();
    foundation::RunLoop::main().runUntil([&] { return located && located->location().has_value(); }, 10);
    VelkoraAgentInternal::instance().setImageFetcher(std::make_shared<bench::HostPictures>(pictureSide));
}

} // namespace velkora::bench::radar
