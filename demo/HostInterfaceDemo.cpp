// The host's part of the demo: a host application that knows only the kit's public headers. It starts the
// kit through them (its information dictionary names the service and its authority), says when the kit is
// ready, reads the badges and the current user, and opens every feature in its own navigation controller,
// writing a picture of each screen that this build holds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DemoSteps.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "server/VelkoraServerEndpoint.h"
#include "velkora/Velkora.h"
#include "velkora/VelkoraFeatures.h"
#include "velkora/VelkoraHost.h"
#include "velkora/VelkoraMainLoop.h"
#include "velkora/VelkoraNotifications.h"
#include "velkora/VelkoraUser.h"

namespace {

// The demo's loop keeps the clock the other steps move, so the host's screens see time pass only when that
// clock is moved: each pass moves it by the real time the pass took, and the screens' timers, animations
// and banners run here as they do in every other step.
velkora::foundation::RunLoop* hostDemoLoop = nullptr;

// Pumps the kit's loop until `done` or the real deadline.
bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    auto last = start;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        velkora::VelkoraMainLoop::runOnce(0.01);
        const auto after = std::chrono::steady_clock::now();
        if (hostDemoLoop && hostDemoLoop->hasTestClock())
            hostDemoLoop->advance(std::chrono::duration<double>(after - last).count());
        last = after;
    }
    return true;
}

void pumpFor(double seconds) {
    pumpUntil([] { return false; }, seconds);
}

// The steps before this one reached the service through the demo's own set-up, which would hide whatever
// the host says: it is let go, so that the kit finds the service from the host's information dictionary
// alone, as the host guide has it.
void forgetTheDemosSetUp(velkora::demo::Demo& demo) {
    demo.endSession();
    velkora::VelkoraServerEndpoint::reset();
    velkora::foundation::UrlConnection::setCaFile("");
}

} // namespace

