// The pop-in banner and the interstitial as a host meets them: the kit started by the host's call against
// velkora-service, configurations the service serves (and serves anew), the host's switch, and a person
// typing, picking a photo and tapping while banners come and go. What is seen is what the windows show;
// what is counted is what the service received.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "ads/VelkoraAdsScreens.h"
#include "ads/VelkoraAppBannerView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScreenPointer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "shell/VelkoraActivationView.h"
#include "sidebar/SidebarFixture.h"
#include "velkora/VelkoraAds.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

struct Banner {
    int vendor = 0, position = 1;
    double show = 0, change = 0, close = 0;
};

class PopInAdsTest : public SidebarFixture {
protected:
    void SetUp() override {
        SidebarFixture::SetUp();
        registerAdsScreens();
    }
    void TearDown() override {
        VelkoraAds::disablePopInAds(false);
        ui::Application::instance().setStatusBarOrientation(1);
        SidebarFixture::TearDown();
    }

    static std::string adsConfiguration(const Banner& b) {
        nlohmann::json settings{{"iosBannerVendor", b.vendor},
                                {"bannerData",
                                 {{"position", b.position},
                                  {"showInterval", b.show},
                                  {"changeInterval", b.change},
                                  {"closeInterval", b.close}}}};
        return configuration({{"feed", "Activity"}, {"inbox", "Messages"}}, settings);
    }
    // Three promoted applications of the service, fetched at the start as a host's start fetches them.
    void threeDeals() {
        for (const char* name : {"Starboard Sailing", "Pixel Garden", "Comet Courier"})
            svc.addAppDeal(kApp,
                           nlohmann::json{{"name", name}, {"url", std::string("https://apps.example/") + name}}.dump());
    }
    // The host starts the kit with this banner, its window and sidebar on show.
    void startWith(const Banner& b) {
        serve(adsConfiguration(b));
        ASSERT_NO_FATAL_FAILURE(install());
        ASSERT_TRUE(settle());
        // The ad network serves the demo application's ads.
        VelkoraAppSettings::instance().setAppId(std::string(service::Service::kDemoAppId));
    }
    // A new configuration the service serves, fetched as the host's return to the foreground fetches it.
    void newConfiguration(const Banner& b) { ASSERT_NO_FATAL_FAILURE(serve(adsConfiguration(b))); }

    // The pop-in ads on show, whatever banner view shows them.
    static std::vector<std::shared_ptr<VelkoraAppBannerView>> adsOnShow() {
        std::vector<std::shared_ptr<VelkoraAppBannerView>> out;
        for (auto& w : ui::Application::instance().windows()) {
            if (!w || w->isHidden()) continue;
            for (auto& v : w->subviews())
                if (auto b = std::dynamic_pointer_cast<VelkoraAppBannerView>(v)) out.push_back(b);
        }
        return out;
    }
    std::vector<std::string> impressions(size_t atLeast = 0) {
        auto of = [&] {
            std::vector<std::string> out;
            for (const auto& line : svc.events(kApp))
                if (line.rfind("adImpress|", 0) == 0) out.push_back(line.substr(10));
            return out;
        };
        if (atLeast > 0) waitFor([&] { return of().size() >= atLeast; });
        settle();
        return of();
    }
    size_t pagesAsked() const { return svc.requestsFor("/adnet/ad").size(); }
    // A page of the network loading in the host's banner, on show or hidden beside it.
    static bool bannerPageLoading() {
        auto banner = std::dynamic_pointer_cast<VelkoraAppBannerView>(agent().appBannerView());
        if (!banner) return false;
        std::function<bool(const ui::View&)> loading = [&](const ui::View& v) {
            if (auto* web = dynamic_cast<const ui::WebView*>(&v); web && web->isLoading()) return true;
            for (const auto& sub : v.subviews())
                if (sub && loading(*sub)) return true;
            return false;
        };
        return loading(*banner);
    }
    // Until the network's page asked for last has been answered and taken in.
    void pageAnswered(size_t asked) {
        ASSERT_TRUE(waitFor([&] { return pagesAsked() > asked; }));
        ASSERT_TRUE(waitFor([&] { return !bannerPageLoading(); }));
        loop().advance(0.3);
    }
    // A page the banner dropped never comes; one it did not drop would show within this while.
    bool anyAdComesWithin(double realSeconds) {
        return loop().runUntil([] { return !adsOnShow().empty(); }, realSeconds);
    }
    // A person's tap on the display, at a point of the screen.
    void tapScreen(ui::Point p) {
        ui::ScreenPointer::down(0, p);
        ui::ScreenPointer::up(0, p);
        loop().advance(0.05);
    }
    static ui::Point onScreen(const ui::View& v) {
        ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
        if (auto* w = v.window()) {
            r.origin.x += w->frame().minX();
            r.origin.y += w->frame().minY();
        }
        return r.center();
    }
    // The network's banner brought now, on show: its page.
    std::shared_ptr<ui::WebView> networkAdOnShow() {
        const size_t asked = pagesAsked();
        VelkoraAds::showPopInAdNow();
        pageAnswered(asked);
        loop().advance(0.5);
        auto shown = adsOnShow();
        EXPECT_EQ(shown.size(), 1u);
        return shown.size() == 1 ? shown[0]->webView() : nullptr;
    }
    // The person taps the page's link, whose hop to the store meets the fault, until the hop has gone out.
    void tapItsLink(ui::WebView& web, const service::Fault& hopFault) {
        auto rects = web.rectsForLink(0);
        ASSERT_FALSE(rects.empty());
        const size_t hops = svc.requestsFor("/adnet/click").size();
        svc.addFault(hopFault);
        tapScreen(web.convertPointToScreen(rects[0].center()));
        ASSERT_TRUE(waitFor([&] { return svc.requestsFor("/adnet/click").size() > hops; }));
    }
    // A text field of the host's, where a person types.
    std::shared_ptr<ui::TextField> hostField() {
        auto field = ui::TextField::create({20, 100, 280, 30});
        host->view()->addSubview(field);
        return field;
    }
};

