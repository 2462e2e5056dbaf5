// A topic of 5,000 comments (texts of 1 to 500 UTF-16 units with emoji, stickers, pictures, three ads)
// at phone width: opening it (the comment list rebuilt, the rows mapped, every row's height for the first
// reload) beside measuring the same label texts once with the text layout, and one polled comment
// taken into the open topic beside that opening, in one run. Then the topic as the screen shows it (rows
// measured as they come into view) with 1,000 and with 100,000 comments: opening it and one polled comment
// should cost about the same at both sizes.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "ads/VelkoraNativeAd.h"
#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "feed/VelkoraFeedCellMeasure.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Window.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppData.h"
#include "session/VelkoraScreenRegistry.h"
#include "data/VelkoraUserDetailsDisplayer.h"

namespace {

using namespace velkora;

// Comments in the topic of the first three benches; BM_OnePolledComment also numbers its polled
// comments from one past it, so no polled id repeats one already made.
constexpr int kComments = 5000;
constexpr int kSmall = 1000;
constexpr int kLarge = 100000;
// The most the shown topic at 100,000 comments may cost against it at 1,000, a hundredfold growth,
// printed beside each sized ratio.
constexpr double kSizeLimit = 2.0;
// Printed beside the ratio of opening the 5,000-comment topic to measuring its label texts once.
constexpr double kOpenLimit = 3.0;
// Printed beside the ratio of one polled comment to the opening of the same topic.
constexpr double kPollLimit = 0.05;

// The screen's own work is measured, not the ad network's: ads are served at once and their rows are plain.
struct NoAds : VelkoraNativeAds {
    // Nothing is pulled ahead of time, so there is nothing to drop.
    void reset() override {}
    // The block runs before this returns, always with the same ad, so no ad request waits on
    // anything.
    void pullNativeAd(std::function<void(const std::shared_ptr<VelkoraNativeAd>&)> block) override { block(ad); }
    std::shared_ptr<VelkoraNativeAd> ad = std::make_shared<VelkoraNativeAd>();
};
// Registered in main as the native ad row: a fixed height of 60 and an update that does nothing,
// so an ad row costs no layout of its own.
class AdCell : public ui::TableViewCell, public VelkoraNativeAdRow {
public:
    double getHeight() const override { return 60; }
    void updateData(const std::shared_ptr<VelkoraNativeAd>&, int32_t) override {}
};

// Appends words until the byte length reaches `units`; the chosen word depends on the length so
// far, so texts differ. For i = 0, units is 1 and "hello" alone ends it; the last word can
// overshoot the count.
std::string textOf(int i) {
    static const char* kWords[] = {"hello", "from", "the", "room", "🎉", "where", "are", "you", "café", "🌍"};
    std::string s;
    const int units = 1 + (i * 37) % 500;
    while (static_cast<int>(s.size()) < units)
        s += std::string(s.empty() ? "" : " ") + kWords[(i + s.size()) % 10];
    return s;
}

// Comment ids run 1 to `comments` in order, spread over 50 user ids (u0 to u49), each comment with
// a user object of its own. By i % 10, a tenth are stickers (3), a tenth images (7) and the rest
// text.
VelkoraChatRoomsTopicPtr makeTopic(int comments = kComments) {
    auto topic = std::make_shared<VelkoraChatRoomsTopic>();
    topic->setTopicId(7);
    topic->setTitle(std::string("Bench room"));
    topic->setText(std::string("<p>x</p>"));
    topic->setContentType(std::string("text/html"));
    for (int i = 0; i < comments; ++i) {
        auto c = std::make_shared<VelkoraChatRoomsComment>();
        c->setCommentId(i + 1);
        c->setTopicId(7);
        auto u = std::make_shared<VelkoraUserInternal>();
        u->setUserId(bench::numbered("u", i % 50));
        u->setFirstName("Name" + std::to_string(i % 50));
        u->setLastName(std::string("Lund"));
        c->setUser(u);
        const int kind = i % 10;
        c->setContentType(std::string(kind == 3 ? "sticker" : kind == 7 ? "image" : "text/plain"));
        c->setText(kind == 3 ? "https://h.example/s.png" : kind == 7 ? "https://h.example/p.jpg" : textOf(i));
        topic->addComment(c);
    }
    return topic;
}

struct Opened {
    std::shared_ptr<VelkoraChatRoomsTopicViewController> screen;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> nav;
};

// The three shared pointers are returned together so the screen, its navigation controller and the
// window stay alive for as long as the caller holds the result.
Opened open(const VelkoraChatRoomsTopicPtr& topic) {
    Opened o;
    o.screen = VelkoraChatRoomsTopicViewController::initWithTopic(topic);
    o.nav = ui::NavigationController::create(o.screen);
    o.window = ui::Window::createFullScreen();
    o.window->setRootViewController(o.nav);
    // The first layout, before any comment list is built.
    o.window->layoutIfNeeded();
    return o;
}

void showAds(VelkoraChatRoomsTopicViewController& screen) {
    // Three ads of type 0 at positions 2, 40 and 900, all below the row count of even the smallest
    // topic.
    screen.processAds(foundation::Value(foundation::Array{
        foundation::Value(foundation::Dictionary{{"type", foundation::Value(0)}, {"position", foundation::Value(2)}}),
        foundation::Value(foundation::Dictionary{{"type", foundation::Value(0)}, {"position", foundation::Value(40)}}),
        foundation::Value(
            foundation::Dictionary{{"type", foundation::Value(0)}, {"position", foundation::Value(900)}})}));
}

// Only the work after the window is built is timed: the list rebuilt, the ads placed, then every
// row's height and comment asked for, as a first reload would.
void BM_OpenTopic(benchmark::State& state) {
    auto topic = makeTopic();
    for (auto _ : state) {
        // Building the screen and window is paused out, so it weighs on neither side of the ratio.
        state.PauseTiming();
        auto o = open(topic);
        state.ResumeTiming();
        o.screen->reloadActiveComments();
        showAds(*o.screen);
        auto& table = *o.screen->commentsTableView();
        double total = 0;
        // Whatever row count the table reports for section 0 is walked, so every row's height is
        // asked for.
        const int rows = table.numberOfRowsInSection(0);
        for (int r = 0; r < rows; ++r) {
            total += o.screen->heightForRowAtIndexPath(table, ui::IndexPath::of(r, 0));
            benchmark::DoNotOptimize(o.screen->commentForRow(r));
        }
        benchmark::DoNotOptimize(total);
    }
}

// The label texts the rows carry, measured once each in the label's font and width.
void BM_MeasureLabelTexts(benchmark::State& state) {
    // The texts are gathered before the clock: the name with initial, followed by the text for
    // plain-text comments, and the name alone for stickers and images.
    auto topic = makeTopic();
    std::vector<std::string> texts;
    for (const auto& c : topic->getComments(false)) {
        const std::string name = VelkoraUserDetailsDisplayer::nameWithInitial(c->user().get());
        texts.push_back(*c->contentType() == "text/plain" ? name + " " + *c->text() : name);
    }
    // A 13-point system font at a width of 220, the sizes this bench measures the label texts in.
    const ui::Font font = ui::Font::systemFont(13);
    for (auto _ : state) {
        double total = 0;
        for (const auto& t : texts)
            total += velkoraMeasureLabelText(t, font, ui::LineBreakMode::WordWrap, 220).height;
        benchmark::DoNotOptimize(total);
    }
}

// A comment as a poll brings it.
VelkoraChatRoomsCommentPtr polledComment(int id) {
    // Unlike the comments made by makeTopic, no topic id is set; its text comes from textOf(id +
    // 1).
    auto c = std::make_shared<VelkoraChatRoomsComment>();
    c->setCommentId(id);
    auto u = std::make_shared<VelkoraUserInternal>();
    u->setUserId(std::string("poller"));
    u->setFirstName(std::string("Poll"));
    c->setUser(u);
    c->setContentType(std::string("text/plain"));
    c->setText(textOf(id + 1));
    return c;
}

// Before the clock the topic is opened, its list built and every row measured once, so each
// iteration times only what one more comment brings: the list rebuilt and every row's height asked
// for again.
void BM_OnePolledComment(benchmark::State& state) {
    auto topic = makeTopic();
    auto o = open(topic);
    o.screen->reloadActiveComments();
    auto& table = *o.screen->commentsTableView();
    for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
        o.screen->heightForRowAtIndexPath(table, ui::IndexPath::of(r, 0));
    int next = kComments + 1;
    for (auto _ : state) {
        // Each iteration adds one more comment, so the topic grows by one per iteration within a
        // run.
        topic->addComment(polledComment(next++));
        o.screen->reloadActiveComments();
        double total = 0;
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
            total += o.screen->heightForRowAtIndexPath(table, ui::IndexPath::of(r, 0));
        benchmark::DoNotOptimize(total);
    }
}

// The topic as the screen shows it: the comments listed, the ads placed and the window laid out, where
// the table measures the rows in view.
void BM_OpenShownTopic(benchmark::State& state) {
    // Made once per run, outside the loop; only the list rebuild, the ads and the layout are
    // timed.
    auto topic = makeTopic(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto o = open(topic);
        state.ResumeTiming();
        o.screen->reloadActiveComments();
        showAds(*o.screen);
        // This layout, after the list and the ads are in, is where the table measures only the
        // rows that come into view.
        o.window->layoutIfNeeded();
        benchmark::DoNotOptimize(o.screen->commentsTableView()->visibleCells().size());
    }
}

// The topic is opened, listed, given its ads and laid out before the clock; each iteration then
// times one comment added, the list rebuilt and one layout.
void BM_PolledCommentIntoShownTopic(benchmark::State& state) {
    const int comments = static_cast<int>(state.range(0));
    auto topic = makeTopic(comments);
    auto o = open(topic);
    o.screen->reloadActiveComments();
    showAds(*o.screen);
    o.window->layoutIfNeeded();
    int next = comments + 1;
    for (auto _ : state) {
        topic->addComment(polledComment(next++));
        o.screen->reloadActiveComments();
        o.window->layoutIfNeeded();
        benchmark::DoNotOptimize(o.screen->commentsTableView()->visibleCells().size());
    }
}

BENCHMARK(BM_OpenTopic)->Iterations(velkora::bench::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureLabelTexts)->Iterations(velkora::bench::iterations(3))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePolledComment)->Iterations(velkora::bench::iterations(5))->Unit(benchmark::kMillisecond);
// The two Args give runs named with "/1000" and "/100000", the names the reporter looks up.
BENCHMARK(BM_OpenShownTopic)->Arg(kSmall)->Arg(kLarge)->Iterations(velkora::bench::iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolledCommentIntoShownTopic)->Arg(kSmall)->Arg(kLarge)->Iterations(velkora::bench::iterations(20))->Unit(benchmark::kMillisecond);

