// The chat rooms against velkora-service: a fresh kit and service per test, a signed-in user whose data
// the kit holds, the application's chat settings, the screens registered, a host window with a
// navigation stack, and the ads folder's native ads fed by the service's ad network. All on the test clock.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <iostream>

#include "BuildPaths.h"
#include "VelkoraKitScreens.h"
#include "ads/VelkoraChatRoomsTopicNativeAppAdCell.h"
#include "ads/VelkoraNativeAdsController.h"
#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "conversations/VelkoraChatRoomsViewController.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"
#include "server/ServerClientFixture.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "data/VelkoraAppData.h"
#include "session/VelkoraScreenRegistry.h"
#include "data/VelkoraUserInfo.h"
#include "shell/VelkoraGeneralFeatureViewController.h"
#include "shell/VelkoraLazyImageView.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "support/ScreenFixture.h"
#include "support/SnapshotCompare.h"

namespace velkora::testing {

// Stands in for the container the chat screens report to: each didClickBack adds one to backs, so
// a test can count how often a screen asked to go back, while close and back-to-panel do nothing;
// it says the screen is opened as a feature with its top panel shown.
struct RoomsContainer : VelkoraGeneralFeatureViewControllerDelegate {
    int backs = 0;
    // What isUsingPopover answers; false unless a test sets it before the screen asks.
    bool popover = false;
    void didClickBack() override { ++backs; }
    void didClose() override {}
    void backToPanel() override {}
    bool isUsingPopover() override { return popover; }
    bool isTopPanelHidden() override { return false; }
    bool isOpenedAsFeature() override { return true; }
};

class ChatRoomsTest : public ServerClientTest {
protected:
    // The base fixture runs first, then every singleton of the UI layer and the kit is reset, so
    // nothing a previous test left (windows, touches, keyboard, cached frameworks, styles,
    // screens, topics, ads) carries over.
    void SetUp() override {
        ServerClientTest::SetUp();
        ui::Application::instance().resetForTests();
        ui::InterfaceLoader::instance().reset();
        ui::Animator::reset();
        ui::TouchRouter::instance().reset();
        ui::Keyboard::instance().reset();
        VelkoraDynamicFrameworkLoader::resetCachesForTests();
        VelkoraDynamicFrameworkLoader::setFrameworkPathTemplate(VELKORA_BUILD_FRAMEWORK_TEMPLATE);
        VelkoraStyleSheetCustomizer::resetForTests();
        VelkoraScreenRegistry::instance().resetForTests();
        VelkoraChatRoomsTopicsRepository::resetForTests();
        // Comes after the registry's reset, so the screens it registers are the ones this test
        // finds.
        registerKitScreens();
        VelkoraNativeAdsController::resetForTests();
        // The ad network serves the application's one promotion, looked up in the store stand-in.
        svc.addAppDeal(kApp, R"({"name":"Puzzle Quest","description":"Slide the tiles and free the gems.",
            "developer":"Tile Works"})");
        // Made before configure and before any show, because show hands this container to every
        // screen it presents.
        container_ = std::make_shared<RoomsContainer>();
        // The default settings: oldest topics first, pages of 20, no ads period and auto-posting
        // on; a test that needs others calls configure again.
        configure();
    }
    void TearDown() override {
        // Prints the captured log only for a failing test, so passing runs stay quiet.
        if (HasFailure())
            for (const auto& line : capture_->lines())
                std::cerr << line << "\n";
        // Five seconds on the test clock let pending timers and replies run while the stack and
        // window still exist; both are released before the singletons are reset.
        loop().advance(5);
        nav_.reset();
        window_.reset();
        VelkoraNativeAdsController::resetForTests();
        VelkoraChatRoomsTopicsRepository::resetForTests();
        VelkoraScreenRegistry::instance().resetForTests();
        ui::Keyboard::instance().reset();
        ui::TouchRouter::instance().reset();
        ui::Animator::reset();
        ui::Application::instance().resetForTests();
        // Undoes becomeTablet and any resizing: a phone screen of 320 by 568.
        ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
        ui::Screen::main().setBounds({0, 0, 320, 568});
        ServerClientTest::TearDown();
    }

