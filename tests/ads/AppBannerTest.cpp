// The pop-in banner of promoted applications: its schedule, rotation and closing on the test clock, the
// slide in every orientation, taps, the ad network's page and the interstitial, with the reports the
// service receives.
#include "AdsFixture.h"
#include "ads/VelkoraAppBannerView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TouchRouter.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraMessageNotificationView.h"

#include <numbers>

using namespace velkora;
using namespace velkora::testing;

namespace {

class AppBannerTest : public AdsTest {
protected:
    std::shared_ptr<VelkoraAppBannerView> makeBanner(const BannerSetup& s) {
        useBanner(s);
        auto banner = VelkoraAppBannerView::initFromNib();
        EXPECT_TRUE(banner);
        return banner;
    }
    static std::string shownName(const VelkoraAppBannerView& b) {
        return b.appDeal() ? b.appDeal()->name().value_or("") : "";
    }
    // Until the deal's icon has arrived, so the picture shows it.
    bool iconLoaded(VelkoraAppBannerView& b) { return b.appImageView() && iconShown(*b.appImageView()); }
    std::string id(const VelkoraAppDealPtr& d) { return std::to_string(d->appDealId()); }
};

TEST_F(AppBannerTest, OwnDealsSlideInRotateCloseAndWrap) {
    auto deals = threeDeals();
    ASSERT_EQ(deals.size(), 3u);
    showHostWindow();
    auto banner = makeBanner({0, 1, 60, 5, 12});
    banner->startSchedule();
    // Its views are made when it first shows, not when it is made (at every start).
    EXPECT_FALSE(banner->isInterfaceLoaded());

    loop().advance(60);
    EXPECT_TRUE(banner->isInterfaceLoaded());
    ASSERT_TRUE(banner->alertWindow());
    EXPECT_EQ(banner->alertWindow()->windowLevel(), ui::WindowLevel::StatusBar);
    EXPECT_EQ(shownName(*banner), "Starboard Sailing");
    EXPECT_TRUE(ui::Animator::isAnimating(*banner));
    loop().advance(0.2);
    // Under the top bars, not over them.
    EXPECT_DOUBLE_EQ(banner->alertWindow()->frame().origin.y, VelkoraMessageNotificationView::topBarsBottom());
    EXPECT_DOUBLE_EQ(banner->alertWindow()->frame().origin.x, 0);

    loop().advance(5);
    EXPECT_EQ(shownName(*banner), "Pixel Garden");
    loop().advance(5);
    EXPECT_EQ(shownName(*banner), "Comet Courier");
    loop().advance(2); // 12 s after the slide-in: it slides out
    EXPECT_TRUE(banner->duringClosure());
    loop().advance(0.2);
    EXPECT_FALSE(banner->alertWindow());
    EXPECT_FALSE(banner->bannerChangeTimer());

    // The next tick goes on after the last deal shown, which wraps to the first.
    loop().advance(60 - 12.4);
    ASSERT_TRUE(banner->alertWindow());
    EXPECT_EQ(shownName(*banner), "Starboard Sailing");
    // Reports travel side by side and may reach the service in any order.
    auto seen = reports("adImpress", 4);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"VENDOR0_" + id(deals[0]) + "|2|1", "VENDOR0_" + id(deals[0]) + "|2|1",
                                              "VENDOR0_" + id(deals[1]) + "|2|1", "VENDOR0_" + id(deals[2]) + "|2|1"}));
}