// Keeps one time per run name, the median of repetitions when there is one, for the ratios printed
// at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Errored runs and every aggregate but the median are skipped.
            if (!bench::isReportedFigure(run)) continue;
            const std::string& args = run.run_name.args;
            // For example "BM_OpenShownTopic/1000", the same text as numbered("/", kSmall)
            // appended to the function name.
            const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
            // A median always replaces what is stored, while a single iteration run only fills an
            // empty slot. The stored figure is therefore the median whichever order the runs
            // arrive in, and the run itself when there were no repetitions.
            if (bench::isMedian(run) || !times_.count(name)) times_[name] = run.GetAdjustedRealTime();
        }
    }
    // A name with no stored time reads as 0 through operator[], which the ratio divides by as it
    // stands.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nopening a topic of 5000 comments, against measuring its label texts: ratio %.2f (limit %.1f)\n",
                    times_["BM_OpenTopic"] / times_["BM_MeasureLabelTexts"], kOpenLimit);
        std::printf("one polled comment into it, against that opening: ratio %.3f (limit %.2f)\n",
                    times_["BM_OnePolledComment"] / times_["BM_OpenTopic"], kPollLimit);
        const std::string small = bench::numbered("/", kSmall), large = bench::numbered("/", kLarge);
        // Prints the times at 100,000 and at 1,000 comments, then their ratio, large over small.
        auto sized = [&](const char* what, const std::string& name) {
            std::printf("%s with %d comments against %d (%.2f ms, %.2f ms): ratio %.2f (limit %.1f)\n", what, kLarge,
                        kSmall, times_[name + large], times_[name + small], times_[name + large] / times_[name + small],
                        kSizeLimit);
        };
        sized("topic as shown, opened", "BM_OpenShownTopic");
        sized("one polled comment into it", "BM_PolledCommentIntoShownTopic");
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    foundation::Log::setSink([](foundation::LogLevel, const std::string&) {});
    // Lives until main returns, after the runs, so its folder is removed only when every bench has
    // finished.
    const velkora::bench::ScratchFolders scratch;
    // The main run loop runs on the test clock for this run.
    foundation::RunLoop::main().useTestClock();
    auto data = std::make_shared<VelkoraAppData>();
    data->setMaxMessagesPerUpdate(20);
    data->setNAdsPerPeriod(10);
    data->setAdsPeriodSecs(3600);
    // The app data must be set before the user info is set up and before any screen is made.
    VelkoraAgentInternal::instance().setAppData(data);
    VelkoraAgentInternal::instance().initUserInfo("bench");
    auto ads = std::make_shared<NoAds>();
    // Every lookup gets the same NoAds instance.
    VelkoraScreenRegistry::instance().registerObject<VelkoraNativeAds>(VelkoraKitObjectNames::kNativeAds,
                                                                       [ads](const foundation::Value&) { return ads; });
    // Each lookup makes a new AdCell.
    VelkoraScreenRegistry::instance().registerObject<ui::TableViewCell>(
        VelkoraKitObjectNames::kNativeAdRow, [](const foundation::Value&) { return std::make_shared<AdCell>(); });
    RatioReporter reporter;
    // Three repetitions unless the command line names its own, so each figure is a median of
    // three.
    return bench::runBenchmarks(argc, argv, {"--benchmark_repetitions=3"}, reporter);
}
