// The radar screen open in a phone-sized window, the device in Lisbon, when the service's reply of 2,000 or
// of 20,000 nearby users comes in: as many people to a square kilometre either way, so the larger reply
// reaches further out (a disc of 20 km and one of 63 km, nearest first as the service sends them; one in
// five anonymous, one in seven followed). The settled screen shows the same few streets either way.
//
// Time: from the reply's text to the settled screen. The text goes the way every reply of the service goes
// (the protocol's JSON reader, the users' reader into the users repository, the caller answered with the
// user objects), the screen takes it (list, pins, first zoom), then the test clock lets the map's zoom
// settle (the follow overlay is drawn then) and the pins' pictures come from the host's fetcher, and the
// window is laid out. The 2,000 run is the peer of the 20,000 run. Nothing in it waits (the clock is the
// test clock), so the figure is the process's CPU time, every thread's: the machine may be shared.
// Memory: the heap's high-water mark while the screen opens and takes the reply, above what the heap held
// just before it opened. Every malloc of the process (the kit, Cairo, Pango, the standard library) is
// counted by the allocation functions below, which wrap the C library's own.
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PeerFigures.h"
#include "RadarScreen.h"
#include "data/VelkoraUsersRepository.h"
#include "platform/foundation/Log.h"

// ---- the heap's bytes in use and their high-water mark

namespace {
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

void counted(void* p, long long sign) {
    if (!p) return;
    const long long now = g_inUse.fetch_add(sign * static_cast<long long>(malloc_usable_size(p))) +
                          sign * static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
} // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) noexcept {
    void* p = __libc_malloc(size);
    counted(p, 1);
    return p;
}
void* calloc(size_t n, size_t size) noexcept {
    void* p = __libc_calloc(n, size);
    counted(p, 1);
    return p;
}
void* realloc(void* old, size_t size) noexcept {
    const long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, size);
    if (p || size == 0) g_inUse.fetch_sub(before);
    counted(p, 1);
    return p;
}
void free(void* p) noexcept {
    counted(p, -1);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) noexcept {
    void* p = __libc_memalign(alignment, size);
    counted(p, 1);
    return p;
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    void* p = memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

using namespace velkora;

constexpr double kTimeLimit = 2.0;
constexpr double kMemoryLimit = 1.5;
// The disc the 2,000 users share, in metres; the radar's first request asks about some 60 km around.
constexpr double kRadiusFor2k = 20000;

// The users evenly over a disc about the device, as many to a square kilometre however many they are.
std::string replyText(int count) {
    std::vector<bench::radar::Placed> placed;
    placed.reserve(static_cast<size_t>(count));
    uint32_t seed = 2024;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1u << 24);
    };
    const double radius = kRadiusFor2k * std::sqrt(count / 2000.0);
    for (int i = 0; i < count; ++i) {
        // Evenly over the disc: the radius grows with the square root.
        const double r = radius * std::sqrt(next()), angle = 2 * M_PI * next();
        placed.push_back(bench::radar::placedAt(r * std::cos(angle), r * std::sin(angle)));
    }
    return bench::radar::usersReply(std::move(placed));
}

const std::string& reply(int count) {
    static std::map<int, std::string> texts;
    auto& text = texts[count];
    if (text.empty()) text = replyText(count);
    return text;
}

using bench::radar::answer;
using bench::radar::openRadar;
using bench::radar::settle;
using bench::radar::Shown;

size_t pinViews(const Shown& shown) {
    size_t n = 0;
    auto& map = *shown.radar->radarMapView();
    for (const auto& [id, annotation] : shown.radar->usersToAnnotationsMap())
        n += map.viewForAnnotation(annotation) != nullptr;
    return n;
}

// `fromText`: the reply's reading is measured with the screen. Otherwise the users are read before the
// screen opens (they sit in the heap before it opens) and only the screen's own part is measured.
void measure(benchmark::State& state, bool fromText) {
    const int count = static_cast<int>(state.range(0));
    const std::string& text = reply(count);
    static auto host = std::make_shared<bench::ScreenHost>();
    double peak = 0, views = 0, pins = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VelkoraUsersRepository::instance().reset();
        foundation::Value users = fromText ? foundation::Value() : answer(text);
        const long long before = g_inUse.load();
        g_peak.store(before);
        Shown shown = openRadar(host);
        state.ResumeTiming();
        // The users as read, not a copy of them (a conditional would copy the array).
        if (fromText)
            shown.radar->gotNearbyUsers(answer(text));
        else
            shown.radar->gotNearbyUsers(users);
        settle(shown);
        state.PauseTiming();
        peak = double(g_peak.load() - before);
        views = double(pinViews(shown));
        pins = double(shown.radar->usersToAnnotationsMap().size());
        shown.window->setHidden(true);
        shown = {};
        users = {};
        foundation::RunLoop::main().advance(5);
        VelkoraUsersRepository::instance().reset();
        state.ResumeTiming();
    }
    state.counters["peak_bytes"] = peak;
    state.counters["pin_views"] = views;
    state.counters["pins"] = pins;
}

void BM_RadarReply(benchmark::State& state) {
    measure(state, true);
}
void BM_RadarScreen(benchmark::State& state) {
    measure(state, false);
}

BENCHMARK(BM_RadarReply)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_RadarScreen)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    foundation::Log::setSink([](foundation::LogLevel, const std::string&) {});
    // The device in Lisbon: the screen centres on it.
    bench::radar::startDevice(128);
    bench::PeerFigures figures("peak_bytes", bench::PeerFigures::Time::Cpu);
    const int status = bench::runBenchmarks(argc, argv, {"--benchmark_repetitions=5"}, figures);
    // Reading a reply ten times the size (the protocol's JSON reader, the users' reader into the users
    // repository) is linear in its bytes by nature, so that line is a figure beside the screen's bars.
    std::printf("\n");
    const auto ratios = [&figures](const char* name, double& time, double& memory) {
        const std::string small = std::string(name) + "/2000", large = std::string(name) + "/20000";
        time = figures.timeRatio(large, small);
        memory = figures.counterRatio(large, small);
    };
    double time = 0, memory = 0;
    ratios("BM_RadarReply", time, memory);
    const char* reading =
        "radar taking a reply of 20000 nearby users against 2000 (reading is linear in the reply's bytes)";
    std::printf("%s, time: ratio %.2f\n", reading, time);
    std::printf("%s, peak memory: ratio %.2f\n", reading, memory);
    ratios("BM_RadarScreen", time, memory);
    const char* screen = "radar screen given 20000 read users against 2000";
    std::printf("%s, time: ratio %.2f (limit %.1f)\n", screen, time, kTimeLimit);
    std::printf("%s, peak memory: ratio %.2f (limit %.1f)\n", screen, memory, kMemoryLimit);
    return status;
}
