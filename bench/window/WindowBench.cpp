// The live window (SDL's off-screen driver, so it runs anywhere) over the feed screen holding 10,000
// items: one frame after a scroll step, and one after a single row changed, each beside a full redraw of
// the same screen in the same run; then the window left alone for two seconds, which must draw nothing;
// then a person's drag through the window system's own event queue, step by step: the time from each
// step to the first frame that shows it, and to the last frame before the screen stands still; the same
// for a key typed into a chat's field. Then, on a virtual X display of the run's own, a click on a row of
// the sidebar (against velkora-service), from the X server's event to the frame on the server.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <velkora_service/Service.h>

#include "BenchMain.h"
#include "ScreenHost.h"
#include "XTapClock.h"
#include "conversations/VelkoraChatOneViewController.h"
#include "data/VelkoraUserInternal.h"
#include "feed/VelkoraFeedViewController.h"
#include "host/HostInternals.h"
#include "live/LiveProcesses.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/LiveWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenPointer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerEndpoint.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraFeedMessagesRepository.h"
#include "shell/VelkoraGeneralFeatureViewController.h"
#include "shell/VelkoraPanelView.h"
#include "shell/VelkoraViewController.h"
#include "velkora/Velkora.h"

namespace {

using namespace velkora;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 10000;
constexpr double kScrollLimit = 1.0;
constexpr double kOneRowLimit = 0.25;
// From a person's input to the first frame that shows its result, and to the settled screen's last frame.
constexpr double kFirstFrameLimitMs = 30;
constexpr double kSettledLimitMs = 100;
// The screen stands still once no frame came for this long.
constexpr double kStillSeconds = 0.25;

using Host = bench::ScreenHost;

struct Feed {
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<VelkoraFeedViewController> screen;
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::LiveWindow> live;
};

Feed& feed() {
    static Feed* f = [] {
        auto* made = new Feed;
        const double now = foundation::RunLoop::main().now();
        std::vector<VelkoraFeedMessagePtr> posts;
        for (int i = 0; i < kItems; ++i) {
            auto sender = std::make_shared<VelkoraUserInternal>();
            sender->setUserId(bench::numbered("u", i % 300));
            sender->setFirstName(bench::numbered("Zo\u00eb ", i % 300));
            sender->setLastName(std::string("Lund"));
            auto p = std::make_shared<VelkoraFeedMessage>();
            p->setMessageId(i + 1);
            p->setSender(sender);
            p->setMessage("Harbour lights, quiz night and \u00e9t\u00e9 tiles, item " + std::to_string(i) +
                          std::string(size_t(i % 5) * 12, 'a'));
            p->setTime(now - i * 7.3);
            posts.push_back(p);
        }
        made->screen = VelkoraFeedViewController::initFromNib(false);
        made->screen->setFeatureTabDelegate(made->host);
        auto nav = ui::NavigationController::create(made->screen);
        nav->setNavigationBarHidden(true);
        made->window = ui::Window::createFullScreen();
        made->window->setRootViewController(nav);
        made->window->makeKeyAndVisible();
        VelkoraFeedMessagesRepository::instance().gotFirstFeedMessages(posts, {});
        foundation::RunLoop::main().runUntil([&] { return made->screen->listIsCurrent(); }, 600);
        std::string error;
        made->live = ui::LiveWindow::open({"bench", 2.0}, &error);
        if (!made->live)
            std::fprintf(stderr, "no window: %s\n", error.c_str());
        else
            made->live->drawIfNeeded();
        return made;
    }();
    return *f;
}

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each frame measured below is paired with a full redraw of the same screen right after it: the bar is the
// median of the frames against the median of their own full redraws, so a spell of load on the machine, or
// a part of the list that draws slower, weighs on both sides of the ratio alike.
double timedFullRedraw(Feed& f) {
    f.live->renderer().invalidateAll();
    const auto start = Clock::now();
    f.live->drawIfNeeded();
    return since(start);
}

struct PairedFrames {
    std::vector<double> frames, fullRedraws;
    void add(Feed& f, double frame) {
        frames.push_back(frame);
        fullRedraws.push_back(timedFullRedraw(f));
    }
    double ratio() const { return bench::median(frames) / bench::median(fullRedraws); }
};

PairedFrames& paired(const std::string& name) {
    static std::map<std::string, PairedFrames> frames;
    return frames[name];
}

// One wheel notch down the feed: the offset moves, the table lays out its rows, the frame is drawn and
// shown.
void BM_ScrollFrame(benchmark::State& state) {
    auto& f = feed();
    if (!f.live) return state.SkipWithError("no window");
    auto table = f.screen->feedTable();
    double y = table->contentOffset().y;
    auto& pairs = paired("BM_ScrollFrame");
    for (auto _ : state) {
        y += 40;
        if (y > table->maxContentOffset().y) y = 0;
        const auto start = Clock::now();
        table->setContentOffset({0, y}, false);
        if (!f.live->drawIfNeeded()) state.SkipWithError("the scroll drew nothing");
        const double frame = since(start);
        state.SetIterationTime(frame);
        pairs.add(f, frame);
    }
}

// The first label of a row on screen.
ui::Label* firstLabel(ui::View& v) {
    if (auto* l = dynamic_cast<ui::Label*>(&v); l && !l->text().empty() && !l->isHidden()) return l;
    for (auto& sub : v.subviews())
        if (auto* l = firstLabel(*sub)) return l;
    return nullptr;
}

void BM_OneRowChanged(benchmark::State& state) {
    auto& f = feed();
    if (!f.live) return state.SkipWithError("no window");
    auto table = f.screen->feedTable();
    f.live->drawIfNeeded();
    auto& pairs = paired("BM_OneRowChanged");
    int round = 0;
    for (auto _ : state) {
        auto cells = table->visibleCells();
        ui::Label* label = cells.empty() ? nullptr : firstLabel(*cells[cells.size() / 2]);
        if (!label) return state.SkipWithError("no row on screen");
        const auto start = Clock::now();
        label->setText("changed " + std::to_string(++round));
        if (!f.live->drawIfNeeded()) state.SkipWithError("the change drew nothing");
        const double frame = since(start);
        state.SetIterationTime(frame);
        pairs.add(f, frame);
    }
}

BENCHMARK(BM_ScrollFrame)->UseManualTime()->Iterations(velkora::bench::iterations(60))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneRowChanged)->UseManualTime()->Iterations(velkora::bench::iterations(20))->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        bench::printBar("window feed scroll, median frame / full redraw", paired("BM_ScrollFrame").ratio(),
                        kScrollLimit);
        bench::printBar("window feed, one row changed, median frame / full redraw", paired("BM_OneRowChanged").ratio(),
                        kOneRowLimit);
        idleFigure();
        dragFigures();
        keyFigures();
        if (withSidebar) sidebarFigures();
    }
    bool withSidebar = true;

    // The tap on the sidebar alone, on the display this process was given (see main).
    static void sidebarOnly() { sidebarFigures(); }