    // The application's chat settings, as the service sends them and the kit keeps them.
    void configure(bool topNewest = false, int pageSize = 20, int adsPerPeriod = 0, int adsPeriod = 0,
                   bool autoPost = true) {
        // Built by joining strings; for example configure(true, 10, 2, 60) gives
        // "chatroomTopNewest":true, "maxMessagesPerUpdate":10, "autoPostCommented":true, the two
        // topicAds entries at positions 2 and 5, and "adData" with numAdsInTimeFrame 2 and
        // timeFrame 60.
        std::string json = std::string(R"({"appName":"Test","leadingColor":"2D7FF9","chatroomTopNewest":)") +
                           (topNewest ? "true" : "false") + ",\"maxMessagesPerUpdate\":" + std::to_string(pageSize) +
                           ",\"autoPostCommented\":" + (autoPost ? "true" : "false") +
                           ",\"topicAds\":[{\"type\":0,\"position\":2},{\"type\":0,\"position\":5}]";
        // adData is written only for a positive adsPerPeriod, so adsPeriod alone changes nothing
        // on the service's side.
        if (adsPerPeriod > 0)
            json += ",\"adData\":{\"numAdsInTimeFrame\":" + std::to_string(adsPerPeriod) +
                    ",\"timeFrame\":" + std::to_string(adsPeriod) + "}";
        json += "}";
        svc.setAppConfiguration(kApp, json);
        // The kit's app data is reused when present and created otherwise, then given the same
        // values as the JSON, so kit and service agree without a session start.
        auto data = VelkoraAgentInternal::instance().getAppData();
        if (!data) {
            data = std::make_shared<VelkoraAppData>();
            VelkoraAgentInternal::instance().setAppData(data);
        }
        // The name and colour the served configuration gives, as the session's start leaves them.
        data->setAppName(std::string("Test"));
        // The same colour the JSON's leadingColor string carries, as a number.
        data->setLeadingColor(0x2D7FF9);
        data->setChatroomTopNewest(topNewest);
        data->setMaxMessagesPerUpdate(pageSize);
        data->setNAdsPerPeriod(adsPerPeriod);
        data->setAdsPeriodSecs(adsPeriod);
        data->setAutoPostCommented(autoPost);
    }

    // The user info is set up before the new user starts, and me_ reads the user id that start
    // leaves, so startNewUser must have produced one.
    void startSignedIn(const std::string& firstName = "Vera", const std::string& lastName = "Viewer") {
        VelkoraAgentInternal::instance().initUserInfo(kApp);
        startNewUser();
        me_ = *VelkoraServerClientAgent::instance().userId();
        loadMyData();
        auto me = VelkoraAgentInternal::instance().velkoraUser();
        me->setFirstName(firstName);
        me->setLastName(lastName);
        // The Caller collects answers and errors; the wait ends on either, so a refused name
        // update still lets the test go on.
        auto caller = std::make_shared<Caller>();
        VelkoraServerApi::setUserData(me, Caller::of(caller));
        ASSERT_TRUE(waitFor([&] { return !caller->answers.empty() || !caller->errors.empty(); }));
        ASSERT_TRUE(settle());
    }
    // Another user of the application, with a name.
    std::string otherUser(const std::string& first, const std::string& last) {
        service::UserFields f;
        f.firstName = first;
        f.lastName = last;
        // The new user's id as the service returns it.
        return svc.createUser(kApp, f);
    }

    VelkoraChatRoomsTopicsRepository& repository() { return VelkoraChatRoomsTopicsRepository::instance(); }
    // The repository's first list, as the session's start-up asks for it.
    void loadTopics() {
        // The bare call makes sure the repository's instance exists before the wait polls it for
        // its first finished load.
        repository();
        ASSERT_TRUE(waitFor([&] { return repository().didFinishLoading(); }));
        ASSERT_TRUE(settle());
    }