// Switched off by the host while the network's page is still loading: once the page has come nothing shows
// and nothing is reported, for the banner and for the interstitial.
TEST_F(PopInAdsTest, SwitchedOffWhileThePageLoadsNothingShowsNorIsReported) {
    ASSERT_NO_FATAL_FAILURE(startWith({2, 1}));
    for (int position : {1, 4}) {
        SCOPED_TRACE(position);
        ASSERT_NO_FATAL_FAILURE(newConfiguration({2, position}));
        VelkoraAppSettings::instance().setAppId(std::string(service::Service::kDemoAppId));
        VelkoraAds::showPopInAdNow();
        VelkoraAds::disablePopInAds(true);
        EXPECT_FALSE(anyAdComesWithin(3));
        loop().advance(1);
        EXPECT_TRUE(adsOnShow().empty());
        EXPECT_TRUE(impressions().empty());
        VelkoraAds::disablePopInAds(false);
    }
    // Switched on again, the next show is a whole one.
    const size_t asked = pagesAsked();
    VelkoraAds::showPopInAdNow();
    ASSERT_NO_FATAL_FAILURE(pageAnswered(asked));
    EXPECT_EQ(adsOnShow().size(), 1u);
    EXPECT_EQ(impressions(1), std::vector<std::string>{"VENDOR2_none|2|4"});
}

// Closed while its next page loads (by its ×, or by the person starting to type), the banner stays closed
// when that page comes, and the page is not counted.
TEST_F(PopInAdsTest, AClosedBannerStaysClosedWhenItsNextPageComes) {
    ASSERT_NO_FATAL_FAILURE(startWith({2, 1, 0, 5, 0}));
    auto field = hostField();
    struct Case {
        const char* name;
        std::function<void(VelkoraAppBannerView&)> close;
    } cases[] = {
        {"its close button tapped", [this](VelkoraAppBannerView& b) { tapScreen(onScreen(*b.closeButton())); }},
        {"a field of the host's tapped", [&](VelkoraAppBannerView&) { tapScreen(onScreen(*field)); }},
    };
    size_t counted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t asked = pagesAsked();
        VelkoraAds::showPopInAdNow();
        ASSERT_NO_FATAL_FAILURE(pageAnswered(asked));
        auto shown = adsOnShow();
        ASSERT_EQ(shown.size(), 1u);
        counted = impressions(counted + 1).size();
        // The change timer starts loading the next page; the person closes the banner before it comes.
        asked = pagesAsked();
        loop().advance(5);
        c.close(*shown[0]);
        EXPECT_FALSE(anyAdComesWithin(3));
        loop().advance(1);
        EXPECT_TRUE(adsOnShow().empty()) << "the closed banner came back";
        EXPECT_EQ(impressions().size(), counted);
        field->resignFirstResponder();
        loop().advance(1);
    }
}

