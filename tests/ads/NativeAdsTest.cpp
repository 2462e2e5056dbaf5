// Native ads: the ad network's page followed to the store and looked up, the buffer that serves rows,
// every way a fetch can fail, the link and icon parsing, and the chat-room row.
#include <map>

#include "AdsFixture.h"
#include "ads/VelkoraAdNetwork.h"
#include "ads/VelkoraChatRoomsTopicNativeAppAdCell.h"
#include "ads/VelkoraNativeAdsController.h"
#include "shell/VelkoraLazyImageView.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// Fixture around the process-wide controller singleton: each test starts and ends with it reset,
// the demo application's id set, and a quota of 3 ads per 600-second period, which single tests
// lower to switch ads off.
class NativeAdsTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        // Reset on both sides, so buffered ads or fetchers left by one test never reach the next
        // one through `instance()`.
        VelkoraNativeAdsController::resetForTests();
        VelkoraAppSettings::instance().setAppId(std::string(service::Service::kDemoAppId));
        data_->setNAdsPerPeriod(3);
        data_->setAdsPeriodSecs(600);
    }
    void TearDown() override {
        VelkoraNativeAdsController::resetForTests();
        AdsTest::TearDown();
    }
    VelkoraNativeAdsController& ads() { return VelkoraNativeAdsController::instance(); }
    // True once every fetcher has left `adFetchers()`. Because it returns the result of `waitFor`,
    // callers can `ASSERT` on it and stop on a time-out instead of reading a half-finished buffer.
    bool fetchesEnded() {
        return waitFor([&] { return ads().adFetchers().empty(); });
    }
};

TEST_F(NativeAdsTest, ResetPullAndPrefetch) {
    // Ads switched off: the buffer empties and nothing is fetched.
    data_->setNAdsPerPeriod(0);
    // A quota of zero counts as switched off: `reset` leaves no fetcher, and the request count
    // shows that nothing went out.
    ads().reset();
    EXPECT_TRUE(ads().adFetchers().empty());
    EXPECT_EQ(requestsTo("/adnet/ad"), 0u);

    // Empty: two fetchers; the first ad to the row, the second kept.
    data_->setNAdsPerPeriod(3);
    std::vector<VelkoraNativeAdPtr> served;
    // On an empty buffer one pull starts two fetchers. The first finished ad goes to this callback
    // and the other stays in the buffer.
    ads().pullNativeAd([&](const VelkoraNativeAdPtr& ad) { served.push_back(ad); });
    // Checked straight after the pull, before any answer: both fetchers are in flight at once.
    EXPECT_EQ(ads().adFetchers().size(), 2u);
    ASSERT_TRUE(fetchesEnded());
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(ads().ads().size(), 1u);
    EXPECT_EQ(requestsTo("/adnet/ad"), 2u);
    // The query of the first ad request. `find` is a substring test, and the trailing `&h` only
    // pins the start of the next parameter.
    auto asked = svc.requestsFor("/adnet/ad")[0].query;
    EXPECT_NE(asked.find("sdk_key=" + std::string(VelkoraAdNetwork::kSdkKey) +
                         "&package_name=native-velkora-demo"
                         "&format=html&size=BANNER&platform=ios&h"),
              std::string::npos)
        << asked;

    // The ad is what the store lookup says of the application the banner led to.
    const auto& ad = *served[0];
    // Any of the three seeded applications may come back, so the test checks membership, not one
    // name.
    std::set<std::string> names{"Starboard Sailing", "Pixel Garden", "Comet Courier"};
    EXPECT_TRUE(names.contains(ad.name().value_or(""))) << ad.name().value_or("");
    // `rfind(prefix, 0) == 0` is a starts-with test. The same idiom is used on the icon below.
    EXPECT_EQ(ad.url().value_or("").rfind("itms-apps://apps.example/app/id", 0), 0u);
    EXPECT_EQ(ad.icon().value_or("").rfind(svc.baseUrl() + "/appstore/artwork/", 0), 0u);
    EXPECT_NE(ad.icon().value_or("").find(".114x114-75.png"), std::string::npos);
    // One store lookup per fetched ad: two ads, two lookups.
    EXPECT_EQ(requestsTo("/appstore/lookup"), 2u);

    // One held: served at once, plus one prefetch.
    served.clear();
    // With one ad held, the callback runs synchronously, so `served` is 1 before any waiting, and
    // exactly one fetcher refills the buffer.
    ads().pullNativeAd([&](const VelkoraNativeAdPtr& a) { served.push_back(a); });
    EXPECT_EQ(served.size(), 1u);
    EXPECT_EQ(ads().adFetchers().size(), 1u);
    ASSERT_TRUE(fetchesEnded());
    EXPECT_EQ(served.size(), 1u);
    EXPECT_EQ(ads().ads().size(), 1u);

    // A zero period also switches ads off: `reset` then empties the buffer.
    data_->setAdsPeriodSecs(0);
    ads().reset();
    EXPECT_TRUE(ads().ads().empty());
}

