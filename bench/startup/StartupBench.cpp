// The host's start call through the public interface, from the call to "VelkoraIsReady" and to the
// completion (both first replies in), for a returning user and for a new one, beside a plain libcurl easy
// handle, reused, sending the same user's tagged getAppData and getUserData one after the other. Between
// starts the kit is restored by its test resets; the connections stay warm. Each start is followed by one
// run of the peer, and the ratios are of the medians of the two. The documents folder is memory-backed for
// the bar (every start writes the user record with a flush); the figures with the documents on disk are
// printed beside it.
//
// The service runs in this process, but a host's service never runs on the device: the service's threads
// are kept off the core the caller runs on, and the caller keeps to that one core. Without that, on a
// machine whose every core is busy, Linux wakes the service's thread for a request on the core of the
// thread that wrote the request (a socket's reader is woken as though the writer were about to sleep), so
// the service waits for the caller's core: a start that goes on with its own work while the service
// answers finds the service queued behind that very work, and the overlap a real service gives is lost. The
// same start is also measured with the service let onto every core, a figure beside the bar.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <velkora_service/Service.h>

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "PlainCurlHandle.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "session/VelkoraChatsRepository.h"
#include "session/VelkoraFeedMessagesRepository.h"
#include "session/VelkoraQuizzesRepository.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/foundation/UserDefaults.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/VelkoraServerEndpoint.h"
#include "server/utils/RequestText.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppSettings.h"
#include "velkora/Velkora.h"
#include "velkora/VelkoraMainLoop.h"
#include "velkora/VelkoraNotifications.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

velkora::service::Service* g_service = nullptr;
const std::string kApp = velkora::service::Service::kDemoAppId;

// Each start is followed by one run of the peer, so both see the machine as it was at that moment: the
// machines are shared, and a peer measured in a phase of its own can meet a quieter or a busier one.
// Beside the times, the calling thread's own CPU time: where no core is idle the service's threads take
// turns with the caller on its core, and a start's time follows the CPU the caller spends.
struct Figures {
    std::vector<double> ready, completed, peer;
    std::vector<double> startCallCpu, completedCpu, peerCpu;
    // How often the calling thread gave up its core to wait (voluntary context switches): a wait costs
    // a wake-up, which on a loaded machine is the dearest part of a reply.
    std::vector<double> completedWaits, peerWaits;
};
Figures g_returningMemory, g_returningShared, g_returningDisk, g_newMemory, g_newDisk;
std::string g_appDataUrl, g_userDataUrl;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double threadWaits() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_nvcsw);
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

using velkora::bench::median;

// Where the threads run: the caller on the first core the process may use, the service on the others.
struct Placement {
    cpu_set_t allowed{}, caller{}, service{};
    bool apartPossible = false;
    std::set<pid_t> serviceThreads;
};
Placement g_placement;

void setAffinity(pid_t thread, const cpu_set_t& cores) {
    // A thread that ended in the meantime is simply not there to place.
    sched_setaffinity(thread, sizeof cores, &cores);
}

// Before the service starts: the threads it makes take the mask of the thread that starts it.
void prepareServiceCores() {
    Placement& p = g_placement;
    sched_getaffinity(0, sizeof p.allowed, &p.allowed);
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &p.allowed)) continue;
        if (first < 0) {
            first = cpu;
            CPU_SET(cpu, &p.caller);
        } else {
            CPU_SET(cpu, &p.service);
        }
    }
    p.apartPossible = first >= 0 && CPU_COUNT(&p.service) > 0;
    if (p.apartPossible) setAffinity(0, p.service);
}

// `apart`: the service's threads off the caller's core. Otherwise every thread may run on every core.
// The kit's own helper threads, made by the caller, are let onto every core either way.
void placeThreads(bool apart) {
    Placement& p = g_placement;
    if (!p.apartPossible) return;
    const pid_t caller = gettid();
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        const pid_t thread = static_cast<pid_t>(std::stol(entry.path().filename().string()));
        if (thread == caller) continue;
        // Only the service's threads were made with the service's mask.
        cpu_set_t cores{};
        if (sched_getaffinity(thread, sizeof cores, &cores) == 0 && CPU_EQUAL(&cores, &p.service))
            p.serviceThreads.insert(thread);
        setAffinity(thread, apart && p.serviceThreads.count(thread) ? p.service : p.allowed);
    }
    setAffinity(0, apart ? p.caller : p.allowed);
}

// The peer: the same user's two first requests over one warm easy handle, one after the other.
class Peer {
public:
    Peer() : handle_(g_service->caFile()) { handle_.get(g_appDataUrl); }

    bool measure(Figures& figures) {
        const auto t0 = Clock::now();
        const double cpu0 = threadCpuSeconds();
        const double waits0 = threadWaits();
        if (handle_.get(g_appDataUrl) != CURLE_OK || handle_.get(g_userDataUrl) != CURLE_OK) return false;
        figures.peer.push_back(seconds(t0, Clock::now()));
        figures.peerCpu.push_back(threadCpuSeconds() - cpu0);
        figures.peerWaits.push_back(threadWaits() - waits0);
        return true;
    }

private:
    velkora::bench::PlainCurlHandle handle_;
};