// A new configuration while a banner shows: the banner it replaces goes, and the host's switch holds for
// every banner, old and new. A configuration that places no banner ends the schedule and the banner.
TEST_F(PopInAdsTest, ANewConfigurationTakesTheBannerOnShowWithIt) {
    threeDeals();
    ASSERT_NO_FATAL_FAILURE(startWith({0, 1, 60, 5, 0}));
    ASSERT_TRUE(waitFor([] { return VelkoraAppDealsRepository::instance().appDeals().size() == 3; }));
    VelkoraAds::showPopInAdNow();
    loop().advance(0.3);
    ASSERT_EQ(adsOnShow().size(), 1u);
    EXPECT_EQ(impressions(1).size(), 1u);

    ASSERT_NO_FATAL_FAILURE(newConfiguration({0, 1, 60, 5, 0}));
    loop().advance(0.3);
    EXPECT_TRUE(adsOnShow().empty()) << "the replaced banner stays on show";
    VelkoraAds::disablePopInAds(true);
    EXPECT_FALSE(VelkoraAds::isPopInAdsEnabled());
    loop().advance(20);
    EXPECT_TRUE(adsOnShow().empty());
    EXPECT_EQ(impressions().size(), 1u) << "a banner switched off went on turning deals";

    // Switched on again: the schedule of the new configuration shows its banner.
    VelkoraAds::disablePopInAds(false);
    loop().advance(40);
    ASSERT_EQ(adsOnShow().size(), 1u);
    EXPECT_EQ(impressions(2).size(), 2u);

    // A configuration without a banner location: the banner on show goes, and no tick brings another.
    ASSERT_NO_FATAL_FAILURE(newConfiguration({0, 0, 30, 0, 0}));
    loop().advance(0.3);
    EXPECT_TRUE(adsOnShow().empty());
    loop().advance(61);
    EXPECT_TRUE(adsOnShow().empty());
    VelkoraAds::showPopInAdNow();
    loop().advance(0.3);
    EXPECT_TRUE(adsOnShow().empty());
    EXPECT_EQ(impressions().size(), 2u);
}

// A tick whose page brings no ad while the interstitial shows leaves the interstitial as it was: not a
// white screen with only its ×.
TEST_F(PopInAdsTest, ATickLeavesTheInterstitialOnShowAsItWas) {
    ASSERT_NO_FATAL_FAILURE(startWith({2, 4, 30, 0, 0}));
    size_t asked = pagesAsked();
    VelkoraAds::showPopInAdNow();
    ASSERT_NO_FATAL_FAILURE(pageAnswered(asked));
    auto shown = adsOnShow();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(shown[0]->isFullView());
    const std::string page = shown[0]->webView()->bodyInnerHtml();
    ASSERT_FALSE(page.empty());
    svc.addFault({"/adnet/ad", service::Fault::Kind::HttpStatus, "", 200, 0, -1});
    loop().advance(30.5);
    settle();
    loop().advance(0.5);
    shown = adsOnShow();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->webView()->bodyInnerHtml(), page);
    EXPECT_EQ(impressions().size(), 1u);
    svc.clearFaults();
}

