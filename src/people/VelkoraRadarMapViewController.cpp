#include "people/VelkoraRadarMapViewController.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

#include "data/VelkoraAppData.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUsersRepository.h"
#include "data/VelkoraUtils.h"
#include "people/VelkoraFriendsSupport.h"
#include "people/VelkoraInviteSelectionViewController.h"
#include "people/VelkoraMapZoomLevel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/LocationManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerApi.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraEmptyStateView.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraSidebarClasses.h"

namespace velkora {

namespace {

// The soft edge of a lit spot around its card-shaped core, in points, and the core's corner radius (the cards').
constexpr double kShadeSpotFeather = 16;
constexpr double kShadeSpotCorner = 10;

// Lights a spot in the bitmap the shade is inverted from: opaque over the card, fading smoothly to nothing
// `kShadeSpotFeather` points around it along the card's rounded outline, so every hole in the shade is a round,
// soft glow whatever the card's size, with no step or corner in its rim. Spots that meet keep the brighter light.
void lightSpot(ui::Image& spots, const ui::Rect& card) {
    const double scale = spots.scale(), corner = std::min({kShadeSpotCorner, card.width() / 2, card.height() / 2});
    const double cx = card.midX(), cy = card.midY();
    const double innerX = card.width() / 2 - corner, innerY = card.height() / 2 - corner;
    const int x0 = std::max(0, static_cast<int>(std::floor((card.minX() - kShadeSpotFeather) * scale)));
    const int y0 = std::max(0, static_cast<int>(std::floor((card.minY() - kShadeSpotFeather) * scale)));
    const int x1 = std::min(spots.pixelWidth(), static_cast<int>(std::ceil((card.maxX() + kShadeSpotFeather) * scale)));
    const int y1 =
        std::min(spots.pixelHeight(), static_cast<int>(std::ceil((card.maxY() + kShadeSpotFeather) * scale)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double qx = std::max(0.0, std::fabs((x + 0.5) / scale - cx) - innerX);
            const double qy = std::max(0.0, std::fabs((y + 0.5) / scale - cy) - innerY);
            // How far outside the card's rounded outline the pixel's centre lies, in points.
            const double outside = std::hypot(qx, qy) - corner;
            double light = 1;
            if (outside > 0) {
                const double t = std::min(1.0, outside / kShadeSpotFeather);
                light = 1 - t * t * (3 - 2 * t);
            }
            const auto a = static_cast<uint32_t>(std::lround(light * 255));
            if (a > spots.pixelAt(x, y) >> 24) spots.setPixelAt(x, y, a << 24);
        }
}

foundation::Value userArgument(const VelkoraUserPtr& user) {
    return foundation::Value(foundation::Dictionary{{"object1", foundation::Value::object(user)}});
}

} // namespace

namespace radar_map_detail {

// A pin's bubble stands this far above the point it marks.
constexpr double kPinLift = 24;
// Room kept between a user's pin and the device's own.
constexpr double kOwnPinGap = 4;
// Where the card saying why nobody shows stands, from the top of the map.
constexpr double kEmptyStateTop = 16;
// How dark the map goes under that card while the map shows nowhere true.
constexpr double kVeilAlpha = 0.45;
// Room kept between two users' cards, and between a card and the map's edge.
constexpr double kCardGap = 6;
constexpr double kEdgeAir = 4;
// A card wanted near the map's side keeps the screen's margin off it, as the bar's buttons below keep off
// the screen's sides; only a crowd with no room left comes as close as the edge's air.
constexpr double kSideMargin = 10;
// A card stands at least this far above or below its spot, so its point shows whole.
constexpr double kShortestPoint = 6;
// What a point leaning past the card's side costs, against a move of the card by as many points.
constexpr double kLeanCost = 2;

// A pin wanted at `frame` (its card at `card`, its spot at `spot`), in map points.
struct PinPlace {
    ui::Rect frame, card;
    ui::Point spot;
};

// The moves of a pin that would put it on something: open on both axes, so a move that only touches it is
// free.
struct Blocked {
    double minX, maxX, minY, maxY;
};

// The moves a pin may make: its card kept inside the map, its point running from the card's top or bottom
// edge to the spot (never from behind the card), and the rectangles of moves that the own pin (against the
// whole pin) and the cards in `taken` (against its card) block. Nothing when the card cannot fit inside.
struct MoveRoom {
    double left, right, up, down, pointAbove, pointBelow;
    std::vector<Blocked> blocked;
};

std::optional<MoveRoom> moveRoom(const PinPlace& pin, const std::vector<ui::Rect>& taken, const ui::Rect& own,
                                 const ui::Rect& inside) {
    const ui::Rect& f = pin.frame;
    const ui::Rect& c = pin.card;
    MoveRoom room{inside.minX() - c.minX(), inside.maxX() - c.maxX(), inside.minY() - c.minY(),
                  inside.maxY() - c.maxY(), pin.spot.y - kShortestPoint - c.maxY(),
                  pin.spot.y + kShortestPoint - c.minY(), {}};
    if (room.left > room.right || room.up > room.down) return std::nullopt;
    room.blocked.reserve(taken.size() + 1);
    if (!own.isEmpty())
        room.blocked.push_back(
            {own.minX() - f.maxX(), own.maxX() - f.minX(), own.minY() - f.maxY(), own.maxY() - f.minY()});
    for (const ui::Rect& t : taken)
        if (!t.isEmpty())
            room.blocked.push_back({t.minX() - c.maxX(), t.maxX() - c.minX(), t.minY() - c.maxY(), t.maxY() - c.minY()});
    return room;
}

// The smallest move of a pin from where it is wanted that keeps its card clear of `taken` and its whole
// pin clear of the own pin, wholly inside the map, and off its own spot so its point can reach it. Where
// it is wanted, when free, is kept.
//
// Each thing in the way blocks a rectangle of moves; their edges, the map's and the spot's cut the moves
// into cells each wholly free or wholly blocked, and the cheapest move of a free cell lies on the row of
// one of those edges (or on the row of no move up or down). So only those rows are tried, nearest first,
// and on each the free move nearest the cheapest one: the cost grows with the things in the way, never
// with the map's size, and the place found is the nearest one, flush against what it met.
std::optional<ui::Point> nearestClearMove(const PinPlace& pin, const std::vector<ui::Rect>& taken, const ui::Rect& own,
                                          const ui::Rect& inside) {
    const ui::Rect& c = pin.card;
    // The card inside the map (the point then is too, its tip being on a spot the map shows); the clear
    // rest of the pin's frame may lie past the edge.
    auto room = moveRoom(pin, taken, own, inside);
    if (!room) return std::nullopt;
    const double left = room->left, right = room->right, up = room->up, down = room->down;
    const double pointAbove = room->pointAbove, pointBelow = room->pointBelow;
    const std::vector<Blocked>& blocked = room->blocked;

    auto lean = [&](double dx) { return std::max({0.0, c.minX() + dx - pin.spot.x, pin.spot.x - c.maxX() - dx}); };
    auto cost = [&](double dx, double dy) { return std::hypot(dx, dy) + kLeanCost * lean(dx); };
    auto rowAllowed = [&](double dy) { return dy >= up && dy <= down && !(dy > pointAbove && dy < pointBelow); };
    auto blocks = [](const Blocked& b, double dx, double dy) {
        return dx > b.minX && dx < b.maxX && dy > b.minY && dy < b.maxY;
    };
    if (rowAllowed(0) && left <= 0 && right >= 0 &&
        std::none_of(blocked.begin(), blocked.end(), [&](const Blocked& b) { return blocks(b, 0, 0); }))
        return ui::Point{0, 0};

    // Along a row the cost falls towards the move that keeps the point over the card with the least move,
    // and rises past it.
    const double cheapestX = std::clamp(0.0, pin.spot.x - c.maxX(), pin.spot.x - c.minX());
    const double wanted = std::clamp(cheapestX, left, right);
    std::vector<double> rows{0, up, down, pointAbove, pointBelow};
    for (const Blocked& b : blocked)
        rows.insert(rows.end(), {b.minY, b.maxY});
    std::sort(rows.begin(), rows.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });

    std::optional<ui::Point> best;
    double bestCost = 0;
    std::vector<std::pair<double, double>> across;
    for (double dy : rows) {
        if (best && std::abs(dy) >= bestCost) break;
        if (!rowAllowed(dy)) continue;
        across.clear();
        for (const Blocked& b : blocked)
            if (dy > b.minY && dy < b.maxY && b.maxX > left && b.minX < right) across.emplace_back(b.minX, b.maxX);
        std::sort(across.begin(), across.end());
        // The run of blocked moves that holds the wanted one, if any: its two ends are free.
        double runStart = 0, runEnd = 0;
        bool inRun = false;
        for (size_t i = 0; i < across.size();) {
            double start = across[i].first, end = across[i].second;
            for (++i; i < across.size() && across[i].first < end; ++i)
                end = std::max(end, across[i].second);
            if (start < wanted && wanted < end) {
                runStart = start;
                runEnd = end;
                inRun = true;
                break;
            }
            if (start >= wanted) break;
        }
        auto consider = [&](double dx) {
            if (dx < left || dx > right) return;
            const double at = cost(dx, dy);
            if (!best || at < bestCost) {
                best = ui::Point{dx, dy};
                bestCost = at;
            }
        };
        if (!inRun) {
            consider(wanted);
        } else {
            consider(runStart);
            consider(runEnd);
        }
    }
    return best;
}

// A card's point as drawn: from a base as wide as the point's foot on the card's edge facing the spot (kept
// off the card's rounded corners) to the spot.
struct Needle {
    ui::Point left, right, tip;
};
constexpr double kNeedleFoot = 20;
constexpr double kNeedleFootInset = 22;
Needle needleOf(const ui::Rect& card, ui::Point spot) {
    const double inset = std::min(kNeedleFootInset, card.width() / 2);
    const double x = std::clamp(spot.x, card.minX() + inset, card.maxX() - inset);
    const double y = spot.y <= card.minY() ? card.minY() : card.maxY();
    return {{x - kNeedleFoot / 2, y}, {x + kNeedleFoot / 2, y}, spot};
}

// Whether the segment from `a` to `b` runs through the inside of `r` (clipped to it, something is left).
bool segmentCrosses(ui::Point a, ui::Point b, const ui::Rect& r) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.minX(), r.maxX() - a.x, a.y - r.minY(), r.maxY() - a.y};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] <= 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 >= t1) return false;
    }
    return true;
}

// A point drawn across a card, or along its edge, hides part of it and reads as that card's own.
bool needleCrosses(const Needle& n, const ui::Rect& card) {
    const ui::Rect inside = card.insetBy(-1, -1);
    return segmentCrosses(n.left, n.tip, inside) || segmentCrosses(n.right, n.tip, inside) ||
           segmentCrosses(n.left, n.right, inside);
}

// The cheapest move of a pin, among those whose card stands clear of `taken` and the own pin, inside the map
// and off its spot, that `fits` also takes. Free places lie in cells cut by the edges of what is in the way
// (and of `edges`, the places where something else `fits` minds begins or ends), so each cell's corners and
// the row's cheapest column are tried: slower than the nearest clear move alone, so only asked for when
// that one does not fit.
template <typename Fits>
std::optional<ui::Point> cheapestFittingMove(const PinPlace& pin, const std::vector<ui::Rect>& taken,
                                             const ui::Rect& own, const ui::Rect& inside,
                                             const std::vector<ui::Rect>& edges, const Fits& fits) {
    const ui::Rect& c = pin.card;
    auto room = moveRoom(pin, taken, own, inside);
    if (!room) return std::nullopt;
    const double left = room->left, right = room->right, up = room->up, down = room->down;
    const double pointAbove = room->pointAbove, pointBelow = room->pointBelow;
    const std::vector<Blocked>& blocked = room->blocked;
    const double cheapestX = std::clamp(0.0, pin.spot.x - c.maxX(), pin.spot.x - c.minX());
    std::vector<double> xs{0, left, right, std::clamp(cheapestX, left, right)};
    std::vector<double> ys{0, up, down, pointAbove, pointBelow};
    for (const Blocked& b : blocked) {
        xs.insert(xs.end(), {b.minX, b.maxX});
        ys.insert(ys.end(), {b.minY, b.maxY});
    }
    for (const ui::Rect& e : edges) {
        xs.insert(xs.end(), {e.minX() - c.maxX(), e.maxX() - c.minX()});
        ys.insert(ys.end(), {e.minY() - c.maxY(), e.maxY() - c.minY()});
    }
    auto lean = [&](double dx) { return std::max({0.0, c.minX() + dx - pin.spot.x, pin.spot.x - c.maxX() - dx}); };
    std::optional<ui::Point> best;
    double bestCost = 0;
    for (double dy : ys) {
        if (dy < up || dy > down || (dy > pointAbove && dy < pointBelow)) continue;
        for (double dx : xs) {
            if (dx < left || dx > right) continue;
            const double at = std::hypot(dx, dy) + kLeanCost * lean(dx);
            if (best && at >= bestCost) continue;
            if (std::any_of(blocked.begin(), blocked.end(),
                            [&](const Blocked& b) { return dx > b.minX && dx < b.maxX && dy > b.minY && dy < b.maxY; }))
                continue;
            if (!fits(dx, dy)) continue;
            best = ui::Point{dx, dy};
            bestCost = at;
        }
    }
    return best;
}

// Each pin in `order` takes the nearest place clear of those placed before it. Side by side, every other
// one starts from the left of its spot and the rest from the right, so a crowd fills two columns instead of
// one card per row. The moves found (none for a pin that found no place: it takes no room), how many found
// none and how far all moved together.
struct Placing {
    std::vector<std::optional<ui::Point>> moves;
    int homeless = 0;
    int crossings = 0; // points across another card, once untangled
    double moved = 0;
};
Placing placeInOrder(const std::vector<PinPlace>& pins, const std::vector<size_t>& order, bool sideBySide,
                     const ui::Rect& own, const ui::Rect& inside) {
    Placing placing;
    placing.moves.resize(pins.size());
    std::vector<ui::Rect> taken;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        PinPlace pin = pins[i];
        const double start = sideBySide ? (k % 2 ? 1 : -1) * (pin.card.width() + kCardGap) / 2 : 0;
        pin.frame = pin.frame.offsetBy(start, 0);
        pin.card = pin.card.offsetBy(start, 0);
        auto found = nearestClearMove(pin, taken, own, inside);
        if (!found) {
            ++placing.homeless;
            continue;
        }
        found->x += start;
        placing.moves[i] = found;
        placing.moved += std::hypot(found->x, found->y);
        taken.push_back(pins[i].card.offsetBy(found->x, found->y).insetBy(-kCardGap, -kCardGap));
    }
    return placing;
}

// Placed one by one, nearest first, a card may end up lying across the point of one placed before it, or
// its own point across another card: a person north of the device given a place below it and one south of
// it a place above, each card then lies on the other's point and one of them is cut whichever is drawn on
// top. Untangled here, for as long as that leaves fewer points across cards: two cards of a size trade
// places, or one takes again the nearest place clear of the other cards where fewer points meet it. Who has
// a place, and the room kept between cards and round the own pin, stay as they were.
void untangle(const std::vector<PinPlace>& pins, Placing& placing, const ui::Rect& own, const ui::Rect& inside) {
    std::vector<size_t> placed;
    for (size_t i = 0; i < pins.size(); ++i)
        if (placing.moves[i]) placed.push_back(i);
    std::vector<bool> lifted(pins.size());
    auto cardOf = [&](size_t i) { return pins[i].card.offsetBy(placing.moves[i]->x, placing.moves[i]->y); };
    auto meets = [&](size_t i, size_t j) {
        const ui::Rect ci = cardOf(i), cj = cardOf(j);
        return needleCrosses(needleOf(ci, pins[i].spot), cj) + needleCrosses(needleOf(cj, pins[j].spot), ci);
    };
    auto crossingsOf = [&](size_t i) {
        int n = 0;
        for (size_t j : placed)
            if (j != i && !lifted[j]) n += meets(i, j);
        return n;
    };
    auto total = [&] {
        int n = 0;
        for (size_t i : placed)
            n += crossingsOf(i);
        return n;
    };
    // The point runs from the card's top or bottom edge to the spot, never from behind the card.
    auto offSpot = [](const ui::Rect& card, ui::Point spot) {
        return card.maxY() <= spot.y - kShortestPoint || card.minY() >= spot.y + kShortestPoint;
    };
    // Pin `i` (lifted off the map) placed again where fewer than `most` points meet it; left as it was when
    // there is no such place.
    auto replace = [&](size_t i, int most) {
        std::vector<ui::Rect> taken, edges;
        std::vector<std::pair<ui::Rect, Needle>> others;
        for (size_t j : placed) {
            if (j == i || lifted[j]) continue;
            const ui::Rect card = cardOf(j);
            const Needle n = needleOf(card, pins[j].spot);
            taken.push_back(card.insetBy(-kCardGap, -kCardGap));
            others.emplace_back(card, n);
            const double minX = std::min(n.left.x, n.tip.x), maxX = std::max(n.right.x, n.tip.x);
            edges.push_back(card);
            edges.push_back(
                ui::Rect(minX, std::min(n.left.y, n.tip.y), maxX - minX, std::abs(n.tip.y - n.left.y)).insetBy(-1, -1));
        }
        auto fits = [&](double dx, double dy) {
            const ui::Rect card = pins[i].card.offsetBy(dx, dy);
            const Needle needle = needleOf(card, pins[i].spot);
            int n = 0;
            for (const auto& [other, otherNeedle] : others)
                if ((n += needleCrosses(needle, other) + needleCrosses(otherNeedle, card)) >= most) return false;
            return true;
        };
        if (auto clear = cheapestFittingMove(pins[i], taken, own, inside, edges, fits)) placing.moves[i] = clear;
    };
    int now = total();
    for (size_t round = 0; now > 0 && round < 2 * placed.size(); ++round) {
        const int before = now;
        for (size_t a = 0; a < placed.size() && now > 0; ++a)
            for (size_t b = a + 1; b < placed.size() && now > 0; ++b) {
                const size_t i = placed[a], j = placed[b];
                const ui::Rect ci = cardOf(i), cj = cardOf(j);
                if (ci.size.width != cj.size.width || ci.size.height != cj.size.height ||
                    pins[i].frame.size.width != pins[j].frame.size.width ||
                    pins[i].frame.size.height != pins[j].frame.size.height || !offSpot(cj, pins[i].spot) ||
                    !offSpot(ci, pins[j].spot))
                    continue;
                const auto mi = placing.moves[i], mj = placing.moves[j];
                placing.moves[i] = ui::Point{cj.minX() - pins[i].card.minX(), cj.minY() - pins[i].card.minY()};
                placing.moves[j] = ui::Point{ci.minX() - pins[j].card.minX(), ci.minY() - pins[j].card.minY()};
                if (const int after = total(); after < now) {
                    now = after;
                } else {
                    placing.moves[i] = mi;
                    placing.moves[j] = mj;
                }
            }
        for (size_t i : placed) {
            if (now == 0) break;
            const int crossed = crossingsOf(i);
            if (crossed == 0) continue;
            lifted[i] = true;
            replace(i, crossed);
            lifted[i] = false;
            now = total();
        }
        if (now >= before) break;
    }
    placing.crossings = now / 2;
    placing.moved = 0;
    for (size_t i : placed)
        placing.moved += std::hypot(placing.moves[i]->x, placing.moves[i]->y);
}

} // namespace radar_map_detail