// One fault scenario. A null `fault` means the page links to an ordinary web page. An empty
// `domain` skips the domain and code checks, and `line` is the log text that must appear.
struct FailureCase {
    const char* name;
    std::function<void(service::Service&)> fault;
    std::string domain;
    int64_t code;
    const char* line;
};

TEST_F(NativeAdsTest, EveryFailureEndsOnceReleasesItsFetcherAndPlacesNoRow) {
    using K = service::Fault::Kind;
    auto page = [](const std::string& html) {
        // A crafted page stands in the network's place; an empty one is a plain empty answer.
        return [html](service::Service& s) {
            // An empty `html` becomes a 200 answer with an empty body. Anything else is served as
            // the body of the ad request.
            s.addFault(html.empty() ? service::Fault{"/adnet/ad", K::HttpStatus, "", 200}
                                    : service::Fault{"/adnet/ad", K::NotJson, html});
        };
    };
    // Pads every crafted page, so page length is never the reason a case fails. The parsing test
    // shows that a page as short as `<a href="short">` yields no link.
    const std::string filler(120, ' ');
    const FailureCase cases[] = {
        {"empty page", page(""), "No Ad Content Received", 2, "Velkora - No Ad Content Received"},
        {"no link", page("<html><body><p>Nothing to follow here" + filler + "</p></body></html>"),
         "Failed parsing ad Url", 1, "Velkora - Ad response parsing error - cannot find href attribute"},
        {"a link to no store", nullptr, "Failed to extract ad app Id", 3, "Velkora - Erroneous App URL received"},
        {"lookup not JSON",
         [](service::Service& s) {
             s.addFault({"/appstore/lookup", K::NotJson, ""});
         },
         "Internal error", 4, "Velkora - internal error: cannot parse response"},
        {"resultCount 0",
         [](service::Service& s) {
             s.addFault({"/appstore/lookup", K::Answer, R"({"resultCount":0,"results":[]})"});
         },
         "App not found on App Store", 5, "Velkora - App not found !!"},
        {"no results",
         [](service::Service& s) {
             s.addFault({"/appstore/lookup", K::Answer, R"({"resultCount":1})"});
         },
         "App not found on App Store", 5, "Velkora - App not found !!"},
        {"lookup 404",
         [](service::Service& s) {
             s.addFault({"/appstore/lookup", K::HttpStatus, "", 404});
         },
         "UrlFetcher wrong responseCode", 404, "Velkora - Failed fetching app details: "},
        {"lookup dropped",
         [](service::Service& s) {
             s.addFault({"/appstore/lookup", K::Drop, "", 0, 0, -1});
         },
         "", 0, "Velkora - Failed fetching app details: "},
        {"page 500",
         [](service::Service& s) {
             s.addFault({"/adnet/ad", K::HttpStatus, "", 500});
         },
         "UrlFetcher wrong responseCode", 500, "Velkora - Failed loading web based ad banner: "},
        {"page dropped",
         [](service::Service& s) {
             s.addFault({"/adnet/ad", K::Drop, "", 0, 0, -1});
         },
         "", 0, "Velkora - Failed loading web based ad banner: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and captured log lines are cleared per case, so `logged` can only match the line
        // of the current case.
        svc.clearFaults();
        capture_->clear();
        if (c.fault) {
            c.fault(svc);
        } else {
            // The link leads to a plain https page, not a store address. The fetcher follows it
            // and then fails to extract an application id, which gives code 3.
            svc.addWebPage("plain", "Plain", "<p>Just a page</p>");
            page("<html><body><a href=\"" + svc.baseUrl() + "/pages/plain\">Look</a>" + filler + "</body></html>")(svc);
        }
        // A fresh fetcher is driven directly, outside the controller's buffer, so each failure is
        // seen as the fetcher itself reports it.
        auto fetcher = VelkoraAdDetailsFetcher::create();
        int calls = 0;
        foundation::ErrorPtr error;
        VelkoraNativeAdPtr ad;
        fetcher->fetchAdDetails([&](const VelkoraNativeAdPtr& a, const foundation::ErrorPtr& e) {
            ++calls;
            ad = a;
            error = e;
        });
        // A lost lookup is sent again a few times, a second apart.
        ASSERT_TRUE(waitAdvancing([&] { return calls > 0; }, 30));
        // The predicate is never true, so this just runs the loop for 0.2. A second, late callback
        // would then show as `calls == 2`.
        loop().runUntil([] { return false; }, 0.2); // anything late would arrive now
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(ad);
        ASSERT_TRUE(error);
        // Dropped connections carry no domain or code, so for them only the error and the log line
        // are checked.
        if (!c.domain.empty()) {
            EXPECT_EQ(error->domain, c.domain);
            EXPECT_EQ(error->code, c.code);
        }
        EXPECT_TRUE(logged(c.line)) << c.line;
    }

    // Through the buffer: the row is not served, the line has no prefix, and the next pull starts afresh.
    svc.clearFaults();
    // An empty ad page fails the first pull's fetches. The second pull must find the network
    // answering again for its row to come.
    svc.addFault({"/adnet/ad", service::Fault::Kind::HttpStatus, "", 200, 0, 2});
    int rows = 0;
    ads().pullNativeAd([&](const VelkoraNativeAdPtr&) { ++rows; });
    ASSERT_TRUE(fetchesEnded());
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(ads().ads().empty());
    // Through the controller the line names the error's domain, and it carries no `Velkora - `
    // prefix.
    EXPECT_TRUE(logged("Failed fetching native ad app details with Error: No Ad Content Received)"));
    ads().pullNativeAd([&](const VelkoraNativeAdPtr&) { ++rows; });
    ASSERT_TRUE(fetchesEnded());
    EXPECT_EQ(rows, 1);
}

// `extractAppId` takes the digits of an `/id` path segment or an `id=` parameter. `idle-farm`
// shows that a word merely starting with "id" is not taken, and `idabc` yields nothing because no
// digits follow.
TEST(AdNetworkParsingTest, StoreIdsAndIconSizes) {
    struct IdCase {
        const char* url;
        std::optional<std::string> id;
    } ids[] = {
        {"itms-apps://apps.example/app/id123456789?mt=8", "123456789"},
        {"itms-apps://apps.example/app?id=123456789&x=1", "123456789"},
        {"itms-apps://apps.example/app/name", std::nullopt},
        {"", std::nullopt},
        {"itms-apps://apps.example/idabc", std::nullopt},
        {"itms-apps://apps.example/app/idle-farm/id123456789?mt=8", "123456789"},
        {"itms-apps://apps.example/app/idle-farm?id=123456789", "123456789"},
    };
    for (const auto& c : ids)
        EXPECT_EQ(VelkoraAdNetwork::extractAppId(c.url), c.id) << c.url;
    struct IconCase {
        const char* url;
        const char* fixed;
    } icons[] = {
        {"https://i.example/a/icon.jpg", "https://i.example/a/icon.114x114-75.png"},
        {"https://i.example/a/icon.jpeg", "https://i.example/a/icon.114x114-75.png"},
        {"https://i.example/a.png/icon.png", "https://i.example/a.png/icon.114x114-75.png"},
        {"https://i.example/a/icon", "https://i.example/a/icon"},
    };
    for (const auto& c : icons)
        EXPECT_EQ(VelkoraAdNetwork::fixImageUrlSize(c.url), c.fixed) << c.url;
    // With 100 characters after the link, parsing succeeds. The next two checks show that a short
    // page and an unclosed attribute each give nothing.
    std::string page = "<a href=\"https://x.example/click\">" + std::string(100, 'x') + "</a>";
    EXPECT_EQ(VelkoraAdNetwork::parseAdUrl(page), "https://x.example/click");
    EXPECT_FALSE(VelkoraAdNetwork::parseAdUrl("<a href=\"short\">"));
    EXPECT_FALSE(VelkoraAdNetwork::parseAdUrl("<a href=\"" + std::string(120, 'x')));
    // A store address is recognised by the `itms-apps` scheme, not by "itms" appearing in the
    // host.
    EXPECT_TRUE(VelkoraAdNetwork::isStoreAddress("itms-apps://a/id1"));
    EXPECT_FALSE(VelkoraAdNetwork::isStoreAddress("https://itms.example/id1"));
}

TEST_F(NativeAdsTest, RowReportsOnceInstallsAndLooks) {
    // A hand-built ad, so the row is tested without the network.
    auto ad = std::make_shared<VelkoraNativeAd>();
    ad->setName(std::string("Comet Courier"));
    ad->setDescription(std::string("Deliver parcels between the planets before the comets pass."));
    ad->setIcon(picture("cometcourier"));
    ad->setUrl(std::string("itms-apps://apps.example/app/id600000006?mt=8"));
    auto cell = VelkoraChatRoomsTopicNativeAppAdCell::initFromNib();
    ASSERT_TRUE(cell);
    // The row is bound twice with the same ad at position 42. The report checks below expect one
    // of each, so binding again must not report again.
    cell->updateData(ad, 42);
    cell->updateData(ad, 42);
    EXPECT_EQ(cell->titleLabel()->text(), "Suggested App");
    EXPECT_EQ(cell->installNowButton()->currentTitle(), "Install");
    EXPECT_EQ(cell->getHeight(), 96);

    cell->installNowClicked(nullptr);
    // The store opens the ad's own URL, and only once.
    EXPECT_EQ(ui::Application::instance().openedURLs(), std::vector<std::string>{*ad->url()});
    auto events = VelkoraLogEventsManager::instance().takeLoggedEvents();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [](const std::string& e) { return e.find("blog;ad-clicked;42") != std::string::npos; }));
    EXPECT_EQ(reports("adImpressVisible", 1), std::vector<std::string>{"VENDOR2_none|4"});
    EXPECT_EQ(reports("adClick", 1), std::vector<std::string>{"VENDOR2_none|4"});

    // The icon must have loaded before the window is compared with the reference image
    // `native_ad_row`.
    ASSERT_TRUE(iconShown(*cell->appIconImageView()));
    window_ = ui::Window::createFullScreen();
    window_->setBackgroundColor(ui::Color::fromHex("#1E2126"));
    // The row is placed at y 60 across a 320-point width, at its own height of 96.
    cell->setFrame({0, 60, 320, cell->getHeight()});
    window_->addSubview(cell);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    expectLooksLike("native_ad_row");
}