VELKORA_DEMO_STEP(hostInterface, 900, DemoStep::NeedsService) {
    forgetTheDemosSetUp(demo);
    hostDemoLoop = &demo.loop();
    using namespace velkora;
    // From here on the host uses the public headers only.
    velkoraSetInfoDictionaryJson(R"({"CFBundleDisplayName": "Velkora Demo", "VelkoraServer": "127.0.0.1:)" +
                                 std::to_string(demo.servicePort()) + R"(", "VelkoraServerCAFile": ")" + demo.caFile() +
                                 R"("})");
    auto window = VelkoraWindow::create();
    auto nav = VelkoraNavigationController::create(VelkoraHostScreen::create("Demo host"));
    window->setRootNavigationController(nav);
    window->makeKeyAndVisible();

    bool ready = false, completed = false;
    auto readiness = observe(kVelkoraIsReady, [&](const VelkoraNotificationInfo&) { ready = true; });
    Velkora::initWithAppId(demo.appId(), [&] { completed = true; });
    demo.say(ready ? "the kit is ready (before any reply)" : "the kit is not ready yet");
    if (!pumpUntil([&] { return ready && completed; }, 30)) {
        demo.say("the start did not complete");
        return false;
    }
    demo.say("the start completed: configuration and user are in");

    bool inbox = false;
    Velkora::preloadInboxWithCompletion([&] { inbox = true; });
    Velkora::preloadActivityWithCompletion([] {});
    pumpUntil([&] { return inbox; }, 10);
    demo.say("badges: activity " + std::to_string(Velkora::getFeatureBadgeNumber(kVelkoraFeatureActivity)) +
             ", inbox " + std::to_string(Velkora::getFeatureBadgeNumber(kVelkoraFeatureInbox)) + ", chat rooms " +
             std::to_string(Velkora::getFeatureBadgeNumber(kVelkoraFeatureChatRooms)));
    if (auto me = VelkoraUser::currentUser())
        demo.say("current user " + (me->firstName().empty() ? std::string("without a name") : me->firstName()) +
                 (me->isAuthenticated() ? " (signed in)" : " (anonymous)"));

    auto topics = Velkora::getChatRoomTopics();
    struct Opening {
        std::int32_t featureId;
        std::function<void()> open;
    };
    const std::vector<Opening> openings = {
        {kVelkoraFeatureActivity, [&] { Velkora::openActivityWithNavigationController(nav, true); }},
        {kVelkoraFeatureInbox, [&] { Velkora::openInboxWithNavigationController(nav, true); }},
        {kVelkoraFeatureChatRooms, [&] { Velkora::openChatRoomsWithNavigationController(nav, true); }},
        {kVelkoraFeatureFindFriends, [&] { Velkora::openFindInviteFriendsWithNavigationController(nav, true); }},
        {kVelkoraFeatureRadar, [&] { Velkora::openRadarWithNavigationController(nav, true); }},
        {kVelkoraFeatureFeedback, [&] { Velkora::openFeedbackWithNavigationController(nav, true); }},
        {kVelkoraFeatureLeaderboard, [&] { Velkora::openLeaderboardWithNavigationController(nav, true); }},
        {kVelkoraFeatureQuiz, [&] { Velkora::openQuizWithNavigationController(nav, true); }},
        {kVelkoraFeatureLogin, [&] { Velkora::openLoginWithNavigationController(nav, true); }},
        {kVelkoraFeatureSignup, [&] { Velkora::openSignupWithNavigationController(nav, true); }},
        {kVelkoraFeatureMyProfile, [&] { Velkora::openMyProfileWithNavigationController(nav, true); }},
        {kVelkoraFeatureProfile, [&] { Velkora::openProfileForUser("u-mira", nav, true); }},
        {kVelkoraFeatureChat, [&] { Velkora::openChatWithUser("u-mira", nav, true); }},
        {kVelkoraFeatureChatRoomTopic,
         [&] { Velkora::openChatRoomWithTopicId(topics.empty() ? 1 : topics.front(), nav, true); }},
        {kVelkoraFeatureMenu, [&] { Velkora::openMenuWithNavigationController(nav, true); }},
        {kVelkoraFeatureTalkToUs, [&] { Velkora::openTalkToUsWithNavigationController(nav, true); }},
        {kVelkoraFeatureFollowers, [&] { Velkora::openMyFollowersWithNavigationController(nav, true); }},
        {kVelkoraFeatureFollowing, [&] { Velkora::openMyFollowingWithNavigationController(nav, true); }},
        {kVelkoraFeaturePosts, [&] { Velkora::openMyPostsWithNavigationController(nav, true); }},
        {kVelkoraFeatureStickerStore, [&] { Velkora::openStickerStoreWithNavigationController(nav, true); }},
        // Another user's lists open once the kit has found the user.
        {kVelkoraFeatureFollowers, [&] { Velkora::openFollowersForUser("u-mira", nav, true); }},
        {kVelkoraFeatureFollowing, [&] { Velkora::openFollowingForUser("u-mira", nav, true); }},
        {kVelkoraFeaturePosts, [&] { Velkora::openPostsForUser("u-mira", nav, true); }},
    };
    int shown = 0;
    std::vector<std::string> written;
    for (const auto& opening : openings) {
        const std::string name = velkoraFeatureName(opening.featureId);
        opening.open();
        pumpFor(0.6);
        if (nav->stackDepth() > 1 || nav->isPresenting()) {
            ++shown;
            // Some screens carry no title of their own (the menu, the lists): the feature's name says enough.
            const std::string title = nav->topTitle();
            // Logging in or signing up is done for a signed-in user: the kit shows the user's profile.
            const bool signedInAlready =
                (opening.featureId == kVelkoraFeatureLogin || opening.featureId == kVelkoraFeatureSignup) &&
                VelkoraUser::currentUser() && VelkoraUser::currentUser()->isAuthenticated();
            demo.say("opened feature " + std::to_string(opening.featureId) + " (" + name + ")" +
                     (title.empty() ? "" : ": " + title) +
                     (signedInAlready ? " (the user is signed in already, so the profile shows instead)" : ""));
            // A second opening of one feature (another user's list after the own one) gets a picture of its own.
            std::string picture = "host-" + name + (signedInAlready ? "-signed-in-shows-profile" : "");
            while (std::find(written.begin(), written.end(), picture) != written.end())
                picture += "-again";
            written.push_back(picture);
            demo.writeScreenPng(picture);
        } else {
            demo.say("feature " + std::to_string(opening.featureId) + " (" + name + ") is not in this build");
        }
        nav->popToRoot();
        pumpFor(0.1);
    }
    demo.say(std::to_string(shown) + " of " + std::to_string(openings.size()) + " features opened");

    // A push the host's application receives is handed to the kit, which notes it in its log and shows
    // nothing: the message it announces reaches the screen with the session's next poll, as the banner of the
    // sidebar's step.
    Velkora::didReceiveRemoteNotification(
        {{"alert", std::string("Mira O.: Coffee after the match?")}, {"badge", std::int64_t{1}}});
    pumpFor(0.1);
    demo.say("the host handed the kit a push (\"Mira O.: Coffee after the match?\"): the kit's log notes it, "
             "the screen shows nothing of it");
    return true;
}