TEST_F(AppBannerTest, PicturesAtTheTopAndTheBottom) {
    auto deals = threeDeals();
    // The exchange's deals come with a description; the service's own come without.
    auto described = std::make_shared<VelkoraAppDeal>(*deals[0]);
    described->setDescription(std::string("Race the tides around twelve islands."));
    VelkoraAppDealsRepository::instance().setAppDeals({described, deals[1], deals[2]});
    showHostWindow();
    auto top = makeBanner({0, 1, 60, 0, 0});
    top->showNow();
    loop().advance(0.3);
    ASSERT_TRUE(iconLoaded(*top));
    EXPECT_FALSE(top->appDescriptionLabel()->isHidden());
    EXPECT_TRUE(top->appCategoryLabel()->isHidden());
    // This host has no bar of its own: the banner starts under the status bar, not a bar's height below it.
    EXPECT_DOUBLE_EQ(top->alertWindow()->frame().origin.y, 20);
    expectScreenLooksLike("banner_top_described");
    top->closeBannerTapped(nullptr);

    // The third deal: no description, so category and developer; three and a half stars.
    auto bottom = makeBanner({0, 2, 60, 0, 0});
    for (int i = 0; i < 3; ++i) {
        bottom->showNow();
        loop().advance(0.3);
    }
    EXPECT_EQ(shownName(*bottom), "Comet Courier");
    ASSERT_TRUE(iconLoaded(*bottom));
    EXPECT_TRUE(bottom->appDescriptionLabel()->isHidden());
    EXPECT_FALSE(bottom->appCategoryLabel()->isHidden());
    EXPECT_DOUBLE_EQ(bottom->alertWindow()->frame().origin.y, 568 - 64);
    expectScreenLooksLike("banner_bottom_category_developer");
}

// Each text of the banner shows whole where the banner has room for it, none over another, and the price
// stands with the stars.
TEST_F(AppBannerTest, TheDealsTextsShowWholeAndThePriceStandsWithTheStars) {
    auto deals = threeDeals();
    std::vector<VelkoraAppDealPtr> shown;
    for (const auto& d : deals) {
        auto plain = std::make_shared<VelkoraAppDeal>(*d);
        plain->setDescription(std::nullopt);
        shown.push_back(plain);
    }
    shown.push_back(deals[0]); // and one with its description
    VelkoraAppDealsRepository::instance().setAppDeals(shown);
    showHostWindow();
    auto banner = makeBanner({0, 1, 60, 0, 0});
    for (size_t i = 0; i < shown.size(); ++i) {
        banner->showNow();
        loop().advance(0.3);
        SCOPED_TRACE(shownName(*banner) + (i == 3 ? " described" : ""));
        std::vector<const ui::Label*> texts;
        for (const auto* label : {banner->appNameLabel().get(), banner->appCategoryLabel().get(),
                                  banner->appDeveloperLabel().get(), banner->appDescriptionLabel().get(),
                                  banner->appPriceLabel().get(), banner->appDownloadsLabel().get()})
            if (label && !label->isHidden() && !label->text().empty()) texts.push_back(label);
        for (const auto* label : texts) {
            const double needed = label->sizeThatFits({1000, label->frame().height()}).width;
            EXPECT_LE(needed, label->frame().width() + 0.5) << label->text() << " is cut";
            EXPECT_LE(label->frame().maxX(), banner->closeButton()->frame().minX()) << label->text();
            for (const auto* other : texts)
                if (other != label) {
                    EXPECT_FALSE(label->frame().intersects(other->frame())) << label->text() << " / " << other->text();
                }
        }
        const ui::Rect price = banner->appPriceLabel()->frame();
        double starsEnd = 0;
        for (const auto& star : banner->appRatingStars())
            if (!star->isHidden()) starsEnd = std::max(starsEnd, star->frame().maxX());
        EXPECT_GT(starsEnd, 0);
        EXPECT_GE(price.minX(), starsEnd) << "the price follows the stars";
        EXPECT_LE(price.minX(), starsEnd + 12);
        EXPECT_NEAR(price.midY(), banner->appRatingStars()[0]->frame().midY(), 3) << "on the stars' line";
        if (i == 0) {
            ASSERT_TRUE(iconLoaded(*banner));
            expectScreenLooksLike("banner_top_category_developer");
        }
    }
}

struct TimingCase {
    const char* name;
    BannerSetup setup;
    // What to do after the first slide-in, and what it should leave.
    std::function<void(AppBannerTest&, VelkoraAppBannerView&)> check;
};

