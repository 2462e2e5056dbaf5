// 10,000 feed rows of all seven kinds: the row height computed from each row's text value (the feed's
// serial queue does this), beside measuring the same sentences with the text layout alone, in one run.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "data/VelkoraChatRoomsComment.h"
#include "data/VelkoraChatRoomsTopic.h"
#include "data/VelkoraFeedMessage.h"
#include "data/VelkoraLikeObject.h"
#include "feed/VelkoraFeedActivityCell.h"
#include "feed/VelkoraFeedClasses.h"
#include "feed/VelkoraFeedLikeActivityCell.h"
#include "feed/VelkoraFeedLikeImageCell.h"
#include "feed/VelkoraFeedLikeTopicCell.h"
#include "feed/VelkoraFeedLikeTopicImageCell.h"
#include "feed/VelkoraFeedTableCell.h"
#include "platform/foundation/Log.h"

namespace {

using namespace velkora;

// Each row's kind is 1 + i % 7, so the 10,000 rows spread over all seven kinds: 10000 = 7 × 1428 +
// 4, which gives kinds 1 to 4 1,429 rows each and kinds 5 to 7 1,428 each.
constexpr int kRows = 10000;
// Only printed beside the ratio in Finalize; nothing here compares the ratio against it.
constexpr double kLimit = 1.3;

// texts holds one entry per row in the order the rows are made; geometries is keyed by each cell's
// own kind(), and both benchmarks look it up by text.kind.
struct Rows {
    std::vector<VelkoraFeedCellText> texts;
    std::map<int, VelkoraFeedCellGeometry> geometries;
};

// The first name alternates two spellings of an accented letter: for i = 4 (4 % 3 ≠ 0) it is
// "Zoë4" with a precomposed ë, and for i = 3 it is "Amélie3" with e plus a combining accent.
VelkoraUserPtr user(int i) {
    auto u = std::make_shared<VelkoraUserInternal>();
    u->setUserId(std::to_string(i));
    u->setAppId(std::string("bench"));
    u->setFirstName(std::string(i % 3 ? "Zo\u00eb" : "Ame\u0301lie") + std::to_string(i));
    u->setLastName(std::string("Lund"));
    return u;
}

// Sentences of every length from a few words to several lines.
std::string words(int i) {
    // Gives 2 + i % 23 words, from 2 to 24; word w is kWords[(i + w) % 8], so for i = 0 the result
    // is "played a".
    static const char* kWords[] = {"played", "a", "round", "of", "Capitals", "with", "friends", "tonight"};
    std::string s;
    for (int w = 0; w < 2 + i % 23; ++w)
        s += std::string(w ? " " : "") + kWords[(i + w) % 8];
    return s;
}

const Rows& rows() {
    // Built once on first use, so both benchmarks measure the same texts, and the setup runs
    // before their timed loops.
    static Rows r = [] {
        Rows made;
        registerVelkoraFeedClasses();
        // The order matters: cells[kind - 1] below picks the cell for each row, so position n must
        // hold the cell of kind n + 1.
        std::vector<std::shared_ptr<VelkoraFeedCell>> cells = {
            VelkoraFeedTableCell::initFromNib({}),          VelkoraFeedActivityCell::initFromNib({}),
            VelkoraFeedLikeActivityCell::initFromNib({}),   VelkoraFeedLikeImageCell::initFromNib({}),
            VelkoraFeedLikeTopicCell::initFromNib({}),      VelkoraFeedLikeTopicCommentCell::initFromNib({}),
            VelkoraFeedLikeTopicImageCell::initFromNib({}),
        };
        // A null cell adds no geometry; a later at() for that kind would throw.
        for (const auto& cell : cells)
            if (cell) made.geometries[cell->kind()] = cell->geometry();
        for (int i = 0; i < kRows; ++i) {
            const int kind = 1 + i % 7;
            auto post = std::make_shared<VelkoraFeedMessage>();
            post->setSender(user(i));
            post->setOtherUser(user(i + 1));
            post->setMessage(words(i));
            // Only kind-1 rows get a nonzero message type, cycling 1 to 3; every other row has 0.
            post->setMessageType(kind == 1 ? 1 + i % 3 : 0);
            post->setTopicTitle(words(i + 3));
            auto topic = std::make_shared<VelkoraChatRoomsTopic>();
            topic->setTitle(words(i + 5));
            // Odd rows get a topic photo, so kind-5 rows with and without one both occur, and the
            // description is measured only for those without.
            if (i % 2) topic->setPhotoUrl(std::string("https://h.example/t.png"));
            auto comment = std::make_shared<VelkoraChatRoomsComment>();
            comment->setUser(user(i + 2));
            comment->setText(words(i + 7));
            auto like = std::make_shared<VelkoraLikeObject>();
            like->setUsers({user(i + 3)});
            like->setDescription(words(i + 1));
            // Only kind-3 likes carry the post.
            like->setFeedMessage(kind == 3 ? post : nullptr);
            like->setChatRoomsTopic(topic);
            like->setChatRoomsComment(comment);
            // Kinds 1 and 2 are drawn from the post itself; kinds 3 to 7 from the like object.
            VelkoraActivityPtr item = kind <= 2 ? VelkoraActivityPtr(post) : VelkoraActivityPtr(like);
            made.texts.push_back(cells[kind - 1]->textFor(item));
        }
        return made;
    }();
    return r;
}

void BM_RowHeightFromText(benchmark::State& state) {
    const Rows& r = rows();
    for (auto _ : state) {
        double total = 0;
        for (const auto& text : r.texts)
            total += velkoraFeedRowHeight(text, r.geometries.at(text.kind));
        // Uses the sum so the height calls are not optimised away.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same sentences, in the same fonts and widths, through the text layout alone.
void BM_MeasureTextAlone(benchmark::State& state) {
    const Rows& r = rows();
    for (auto _ : state) {
        double total = 0;
        for (const auto& text : r.texts) {
            const auto& g = r.geometries.at(text.kind);
            // Kind-1 rows are skipped here, yet they still count in the items processed below.
            if (text.kind == 1) continue;
            total += ui::measureText(text.activity, g.activity.font, velkoraLabelWidth(text, g.activity), 0,
                                     g.activity.lineBreakMode)
                         .height;
            // Kinds 3 and 7 have a second label, the poster, measured at its own width.
            if (text.kind == 3 || text.kind == 7)
                total += ui::measureText(text.poster, g.poster.font, velkoraLabelWidth(text, g.poster), 0,
                                         g.poster.lineBreakMode)
                             .height;
            if (text.kind == 5 && !text.hasTopicPhoto)
                total += ui::measureText(text.description, g.description.font, velkoraDescriptionWidth(text, g), 0,
                                         g.description.lineBreakMode)
                             .height;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_RowHeightFromText)->Iterations(velkora::bench::iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureTextAlone)->Iterations(velkora::bench::iterations(5))->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!bench::isReportedFigure(run)) continue;
            const std::string name = run.run_name.function_name;
            // Keeps one time per benchmark: the median run replaces whatever is stored, and
            // otherwise only the first reported figure is kept.
            if (bench::isMedian(run) || !times_.count(name)) times_[name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // For example, 12 ms for the text values against 10 ms for the text layout alone prints a
        // ratio of 1.20.
        const double ratio = times_["BM_RowHeightFromText"] / times_["BM_MeasureTextAlone"];
        std::printf("\nfeed row height from its text value, 10000 rows: ratio %.2f (limit %.1f)\n", ratio, kLimit);
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    // Discards every log message.
    foundation::Log::setSink([](foundation::LogLevel, const std::string&) {});
    RatioReporter reporter;
    // Five repetitions are passed as a default, which gives the reporter a median to prefer.
    return velkora::bench::runBenchmarks(argc, argv, {"--benchmark_repetitions=5"}, reporter);
}
