// Pop-in banners as a person meets them in velkora-demo --window: the demo's configuration with its
// banners coming and going every few seconds, and a person tapping through the sidebar's screens for a
// minute. Every tap aimed at a control reaches that control: none lands on a banner that came under the
// finger, so the service hears of no banner click, while it hears of the banners that showed.
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "live/LiveWindowFixture.h"

namespace velkora::testing {
namespace {

class LiveAdsTest : public LiveWindowFixture {
protected:
    void SetUp() override {
        LiveWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        velkora::service::ServiceOptions options;
        options.welcomeNewUsers = true;
        service_ = std::make_unique<velkora::service::Service>(options);
        ASSERT_TRUE(service_->start());
        // The demo's own configuration, its banners brought round every few seconds instead of every minute.
        const auto apps = service_->selectRows("SELECT app_id, config FROM apps");
        ASSERT_FALSE(apps.empty());
        for (const auto& app : apps) {
            auto config = nlohmann::json::parse(app[1]);
            config["bannerData"] = {{"position", 1},     {"showInterval", 4.0}, {"changeInterval", 2.0},
                                    {"closeInterval", 3.0}, {"entry", true},     {"entryInterval", 1.0}};
            service_->setAppConfiguration(app[0], config.dump());
            appIds_.push_back(app[0]);
        }
        startDemo(*service_);
    }
    void TearDown() override {
        LiveWindowFixture::TearDown();
        if (service_) service_->stop();
    }
    size_t eventsOf(const std::string& type) const {
        size_t n = 0;
        for (const auto& app : appIds_)
            for (const auto& e : service_->events(app))
                if (e.rfind(type + "|", 0) == 0) ++n;
        return n;
    }
    bool hostCoversTheSidebar() {
        for (auto& l : look())
            if (l.text == "The host's own screen" && l.x < 160) return true;
        return false;
    }
    static bool isBanner(const Listed& l) { return l.cls.find("Banner") != std::string::npos; }
    // A person taps only what they see: a control a banner stands over is waited for.
    std::optional<Listed> uncovered(const std::function<bool(const Listed&)>& wanted, double seconds) {
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < deadline) {
            auto seen = look();
            // Views off the screen (the sidebar's panel while it is shut) are listed too.
            auto target = std::find_if(seen.begin(), seen.end(), [&](const Listed& l) {
                return wanted(l) && l.x >= 0 && l.x + l.w / 2 < kScreenWidth && l.y >= 0 &&
                       l.y + l.h / 2 < kScreenHeight;
            });
            if (target != seen.end()) {
                const double cx = target->x + target->w / 2, cy = target->y + target->h / 2;
                const bool covered = std::any_of(seen.begin(), seen.end(), [&](const Listed& l) {
                    return isBanner(l) && cx >= l.x && cx < l.x + l.w && cy >= l.y && cy < l.y + l.h;
                });
                if (!covered) return *target;
                ++waitedForBanners_;
            }
            pause(0.3);
        }
        return std::nullopt;
    }
    // A person taps what they see and waits for it to answer; they tap again only what they see again, and
    // never a banner that came over it meanwhile (a blind second tap at the same spot would).
    std::optional<Listed> tapUntil(const std::function<bool(const Listed&)>& target,
                                   const std::function<bool(const Listed&)>& leads, double patience) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            auto seen = uncovered(target, 10);
            if (!seen) return std::nullopt;
            click(*seen);
            if (auto found = waitFor(leads, patience)) return found;
        }
        return std::nullopt;
    }
    std::unique_ptr<velkora::service::Service> service_;
    std::vector<std::string> appIds_;
    int waitedForBanners_ = 0;
};

TEST_F(LiveAdsTest, AMinuteOfTapsThroughTheScreensWhileBannersComeAndGoNeverTapsABanner) {
    struct Step {
        const char* row;         // the sidebar's row
        const char* arrival;     // what its screen shows
        const char* control;     // a control on it the person taps
        const char* controlLeads; // what that tap shows
    } steps[] = {
        {"Leaderboard", "Today", "All time", "Mira O."},
        {"Quiz", "Coins", "Buy coins", "100 Coins"},
        {"Leaderboard", "All time", "Today", "Today"},
        {"Feedback", "Rate Us", "Rate Us", "Opening the App Store"},
    };
    const auto started = Clock::now();
    int taps = 0, rounds = 0;
    while (Clock::now() - started < std::chrono::seconds(60)) {
        for (const Step& s : steps) {
            SCOPED_TRACE(s.row);
            // Back to the sidebar: the bar's Back of the screen on show, or the kit's button on the host's.
            std::optional<Listed> row;
            for (int attempt = 0; attempt < 6 && !row; ++attempt) {
                // The sidebar lies under the host's screen, listed but hidden, until that screen slides aside.
                if (!hostCoversTheSidebar()) row = uncovered(withText(s.row), attempt == 0 ? 0.5 : 3);
                if (row) break;
                auto way = uncovered(
                    [](const Listed& l) {
                        return (l.cls == "Button" && l.text == "Back") ||
                               (l.cls == "VelkoraActivationView" && l.x >= 0 && l.x < kScreenWidth);
                    },
                    5);
                ASSERT_TRUE(way) << onScreen();
                click(*way);
                ++taps;
            }
            ASSERT_TRUE(row) << "the sidebar did not come back\n" << onScreen();
            ASSERT_TRUE(tapUntil(withText(s.row), withText(s.arrival), 10)) << onScreen();
            ASSERT_TRUE(tapUntil(withText(s.control), withText(s.controlLeads), 5)) << onScreen();
            taps += 2;
            if (auto ok = waitFor(withText("OK", "Button"), 0.5)) {
                click(*ok);
                ++taps;
            }
        }
        ++rounds;
    }
    // Give the last reports the time of a poll to reach the service.
    pause(3);
    std::printf("live ads: %d rounds, %d taps, %d waits for a banner over the control, %zu banner impressions\n",
                rounds, taps, waitedForBanners_, eventsOf("adImpress"));
    EXPECT_EQ(eventsOf("adClick"), 0u) << demoProcess_.log();
    // The banners did come and go meanwhile.
    EXPECT_GE(eventsOf("adImpress"), 3u) << demoProcess_.log();
}

} // namespace
} // namespace velkora::testing
