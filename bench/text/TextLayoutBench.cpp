// Laying out long texts in a chat bubble's width: one unbroken word, long lines of ordinary words with no
// line break, prose in paragraphs, lines of words just short of 2 KB, and a mix of lines of every kind, at
// 64 KB and at 1 MB, beside prose of 4 KB. The last lines give
// every figure as "<what>: ratio R (limit L)", R being the case's time per byte over the short prose's.
// Times are the processor time of the laying out (it runs on one thread), so a machine shared with other
// work moves the figures less.
#include <cstdio>
#include <iterator>
#include <map>
#include <string>

#include "BenchMain.h"
#include "platform/foundation/Log.h"
#include "platform/ui/TextLayout.h"

namespace text_layout_bench {

constexpr size_t kShort = 4 * 1024;
constexpr size_t kMedium = 64 * 1024;
constexpr size_t kLarge = 1024 * 1024;
constexpr double kWidth = 230;
constexpr double kLimit = 2.0;
constexpr size_t kLongWordLineBytes = 2040;

std::string filled(const std::string& piece, size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    out.resize(bytes);
    return out;
}

std::string oneWord(size_t bytes) {
    return filled("abcdefghijklmnopqrstuvwxyz", bytes);
}

std::string longLine(size_t bytes) {
    std::string text = filled("the quick brown fox jumps over a lazy dog while everyone watches ", bytes);
    // Cut at a word's end so the ratio compares whole words.
    while (!text.empty() && text.back() != ' ')
        text.pop_back();
    return text;
}

std::string prose(size_t bytes) {
    std::string text = filled("We met at the harbour before the rain. Nobody had brought a coat, so we ran for the "
                              "old market and waited there, laughing, until the boats came in.\n"
                              "The next morning the sea was calm. ",
                              bytes);
    while (!text.empty() && text.back() != ' ' && text.back() != '\n')
        text.pop_back();
    return text;
}

// Lines each of one word just short of a long paragraph (no place to break a line in 2 KB).
std::string longWordLines(size_t bytes) {
    std::string line = oneWord(kLongWordLineBytes) + "\n";
    std::string text = filled(line, bytes);
    while (!text.empty() && text.back() != '\n')
        text.pop_back();
    return text;
}

// Lines of every kind one after another: words of 2 KB, 1 KB, 300, 100 and 40 bytes alone on their lines,
// a long word amid ordinary words, a line of ordinary words, prose, and empty lines.
std::string mixedLines(size_t bytes) {
    const std::string words = "the quick brown fox jumps over a lazy dog while everyone watches ";
    const std::string lines[] = {
        oneWord(kLongWordLineBytes),
        oneWord(1024),
        oneWord(300),
        oneWord(100),
        oneWord(40) + " " + oneWord(40) + " " + oneWord(40),
        words + oneWord(700) + " " + words,
        filled(words, 1500),
        prose(600),
        "",
        "https://example.com/" + oneWord(400) + "/" + oneWord(300) + "?q=" + oneWord(200),
    };
    std::string text;
    text.reserve(bytes + 4096);
    for (size_t i = 0; text.size() < bytes; ++i)
        text += lines[i % std::size(lines)] + "\n";
    text.resize(bytes);
    while (!text.empty() && text.back() != '\n')
        text.pop_back();
    return text;
}

void BM_Layout(benchmark::State& state, std::string (*make)(size_t), size_t bytes) {
    const std::string text = make(bytes);
    const velkora::ui::Font font = velkora::ui::Font::systemFont(17);
    velkora::ui::TextLayoutOptions options;
    options.width = kWidth;
    options.lineBreakMode = velkora::ui::LineBreakMode::WordWrap;
    for (auto _ : state) {
        velkora::ui::TextLayout layout(text, font, options);
        benchmark::DoNotOptimize(layout.size().height);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}

BENCHMARK_CAPTURE(BM_Layout, Prose4K, prose, kShort)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layout, OneWord64K, oneWord, kMedium)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layout, LongLine64K, longLine, kMedium)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layout, Prose64K, prose, kMedium)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layout, OneWord1M, oneWord, kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layout, LongLine1M, longLine, kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layout, Prose1M, prose, kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layout, LongWordLines64K, longWordLines, kMedium)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layout, LongWordLines1M, longWordLines, kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layout, MixedLines64K, mixedLines, kMedium)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layout, MixedLines1M, mixedLines, kLarge)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!velkora::bench::isReportedFigure(run)) continue;
            std::string name = run.run_name.function_name;
            name = name.substr(name.find('/') + 1);
            auto bytes = run.counters.find("bytes");
            if (bytes == run.counters.end() || bytes->second.value <= 0) continue;
            if (velkora::bench::isMedian(run) || !perByte_.count(name))
                perByte_[name] = run.GetAdjustedCPUTime() / bytes->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double base = perByte_.count("Prose4K") ? perByte_["Prose4K"] : 0;
        const struct {
            const char* name;
            const char* what;
        } bars[] = {
            {"OneWord64K", "One unbroken word of 64 KB against prose of 4 KB, per byte"},
            {"OneWord1M", "One unbroken word of 1 MB against prose of 4 KB, per byte"},
            {"LongLine64K", "Words in one line of 64 KB against prose of 4 KB, per byte"},
            {"LongLine1M", "Words in one line of 1 MB against prose of 4 KB, per byte"},
            {"Prose64K", "Prose of 64 KB against prose of 4 KB, per byte"},
            {"Prose1M", "Prose of 1 MB against prose of 4 KB, per byte"},
            {"LongWordLines64K", "Lines of 2 KB words in 64 KB against prose of 4 KB, per byte"},
            {"LongWordLines1M", "Lines of 2 KB words in 1 MB against prose of 4 KB, per byte"},
            {"MixedLines64K", "A mix of lines of long words, words and prose in 64 KB against prose of 4 KB, per byte"},
            {"MixedLines1M", "A mix of lines of long words, words and prose in 1 MB against prose of 4 KB, per byte"},
        };
        std::printf("\n");
        for (const auto& bar : bars) {
            const double ratio = base > 0 && perByte_.count(bar.name) ? perByte_[bar.name] / base : -1.0;
            std::printf("%s: ratio %.2f (limit %.1f)\n", bar.what, ratio, kLimit);
        }
    }

private:
    std::map<std::string, double> perByte_;
};

} // namespace text_layout_bench

int main(int argc, char** argv) {
    velkora::foundation::Log::setSink([](velkora::foundation::LogLevel, const std::string&) {});
    text_layout_bench::RatioReporter reporter;
    // Repetitions interleaved, so a load on the machine hits the short prose and the long texts alike; nine of
    // them, as five left the one-line bar swinging by a quarter between runs in a row.
    return velkora::bench::runBenchmarks(
        argc, argv, {"--benchmark_enable_random_interleaving=true", "--benchmark_repetitions=9"}, reporter);
}