private:
    // The window with nothing to do for two seconds of real time draws no frame.
    static void idleFigure() {
        auto& f = feed();
        if (!f.live) return;
        f.live->drawIfNeeded();
        const auto before = f.live->renderer().framesDrawn();
        auto stop = foundation::RunLoop::main().schedule(2.0, false, [&](foundation::Timer&) { f.live->stop(); });
        f.live->run();
        std::printf("idle window for 2 s, frames drawn: ratio %.0f (limit 0)\n",
                    double(f.live->renderer().framesDrawn() - before));
    }
    // Each of `events` inputs goes into the window system's queue as the window receives a person's; the
    // window then runs as it does live (its events, the run loop, a frame when something changed).
    struct InputFigures {
        std::vector<double> firstMs, settledMs;
        int unseen = 0; // inputs after which no frame came at all
    };
    static InputFigures inputToFrames(int events, const std::function<void(int)>& send,
                                      const std::function<void(int)>& prepare = {}) {
        auto& f = feed();
        InputFigures figures;
        auto& loop = foundation::RunLoop::main();
        const auto runUntilStill = [&](Clock::time_point start, double* first, double* last) {
            auto lastFrame = start;
            while (since(lastFrame) < kStillSeconds && since(start) < 3.0) {
                f.live->handleEvents();
                loop.runOnce(0.001);
                if (f.live->drawIfNeeded()) {
                    lastFrame = Clock::now();
                    if (first && *first < 0) *first = since(start) * 1000;
                    if (last) *last = since(start) * 1000;
                }
            }
        };
        runUntilStill(Clock::now(), nullptr, nullptr);
        for (int i = 0; i < events; ++i) {
            if (prepare) {
                prepare(i);
                runUntilStill(Clock::now(), nullptr, nullptr);
            }
            double first = -1, last = -1;
            const auto start = Clock::now();
            send(i);
            runUntilStill(start, &first, &last);
            if (first < 0) {
                ++figures.unseen;
                continue;
            }
            figures.firstMs.push_back(first);
            figures.settledMs.push_back(last);
        }
        return figures;
    }
    static void pushMouse(Uint32 type, double xPoints, double yPoints) {
        SDL_Event e{};
        e.type = type;
        const int x = int(xPoints * 2), y = int(yPoints * 2); // the window's scale
        if (type == SDL_MOUSEMOTION) {
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    static void printBars(const char* what, const InputFigures& figures) {
        std::printf("%s, input to first frame: median %.1f ms (limit %.0f ms)\n", what, bench::median(figures.firstMs),
                    kFirstFrameLimitMs);
        std::printf("%s, input to settled screen: median %.1f ms (limit %.0f ms)\n", what,
                    bench::median(figures.settledMs), kSettledLimitMs);
        auto sorted = figures.firstMs;
        std::sort(sorted.begin(), sorted.end());
        auto settled = figures.settledMs;
        std::sort(settled.begin(), settled.end());
        if (!sorted.empty())
            std::printf("  %zu inputs, %d drew nothing; first frame min %.1f / max %.1f ms, settled min %.1f / "
                        "max %.1f ms\n",
                        sorted.size(), figures.unseen, sorted.front(), sorted.back(), settled.front(), settled.back());
    }
    // A finger held on the feed moves up 12 points a step; near the top it lifts and starts again lower.
    static void dragFigures() {
        auto& f = feed();
        if (!f.live) return;
        constexpr double kX = 160, kBottom = 520, kTop = 140, kStep = 12;
        double y = kBottom;
        const double before = f.screen->feedTable()->contentOffset().y;
        pushMouse(SDL_MOUSEBUTTONDOWN, kX, y);
        const auto figures = inputToFrames(bench::count(60), [&](int) {
            if (y - kStep < kTop) {
                pushMouse(SDL_MOUSEBUTTONUP, kX, y);
                y = kBottom;
                pushMouse(SDL_MOUSEBUTTONDOWN, kX, y);
            }
            y -= kStep;
            pushMouse(SDL_MOUSEMOTION, kX, y);
        });
        pushMouse(SDL_MOUSEBUTTONUP, kX, y);
        printBars("window feed, a drag step", figures);
        std::printf("  the feed moved %.0f points under the finger\n",
                    f.screen->feedTable()->contentOffset().y - before);
    }
    // A chat opened over the feed: a tap puts the caret in its field, then each key types a letter.
    static void keyFigures() {
        auto& f = feed();
        if (!f.live) return;
        host::prepareKit(); // the classes the chat's interface file names
        auto other = std::make_shared<VelkoraUserInternal>();
        other->setUserId(std::string("u7"));
        other->setAppId(std::string("bench"));
        other->setFirstName(std::string("Zo\u00eb"));
        auto chat = VelkoraChatOneViewController::create(other);
        chat->setFeatureTabDelegate(f.host);
        f.screen->navigationController()->pushViewController(chat, false);
        chat->view();
        f.window->layoutIfNeeded();
        inputToFrames(1, [](int) {});
        auto field = chat->sendMessageText();
        if (!field || !field->window() || field->isHidden()) {
            std::printf("window chat, a key: no field on screen (%d %d)\n", field ? 1 : 0,
                        field && field->window() ? 1 : 0);
            return;
        }
        const ui::Rect at = field->convertRectToView(field->bounds(), nullptr);
        pushMouse(SDL_MOUSEBUTTONDOWN, at.midX(), at.midY());
        pushMouse(SDL_MOUSEBUTTONUP, at.midX(), at.midY());
        inputToFrames(1, [](int) {});
        const auto figures = inputToFrames(bench::count(60), [&](int i) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            e.text.text[0] = char('a' + i % 26);
            SDL_PushEvent(&e);
        });
        printBars("window chat, a key in the field", figures);
        std::printf("  the field holds %zu characters\n", field->text().size());
    }
    // The host's window over the feed, the kit started against velkora-service and its sidebar open: a
    // tap on the Activity row pushes its screen; a tap on that screen's back comes back between taps.
    static void sidebarFigures() {
        auto& f = feed();
        if (!f.live) return;
        service::Service service;
        if (!service.start()) {
            std::printf("window sidebar, a row: no service\n");
            return;
        }
        foundation::UrlConnection::setCaFile(service.caFile());
        VelkoraServerEndpoint::setServer(service.endpoint());
        auto& loop = foundation::RunLoop::main();
        auto window = VelkoraWindow::create();
        window->setRootNavigationController(VelkoraNavigationController::create(VelkoraHostScreen::create("Home")));
        window->makeKeyAndVisible();
        bool started = false;
        Velkora::initWithAppId(service::Service::kDemoAppId, [&] { started = true; });
        loop.runUntil([&] { return started; }, 30);
        Velkora::addSidebar(window, true);
        auto menu = std::dynamic_pointer_cast<VelkoraViewController>(VelkoraAgentInternal::instance().velkoraVC());
        if (!started || !menu) {
            std::printf("window sidebar, a row: the kit did not start (%d %d)\n", started ? 1 : 0, menu ? 1 : 0);
            return;
        }
        Velkora::openSidebar();
        inputToFrames(1, [](int) {});
        auto panel = menu->panelView();
        int row = -1;
        for (size_t i = 0; panel && i < panel->commands().size(); ++i)
            if (panel->commands()[i]->commandId() == std::optional<std::string>("feed")) row = int(i);
        if (row < 0) {
            std::printf("window sidebar, a row: no Activity row\n");
            return;
        }
        // On a display, the tap is a click the X server takes, timed to the frames on the server; the
        // events pushed into SDL's queue below would race the pointer the server keeps.
        if (std::getenv("DISPLAY") && f.live->nativeId()) {
            xSidebarFigures(*menu, row);
            closeSidebarWindow(window);
            return;
        }
        const auto centre = [](ui::View& v) {
            const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
            return ui::Point{r.midX(), r.midY()};
        };
        const auto tap = [](ui::Point p) {
            pushMouse(SDL_MOUSEBUTTONDOWN, p.x, p.y);
            pushMouse(SDL_MOUSEBUTTONUP, p.x, p.y);
        };
        auto nav = menu->velkoraNavController();
        const size_t depth = nav ? nav->viewControllers().size() : 0;
        int opened = 0;
        int backs = 0;
        const auto figures = inputToFrames(
            20,
            [&](int) {
                auto cell = panel->commandsTable()->cellForRowAtIndexPath(ui::IndexPath::of(row, 0));
                if (cell) tap(centre(*cell));
                ++opened;
            },
            [&](int) {
                // Back to the menu first, unmeasured, when the last tap opened the row's screen.
                if (!nav || nav->viewControllers().size() <= depth) return;
                if (auto screen =
                        std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(nav->topViewController());
                    screen && screen->backButton()) {
                    tap(centre(*screen->backButton()));
                    ++backs;
                }
            });
        printBars("window sidebar, a tap on the Activity row (inside the process)", figures);
        std::printf("  %d taps, %d backs between them; the row's screen is on show: %s\n", opened, backs,
                    nav && nav->viewControllers().size() > depth ? "yes" : "no");
        closeSidebarWindow(window);
    }
    static void closeSidebarWindow(std::shared_ptr<VelkoraWindow>& window) {
        VelkoraAgentInternal::instance().closeView();
        window.reset();
        foundation::UrlConnection::closeIdleConnections();
    }
    // The same tap as a person makes it on the display: a click the X server takes, timed to the frames
    // on the server, while the window runs its own loop as the live demo does. The clicks come from a
    // thread of their own; what they need of the screens is read on the loop's thread.
    static void xSidebarFigures(VelkoraViewController& menu, int row) {
        auto& f = feed();
        bench::XTapClock clock(std::getenv("DISPLAY"), f.live->nativeId());
        if (!clock.ready()) {
            std::printf("window sidebar, a tap on the Activity row, X event to frame on the X server: not "
                        "measured (no XTest or DAMAGE)\n");
            return;
        }
        auto& loop = foundation::RunLoop::main();
        auto nav = menu.velkoraNavController();
        auto panel = menu.panelView();
        const size_t depth = nav ? nav->viewControllers().size() : 0;
        constexpr double kScale = 2; // the window's
        const auto pixel = [](ui::View& v) {
            const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
            return std::pair<int, int>{int(r.midX() * kScale), int(r.midY() * kScale)};
        };
        InputFigures figures;
        int backs = 0;
        std::thread clicks([&] {
            for (int i = 0; i < bench::count(kXTaps); ++i) {
                std::optional<std::pair<int, int>> back, at;
                loop.postAndWait([&] {
                    if (nav && nav->viewControllers().size() > depth)
                        if (auto screen = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(
                                nav->topViewController());
                            screen && screen->backButton())
                            back = pixel(*screen->backButton());
                });
                if (back) {
                    clock.click(back->first, back->second, kStillSeconds, 3.0);
                    ++backs;
                }
                loop.postAndWait([&] {
                    if (auto cell = panel->commandsTable()->cellForRowAtIndexPath(ui::IndexPath::of(row, 0)))
                        at = pixel(*cell);
                });
                if (!at) break;
                const auto frames = clock.click(at->first, at->second, kStillSeconds, 3.0);
                if (frames.firstMs < 0) {
                    ++figures.unseen;
                    continue;
                }
                figures.firstMs.push_back(frames.firstMs);
                figures.settledMs.push_back(frames.settledMs);
            }
            loop.post([&] { f.live->stop(); });
        });
        f.live->run();
        clicks.join();
        printBars("window sidebar, a tap on the Activity row, X event to frame on the X server", figures);
        std::printf("  %d backs between the taps\n", backs);
    }
    static constexpr int kXTaps = 20;
};

} // namespace

