// The radar around a device in Lisbon: the first request centred on the device, pins in their looks, the
// list by distance in the served unit, the zoom from the nearest users, pins and rows opening profiles,
// the map and list switch; and the screens without an answer (no location, no fix, nobody near, an
// error), none of which hangs or asks the service for nothing.
#include "RadarFixture.h"
#include "data/VelkoraUsersRepository.h"
#include "people/VelkoraFindFriendsSelctionViewController.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "shell/VelkoraEmptyStateView.h"
#include "shell/VelkoraSidebarClasses.h"
#include "support/PopupDriver.h"
#include "support/Taps.h"
#include "support/VisibleTexts.h"
#include "velkora/VelkoraHost.h"

namespace radar_test {

using namespace velkora;
using namespace velkora::testing;

namespace {

const ui::MapCoordinate kLisbon{kLisbonLatitude, kLisbonLongitude};

std::vector<std::string> distancesOf(VelkoraRadarMapViewController& radar) {
    std::vector<std::string> out;
    auto& table = *radar.radarListView()->usersTable();
    table.layoutIfNeeded();
    for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
        if (auto cell =
                std::dynamic_pointer_cast<VelkoraUserListCell>(table.cellForRowAtIndexPath(ui::IndexPath::of(r, 0))))
            out.push_back(cell->distanceField()->text());
    return out;
}

TEST_F(RadarTest, ALisbonFixAsksAroundTheDevicePinsAndListsTheNamedAndZoomsToTheNearest) {
    startRadar(kLisbon);
    const auto near = placeUser("Nora", 300);
    placeUser("Felix", 900);
    placeUser("", 500, true);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    ASSERT_TRUE(waitAdvancing([&] { return count("getNearbyUsers") >= 1; }));
    const auto first = svc.requestsFor("getNearbyUsers").front();
    auto& map = *radar->radarMapView();
    const auto fitted = map.regionThatFits({kLisbon, {0.5, 0.5}});
    EXPECT_EQ(param(first, "meters"), std::to_string(static_cast<int>(fitted.span.latitudeDelta * 120000)));
    EXPECT_NEAR(std::stod(param(first, "latitude")), kLisbonLatitude, 1e-6);
    EXPECT_NEAR(std::stod(param(first, "longitude")), kLisbonLongitude, 1e-6);

    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    settleRadar();
    // The person without a name is listed nowhere, so has no pin either.
    EXPECT_EQ(userPins(), 2u);
    size_t anonymous = 0;
    for (const auto& [id, annotation] : radar->usersToAnnotationsMap())
        if (auto view = std::dynamic_pointer_cast<VelkoraUserAnnotationView>(map.viewForAnnotation(annotation)))
            anonymous += view->look() == VelkoraUserAnnotationView::Look::AnonymousFriend;
    EXPECT_EQ(anonymous, 0u);
    EXPECT_EQ(distancesOf(*radar), (std::vector<std::string>{"0.3 km", "0.9 km"}));
    const auto zoomed = map.regionThatFits({map.centerCoordinate(), {0.0117, 0.0117}});
    EXPECT_NEAR(map.region().span.latitudeDelta, zoomed.span.latitudeDelta, 1e-6) << "1,170 m from the second user";
    EXPECT_FALSE(radar->checkMyLocationTimer()) << "the position check ends with the first reply";
    EXPECT_TRUE(eventLogged("feature-viewed;radar"));
    radar->notNowTapped(nullptr);
    snapshot("radar_map");

    // A pin opens its user's profile.
    auto annotation = radar->usersToAnnotationsMap().at(near);
    auto view = map.viewForAnnotation(annotation);
    ASSERT_TRUE(view);
    radar->mapViewDidSelectAnnotationView(map, *view);
    loop().advance(1);
    ASSERT_EQ(stack().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<VelkoraOtherUserProfileViewController>(top()));
    nav->popViewController(false);

    // The list, then a row.
    radar->listViewTapped(nullptr);
    EXPECT_TRUE(map.isHidden());
    EXPECT_FALSE(radar->radarListView()->isHidden());
    EXPECT_FALSE(radar->mapViewButton()->isHidden());
    EXPECT_TRUE(radar->listViewButton()->isHidden());
    EXPECT_DOUBLE_EQ(radar->buttonsPanelImageView()->alpha(), 1.0);
    settleRadar();
    snapshot("radar_list");
    radar->radarListView()->didSelectRowAtIndexPath(*radar->radarListView()->usersTable(), ui::IndexPath::of(0, 0));
    loop().advance(1);
    EXPECT_EQ(stack().size(), 2u);
    nav->popViewController(false);
    radar->mapViewTapped(nullptr);
    EXPECT_FALSE(map.isHidden());
    EXPECT_DOUBLE_EQ(radar->buttonsPanelImageView()->alpha(), 0.8);
    drain();
}

// The part of the radar's map a person sees: the map runs on under the bar of buttons at the bottom.
ui::Rect mapInSight(VelkoraRadarMapViewController& radar) {
    auto& map = *radar.radarMapView();
    ui::Rect sight = map.bounds();
    if (const auto& bar = radar.buttonsPanelImageView(); bar && !bar->isHidden()) {
        const ui::Rect under = map.convertRectFromView(bar->bounds(), bar.get());
        if (under.minY() > sight.minY() && under.minY() < sight.maxY()) sight.size.height = under.minY() - sight.minY();
    }
    return sight;
}

// Each user's pin whose spot lies in sight, once the tip of its point is checked to be on that spot and its
// card whole in sight: `each` gets the pin, its spot, its card and the tip. A pin whose spot is out of
// sight (past the map's edge or under the bar) draws nothing: no card points off at nothing. Answers how
// many pins in sight there were.
size_t forEachPinOnTheMap(VelkoraRadarMapViewController& radar,
                          const std::function<void(const VelkoraUserAnnotationView&, ui::Point, ui::Rect, ui::Point)>& each) {
    auto& map = *radar.radarMapView();
    const ui::Rect inside = mapInSight(radar);
    size_t checked = 0;
    for (const auto& annotation : map.annotations()) {
        auto view = std::dynamic_pointer_cast<VelkoraUserAnnotationView>(map.viewForAnnotation(annotation));
        if (!view || view->isHidden()) continue;
        const ui::Point spot = map.convertCoordinateToPoint(annotation->coordinate());
        const ui::Rect card = view->convertRectToView(view->cardFrame(), &map);
        if (!(spot.x >= inside.minX() && spot.x <= inside.maxX() && spot.y >= inside.minY() &&
              spot.y <= inside.maxY())) {
            EXPECT_LT(view->alpha(), 0.01) << "a pin drawn for a spot out of sight at " << spot.x << "," << spot.y
                                           << ", its card at " << card.description();
            continue;
        }
        ++checked;
        EXPECT_GT(view->alpha(), 0.99) << "a pin in sight not drawn, its spot at " << spot.x << "," << spot.y;
        const ui::Point tip = view->convertPointToView(view->tipOfPoint(), &map);
        EXPECT_NEAR(tip.x, spot.x, 1.0) << "the point is off its spot, " << card.description();
        EXPECT_NEAR(tip.y, spot.y, 1.0) << "the point is off its spot, " << card.description();
        EXPECT_TRUE(card.minX() >= inside.minX() && card.maxX() <= inside.maxX() && card.minY() >= inside.minY() &&
                    card.maxY() <= inside.maxY())
            << "a card cut by the map's edge or the bar: " << card.description() << " in " << inside.description();
        each(*view, spot, card, tip);
    }
    return checked;
}

// Every pin stands whole on the map with the tip of its point on its spot: the device's own, the users
// in the middle, and those close to the map's left and right edges, whose cards slide inside while their
// points lean out to the spot.
TEST_F(RadarTest, EveryPinStandsWholeOnTheMapWithItsPointOnItsSpot) {
    startRadar(kLisbon);
    placeUser("Nora", 300);
    placeUser("Edwin", 400, true);
    placeUser("Wes", -420, true);
    placeUser("Felix", 900);
    auto radar = openRadarSettled();
    ASSERT_TRUE(radar);
    radar->notNowTapped(nullptr);
    auto& map = *radar->radarMapView();
    const ui::Rect inside = map.bounds();
    auto picture = ui::Snapshot::imageOfView(map);
    ASSERT_TRUE(picture);
    size_t nearEdge = 0;
    const size_t checked = forEachPinOnTheMap(*radar, [&](const auto&, ui::Point spot, ui::Rect card, ui::Point tip) {
        nearEdge += spot.x < card.width() / 2 || spot.x > inside.maxX() - card.width() / 2;
        EXPECT_GE(card.minX(), inside.minX()) << "a card cut by the left edge: " << card.description();
        EXPECT_LE(card.maxX(), inside.maxX()) << "a card cut by the right edge: " << card.description();
        // Slid inside, a card still keeps the screen's margin off the side, as the bar's buttons do.
        EXPECT_TRUE(card.minX() >= inside.minX() + 10 && card.maxX() <= inside.maxX() - 10)
            << "a card within 10 of the map's side: " << card.description();
        // The point is drawn there: just off its tip, towards its card, the map's ground does not show.
        const int towardsCard = tip.y > card.midY() ? -5 : 5;
        const uint32_t near = picture->pixelAt(static_cast<int>(tip.x), static_cast<int>(tip.y) + towardsCard);
        EXPECT_NE(near & 0xFFFFFFu, 0xEDEAE2u) << "no point drawn at the spot " << tip.x << "," << tip.y;
    });
    EXPECT_GE(checked, 4u) << "the own pin and the three users near it";
    EXPECT_GE(nearEdge, 2u) << "pins near both edges";
    snapshot("radar_pins_at_edges");
}

// Wherever the users stand round the device and however the phone is held, every pin stands whole inside
// the map, off the device's own pin and off every other card by a gap, with the tip of its point on its spot.
class RadarPinsTest : public RadarTest {
public:
    struct Someone {
        const char* name;
        double north; // metres; south when negative
        double east;  // metres; west when negative
    };
    // How the points may meet the other cards: none running across a card, or (a crowd too big for that)
    // each one that does passing under it.
    enum class Points { Clear, UnderCards };

protected:
    void TearDown() override {
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
        RadarTest::TearDown();
    }
    // `inSight`: how many pins, the own one with them, the map shows at least (every user by default).
    void standHeldAndCheck(const std::vector<Someone>& users, VelkoraOrientation held, size_t inSight = 0,
                           Points points = Points::Clear) {
        startRadar(kLisbon);
        for (const auto& u : users)
            placeUserAt(u.name, u.north, u.east);
        auto radar = openRadarSettled();
        ASSERT_TRUE(radar);
        radar->notNowTapped(nullptr);
        if (held != VelkoraOrientation::Portrait) {
            VelkoraDevice::setOrientation(held);
            nav->view()->setTransform(ui::AffineTransform::rotation(rotationForStatusBarOrientation(int(held))));
            nav->view()->setFrame(ui::Screen::main().bounds());
            host->layoutIfNeeded();
            settleRadar();
        }
        auto& map = *radar->radarMapView();
        // The bar's buttons stay on the screen's bottom edge however the device is held.
        for (const auto& button : {radar->showMeButton(), radar->findFriendsButton()}) {
            ASSERT_TRUE(button && button->superview());
            const ui::Rect f = button->frame(), room = button->superview()->bounds();
            EXPECT_TRUE(f.minX() >= room.minX() && f.maxX() <= room.maxX() && f.minY() >= room.minY() &&
                        f.maxY() <= room.maxY() && room.maxY() - f.maxY() <= 16)
                << button->currentTitle() << " at " << f.description() << " in " << room.description();
        }
        auto own = map.userLocation() ? map.viewForAnnotation(map.userLocation()) : nullptr;
        ASSERT_TRUE(own && !own->isHidden());
        struct Card {
            std::string name;
            ui::Rect card;
            ui::Point tip;
            size_t drawn; // the pin's place in the map's drawing order, bottom first
        };
        auto drawnAt = [&](const ui::View& view) {
            const auto& all = map.subviews();
            return static_cast<size_t>(
                std::find_if(all.begin(), all.end(), [&](const auto& v) { return v.get() == &view; }) - all.begin());
        };
        std::vector<Card> cards;
        const size_t checked = forEachPinOnTheMap(*radar, [&](const auto& view, ui::Point, ui::Rect card, ui::Point tip) {
            if (&view != own.get()) {
                EXPECT_FALSE(view.frame().intersects(own->frame()))
                    << "pin " << view.frame().description() << " over the own pin " << own->frame().description();
                cards.push_back({view.userDetailsLabel() ? view.userDetailsLabel()->text() : std::string(), card, tip,
                                 drawnAt(view)});
            }
        });
        EXPECT_GE(checked, inSight ? inSight : users.size()) << "the own pin and the users near it";
        for (size_t i = 0; i < cards.size(); ++i)
            for (size_t j = 0; j < cards.size(); ++j) {
                if (i == j) continue;
                // Two cards never touch: at least 4 points of map between any two.
                if (i < j) {
                    EXPECT_FALSE(cards[i].card.insetBy(-2, -2).intersects(cards[j].card.insetBy(-2, -2)))
                        << cards[i].name << " " << cards[i].card.description() << " and " << cards[j].name << " "
                        << cards[j].card.description() << " touch";
                }
                // No card lies across another's point, which would hide it or seem to come from that card;
                // in a crowd too big for that, a point reaching across another card passes under it: that
                // card's name stays whole, and the point is not read as that card's.
                if (!pointCrosses(cards[i].card, cards[i].tip, cards[j].card)) continue;
                if (points == Points::Clear) {
                    ADD_FAILURE() << cards[j].name << " " << cards[j].card.description() << " lies across "
                                  << cards[i].name << "'s point from " << cards[i].card.description() << " to "
                                  << cards[i].tip.x << "," << cards[i].tip.y;
                } else {
                    EXPECT_LT(cards[i].drawn, cards[j].drawn)
                        << cards[i].name << "'s point to " << cards[i].tip.x << "," << cards[i].tip.y
                        << " is drawn across " << cards[j].name << " " << cards[j].card.description();
                }
            }
    }
    // The point of a card drawn from its edge facing the tip (its foot, 20 wide, kept off the rounded corners)
    // to the tip: whether it runs over `other`, sampled along its two sides.
    static bool pointCrosses(const ui::Rect& card, ui::Point tip, const ui::Rect& other) {
        const double inset = std::min(22.0, card.width() / 2);
        const double footX = std::clamp(tip.x, card.minX() + inset, card.maxX() - inset);
        const double footY = tip.y <= card.minY() ? card.minY() : card.maxY();
        const ui::Rect inside = other.insetBy(1, 1);
        for (double side : {-10.0, 0.0, 10.0})
            for (int k = 0; k <= 100; ++k) {
                const double t = k / 100.0;
                const ui::Point p{footX + side + (tip.x - footX - side) * t, footY + (tip.y - footY) * t};
                if (inside.contains(p)) return true;
            }
        return false;
    }
};

// A user a few tens of metres south: the card goes below the own pin and its point reaches up to the spot.
TEST_F(RadarPinsTest, AUserJustSouthHasACardBelowTheOwnPinPointingUpToItsSpot) {
    standHeldAndCheck({{"Nora", 300, 0}, {"Omar", -70, 0}}, VelkoraOrientation::Portrait);
}

// Users level with the device near both edges: slid inside the map, their cards still keep off the own pin.
TEST_F(RadarPinsTest, UsersLevelNearBothEdgesSlideInsideAndKeepOffTheOwnPin) {
    standHeldAndCheck({{"Nora", 300, 0}, {"Edwin", 0, 400}, {"Wes", 0, -420}}, VelkoraOrientation::Portrait);
}

// People past the map's left and right edges, under the bar of buttons and past the map's bottom: the map
// makes their pins, but a card slid inside for a spot out of sight would point off at nothing (or stand
// under the bar), so none of them is drawn; the users just inside both edges show whole, pointing at their
// spots.
TEST_F(RadarPinsTest, UsersPastTheEdgesAndUnderTheBarDrawNoPinPointingOffTheMap) {
    standHeldAndCheck({{"Nora", 300, 0},
                       {"Edwin", 0, 400},
                       {"Wes", 0, -420},
                       {"Lu", 150, -480},
                       {"Ria", 150, 470},
                       {"Zed", -150, 455},
                       {"Sud", -600, 100},
                       {"Sal", -720, 0}},
                      VelkoraOrientation::Portrait, 4);
    size_t outOfSight = 0;
    for (const auto& subview : radar_->radarMapView()->subviews())
        if (auto pin = std::dynamic_pointer_cast<VelkoraUserAnnotationView>(subview))
            outOfSight += !pin->isHidden() && pin->isOutOfSight();
    EXPECT_GE(outOfSight, 3u) << "the map made pins for spots just out of sight";
}

// Turned on its side, a spot near the map's top edge has its card below it, its point reaching up.
TEST_F(RadarPinsTest, TurnedASpotNearTheTopHasItsCardBelowIt) {
    standHeldAndCheck({{"Nora", 300, 0}, {"Felix", 900, 0}}, VelkoraOrientation::LandscapeLeft);
}

// People standing a few metres apart, and one far south: every card keeps apart from the others and off
// their points, none crosses the map's bottom edge, and each point still reaches its own spot; upright and on
// its side.
const std::vector<RadarPinsTest::Someone>& crowdAndOneFarSouth() {
    static const std::vector<RadarPinsTest::Someone> crowd = {
        {"Nora", 300, 0},  {"Ines", 310, 20}, {"Joao", 290, -25}, {"Rita", 320, 40},   {"Tiago", 305, -5},
        {"Vera", 280, 10}, {"Omar", -70, 0},  {"Luis", -60, 30},  {"Sofia", -560, 20},
    };
    return crowd;
}

// Sixteen people in one small square a few hundred metres north: their cards fill the map in two columns.
// Upright, the rows above their spots and below them, beside the own pin, hold fourteen; the two left over
// are not drawn over the others, and the points reaching up across the own pin pass under it, its Connect
// callout whole. On its side the bar of buttons takes the map's bottom: ten find a place above it.
const std::vector<RadarPinsTest::Someone>& crowdOfSixteen() {
    static const std::vector<RadarPinsTest::Someone> crowd = {
        {"Nora", 300, 0},     {"Ines", 310, 20},  {"Joao", 290, -25},  {"Rita", 320, 40},
        {"Tiago", 305, -5},   {"Vera", 280, 10},  {"Bruno", 295, 35},  {"Carla", 315, -35},
        {"Diogo", 285, -40},  {"Elsa", 325, -15}, {"Filipe", 275, 25}, {"Gil", 330, 5},
        {"Helena", 300, -50}, {"Ivo", 310, 50},   {"Julia", 290, 45},  {"Marta", 320, -30},
    };
    return crowd;
}

struct CrowdCase {
    const char* name;
    const std::vector<RadarPinsTest::Someone>& (*people)();
    VelkoraOrientation held;
    size_t inSight;      // the pins, the own one with them, the map shows at least
    const char* picture; // the screen's reference picture, if it has one
    RadarPinsTest::Points points = RadarPinsTest::Points::Clear;
};

class RadarCrowdTest : public RadarPinsTest, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(RadarCrowdTest, CardsOfPeopleCloseTogetherKeepApartInsideTheMap) {
    standHeldAndCheck(GetParam().people(), GetParam().held, GetParam().inSight, GetParam().points);
    if (GetParam().picture) snapshot(GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(
    Crowds, RadarCrowdTest,
    ::testing::Values(
        // Upright, the one far south stands under the bar of buttons, out of sight. The crowd's cards fill
        // the rows round the own pin and the point of one of the two just south of the device reaches up
        // under a card of the crowd to its spot.
        CrowdCase{"AndOneFarSouthUpright", crowdAndOneFarSouth, VelkoraOrientation::Portrait, 9, nullptr,
                  RadarPinsTest::Points::UnderCards},
        // On its side the map is too short for the one far south and the northernmost of the crowd; the
        // own pin and the seven others still show, apart, each card off the points of the others: none
        // north of the device lies across the point of one south of it reaching up, nor the other way.
        CrowdCase{"AndOneFarSouthOnItsSide", crowdAndOneFarSouth, VelkoraOrientation::LandscapeLeft, 8, nullptr},
        CrowdCase{"OfSixteenUpright", crowdOfSixteen, VelkoraOrientation::Portrait, 15, "radar_crowd",
                  RadarPinsTest::Points::UnderCards},
        // On its side the cards stand beside one another and the points of the lower ones reach up across
        // the cards above them, passing under them: every name stays whole.
        CrowdCase{"OfSixteenOnItsSide", crowdOfSixteen, VelkoraOrientation::LandscapeLeft, 11, "radar_crowd_turned",
                  RadarPinsTest::Points::UnderCards}),
    [](const ::testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

// The device walks north right under Nora's card while the radar shows: her card makes way for the own pin
// where it now stands, and the point of each pin still reaches its spot.
TEST_F(RadarTest, TheOwnPinWalkingUnderACardPushesTheCardAside) {
    startRadar(kLisbon);
    placeUser("Nora", 300);
    placeUser("Felix", 900);
    placeUser("Omar", -200);
    auto radar = openRadarSettled();
    ASSERT_TRUE(radar);
    auto& map = *radar->radarMapView();
    placeFix(ui::MapCoordinate{kLisbonLatitude + 290 * kDegreesPerMetre, kLisbonLongitude});
    for (int i = 0; i < 6; ++i) {
        loop().advance(1);
        drain();
    }
    settleRadar();
    auto own = map.viewForAnnotation(map.userLocation());
    ASSERT_TRUE(own && !own->isHidden());
    const size_t checked = forEachPinOnTheMap(*radar, [&](const auto& view, ui::Point, ui::Rect, ui::Point) {
        if (&view == own.get()) return;
        const ui::Rect card = view.convertRectToView(view.cardFrame(), &map);
        EXPECT_FALSE(card.intersects(own->frame()))
            << (view.userDetailsLabel() ? view.userDetailsLabel()->text() : std::string()) << " "
            << card.description() << " over the own pin " << own->frame().description();
    });
    EXPECT_GE(checked, 3u) << "the own pin and the users near it";
}

// A person nearby without a name is listed nowhere, so is counted and pinned nowhere either: the list says
// nobody is near instead of staying white, the map has no pin that opens nothing, and the sidebar's count
// of the people nearby leaves them out.
TEST_F(RadarTest, APersonWithoutANameIsCountedListedAndPinnedNowhere) {
    startRadar(kLisbon);
    placeUser("", 500, true);
    auto radar = openRadarSettled();
    ASSERT_TRUE(radar);
    EXPECT_EQ(userPins(), 0u);
    const auto& screen = *radar->view();
    ASSERT_NO_FATAL_FAILURE(tapView(*radar->listViewButton()));
    settleRadar();
    ASSERT_FALSE(radar->radarListView()->isHidden());
    EXPECT_EQ(radar->radarListView()->usersTable()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(showsText(screen, "Nobody near you uses this app yet. Find friends to follow with the button below."))
        << ::testing::PrintToString(visibleTexts(screen));

    // The sidebar's badge asks the same service for the people nearby.
    VelkoraAgentInternal::instance().updateBadgeData();
    ASSERT_TRUE(waitAdvancing([] { return !VelkoraUsersRepository::instance().nearbyUsers().empty(); }));
    EXPECT_EQ(VelkoraAgentInternal::countedBadgeNumber(4), 0);
}

TEST_F(RadarTest, DistancesInMiles) {
    startRadar(kLisbon, true, "M");
    placeUser("Nora", 300);
    placeUser("Felix", 900);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    settleRadar();
    EXPECT_EQ(distancesOf(*radar), (std::vector<std::string>{"0.2 mi", "0.6 mi"}));
}

TEST_F(RadarTest, WithoutALocationNothingIsAskedTheCheckRunsAndALateFixRecentresAndAsks) {
    startRadar(std::nullopt);
    placeUser("Nora", 300);
    foundation::Log::Capture lines;
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    const auto start = radar->radarMapView()->region();
    for (int i = 0; i < 9; ++i)
        loop().advance(1);
    drain();
    EXPECT_EQ(count("getNearbyUsers"), 0u);
    EXPECT_EQ(lines.count("Velkora - Location didn't change significantly since last check"), 3u);
    EXPECT_EQ(userPins(), 0u);
    EXPECT_EQ(radar->radarListView()->usersTable()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(radar->radarMapView()->region().center, start.center) << "the starting region stays";
    snapshot("radar_no_fix");

    placeFix(kLisbon);
    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    settleRadar();
    EXPECT_NEAR(radar->radarMapView()->centerCoordinate().latitude, kLisbonLatitude, 1e-3);
    EXPECT_GE(count("getNearbyUsers"), 1u);
    EXPECT_EQ(userPins(), 1u);
}

TEST_F(RadarTest, ARefusedLocationDrawsAnEmptyWorkingScreen) {
    startRadar(kLisbon, false);
    placeUser("Nora", 300);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    for (int i = 0; i < 7; ++i)
        loop().advance(1);
    drain();
    EXPECT_EQ(count("getNearbyUsers"), 0u);
    EXPECT_EQ(userPins(), 0u);
    radar->listViewTapped(nullptr);
    EXPECT_EQ(radar->radarListView()->usersTable()->numberOfRowsInSection(0), 0);
    radar->mapViewTapped(nullptr);
    radar->showMeTapped(nullptr);
    drain();
    snapshot("radar_refused");
}

TEST_F(RadarTest, AFixFarFromEveryoneEndsCentredOnTheDeviceAtHalfADegreeWithAnEmptyList) {
    startRadar(ui::MapCoordinate{47.7, -9.1393});
    placeUser("Nora", 300);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    settleRadar();
    EXPECT_EQ(radar->findOptimalSpanInMeters(), 50000);
    auto& map = *radar->radarMapView();
    EXPECT_NEAR(map.centerCoordinate().latitude, 47.7, 1e-3);
    EXPECT_NEAR(map.region().span.latitudeDelta,
                map.regionThatFits({map.centerCoordinate(), {0.5, 0.5}}).span.latitudeDelta, 1e-6);
    EXPECT_EQ(userPins(), 0u);
    EXPECT_EQ(radar->radarListView()->usersTable()->numberOfRowsInSection(0), 0);
    snapshot("radar_far");
}

TEST_F(RadarTest, AFailedRequestLeavesTheMapAsItWas) {
    auto radar = openRadarWhoseFirstRequestFails();
    ASSERT_TRUE(radar);
    settleRadar();
    EXPECT_FALSE(radar->nearbyUsersWereFetched());
    EXPECT_EQ(userPins(), 0u);
    snapshot("radar_error");
}

// The radar's way to the network chooser, the button in its bottom bar (on the map and on the list): by
// its name, titled, on the radar's stack, with its container.
TEST_F(RadarTest, FindFriendsOpensTheTitledNetworkChooser) {
    startRadar(std::nullopt);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    const auto& button = radar->findFriendsButton();
    ASSERT_TRUE(button) << "nothing on the radar opens the chooser";
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), std::optional<std::string>("Find Friends"));
    radar->listViewTapped(nullptr);
    EXPECT_FALSE(button->isHidden()) << "on the list too";
    radar->mapViewTapped(nullptr);
    EXPECT_FALSE(button->isHidden());
    ASSERT_NO_FATAL_FAILURE(tapView(*button));
    loop().advance(1);
    auto chooser = std::dynamic_pointer_cast<VelkoraFindFriendsSelctionViewController>(nav->viewControllers().back());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(chooser->titleText(), "Find Friends");
    ASSERT_TRUE(chooser->titleLabel());
    EXPECT_EQ(chooser->titleLabel()->text(), "Find Friends");
    EXPECT_EQ(chooser->featureTabDelegate(), radar->featureTabDelegate());
    EXPECT_TRUE(VelkoraScreenRegistry::instance().hasScreen("findFriendsNetworks"));
}

// Where neither network can be used to find friends (Facebook off for the application, no Twitter), the
// chooser the person reaches from the radar says why instead of standing white and empty.
TEST_F(RadarTest, FindFriendsWithNoNetworkToLookInSaysWhy) {
    startRadar(std::nullopt);
    VelkoraAgentInternal::instance().appData()->setEnableFacebook(false);
    VelkoraAgentInternal::instance().appData()->setEnableTwitter(false);
    auto radar = openRadar();
    ASSERT_TRUE(radar && radar->findFriendsButton());
    ASSERT_NO_FATAL_FAILURE(tapView(*radar->findFriendsButton()));
    loop().advance(1);
    auto chooser = std::dynamic_pointer_cast<VelkoraFindFriendsSelctionViewController>(nav->viewControllers().back());
    ASSERT_TRUE(chooser && chooser->optionsTable());
    EXPECT_EQ(chooser->optionsTable()->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(chooser->emptyStateView());
    EXPECT_TRUE(chooser->emptyStateView()->isShowingMessage());
    EXPECT_TRUE(showsText(*chooser->view(), "There is no network to find friends in: Facebook is not available in "
                                            "this app, and there is no Twitter account on this device. Add one in "
                                            "the device's settings, then try again."))
        << ::testing::PrintToString(visibleTexts(*chooser->view()));
}

TEST_F(RadarTest, AClosedRadarNeitherChecksNorAsks) {
    startRadar(std::nullopt);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    loop().advance(4);
    std::weak_ptr<VelkoraRadarMapViewController> weak = radar;
    nav->setViewControllers({std::make_shared<ui::ViewController>()}, false);
    radar.reset();
    radar_.reset();
    drain();
    EXPECT_TRUE(weak.expired()) << "nothing keeps a closed radar alive";
    foundation::Log::Capture lines;
    svc.clearRequests();
    placeFix(kLisbon);
    for (int i = 0; i < 60; ++i)
        loop().advance(1);
    drain();
    EXPECT_EQ(lines.count("Velkora - Location didn't change significantly since last check"), 0u);
    EXPECT_EQ(count("getNearbyUsers"), 0u);
}

} // namespace

namespace {

// The first request asks about half a degree around the device; its reply then zooms to the nearest users.
// Everyone is pinned, but only the pins where the map settles get a view (and ask for a photo).
TEST_F(RadarTest, TheFirstReplyPinsEveryoneButBuildsViewsOnlyWhereTheMapSettles) {
    startRadar(kLisbon);
    for (int i = 0; i < 4; ++i)
        placeUser("Near" + std::to_string(i), 200 + 100 * i, i % 2 == 1);
    for (int i = 0; i < 24; ++i)
        placeUser("Far" + std::to_string(i), (i % 2 ? 1 : -1) * (3000 + 800 * i), i % 3 == 0);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    auto& map = *radar->radarMapView();
    EXPECT_EQ(userPins(), 28u);
    EXPECT_FALSE(map.dequeueReusableAnnotationViewWithIdentifier(VelkoraRadarMapViewController::kAnnotationIdentifier))
        << "a view was built for a pin that the first zoom then put off the screen";
    settleRadar();
    size_t views = 0;
    for (const auto& [id, annotation] : radar->usersToAnnotationsMap())
        views += map.viewForAnnotation(annotation) != nullptr;
    EXPECT_EQ(views, 4u) << "the four nearest are in sight, the others 3 km and more away";
}

TEST_F(RadarTest, AUserWhoMovedOnTheServiceIsRepinnedAtTheNewPlaceAndListedOnce) {
    startRadar(kLisbon);
    const auto nora = placeUser("Nora", 300);
    auto radar = openRadarSettled();
    ASSERT_TRUE(radar);
    auto before = radar->usersToAnnotationsMap().at(nora);
    svc.setUserLocation(kApp, nora, kLisbonLongitude, kLisbonLatitude - 1000 * kDegreesPerMetre);
    const size_t asked = count("getNearbyUsers");
    radar->showMeTapped(nullptr);
    ASSERT_TRUE(waitAdvancing([&] { return count("getNearbyUsers") > asked; }));
    settleRadar();
    auto after = radar->usersToAnnotationsMap().at(nora);
    EXPECT_NE(after, before) << "moved 1.3 km, past 0.01 degree";
    EXPECT_NEAR(after->coordinate().latitude, kLisbonLatitude - 1000 * kDegreesPerMetre, 1e-9);
    EXPECT_EQ(userPins(), 1u);
    EXPECT_EQ(radar->radarListView()->dataSource()->sortedUsers().size(), 1u);
}

// Follow on a row asks an anonymous viewer to sign in; turned away, that follow is forgotten, and signing
// in later from the own pin follows nobody.
TEST_F(RadarTest, AFollowWhoseSignInWasTurnedAwayIsNotSentBySigningInFromTheOwnPin) {
    startRadar(kLisbon);
    const auto nora = placeUser("Nora", 300);
    auto radar = openRadarSettled();
    ASSERT_TRUE(radar);
    auto& table = *radar->radarListView()->usersTable();
    table.layoutIfNeeded();
    auto row = std::dynamic_pointer_cast<VelkoraUserListCell>(table.cellForRowAtIndexPath(ui::IndexPath::of(0, 0)));
    ASSERT_TRUE(row && row->followButton());
    for (PopupExit away : {PopupExit::TapOutside, PopupExit::Rotation}) {
        SCOPED_TRACE(popupExitName(away));
        tap(row->followButton());
        ASSERT_TRUE(shownPopup());
        ASSERT_TRUE(leavePopup(away));
        EXPECT_FALSE(shownPopup());
    }
    auto& map = *radar->radarMapView();
    std::shared_ptr<VelkoraUserAnnotationView> ownPin;
    for (const auto& annotation : map.annotations())
        if (auto view = std::dynamic_pointer_cast<VelkoraUserAnnotationView>(map.viewForAnnotation(annotation)))
            if (view->look() == VelkoraUserAnnotationView::Look::AnonymousMe) ownPin = view;
    ASSERT_TRUE(ownPin && ownPin->connectButton());
    tap(ownPin->connectButton());
    ASSERT_TRUE(leavePopup(PopupExit::Ok)); // Twitter
    ASSERT_TRUE(waitFor([&] { return info().userInfoSource() == 2; }));
    drain();
    EXPECT_EQ(count("favoriteAdd"), 0u);
    EXPECT_FALSE(svc.isFollowing(kApp, *VelkoraServerClientAgent::instance().userId(), nora));
}

} // namespace

} // namespace radar_test

namespace radar_test {

using namespace velkora;
using namespace velkora::testing;

// Why an empty radar is empty, and the words it says on the map and on the list.
struct EmptyRadarCase {
    const char* name;
    std::optional<ui::MapCoordinate> fix;
    bool locationAllowed;
    bool requestFails;
    const char* says;
    const char* button; // the way out the card offers, if any
    bool veiled;        // the map shows nowhere true: dimmed, the card in its middle
};

class EmptyRadarTest : public RadarTest, public ::testing::WithParamInterface<EmptyRadarCase> {};

TEST_P(EmptyRadarTest, SaysWhyOnTheMapAndOnTheList) {
    const auto& c = GetParam();
    startRadar(c.fix, c.locationAllowed);
    placeUser("Nora", 300);
    if (c.requestFails) failNearbyUsers();
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    for (int i = 0; i < 4; ++i)
        loop().advance(1);
    settleRadar();
    EXPECT_EQ(userPins(), 0u);
    const auto& screen = *radar->view();
    EXPECT_TRUE(showsText(screen, c.says)) << ::testing::PrintToString(visibleTexts(screen));
    EXPECT_EQ(showsText(screen, "Try again"), c.button != nullptr);
    // The card stands clear of the bottom bar's buttons. Over a map of nowhere true (no position, or
    // nobody could be looked for) the map is dimmed whole and the card stands in the middle of what the bar
    // leaves of it; over the map round a device with nobody near, the map stays bright and the card keeps
    // clear of the own pin in the map's middle.
    const auto card = radar->emptyStateView();
    ASSERT_TRUE(card);
    const ui::Rect cardFrame = card->convertRectToView(card->bounds(), nullptr);
    const ui::Rect showMe = radar->showMeButton()->convertRectToView(radar->showMeButton()->bounds(), nullptr);
    EXPECT_LE(cardFrame.maxY(), showMe.minY());
    const ui::Rect map = radar->radarMapView()->convertRectToView(radar->radarMapView()->bounds(), nullptr);
    const auto& veil = radar->emptyVeil();
    ASSERT_TRUE(veil);
    const bool dimmed = !veil->isHidden() && veil->backgroundColor().a > 0.3;
    EXPECT_EQ(dimmed, c.veiled);
    if (c.veiled) {
        const ui::Rect shade = veil->convertRectToView(veil->bounds(), nullptr);
        EXPECT_TRUE(std::abs(shade.minX() - map.minX()) < 0.5 && std::abs(shade.minY() - map.minY()) < 0.5 &&
                    std::abs(shade.maxX() - map.maxX()) < 0.5 && std::abs(shade.maxY() - map.maxY()) < 0.5)
            << "the shade " << shade.description() << " is not over the whole map " << map.description();
        const ui::Rect bar = radar->buttonsPanelImageView()->convertRectToView(
            radar->buttonsPanelImageView()->bounds(), nullptr);
        const double sightMid = (map.minY() + std::min(map.maxY(), bar.minY())) / 2;
        EXPECT_NEAR(cardFrame.midY(), sightMid, 1.0) << "the card stands off the middle of the map in sight";
        EXPECT_NEAR(cardFrame.midX(), map.midX(), 1.0);
    } else {
        EXPECT_LT(cardFrame.maxY(), map.midY() - 40);
    }

    ASSERT_NO_FATAL_FAILURE(tapView(*radar->listViewButton()));
    drain();
    ASSERT_FALSE(radar->radarListView()->isHidden());
    EXPECT_TRUE(showsText(screen, c.says)) << "on the list: " << ::testing::PrintToString(visibleTexts(screen));
    EXPECT_TRUE(veil->isHidden()) << "the list is not dimmed";
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, EmptyRadarTest,
    ::testing::Values(
        EmptyRadarCase{"LocationRefused", kLisbon, false, false,
                       "Location is off for this app, so nobody near you can be shown. Allow location for this "
                       "app in the device's settings.",
                       nullptr, true},
        EmptyRadarCase{"NoFixYet", std::nullopt, true, false,
                       "Finding where you are\u2026 The people near you show here as soon as your position is known.",
                       nullptr, true},
        EmptyRadarCase{"NobodyNear", ui::MapCoordinate{47.7, -9.1393}, true, false,
                       "Nobody near you uses this app yet. Find friends to follow with the button below.", nullptr,
                       false},
        EmptyRadarCase{"RequestFailed", kLisbon, true, true, "The people near you could not be loaded.", "Try again",
                       true}),
    [](const ::testing::TestParamInfo<EmptyRadarCase>& info) { return std::string(info.param.name); });

// A failed request's card offers to try again; a tap on it asks once more, and the people then found
// replace the card.
TEST_F(RadarTest, TryAgainAfterAFailedRequestAsksAgainAndShowsWhoIsNear) {
    auto radar = openRadarWhoseFirstRequestFails();
    ASSERT_TRUE(radar);
    settleRadar();
    const auto card = radar->emptyStateView();
    ASSERT_TRUE(card && card->isShowingMessage());
    svc.clearFaults();
    const size_t asked = count("getNearbyUsers");
    ASSERT_NO_FATAL_FAILURE(tapView(*card->actionButton()));
    EXPECT_FALSE(card->isShowingMessage()) << "the card stays while the new request is on its way";
    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    settleRadar();
    EXPECT_GT(count("getNearbyUsers"), asked);
    EXPECT_EQ(userPins(), 1u);
    EXPECT_FALSE(card->isShowingMessage());
    EXPECT_FALSE(showsText(*radar->view(), "The people near you could not be loaded."));
}

// A fix that comes after the screen opened replaces "Finding where you are" by the people found.
TEST_F(RadarTest, ALateFixReplacesTheFindingCardByThePeopleFound) {
    startRadar(std::nullopt);
    placeUser("Nora", 300);
    auto radar = openRadar();
    ASSERT_TRUE(radar);
    loop().advance(1);
    drain();
    ASSERT_TRUE(radar->emptyStateView()->isShowingMessage());
    placeFix(kLisbon);
    ASSERT_TRUE(waitAdvancing([&] { return radar->nearbyUsersWereFetched(); }));
    settleRadar();
    EXPECT_FALSE(radar->emptyStateView()->isShowingMessage());
}

// The opening zoom is chosen from the people the map pins and the list shows: four nameless users close
// by, listed nowhere, do not zoom the two named ones out of sight.
TEST_F(RadarTest, NamelessPeopleCloseByDoNotZoomTheNamedOnesOutOfSight) {
    startRadar(ui::MapCoordinate{kLisbonLatitude, kLisbonLongitude});
    for (double metres : {100.0, 150.0, 200.0, 250.0})
        placeUser("", metres, true);
    placeUser("Nora", 3000);
    placeUser("Felix", 3500);
    auto radar = openRadarSettled();
    ASSERT_TRUE(radar);
    auto& map = *radar->radarMapView();
    EXPECT_EQ(userPins(), 2u);
    const auto region = map.region();
    EXPECT_EQ(radar->findOptimalSpanInMeters(), 4550) << "1.3 times the farthest of the four nearest shown";
    const auto fitted = map.regionThatFits({map.centerCoordinate(), {0.0455, 0.0455}});
    EXPECT_NEAR(region.span.latitudeDelta, fitted.span.latitudeDelta, 1e-3) << "1.3 times Felix's 3,500 m";
}

} // namespace radar_test
