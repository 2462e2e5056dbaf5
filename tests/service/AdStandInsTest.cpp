// The store lookup, the ad network and the video service that the service stands in for.
#include "ServiceFixture.h"

namespace velkora::service::testing {

namespace {

// Fixture with helpers that call the service's store lookup and ad network paths directly over the
// fixture's client.
class AdStandInsTest : public ServiceTest {
protected:
    // Returns the raw result; it is empty on a transport failure, so callers check it before use.
    httplib::Result fetch(const std::string& target) { return client()->Get(target.c_str()); }
    Json lookup(const std::string& id) {
        auto res = fetch("/appstore/lookup?id=" + id);
        // Parsing without exceptions gives a discarded value on bad JSON; a transport failure
        // gives a null Json.
        return res ? Json::parse(res->body, nullptr, false) : Json();
    }
    std::string banner(const std::string& key, const std::string& package) {
        auto res = fetch("/adnet/ad?sdk_key=" + key + "&package_name=" + package +
                         "&format=html&size=BANNER&platform=ios&hadid=0123abcd");
        // "<failed>" marks a transport failure or a non-200 status, so an empty 200 body stays
        // told apart from a failure.
        return res && res->status == 200 ? res->body : "<failed>";
    }
};

} // namespace

// Follows a banner's link through the click redirect to a store address and then asks the lookup
// about that store id.
TEST_F(AdStandInsTest, TheKitsKeyGetsABannerWhoseLinkEndsAtTheStoreWhereTheLookupKnowsTheApp) {
    ASSERT_EQ(std::string(kAdNetworkSdkKey).size(), 86u);
    std::string page = banner(kAdNetworkSdkKey, std::string("native-") + app());
    ASSERT_GE(page.size(), 100u);
    auto href = page.find("href=\"");
    ASSERT_NE(href, std::string::npos);
    // Takes the text between `href="` and the next quote; 6 is the length of `href="`.
    std::string link = page.substr(href + 6, page.find('"', href + 6) - href - 6);
    ASSERT_EQ(link.rfind(service().baseUrl() + "/adnet/click?id=", 0), 0u) << link;

    // The link is absolute, so the base URL is removed to get the path for the client.
    auto click = fetch(link.substr(service().baseUrl().size()));
    ASSERT_TRUE(click);
    EXPECT_EQ(click->status, 302);
    std::string store = click->get_header_value("Location");
    ASSERT_EQ(store.rfind("itms-apps://", 0), 0u) << store;
    auto at = store.find("/id");
    ASSERT_NE(at, std::string::npos);
    // The store id is the 9 characters after "/id", so "?mt=8" starts at at + 3 + 9 = at + 12.
    std::string storeId = store.substr(at + 3, 9);
    EXPECT_EQ(store.substr(at + 12, 5), "?mt=8");

    Json known = lookup(storeId);
    EXPECT_EQ(known["resultCount"], 1);
    EXPECT_EQ(known["results"][0]["trackId"].get<int64_t>(), std::stoll(storeId));
    EXPECT_FALSE(known["results"][0]["trackName"].get<std::string>().empty());
    EXPECT_FALSE(known["results"][0]["description"].get<std::string>().empty());
    EXPECT_TRUE(known["results"][0].contains("artworkUrl60"));
    EXPECT_TRUE(known["results"][0].contains("artworkUrl512"));

    // The banners take turns among the deals.
    EXPECT_NE(banner(kAdNetworkSdkKey, app()), page);
}

TEST_F(AdStandInsTest, UnknownIdsKeysAndAppsGetNothing) {
    // An unknown id, one too short, an empty one, one that is not digits and one of ten digits.
    for (const char* id : {"600000999", "1", "", "abc", "9999999999"}) {
        Json reply = lookup(id);
        EXPECT_EQ(reply["resultCount"], 0) << id;
        EXPECT_TRUE(reply["results"].empty()) << id;
    }
    std::string wrongKey(86, 'x');
    // Comparing with "" rather than "<failed>" means these get status 200 with an empty body.
    EXPECT_EQ(banner(wrongKey, app()), "");
    EXPECT_EQ(banner("", app()), "");
    EXPECT_EQ(banner(kAdNetworkSdkKey, "free-no-such-app"), "");
    // An unknown click id gets 404 rather than a redirect.
    auto click = fetch("/adnet/click?id=600000999");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->status, 404);
    // Requests are logged under their paths, where faults and request records apply.
    EXPECT_EQ(service().requestsFor("/appstore/lookup").size(), 5u);
}

TEST_F(AdStandInsTest, VideosHaveStillsAndEmbedPages) {
    auto still = fetch("/video/vi/abc123/hqdefault.jpg");
    ASSERT_TRUE(still);
    EXPECT_EQ(still->status, 200);
    // Bytes 1 to 3 of a PNG file read "PNG"; byte 0 is not a letter.
    EXPECT_EQ(still->body.substr(1, 3), "PNG");
    auto embed = fetch("/video/embed/abc123");
    ASSERT_TRUE(embed);
    EXPECT_NE(embed->body.find("/video/vi/abc123/hqdefault.jpg"), std::string::npos);
    // An empty video id gets 404.
    EXPECT_EQ(fetch("/video/vi//hqdefault.jpg")->status, 404);
}

// Sends Host values that are not well-formed names and checks they reach neither the page nor the
// addresses the service builds.
TEST_F(AdStandInsTest, AHostHeaderThatIsNoHostNeverReachesPagesOrAddresses) {
    // The address the service should use for itself regardless of the Host header.
    const std::string own = "https://127.0.0.1:" + std::to_string(service().port());
    for (const std::string host :
         {"x\"><script>alert(1)</script>", "evil.example/phish?", "a b", "evil.example:99999", "[::1"}) {
        SCOPED_TRACE(host);
        auto c = client();
        httplib::Headers headers{{"Host", host}};
        auto ad = c->Get(("/adnet/ad?sdk_key=" + std::string(kAdNetworkSdkKey) + "&package_name=native-" + app() +
                          "&format=html&size=BANNER&platform=ios&hadid=0123abcd")
                             .c_str(),
                         headers);
        ASSERT_TRUE(ad);
        EXPECT_EQ(ad->body.find("<script"), std::string::npos) << ad->body;
        // The click link is built from the service's own address, not from the Host value.
        EXPECT_NE(ad->body.find("href=\"" + own + "/adnet/click"), std::string::npos) << ad->body;
        auto moved = c->Get("/pages/rules", headers);
        ASSERT_TRUE(moved);
        // The redirect carries a relative Location, so no Host value enters it.
        EXPECT_EQ(moved->status, 301);
        EXPECT_EQ(moved->get_header_value("Location"), "/pages/community");
    }
    // A well-formed name is still the client's word: the redirect stays on the site it was asked of,
    // whatever name that site was reached under.
    auto named = client()->Get("/pages/rules", httplib::Headers{{"Host", "velkora.example:8443"}});
    ASSERT_TRUE(named);
    EXPECT_EQ(named->get_header_value("Location"), "/pages/community");
}

} // namespace velkora::service::testing
