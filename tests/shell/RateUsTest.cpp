// Rate-us: the store id read from rating addresses, and the review page opened for the rating address
// the service serves.
#include <fstream>
#include <sstream>

#include "BuildPaths.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/ui/Application.h"
#include "server/ServerClientFixture.h"
#include "server/utils/VelkoraKXJsonParser.h"
#include "shell/VelkoraRateUsUtility.h"

using namespace velkora;

namespace {

// Fixture on the shared service client. SetUp and TearDown both reset the application and the
// outside endpoints, so opened addresses, refused schemes and a store base set by one test cannot
// reach the next.
class RateUsTest : public velkora::testing::ServerClientTest {
protected:
    void SetUp() override {
        ServerClientTest::SetUp();
        ui::Application::instance().resetForTests();
        services::OutsideEndpoints::reset();
    }
    void TearDown() override {
        ui::Application::instance().resetForTests();
        // The application and endpoints are reset before the base TearDown, while the base fixture
        // is still in place.
        services::OutsideEndpoints::reset();
        ServerClientTest::TearDown();
    }
    // The rating address of the service's demo application.
    static std::string seededRateUrl() {
        // Every lookup below is null-checked, so a seed with no apps, no config or no rateUrl
        // gives an empty string. The caller's check for "/id" then stops the test.
        std::ifstream in(std::string(VELKORA_SERVICE_SEED_DIR) + "/demo.json");
        std::stringstream text;
        text << in.rdbuf();
        auto seed = VelkoraKXJsonParser{}.objectWithString(text.str());
        const foundation::Value* apps = seed ? seed->get("apps") : nullptr;
        // Only the first app in the seed's "apps" array is read.
        if (!apps || !apps->asArray() || apps->asArray()->empty()) return {};
        const foundation::Value* config = (*apps->asArray())[0].get("config");
        const foundation::Value* url = config ? config->get("rateUrl") : nullptr;
        return url && url->asString() ? *url->asString() : std::string();
    }
};

// The id needs at least six digits: "id12345" gives 0 and "id123456" gives 123456. It must also
// fit in int32_t, so 2147483647 is kept and 2147483648 is too large. The first "/id" followed by a
// digit is the mark: in "idea/id284882215" the "/idea" is skipped. In "id9lives/id…" the lone "9"
// already counts as the mark and is too short.
TEST_F(RateUsTest, TheIdIsTheDigitsAfterTheFirstIdMarkADigitFollowsWhenThereAreEnoughAndTheyFit) {
    const std::string tooSmall = "Velkora - id is too small. Cannot find appId for ";
    struct Case {
        std::string url;
        int32_t id;
        std::string logged; // empty: nothing
    } cases[] = {
        {"https://apps.example/app/velkora/id284882215?mt=8", 284882215, ""},
        {"https://apps.example/id123456", 123456, ""},
        {"https://apps.example/app/id12345", 0, tooSmall},
        {"https://apps.example/app/id?mt=8", 0, "Velkora - Unknown idRange. cannot find appId for "},
        {"https://apps.example/app/velkora/rate", 0, "Velkora - Unknown idRange. cannot find appId for "},
        // A name holding "/id" is not the id's mark: the first mark a digit follows is.
        {"https://apps.example/idea/id284882215", 284882215, ""},
        {"https://apps.example/app/idle-farm/id123456789?mt=8", 123456789, ""},
        {"https://apps.example/app/id9lives/id284882215", 0, tooSmall}, // "9": a mark, but too few digits
        {"https://apps.example/id2147483647", 2147483647, ""},
        {"https://apps.example/id2147483648", 0, "Velkora - id is too large. Cannot find appId for "},
        {"https://apps.example/id99999999999999999999999", 0, "Velkora - id is too large. Cannot find appId for "},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so only that case's log lines are compared.
        foundation::Log::Capture capture;
        EXPECT_EQ(VelkoraRateUsUtility::getAppIdFromUrl(c.url), c.id) << c.url;
        if (c.logged.empty())
            EXPECT_TRUE(capture.lines().empty()) << c.url;
        else
            EXPECT_EQ(capture.lines(), std::vector<std::string>{c.logged + c.url}) << c.url;
    }
}

// The seeded address is served as kApp's configuration and stored by getAppData into the settings.
// The id is then taken from the stored address and rateApp opens the store's review page.
TEST_F(RateUsTest, TheServedRatingAddressOpensOneReviewPageOnTheStore) {
    const std::string rateUrl = seededRateUrl();
    ASSERT_NE(rateUrl.find("/id"), std::string::npos) << rateUrl;
    svc.setAppConfiguration(kApp, R"({"appName":"Test","rateUrl":")" + rateUrl + R"("})");
    VelkoraAgentInternal::instance().initAppData(kApp);
    agent().setAppId(std::string(kApp));
    auto caller = std::make_shared<velkora::testing::Caller>();
    VelkoraServerApi::getAppData(velkora::testing::Caller::of(caller));
    // The settings are only read after the single answer has arrived.
    ASSERT_TRUE(waitFor([&] { return caller->answers.size() == 1; }));
    ASSERT_EQ(VelkoraAppSettings::rateUrl(), rateUrl);

    auto& app = ui::Application::instance();
    // The store base is pointed at a test host so the opened address can be compared in full.
    services::OutsideEndpoints::setBase(services::OutsideEndpoints::Service::Store, "https://store.example:9443");
    const int32_t id = VelkoraRateUsUtility::getAppIdFromUrl(*VelkoraAppSettings::rateUrl());
    ASSERT_NE(id, 0);
    VelkoraRateUsUtility::rateApp(id, nullptr);
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{"https://store.example:9443/app/id" + std::to_string(id) +
                                                         "?action=write-review"});

    // Nothing for no id; only the log line where the store cannot be opened.
    VelkoraRateUsUtility::rateApp(0, nullptr);
    // Id 0 opens nothing: the count stays at the one page opened above.
    EXPECT_EQ(app.openedURLs().size(), 1u);
    // With https refused, rateApp opens nothing and writes only the log line checked below.
    app.setCanOpenScheme("https", false);
    foundation::Log::Capture capture;
    VelkoraRateUsUtility::rateApp(id, nullptr);
    EXPECT_EQ(app.openedURLs().size(), 1u);
    EXPECT_TRUE(capture.contains("Velkora - Accessing the iTunes App Store is not supported on the iOS simulator. "
                                 "Please check on the device."));
}

} // namespace