// The kit as a process starts it, its connections kept.
void resetKit() {
    velkora::VelkoraServerClientAgent::resetForTests();
    velkora::VelkoraAgentInternal::resetForTests();
    velkora::VelkoraAppSettings::resetForTests();
    velkora::VelkoraChatsRepository::resetForTests();
    velkora::VelkoraFeedMessagesRepository::resetForTests();
    velkora::VelkoraChatRoomsTopicsRepository::resetForTests();
    velkora::VelkoraQuizzesRepository::resetForTests();
    velkora::VelkoraServerEndpoint::setServer(g_service->endpoint());
}

void useDocuments(const std::string& root) {
    velkora::foundation::Paths::setRoot(root);
    velkora::foundation::UserDefaults::standard().setFilePath(root + "/Documents/velkora.userdefaults.json");
}

// What the last start left running after its completion is let finish before the next reset: its write
// of the user record, and the requests the completion does not wait for (the first poll, the promoted
// applications), which a reset would cancel; a cancelled request costs its connection, which the next
// start would then open and secure anew.
void settleRequests() {
    velkora::foundation::waitForBackgroundWrites();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (velkora::foundation::UrlConnection::activeCount() > 0 && Clock::now() < deadline)
        velkora::VelkoraMainLoop::runOnce(0.01);
}

// One start: the call, then the loop pumped until the completion.
void startOnce(Figures& figures) {
    bool ready = false, completed = false;
    Clock::time_point readyAt, completedAt;
    auto readiness = velkora::observe(velkora::kVelkoraIsReady, [&](const velkora::VelkoraNotificationInfo&) {
        ready = true;
        readyAt = Clock::now();
    });
    const auto t0 = Clock::now();
    const double cpu0 = threadCpuSeconds();
    const double waits0 = threadWaits();
    double completedCpu = 0, completedWaits = 0;
    velkora::Velkora::initWithAppId(kApp, [&] {
        completed = true;
        completedAt = Clock::now();
        completedCpu = threadCpuSeconds();
        completedWaits = threadWaits();
    });
    const double startCallCpu = threadCpuSeconds() - cpu0;
    const auto deadline = t0 + std::chrono::seconds(10);
    while (!(ready && completed) && Clock::now() < deadline)
        velkora::VelkoraMainLoop::runOnce(0.01);
    if (!(ready && completed)) {
        std::fprintf(stderr, "a start did not complete\n");
        return;
    }
    figures.ready.push_back(seconds(t0, readyAt));
    figures.completed.push_back(seconds(t0, completedAt));
    figures.startCallCpu.push_back(startCallCpu);
    figures.completedCpu.push_back(completedCpu - cpu0);
    figures.completedWaits.push_back(completedWaits - waits0);
}

// The service keeps each connection on one of its threads for as long as it lives, and on a shared
// machine one thread can sit on a busy core for a whole run. The starts are measured in rounds, each on
// connections made afresh (kit and peer alike), so no single placement decides the figures. Under load a
// run of four rounds still read anywhere from 1.1 to 1.8 for the same build, as one unlucky placement
// held a quarter of the starts: ten rounds of twenty let none hold more than a tenth.
constexpr int kStartsPerRound = 20;

void returningUser(benchmark::State& state, const std::string& root, Figures& figures, bool serviceApart = true) {
    std::optional<Peer> peer;
    useDocuments(root);
    Figures unmeasured;
    int inRound = kStartsPerRound;
    for (auto _ : state) {
        state.PauseTiming();
        settleRequests();
        if (inRound == kStartsPerRound) {
            placeThreads(serviceApart);
            peer.reset();
            velkora::foundation::UrlConnection::closeIdleConnections();
            peer.emplace();
            resetKit();
            startOnce(unmeasured); // the user is made and stored, and the connections opened, unmeasured
            settleRequests();
            inRound = 0;
        }
        ++inRound;
        resetKit();
        state.ResumeTiming();
        startOnce(figures);
        state.PauseTiming();
        settleRequests();
        if (!peer->measure(figures)) state.SkipWithError("the peer's request failed");
        state.ResumeTiming();
    }
}

std::string memoryRoot() {
    return fs::exists("/dev/shm") ? "/dev/shm/velkora-bench-startup" : "/tmp/velkora-bench-memory";
}
std::string diskRoot() {
    return (fs::temp_directory_path() / "velkora-bench-startup-disk").string();
}

void BM_ReturningUserMemoryBacked(benchmark::State& state) {
    returningUser(state, memoryRoot(), g_returningMemory);
}
void BM_ReturningUserMemoryBackedServiceOnEveryCore(benchmark::State& state) {
    returningUser(state, memoryRoot(), g_returningShared, false);
}
void BM_ReturningUserOnDisk(benchmark::State& state) {
    returningUser(state, diskRoot(), g_returningDisk);
}