void VelkoraUserAnnotationMap::setUsers(std::shared_ptr<const VelkoraRadarListDataSource> users) {
    users_ = std::move(users);
    made_.clear();
}

const std::vector<VelkoraUserPtr>& VelkoraUserAnnotationMap::users() const {
    static const std::vector<VelkoraUserPtr> none;
    return users_ ? users_->sortedUsers() : none;
}

size_t VelkoraUserAnnotationMap::pinnedFrom(size_t from) const {
    const auto& all = users();
    for (; from < all.size(); ++from) {
        const auto& user = *all[from];
        // A person without a name is listed and counted nowhere, so has no pin either.
        if (!VelkoraUsersRepository::isShownNearby(user)) continue;
        // A user without a place now keeps a pin only while its annotation is held.
        if (user.location() || (!made_.empty() && made_.count(*user.userId()))) return from;
    }
    return all.size();
}

VelkoraUserAnnotationMap::const_iterator VelkoraUserAnnotationMap::end() const {
    return const_iterator(this, users().size());
}

size_t VelkoraUserAnnotationMap::size() const {
    size_t n = 0;
    for (auto it = begin(); it != end(); ++it)
        ++n;
    return n;
}

VelkoraUserAnnotationMap::const_iterator::value_type VelkoraUserAnnotationMap::entryAt(size_t at) const {
    const auto& user = users()[at];
    const std::string& id = *user->userId();
    if (const Annotation* annotation = held(id)) return {id, *annotation};
    return {id, annotationOf(user)};
}

VelkoraUserAnnotationMap::Annotation VelkoraUserAnnotationMap::annotationOf(const VelkoraUserPtr& user) {
    auto annotation = VelkoraUserAnnotation::initWithCoordinate(*VelkoraRadarListDataSource::placeOf(*user));
    annotation->setVelkoraUser(user);
    return annotation;
}

const VelkoraUserAnnotationMap::Annotation& VelkoraUserAnnotationMap::annotationAt(size_t at) const {
    const auto& user = users()[at];
    if (const Annotation* annotation = held(*user->userId())) return *annotation;
    return made_.emplace(*user->userId(), annotationOf(user)).first->second;
}

void VelkoraUserAnnotationMap::forget(std::string_view id) {
    if (const auto it = made_.find(id); it != made_.end()) made_.erase(it);
}

const VelkoraUserAnnotationMap::Annotation* VelkoraUserAnnotationMap::held(std::string_view id) const {
    const auto it = made_.find(id);
    return it == made_.end() ? nullptr : &it->second;
}

const VelkoraUserAnnotationMap::Annotation* VelkoraUserAnnotationMap::find(std::string_view id) const {
    if (const Annotation* annotation = held(id)) return annotation;
    const auto& all = users();
    for (size_t at = 0; at < all.size(); ++at)
        if (all[at]->location() && *all[at]->userId() == id) return &annotationAt(at);
    return nullptr;
}

const VelkoraUserAnnotationMap::Annotation& VelkoraUserAnnotationMap::at(std::string_view id) const {
    if (const Annotation* found = find(id)) return *found;
    throw std::out_of_range("no annotation for user " + std::string(id));
}

void VelkoraUserAnnotationMap::mapViewAnnotationsInRect(ui::MapView&, const ui::MapRect& rect,
                                                        std::vector<std::shared_ptr<ui::MapAnnotation>>& out) {
    if (!users_) return;
    // What nobody holds any more (the map let go of it when it left the screen) is made again if needed.
    std::erase_if(made_, [](const auto& entry) { return entry.second.use_count() == 1; });
    const auto& all = users();
    const auto placeOf = [&all](uint32_t at) { return VelkoraRadarListDataSource::placeOf(*all[at]); };
    // The held annotations stay where they were made: they are given whatever the rectangle, and the map
    // keeps those in sight.
    for (const auto& entry : made_)
        out.push_back(entry.second);
    for (uint32_t at : users_->places().positionsIn(rect, placeOf))
        if (VelkoraUsersRepository::isShownNearby(*all[at]) && !held(*all[at]->userId()))
            out.push_back(annotationAt(at));
}

std::shared_ptr<VelkoraRadarOverlayButton> VelkoraRadarOverlayButton::create(const ui::Rect& frame) {
    auto button = std::make_shared<VelkoraRadarOverlayButton>(frame);
    button->setBackgroundColor(ui::Color::clear());
    button->addAction(
        [](ui::Control* sender) {
            auto* self = static_cast<VelkoraRadarOverlayButton*>(sender);
            auto screen = self->mapView();
            if (screen && self->selectedUser())
                friends::pushFeature(*screen, "profile", userArgument(self->selectedUser()));
        },
        ui::ControlEventTouchUpInside);
    return button;
}

std::shared_ptr<VelkoraRadarMapViewController> VelkoraRadarMapViewController::initFromNib() {
    return std::shared_ptr<VelkoraRadarMapViewController>(new VelkoraRadarMapViewController());
}

VelkoraRadarMapViewController::VelkoraRadarMapViewController() : VelkoraGeneralFeatureViewController(kInterface) {
    friends::registerFriendsViewClasses();
    setStyleScreenIdentifier(kScreenId);
}

VelkoraRadarMapViewController::~VelkoraRadarMapViewController() {
    VelkoraServerApi::clearUserDelegate(this);
    // Timers hold the screen weakly, but they would keep firing for nobody.
    if (checkMyLocationTimer_) checkMyLocationTimer_->invalidate();
    if (zoomLevelControlTimer_) zoomLevelControlTimer_->invalidate();
    if (placePinsTimer_) placePinsTimer_->invalidate();
    if (radarMapView_) {
        radarMapView_->setShowsUserLocation(false);
        radarMapView_->setDelegate({});
    }
    if (signinHelper_) signinHelper_->setDelegate({});
    if (radarListView_) radarListView_->removeFromSuperview();
}

void VelkoraRadarMapViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("numUsersLabel", numUsersLabel_);
    b.outlet("radarMapView", radarMapView_);
    b.outlet("mapViewButton", mapViewButton_);
    b.outlet("listViewButton", listViewButton_);
    b.outlet("radarListView", radarListView_);
    b.outlet("showMeButton", showMeButton_);
    b.outlet("findFriendsButton", findFriendsButton_);
    b.outlet("dontShowButton", dontShowButton_);
    b.outlet("overlayImageView", overlayImageView_);
    b.outlet("overlayView", overlayView_);
    b.outlet("notNowButton", notNowButton_);
    b.outlet("numUsersSubTitleLabel", numUsersSubTitleLabel_);
    b.outlet("buttonsView", buttonsView_);
    b.outlet("followButton", followButton_);
    b.action("mapViewTapped:", this, &VelkoraRadarMapViewController::mapViewTapped);
    b.action("listViewTapped:", this, &VelkoraRadarMapViewController::listViewTapped);
    b.action("showMeTapped:", this, &VelkoraRadarMapViewController::showMeTapped);
    b.action("findFriendsTapped:", this, &VelkoraRadarMapViewController::findFriendsTapped);
    b.action("followAllTapped:", this, &VelkoraRadarMapViewController::followAllTapped);
    b.action("notNowTapped:", this, &VelkoraRadarMapViewController::notNowTapped);
    b.action("dontShowTapped:", this, &VelkoraRadarMapViewController::dontShowTapped);
}

void VelkoraRadarMapViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    auto self = sharedAs<VelkoraRadarMapViewController>();
    if (radarMapView_) radarMapView_->setDelegate(std::static_pointer_cast<ui::MapViewDelegate>(self));
    if (radarListView_) {
        radarListView_->setRadarListDelegate(std::static_pointer_cast<VelkoraRadarListViewDelegate>(self));
        radarListView_->myInitWithDelegate(std::static_pointer_cast<VelkoraUserListCellDelegate>(self));
    }
    usersToAnnotationsMap_->setUsers(nearbyUsers());
    if (radarMapView_) radarMapView_->setPinSource(usersToAnnotationsMap_);
    if (overlayView_) overlayView_->setHidden(true);
    if (numUsersSubTitleLabel_) numUsersSubTitleLabel_->setText(profiles::text("velkora_text_radar_overlay_subtitle"));
    if (dontShowButton_) dontShowButton_->setTitle(profiles::text("velkora_text_radar_dont_show_button"));
    if (notNowButton_) notNowButton_->setTitle(profiles::text("velkora_text_radar_not_now_button"));
    if (findFriendsButton_) findFriendsButton_->setTitle(profiles::text("velkora_text_find_friends_title"));
    if (auto content = radarMapView_ ? radarMapView_->superview() : nullptr) {
        // Under the card: it dims the map while the map has nothing true to show, and takes the touches a
        // map of nowhere would only scroll.
        emptyVeil_ = std::make_shared<ui::View>(radarMapView_->frame());
        emptyVeil_->setBackgroundColor(ui::Color::white(0, radar_map_detail::kVeilAlpha));
        emptyVeil_->setHidden(true);
        // Right over the map: what the screen keeps over the map (its bar of buttons) stays over it too.
        content->insertSubviewAbove(emptyVeil_, radarMapView_.get());
        emptyStateView_ = VelkoraEmptyStateView::create(radar_map_detail::kEmptyStateTop);
        content->addSubview(emptyStateView_);
    }
    initMeLocation();
    showMeInCenter();
    toggleView(true);
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeRadarOverlayImageView(overlayImageView_.get(), kScreenId);
    style.customizeRadarDontShowButton(dontShowButton_.get(), kScreenId);
    style.customizeRadarNotNowButton(notNowButton_.get(), kScreenId);
    style.customizeRadarShowMeButton(showMeButton_.get(), kScreenId);
    style.customizeRadarMapButton(mapViewButton_.get(), kScreenId);
    style.customizeRadarListButton(listViewButton_.get(), kScreenId);
    style.customizeRadarFollowAllButton(followButton_.get(), kScreenId);
    std::weak_ptr<VelkoraRadarMapViewController> weak = self;
    followingObserver_ = foundation::NotificationObserver("VelkoraChangedFollowingNotification", nullptr,
                                                          [weak](const foundation::Notification& n) {
                                                              if (auto s = weak.lock()) s->followingDidChanged(n);
                                                          });
    rotationObserver_ = foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification,
                                                         nullptr, [weak](const foundation::Notification&) {
                                                             if (auto s = weak.lock()) s->orientationDidChange();
                                                         });
    accountWatch_ = VelkoraAccountWatch::forScreen(self, &VelkoraRadarMapViewController::accountChanged);
    updateEmptyState();
}

void VelkoraRadarMapViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    if (radarListView_) radarListView_->reloadData();
}

// A turn reshapes the map without moving its region: the pins are placed again for its new edges.
void VelkoraRadarMapViewController::viewDidLayoutSubviews() {
    VelkoraGeneralFeatureViewController::viewDidLayoutSubviews();
    if (!radarMapView_) return;
    const ui::Size size = radarMapView_->bounds().size;
    placeEmptyState();
    if (size.width == pinsPlacedFor_.width && size.height == pinsPlacedFor_.height) return;
    keepOwnPinClear();
}

void VelkoraRadarMapViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;radar");
}

bool VelkoraRadarMapViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == ui::InterfaceOrientationPortrait;
}

bool VelkoraRadarMapViewController::limitRadarZoom() const {
    auto appData = VelkoraAgentInternal::instance().appData();
    return appData && appData->limitRadarZoom();
}

// ---- the device's position

std::optional<ui::MapCoordinate> VelkoraRadarMapViewController::deviceCoordinate() const {
    auto manager = VelkoraAgentInternal::instance().getNonEmptyLocationManager();
    if (!manager) return std::nullopt;
    auto fix = manager->location();
    if (!fix) return std::nullopt;
    return ui::MapCoordinate{fix->latitude, fix->longitude};
}

bool VelkoraRadarMapViewController::isLocationNearLocation(const ui::MapCoordinate& a, const ui::MapCoordinate& b) {
    return std::abs(a.latitude - b.latitude) < kNearDegrees && std::abs(a.longitude - b.longitude) < kNearDegrees;
}

void VelkoraRadarMapViewController::initMeLocation() {
    std::weak_ptr<VelkoraRadarMapViewController> weak = sharedAs<VelkoraRadarMapViewController>();
    // The timer holds the screen weakly: a closed radar is not kept alive by its own check.
    checkMyLocationTimer_ = foundation::Timer::scheduled(kCheckLocationInterval, true, [weak](foundation::Timer& t) {
        if (auto self = weak.lock())
            self->checkMeLocationOnTimer();
        else
            t.invalidate();
    });
    lastMeLocation_ = deviceCoordinate().value_or(ui::MapCoordinate{});
}

void VelkoraRadarMapViewController::checkMeLocationOnTimer() {
    const ui::MapCoordinate current = deviceCoordinate().value_or(ui::MapCoordinate{});
    const bool near = isLocationNearLocation(current, lastMeLocation_);
    lastMeLocation_ = current;
    if (nearbyUsersWereFetched_) {
        if (checkMyLocationTimer_) checkMyLocationTimer_->invalidate();
        checkMyLocationTimer_.reset();
        return;
    }
    if (near)
        foundation::Log::line("Velkora - Location didn't change significantly since last check");
    else
        showMeInCenter();
    // A refusal answered or a first fix since the last check changes what the empty radar says.
    updateEmptyState();
}

void VelkoraRadarMapViewController::showMeInCenter() {
    if (!radarMapView_) return;
    auto region = radarMapView_->region();
    lastMeLocation_ = deviceCoordinate().value_or(ui::MapCoordinate{});
    // A latitude of exactly 0 is no position at all.
    if (lastMeLocation_.latitude == 0) return;
    region.center = lastMeLocation_;
    region.span = createMapRegionSpan(findOptimalSpanInMeters());
    showingMeInCenter_ = true;
    radarMapView_->setRegion(region, true);
    // Until the first answer, the people around are asked for as soon as the device's place is known: the
    // map is already where it is going, and waiting for its move to end would leave the screen bare for as
    // long as the move takes, or for good where the move never ends (a screen taken away or frozen first).
    if (!nearbyUsersWereFetched_) {
        refreshUsersInRegion();
        askedForThisMove_ = true;
    }
}

const std::shared_ptr<VelkoraRadarListDataSource>& VelkoraRadarMapViewController::nearbyUsers() {
    if (radarListView_ && radarListView_->dataSource()) return radarListView_->dataSource();
    if (!ownUsers_) ownUsers_ = std::make_shared<VelkoraRadarListDataSource>();
    return ownUsers_;
}

