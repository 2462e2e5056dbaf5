// The radar a host opens when the device already knows where it is: the kit asks who is near as soon as
// the screen shows and pins them, or says why it has nobody to show; never a bare map with the device's
// own pin alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "JourneyFixture.h"
#include "people/VelkoraRadarMapViewController.h"
#include "platform/services/Device.h"
#include "platform/services/LocationManager.h"
#include "support/AccountMoves.h"
#include "support/VisibleTexts.h"

namespace velkora::testing {
namespace host_radar_test {

constexpr double kLisbonLatitude = 38.7223;
constexpr double kLisbonLongitude = -9.1393;

using Reason = VelkoraRadarMapViewController::EmptyReason;

class HostRadar : public JourneyTest {
protected:
    void TearDown() override {
        services::LocationManager::resetForTests();
        JourneyTest::TearDown();
    }
    // The device allowed its location and has a fix in Lisbon before the kit starts.
    static void placeDeviceInLisbon() {
        services::Device::instance().update(
            [](services::DeviceProfile& p) { p.privacyAnswers[services::Prompt::Location] = true; });
        services::LocationManager::setFix(services::LocationFix{kLisbonLatitude, kLisbonLongitude});
    }
    // A user of the service `metres` north of Lisbon.
    std::string placeUser(const std::string& first, double metres) {
        service::UserFields f;
        f.firstName = first;
        f.lastName = "Near";
        f.latitude = kLisbonLatitude + metres / 111194.93;
        f.longitude = kLisbonLongitude;
        f.located = true;
        return svc.createUser(kApp, f);
    }
    // Opened by the host as the demo's host does: a look at the screen as soon as the service has answered,
    // before the map's opening move has ended on the clock.
    std::shared_ptr<VelkoraRadarMapViewController> openRadar() {
        Velkora::openRadarWithNavigationController(publicNav(), true);
        EXPECT_TRUE(settle());
        auto radar = std::dynamic_pointer_cast<VelkoraRadarMapViewController>(hostNav().topViewController());
        if (!radar) return nullptr;
        EXPECT_TRUE(waitFor([&] { return radar->nearbyUsersWereFetched() || radar->emptyReason() != Reason::None; }));
        EXPECT_TRUE(settle());
        hostWindow().layoutIfNeeded();
        return radar;
    }
    static size_t userPins(const VelkoraRadarMapViewController& radar) {
        size_t n = 0;
        for (const auto& a : radar.radarMapView()->annotations())
            n += std::dynamic_pointer_cast<VelkoraUserAnnotation>(a) != nullptr;
        return n;
    }
};

// The demo's order: the fix is known before the host starts the kit and opens the radar.
TEST_F(HostRadar, AFixKnownBeforeTheRadarOpensAsksWhoIsNearAndPinsThem) {
    placeDeviceInLisbon();
    placeUser("Nora", 300);
    placeUser("Felix", 900);
    ASSERT_NO_FATAL_FAILURE(startHost());
    svc.clearRequests();
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    EXPECT_GE(count("getNearbyUsers"), 1u) << "the radar never asked who is near";
    EXPECT_TRUE(radar->nearbyUsersWereFetched());
    EXPECT_EQ(userPins(*radar), 2u);
    EXPECT_TRUE(showsText(*radar->view(), "Nora")) << ::testing::PrintToString(visibleTexts(*radar->view()));
    EXPECT_FALSE(radar->emptyStateView()->isShowingMessage());
}

// With nobody near, the card says so: the screen never stays a bare map saying nothing.
TEST_F(HostRadar, AFixKnownBeforeTheRadarOpensWithNobodyNearSaysSo) {
    placeDeviceInLisbon();
    ASSERT_NO_FATAL_FAILURE(startHost());
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    EXPECT_EQ(radar->emptyReason(), Reason::NobodyNear);
    ASSERT_TRUE(radar->emptyStateView());
    EXPECT_TRUE(radar->emptyStateView()->isShowingMessage());
    EXPECT_TRUE(showsText(*radar->view(), "Nobody near you uses this app yet. Find friends to follow with the button below."))
        << ::testing::PrintToString(visibleTexts(*radar->view()));
}

// The radar is open while the host signs in: the person signed in is not listed as someone near them, and
// the people around are those the account now on the device sees.
TEST_F(HostRadar, SigningInWhileTheRadarIsOpenDoesNotListOneselfNearby) {
    placeDeviceInLisbon();
    placeUser("Felix", 900);
    ASSERT_NO_FATAL_FAILURE(startHost());
    const auto me = [] { return VelkoraServerClientAgent::instance().userId().value_or(""); };
    const std::string guest = me();
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    const std::string nora = me();
    ASSERT_TRUE(accounts::logOut());
    ASSERT_EQ(me(), guest);
    svc.setUserLocation(kApp, nora, kLisbonLongitude, kLisbonLatitude + 300 / 111194.93);

    auto radar = openRadar();
    ASSERT_TRUE(radar);
    loop().advance(2);
    ASSERT_TRUE(showsText(*radar->view(), "Nora Newman")) << ::testing::PrintToString(visibleTexts(*radar->view()));
    ASSERT_EQ(userPins(*radar), 2u);

    ASSERT_TRUE(accounts::logIn("nora@example.org"));
    ASSERT_EQ(me(), nora);
    for (int i = 0; i < 30; ++i) {
        loop().advance(1);
        settle();
    }
    hostWindow().layoutIfNeeded();
    EXPECT_FALSE(showsText(*radar->view(), "Nora Newman"))
        << "the radar lists the signed-in person as a stranger near them: "
        << ::testing::PrintToString(visibleTexts(*radar->view()));
    EXPECT_EQ(userPins(*radar), 1u) << "Felix, still near";
}

} // namespace host_radar_test
} // namespace velkora::testing
