// A person's main journeys in velkora-demo --window, by clicks in the window as a person makes them, each
// checked where it lands: a sticker pack added from the chat's sticker keyboard and a sticker sent from it
// (the service holds the message), the quiz home's points and coins, the coin store's packs, and the
// leaderboard opened from the sidebar. The demo runs as the program is run: its device is the demo's own.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "live/LiveWindowFixture.h"

namespace velkora::testing {
namespace {

class LiveJourneysTest : public LiveWindowFixture {
protected:
    void SetUp() override {
        LiveWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        velkora::service::ServiceOptions options;
        options.welcomeNewUsers = true; // as the program gives it: the new user has chats to open
        service_ = std::make_unique<velkora::service::Service>(options);
        ASSERT_TRUE(service_->start());
        startDemo(*service_);
    }
    void TearDown() override {
        LiveWindowFixture::TearDown();
        if (service_) service_->stop();
    }
    // Views of a class on one look at the screen, left to right.
    std::vector<Listed> allOf(const std::string& cls) {
        std::vector<Listed> out;
        for (auto& l : look())
            if (l.cls == cls) out.push_back(l);
        std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.x < b.x; });
        return out;
    }
    // Taps the OK of the alert on show and waits until it has gone.
    void dismissAlert() {
        auto ok = waitFor(withText("OK", "Button"), 5);
        ASSERT_TRUE(ok) << onScreen();
        click(*ok);
        EXPECT_TRUE(waitFor([this](const Listed&) { return allOf("AlertView").empty(); }, 5)) << onScreen();
    }
    // The smiley that switches the chat's keyboard stands just after the message field, in the same bar.
    void clickKeyboardSwitchBeside(const Listed& field) {
        for (const Listed& b : allOf("Button"))
            if (b.x >= field.x + field.w - 1 && b.x <= field.x + field.w + 20 && b.y < field.y + field.h &&
                b.y + b.h > field.y) {
                clickAt(b.x + b.w / 2, b.y + b.h / 2);
                return;
            }
        ADD_FAILURE() << "no keyboard switch beside the message field\n" << onScreen();
    }
    std::unique_ptr<velkora::service::Service> service_;
};

TEST_F(LiveJourneysTest, AStickerPackAddedFromTheChatsStickerKeyboardShowsThereAndSendsASticker) {
    auto chat = openFromSidebar(
        "Messages", [](const Listed& l) { return l.text.find("Mira") != std::string::npos && l.cls == "Label"; });
    ASSERT_TRUE(chat) << demoProcess_.log() << onScreen();
    ASSERT_TRUE(clickUntil(*chat, [](const Listed& l) { return l.cls == "TextField"; })) << onScreen();
    // The smiley button beside the field switches to the sticker keyboard; its last tab opens the store.
    auto field = waitFor([](const Listed& l) { return l.cls == "TextField"; }, 10);
    ASSERT_TRUE(field);
    std::optional<Listed> tab;
    for (int attempt = 0; attempt < 5 && !tab; ++attempt) {
        clickKeyboardSwitchBeside(*field);
        tab = waitFor([](const Listed& l) { return l.cls == "VelkoraStickersKeyboardToolbarItemView"; }, 3);
    }
    ASSERT_TRUE(tab) << demoProcess_.log() << onScreen();
    auto tabs = allOf("VelkoraStickersKeyboardToolbarItemView");
    ASSERT_EQ(tabs.size(), 2u) << "a new user has the recent tab and the store's";
    auto free = clickUntil(tabs.back(), withText("Free"));
    ASSERT_TRUE(free) << demoProcess_.log() << onScreen();
    ASSERT_TRUE(clickUntil(*free, withText("Installed"))) << demoProcess_.log() << onScreen();

    // Back in the chat, the keyboard shows the pack's tab and its stickers; a sticker tapped is sent.
    auto back = waitFor(withText("Back", "Button"), 10);
    ASSERT_TRUE(back);
    click(*back);
    ASSERT_TRUE(waitFor([](const Listed& l) { return l.cls == "TextField"; }, 10)) << onScreen();
    pause(1);
    auto isSticker = [](const Listed& l) { return l.cls == "VelkoraKeyboardStickerView"; };
    if (!waitFor(isSticker, 3)) {
        // The keyboard is opened again from its button when the chat did not bring it back.
        field = waitFor([](const Listed& l) { return l.cls == "TextField"; }, 10);
        ASSERT_TRUE(field);
        clickKeyboardSwitchBeside(*field);
    }
    ASSERT_TRUE(waitFor(isSticker, 15)) << demoProcess_.log() << onScreen();
    EXPECT_EQ(allOf("VelkoraStickersKeyboardToolbarItemView").size(), 3u);
    EXPECT_EQ(demoProcess_.log().find("No pack for pack Id"), std::string::npos);
    auto sticker = allOf("VelkoraKeyboardStickerView");
    ASSERT_FALSE(sticker.empty());
    auto sent = [&] {
        for (auto& m : service_->messagesTo(velkora::service::Service::kDemoAppId, "u-mira"))
            if (m.text.find("/pictures/stickers/") != std::string::npos) return true;
        return false;
    };
    click(sticker.front());
    for (auto deadline = Clock::now() + std::chrono::seconds(30); !sent() && Clock::now() < deadline;)
        pause(0.2);
    EXPECT_TRUE(sent()) << demoProcess_.log() << onScreen();
}

