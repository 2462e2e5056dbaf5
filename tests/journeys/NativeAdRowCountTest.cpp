// A chat room's native ad rows are counted as seen once per showing of the room, whatever turns, scrolls or
// redraws them in reused rows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/VelkoraNativeAdsController.h"
#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "journeys/JourneyFixture.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ScreenPointer.h"
#include "velkora/Velkora.h"
#include "velkora/VelkoraAds.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

class NativeAdRowCountTest : public JourneyTest {
protected:
    void TearDown() override {
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        VelkoraNativeAdsController::resetForTests();
        JourneyTest::TearDown();
    }
    size_t count(const std::string& type) {
        settle();
        size_t n = 0;
        for (const auto& line : svc.events(kApp))
            if (line.rfind(type + "|", 0) == 0) ++n;
        return n;
    }
};

TEST_F(NativeAdRowCountTest, TheAdRowCountsOnceWhateverRedrawsIt) {
    const int64_t topic = svc.addTopic(kApp, "Trails", "Where to walk");
    const std::string other = svc.createUser(kApp, {});
    for (int i = 0; i < 25; ++i)
        svc.addTopicComment(kApp, topic, other, "Comment number " + std::to_string(i), "text/plain", 600 - i * 10);
    nlohmann::json settings = nlohmann::json::object();
    settings["topicAds"] = nlohmann::json::array({{{"type", 0}, {"position", 1}}, {{"type", 0}, {"position", 20}}});
    settings["adData"] = {{"numAdsInTimeFrame", 10}, {"timeFrame", 3600}};
    serve(configuration({{"feed", "Activity"}, {"blog", "Chat Rooms"}}, settings));
    ASSERT_NO_FATAL_FAILURE(start());
    makeHostWindow();
    ASSERT_NO_FATAL_FAILURE(addSidebar());
    VelkoraAppSettings::instance().setAppId(std::string(service::Service::kDemoAppId));
    Velkora::openChatRoomWithTopicId(int32_t(topic), publicNav(), true);
    letItCome();
    letItCome();
    auto room = std::dynamic_pointer_cast<VelkoraChatRoomsTopicViewController>(hostNav().topViewController());
    ASSERT_TRUE(room);
    const size_t rows = room->adRowsDict().size();
    ASSERT_GT(rows, 0u);
    const size_t placed = count("adImpress");
    const size_t seen = count("adImpressVisible");

    // The person turns the device and back.
    VelkoraDevice::setOrientation(VelkoraOrientation::LandscapeRight);
    letItCome();
    VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
    letItCome();
    EXPECT_EQ(count("adImpressVisible"), seen) << "a turn counted the ad rows again";

    // The person scrolls down to the far ad and back up to the first.
    auto table = room->commentsTableView();
    ASSERT_TRUE(table);
    for (int pass = 0; pass < 2; ++pass) {
        // The wheel (or a flick) over the room's list, down to its end and back up.
        const ui::Rect r = table->convertRectToView(table->bounds(), nullptr);
        const ui::Point mid{r.midX(), r.midY()};
        for (int i = 0; i < 40; ++i) ui::ScreenPointer::scroll(mid, 0, 200);
        table->layoutIfNeeded();
        letItCome();
            for (int i = 0; i < 40; ++i) ui::ScreenPointer::scroll(mid, 0, -200);
        table->layoutIfNeeded();
        letItCome();
        }
    loop().runUntil([] { return false; }, 2);
    settle();
    EXPECT_LE(count("adImpressVisible"), rows) << "each ad row counted more than once in one showing";
    EXPECT_EQ(count("adImpress"), placed);
}

} // namespace
} // namespace velkora::testing