TEST_F(AppBannerTest, TimingTable) {
    threeDeals();
    showHostWindow();
    const TimingCase cases[] = {
        {"delay not longer than the change: no rotation",
         {0, 1, 60, 5, 4},
         [](AppBannerTest&, VelkoraAppBannerView& b) {
             EXPECT_FALSE(b.bannerChangeTimer());
             EXPECT_TRUE(b.bannerDelayTimer());
         }},
        {"no delay: it stays and rotates",
         {0, 1, 60, 5, 0},
         [](AppBannerTest& t, VelkoraAppBannerView& b) {
             EXPECT_FALSE(b.bannerDelayTimer());
             t.loop().advance(30);
             EXPECT_TRUE(b.alertWindow());
             EXPECT_TRUE(b.bannerChangeTimer());
         }},
        {"no swap while sliding out",
         {0, 1, 60, 5, 10},
         [](AppBannerTest& t, VelkoraAppBannerView& b) {
             t.loop().advance(10); // the close timer and the second rotation come due together
             std::string shown = shownName(b);
             t.loop().advance(0.1);
             EXPECT_TRUE(b.duringClosure());
             EXPECT_EQ(shownName(b), shown);
             t.loop().advance(0.2);
             EXPECT_FALSE(b.alertWindow());
         }},
        {"a tick during the slide-out keeps the new banner",
         {0, 1, 60, 0, 3},
         [](AppBannerTest& t, VelkoraAppBannerView& b) {
             t.loop().advance(3.1);
             ASSERT_TRUE(b.duringClosure());
             b.showNow();
             auto fresh = b.alertWindow();
             t.loop().advance(0.3);
             EXPECT_EQ(b.alertWindow(), fresh);
             EXPECT_FALSE(fresh->isHidden());
             EXPECT_TRUE(b.bannerDelayTimer());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto banner = makeBanner(c.setup);
        banner->showNow();
        loop().advance(0.2);
        c.check(*this, *banner);
        banner->closeBannerTapped(nullptr);
        loop().advance(1);
    }
}

TEST_F(AppBannerTest, DisabledKeyboardAndNoKeyWindow) {
    threeDeals();
    auto banner = makeBanner({0, 2, 60, 0, 0});
    banner->startSchedule();
    // No key window: nothing shows and nothing is reported.
    loop().advance(60);
    EXPECT_FALSE(banner->alertWindow());

    showHostWindow();
    banner->setIsDisabled(true);
    loop().advance(60);
    EXPECT_FALSE(banner->alertWindow());
    banner->setIsDisabled(false);
    loop().advance(60);
    ASSERT_TRUE(banner->alertWindow());

    // A keyboard removes a bottom banner until it hides.
    foundation::NotificationCenter::defaultCenter().post(ui::kKeyboardWillShowNotification);
    EXPECT_FALSE(banner->alertWindow());
    loop().advance(60);
    EXPECT_FALSE(banner->alertWindow());
    foundation::NotificationCenter::defaultCenter().post(ui::kKeyboardWillHideNotification);
    loop().advance(60);
    EXPECT_TRUE(banner->alertWindow());

    // A top banner goes too: it would stand over the field being typed or what the keyboard pushes up.
    useBanner({0, 1, 60, 0, 0});
    banner->showNow();
    ASSERT_TRUE(banner->alertWindow());
    foundation::NotificationCenter::defaultCenter().post(ui::kKeyboardWillShowNotification);
    EXPECT_FALSE(banner->alertWindow());
    banner->showNow();
    EXPECT_FALSE(banner->alertWindow());
    foundation::NotificationCenter::defaultCenter().post(ui::kKeyboardWillHideNotification);
    EXPECT_EQ(reports("adImpress", 3).size(), 3u);
}

// Turned while it shows, the banner turned and placed for the old orientation goes at once and turns no
// more deals there; the next one comes turned to the person's top edge. The interstitial fills the screen
// the new way up.
TEST_F(AppBannerTest, ARotationTakesTheBannerOnShowAwayAndTurnsTheInterstitial) {
    threeDeals();
    showHostWindow();
    auto banner = makeBanner({0, 1, 60, 5, 0});
    banner->showNow();
    loop().advance(0.3);
    auto window = banner->alertWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(reports("adImpress", 1).size(), 1u);
    ui::Application::instance().setStatusBarOrientation(3);
    EXPECT_FALSE(banner->alertWindow());
    EXPECT_TRUE(window->isHidden());
    loop().advance(6);
    EXPECT_EQ(reports("adImpress").size(), 1u) << "the banner went on turning deals in the old orientation";
    banner->showNow();
    loop().advance(0.3);
    ASSERT_TRUE(banner->alertWindow());
    EXPECT_NEAR(std::atan2(banner->alertWindow()->transform().b, banner->alertWindow()->transform().a),
                std::numbers::pi / 2, 1e-9);
    banner->setIsDisabled(true);
    loop().advance(1);
    ui::Application::instance().setStatusBarOrientation(1);

    VelkoraAppSettings::instance().setAppId(std::string(service::Service::kDemoAppId));
    auto full = makeBanner({2, 4, 60, 0, 0});
    full->showNow();
    ASSERT_TRUE(waitFor([&] { return full->alertWindow() != nullptr; }));
    auto fullWindow = full->alertWindow();
    ui::Application::instance().setStatusBarOrientation(4);
    EXPECT_EQ(full->alertWindow(), fullWindow);
    EXPECT_EQ(fullWindow->frame(), ui::Screen::main().bounds());
    EXPECT_NEAR(std::atan2(fullWindow->transform().b, fullWindow->transform().a), -std::numbers::pi / 2, 1e-9);
    EXPECT_EQ(full->frame().size.width, ui::Screen::main().bounds().height());
    ui::Application::instance().setStatusBarOrientation(1);
    full->setIsDisabled(true);
}

// A top banner that comes on a fresh start stands under the host's bars as it slides in, while it shows and
// as it slides out: Back and the title stay in sight, and a finger on Back goes back.
TEST_F(AppBannerTest, ATopBannerLeavesTheTopBarsAndBackFree) {
    threeDeals();
    auto window = ui::Window::createFullScreen();
    auto nav = ui::NavigationController::create(ui::ViewController::create());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto pushed = ui::ViewController::create();
    pushed->setTitle("Settings");
    nav->pushViewController(pushed, false);
    window->layoutIfNeeded();
    const double bars = VelkoraMessageNotificationView::topBarsBottom();
    const ui::Rect navBar = nav->navigationBar()->convertRectToView(nav->navigationBar()->bounds(), nullptr);
    ASSERT_LE(navBar.maxY(), bars);

    auto banner = makeBanner({0, 1, 60, 0, 12});
    banner->showNow();
    ASSERT_TRUE(banner->alertWindow());
    // What of the banner a person sees: its window's part where the banner is, at each step of its life.
    auto expectClearOfTheBars = [&](const char* when) {
        SCOPED_TRACE(when);
        auto w = banner->alertWindow();
        if (!w || w->isHidden()) return;
        ui::Rect inScreen = banner->convertRectToView(banner->bounds(), nullptr);
        inScreen.origin.x += w->frame().minX();
        inScreen.origin.y += w->frame().minY();
        const ui::Rect seen = w->clipsToBounds() ? inScreen.intersection(w->frame()) : inScreen;
        if (seen.isEmpty()) return;
        EXPECT_GE(seen.minY(), bars) << "the banner covers the top bars";
    };
    expectClearOfTheBars("starting to slide in");
    loop().advance(0.1);
    expectClearOfTheBars("sliding in");
    loop().advance(0.1);
    ASSERT_TRUE(banner->alertWindow() && !banner->alertWindow()->isHidden());
    expectClearOfTheBars("shown");
    EXPECT_GT(banner->alertWindow()->frame().height(), 0);

    // A finger on Back, where the bar draws it, reaches the bar and goes back.
    ui::Window* under = nullptr;
    const ui::Point back{navBar.minX() + 30, navBar.midY()};
    ui::Application::instance().hitTest(back, &under);
    EXPECT_EQ(under, window.get()) << "the banner takes the tap meant for Back";
    ui::TouchDriver(window).tap(back);
    loop().advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "Back did not go back";

    loop().advance(11.05); // 12 s after the slide-in it slides out: halfway out
    EXPECT_TRUE(banner->duringClosure());
    expectClearOfTheBars("sliding out");
    loop().advance(0.3);
    EXPECT_FALSE(banner->alertWindow());
    window->setHidden(true);
}

TEST_F(AppBannerTest, EntersFromTheUsersEdgeInEveryOrientation) {
    threeDeals();
    showHostWindow();
    for (int location : {1, 2})
        for (int o = 1; o <= 4; ++o) {
            SCOPED_TRACE("location " + std::to_string(location) + ", orientation " + std::to_string(o));
            ui::Application::instance().setStatusBarOrientation(o);
            auto banner = makeBanner({0, location, 60, 0, 0});
            banner->showNow();
            auto window = banner->alertWindow();
            ASSERT_TRUE(window);
            loop().advance(0.2);
            ui::Rect end = window->frame();
            // The user's top edge is where the status bar lies; a top banner ends under the top bars on
            // that side, a bottom banner against the opposite edge.
            ui::Rect bar = ui::Application::instance().statusBarFrame();
            ui::Rect screen = ui::Screen::main().bounds();
            bool barLeft = bar.size.height > bar.size.width && bar.origin.x == 0;
            bool barTop = bar.size.width > bar.size.height && bar.origin.y == 0;
            bool towardsBar = location == 1;
            double slid = 64;
            const double bars = towardsBar ? VelkoraMessageNotificationView::topBarsBottom() : 0;
            if (o == 1 || o == 2) {
                bool atTop = (o == 1) == towardsBar;
                EXPECT_DOUBLE_EQ(end.origin.y, atTop ? bars : screen.size.height - slid - bars);
                EXPECT_DOUBLE_EQ(end.size.width, 320);
                EXPECT_EQ(barTop, o == 1);
            } else {
                bool atLeft = (o == 4) == towardsBar;
                EXPECT_DOUBLE_EQ(end.origin.x, atLeft ? bars : screen.size.width - slid - bars);
                EXPECT_DOUBLE_EQ(end.size.height, 320);
                EXPECT_DOUBLE_EQ(end.origin.y, (screen.size.height - 320) / 2);
                EXPECT_EQ(barLeft, o == 4);
            }
            double angle = std::atan2(window->transform().b, window->transform().a);
            const double expected[] = {0, 0, std::numbers::pi, std::numbers::pi / 2, -std::numbers::pi / 2};
            EXPECT_NEAR(std::remainder(angle - expected[o], 2 * std::numbers::pi), 0, 1e-9);
            banner->closeBannerTapped(nullptr);
        }
    ui::Application::instance().setStatusBarOrientation(1);
}

TEST_F(AppBannerTest, DealTapClosesReportsOnceAndOpensTheStoreCloseSendsNothing) {
    auto deals = threeDeals();
    showHostWindow();
    auto banner = makeBanner({0, 1, 60, 5, 12});
    banner->showNow();
    loop().advance(0.2);
    banner->appBannerTapped(nullptr);
    EXPECT_FALSE(banner->alertWindow());
    EXPECT_FALSE(banner->bannerDelayTimer());
    EXPECT_EQ(ui::Application::instance().openedURLs(), std::vector<std::string>{"https://apps.example/starboard"});
    banner->showNow();
    loop().advance(0.2);
    banner->closeBannerTapped(nullptr);
    EXPECT_FALSE(banner->alertWindow());
    EXPECT_EQ(reports("adImpress", 2).size(), 2u);
    EXPECT_EQ(reports("adClick"), std::vector<std::string>{"VENDOR0_" + id(deals[0]) + "|2|1"});
}

TEST_F(AppBannerTest, ExchangeDealReportsItsNameAndCallsItsTrackingAddressPerImpression) {
    std::string tracking = svc.addPicture("track/orbit", "seen", "text/plain");
    auto deal = std::make_shared<VelkoraAppDeal>();
    deal->setName(std::string("Orbit Run"));
    deal->setUrl(std::string("https://apps.example/orbit"));
    deal->setImpressionUrl(tracking);
    VelkoraAppDealsRepository::instance().setAppDeals({deal});
    showHostWindow();
    auto banner = makeBanner({0, 1, 60, 0, 0});
    banner->showNow();
    loop().advance(0.2);
    banner->showNow();
    loop().advance(0.2);
    EXPECT_TRUE(waitFor([&] { return requestsTo("/pictures/track/orbit") == 2; }));
    EXPECT_EQ(reports("adImpress", 2), (std::vector<std::string>{"VENDOR0_Orbit Run|2|1", "VENDOR0_Orbit Run|2|1"}));
}

TEST_F(AppBannerTest, AdNetworkPageShowsOnceReloadsInPlaceAndItsLinkIsClickedThroughTheRedirect) {
    VelkoraAppSettings::instance().setAppId(std::string(service::Service::kDemoAppId));
    showHostWindow();
    auto banner = makeBanner({2, 1, 60, 5, 0});
    banner->showNow();
    ASSERT_TRUE(waitFor([&] { return banner->alertWindow() != nullptr; }));
    auto window = banner->alertWindow();
    loop().advance(0.2);
    ASSERT_TRUE(banner->bannerChangeTimer());
    // A rotation reloads the page in the same window.
    loop().advance(5);
    ASSERT_TRUE(waitFor([&] { return requestsTo("/adnet/ad") == 2 && !banner->webView()->isLoading(); }));
    EXPECT_EQ(banner->alertWindow(), window);
    EXPECT_EQ(reports("adImpress", 2), (std::vector<std::string>{"VENDOR2_none|2|1", "VENDOR2_none|2|1"}));

    // The person taps the page's link: the store hop after the redirect is the click.
    auto rects = banner->webView()->rectsForLink(0);
    ASSERT_FALSE(rects.empty());
    ASSERT_TRUE(banner->webView()->tapAt(rects[0].center()));
    ASSERT_TRUE(waitFor([&] { return !ui::Application::instance().openedURLs().empty(); }));
    EXPECT_EQ(ui::Application::instance().openedURLs()[0].rfind("itms-apps://apps.example/app/id", 0), 0u);
    EXPECT_FALSE(banner->alertWindow());
    EXPECT_EQ(reports("adClick", 1), std::vector<std::string>{"VENDOR2_none|2|1"});
}

TEST_F(AppBannerTest, AdNetworkFailuresShowNothingAndTheInterstitialFillsTheScreen) {
    VelkoraAppSettings::instance().setAppId(std::string(service::Service::kDemoAppId));
    showHostWindow();
    using K = service::Fault::Kind;
    for (auto fault : {service::Fault{"/adnet/ad", K::HttpStatus, "", 200},
                       service::Fault{"/adnet/ad", K::HttpStatus, "", 500, 0, -1},
                       service::Fault{"/adnet/ad", K::Drop, "", 0, 0, -1}}) {
        svc.clearFaults();
        svc.addFault(fault);
        auto banner = makeBanner({2, 1, 60, 5, 0});
        size_t asked = requestsTo("/adnet/ad");
        banner->showNow();
        ASSERT_TRUE(waitFor([&] { return requestsTo("/adnet/ad") > asked && !banner->webView()->isLoading(); }));
        loop().advance(0.5);
        EXPECT_FALSE(banner->alertWindow());
    }
    EXPECT_TRUE(logged("Velkora - No Ad Content Received"));
    svc.clearFaults();

    // The network's own full-screen ad: its addresses are in its attributes only, so the picture is the
    // same on every port.
    auto full = makeBanner({2, 4, 60, 0, 8});
    ASSERT_TRUE(full->isFullView());
    full->showNow();
    ASSERT_TRUE(waitFor([&] { return full->alertWindow() != nullptr; }));
    EXPECT_EQ(full->alertWindow()->windowLevel(), ui::WindowLevel::Alert);
    EXPECT_EQ(full->alertWindow()->frame(), ui::Screen::main().bounds());
    EXPECT_NE(svc.requestsFor("/adnet/ad").back().query.find("size=INTER"), std::string::npos);
    EXPECT_EQ(reports("adImpress", 1), std::vector<std::string>{"VENDOR2_none|2|4"});
    loop().advance(0.2);
    // The close button has a band of its own above the page: it covers none of the ad's text or links.
    const ui::Rect close = full->closeButton()->convertRectToView(full->closeButton()->bounds(), nullptr);
    const ui::Rect page = full->webView()->convertRectToView(full->webView()->bounds(), nullptr);
    EXPECT_GE(page.minY(), close.maxY());
    EXPECT_EQ(page.maxY(), ui::Screen::main().bounds().maxY());
    // An ad as a network serves it: its artwork, and an install button, within the page's margins.
    auto& web = *full->webView();
    ASSERT_TRUE(waitFor([&] { return !web.isLoading() && !web.picturesLoading(); }));
    const auto art = web.pictureRects();
    ASSERT_EQ(art.size(), 1u);
    EXPECT_EQ(art[0], ui::Rect(16, 16, 288, 160));
    ASSERT_EQ(web.links().size(), 2u);
    EXPECT_EQ(web.links()[1].href, web.links()[0].href) << "the button leads where the artwork does";
    const auto button = web.rectsForLink(1);
    ASSERT_EQ(button.size(), 1u);
    EXPECT_GE(button[0].minX(), 16);
    EXPECT_LE(button[0].maxX(), web.bounds().width() - 16);
    EXPECT_GT(button[0].minY(), art[0].maxY());
    auto shot = ui::Snapshot::imageOfView(web, 1);
    ASSERT_TRUE(shot);
    // The button's face, beside its centred label.
    EXPECT_EQ(shot->pixelAt(24, int(button[0].center().y)), 0xFF1A7F45u) << "the install link is drawn as a button";
    expectScreenLooksLike("interstitial");
    loop().advance(8);
    EXPECT_FALSE(full->alertWindow());
}

// Switched off while a banner shows: it slides out, turns to no other deal and reports nothing more, for
// the deals of the application and for the network's page alike.
TEST_F(AppBannerTest, SwitchedOffWhileShowingItSlidesOutAndNeitherTurnsNorReports) {
    threeDeals();
    VelkoraAppSettings::instance().setAppId(std::string(service::Service::kDemoAppId));
    showHostWindow();
    size_t reported = 0;
    for (int vendor : {0, 2}) {
        SCOPED_TRACE(vendor);
        auto banner = makeBanner({vendor, 1, 60, 5, 0});
        banner->showNow();
        ASSERT_TRUE(waitFor([&] { return banner->alertWindow() != nullptr; }));
        loop().advance(0.2);
        ASSERT_TRUE(banner->bannerChangeTimer());
        reported = reports("adImpress", reported + 1).size();
        const size_t pages = requestsTo("/adnet/ad");
        banner->setIsDisabled(true);
        loop().advance(0.3);
        EXPECT_FALSE(banner->alertWindow());
        loop().advance(20);
        EXPECT_EQ(reports("adImpress").size(), reported);
        EXPECT_EQ(requestsTo("/adnet/ad"), pages);
        banner->setIsDisabled(false);
        banner->stopSchedule();
    }
}

// A rotation of the network's page that brings no ad (an error page, an empty page, a dropped connection)
// leaves the page on show as it was: the banner neither blanks nor shows the network's error.
TEST_F(AppBannerTest, ARotationThatBringsNoAdKeepsThePageOnShow) {
    VelkoraAppSettings::instance().setAppId(std::string(service::Service::kDemoAppId));
    showHostWindow();
    auto banner = makeBanner({2, 1, 60, 5, 0});
    banner->showNow();
    ASSERT_TRUE(waitFor([&] { return banner->alertWindow() != nullptr && !banner->webView()->isLoading(); }));
    loop().advance(0.2);
    auto window = banner->alertWindow();
    const std::string page = banner->webView()->bodyInnerHtml();
    ASSERT_FALSE(page.empty());
    using K = service::Fault::Kind;
    for (auto fault : {service::Fault{"/adnet/ad", K::HttpStatus, "", 500, 0, -1},
                       service::Fault{"/adnet/ad", K::HttpStatus, "", 200, 0, -1},
                       service::Fault{"/adnet/ad", K::Drop, "", 0, 0, -1}}) {
        SCOPED_TRACE(fault.status);
        svc.clearFaults();
        svc.addFault(fault);
        const size_t asked = requestsTo("/adnet/ad");
        loop().advance(5);
        ASSERT_TRUE(waitFor([&] { return requestsTo("/adnet/ad") > asked; }));
        settle();
        loop().advance(0.5);
        EXPECT_EQ(banner->alertWindow(), window);
        EXPECT_FALSE(banner->webView()->isHidden());
        EXPECT_EQ(banner->webView()->bodyInnerHtml(), page);
        EXPECT_LT(banner->webView()->statusCode(), 400);
    }
    svc.clearFaults();
    EXPECT_EQ(reports("adImpress", 1).size(), 1u) << "no impression for a page that brought no ad";
    // The next page with an ad takes the place of the one on show.
    loop().advance(5);
    EXPECT_EQ(reports("adImpress", 2).size(), 2u);
    EXPECT_EQ(banner->alertWindow(), window);
    EXPECT_FALSE(banner->webView()->bodyInnerHtml().empty());
}

} // namespace
