// Every screen that can be empty says why when it is, in words a person reads on it: not signed in,
// nothing there yet, a request that failed (with a way to try again), location refused or not known yet.
// Each row opens its screen as a host does, on the host's stack in the host's window, and reads the texts
// drawn on it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "JourneyFixture.h"
#include "platform/services/Device.h"
#include "platform/services/LocationManager.h"
#include "shell/VelkoraEmptyStateView.h"
#include "support/VisibleTexts.h"

namespace velkora::testing {
namespace empty_screens_test {

enum class Who { Anonymous, SignedIn };

struct EmptyCase {
    const char* name;
    void (*open)(const VelkoraNavigation&, bool);
    Who who;
    const char* failing;  // a command the service refuses, if any
    const char* says;     // a text shown on the screen, whole or as its start
    bool offersTryAgain;
    std::function<void()> before = nullptr; // the device as the case needs it, before the kit starts
};

void locationRefused() {
    services::Device::instance().update(
        [](services::DeviceProfile& p) { p.privacyAnswers[services::Prompt::Location] = false; });
}

void noFix() {
    services::Device::instance().update(
        [](services::DeviceProfile& p) { p.privacyAnswers[services::Prompt::Location] = true; });
    services::LocationManager::setFix(std::nullopt);
}

class EmptyScreens : public JourneyTest, public ::testing::WithParamInterface<EmptyCase> {
protected:
    void TearDown() override {
        services::LocationManager::resetForTests();
        JourneyTest::TearDown();
    }
};

bool startsWithOneOf(const std::vector<std::string>& texts, const std::string& start) {
    for (const auto& t : texts)
        if (t.rfind(start, 0) == 0) return true;
    return false;
}

TEST_P(EmptyScreens, SaysWhy) {
    const EmptyCase& c = GetParam();
    if (c.before) c.before();
    if (c.failing) svc.addFault({c.failing, service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, -1});
    serve(everyFeature());
    if (c.who == Who::SignedIn) {
        ASSERT_NO_FATAL_FAILURE(startAs(named("Mira", "Alves")));
    } else {
        ASSERT_NO_FATAL_FAILURE(start());
    }
    makeHostWindow();
    loop().advance(1);
    c.open(publicNav(), true);
    ASSERT_TRUE(settle());
    auto screen = hostNav().topViewController();
    ASSERT_TRUE(screen && screen->viewIfLoaded());
    // A reply can land on the loop's turn after the one that saw nothing in flight (a loaded machine
    // spreads them), so the screen gets a few more turns to say it before it is judged.
    for (int i = 0; i < 20 && (i < 4 || !startsWithOneOf(visibleTexts(*screen->view()), c.says)); ++i) {
        loop().advance(1);
        ASSERT_TRUE(settle());
    }
    ASSERT_NO_FATAL_FAILURE(expectOnShow(screen));
    const auto texts = visibleTexts(*screen->view());
    EXPECT_TRUE(startsWithOneOf(texts, c.says)) << "it says: " << ::testing::PrintToString(texts);
    EXPECT_EQ(showsText(*screen->view(), "Try again"), c.offersTryAgain)
        << "it says: " << ::testing::PrintToString(texts);
    if (!c.offersTryAgain || !c.failing) return;

    // Once the service answers again, try again fills the screen: the card goes.
    svc.clearFaults();
    std::shared_ptr<VelkoraEmptyStateView> card;
    std::function<void(const ui::View&)> find = [&](const ui::View& v) {
        for (const auto& sub : v.subviews()) {
            if (auto found = std::dynamic_pointer_cast<VelkoraEmptyStateView>(sub)) card = found;
            find(*sub);
        }
    };
    find(*screen->view());
    ASSERT_TRUE(card && card->isShowingMessage());
    ASSERT_NO_FATAL_FAILURE(tapCentreOf(*card->actionButton()));
    ASSERT_TRUE(settle());
    for (int i = 0; i < 3; ++i) {
        loop().advance(1);
        ASSERT_TRUE(settle());
    }
    EXPECT_FALSE(showsText(*screen->view(), "Try again")) << ::testing::PrintToString(visibleTexts(*screen->view()));
    EXPECT_FALSE(startsWithOneOf(visibleTexts(*screen->view()), c.says));
}

const EmptyCase kCases[] = {
    {"ActivityAnonymous", &Velkora::openActivityWithNavigationController, Who::Anonymous, nullptr,
     "Sign in to see what your friends do in", false},
    {"ActivityNothingYet", &Velkora::openActivityWithNavigationController, Who::SignedIn, nullptr,
     "Nothing here yet. Follow people to see what they share and like.", false},
    {"ActivityFailed", &Velkora::openActivityWithNavigationController, Who::SignedIn, "getFeed2",
     "The activity could not be loaded.", true},
    {"PostsNothingYet", &Velkora::openMyPostsWithNavigationController, Who::SignedIn, nullptr, "No posts yet.", false},
    {"InboxAnonymous", &Velkora::openInboxWithNavigationController, Who::Anonymous, nullptr,
     "Your conversations will show here.", false},
    {"InboxNothingYet", &Velkora::openInboxWithNavigationController, Who::SignedIn, nullptr,
     "No messages yet. Tap + to write to someone.", false},
    {"ChatRoomsNothingYet", &Velkora::openChatRoomsWithNavigationController, Who::Anonymous, nullptr,
     "There are no topics in the chat rooms yet.", false},
    {"ChatRoomsFailed", &Velkora::openChatRoomsWithNavigationController, Who::Anonymous, "getTopics",
     "The chat rooms could not be loaded.", true},
    {"StickerStoreFailed", &Velkora::openStickerStoreWithNavigationController, Who::SignedIn, "getStickerStore",
     "The sticker store could not be loaded.", true},
    {"FollowersNothingYet", &Velkora::openMyFollowersWithNavigationController, Who::SignedIn, nullptr,
     "No followers yet.", false},
    {"FollowingNothingYet", &Velkora::openMyFollowingWithNavigationController, Who::SignedIn, nullptr,
     "Not following anyone yet.", false},
    {"LeaderboardNothingYet", &Velkora::openLeaderboardWithNavigationController, Who::SignedIn, nullptr,
     "No scores yet today.", false},
    {"RadarLocationRefused", &Velkora::openRadarWithNavigationController, Who::SignedIn, nullptr,
     "Location is off for this app", false, locationRefused},
    {"RadarNoFix", &Velkora::openRadarWithNavigationController, Who::SignedIn, nullptr, "Finding where you are",
     false, noFix},
};

INSTANTIATE_TEST_SUITE_P(ScreenAndReason, EmptyScreens, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });

} // namespace empty_screens_test
} // namespace velkora::testing