int32_t VelkoraRadarMapViewController::findOptimalSpanInMeters() const {
    static const std::vector<VelkoraUserPtr> none;
    const auto& users = radarListView_ && radarListView_->dataSource() ? radarListView_->dataSource()->sortedUsers()
                        : ownUsers_                                    ? ownUsers_->sortedUsers()
                                                                       : none;
    // The fourth nearest of those the map pins and the list shows (the nearest first): people listed
    // nowhere choose no zoom that leaves the ones shown out of sight.
    const VelkoraUserInternal* fourth = nullptr;
    size_t shown = 0;
    for (const auto& user : users) {
        if (!user || !VelkoraUsersRepository::isShownNearby(*user)) continue;
        fourth = user.get();
        if (++shown == 4) break;
    }
    if (!fourth) return 50000;
    const auto& location = fourth->location();
    const double distance = location ? location->distance() : 0;
    auto meters = static_cast<int64_t>(distance * 1.3);
    return static_cast<int32_t>(std::clamp<int64_t>(meters, 1000, 500000));
}

ui::CoordinateSpan VelkoraRadarMapViewController::createMapRegionSpan(int32_t meters) {
    return {meters / 100000.0, meters / 100000.0};
}

void VelkoraRadarMapViewController::refreshUsersInRegion() {
    if (!radarMapView_) return;
    const auto region = radarMapView_->region();
    const auto meters = static_cast<int32_t>(region.span.latitudeDelta * 120000);
    // An answer asked for under the account that left is that account's: the screen asked again for the
    // account now signed in when it changed.
    const std::string askedFor = VelkoraAccountWatch::currentUserId();
    auto self = sharedAs<VelkoraRadarMapViewController>();
    std::weak_ptr<VelkoraRadarMapViewController> weak = self;
    VelkoraServerApi::getNearbyUsers(meters,
                                     VelkoraCallback::make(
                                         self,
                                         [weak, askedFor](const foundation::Value& users) {
                                             auto s = weak.lock();
                                             if (s && askedFor == VelkoraAccountWatch::currentUserId())
                                                 s->gotNearbyUsers(users);
                                         },
                                         [weak, askedFor](const foundation::ErrorPtr& error) {
                                             auto s = weak.lock();
                                             if (s && askedFor == VelkoraAccountWatch::currentUserId())
                                                 s->nearbyUsersFailed(error);
                                         }),
                                     VelkoraCoordinate{region.center.longitude, region.center.latitude});
}

void VelkoraRadarMapViewController::nearbyUsersFailed(const foundation::ErrorPtr&) {
    nearbyUsersRequestFailed_ = true;
    updateEmptyState();
}

void VelkoraRadarMapViewController::gotNearbyUsers(const foundation::Value& reply) {
    static const foundation::Array kNone;
    nearbyUsersRequestFailed_ = false;
    const foundation::Array* array = reply.asArray() ? reply.asArray() : &kNone;
    auto& pins = *usersToAnnotationsMap_;
    // A pin in sight (or held by a caller) stays where it is unless its user moved 0.01 degree; a test
    // user's never moves. The others are placed where their users are when the map next asks.
    if (!pins.holdsNone())
        for (const auto& v : *array) {
            const auto u = v.asObject<VelkoraUserInternal>();
            if (!u || u->isBlockedByCurrentUser() || !u->location() || !u->userId() || u->isTestUser()) continue;
            if (const auto* held = pins.held(*u->userId());
                held &&
                !isLocationNearLocation((*held)->coordinate(), {u->location()->latitude(), u->location()->longitude()}))
                pins.forget(*u->userId());
        }
    nearbyUsers()->addUsers(*array);
    // The rows were picked as the users came.
    if (radarListView_ && radarListView_->usersTable()) radarListView_->usersTable()->reloadData();
    // The first reply zooms to the nearest users before the map asks for their pins: a pin gets a view only
    // if it shows where the map settles, not in the wide opening region the reply was asked for.
    if (!nearbyUsersWereFetched_) {
        nearbyUsersWereFetched_ = true;
        if (radarMapView_)
            radarMapView_->setRegion(
                {radarMapView_->centerCoordinate(), createMapRegionSpan(findOptimalSpanInMeters())}, true);
    }
    if (radarMapView_) radarMapView_->reloadPins();
    keepOwnPinClear();
    updateEmptyState();
}

// ---- region changes and the zoom guard

void VelkoraRadarMapViewController::mapViewRegionWillChangeAnimated(ui::MapView&, bool) {
    if (!limitRadarZoom() || showingMeInCenter_ || zoomLevelControlTimer_) return;
    zoomLevelUnderControl_ = false;
    std::weak_ptr<VelkoraRadarMapViewController> weak = sharedAs<VelkoraRadarMapViewController>();
    zoomLevelControlTimer_ = foundation::Timer::scheduled(kZoomGuardInterval, true, [weak](foundation::Timer& t) {
        if (auto self = weak.lock())
            self->checkMapZoomLevel();
        else
            t.invalidate();
    });
}

void VelkoraRadarMapViewController::checkMapZoomLevel() {
    if (!radarMapView_ || zoomLevelUnderControl_ || pulledBackSinceSettled_) return;
    if (mapzoom::getZoomLevel(*radarMapView_) <= kZoomLimit + kZoomTolerance) return;
    zoomLevelUnderControl_ = true;
    pulledBackSinceSettled_ = true;
    // Back to the limit first: switching zooming off ends the pinch, and the change that ends with it
    // then already reads the limit.
    mapzoom::setCenterCoordinate(*radarMapView_, radarMapView_->centerCoordinate(), kZoomLimit, true);
    radarMapView_->setZoomEnabled(false);
}

void VelkoraRadarMapViewController::stopZoomGuard() {
    if (zoomLevelControlTimer_) zoomLevelControlTimer_->invalidate();
    zoomLevelControlTimer_.reset();
}

void VelkoraRadarMapViewController::mapViewRegionDidChangeAnimated(ui::MapView& map, bool) {
    // The move that centred the map on the device was asked for when it began.
    const bool asked = std::exchange(askedForThisMove_, false);
    if (limitRadarZoom()) {
        stopZoomGuard();
        map.setZoomEnabled(true);
        if (mapzoom::getZoomLevel(map) > kZoomLimit + kZoomTolerance && !pulledBackSinceSettled_) {
            pulledBackSinceSettled_ = true;
            mapzoom::setCenterCoordinate(map, map.centerCoordinate(), kZoomLimit, true);
            return;
        }
    }
    pulledBackSinceSettled_ = false;
    showingMeInCenter_ = false;
    keepOwnPinClear();
    showOverlayView();
    if (!asked) refreshUsersInRegion();
}

// ---- map and list

void VelkoraRadarMapViewController::toggleView(bool map) {
    if (mapViewButton_) mapViewButton_->setHidden(map);
    if (listViewButton_) listViewButton_->setHidden(!map);
    if (showMeButton_) showMeButton_->setHidden(!map);
    auto container = featureTabDelegate();
    if (container && container->isTopPanelHidden()) {
        // The switches ride in the navigation bar: they leave the hidden panel's layout.
        for (const auto& button : {mapViewButton_, listViewButton_})
            if (button && topPanelView()) removeConstraintsForView(button.get(), topPanelView().get());
        const auto& visible = map ? listViewButton_ : mapViewButton_;
        if (visible) {
            auto item = ui::BarButtonItem::create();
            item->setCustomView(visible);
            navigationItem().setRightBarButtonItem(item);
        }
    }
    if (radarListView_) radarListView_->setHidden(map);
    if (radarMapView_) radarMapView_->setHidden(!map);
    if (buttonsPanelImageView()) buttonsPanelImageView()->setAlpha(map ? 0.8 : 1.0);
    placeEmptyState();
}

void VelkoraRadarMapViewController::mapViewTapped(ui::Control*) {
    toggleView(true);
}

void VelkoraRadarMapViewController::listViewTapped(ui::Control*) {
    // Whoever saw the list is not offered the overlay any more.
    overlayViewWasShown_ = true;
    hideOverlayView();
    toggleView(false);
}

void VelkoraRadarMapViewController::showMeTapped(ui::Control*) {
    showMeInCenter();
    updateEmptyState();
}

std::shared_ptr<ui::MapAnnotationView>
VelkoraRadarMapViewController::mapViewViewForAnnotation(ui::MapView& map,
                                                        const std::shared_ptr<ui::MapAnnotation>& annotation) {
    auto view = std::dynamic_pointer_cast<VelkoraUserAnnotationView>(
        map.dequeueReusableAnnotationViewWithIdentifier(kAnnotationIdentifier));
    if (!view) {
        view = VelkoraUserAnnotationView::initWithAnnotation(annotation, kAnnotationIdentifier);
        view->setDelegate(
            std::static_pointer_cast<VelkoraUserAnnotationViewDelegate>(sharedAs<VelkoraRadarMapViewController>()));
    }
    view->setAnnotation(annotation);
    view->setCenterOffset({0, -radar_map_detail::kPinLift});
    view->setMapCoveredBelow(mapCoveredBelow());
    placePinsSoon();
    if (viewFavoritesOnly_)
        if (auto user = std::dynamic_pointer_cast<VelkoraUserAnnotation>(annotation))
            view->setHidden(!(user->velkoraUser() && user->velkoraUser()->isFavorite()));
    return view;
}