void newUser(benchmark::State& state, const std::string& base, Figures& figures) {
    placeThreads(true);
    Peer peer;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settleRequests();
        std::string root = base + "-new-" + std::to_string(n++);
        fs::remove_all(root);
        useDocuments(root);
        resetKit();
        state.ResumeTiming();
        startOnce(figures);
        state.PauseTiming();
        settleRequests();
        fs::remove_all(root);
        if (!peer.measure(figures)) state.SkipWithError("the peer's request failed");
        state.ResumeTiming();
    }
}

void BM_NewUserMemoryBacked(benchmark::State& state) { newUser(state, memoryRoot(), g_newMemory); }
void BM_NewUserOnDisk(benchmark::State& state) { newUser(state, diskRoot(), g_newDisk); }

BENCHMARK(BM_ReturningUserMemoryBacked)->Unit(benchmark::kMillisecond)->Iterations(velkora::bench::iterations(200));
BENCHMARK(BM_ReturningUserMemoryBackedServiceOnEveryCore)->Unit(benchmark::kMillisecond)->Iterations(velkora::bench::iterations(200));
BENCHMARK(BM_ReturningUserOnDisk)->Unit(benchmark::kMillisecond)->Iterations(velkora::bench::iterations(40));
BENCHMARK(BM_NewUserMemoryBacked)->Unit(benchmark::kMillisecond)->Iterations(velkora::bench::iterations(30));
BENCHMARK(BM_NewUserOnDisk)->Unit(benchmark::kMillisecond)->Iterations(velkora::bench::iterations(30));

} // namespace

int main(int argc, char** argv) {
    velkora::foundation::Log::setSink([](velkora::foundation::LogLevel, const std::string&) {});
    prepareServiceCores();
    velkora::service::Service service;
    if (!service.start()) {
        std::fprintf(stderr, "cannot start velkora-service\n");
        return 1;
    }
    g_service = &service;
    // The service's threads are made by its own: whatever the caller makes from here on is the kit's.
    if (g_placement.apartPossible) setAffinity(0, g_placement.allowed);
    velkora::foundation::UrlConnection::setCaFile(service.caFile());
    velkora::VelkoraServerEndpoint::setServer(service.endpoint());
    for (const auto& root : {memoryRoot(), diskRoot()})
        fs::remove_all(root);

    // The peer asks for a user of the same application: its configuration whole, then its data.
    std::string userId = service.createUser(kApp);
    g_appDataUrl =
        velkora::tagRequestText(service.endpoint() + "?command=getAppData&clientType=1&build=2.5.7&appId=" + kApp +
                                "&changeNumber=" + std::to_string(service.appChangeNumber(kApp)) + "&v=15");
    g_userDataUrl =
        velkora::tagRequestText(service.endpoint() + "?command=getUserData&clientType=1&build=2.5.7&appId=" + kApp +
                                "&userId=" + userId + "&clientV=15");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& root : {memoryRoot(), diskRoot()})
        fs::remove_all(root);

    auto ratio = [](const Figures& f) {
        const double peer = median(f.peer);
        return peer > 0 ? median(f.completed) / peer : 0;
    };
    std::printf("start to VelkoraIsReady: returning user %.2f ms, new user %.2f ms\n",
                median(g_returningMemory.ready) * 1e3, median(g_newMemory.ready) * 1e3);
    std::printf("plain libcurl easy handle, getAppData then getUserData: %.2f ms (beside the returning user's "
                "starts, documents in memory)\n",
                median(g_returningMemory.peer) * 1e3);
    std::printf("returning user, start to completion, the service off the caller's core (documents in memory): "
                "%.2f ms: ratio %.2f (limit 1.50)\n",
                median(g_returningMemory.completed) * 1e3, ratio(g_returningMemory));
    std::printf("returning user, the calling thread's CPU (documents in memory): start to completion %.0f us, of "
                "it the start call %.0f us; plain handle %.0f us\n",
                median(g_returningMemory.completedCpu) * 1e6, median(g_returningMemory.startCallCpu) * 1e6,
                median(g_returningMemory.peerCpu) * 1e6);
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0.0 : sum / double(v.size());
    };
    std::printf("returning user, the calling thread's waits for a reply (documents in memory): start to completion "
                "%.2f, plain handle %.2f\n",
                mean(g_returningMemory.completedWaits), mean(g_returningMemory.peerWaits));
    std::printf("returning user, start to completion, the service let onto the caller's core too (documents in "
                "memory): %.2f ms: ratio %.2f\n",
                median(g_returningShared.completed) * 1e3, ratio(g_returningShared));
    if (!g_placement.apartPossible)
        std::printf("one core only: the service could not be kept off the caller's core\n");
    std::printf("returning user, start to completion (documents on disk): %.2f ms: ratio %.2f\n",
                median(g_returningDisk.completed) * 1e3, ratio(g_returningDisk));
    std::printf("new user, start to completion (documents in memory): %.2f ms: ratio %.2f\n",
                median(g_newMemory.completed) * 1e3, ratio(g_newMemory));
    std::printf("new user, start to completion (documents on disk): %.2f ms: ratio %.2f\n",
                median(g_newDisk.completed) * 1e3, ratio(g_newDisk));
    return ratio(g_returningMemory) <= 1.5 ? 0 : 2;
}