// The row of an ad shows the application's own icon, as the store serves it for the application the
// ad led to, not a flat grey square.
TEST_F(NativeAdsTest, TheRowShowsTheApplicationsOwnIcon) {
    std::vector<VelkoraNativeAdPtr> served;
    ads().pullNativeAd([&](const VelkoraNativeAdPtr& ad) { served.push_back(ad); });
    ASSERT_TRUE(fetchesEnded());
    ASSERT_EQ(served.size(), 1u);
    const std::map<std::string, std::string> seededIcons{
        {"Starboard Sailing", "starboard"}, {"Pixel Garden", "pixelgarden"}, {"Comet Courier", "cometcourier"}};
    auto seeded = seededIcons.find(served[0]->name().value_or(""));
    ASSERT_NE(seeded, seededIcons.end()) << served[0]->name().value_or("");

    auto cell = VelkoraChatRoomsTopicNativeAppAdCell::initFromNib();
    ASSERT_TRUE(cell);
    cell->updateData(served[0], 7);
    ASSERT_TRUE(iconShown(*cell->appIconImageView()));
    // The seeded picture is loaded into a separate 46×46 lazy view, so the row's icon can be
    // compared byte for byte as PNG data.
    auto own = VelkoraLazyImageView::create({0, 0, 46, 46});
    own->getImage(picture(seeded->second));
    ASSERT_TRUE(iconShown(*own));
    EXPECT_EQ(cell->appIconImageView()->image()->pngData(), own->image()->pngData()) << seeded->first;
}

TEST_F(NativeAdsTest, TheAppNameStaysReadableOnTheRowsDarkBackground) {
    auto fileColour = ui::Color::fromHex("#FFFFFF");
    struct Case {
        const char* what;
        int32_t leading;
        ui::Color expected;
    };
    // A leading colour of 0, or a dark one, keeps the file's white. A light colour or white is
    // used as given.
    for (auto c : {Case{"no leading colour", 0, fileColour}, Case{"a dark one", 0x202326, fileColour},
                   Case{"a light one", 0x3399FF, ui::Color::fromHex("#3399FF")},
                   Case{"white", 0xFFFFFF, ui::Color::fromHex("#FFFFFF")}}) {
        SCOPED_TRACE(c.what);
        data_->setLeadingColor(c.leading);
        auto cell = VelkoraChatRoomsTopicNativeAppAdCell::initFromNib();
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->appNameLabel()->textColor(), c.expected);
    }
}

} // namespace
