// What the benchmark programs share: their default options and the choice of the figure each run reports.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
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

// Runs the registered benchmarks through `reporter`. Unless the command line names its own repetitions,
// `defaults` are added to it (the machine may be shared: repeated runs give a median).
inline int runBenchmarks(int argc, char** argv, std::vector<std::string> defaults,
                         benchmark::BenchmarkReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).starts_with("--benchmark_repetitions");
    if (!given) {
        for (auto& option : defaults)
            args.insert(args.begin() + 1, option.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace velkora::bench
