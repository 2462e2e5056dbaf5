// The host switches an ad off or on, or a new configuration arrives, while the ad is on show or on its way:
// the pop-in banner, the interstitial, the More Apps cards of the sidebar and the native ads of a chat room,
// each against each interruption. Whatever the cell, nothing switched off shows, and each impression is
// sent once per showing. The host is one written with the public headers, against velkora-service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/VelkoraAppBannerView.h"
#include "ads/VelkoraNativeAdsController.h"
#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "journeys/JourneyFixture.h"
#include "velkora/Velkora.h"
#include "velkora/VelkoraAds.h"

namespace velkora::testing {
namespace {

enum class Ad { Banner, Interstitial, Cards, Native };
enum class Interruption {
    HostOffOnShow,
    HostOffThenOn,
    NewConfigurationOff,
    NewConfigurationOffOnItsWay,
    NewConfigurationSame
};

const char* nameOf(Ad ad) {
    switch (ad) {
    case Ad::Banner:
        return "Banner";
    case Ad::Interstitial:
        return "Interstitial";
    case Ad::Cards:
        return "MoreAppsCards";
    case Ad::Native:
        return "NativeAdsInAChatRoom";
    }
    return "?";
}
const char* nameOf(Interruption i) {
    switch (i) {
    case Interruption::HostOffOnShow:
        return "TheHostSwitchesItOffOnShow";
    case Interruption::HostOffThenOn:
        return "TheHostSwitchesItOffThenOn";
    case Interruption::NewConfigurationOff:
        return "ANewConfigurationSwitchesItOffOnShow";
    case Interruption::NewConfigurationOffOnItsWay:
        return "ANewConfigurationSwitchesItOffOnItsWay";
    case Interruption::NewConfigurationSame:
        return "TheSameConfigurationArrivesAgainOnShow";
    }
    return "?";
}

struct Cell {
    Ad ad;
    Interruption interruption;
};

class AdsInterruptions : public JourneyTest, public ::testing::WithParamInterface<Cell> {
protected:
    void TearDown() override {
        VelkoraAds::disablePopInAds(false);
        VelkoraNativeAdsController::resetForTests();
        JourneyTest::TearDown();
    }

    // The configuration with this ad on (or off), everything else as the host's.
    static std::string configurationWith(Ad ad, bool on) {
        std::vector<Row> rows{{"feed", "Activity"}, {"blog", "Chat Rooms"}};
        if (ad == Ad::Cards && on) rows.push_back({"apps", "More Apps"});
        nlohmann::json settings = nlohmann::json::object();
        if (ad == Ad::Banner)
            settings = {
                {"iosBannerVendor", 0},
                {"bannerData",
                 {{"position", on ? 1 : 0}, {"showInterval", 20}, {"changeInterval", 5}, {"closeInterval", 0}}}};
        if (ad == Ad::Interstitial)
            settings = {{"iosBannerVendor", 2},
                        {"bannerData", {{"position", on ? 4 : 0}, {"showInterval", 20}, {"closeInterval", 0}}}};
        if (ad == Ad::Native) {
            settings["topicAds"] = nlohmann::json::array({{{"type", 0}, {"position", 1}}});
            if (on) settings["adData"] = {{"numAdsInTimeFrame", 10}, {"timeFrame", 3600}};
        }
        return configuration(rows, settings);
    }