void VelkoraRadarMapViewController::mapViewDidUpdateUserLocation(ui::MapView&, ui::MapUserLocation&) {
    placePinsSoon();
}

void VelkoraRadarMapViewController::mapViewDidSelectAnnotationView(ui::MapView& map, ui::MapAnnotationView& view) {
    view.setSelected(false, false);
    auto annotation = view.annotation();
    if (auto user = std::dynamic_pointer_cast<VelkoraUserAnnotation>(annotation))
        if (user->velkoraUser() && !user->velkoraUser()->isAnonymous()) openUserProfile(user->velkoraUser());
    if (annotation) map.deselectAnnotation(annotation, false);
}

std::vector<std::pair<VelkoraUserAnnotation*, VelkoraUserAnnotationView*>>
VelkoraRadarMapViewController::pinsInSight() const {
    std::vector<std::pair<VelkoraUserAnnotation*, VelkoraUserAnnotationView*>> pins;
    if (!radarMapView_) return pins;
    for (const auto& subview : radarMapView_->subviews()) {
        auto* view = dynamic_cast<VelkoraUserAnnotationView*>(subview.get());
        auto* annotation = view ? dynamic_cast<VelkoraUserAnnotation*>(view->annotation().get()) : nullptr;
        if (annotation && annotation->velkoraUser() && annotation->velkoraUser()->userId())
            pins.emplace_back(annotation, view);
    }
    // In the order of where people are (north to south, west to east), and by id only where two share a
    // spot: who gives way in a crowd then follows the map, not the order the service numbered its users in.
    std::sort(pins.begin(), pins.end(), [](const auto& a, const auto& b) {
        const ui::MapCoordinate ca = a.first->coordinate(), cb = b.first->coordinate();
        if (ca.latitude != cb.latitude) return ca.latitude > cb.latitude;
        if (ca.longitude != cb.longitude) return ca.longitude < cb.longitude;
        return *a.first->velkoraUser()->userId() < *b.first->velkoraUser()->userId();
    });
    return pins;
}

void VelkoraRadarMapViewController::reloadAnnotationsOnFavoritesModeChanged() {
    for (const auto& [annotation, view] : pinsInSight()) {
        const auto& user = annotation->velkoraUser();
        view->setHidden(viewFavoritesOnly_ && !user->isFavorite());
    }
    // The cards left make room, or the ones back take it.
    placePinsSoon();
}

// A view made for a pin while the map lays itself out stands where the map puts any pin, maybe on another
// card: the pins are placed again, all together, once that layout is over.
void VelkoraRadarMapViewController::placePinsSoon() {
    if (placePinsTimer_) return;
    std::weak_ptr<VelkoraRadarMapViewController> weak = sharedAs<VelkoraRadarMapViewController>();
    placePinsTimer_ = foundation::RunLoop::main().schedule(0, false, [weak](foundation::Timer&) {
        auto self = weak.lock();
        if (!self) return;
        self->placePinsTimer_.reset();
        self->keepOwnPinClear();
    });
}

double VelkoraRadarMapViewController::mapCoveredBelow() const {
    const auto& panel = buttonsPanelImageView();
    if (!radarMapView_ || !panel || panel->isHidden() || !panel->window() || !radarMapView_->window()) return 0;
    const ui::Rect bar = radarMapView_->convertRectFromView(panel->bounds(), panel.get());
    const ui::Rect map = radarMapView_->bounds();
    if (bar.minY() <= map.minY() || bar.minY() >= map.maxY() || bar.maxX() <= map.minX() || bar.minX() >= map.maxX())
        return 0;
    return map.maxY() - bar.minY();
}

void VelkoraRadarMapViewController::keepOwnPinClear() {
    if (!radarMapView_) return;
    namespace d = radar_map_detail;
    auto& map = *radarMapView_;
    const auto& me = map.userLocation();
    const auto own = me ? map.viewForAnnotation(me) : nullptr;
    const double covered = mapCoveredBelow();
    const auto ownPin = std::dynamic_pointer_cast<VelkoraUserAnnotationView>(own);
    if (ownPin && ownPin->superview() == &map) {
        // Placed again where the map puts it, for the bar's edge as it is now.
        const ui::Point at = map.convertCoordinateToPoint(me->coordinate());
        ownPin->setCenter({at.x + ownPin->centerOffset().x, at.y + ownPin->centerOffset().y});
        ownPin->setMapCoveredBelow(covered);
        ownPin->keepWithin(map.bounds());
    }
    const bool ownShows =
        own && !own->isHidden() && own->superview() == &map && !(ownPin && ownPin->isOutOfSight());
    const ui::Rect ownFrame = ownShows ? own->frame().insetBy(-d::kOwnPinGap, -d::kOwnPinGap) : ui::Rect{};
    const ui::Point ownPoint = ownShows ? map.convertCoordinateToPoint(me->coordinate()) : ui::Point{};
    pinsPlacedFor_ = map.bounds().size;
    // The part of the map the pins stand on: the bar of buttons stands over the rest. Its spots are the
    // ones a person sees; a card may come down to the bar's edge itself, with no air kept above it, the bar
    // being an edge of its own.
    ui::Rect sight = map.bounds();
    sight.size.height = std::max(0.0, sight.height() - covered);
    ui::Rect bounds = sight;
    if (covered > 0) bounds.size.height = std::min(map.bounds().height(), sight.height() + d::kEdgeAir);
    struct Wanted {
        VelkoraUserAnnotationView* view;
        ui::Point spot;
        ui::Point move; // from the pin's usual place, right above its spot
        ui::Rect frame;
        bool shown; // not left out by the favourites switch
    };
    std::vector<Wanted> wanted;
    for (const auto& [annotation, view] : pinsInSight()) {
        const ui::Point p = map.convertCoordinateToPoint(annotation->coordinate());
        const ui::Size size = view->bounds().size;
        ui::Rect at(p.x - size.width / 2, p.y - d::kPinLift - size.height / 2, size.width, size.height);
        // Where it stands once slid inside the map's edge, which is where it could cover the own pin.
        const double slid = VelkoraUserAnnotationView::slideInside(at, bounds.insetBy(d::kSideMargin - d::kEdgeAir, 0));
        at.origin.x += slid;
        // A card the top edge would cut stands under its spot (as the pin itself puts it).
        double shift = at.minY() < bounds.minY() && p.y >= bounds.minY() ? view->shiftBelowSpot() : 0;
        ui::Rect placed = at.offsetBy(0, shift);
        // Above the own pin when the user is north of the device (or level with it) and there is room above;
        // otherwise under its own spot (and so under the own pin), its point reaching up to the spot.
        if (ownShows && shift == 0 && placed.intersects(ownFrame)) {
            const double above = ownFrame.minY() - at.maxY();
            shift = p.y <= ownPoint.y && at.minY() + above >= bounds.minY()
                        ? above
                        : std::max(view->shiftBelowSpot(), ownFrame.maxY() - at.minY());
            placed = at.offsetBy(0, shift);
        }
        // A map too short to hold it above or below: beside the own pin, on the spot's side where it fits,
        // its point leaning over to the spot.
        double aside = 0;
        if (ownShows && placed.intersects(ownFrame)) {
            const double left = ownFrame.minX() - placed.maxX(), right = ownFrame.maxX() - placed.minX();
            const bool leftFits = placed.minX() + left >= bounds.minX(),
                       rightFits = placed.maxX() + right <= bounds.maxX();
            const bool goLeft = p.x <= ownPoint.x ? leftFits || !rightFits : leftFits && !rightFits;
            aside = goLeft ? left : right;
        }
        const bool shown = !viewFavoritesOnly_ || annotation->velkoraUser()->isFavorite();
        wanted.push_back({view, p, {slid + aside, shift}, placed.offsetBy(aside, 0), shown});
    }
    // Cards of users close together would lie on one another: each takes the nearest place clear of the
    // others and of the own pin, inside the map (a card under a spot near the bottom edge goes up above it),
    // its point still reaching its spot. Who is placed first, and whether a crowd stands in one column or
    // two, decides who moves: the way that leaves the fewest without a place, and moves them least, is kept.
    // A card that finds no place is not drawn over the others: its person stays in the list.
    std::vector<d::PinPlace> pins;
    std::vector<size_t> inSight;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const Wanted& w = wanted[i];
        pins.push_back({w.frame, w.view->cardFrame().offsetBy(w.frame.minX(), w.frame.minY()), w.spot});
        if (w.shown && sight.contains(w.spot)) inSight.push_back(i);
    }
    const ui::Point from = ownShows ? ownPoint : ui::Point{bounds.midX(), bounds.midY()};
    auto distance = [&](size_t i) { return std::hypot(pins[i].spot.x - from.x, pins[i].spot.y - from.y); };
    std::vector<std::vector<size_t>> orders(4, inSight);
    std::stable_sort(orders[0].begin(), orders[0].end(), [&](size_t a, size_t b) { return distance(a) < distance(b); });
    std::stable_sort(orders[1].begin(), orders[1].end(), [&](size_t a, size_t b) { return distance(a) > distance(b); });
    std::stable_sort(orders[2].begin(), orders[2].end(),
                     [&](size_t a, size_t b) { return pins[a].spot.y < pins[b].spot.y; });
    std::stable_sort(orders[3].begin(), orders[3].end(),
                     [&](size_t a, size_t b) { return pins[a].spot.y > pins[b].spot.y; });
    const ui::Rect inside = bounds.insetBy(d::kEdgeAir, d::kEdgeAir);
    std::optional<d::Placing> best;
    // Fewest left without a place first, then fewest points across a card once untangled, then the least moved.
    for (bool sideBySide : {false, true})
        for (const auto& order : orders) {
            if (best && best->homeless == 0 && best->crossings == 0 && best->moved == 0) break;
            d::Placing placing = d::placeInOrder(pins, order, sideBySide, ownShows ? ownFrame : ui::Rect{}, inside);
            if (best && placing.homeless > best->homeless) continue;
            d::untangle(pins, placing, ownShows ? ownFrame : ui::Rect{}, inside);
            if (!best || placing.homeless < best->homeless ||
                (placing.homeless == best->homeless && placing.crossings < best->crossings) ||
                (placing.homeless == best->homeless && placing.crossings == best->crossings &&
                 placing.moved < best->moved - 0.5))
                best = std::move(placing);
        }
    std::vector<bool> placeless(wanted.size());
    if (best)
        for (size_t i : inSight)
            placeless[i] = !best->moves[i];
    for (size_t i = 0; i < wanted.size(); ++i) {
        const Wanted& w = wanted[i];
        w.view->setHidden(!w.shown || placeless[i]);
        const ui::Point extra = best && best->moves[i] ? *best->moves[i] : ui::Point{0, 0};
        const ui::Point move{w.move.x + extra.x, w.move.y + extra.y};
        w.view->setCenterOffset({move.x, move.y - d::kPinLift});
        w.view->setCenter({w.spot.x + move.x, w.spot.y - d::kPinLift + move.y});
        w.view->setMapCoveredBelow(covered);
        w.view->keepWithin(map.bounds());
    }
    // On a map too short for a crowd's cards to stand above and below their spots (a phone on its side),
    // they stand beside one another and a point may reach across another card to its spot. The card is
    // drawn over the point, so its name stays whole and the point does not seem to come from it: a pin
    // whose point crosses a card is drawn under that card's pin. Where two points cross each other's cards
    // the longer point goes under.
    struct Drawn {
        VelkoraUserAnnotationView* view;
        ui::Rect card;
        d::Needle needle;
        double reach;
    };
    std::vector<Drawn> drawn;
    for (size_t i = 0; i < wanted.size(); ++i) {
        VelkoraUserAnnotationView* view = wanted[i].view;
        if (view->isHidden() || view->alpha() < 0.01) continue;
        const ui::Rect card = view->convertRectToView(view->cardFrame(), &map);
        const ui::Point tip = view->convertPointToView(view->tipOfPoint(), &map);
        drawn.push_back({view, card, d::needleOf(card, tip),
                         std::hypot(tip.x - card.midX(), tip.y - card.midY())});
    }
    while (!drawn.empty()) {
        // The next from the bottom: one no other point left must pass under.
        size_t next = drawn.size();
        for (size_t i = 0; i < drawn.size(); ++i) {
            const bool crossed = std::any_of(drawn.begin(), drawn.end(), [&](const Drawn& o) {
                return o.view != drawn[i].view && d::needleCrosses(o.needle, drawn[i].card);
            });
            if (!crossed && (next == drawn.size() || drawn[i].reach > drawn[next].reach)) next = i;
        }
        if (next == drawn.size())
            next = std::max_element(drawn.begin(), drawn.end(),
                                    [](const Drawn& a, const Drawn& b) { return a.reach < b.reach; }) -
                   drawn.begin();
        map.bringSubviewToFront(drawn[next].view);
        drawn.erase(drawn.begin() + static_cast<std::ptrdiff_t>(next));
    }
    // A card below its spot reaches up to it, maybe across the own pin: the own pin is drawn over the points,
    // so its callout stays whole.
    if (ownShows) map.bringSubviewToFront(own.get());
}