TEST_F(LiveJourneysTest, TheQuizHomeShowsPointsAndCoinsAndItsCoinStoreShowsThePacks) {
    auto coinsTitle = openFromSidebar("Quiz", withText("Coins", "Label"));
    ASSERT_TRUE(coinsTitle) << demoProcess_.log() << onScreen();
    // Each panel's number stands over its title.
    auto numberOver = [&](const std::string& title) -> std::string {
        auto seen = look();
        auto t = std::find_if(seen.begin(), seen.end(), [&](const Listed& l) { return l.text == title; });
        if (t == seen.end()) return "(no title)";
        for (auto& l : seen)
            if (l.cls == "Label" && &l != &*t && std::abs(l.x - t->x) < 2 && l.y < t->y && l.y > t->y - 60)
                return l.text;
        return "(no number)";
    };
    EXPECT_EQ(numberOver("Total points"), "0") << onScreen();
    EXPECT_EQ(numberOver("Coins"), "0") << onScreen();

    auto buy = waitFor(withText("Buy coins"), 10);
    ASSERT_TRUE(buy);
    auto pack = clickUntil(*buy, withText("100 Coins"));
    ASSERT_TRUE(pack) << "the coin store shows no packs\n" << demoProcess_.log() << onScreen();
    EXPECT_TRUE(waitFor(withText("1,000 Coins"), 5));
}

TEST_F(LiveJourneysTest, TheLeaderboardFromTheSidebarRanksThePlayersOfEachPeriodOrSaysWhyItIsEmpty) {
    auto today = openFromSidebar("Leaderboard", withText("Today", "Button"));
    ASSERT_TRUE(today) << demoProcess_.log() << onScreen();
    // Nobody has played today: the screen says so.
    EXPECT_TRUE(waitFor([](const Listed& l) { return l.text.find("No scores") != std::string::npos; }, 10))
        << onScreen();
    auto allTime = waitFor(withText("All time", "Button"), 5);
    ASSERT_TRUE(allTime);
    auto mira = clickUntil(*allTime, withText("Mira O."));
    ASSERT_TRUE(mira) << demoProcess_.log() << onScreen();
    EXPECT_TRUE(waitFor(withText("420"), 5)) << onScreen();
}

TEST_F(LiveJourneysTest, TheHostsOwnShopRowIsAnsweredByTheHost) {
    auto answer = openFromSidebar("Shop", withText("The host's shop"));
    ASSERT_TRUE(answer) << demoProcess_.log() << onScreen();
}

