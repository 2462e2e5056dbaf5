// What the benchmark programs share: their default options and the choice of the figure each run reports.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

namespace velkora::bench {

// A name with a number after it ("u42", "/20000"). Written as an append: GCC 12 at -O3 warns of an
// overlapping copy inside `"literal" + std::to_string(n)`.
inline std::string numbered(std::string_view prefix, long long n) {
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}

// A smoke run (VELKORA_BENCH_SMOKE=1: CI runs every bench once in the sanitizer build) only shows that a
// bench starts, measures and prints its bars, whose figures say nothing there: a measure with a fixed count
// of iterations runs it once. Read when the benchmarks are registered, before main.
inline bool smoke() {
    const char* asked = std::getenv("VELKORA_BENCH_SMOKE");
    return asked && std::string_view(asked) == "1";
}
inline benchmark::IterationCount iterations(benchmark::IterationCount count) { return smoke() ? 1 : count; }
// A measure that runs for a time of its own runs for as little as the library allows in a smoke run.
inline double minTime(double seconds) { return smoke() ? 0.01 : seconds; }
// A count of inputs, steps or taps a bench makes outside the library's loop: a few in a smoke run.
inline int count(int full, int small = 3) { return smoke() ? std::min(full, small) : full; }

// What the kit keeps while a bench runs (the user's record, its settings, the caches) goes to a folder of
// the run's own, removed when it ends: a run leaves nothing in the home folder or the shared temporary one.
class ScratchFolders {
public:
    ScratchFolders() {
        char pattern[] = "/tmp/velkora-bench-XXXXXX";
        if (const char* made = ::mkdtemp(pattern)) root_ = made;
        if (root_.empty()) return;
        foundation::Paths::setRoot(root_);
        foundation::UserDefaults::standard().setFilePath(root_ + "/Documents/velkora.userdefaults.json");
    }
    ~ScratchFolders() {
        if (root_.empty()) return;
        // A record still being written would land after the folder went, and make it anew.
        foundation::waitForBackgroundWrites();
        foundation::Paths::reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;

private:
    std::string root_;
};

// The middle of the samples (the upper one of two), 0 when there are none.
inline double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    const auto middle = samples.begin() + std::ptrdiff_t(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

inline bool isMedian(const benchmark::BenchmarkReporter::Run& run) {
    return run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate && run.aggregate_name == "median";
}

// The median of a run's repetitions, or the run itself when it was not repeated.
inline bool isReportedFigure(const benchmark::BenchmarkReporter::Run& run) {
    if (run.error_occurred) return false;
    if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration) return true;
    return isMedian(run);
}

// One bar, the line a run is judged by: `<what>: ratio R (limit L)`, R a ratio of medians. A bar that asks
// for at least its figure (a throughput against a peer's) says "at least" instead.
inline void printBar(std::string_view what, double ratio, double limit, int places = 2) {
    std::printf("%.*s: ratio %.*f (limit %g)\n", static_cast<int>(what.size()), what.data(), places, ratio, limit);
}
inline void printFloorBar(std::string_view what, double ratio, double least, int places = 2) {
    std::printf("%.*s: ratio %.*f (at least %g)\n", static_cast<int>(what.size()), what.data(), places, ratio, least);
}

// Runs the registered benchmarks through `reporter`. Unless the command line names its own repetitions,
// `defaults` are added to it (the machine may be shared: repeated runs give a median). Repetitions are
// interleaved unless the command line says otherwise: each benchmark's repetitions are spread among its
// peers', so a spell of load on the machine falls on both sides of a ratio instead of on one of them.
inline int runBenchmarks(int argc, char** argv, std::vector<std::string> defaults,
                         benchmark::BenchmarkReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    bool given = false, interleavingGiven = false;
    for (int i = 1; i < argc; ++i) {
        given = given || std::string(argv[i]).starts_with("--benchmark_repetitions");
        interleavingGiven =
            interleavingGiven || std::string(argv[i]).starts_with("--benchmark_enable_random_interleaving");
    }
    if (!given) {
        for (auto& option : defaults)
            args.insert(args.begin() + 1, option.data());
    }
    static std::string interleaved = "--benchmark_enable_random_interleaving=true";
    if (!interleavingGiven &&
        std::none_of(args.begin() + 1, args.end(), [](const char* a) { return std::string(a) == interleaved; }))
        args.insert(args.begin() + 1, interleaved.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace velkora::bench
