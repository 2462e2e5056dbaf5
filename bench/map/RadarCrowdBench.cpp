// The radar's cards placed again, as when the device's own pin moves, for a crowd of 16 and for one of 64
// people standing in one small square a few hundred metres north of the device (one in five nameless, so
// pinned nowhere), the screen open in a phone-sized window. Every card looks for the nearest free place
// among the cards already placed; the map holds some fourteen apart, and a card that finds no place takes
// none. What one card costs is bounded by what the map holds, not by the crowd, so four times the people
// should cost about four times as much: a little more, as the larger crowd's cards meet a full map, which
// the limit allows twice over. Nothing in it waits (the clock is the test clock): the figure is the
// process's CPU time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PeerFigures.h"
#include "RadarScreen.h"
#include "data/VelkoraUsersRepository.h"
#include "platform/foundation/Log.h"

namespace {

using namespace velkora;

constexpr double kLimit = 8.0;

// `count` people evenly over a square 120 metres wide and 100 metres deep, 250 metres north of the device.
std::string crowdReply(int count) {
    std::vector<bench::radar::Placed> placed;
    uint32_t seed = 1964;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        const double north = 250 + 100 * next(), east = -60 + 120 * next();
        placed.push_back(bench::radar::placedAt(north, east));
    }
    return bench::radar::usersReply(std::move(placed));
}

void BM_PlaceCrowd(benchmark::State& state) {
    static auto host = std::make_shared<bench::ScreenHost>();
    VelkoraUsersRepository::instance().reset();
    bench::radar::Shown shown = bench::radar::openRadar(host);
    shown.radar->gotNearbyUsers(bench::radar::answer(crowdReply(static_cast<int>(state.range(0)))));
    bench::radar::settle(shown);
    for (auto _ : state)
        shown.radar->keepOwnPinClear();
    // How many cards the map shows, and of how many pins in sight.
    auto& map = *shown.radar->radarMapView();
    double pins = 0, cards = 0;
    for (const auto& subview : map.subviews())
        if (auto* view = dynamic_cast<VelkoraUserAnnotationView*>(subview.get());
            view && dynamic_cast<VelkoraUserAnnotation*>(view->annotation().get())) {
            ++pins;
            cards += !view->isHidden();
        }
    state.counters["pins"] = pins;
    state.counters["cards_shown"] = cards;
    shown.window->setHidden(true);
    shown = {};
    foundation::RunLoop::main().advance(5);
    VelkoraUsersRepository::instance().reset();
}

BENCHMARK(BM_PlaceCrowd)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    foundation::Log::setSink([](foundation::LogLevel, const std::string&) {});
    bench::radar::startDevice(64);
    bench::PeerFigures figures("cards_shown", bench::PeerFigures::Time::Cpu);
    const int status = bench::runBenchmarks(argc, argv, {"--benchmark_repetitions=5"}, figures);
    std::printf("\n");
    bench::printBar("radar placing the cards of a crowd of 64 people against 16",
                    figures.timeRatio("BM_PlaceCrowd/64", "BM_PlaceCrowd/16"), kLimit);
    return status;
}