// Links the kit hands to the phone (the store's review page) leave the app on a phone; the demo device has
// no store or browser, and says where the person would be instead. The host names its Facebook
// application, so the device's Facebook account connects and shares from the feedback menu.
TEST_F(LiveJourneysTest, RateUsSaysWhereThePhoneWouldGoAndFacebookConnectsAndShares) {
    auto rate = openFromSidebar("Feedback", withText("Rate Us", "Label"));
    ASSERT_TRUE(rate) << demoProcess_.log() << onScreen();
    auto store = clickUntil(*rate, withText("Opening the App Store", "AlertView"));
    ASSERT_TRUE(store) << demoProcess_.log() << onScreen();
    EXPECT_NE(demoProcess_.log().find("write-review"), std::string::npos);
    dismissAlert();

    // The device's Facebook account connects from the row's button, which then goes; the row shares.
    auto connects = [this] {
        size_t n = 0;
        for (auto& l : look())
            if (l.cls == "Label" && l.text == "Connect") ++n;
        return n;
    };
    ASSERT_EQ(connects(), 2u) << onScreen();
    auto facebook = waitFor(withText("Share on Facebook", "Label"), 5);
    ASSERT_TRUE(facebook);
    std::optional<Listed> connect;
    for (auto& l : look())
        if (l.text == "Connect" && std::abs((l.y + l.h / 2) - (facebook->y + 20)) < 30) connect = l;
    ASSERT_TRUE(connect) << onScreen();
    click(*connect);
    for (auto deadline = Clock::now() + std::chrono::seconds(20); connects() != 1 && Clock::now() < deadline;)
        pause(0.3);
    ASSERT_EQ(connects(), 1u) << demoProcess_.log() << onScreen();
    auto timeline = clickUntil(*facebook, withText("Your timeline", "Label"));
    ASSERT_TRUE(timeline) << demoProcess_.log() << onScreen();
    auto share = waitFor(withText("Share", "Button"), 5);
    ASSERT_TRUE(share);
    click(*share);
    auto posted = [&] { return !service_->selectRows("SELECT id FROM graph_posts", {}).empty(); };
    for (auto deadline = Clock::now() + std::chrono::seconds(20); !posted() && Clock::now() < deadline;)
        pause(0.3);
    EXPECT_TRUE(posted()) << demoProcess_.log() << onScreen();
}

// The device turned by the window's key (F7 anticlockwise, F8 clockwise, as a host turns it with
// VelkoraDevice::setOrientation): the window takes the turned size, and the screen on show keeps taking the
// person's taps and drags, whichever way it is held.
class LiveTurningTest : public LiveJourneysTest {
protected:
    // The host's own screen covers the kit when its label lies on the screen.
    bool hostCoversTheKit() {
        for (auto& l : look())
            if (l.text == "The host's own screen" && l.x >= 0 && l.x < kScreenWidth && l.y >= 0 && l.y < kScreenHeight)
                return true;
        return false;
    }
};