VelkoraRadarMapViewController::EmptyReason VelkoraRadarMapViewController::emptyReason() const {
    // Someone the list can show: a held user without a name is listed nowhere, so is no one here.
    const auto& held = radarListView_ && radarListView_->dataSource() ? radarListView_->dataSource() : ownUsers_;
    const bool someone =
        held && std::any_of(held->sortedUsers().begin(), held->sortedUsers().end(),
                            [](const VelkoraUserPtr& u) { return u && VelkoraUsersRepository::isShownNearby(*u); });
    if (someone) return EmptyReason::None;
    const auto status = services::LocationManager::authorizationStatus();
    if (!services::LocationManager::locationServicesEnabled() || status == services::AuthorizationStatus::Denied ||
        status == services::AuthorizationStatus::Restricted ||
        !VelkoraAgentInternal::instance().getNonEmptyLocationManager())
        return EmptyReason::LocationRefused;
    // A latitude of exactly 0 is no position at all (as for the centring).
    const auto here = deviceCoordinate();
    if (!here || here->latitude == 0) return EmptyReason::NoFix;
    if (nearbyUsersRequestFailed_) return EmptyReason::RequestFailed;
    if (nearbyUsersWereFetched_) return EmptyReason::NobodyNear;
    return EmptyReason::None; // the first answer is on its way
}

void VelkoraRadarMapViewController::updateEmptyState() {
    if (!emptyStateView_) return;
    switch (emptyReason()) {
    case EmptyReason::None:
        emptyStateView_->hideMessage();
        break;
    case EmptyReason::LocationRefused:
        emptyStateView_->showMessage(profiles::text("velkora_text_radar_location_refused_message"));
        break;
    case EmptyReason::NoFix:
        emptyStateView_->showMessage(profiles::text("velkora_text_radar_no_fix_message"));
        break;
    case EmptyReason::NobodyNear:
        emptyStateView_->showMessage(profiles::text("velkora_text_radar_nobody_near_message"));
        break;
    case EmptyReason::RequestFailed: {
        std::weak_ptr<VelkoraRadarMapViewController> weak = sharedAs<VelkoraRadarMapViewController>();
        emptyStateView_->showMessage(profiles::text("velkora_text_radar_request_failed_message"),
                                     profiles::text("velkora_text_try_again_button"), [weak] {
                                         auto self = weak.lock();
                                         if (!self) return;
                                         self->nearbyUsersRequestFailed_ = false;
                                         self->updateEmptyState();
                                         self->refreshUsersInRegion();
                                     });
        break;
    }
    }
    placeEmptyState();
}

// Without a position, or without the people around, the map shows nowhere true (a bare grid round 0, 0,
// or round a device nobody could be looked for near): it is dimmed and the card saying why stands in its
// middle, as the screen's one thing. With the people looked for and nobody found, the map around the
// device is true: the card stands above the own pin and leaves the map as it is.
void VelkoraRadarMapViewController::placeEmptyState() {
    if (!emptyStateView_ || !radarMapView_) return;
    const EmptyReason reason = emptyReason();
    const bool mapShows = !radarMapView_->isHidden();
    const bool veiled = mapShows && emptyStateView_->isShowingMessage() &&
                        (reason == EmptyReason::LocationRefused || reason == EmptyReason::NoFix ||
                         reason == EmptyReason::RequestFailed);
    if (emptyVeil_) {
        emptyVeil_->setFrame(radarMapView_->frame());
        emptyVeil_->setHidden(!veiled);
    }
    if (!veiled) {
        emptyStateView_->setTop(radar_map_detail::kEmptyStateTop);
        return;
    }
    // The middle of the part of the map the bar of buttons leaves in sight.
    const ui::Rect map = radarMapView_->frame();
    const double sight = std::max(0.0, map.height() - mapCoveredBelow());
    emptyStateView_->fitInParent();
    const double height = emptyStateView_->frame().height();
    emptyStateView_->setTop(std::round(map.minY() + std::max(0.0, (sight - height) / 2)));
}

