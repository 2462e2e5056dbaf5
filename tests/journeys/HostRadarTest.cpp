// The radar a host opens when the device already knows where it is: the kit asks who is near as soon as
// the screen shows and pins them, or says why it has nobody to show; never a bare map with the device's
// own pin alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "JourneyFixture.h"
#include "data/VelkoraUsersRepository.h"
#include "people/VelkoraRadarMapViewController.h"
#include "platform/services/Device.h"
#include "platform/services/LocationManager.h"
#include "support/AccountMoves.h"
#include "support/VisibleTexts.h"
#include "velkora/VelkoraUser.h"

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
    // Whether the user is among the people the radar lists or pins (the own pin is not one of them).
    static bool listsOrPins(const VelkoraRadarMapViewController& radar, const std::string& id) {
        if (radar.radarListView() && radar.radarListView()->dataSource())
            for (const auto& user : radar.radarListView()->dataSource()->sortedUsers())
                if (user && user->userId() == id) return true;
        for (const auto& a : radar.radarMapView()->annotations())
            if (auto pin = std::dynamic_pointer_cast<VelkoraUserAnnotation>(a))
                if (pin->velkoraUser() && pin->velkoraUser()->userId() == id) return true;
        return false;
    }
    // The look of the device's own pin, and the name it shows.
    static std::pair<VelkoraUserAnnotationView::Look, std::string> ownPin(const VelkoraRadarMapViewController& radar) {
        const auto& map = *radar.radarMapView();
        auto own = map.userLocation()
                       ? std::dynamic_pointer_cast<VelkoraUserAnnotationView>(map.viewForAnnotation(map.userLocation()))
                       : nullptr;
        if (!own) return {VelkoraUserAnnotationView::Look::None, ""};
        return {own->look(), own->userDetailsLabel() ? own->userDetailsLabel()->text() : ""};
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
    // The name shows once, on the own pin: the person signed in now.
    EXPECT_FALSE(listsOrPins(*radar, nora))
        << "the radar lists the signed-in person as a stranger near them: "
        << ::testing::PrintToString(visibleTexts(*radar->view()));
    EXPECT_EQ(ownPin(*radar), std::make_pair(VelkoraUserAnnotationView::Look::RegisteredFriend, std::string("Nora Newman")))
        << "the own pin still offers the guest's sign-in";
    EXPECT_EQ(userPins(*radar), 1u) << "Felix, still near";
}

// The people near the guest are on their way when the host signs another account in: the guest's answer,
// arriving late, is not the new account's. The radar lists the people near the account now signed in, its own
// pin is that account's (no sign-in offered), and the session's count of people near is that account's.
TEST_F(HostRadar, ALateAnswerForTheAccountThatLeftShowsNothingOfItToTheNewOne) {
    placeDeviceInLisbon();
    placeUser("Felix", 900);
    ASSERT_NO_FATAL_FAILURE(startHost());
    const auto me = [] { return VelkoraServerClientAgent::instance().userId().value_or(""); };
    ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
    const std::string nora = me();
    ASSERT_TRUE(accounts::logOut());
    svc.setUserLocation(kApp, nora, kLisbonLongitude, kLisbonLatitude + 300 / 111194.93);

    // Every answer about who is near the guest is held back until after the sign-in.
    svc.addFault(service::Fault{"getNearbyUsers", service::Fault::Kind::Delay, "", 200, 600, -1});
    Velkora::openRadarWithNavigationController(publicNav(), true);
    loop().advance(1);
    auto radar = std::dynamic_pointer_cast<VelkoraRadarMapViewController>(hostNav().topViewController());
    ASSERT_TRUE(radar);
    ASSERT_TRUE(waitFor([&] { return count("getNearbyUsers") >= 1; })) << "the radar never asked who is near";
    svc.clearFaults();

    bool answered = false;
    VelkoraUser::loginWithEmail("nora@example.org", "secret1",
                                [&](std::shared_ptr<VelkoraUser>, bool ok) { answered = ok; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    ASSERT_EQ(me(), nora);
    svc.releaseDelays();
    for (int i = 0; i < 20; ++i) {
        loop().advance(1);
        settle();
    }
    hostWindow().layoutIfNeeded();
    EXPECT_FALSE(listsOrPins(*radar, nora))
        << "the guest's answer lists the signed-in person as a stranger near them: "
        << ::testing::PrintToString(visibleTexts(*radar->view()));
    EXPECT_EQ(userPins(*radar), 1u) << "Felix, still near";
    EXPECT_EQ(ownPin(*radar), std::make_pair(VelkoraUserAnnotationView::Look::RegisteredFriend, std::string("Nora Newman")))
        << "the own pin still offers the guest's sign-in";
    for (const auto& user : VelkoraUsersRepository::instance().nearbyUsers()) {
        EXPECT_NE(user ? user->userId().value_or("") : "", nora) << "the session counts the signed-in person as near";
    }
}

} // namespace host_radar_test
} // namespace velkora::testing