TEST_F(LiveTurningTest, AChatTurnedWithTheKeyboardUpAndAPaneOpenStillTakesTheNextTapAndDrag) {
    auto chat = openFromSidebar(
        "Messages", [](const Listed& l) { return l.text.find("Mira") != std::string::npos && l.cls == "Label"; });
    ASSERT_TRUE(chat) << demoProcess_.log() << onScreen();
    auto field = clickUntil(*chat, [](const Listed& l) { return l.cls == "TextField"; });
    ASSERT_TRUE(field) << onScreen();
    // The keyboard up, then the sticker pane in its place from the smiley beside the field.
    click(*field);
    pause(1);
    // The bar rose with the keyboard: its smiley is found where it stands now.
    field = waitFor([](const Listed& l) { return l.cls == "TextField"; }, 10);
    ASSERT_TRUE(field) << onScreen();
    std::optional<Listed> tab;
    for (int attempt = 0; attempt < 5 && !tab; ++attempt) {
        clickKeyboardSwitchBeside(*field);
        tab = waitFor([](const Listed& l) { return l.cls == "VelkoraStickersKeyboardToolbarItemView"; }, 3);
    }
    ASSERT_TRUE(tab) << demoProcess_.log() << onScreen();

    ASSERT_EQ(turnDevice(false), 3) << demoProcess_.log();
    EXPECT_TRUE(windowBecomes(int(kScreenHeight), int(kScreenWidth))) << "the window did not turn";
    pause(1);
    // The bar stands on the screen, and the next tap on the field reaches it: the pane or the keys come up.
    field = waitFor([](const Listed& l) { return l.cls == "TextField"; }, 10);
    ASSERT_TRUE(field) << onScreen();
    ASSERT_GE(field->x, 0) << "the bar is lifted off the screen\n" << onScreen();
    ASSERT_LE(field->x + field->w, kScreenWidth) << "the bar is lifted off the screen\n" << onScreen();
    click(*field);
    auto typingShows = [](const Listed& l) {
        return l.cls.rfind("VelkoraStickersKeyboard", 0) == 0 || l.cls == "VelkoraKeyboardStickerView" ||
               (l.cls == "Button" && l.text == "q");
    };
    ASSERT_TRUE(waitFor(typingShows, 10)) << demoProcess_.log() << onScreen();

    // A drag across what the person sees goes to the chat, never slides the host back over it.
    dragOnScreen(kScreenWidth / 2, 40, kScreenWidth / 2, 400);
    pause(1);
    EXPECT_FALSE(hostCoversTheKit()) << onScreen();
    EXPECT_TRUE(waitFor([](const Listed& l) { return l.cls == "TextField"; }, 5)) << onScreen();

    // Back upright, the window is as it was and the chat still answers.
    ASSERT_EQ(turnDevice(true), 1) << demoProcess_.log();
    EXPECT_TRUE(windowBecomes(int(kScreenWidth), int(kScreenHeight))) << "the window did not turn back";
    pause(1);
    field = waitFor([](const Listed& l) { return l.cls == "TextField"; }, 10);
    ASSERT_TRUE(field) << onScreen();
    EXPECT_LE(field->y + field->h, kScreenHeight) << onScreen();
    EXPECT_FALSE(hostCoversTheKit()) << onScreen();
}

TEST_F(LiveTurningTest, AScreenFromTheSidebarTurnedEachWayKeepsItsTapsAndDrags) {
    auto today = openFromSidebar("Leaderboard", withText("Today", "Button"));
    ASSERT_TRUE(today) << demoProcess_.log() << onScreen();

    ASSERT_EQ(turnDevice(true), 4) << demoProcess_.log();
    EXPECT_TRUE(windowBecomes(int(kScreenHeight), int(kScreenWidth))) << "the window did not turn";
    pause(1);
    // Turned, a tap on the screen's tab reaches it.
    auto allTime = waitFor(withText("All time", "Button"), 5);
    ASSERT_TRUE(allTime) << onScreen();
    ASSERT_TRUE(clickUntil(*allTime, withText("Mira O."))) << demoProcess_.log() << onScreen();

    ASSERT_EQ(turnDevice(false), 1) << demoProcess_.log();
    EXPECT_TRUE(windowBecomes(int(kScreenWidth), int(kScreenHeight))) << "the window did not turn back";
    pause(1);
    // Upright again: a sideways drag over the screen leaves it in place, and a tap on its right part
    // (where the host's strip took it before) reaches it.
    dragOnScreen(200, 300, 60, 300);
    pause(1);
    EXPECT_FALSE(hostCoversTheKit()) << onScreen();
    today = waitFor(withText("Today", "Button"), 5);
    ASSERT_TRUE(today) << onScreen();
    allTime = waitFor(withText("All time", "Button"), 5);
    ASSERT_TRUE(allTime) << onScreen();
    EXPECT_FALSE(hostCoversTheKit()) << onScreen();
    click(*today);
    EXPECT_TRUE(waitFor([](const Listed& l) { return l.text.find("No scores") != std::string::npos; }, 10))
        << onScreen();
    EXPECT_FALSE(hostCoversTheKit()) << onScreen();
}

} // namespace
} // namespace velkora::testing