// Nothing pops in over what the person is using: a field being typed in, the system's photo picker, a
// finger on the screen. A banner stands below the host's sidebar button, and one that has just come lets
// a tap through to the control under it.
TEST_F(PopInAdsTest, NothingPopsInOverAFieldAPickerOrAFinger) {
    threeDeals();
    ASSERT_NO_FATAL_FAILURE(startWith({0, 1, 0, 0, 0}));
    ASSERT_TRUE(waitFor([] { return VelkoraAppDealsRepository::instance().appDeals().size() == 3; }));

    // Typing: no banner over the field, at the top or at the bottom.
    auto field = hostField();
    tapScreen(onScreen(*field));
    ASSERT_TRUE(ui::Keyboard::instance().isVisible());
    loop().advance(1);
    for (int position : {1, 2}) {
        ASSERT_NO_FATAL_FAILURE(newConfiguration({0, position, 0, 0, 0}));
        VelkoraAds::showPopInAdNow();
        loop().advance(1);
        EXPECT_TRUE(adsOnShow().empty()) << position;
    }
    // A banner on show when the person starts typing goes at once.
    ASSERT_NO_FATAL_FAILURE(newConfiguration({0, 1, 0, 0, 0}));
    field->resignFirstResponder();
    loop().advance(1);
    VelkoraAds::showPopInAdNow();
    loop().advance(1);
    ASSERT_EQ(adsOnShow().size(), 1u);
    tapScreen(onScreen(*field));
    EXPECT_TRUE(adsOnShow().empty());
    field->resignFirstResponder();
    loop().advance(1);

    // The photo picker.
    auto picker = ui::ImagePickerController::create();
    host->presentViewController(picker, false);
    loop().advance(1);
    VelkoraAds::showPopInAdNow();
    loop().advance(1);
    EXPECT_TRUE(adsOnShow().empty());
    picker->dismissViewController(false);
    loop().advance(1);

    // A finger on the screen: the banner waits until a moment after it lifts.
    const size_t before = impressions().size();
    ui::ScreenPointer::down(0, {160, 300});
    VelkoraAds::showPopInAdNow();
    loop().advance(2);
    EXPECT_TRUE(adsOnShow().empty());
    ui::ScreenPointer::up(0, {160, 300});
    loop().advance(kAdTouchMoment / 2);
    EXPECT_TRUE(adsOnShow().empty());
    loop().advance(kAdTouchMoment + 0.3);
    ASSERT_EQ(adsOnShow().size(), 1u);
    EXPECT_EQ(impressions(before + 1).size(), before + 1);

    // Just come, it lets a tap through to the host's button it covers.
    loop().advance(1);
    tapScreen(onScreen(*adsOnShow()[0]->closeButton()));
    loop().advance(1);
    auto banner = adsOnShow();
    ASSERT_EQ(banner.size(), 0u);
    VelkoraAds::showPopInAdNow();
    loop().advance(0.25);
    ASSERT_EQ(adsOnShow().size(), 1u);
    ui::Window* under = nullptr;
    ui::Application::instance().hitTest({160, 50}, &under);
    EXPECT_EQ(under, window.get()) << "the banner that had just come takes the tap";
    tapScreen({160, 50});
    EXPECT_EQ(adsOnShow().size(), 1u);
    EXPECT_TRUE(ui::Application::instance().openedURLs().empty()) << "a tap meant for the host opened the store";
    loop().advance(1);
    tapScreen(onScreen(*adsOnShow()[0]->closeButton()));
    loop().advance(1);
    EXPECT_TRUE(adsOnShow().empty());

    // The host's sidebar button stays in sight: a top banner stands below it.
    auto activation = VelkoraActivationView::create();
    activation->setFrame({12, 28, activation->frame().width(), activation->frame().height()});
    host->view()->addSubview(activation);
    VelkoraAds::showPopInAdNow();
    loop().advance(1);
    auto shown = adsOnShow();
    ASSERT_EQ(shown.size(), 1u);
    const ui::Rect seen = shown[0]
                              ->convertRectToView(shown[0]->bounds(), nullptr)
                              .offsetBy(shown[0]->window()->frame().minX(), shown[0]->window()->frame().minY());
    EXPECT_GE(seen.minY(), activation->convertRectToView(activation->bounds(), nullptr).maxY());
}