    void startWithTheAdOn(Ad ad) {
        for (const char* name : {"Starboard Sailing", "Pixel Garden"})
            svc.addAppDeal(kApp, std::string(R"({"name":")") + name + R"(","url":"https://apps.example/deal"})");
        topicId_ = int32_t(svc.addTopic(kApp, "Trails", "Where to walk"));
        serve(configurationWith(ad, true));
        ASSERT_NO_FATAL_FAILURE(start());
        makeHostWindow();
        ASSERT_NO_FATAL_FAILURE(addSidebar());
        if (ad == Ad::Banner || ad == Ad::Cards) {
            ASSERT_TRUE(waitFor([] { return VelkoraAppDealsRepository::instance().appDeals().size() == 2; }) &&
                        settle());
        }
        // The ad network serves the demo application's ads.
        VelkoraAppSettings::instance().setAppId(std::string(service::Service::kDemoAppId));
    }

    // The host's switch of this ad; the native ads have none of their own.
    static bool hasHostSwitch(Ad ad) { return ad != Ad::Native; }
    static void hostSwitch(Ad ad, bool on) {
        if (ad == Ad::Cards)
            VelkoraAds::disableSideBarAds(!on);
        else if (ad != Ad::Native)
            VelkoraAds::disablePopInAds(!on);
    }

    // What brings the ad on show: the host's show-now, the person opening the sidebar or a chat room.
    void bringOnShow(Ad ad) {
        switch (ad) {
        case Ad::Banner:
        case Ad::Interstitial:
            VelkoraAds::showPopInAdNow();
            break;
        case Ad::Cards:
            if (Velkora::isSidebarOpen()) {
                Velkora::closeSidebar();
                loop().advance(1);
            }
            Velkora::openSidebar();
            break;
        case Ad::Native:
            if (hostNav().viewControllers().size() > 1) hostNav().popToRootViewController(false);
            loop().advance(1);
            Velkora::openChatRoomWithTopicId(topicId_, publicNav(), true);
            break;
        }
        letItCome();
    }

    static std::vector<std::shared_ptr<VelkoraAppBannerView>> popInsOnShow() {
        std::vector<std::shared_ptr<VelkoraAppBannerView>> out;
        for (auto& w : ui::Application::instance().windows()) {
            if (!w || w->isHidden()) continue;
            for (auto& v : w->subviews())
                if (auto b = std::dynamic_pointer_cast<VelkoraAppBannerView>(v)) out.push_back(b);
        }
        return out;
    }
    // How many of this ad are on show: banners, interstitials, cards in the sidebar on screen, ad rows.
    size_t onShow(Ad ad) {
        switch (ad) {
        case Ad::Banner:
        case Ad::Interstitial: {
            size_t n = 0;
            for (auto& b : popInsOnShow())
                if (b->isFullView() == (ad == Ad::Interstitial)) ++n;
            return n;
        }
        case Ad::Cards: {
            if (!Velkora::isSidebarOpen()) return 0;
            auto& panel = *sidebarVC()->panelView();
            size_t n = 0;
            for (const auto& c : panel.commands())
                if (c->commandId().value_or("") == "apps") ++n;
            return n;
        }
        case Ad::Native: {
            auto topic = std::dynamic_pointer_cast<VelkoraChatRoomsTopicViewController>(hostNav().topViewController());
            return topic ? topic->adRowsDict().size() : 0;
        }
        }
        return 0;
    }
    // The impressions of this ad the service received.
    std::vector<std::string> impressions(Ad ad) {
        settle();
        std::vector<std::string> out;
        for (const auto& line : svc.events(kApp)) {
            if (line.rfind("adImpress|", 0) != 0) continue;
            const std::string m = line.substr(10);
            const bool ends2 = m.size() > 4 && m.compare(m.size() - 4, 4, "|2|1") == 0;
            const bool ends4 = m.size() > 4 && m.compare(m.size() - 4, 4, "|2|4") == 0;
            const bool cards = m.size() > 2 && m.compare(m.size() - 2, 2, "|1") == 0 && !ends2;
            const bool native = m == "VENDOR2_none|4";
            if ((ad == Ad::Banner && ends2) || (ad == Ad::Interstitial && ends4) || (ad == Ad::Cards && cards) ||
                (ad == Ad::Native && native))
                out.push_back(m);
        }
        return out;
    }

    int32_t topicId_ = 0;
};

TEST_P(AdsInterruptions, NothingSwitchedOffShowsAndEachImpressionOnce) {
    const Ad ad = GetParam().ad;
    const Interruption interruption = GetParam().interruption;
    // The native ad on its way: the network holds its pages, from the start's fetch ahead on.
    const bool nativeOnItsWay = interruption == Interruption::NewConfigurationOffOnItsWay;
    if (nativeOnItsWay) svc.addFault({"/adnet/ad", service::Fault::Kind::Delay, "", 0, 60, -1});
    ASSERT_NO_FATAL_FAILURE(startWithTheAdOn(ad));

    switch (interruption) {
    case Interruption::HostOffOnShow: {
        if (!hasHostSwitch(ad)) GTEST_SKIP() << "the host has no switch of its own for this ad";
        bringOnShow(ad);
        ASSERT_GT(onShow(ad), 0u);
        const size_t counted = impressions(ad).size();
        ASSERT_GT(counted, 0u);
        hostSwitch(ad, false);
        letItCome();
        EXPECT_EQ(onShow(ad), 0u) << "on show after the host switched it off";
        bringOnShow(ad);
        loop().advance(45);
        letItCome();
        EXPECT_EQ(onShow(ad), 0u) << "shown again while switched off";
        EXPECT_EQ(impressions(ad).size(), counted) << "counted while switched off";
        break;
    }
    case Interruption::HostOffThenOn: {
        if (!hasHostSwitch(ad)) GTEST_SKIP() << "the host has no switch of its own for this ad";
        hostSwitch(ad, false);
        bringOnShow(ad);
        EXPECT_EQ(onShow(ad), 0u);
        EXPECT_TRUE(impressions(ad).empty());
        hostSwitch(ad, true);
        bringOnShow(ad);
        EXPECT_EQ(onShow(ad), 1u);
        const auto seen = impressions(ad);
        // One showing: each ad in it counted once.
        const size_t expected = ad == Ad::Cards ? 2u : 1u;
        EXPECT_EQ(seen.size(), expected);
        break;
    }
    case Interruption::NewConfigurationOffOnItsWay: {
        // The ad on its way when ads are switched off never takes its row.
        const size_t asked = svc.requestsFor("/adnet/ad").size();
        Velkora::openChatRoomWithTopicId(topicId_, publicNav(), true);
        ASSERT_TRUE(waitFor([&] { return svc.requestsFor("/adnet/ad").size() > asked; }));
        loop().advance(1);
        ASSERT_NO_FATAL_FAILURE(serve(configurationWith(ad, false)));
        svc.clearFaults();
        svc.releaseDelays();
        letItCome();
        letItCome();
        EXPECT_EQ(onShow(ad), 0u);
        EXPECT_TRUE(impressions(ad).empty());
        break;
    }
    case Interruption::NewConfigurationOff: {
        bringOnShow(ad);
        ASSERT_GT(onShow(ad), 0u);
        const size_t counted = impressions(ad).size();
        ASSERT_NO_FATAL_FAILURE(serve(configurationWith(ad, false)));
        letItCome();
        EXPECT_EQ(onShow(ad), 0u) << "on show after a configuration switched it off";
        bringOnShow(ad);
        loop().advance(45);
        letItCome();
        EXPECT_EQ(onShow(ad), 0u);
        EXPECT_EQ(impressions(ad).size(), counted);
        break;
    }
    case Interruption::NewConfigurationSame: {
        bringOnShow(ad);
        ASSERT_GT(onShow(ad), 0u);
        const size_t counted = impressions(ad).size();
        ASSERT_NO_FATAL_FAILURE(serve(configurationWith(ad, true)));
        letItCome();
        EXPECT_LE(onShow(ad), 1u) << "two of one ad on show";
        EXPECT_EQ(impressions(ad).size(), counted) << "counted again without a new showing";
        break;
    }
    }
}

std::vector<Cell> everyCell() {
    std::vector<Cell> cells;
    for (Ad ad : {Ad::Banner, Ad::Interstitial, Ad::Cards, Ad::Native})
        for (Interruption i : {Interruption::HostOffOnShow, Interruption::HostOffThenOn,
                               Interruption::NewConfigurationOff, Interruption::NewConfigurationSame})
            cells.push_back({ad, i});
    // Only a native ad is fetched ahead of the row that shows it.
    cells.push_back({Ad::Native, Interruption::NewConfigurationOffOnItsWay});
    return cells;
}

INSTANTIATE_TEST_SUITE_P(Table, AdsInterruptions, ::testing::ValuesIn(everyCell()),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                             return std::string(nameOf(info.param.ad)) + "_" + nameOf(info.param.interruption);
                         });

} // namespace
} // namespace velkora::testing
