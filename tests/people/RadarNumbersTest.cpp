// The radar's numbers and rules: the span from the nearest users, Mercator pixels and zoom levels, the
// zoom guard pulling a pinch back to level 10 once, the position check, pins that move or stay, the list
// holding each user once nearest first, and the follow overlay offered once.
#include <cstdio>
#include <map>

#include "RadarFixture.h"
#include "data/VelkoraUserInfo.h"
#include "people/VelkoraMapZoomLevel.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/UiNotifications.h"

namespace radar_numbers_test {

using namespace velkora;
using namespace velkora::testing;
using foundation::Value;

namespace {

// The device's fix in the tests that place it, and the point every at() user is measured north
// from.
const ui::MapCoordinate kLisbon{kLisbonLatitude, kLisbonLongitude};

// Builds a user in memory, without the service, for feeding the list or gotNearbyUsers directly.
// Its distance is taken as given. Unless `where` is passed, its place is `distance` metres due
// north of Lisbon, so distance and pin agree. With `where`, the two are independent.
VelkoraUserPtr at(const std::string& id, double distance, std::optional<ui::MapCoordinate> where = std::nullopt,
                  const std::string& first = "Person") {
    auto u = std::make_shared<VelkoraUserInternal>();
    u->setUserId(id);
    u->setAppId(std::string("A"));
    u->setFirstName(first);
    u->setLastName(std::string("X"));
    auto location = std::make_shared<VelkoraLocation>();
    location->setDistance(distance);
    // For example, a distance of 300 gives latitude 38.7223 + 300 / 111194.93, about 38.7250, at
    // Lisbon's longitude.
    const auto c = where.value_or(ui::MapCoordinate{kLisbonLatitude + distance * kDegreesPerMetre, kLisbonLongitude});
    location->setLatitude(c.latitude);
    location->setLongitude(c.longitude);
    u->setLocation(location);
    return u;
}

// Wraps the users as an array of object values, the shape gotNearbyUsers is handed in these tests
// in place of a service reply.
Value reply(const std::vector<VelkoraUserPtr>& users) {
    foundation::Array array;
    for (const auto& u : users)
        array.push_back(Value::object(u));
    return Value(std::move(array));
}

// A user without an id reads as "?", so the comparison still lines up position by position instead
// of failing on a missing value.
std::vector<std::string> idsOf(const std::vector<VelkoraUserPtr>& users) {
    std::vector<std::string> ids;
    for (const auto& u : users)
        ids.push_back(u->userId().value_or("?"));
    return ids;
}

// Degrees to Mercator pixels and back must round-trip within 1e-5 of longitude and 1e-4 of
// latitude, including near the antimeridian and at ±80 degrees of latitude.
TEST(RadarMercator, PixelsAndDegreesRoundTripAndLevelsReadBack) {
    for (double longitude : {-179.9, -9.1393, 0.0, 34.7818, 179.9})
        EXPECT_NEAR(mapzoom::pixelSpaceXToLongitude(mapzoom::longitudeToPixelSpaceX(longitude)), longitude, 1e-5);
    for (double latitude : {-80.0, -33.9, 0.0, 38.7223, 59.9139, 80.0})
        EXPECT_NEAR(mapzoom::pixelSpaceYToLatitude(mapzoom::latitudeToPixelSpaceY(latitude)), latitude, 1e-4);
    // Longitude 0 and latitude 0 both land exactly on kMercatorOffset.
    EXPECT_EQ(mapzoom::longitudeToPixelSpaceX(0), mapzoom::kMercatorOffset);
    EXPECT_EQ(mapzoom::latitudeToPixelSpaceY(0), mapzoom::kMercatorOffset);

    // A bare map view of the given size, with no radar around it, so only the mapzoom helpers act
    // on it.
    auto map = ui::MapView::create({0, 0, 320, 484});
    for (unsigned level : {8u, 10u, 15u}) {
        mapzoom::setCenterCoordinate(*map, kLisbon, level, false);
        EXPECT_NEAR(mapzoom::getZoomLevel(*map), level, 0.01) << level;
    }
    // Level 40 is asked for, but the level read back is at most 28.
    mapzoom::setCenterCoordinate(*map, kLisbon, 40, false);
    EXPECT_LE(mapzoom::getZoomLevel(*map), 28.001) << "limited to 28";
}

class RadarNumbersTest : public RadarTest {};

// The span is derived from the list's users. With none it is 50,000 m. With users at 300 and 900 m
// it is 1.3 × 900 = 1,170. One user at 100 m gives 130, raised to the 1,000 floor. With five
// users, the fourth nearest at 1,000,000 m gives 1,300,000, cut to the 500,000 ceiling.
TEST_F(RadarNumbersTest, TheSpanComesFromTheFourthNearestUserWithinItsBounds) {
    startRadar(std::nullopt);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    // Users go straight into the list's data source, with no reply and no request, so the span
    // depends only on them.
    auto& source = *radar->radarListView()->dataSource();
    EXPECT_EQ(radar->findOptimalSpanInMeters(), 50000);
    source.addUsers({at("a", 300), at("b", 900)});
    EXPECT_EQ(radar->findOptimalSpanInMeters(), 1170);
    // Metres become degrees at 100,000 m per degree here: 1,170 m gives 0.0117 on both axes.
    const auto span = VelkoraRadarMapViewController::createMapRegionSpan(1170);
    EXPECT_DOUBLE_EQ(span.latitudeDelta, 0.0117);
    EXPECT_DOUBLE_EQ(span.longitudeDelta, 0.0117);
    // Each openRadar call makes a new radar whose list starts without the earlier users. Otherwise
    // users a and b would make this span 1,170, not 1,000.
    auto one = openRadar();
    one->radarListView()->dataSource()->addUsers({at("c", 100)});
    EXPECT_EQ(one->findOptimalSpanInMeters(), 1000);
    auto far = openRadar();
    far->radarListView()->dataSource()->addUsers(
        {at("d", 10), at("e", 20), at("f", 30), at("g", 1000000), at("h", 2000000)});
    EXPECT_EQ(far->findOptimalSpanInMeters(), 500000);
}

// Two replies overlap. u2 is at 400 m in the first and 50 m in the second. The newer copy wins: u2
// is held once, at 50 m.
TEST_F(RadarNumbersTest, TheListHoldsEachUserOnceNearestFirstTiesByIdAndTheUnplacedLast) {
    startRadar(std::nullopt);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    // A user whose location is then removed has no distance at all and must sort after every
    // placed user.
    auto unplaced = at("a0", 0);
    unplaced->setLocation(nullptr);
    auto blocked = at("zz", 5);
    // Blocked by the current user: kept out of the sorted list and given no pin.
    blocked->setIsBlockedByCurrentUser(true);
    auto anonymous = at("anon", 50, std::nullopt, "");
    anonymous->setLastName(std::string());
    radar->gotNearbyUsers(reply({at("u2", 400), at("u1", 400), unplaced, blocked, anonymous}));
    radar->gotNearbyUsers(reply({at("u3", 100), at("u2", 50)}));
    auto& source = *radar->radarListView()->dataSource();
    // Sorted by distance: anon at 50 m ties with u2's newer 50 m and goes first by id, then u3 at
    // 100 m and u1 at 400 m. The unplaced a0 comes last. zz is absent.
    EXPECT_EQ(idsOf(source.sortedUsers()), (std::vector<std::string>{"anon", "u2", "u3", "u1", "a0"}));
    // Rows skip anon, so row 0 is u2 and row 1 is u3, even though u3 is third in sortedUsers.
    EXPECT_EQ(source.numUsersInMode(), 4) << "the anonymous user is on the map only";
    EXPECT_EQ(source.getUserInModeAtIndex(1)->userId(), "u3");
    EXPECT_EQ(radar->radarListView()->usersTable()->numberOfRowsInSection(0), 4);
    EXPECT_EQ(radar->usersToAnnotationsMap().count("zz"), 0u);
    source.setViewFavoritesOnly(true);
    // None of these users is a favourite, so the favourites-only mode has no rows.
    EXPECT_EQ(source.numUsersInMode(), 0);
}

// Enough users, in replies that overlap, that the list's lookup by id grows and its order is put in place
// through long cycles: each user once, the newest copy, nearest first with ties by id, the unplaced last.
TEST(RadarList, OverlappingRepliesOfManyUsersAreHeldOnceNewestAndInOrder) {
    // The data source alone, with no screen. The expected result is built independently in
    // `newest` and compared at the end.
    VelkoraRadarListDataSource source;
    std::map<std::string, VelkoraUserPtr> newest;
    uint32_t seed = 5;
    // A fixed-seed linear congruential generator makes every run draw the same distances. The
    // shift drops the low bits, which repeat with short periods in such a generator.
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto user = [&](int n) {
        char id[16];
        std::snprintf(id, sizeof id, "u%03d", n);
        // Whole hundreds of metres: many ties, ordered by id.
        auto u = at(id, 100.0 * (next() % 40));
        // Every 97th id has no location: u000, u097, u194, u291, u388 and u485.
        if (n % 97 == 0) u->setLocation(nullptr);
        return u;
    };
    // The first two replies share u200 to u399, and the last two share u450 to u459. Each reply
    // also repeats user `from + 7` at its end: u007, u207 and u457. Every user() call draws a
    // fresh distance, so a repeat usually has a different distance.
    for (const auto& [from, to] : {std::pair{0, 400}, std::pair{200, 500}, std::pair{450, 460}}) {
        std::vector<VelkoraUserPtr> reply;
        for (int n = from; n < to; ++n)
            reply.push_back(user(n));
        reply.push_back(user(from + 7)); // twice in one reply: the later copy stays
        for (const auto& u : reply)
            newest[*u->userId()] = u;
        source.addUsers(reply);
    }
    std::vector<VelkoraUserPtr> expected;
    for (const auto& [id, u] : newest)
        expected.push_back(u);
    // `newest` iterates in id order. A stable sort by distance therefore leaves ties in id order.
    // The comparator puts a placed user before an unplaced one and treats two unplaced users as
    // equal, so those stay in id order too.
    std::stable_sort(expected.begin(), expected.end(), [](const VelkoraUserPtr& a, const VelkoraUserPtr& b) {
        if (!a->location() || !b->location()) return a->location() && !b->location();
        return a->location()->distance() < b->location()->distance();
    });
    // Ids are compared first so a failure prints readable lists. The pointer comparison that
    // follows catches an older copy held under the right id.
    ASSERT_EQ(idsOf(source.sortedUsers()), idsOf(expected));
    EXPECT_EQ(source.sortedUsers(), expected) << "the newest copy of each user";
}

// The list's rows in each mode across blocks of 512 users, for replies that extend the order and for one
// that reorders it: every row is the user the mode picks, in the list's order.
TEST(RadarList, RowsInEachModeAreTheUsersTheModePicksInOrder) {
    // A third of the users are nameless (n divisible by 3) and a fifth are favourites (n divisible
    // by 5). The 1,300 users of the first reply span more than two blocks of 512.
    VelkoraRadarListDataSource source;
    auto user = [](int n, double distance) {
        char id[16];
        std::snprintf(id, sizeof id, "r%04d", n);
        auto u = at(id, distance, std::nullopt, n % 3 == 0 ? "" : "Person");
        if (n % 3 == 0) u->setLastName(std::string());
        u->setIsFavorite(n % 5 == 0);
        return u;
    };
    // For each mode, the expected rows are sortedUsers filtered as the mode picks them. Rows past
    // either end must come back empty. The full mode is restored afterwards, so the next reply is
    // added in the default mode.
    const auto expectRows = [&source](const char* when) {
        for (bool favorites : {false, true}) {
            source.setViewFavoritesOnly(favorites);
            std::vector<VelkoraUserPtr> expected;
            for (const auto& u : source.sortedUsers())
                // A person without a name is listed in neither mode: the kit counts them nowhere.
                if (!u->isAnonymous() && (!favorites || u->isFavorite())) expected.push_back(u);
            ASSERT_EQ(source.numUsersInMode(), static_cast<int>(expected.size())) << when;
            for (int row = 0; row < source.numUsersInMode(); ++row)
                ASSERT_EQ(source.getUserInModeAtIndex(row), expected[static_cast<size_t>(row)])
                    << when << ", row " << row;
            EXPECT_FALSE(source.getUserInModeAtIndex(source.numUsersInMode())) << when;
            EXPECT_FALSE(source.getUserInModeAtIndex(-1)) << when;
        }
        source.setViewFavoritesOnly(false);
    };
    std::vector<VelkoraUserPtr> first, further, nearer;
    for (int n = 0; n < 1300; ++n)
        first.push_back(user(n, 10.0 * n));
    source.addUsers(first);
    expectRows("one reply in order");
    for (int n = 1300; n < 1400; ++n)
        further.push_back(user(n, 10.0 * n));
    source.addUsers(further);
    expectRows("a reply further out");
    for (int n = 1400; n < 1500; ++n)
        nearer.push_back(user(n, 5.0 + 10.0 * (n - 1400)));
    source.addUsers(nearer);
    expectRows("a reply among the users held");
    EXPECT_EQ(source.sortedUsers().size(), 1500u);
    // Every user here is placed, so the comparator can read each distance without checking for a
    // missing location.
    EXPECT_TRUE(std::is_sorted(source.sortedUsers().begin(), source.sortedUsers().end(),
                               [](const VelkoraUserPtr& a, const VelkoraUserPtr& b) {
                                   return a->location()->distance() < b->location()->distance();
                               }));
}

// Many users, near and far: annotations live for the pins the map shows and nowhere else, a walk over
// every pin keeps none of the others, and a pin named by id is found wherever it is.
TEST_F(RadarNumbersTest, AnnotationsLiveOnlyForThePinsInSight) {
    // 1,200 users stand 100 + 25·i metres north, from 100 m to 30,075 m. Only about the first
    // kilometre fits in the map's view.
    startRadar(std::nullopt);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    auto& map = *radar->radarMapView();
    map.setCenterCoordinate(kLisbon, false);
    std::vector<VelkoraUserPtr> users;
    for (int i = 0; i < 1200; ++i) {
        std::string id = "u";
        id += std::to_string(i); // GCC 12 sees a false overlap in a literal + a number's text
        users.push_back(at(id, 100 + 25.0 * i));
    }
    radar->gotNearbyUsers(reply(users));
    loop().advance(1);
    host->layoutIfNeeded();
    // Counts only views on the map that show a user annotation, leaving out the device's own pin.
    const auto viewsOnTheMap = [&map] {
        size_t n = 0;
        for (const auto& v : map.subviews())
            if (auto view = std::dynamic_pointer_cast<VelkoraUserAnnotationView>(v))
                n += std::dynamic_pointer_cast<VelkoraUserAnnotation>(view->annotation()) != nullptr;
        return n;
    };
    const size_t views = viewsOnTheMap();
    EXPECT_GT(views, 0u);
    EXPECT_LT(views, 100u) << "1,000 m of 30 km in sight";
    std::vector<std::weak_ptr<VelkoraUserAnnotation>> walked;
    for (const auto& [id, annotation] : radar->usersToAnnotationsMap()) {
        EXPECT_EQ(*annotation->velkoraUser()->userId(), id);
        // A user's annotation has a view exactly when its point lies within 60 points outside the
        // map's bounds.
        EXPECT_EQ(map.viewForAnnotation(annotation) != nullptr,
                  map.bounds().insetBy(-60, -60).contains(map.convertCoordinateToPoint(annotation->coordinate())));
        walked.push_back(annotation);
    }
    EXPECT_EQ(walked.size(), 1200u);
    EXPECT_EQ(radar->usersToAnnotationsMap().size(), 1200u);
    // The weak pointers show which annotations outlive the walk's own copies. Only as many stay
    // alive as there are pin views on the map.
    const auto alive = static_cast<size_t>(
        std::count_if(walked.begin(), walked.end(), [](const auto& weak) { return !weak.expired(); }));
    EXPECT_EQ(alive, views) << "annotations alive beyond the pins in sight";
    const auto far = radar->usersToAnnotationsMap().at("u1199");
    // u1199 stands at 100 + 25 × 1199 = 30,075 m north. It is far out of sight, so it has no view.
    EXPECT_NEAR(far->coordinate().latitude, kLisbonLatitude + (100 + 25.0 * 1199) * kDegreesPerMetre, 1e-9);
    EXPECT_FALSE(map.viewForAnnotation(far));
    // While `far` holds it, a second lookup by id gives back the same annotation, not a new one.
    EXPECT_EQ(radar->usersToAnnotationsMap().at("u1199"), far) << "the same while it is held";
    EXPECT_EQ(userPins(), 1200u);
}

// The 500 m step is about 0.0045 degree of latitude and the 1,200 m step about 0.0108, each
// counted from the users' first places.
TEST_F(RadarNumbersTest, ATestUsersPinNeverMovesAnotherUsersIsReplacedOnceMovedFarEnough) {
    startRadar(std::nullopt);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    radar->gotNearbyUsers(reply({at("test-quinn", 100), at("u1", 200)}));
    auto quinn = radar->usersToAnnotationsMap().at("test-quinn");
    auto mover = radar->usersToAnnotationsMap().at("u1");
    // A small step keeps both pins; a step of 0.01 degree replaces the ordinary user's only.
    radar->gotNearbyUsers(reply({at("test-quinn", 100 + 500), at("u1", 200 + 500)}));
    EXPECT_EQ(radar->usersToAnnotationsMap().at("test-quinn"), quinn);
    EXPECT_EQ(radar->usersToAnnotationsMap().at("u1"), mover);
    radar->gotNearbyUsers(reply({at("test-quinn", 100 + 1200), at("u1", 200 + 1200)}));
    EXPECT_EQ(radar->usersToAnnotationsMap().at("test-quinn"), quinn);
    auto moved = radar->usersToAnnotationsMap().at("u1");
    EXPECT_NE(moved, mover);
    EXPECT_NEAR(moved->coordinate().latitude, kLisbonLatitude + 1400 * kDegreesPerMetre, 1e-9);
    EXPECT_EQ(userPins(), 2u) << "the old pin left the map";
    EXPECT_EQ(moved->title(), "Dummy");
    // Twice in one reply, moved far between: one pin, at the later place.
    radar->gotNearbyUsers(reply({at("u1", 5000), at("u2", 300), at("u1", 9000)}));
    const auto last = radar->usersToAnnotationsMap().at("u1");
    EXPECT_NEAR(last->coordinate().latitude, kLisbonLatitude + 9000 * kDegreesPerMetre, 1e-9);
    const auto held = radar->radarMapView()->annotations();
    EXPECT_EQ(std::count(held.begin(), held.end(), last), 1);
    EXPECT_EQ(userPins(), 3u) << "quinn, u1 and u2";
}

// The check is kept running by failing every request for the people around. Without that, it stops
// with the first reply.
TEST_F(RadarNumbersTest, APositionCheckLogsSmallStepsAndRecentresOnBigOnes) {
    startRadar(kLisbon);
    // Nobody answers, so the check keeps running.
    failNearbyUsers();
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    settleRadar();
    ASSERT_TRUE(radar->checkMyLocationTimer());
    // Collects log lines from here on, so counts are taken relative to `before` and `moved`.
    foundation::Log::Capture lines;
    const char* const kLine = "Velkora - Location didn't change significantly since last check";
    // Places a new fix and waits until the radar's location manager reports that exact latitude.
    // Only then does advancing the loop make the check read the new position.
    auto moveTo = [&](double latitude) {
        placeFix(ui::MapCoordinate{latitude, kLisbonLongitude});
        auto manager = VelkoraAgentInternal::instance().getNonEmptyLocationManager();
        ASSERT_TRUE(waitFor([&] {
            auto fix = manager->location();
            return fix && std::abs(fix->latitude - latitude) < 1e-9;
        }));
    };
    const size_t before = lines.count(kLine);
    moveTo(kLisbonLatitude + 0.005);
    // Three seconds lets the check run at least once on the new fix.
    loop().advance(3);
    EXPECT_EQ(lines.count(kLine), before + 1) << "a step under 0.01 degree";
    EXPECT_NEAR(radar->radarMapView()->centerCoordinate().latitude, kLisbonLatitude, 1e-6);

    const size_t moved = lines.count(kLine);
    // The step is 0.016 degree from the map's centre, or 0.011 from the previous fix. Either way
    // it is 0.01 or more, so the check re-centres instead of logging.
    moveTo(kLisbonLatitude + 0.016);
    loop().advance(3);
    EXPECT_EQ(lines.count(kLine), moved) << "a step of 0.01 degree re-centres instead";
    EXPECT_NEAR(radar->radarMapView()->centerCoordinate().latitude, kLisbonLatitude + 0.016, 1e-6);
    EXPECT_NEAR(radar->lastMeLocation().latitude, kLisbonLatitude + 0.016, 1e-9);
    settleRadar();
}

TEST_F(RadarNumbersTest, WithTheZoomLimitAPinchPastTenIsPulledBackOnceAndLevelTenStays) {
    // The extra text is appended to the configuration, turning on the zoom limit for this run.
    startRadar(kLisbon, true, "K", R"(,"limitRadarZoom":true)");
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    settleRadar();
    auto& map = *radar->radarMapView();
    // Level 10 set on purpose reads a hair above 10 at most: nothing pulls it.
    mapzoom::setCenterCoordinate(map, kLisbon, 10, true);
    settleRadar();
    const auto ten = map.region();
    EXPECT_NEAR(mapzoom::getZoomLevel(map), 10, 0.01);
    EXPECT_FALSE(radar->zoomLevelUnderControl());
    EXPECT_FALSE(radar->zoomLevelControlTimer());

    // Two fingers moving apart: a level closer, and back to 10 within 0.05 s of going past it.
    ui::TouchDriver driver(host);
    const auto mid = map.convertRectToView(map.bounds(), host.get()).center();
    // The fingers start 100 points apart and each moves 10 points outward five times, 0.02 s
    // apart. They end 200 points apart, double the distance, which is the one level closer named
    // above.
    driver.down({mid.x - 50, mid.y}, 0);
    driver.down({mid.x + 50, mid.y}, 1);
    for (int i = 1; i <= 5; ++i) {
        driver.wait(0.02);
        driver.move({mid.x - 50 - 10 * i, mid.y}, 0);
        driver.move({mid.x + 50 + 10 * i, mid.y}, 1);
    }
    driver.up(0);
    driver.up(1);
    driver.wait(1);
    settleRadar();
    EXPECT_NEAR(mapzoom::getZoomLevel(map), 10, 0.01);
    // Back at level 10, the span must match the span recorded at level 10 within 1%. Zooming stays
    // enabled, and the guard's timer has ended.
    EXPECT_NEAR(map.region().span.longitudeDelta, ten.span.longitudeDelta, ten.span.longitudeDelta * 0.01);
    EXPECT_TRUE(map.isZoomEnabled());
    EXPECT_FALSE(radar->zoomLevelControlTimer());
}

TEST_F(RadarNumbersTest, TheOverlayCountsUsersInSightOnceAndFollowAllFollowsThem) {
    startRadar(kLisbon);
    // Nora is 300 m north and Felix 250 m east. A nameless user 250 m south is neither counted nor
    // offered, which is why the count is two.
    const auto nora = placeUser("Nora", 300);
    const auto felix = placeUser("Felix", 250, true);
    placeUser("", -250);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    settleRadar();
    ASSERT_FALSE(radar->overlayView()->isHidden());
    EXPECT_TRUE(radar->overlayViewWasShown());
    EXPECT_EQ(radar->usersToFollowSet().size(), 2u);
    EXPECT_EQ(radar->numUsersLabel()->text(), "2 people near you");
    EXPECT_EQ(radar->followButton()->currentTitle(), "Follow them all");
    // The shade is black with holes where the users are.
    auto shade = radar->overlayImageView()->image();
    ASSERT_TRUE(shade);
    // The top byte of a pixel is its alpha. A corner pixel is fully opaque with the other three
    // bytes zero, making the shade solid black.
    EXPECT_EQ(shade->pixelAt(2, 2) >> 24, 255u);
    EXPECT_EQ(shade->pixelAt(2, 2) & 0xFFFFFFu, 0u);
    // Nora's bubble is converted into the overlay's coordinates so its middle can index the shade
    // image like the overlay's own points.
    auto bubble = radar->overlayView()->convertRectFromView(
        std::dynamic_pointer_cast<VelkoraUserAnnotationView>(
            radar->radarMapView()->viewForAnnotation(radar->usersToAnnotationsMap().at(nora)))
            ->bgImageView()
            ->bounds(),
        std::dynamic_pointer_cast<VelkoraUserAnnotationView>(
            radar->radarMapView()->viewForAnnotation(radar->usersToAnnotationsMap().at(nora)))
            ->bgImageView()
            .get());
    // An alpha below 64 in the middle of Nora's bubble means the shade is mostly cut away over her
    // pin.
    EXPECT_LT(shade->pixelAt(static_cast<int>(bubble.midX()), static_cast<int>(bubble.midY())) >> 24, 64u);
    // The overlay's buttons stand above the bar of "Show me", not over it.
    const ui::Rect offer = radar->buttonsView()->convertRectToView(radar->buttonsView()->bounds(), nullptr);
    const ui::Rect showMe = radar->showMeButton()->convertRectToView(radar->showMeButton()->bounds(), nullptr);
    EXPECT_LE(offer.maxY(), showMe.minY());
    // The count and the offer stand on a band of their own: no pin shows through behind their words.
    EXPECT_GE(radar->buttonsView()->backgroundColor().a, 0.9) << "the count is drawn across the pins behind it";
    const ui::Rect count = radar->numUsersLabel()->convertRectToView(radar->numUsersLabel()->bounds(), nullptr);
    EXPECT_GE(count.minY(), offer.minY() + 4) << "the count touches the band's edge";
    // No user's pin covers the device's own, whose callout must stay readable.
    auto& map = *radar->radarMapView();
    auto own = map.viewForAnnotation(map.userLocation());
    ASSERT_TRUE(own);
    for (const auto& [id, annotation] : radar->usersToAnnotationsMap())
        if (auto pin = map.viewForAnnotation(annotation)) {
            EXPECT_FALSE(pin->frame().intersects(own->frame()))
                << "a pin covers the own callout: " << pin->frame().description() << " over "
                << own->frame().description();
        }
    // The own pin stands wholly lit, its card and the tip of its point.
    const ui::Rect ownRect = radar->overlayView()->convertRectFromView(own->bounds(), own.get());
    for (const ui::Point p :
         {ui::Point{ownRect.minX() + 4, ownRect.minY() + 4}, ui::Point{ownRect.midX(), ownRect.midY()},
          ui::Point{ownRect.maxX() - 4, ownRect.minY() + 4}, ui::Point{ownRect.midX(), ownRect.maxY() - 3}}) {
        // Four points inside the own pin are tested: near the top-left and top-right, the middle,
        // and 3 points above the bottom, where the tip of its point is. Each must have an alpha
        // under 16.
        EXPECT_LT(shade->pixelAt(static_cast<int>(p.x), static_cast<int>(p.y)) >> 24, 16u)
            << "the own pin is shaded at " << p.x << "," << p.y;
    }
    // A lit spot's rim fades smoothly outward, straight out from a side and out past a rounded corner alike:
    // the shade never falls back nor jumps by a step.
    for (const auto& [dx, dy] : std::vector<std::pair<double, double>>{{0, -1}, {1, -1}, {-1, 0}}) {
        const double len = std::hypot(dx, dy);
        // Start points on the bubble's edge: the top middle for straight up, the top-right corner
        // for the diagonal, and the left middle for straight left.
        const ui::Point from = {dx > 0   ? bubble.maxX()
                                : dx < 0 ? bubble.minX()
                                         : bubble.midX(),
                                dy < 0 ? bubble.minY() : bubble.midY()};
        uint32_t before = shade->pixelAt(static_cast<int>(from.x), static_cast<int>(from.y)) >> 24;
        for (int step = 1; step < 24; ++step) {
            const int x = static_cast<int>(from.x + dx / len * step), y = static_cast<int>(from.y + dy / len * step);
            const uint32_t a = shade->pixelAt(x, y) >> 24;
            // Each step outward may lighten by at most 2 levels of alpha and darken by at most 40.
            // After 23 steps the alpha must reach 250, the black of the shade.
            EXPECT_GE(a + 2, before) << "the glow's rim lightens again at " << x << "," << y;
            EXPECT_LE(a, before + 40) << "the glow's rim steps at " << x << "," << y;
            before = a;
        }
        EXPECT_GE(before, 250u) << "the glow does not fade out into the shade";
    }
    // Every card keeps the screen's margin off its sides, Felix's too, whose spot lies near the right edge
    // and whose glow would otherwise be cut off by it.
    size_t cards = 0;
    // The margin is checked against the screen's bounds, with each card converted to window
    // coordinates.
    const ui::Rect screen = ui::Screen::main().bounds();
    for (const auto& subview : map.subviews())
        if (auto pin = std::dynamic_pointer_cast<VelkoraUserAnnotationView>(subview); pin && !pin->isHidden()) {
            ++cards;
            const ui::Rect card = pin->convertRectToView(pin->cardFrame(), nullptr);
            EXPECT_TRUE(card.minX() >= screen.minX() + 10 && card.maxX() <= screen.maxX() - 10)
                << (pin->userDetailsLabel() ? pin->userDetailsLabel()->text() : std::string()) << " "
                << card.description() << " within 10 of the side of " << screen.description();
        }
    // The nameless user has no pin, so only Nora's card, Felix's card and the device's own card
    // are visible.
    EXPECT_EQ(cards, 3u) << "Nora's, Felix's and the own card";
    snapshot("radar_overlay");

    // The tap hides the overlay at once. The two follow requests, one for each counted user, are
    // then awaited before the service is asked who is followed.
    radar->followAllTapped(nullptr);
    EXPECT_TRUE(radar->overlayView()->isHidden());
    ASSERT_TRUE(waitForRequests("favoriteAdd", 2));
    drain();
    EXPECT_TRUE(svc.isFollowing(kApp, myId(), nora));
    EXPECT_TRUE(svc.isFollowing(kApp, myId(), felix));

    // Once per screen: later changes offer nothing.
    radar->showMeTapped(nullptr);
    settleRadar();
    EXPECT_TRUE(radar->overlayView()->isHidden());
}

TEST_F(RadarNumbersTest, OneUserGivesTheOneTextAndRotationHidesTheOverlay) {
    startRadar(kLisbon);
    placeUser("Nora", 300, false, false, "Lind");
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    settleRadar();
    ASSERT_FALSE(radar->overlayView()->isHidden());
    EXPECT_EQ(radar->numUsersLabel()->text(), "1 person near you");
    // The button names the one user by first name and last initial: Nora Lind becomes "Nora L.".
    EXPECT_EQ(radar->followButton()->currentTitle(), "Follow Nora L.");
    // Posting the status-bar orientation change alone is enough to hide the overlay; the device is
    // not turned.
    foundation::NotificationCenter::defaultCenter().post(ui::kApplicationDidChangeStatusBarOrientationNotification);
    EXPECT_TRUE(radar->overlayView()->isHidden());
}

TEST_F(RadarNumbersTest, NoOverlayAfterTheListOrAfterDontShowEvenOnTheNextRun) {
    startRadar(kLisbon);
    placeUser("Nora", 300);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    // Opening the list before the first reply arrives marks the list as seen, so this radar never
    // shows the overlay, even after returning to the map and looking again.
    radar->listViewTapped(nullptr);
    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    settleRadar();
    radar->mapViewTapped(nullptr);
    radar->showMeTapped(nullptr);
    settleRadar();
    EXPECT_TRUE(radar->overlayView()->isHidden()) << "the list was seen";

    // A new radar has not seen its list, so it offers the overlay again: the list rule holds per
    // screen, not across runs.
    auto second = openRadar();
    ASSERT_TRUE(waitAdvancing([&] { return second->nearbyUsersWereFetched(); }));
    settleRadar();
    ASSERT_FALSE(second->overlayView()->isHidden());
    second->dontShowTapped(nullptr);
    EXPECT_TRUE(second->overlayView()->isHidden());
    // "Don't show" is stored in the shared info and written into the record file. That is why the
    // third radar, and later runs, show no overlay.
    EXPECT_TRUE(info().dontShowRadarOverlayView());
    EXPECT_NE(recordFile().find("velkoraDontShowRadarOverlayView"), std::string::npos) << "kept in the record";

    auto third = openRadar();
    ASSERT_TRUE(waitAdvancing([&] { return third->nearbyUsersWereFetched(); }));
    settleRadar();
    EXPECT_TRUE(third->overlayView()->isHidden());
}

} // namespace

} // namespace radar_numbers_test