// The banner turns to its next deal while the person's finger is on its way to the deal they saw: the tap a
// moment after the turn goes to what lies under the banner, never to a deal nobody saw, and counts no click.
TEST_F(PopInAdsTest, ATapJustAfterTheDealTurnsOpensNothing) {
    threeDeals();
    ASSERT_NO_FATAL_FAILURE(startWith({0, 1, 0, 5, 0}));
    ASSERT_TRUE(waitFor([] { return VelkoraAppDealsRepository::instance().appDeals().size() == 3; }));
    VelkoraAds::showPopInAdNow();
    loop().advance(0.2);
    auto shown = adsOnShow();
    ASSERT_EQ(shown.size(), 1u);
    auto banner = shown[0];
    ASSERT_TRUE(banner->appDeal());
    const std::string first = banner->appDeal()->name().value_or("");
    loop().advance(4.99);
    ASSERT_EQ(banner->appDeal()->name().value_or(""), first);
    loop().advance(0.02);
    const std::string second = banner->appDeal()->name().value_or("");
    ASSERT_NE(second, first);
    loop().advance(0.08);
    ui::Rect r = banner->convertRectToView(banner->bounds(), nullptr);
    if (auto* w = banner->window()) r.origin = {r.minX() + w->frame().minX(), r.minY() + w->frame().minY()};
    // The banner's middle, away from its close button.
    tapScreen({r.minX() + r.width() * 0.4, r.midY()});
    EXPECT_TRUE(ui::Application::instance().openedURLs().empty())
        << "a tap aimed at " << first << " opened " << ui::Application::instance().openedURLs()[0];
    size_t clicks = 0;
    for (const auto& line : svc.events(kApp)) clicks += line.rfind("adClick|", 0) == 0;
    EXPECT_EQ(clicks, 0u);
}

// A screen presented after the banner came (the host's stack with a button in its bar, or the photo picker)
// takes the banner away: the bar's button gets its tap, and nothing stands over the picker.
TEST_F(PopInAdsTest, AScreenPresentedAfterTheBannerTakesItAway) {
    threeDeals();
    ASSERT_NO_FATAL_FAILURE(startWith({0, 1, 0, 0, 0}));
    ASSERT_TRUE(waitFor([] { return VelkoraAppDealsRepository::instance().appDeals().size() == 3; }));
    {
        SCOPED_TRACE("the host's stack with a button in its bar");
        VelkoraAds::showPopInAdNow();
        loop().advance(1);
        ASSERT_EQ(adsOnShow().size(), 1u);
        int tapped = 0;
        auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 80, 30});
        button->addAction([&](ui::Control*) { ++tapped; }, ui::ControlEventTouchUpInside);
        auto root = ui::ViewController::create();
        root->navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(button));
        host->presentViewController(ui::NavigationController::create(root), false);
        loop().advance(1);
        window->layoutIfNeeded();
        ASSERT_TRUE(button->window());
        EXPECT_TRUE(adsOnShow().empty()) << "the banner stays over the bar that came under it";
        tapScreen(onScreen(*button));
        EXPECT_EQ(tapped, 1) << "the bar's button never got the tap";
        EXPECT_TRUE(ui::Application::instance().openedURLs().empty());
        host->dismissViewController(false);
        loop().advance(1);
    }
    {
        SCOPED_TRACE("the photo picker");
        VelkoraAds::showPopInAdNow();
        loop().advance(1);
        ASSERT_EQ(adsOnShow().size(), 1u);
        auto picker = ui::ImagePickerController::create();
        host->presentViewController(picker, false);
        loop().advance(1);
        ASSERT_TRUE(picker->viewIfLoaded() && picker->viewIfLoaded()->window());
        EXPECT_TRUE(adsOnShow().empty()) << "the banner stays over the photo picker";
        loop().advance(30);
        EXPECT_TRUE(adsOnShow().empty()) << "a banner over the picker 30 s later";
        host->dismissViewController(false);
    }
}

// A tick of the network banner while one shows (no rotation timer, a close delay) takes the next page in
// place: a page with no ad leaves the banner as it was, and the banner still goes after its delay.
TEST_F(PopInAdsTest, ANetworkTickWhileABannerShowsKeepsItsPageAndItsDelay) {
    ASSERT_NO_FATAL_FAILURE(startWith({2, 1, 5, 0, 12}));
    size_t asked = pagesAsked();
    loop().advance(5.01);
    ASSERT_NO_FATAL_FAILURE(pageAnswered(asked));
    auto shown = adsOnShow();
    ASSERT_EQ(shown.size(), 1u);
    const std::string page = shown[0]->webView()->bodyInnerHtml();
    ASSERT_FALSE(page.empty());
    // The network brings nothing from now on.
    svc.addFault({"/adnet/ad", service::Fault::Kind::HttpStatus, "", 200, 0, -1});
    asked = pagesAsked();
    loop().advance(5);
    ASSERT_NO_FATAL_FAILURE(pageAnswered(asked));
    shown = adsOnShow();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->webView()->bodyInnerHtml(), page) << "the banner on show was blanked by a tick with no ad";
    // 12 s after it came, the banner goes, and nothing blank stays.
    loop().advance(7.5);
    EXPECT_TRUE(adsOnShow().empty()) << "the banner outlived its close delay";
    loop().advance(30);
    EXPECT_TRUE(adsOnShow().empty());
    svc.clearFaults();
}