int main(int argc, char** argv) {
    foundation::Log::setSink([](foundation::LogLevel, const std::string&) {});
    ui::Screen::main().setBounds({0, 0, 320, 568});
    const velkora::bench::ScratchFolders folders; // a new device each run, nothing left in the home folder
    RatioReporter reporter;
    // A driver chosen on the command line's environment: everything runs on it, in this process.
    reporter.withSidebar = !std::getenv("VELKORA_WINDOW_BENCH_OFF_SCREEN");
    if (std::getenv("SDL_VIDEODRIVER"))
        return velkora::bench::runBenchmarks(argc, argv, {"--benchmark_repetitions=3"}, reporter);
    // The frames' bars and the figures of input pushed into the window's queue are taken first, in a
    // process of their own on an off-screen window: what they weigh is the kit's drawing, and a display
    // server's own cost for each frame (a round trip, whatever the frame's size) would hide a full redraw
    // behind it. The tap on the sidebar is then timed here on a virtual display of the run's own, from the
    // X server's event to the frame on the server, as a person meets it.
    {
        std::vector<std::string> args{"/proc/self/exe"};
        for (int i = 1; i < argc; ++i)
            args.emplace_back(argv[i]);
        velkora::testing::Child offScreen;
        if (!offScreen.start(args, {"SDL_VIDEODRIVER=dummy", "VELKORA_WINDOW_BENCH_OFF_SCREEN=1"}, false)) {
            std::fprintf(stderr, "the off-screen part did not start\n");
            return 1;
        }
        const int status = offScreen.wait();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
        std::fflush(stdout);
    }
    velkora::testing::Child xvfb;
    const std::string xvfbPath = velkora::testing::inPath("Xvfb");
    const std::string display =
        xvfbPath.empty() ? std::string() : velkora::testing::startXvfb(xvfb, xvfbPath, "800x1200x24");
    if (display.empty()) {
        // Without a display the tap is pushed into the window's queue instead, and timed inside the process.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    } else {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    RatioReporter::sidebarOnly();
    return 0;
}