    // The screen lands in this fixture's container, stack and window, which later checks read
    // through nav_ and window_.
    void show(const std::shared_ptr<ui::ViewController>& screen) { showFullScreen(screen, container_, nav_, window_); }
    std::shared_ptr<VelkoraChatRoomsTopicViewController> openTopic(int64_t topicId) {
        // The repository keys topics by 32-bit ids, so the service's id is narrowed here.
        auto screen = VelkoraChatRoomsTopicViewController::initWithTopic(repository().getTopicById(int32_t(topicId)));
        show(screen);
        return screen;
    }
    // Until the screen shows its comments: the reply merged, the header's content loaded.
    bool topicShown(const std::shared_ptr<VelkoraChatRoomsTopicViewController>& screen, size_t comments) {
        // All four must hold together: the topic answered, exactly the expected number of comments
        // merged, and a comments table that exists and is shown.
        bool ok = waitAdvancing([&] {
            return screen->alreadyGotTopic() && screen->activeComments().size() == comments &&
                   screen->commentsTableView() && !screen->commentsTableView()->isHidden();
        });
        // Lays out even after a failed wait, so the frames a failing test reports are current.
        if (window_) window_->layoutIfNeeded();
        // The failure names the topic (-1 when the screen has none) and each condition's state,
        // with the table counted as hidden when there is none.
        if (!ok)
            ADD_FAILURE() << "topic " << (screen->topic() ? screen->topic()->topicId() : -1) << ", asked "
                          << screen->askedForComments() << ", answered " << screen->alreadyGotTopic() << ", comments "
                          << screen->activeComments().size() << ", table hidden "
                          << (screen->commentsTableView() ? screen->commentsTableView()->isHidden() : true);
        return ok;
    }
    // The poll, now, and until what it brought has run.
    void poll() {
        // Waiting for one more update request than were made before keeps an earlier poll from
        // satisfying this one.
        const size_t before = count("update");
        VelkoraServerApi::updateNow();
        ASSERT_TRUE(waitForRequests("update", before + 1));
        // A tenth of a second lets the reply's handlers run before the caller checks.
        loop().advance(0.1);
    }
    // Each round runs the loop for up to 0.2 s checking p, then moves the clock a second; with the
    // default 120 that covers 120 simulated seconds, and p is checked once more at the end.
    bool waitAdvancing(const std::function<bool()>& p, int seconds = 120) {
        for (int i = 0; i < seconds; ++i) {
            if (loop().runUntil(p, 0.2)) return true;
            loop().advance(1.0);
        }
        return p();
    }
    // The ids in the order the screen keeps its active comments.
    std::vector<int64_t> shownIds(const VelkoraChatRoomsTopicViewController& screen) const {
        std::vector<int64_t> ids;
        for (const auto& c : screen.activeComments())
            ids.push_back(c->commentId());
        return ids;
    }

    // Walks the whole view tree; a single pending picture anywhere makes the answer false.
    static bool allLoaded(ui::View& view) {
        // A picture on its way may show a stand-in (an ad's icon shows a spinner): it is not there yet.
        if (auto* lazy = dynamic_cast<VelkoraLazyImageView*>(&view)) {
            if (lazy->isLoading()) return false;
            // A fetcher is set but nothing has arrived and no image is shown: still on its way.
            if (lazy->cachedImageFetcher() && !lazy->imageLoaded() && !lazy->image()) return false;
        }
        for (const auto& sub : view.subviews())
            if (!allLoaded(*sub)) return false;
        return true;
    }
    bool picturesLoaded() {
        // Done only when no connection is open and every window's tree has its pictures.
        bool done = waitFor([] {
            if (foundation::UrlConnection::activeCount() != 0) return false;
            for (const auto& w : ui::Application::instance().windows())
                if (!allLoaded(*w)) return false;
            return true;
        });
        // Half a second and a layout let the arrived pictures be drawn before a snapshot; the
        // result is still that of the wait alone.
        loop().advance(0.5);
        if (window_) window_->layoutIfNeeded();
        return done;
    }
    void expectLooksLike(const std::string& name) {
        auto picture = ui::Snapshot::imageOfScreen();
        ASSERT_TRUE(picture);
        const std::string reference = std::string(VELKORA_TEST_DATA_DIR) + "/" + name + ".png";
        // With the variable set, the reference is written from this picture first, so the
        // comparison that follows passes and the file becomes the new reference.
        if (std::getenv("VELKORA_UPDATE_SNAPSHOTS")) {
            ASSERT_TRUE(picture->writePng(reference));
        }
        auto expected = ui::Image::fromFile(reference);
        ASSERT_TRUE(expected) << "missing reference " << reference;
        // The share of differing pixels, at the 48 given to shareOfPixelsDiffering, appears only
        // in the failure message; looksLike alone decides.
        EXPECT_TRUE(looksLike(*picture, *expected))
            << name << " differs in " << shareOfPixelsDiffering(*picture, *expected, 48) << " of its pixels";
    }
    // A pad idiom on a 768 by 1024 screen; TearDown brings back the phone.
    static void becomeTablet() {
        ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
        ui::Screen::main().setBounds({0, 0, 768, 1024});
    }
    // The main bundle's localized text for a key, for comparing against what a screen shows.
    static std::string text(const char* key) { return foundation::Bundle::main().localizedString(key); }

    // The signed-in user's id, set by startSignedIn.
    std::string me_;
    std::shared_ptr<RoomsContainer> container_;
    std::shared_ptr<ui::NavigationController> nav_;
    std::shared_ptr<ui::Window> window_;
};

} // namespace velkora::testing