// A link tapped on the network's banner whose hop to the store is slow: whatever happens to the banner
// meanwhile (its rotation, a turn, its close delay, the host's switch, a new configuration), the tap
// reaches the store once, counted as one click.
TEST_F(PopInAdsTest, ATappedLinksSlowHopReachesTheStoreOnceWhateverHappensMeanwhile) {
    struct Case {
        const char* name;
        Banner banner;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"the rotation", {2, 1, 0, 5, 0}, [&] { loop().advance(5.5); }},
        {"a turn", {2, 1, 0, 5, 0},
         [&] {
             VelkoraDevice::setOrientation(VelkoraOrientation::LandscapeRight);
             loop().advance(1);
         }},
        {"the close delay", {2, 1, 0, 0, 4}, [&] { loop().advance(5); }},
        {"the host's switch", {2, 1, 0, 5, 0},
         [&] {
             VelkoraAds::disablePopInAds(true);
             loop().advance(1);
         }},
        {"a new configuration", {2, 1, 0, 5, 0},
         [&] {
             newConfiguration({2, 4, 0, 3, 0});
             loop().advance(4);
         }},
    };
    auto clicks = [&] {
        settle();
        size_t n = 0;
        for (const auto& line : svc.events(kApp))
            n += line.rfind("adClick|", 0) == 0;
        return n;
    };
    bool started = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!started) {
            ASSERT_NO_FATAL_FAILURE(startWith(c.banner));
            started = true;
        } else {
            ASSERT_NO_FATAL_FAILURE(newConfiguration(c.banner));
        }
        VelkoraAds::disablePopInAds(false);
        ui::Application::instance().setStatusBarOrientation(1);
        ui::Application::instance().clearOpenedURLs();
        const size_t before = clicks();
        std::shared_ptr<ui::WebView> web;
        ASSERT_NO_FATAL_FAILURE(web = networkAdOnShow());
        ASSERT_TRUE(web);
        ASSERT_NO_FATAL_FAILURE(tapItsLink(*web, {"/adnet/click", service::Fault::Kind::Delay, "", 0, 30, 1}));
        c.meanwhile();
        svc.releaseDelays();
        loop().runUntil([] { return !ui::Application::instance().openedURLs().empty(); }, 5);
        settle();
        loop().advance(0.5);
        EXPECT_EQ(ui::Application::instance().openedURLs().size(), 1u) << "the tap never reached the store";
        EXPECT_EQ(clicks() - before, 1u);
        svc.clearFaults();
    }
}

// A tapped link whose hop fails: the banner on show keeps its ad, never the network's error page, the store
// does not open, and the rotation goes on.
TEST_F(PopInAdsTest, ATappedLinksFailedHopLeavesTheAdOnShow) {
    ASSERT_NO_FATAL_FAILURE(startWith({2, 1, 0, 5, 0}));
    ui::Application::instance().clearOpenedURLs();
    std::shared_ptr<ui::WebView> web;
    ASSERT_NO_FATAL_FAILURE(web = networkAdOnShow());
    ASSERT_TRUE(web);
    const std::string page = web->bodyInnerHtml();
    ASSERT_NO_FATAL_FAILURE(tapItsLink(*web, {"/adnet/click", service::Fault::Kind::HttpStatus, "", 500, 0, 1}));
    settle();
    loop().advance(0.5);
    auto shown = adsOnShow();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->webView()->bodyInnerHtml(), page) << "the banner shows the hop's error page";
    EXPECT_TRUE(ui::Application::instance().openedURLs().empty());
    const size_t asked = pagesAsked();
    loop().advance(5);
    EXPECT_TRUE(waitFor([&] { return pagesAsked() > asked; })) << "the rotation stopped after a failed hop";
    svc.clearFaults();
}

} // namespace
} // namespace velkora::testing
