// A host screen's answer to whether promoted applications may pop in over it, given through the public
// headers, decides the entry banner over the configuration's switch.
#include "HostFixture.h"

#include <functional>

#include "ads/VelkoraAdsScreens.h"
#include "session/VelkoraKitObjects.h"
#include "velkora/VelkoraAds.h"
#include "velkora/VelkoraHost.h"
#include "host/HostInternals.h"
#include "platform/ui/NavigationController.h"

namespace popin_ads_answer_test {

using namespace velkora;
using namespace velkora::testing;

namespace {

struct Answer : VelkoraPopinAdsAnswer {
    explicit Answer(bool yes) : yes(yes) {}
    bool velkoraShouldPopinAds() const override { return yes; }
    bool yes;
};

// Counts the banners shown; the rest of what a banner does is not looked at here.
struct ShownBanner : VelkoraAppBanner {
    explicit ShownBanner(int& shown) : shown(shown) {}
    void startSchedule() override {}
    void stopSchedule() override {}
    void showNow() override { ++shown; }
    bool isDisabled() const override { return false; }
    void setIsDisabled(bool) override {}
    int& shown;
};

// The host's window with the sidebar added, and a banner that counts its showings in the kit's place
// (registered after the kit's first call, which registers the kit's own objects).
std::shared_ptr<VelkoraWindow> windowWithCountingBanner(const std::function<void(VelkoraWindow&)>& root, int& shown) {
    auto window = VelkoraWindow::create();
    root(*window);
    window->makeKeyAndVisible();
    Velkora::addSidebar(window, true);
    VelkoraScreenRegistry::instance().registerObject<VelkoraAppBanner>(
        VelkoraKitObjectNames::kAppBanner,
        [&shown](const foundation::Value&) { return std::make_shared<ShownBanner>(shown); });
    return window;
}

} // namespace

TEST_F(HostTest, TheRootScreensAnswerDecidesTheEntryBanner) {
    struct Case {
        const char* name;
        bool entryConfigured;
        std::optional<bool> answer;
        int shown;
    };
    const Case cases[] = {
        {"configured, no answer", true, std::nullopt, 1},
        {"configured, answered no", true, false, 0},
        {"not configured, answered yes", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        svc.setAppConfiguration(kApp,
                                std::string(R"({"appName":"Test","bannerData":{"position":1,"showInterval":30,)") +
                                    R"("entry":)" + (c.entryConfigured ? "true" : "false") + R"(,"entryInterval":5}})");
        auto screen = c.answer ? VelkoraHostScreen::create("Home", std::make_shared<Answer>(*c.answer))
                               : VelkoraHostScreen::create("Home");
        int shown = 0;
        auto window = windowWithCountingBanner([&](VelkoraWindow& w) { w.setRootScreen(screen); }, shown);
        // The start asks the configuration it holds: the second start holds the service's.
        startAndComplete();
        loop().advance(5.1);
        EXPECT_EQ(shown, 0);
        startAndComplete();
        loop().advance(5.1);
        EXPECT_EQ(shown, c.shown);
        registerAdsScreens(); // the kit's own banner again
    }
}

// Screens of the host's pushed one after another: the entry banner is the last screen's, once, and a screen
// that takes none gets none of the banners armed on the way to it.
TEST_F(HostTest, EachEntryBannerBelongsToTheScreenItWasArmedFor) {
    svc.setAppConfiguration(
        kApp, R"({"appName":"Test","bannerData":{"position":1,"showInterval":0,"entry":true,"entryInterval":5}})");
    auto home = VelkoraHostScreen::create("Home");
    auto nav = VelkoraNavigationController::create(home);
    int shown = 0;
    auto window = windowWithCountingBanner([&](VelkoraWindow& w) { w.setRootNavigationController(nav); }, shown);
    startAndComplete();
    startAndComplete();
    loop().advance(12);
    std::vector<std::shared_ptr<VelkoraHostScreen>> screens;
    auto push = [&](std::shared_ptr<VelkoraHostScreen> screen, double stay) {
        screens.push_back(screen);
        nav->impl()->controller->pushViewController(screen->impl()->controller, false);
        loop().advance(stay);
    };
    int before = shown;
    for (const char* title : {"One", "Two", "Three"})
        push(VelkoraHostScreen::create(title), 0.5);
    loop().advance(6);
    EXPECT_EQ(shown - before, 1) << "quick steps through three screens";

    before = shown;
    push(VelkoraHostScreen::create("List"), 1);
    push(VelkoraHostScreen::create("Checkout", std::make_shared<Answer>(false)), 6);
    EXPECT_EQ(shown - before, 0) << "the banner armed on the way came over the screen that takes none";
    registerAdsScreens();
}

}  // namespace popin_ads_answer_test