void VelkoraRadarMapViewController::accountChanged() {
    if (overlayView_ && !overlayView_->isHidden()) hideOverlayView();
    usersToFollowSet_.clear();
    nearbyUsers()->clear();
    usersToAnnotationsMap_->setUsers(nearbyUsers());
    if (radarListView_ && radarListView_->usersTable()) radarListView_->usersTable()->reloadData();
    if (radarMapView_) radarMapView_->reloadPins();
    nearbyUsersWereFetched_ = false;
    nearbyUsersRequestFailed_ = false;
    // The own pin offers a sign-in, or shows the account, as the account now on the device is.
    refreshMeAnnotation();
    updateEmptyState();
    refreshUsersInRegion();
}

void VelkoraRadarMapViewController::refreshMeAnnotation() {
    if (!radarMapView_) return;
    radarMapView_->setShowsUserLocation(false);
    if (auto me = radarMapView_->userLocation())
        if (auto view = radarMapView_->viewForAnnotation(me)) view->setAnnotation(me);
    radarMapView_->setShowsUserLocation(true);
}

void VelkoraRadarMapViewController::openUserProfile(const VelkoraUserPtr& user) {
    if (user) friends::pushFeature(*this, "profile", userArgument(user));
}

void VelkoraRadarMapViewController::didSelectUser(const VelkoraUserPtr& user) {
    openUserProfile(user);
}

void VelkoraRadarMapViewController::findFriendsTapped(ui::Control*) {
    findFriends();
}

void VelkoraRadarMapViewController::findFriends() {
    friends::pushFeature(*this, "findFriendsNetworks");
}

void VelkoraRadarMapViewController::inviteFriends() {
    friends::push(*this, VelkoraInviteSelectionViewController::create());
}

// ---- the follow overlay

std::shared_ptr<ui::Image> VelkoraRadarMapViewController::inverseAlpha(const ui::Image& image) {
    auto shade = ui::Image::create(image.pixelWidth(), image.pixelHeight(), image.scale());
    if (!shade) return nullptr;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const uint32_t a = image.pixelAt(x, y) >> 24;
            const auto inverted = static_cast<uint32_t>((1.0 - a / 255.0) * 255.0);
            shade->setPixelAt(x, y, inverted << 24);
        }
    return shade;
}

void VelkoraRadarMapViewController::showOverlayView() {
    auto info = VelkoraAgentInternal::instance().userInfo();
    if (usersToAnnotationsMap_->empty() || overlayViewWasShown_ || (info && info->dontShowRadarOverlayView())) return;
    if (!overlayView_ || !overlayImageView_ || !radarMapView_) return;
    overlayView_->layoutIfNeeded();
    const auto size = overlayImageView_->bounds().size;
    if (size.width < 1 || size.height < 1) return;
    auto spots = ui::Image::create(static_cast<int>(size.width), static_cast<int>(size.height));
    for (const auto& b : overlayButtons_)
        b->removeFromSuperview();
    overlayButtons_.clear();
    usersToFollowSet_.clear();
    const double width = VelkoraUtils::widthAdjustedForInterfaceOrientation(true, sidebarScreenState());
    const double bottom = buttonsView_
                              ? overlayView_->convertRectFromView(buttonsView_->bounds(), buttonsView_.get()).minY()
                              : size.height;
    auto self = sharedAs<VelkoraRadarMapViewController>();
    for (const auto& [annotation, view] : pinsInSight()) {
        const auto& user = annotation->velkoraUser();
        if (user->isFavorite() || user->isAnonymous()) continue;
        if (view->isHidden() || view->isOutOfSight() || !view->bgImageView()) continue;
        const ui::Rect bubble =
            overlayView_->convertRectFromView(view->bgImageView()->bounds(), view->bgImageView().get());
        if (bubble.minX() < 0 || bubble.maxX() > width || bubble.minY() < 0 || bubble.maxY() > bottom) continue;
        if (spots) lightSpot(*spots, bubble);
        auto button = VelkoraRadarOverlayButton::create(bubble);
        button->setSelectedUser(user);
        button->setMapView(self);
        overlayView_->addSubview(button);
        overlayButtons_.push_back(button);
        usersToFollowSet_.insert(user);
    }
    if (usersToFollowSet_.empty()) return;
    // The device's own pin stays wholly lit under the shade, its card and its point: the overlay speaks of
    // the people around it, and its connect prompt stays readable.
    if (auto me = radarMapView_->userLocation(); me && spots)
        if (auto own = radarMapView_->viewForAnnotation(me); own && !own->isHidden())
            lightSpot(*spots, overlayView_->convertRectFromView(own->bounds(), own.get()).insetBy(-2, -2));
    if (spots) overlayImageView_->setImage(inverseAlpha(*spots));
    overlayViewWasShown_ = true;
    overlayView_->setHidden(false);
    if (usersToFollowSet_.size() == 1) {
        const auto& only = *usersToFollowSet_.begin();
        if (numUsersLabel_) numUsersLabel_->setText(profiles::text("velkora_text_radar_one_to_follow_message"));
        if (followButton_)
            followButton_->setTitle(friends::textWithText("velkora_text_radar_follow_one_message",
                                                          VelkoraUserDetailsDisplayer::nameWithInitial(only.get())));
    } else {
        if (numUsersLabel_)
            numUsersLabel_->setText(friends::textWithNumber("velkora_text_radar_many_to_follow_message",
                                                            static_cast<long long>(usersToFollowSet_.size())));
        if (followButton_) followButton_->setTitle(profiles::text("velkora_text_radar_follow_many_message"));
    }
}

void VelkoraRadarMapViewController::hideOverlayView() {
    if (overlayView_) overlayView_->setHidden(true);
}

void VelkoraRadarMapViewController::followAllTapped(ui::Control*) {
    for (const auto& user : usersToFollowSet_)
        if (!user->isFavorite()) VelkoraServerApi::addFollowing(user);
    hideOverlayView();
}

void VelkoraRadarMapViewController::notNowTapped(ui::Control*) {
    hideOverlayView();
}

void VelkoraRadarMapViewController::dontShowTapped(ui::Control*) {
    auto& agent = VelkoraAgentInternal::instance();
    if (auto info = agent.userInfo()) {
        info->setDontShowRadarOverlayView(true);
        agent.saveUserInfo();
    }
    hideOverlayView();
}

void VelkoraRadarMapViewController::orientationDidChange() {
    if (overlayView_ && !overlayView_->isHidden()) hideOverlayView();
}

// ---- following from the list

void VelkoraRadarMapViewController::showSigninPopup(const std::string& messageKey) {
    if (signinHelper_) signinHelper_->setDelegate({});
    signinHelper_ = VelkoraSigninToFollowPopupHelper::create();
    signinHelper_->showSigninPopupFor(
        view().get(), profiles::text(messageKey),
        std::static_pointer_cast<VelkoraSigninToFollowPopupHelperDelegate>(sharedAs<VelkoraRadarMapViewController>()));
}

void VelkoraRadarMapViewController::followTapped(VelkoraUserListCell& cell) {
    tappedUser_ = cell.theUser();
    if (profiles::viewerIsAnonymous()) {
        showSigninPopup("velkora_text_follow_connect_message");
        return;
    }
    didSignin();
}

void VelkoraRadarMapViewController::unFollowTapped(VelkoraUserListCell& cell) {
    tappedUser_ = cell.theUser();
    if (tappedUser_) VelkoraServerApi::removeFollowing(tappedUser_);
}

void VelkoraRadarMapViewController::signinTapped(VelkoraUserAnnotationView&) {
    // Signing in from the own pin follows nobody, whatever row was tapped before.
    tappedUser_.reset();
    showSigninPopup("velkora_text_radar_connect_message");
}

void VelkoraRadarMapViewController::didSignin() {
    // Signed in as the very user tapped: nobody to follow.
    if (tappedUser_ && !sameUser(tappedUser_, VelkoraAgentInternal::instance().velkoraUser()))
        VelkoraServerApi::addFollowing(tappedUser_);
    refreshMeAnnotation();
}

void VelkoraRadarMapViewController::signinDismissed() {
    tappedUser_.reset();
}

void VelkoraRadarMapViewController::performLogin() {
    friends::pushFeature(*this, "login");
}

void VelkoraRadarMapViewController::performSignUp() {
    friends::pushFeature(*this, "signup");
}

void VelkoraRadarMapViewController::followingDidChanged(const foundation::Notification&) {
    if (tappedUser_ && radarListView_ && radarListView_->usersTable()) {
        for (const auto& visible : radarListView_->usersTable()->visibleCells())
            if (auto cell = std::dynamic_pointer_cast<VelkoraUserListCell>(visible))
                if (cell->theUser() && cell->theUser()->isEqual(tappedUser_)) cell->updateButtons();
    }
    tappedUser_.reset();
    if (radarListView_) radarListView_->reloadData();
}

} // namespace velkora
