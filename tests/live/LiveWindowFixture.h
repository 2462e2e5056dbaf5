// What the live window tests share: velkora-demo --window under a virtual X display, against a stand-in
// service of the test's own, driven by a person's clicks and typing (X events sent with xdotool), and the
// list of what is on the screen that the demo writes on SIGUSR1 (each view's place, class and text).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "live/LiveProcesses.h"
#include "platform/foundation/FileIO.h"
#include "velkora_service/Service.h"

namespace velkora::testing {

// A view the demo listed: its place on screen in points, its class and its text.
struct Listed {
    double x = 0, y = 0, w = 0, h = 0;
    std::string cls, text;
};

inline std::vector<Listed> readListedViews(const std::string& path) {
    std::vector<Listed> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        Listed l;
        s >> l.x >> l.y >> l.w >> l.h >> l.cls;
        std::getline(s, l.text);
        if (!l.text.empty() && l.text[0] == ' ') l.text.erase(0, 1);
        out.push_back(l);
    }
    return out;
}

class LiveWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_ = inPath("Xvfb");
        if (xvfb_.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        xdotool_ = inPath("xdotool");
        xwd_ = inPath("xwd");
        ASSERT_FALSE(xdotool_.empty()) << "xdotool is not installed";
        ASSERT_FALSE(xwd_.empty()) << "xwd is not installed";
        demo_ = demoPath();
        ASSERT_EQ(::access(demo_.c_str(), X_OK), 0) << "no velkora-demo at " << demo_;
        scratch_ = velkora::foundation::createTemporaryDirectory("velkora-live-");
        ASSERT_FALSE(scratch_.empty());

        display_ = startXvfb(x_, xvfb_);
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    }
    void TearDown() override {
        // VELKORA_LIVE_SHOTS names a folder that keeps each test's last look at the screen, to be seen.
        if (const char* shots = std::getenv("VELKORA_LIVE_SHOTS"); shots && !scratch_.empty()) {
            std::error_code ec;
            std::filesystem::copy_file(snapshot(),
                                       std::string(shots) + "/" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png",
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        demoProcess_.stop();
        x_.stop();
        if (!scratch_.empty()) velkora::foundation::removeTree(scratch_);
    }
    static std::string demoPath() {
        if (const char* p = std::getenv("VELKORA_DEMO")) return p;
        char self[4096] = {};
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        std::string here(self, n > 0 ? size_t(n) : 0);
        // build/<tree>/tests/live/test_live -> build/<tree>/demo/velkora-demo
        return here.substr(0, here.rfind("/tests/")) + "/demo/velkora-demo";
    }
    std::vector<std::string> env() const { return {"DISPLAY=" + display_}; }
    int xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), xdotool_);
        return runTool(args, env());
    }

    // Starts the demo's live window against the service, as the program is run (its device the demo's own
    // unless `extraEnv` names another), and waits until its window is ready and focused. The demo's own
    // scratch folder goes into the test's, so a test can see it removed at the end. Under the address
    // sanitizer the demo's exit is not checked for leaks here: the window system's libraries, loaded and
    // unloaded by the window layer, leave allocations the checker cannot name (the demo's own code is
    // leak-checked by its run to the end without a window).
    void startDemo(const velkora::service::Service& service, std::vector<std::string> extraEnv = {}) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string asanOptions =
            "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0";
        std::vector<std::string> environment = {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "TMPDIR=" + scratch_,
                                                asanOptions};
        environment.insert(environment.end(), extraEnv.begin(), extraEnv.end());
        ASSERT_TRUE(demoProcess_.start({demo_, "--window", "--port", std::to_string(service.port()), "--ca",
                                        service.caFile(), "--scale", "1", "--snapshot", snapshot()},
                                       environment, true));
        auto ready = demoProcess_.lineMatching(
            [](const std::string& l) { return l.find("live window ") != std::string::npos; }, 90);
        ASSERT_TRUE(ready) << demoProcess_.log();
        std::istringstream words(ready->substr(ready->find("live window ") + 12));
        words >> windowId_;
        ASSERT_NE(windowId_, "0");
        ASSERT_EQ(xdotool({"windowfocus", windowId_}), 0);
    }

    // The demo writes the screen and the list of what is on it.
    std::vector<Listed> look() {
        demoProcess_.signal(SIGUSR1);
        auto said = demoProcess_.lineMatching(
            [](const std::string& l) { return l.find("snapshot ") != std::string::npos; }, 20);
        EXPECT_TRUE(said) << demoProcess_.log();
        return readListedViews(snapshot() + ".txt");
    }
    std::string snapshot() const { return scratch_ + "/screen.png"; }
    // Lets real time pass while the demo's output is read.
    void pause(double seconds) {
        demoProcess_.lineMatching([](const std::string&) { return false; }, seconds);
    }
    // Waits (watching the demo's output) until what is on screen holds a view that the predicate likes.
    std::optional<Listed> waitFor(const std::function<bool(const Listed&)>& wanted, double seconds) {
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            for (auto& l : look())
                if (wanted(l)) return l;
            pause(0.2);
        }
        return std::nullopt;
    }
    static std::function<bool(const Listed&)> withText(const std::string& text, const std::string& cls = {}) {
        return [text, cls](const Listed& l) { return l.text == text && (cls.empty() || l.cls == cls); };
    }
    // Clicks until the screen shows what the click leads to: a panel still sliding in takes no touches.
    // A second click comes only after `patience` seconds, so that a slow screen's first click does not get
    // a second one landing on what it opened.
    std::optional<Listed> clickUntil(const Listed& target, const std::function<bool(const Listed&)>& wanted,
                                     double patience = 3) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            click(target);
            if (auto found = waitFor(wanted, patience)) return found;
        }
        return std::nullopt;
    }
    // What the screen shows, for a failure's message.
    std::string onScreen() {
        std::string texts;
        for (auto& l : look())
            if (!l.text.empty())
                texts += l.cls + " \"" + l.text + "\" at " + std::to_string(int(l.x)) + "," + std::to_string(int(l.y)) +
                         " " + std::to_string(int(l.w)) + "x" + std::to_string(int(l.h)) + "\n";
        return texts;
    }
    void click(const Listed& l) { clickAt(l.x + l.w / 2, l.y + l.h / 2); }
    // At a point of the screen as the demo lists it (upright points): the window shows the screen the way up
    // the device is held, so the point is found in it by the turn.
    void clickAt(double x, double y) {
        auto [wx, wy] = inWindow(x, y);
        ASSERT_EQ(xdotool({"mousemove", "--window", windowId_, std::to_string(wx), std::to_string(wy), "click", "1"}),
                  0);
    }
    // A finger's drag between two points of the screen, in steps, as a person drags the mouse.
    void dragOnScreen(double x0, double y0, double x1, double y1, int steps = 10) {
        auto [ax, ay] = inWindow(x0, y0);
        std::vector<std::string> args{"mousemove",        "--window",  windowId_, std::to_string(ax),
                                      std::to_string(ay), "mousedown", "1"};
        for (int i = 1; i <= steps; ++i) {
            auto [wx, wy] = inWindow(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
            for (std::string a : {std::string("sleep"), std::string("0.03"), std::string("mousemove"),
                                  std::string("--window"), windowId_, std::to_string(wx), std::to_string(wy)})
                args.push_back(a);
        }
        args.push_back("mouseup");
        args.push_back("1");
        ASSERT_EQ(xdotool(args), 0);
    }
    // The demo's phone screen, in points (the window's pixels at scale 1), upright.
    static constexpr double kScreenWidth = 320, kScreenHeight = 568;
    std::pair<int, int> inWindow(double x, double y) const {
        switch (orientation_) {
        case 3: // landscape-right: the screen's right edge is up
            return {int(y), int(kScreenWidth - x)};
        case 4: // landscape-left: its left edge is up
            return {int(kScreenHeight - y), int(x)};
        case 2:
            return {int(kScreenWidth - x), int(kScreenHeight - y)};
        default:
            return {int(x), int(y)};
        }
    }
    // The device turned a quarter by the window's key (F8 clockwise, F7 anticlockwise), as the demo says;
    // answers the orientation it turned to (1 to 4), 0 when the demo said nothing.
    int turnDevice(bool clockwise) {
        if (xdotool({"key", clockwise ? "F8" : "F7"}) != 0) return 0;
        auto said = demoProcess_.lineMatching(
            [](const std::string& l) { return l.find("the device turns to ") != std::string::npos; }, 10);
        if (!said) return 0;
        const size_t open = said->find('(');
        orientation_ = open == std::string::npos ? 0 : std::atoi(said->c_str() + open + 1);
        return orientation_;
    }
    // The window's size in pixels, as the window system has it.
    std::pair<int, int> windowSize() {
        const std::string out = scratch_ + "/geometry.txt";
        runTool({"/bin/sh", "-c", xdotool_ + " getwindowgeometry --shell " + windowId_ + " > " + out}, env());
        std::ifstream in(out);
        int w = 0, h = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("WIDTH=", 0) == 0) w = std::atoi(line.c_str() + 6);
            if (line.rfind("HEIGHT=", 0) == 0) h = std::atoi(line.c_str() + 7);
        }
        return {w, h};
    }
    // Waits until the window is of the size given.
    bool windowBecomes(int w, int h, double seconds = 5) {
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            if (windowSize() == std::pair{w, h}) return true;
            pause(0.1);
        }
        return false;
    }
    // The kit's button on the host's screen, then a row of the sidebar, until the screen shows `wanted`.
    std::optional<Listed> openFromSidebar(const std::string& row, const std::function<bool(const Listed&)>& wanted) {
        auto button = waitFor([](const Listed& l) { return l.cls == "VelkoraActivationView"; }, 30);
        if (!button) return std::nullopt;
        click(*button);
        // A row below the menu's visible part (the window is 568 high, its last 20 the "Powered by" line; a
        // row not drawn yet is not listed) is brought up with the wheel over the menu, as a person scrolls.
        // A row is in reach once its middle, where the click lands, is above that line: the menu's last row
        // ends on it exactly when the menu is scrolled to its end, and a fraction of a point of layout must
        // not keep it out of reach.
        auto inReach = [](const std::optional<Listed>& l) { return l && l->y + l->h / 2 < 548; };
        std::optional<Listed> found;
        for (int turn = 0; turn < 10; ++turn) {
            found = waitFor(withText(row), turn == 0 ? 10 : 3);
            if (inReach(found)) break;
            if (xdotool({"mousemove", "--window", windowId_, "130", "300", "click", "--repeat", "3", "5"}) != 0)
                return std::nullopt;
        }
        if (!inReach(found)) return std::nullopt;
        return clickUntil(*found, wanted, 10);
    }

    std::string xvfb_, xdotool_, xwd_, demo_, scratch_, display_, windowId_;
    int orientation_ = 1; // as the demo last said the device turned
    Child x_, demoProcess_;
};

} // namespace velkora::testing
