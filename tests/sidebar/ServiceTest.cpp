// The sidebar against velkora-service over loopback HTTPS: badges and banners from a message a seeded
// user writes, the header's photo as the service serves it, the account actions and their failures, and
// the promoted applications asked for after the sidebar closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "SidebarFixture.h"
#include "ads/VelkoraAdsScreens.h"
#include "ads/VelkoraPanelViewAppDealsCell.h"
#include "ads/VelkoraSuggestedAppDealView.h"
#include "ads/VelkoraSuggestedAppDealsScrollView.h"
#include "conversations/VelkoraChatScreens.h"
#include "people/VelkoraAccountScreens.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "session/VelkoraChatsRepository.h"
#include "shell/ShellServiceFixture.h"
#include "shell/VelkoraActivationView.h"
#include "shell/VelkoraChatPartnerScreen.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraMessageNotificationView.h"
#include "shell/VelkoraPanelViewCell.h"
#include "shell/VelkoraWidgetClasses.h"
#include "shell/WidgetSnapshot.h"
#include "support/PopupDriver.h"
#include "support/Taps.h"
#include "velkora/Velkora.h"
#include "velkora/VelkoraAds.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

class SidebarServiceTest : public SidebarFixture {
protected:
    void SetUp() override {
        SidebarFixture::SetUp();
        // The configuration the kit starts with; each test starts it, as a new user or as one it names.
        serve(rows());
        signin = std::make_unique<Recorder>(std::initializer_list<const char*>{
            "VelkoraUserSigninChanged", "VelkoraBadgeNumberChangedNotification", "VelkoraNotificationWasActivated"});
    }
    void TearDown() override {
        signin.reset();
        SidebarFixture::TearDown();
    }
    static std::vector<Row> rows() {
        return {{"feed", "Activity", false, "VelImg_feed"},
                {"inbox", "Messages", false, "VelImg_inbox"},
                {"apps", "More Apps", false, "VelImg_apps"}};
    }
    // Three promoted applications with the service's seeded icons, their cards wider together than the
    // sidebar.
    // As the service describes a promotion: category, maker, stars and price with the name and icon.
    void addThreeAppDeals() {
        struct Deal {
            const char *id, *name, *category, *developer, *price;
            bool free;
            double rating;
        };
        for (const Deal& d : {Deal{"starboard", "Starboard Sailing", "Sports", "Tidewater Games", "Free", true, 4.5},
                              Deal{"pixelgarden", "Pixel Garden", "Simulation", "Small Plot Studio", "$0.99", false, 4.0},
                              Deal{"cometcourier", "Comet Courier", "Arcade", "Orbit Lane", "$1.99", false, 3.5}}) {
            svc.addAppDeal(kApp, nlohmann::json{{"name", d.name},
                                                {"icon", svc.baseUrl() + "/pictures/deals/" + d.id + ".png"},
                                                {"url", std::string("https://apps.example/") + d.id},
                                                {"category", d.category},
                                                {"developer", d.developer},
                                                {"price", d.price},
                                                {"isFree", d.free},
                                                {"rating", d.rating}}
                                     .dump());
        }
    }
    std::shared_ptr<VelkoraPanelViewAppDealsCell> dealsCell() {
        auto& table = *panel().commandsTable();
        table.layoutIfNeeded();
        const auto ids = rowIds();
        auto at = std::find(ids.begin(), ids.end(), "apps");
        if (at == ids.end()) return nullptr;
        return std::dynamic_pointer_cast<VelkoraPanelViewAppDealsCell>(
            table.cellForRowAtIndexPath(ui::IndexPath::of(int(at - ids.begin()), 0)));
    }
    // Until every card of the promoted applications' row shows its icon.
    bool dealIconsShown() {
        auto cell = dealsCell();
        if (!cell || !cell->appDealsScrollView()) return false;
        return waitFor([&] {
            for (auto& card : cell->appDealsScrollView()->dealViews()) {
                auto icon = card->dealView() ? card->dealView()->image() : nullptr;
                if (!icon || icon == ui::Image::named("VelImg_AppsDealPreload.png")) return false;
            }
            return !cell->appDealsScrollView()->dealViews().empty();
        });
    }
    std::unique_ptr<Recorder> signin;
};

TEST_F(SidebarServiceTest, AMessageFromASeededUserSetsTheInboxBadgeAndShowsTheBanner) {
    serve(rows(), {{"actionOnIncomingMessage", 1}});
    install();
    // The inbox's list first; the message then comes with a poll.
    ASSERT_TRUE(waitFor([] { return VelkoraChatsRepository::instance().didFinishLoading(); }) && settle());
    auto button = VelkoraActivationView::create();
    service::UserFields dana;
    dana.firstName = "Dana";
    dana.lastName = "Whitfield";
    auto other = svc.createUser(kApp, dana);
    svc.sendMessage(kApp, other, myId(), "See you at eight?");
    VelkoraServerApi::updateNow();
    auto& inbox = *panel().commands()[1];
    ASSERT_TRUE(waitFor([&] { return inbox.badgeNumber() == 1; }));
    ASSERT_TRUE(settle());
    auto cell = std::dynamic_pointer_cast<VelkoraPanelViewCell>(
        panel().cellForRowAtIndexPath(*panel().commandsTable(), ui::IndexPath::of(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->badgeLabel()->text(), "1");
    EXPECT_EQ(cell->badgeImage()->image(), ui::Image::named("VelImg_DashboardBadge2.png"));
    // White digits on the blue disc, as on the red one.
    EXPECT_EQ(cell->badgeLabel()->textColor(), ui::Color::whiteColor());
    auto inboxPosted = std::count_if(signin->seen.begin(), signin->seen.end(), [](auto& n) {
        return n.name == "VelkoraBadgeNumberChangedNotification" && n.userInfo["tabId"].int32Or(-1) == 1 &&
               n.userInfo["tabName"].textOr("") == "inbox";
    });
    EXPECT_GE(inboxPosted, 1);
    EXPECT_FALSE(button->badgeLeftView()->isHidden());
    EXPECT_EQ(button->badgeNumberLabel()->text(), "1");

    // The banner names the sender and the message.
    std::shared_ptr<VelkoraMessageNotificationView> banner;
    for (auto& w : ui::Application::instance().windows())
        for (auto& v : w->subviews())
            if (auto b = std::dynamic_pointer_cast<VelkoraMessageNotificationView>(v)) banner = b;
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->nameLabel()->text(), "Dana W.");
    EXPECT_EQ(banner->messageLabel()->text(), "See you at eight?");

    // A poll that brings nothing leaves the badge alone.
    size_t posts = signin->count("VelkoraBadgeNumberChangedNotification");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", 3));
    EXPECT_EQ(inbox.badgeNumber(), 1);
    EXPECT_EQ(signin->count("VelkoraBadgeNumberChangedNotification"), posts);
}

// The host switches the promoted applications off before it starts the kit: the switch holds once the kit
// has started, so the menu has no More Apps row and no card is counted as seen.
TEST_F(SidebarServiceTest, PromotedApplicationsSwitchedOffBeforeTheStartStayOff) {
    addThreeAppDeals();
    VelkoraAds::disableSideBarAds(true);
    install();
    ASSERT_TRUE(waitFor([] { return VelkoraAppDealsRepository::instance().appDeals().size() == 3; }) && settle());
    Velkora::openSidebar();
    loop().advance(1);
    ASSERT_TRUE(settle());
    const auto ids = rowIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "apps"), 0) << "the More Apps row shows though switched off";
    size_t impressions = 0;
    for (const auto& line : svc.events(kApp)) impressions += line.rfind("adImpress|", 0) == 0;
    EXPECT_EQ(impressions, 0u);
    VelkoraAds::disableSideBarAds(false);
}

// Switching the promoted applications off rebuilds the rows; the rebuilt rows read their badges again, so
// the inbox row, the sidebar's total and the button still agree with the inbox.
TEST_F(SidebarServiceTest, RowsRebuiltWhenThePromotedApplicationsGoKeepTheirBadges) {
    install();
    ASSERT_TRUE(waitFor([] { return VelkoraChatsRepository::instance().didFinishLoading(); }) && settle());
    auto button = VelkoraActivationView::create();
    service::UserFields dana;
    dana.firstName = "Dana";
    auto other = svc.createUser(kApp, dana);
    svc.sendMessage(kApp, other, myId(), "See you at eight?");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitFor([&] { return panel().commands()[1]->badgeNumber() == 1; }) && settle());
    ASSERT_EQ(button->badgeNumberLabel()->text(), "1");

    VelkoraAds::disableSideBarAds(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(VelkoraChatsRepository::instance().numNewMessageThreads(), 1);
    const auto ids = rowIds();
    const auto at = std::find(ids.begin(), ids.end(), "inbox");
    ASSERT_NE(at, ids.end());
    auto cell = std::dynamic_pointer_cast<VelkoraPanelViewCell>(
        panel().cellForRowAtIndexPath(*panel().commandsTable(), ui::IndexPath::of(int(at - ids.begin()), 0)));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->badgeLabel()->isHidden());
    EXPECT_EQ(cell->badgeLabel()->text(), "1");
    EXPECT_EQ(sidebar->getTotalBadges(), 1);
    EXPECT_EQ(Velkora::getFeatureBadgeNumber(1), 1);
    EXPECT_EQ(button->badgeNumberLabel()->text(), "1");
}

// Two polls out at once with one cursor (the host's updateNow while the timer's poll is out) both bring the
// same message: the notification's observers and the inbox hear of it once.
TEST_F(SidebarServiceTest, TwoPollsOutWithOneCursorHandTheirMessageOnOnce) {
    install();
    ASSERT_TRUE(waitFor([] { return VelkoraChatsRepository::instance().didFinishLoading(); }) && settle());
    service::UserFields dana;
    dana.firstName = "Dana";
    auto other = svc.createUser(kApp, dana);
    svc.sendMessage(kApp, other, myId(), "Twice?");
    Recorder polls{"VelkoraNewMessagesNotification"};
    const size_t before = count("update");
    VelkoraServerApi::updateNow();
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", before + 2));
    ASSERT_TRUE(settle());
    size_t heard = 0;
    for (const auto& n : polls.seen)
        if (const auto* list = n.userInfo["messages"].asArray())
            for (const auto& m : *list)
                if (auto message = m.asObject<VelkoraMessageInternal>(); message && message->message() == "Twice?")
                    ++heard;
    EXPECT_EQ(heard, 1u);
    EXPECT_EQ(VelkoraChatsRepository::instance().numNewMessageThreads(), 1);
}

TEST_F(SidebarServiceTest, TheHeaderShowsThePhotoTheServiceServes) {
    auto bytes = ui::Image::named("VelImg_ContactsIcon")->pngData();
    auto url = svc.addPicture("dana.png", std::string(bytes.begin(), bytes.end()), "image/png");
    auto dana = named("Dana", "Whitfield", "Lisbon");
    dana.photoUrl = url;
    startAs(dana);
    install();
    ASSERT_TRUE(
        waitFor([&] { return panel().userImage()->image() != ui::Image::named("VelImg_UserThumbMediumNon.png"); }));
    EXPECT_GE(count("/pictures/dana.png"), 1u);
    sidebar->openPanel();
    loop().advance(1);
    expectMatchesReference(screenshot(), "header_named_photo");

    // An anonymous user gets the invitation with the two buttons.
    serve(rows(), {{"emailSignUpEnabled", true}});
    panel().updateWithVelkoraUser(user("anon", "", ""));
    loop().advance(1);
    // The two "Connect" buttons each carry their own network's mark.
    const auto facebookMark = panel().facebookConnectButton()->currentImage();
    const auto twitterMark = panel().twitterConnectButton()->currentImage();
    ASSERT_TRUE(facebookMark && twitterMark);
    EXPECT_NE(facebookMark->pngData(), twitterMark->pngData());
    expectMatchesReference(screenshot(), "header_anonymous_signup");
}

TEST_F(SidebarServiceTest, SigningOutOfTheEmailAccountAsksFirstAndStartsOverAsTheDevice) {
    // Someone signed in with an e-mail account: the header behind the question shows them, not the
    // invitation to sign in; the promoted applications' cards sit whole above the footer.
    registerAdsScreens();
    addThreeAppDeals();
    serve({{"feed", "Activity"}, {"inbox", "Messages"}, {"blog", "Chat Rooms"}, {"quiz", "Quiz"}, {"apps", "More Apps"}},
          {{"showPoweredBy", true}});
    startAs(named("Dana", "Whitfield", "Lisbon"));
    record().setEmailId(std::string("dana@example.com"));
    record().setUserInfoSource(3);
    record().setFbId(44);
    std::string before = myId();
    install();
    ASSERT_TRUE(waitFor([&] { return rowIds().size() == 5; }) && settle());
    sidebar->openPanel();
    loop().advance(1);
    ASSERT_TRUE(dealIconsShown());
    ASSERT_TRUE(panel().listEdgeFade());
    EXPECT_TRUE(panel().listEdgeFade()->isHidden()) << "the whole list fits";
    auto& table = *panel().commandsTable();
    const double dealsBottom =
        table.convertPointToView({0, table.rectForRowAtIndexPath(ui::IndexPath::of(4, 0)).maxY()}, nullptr).y;
    EXPECT_LE(dealsBottom, sidebar->poweredByView()->convertPointToView({0, 0}, nullptr).y);

    // Cancel sends nothing.
    sidebar->emailSignoutClickedInView(panel().sharedView().get());
    ASSERT_TRUE(popup());
    ASSERT_TRUE(leavePopup(PopupExit::Cancel));
    EXPECT_FALSE(popup());
    EXPECT_FALSE(sidebar->activityIndicator() && sidebar->activityIndicator()->isAnimating());
    loop().advance(1);
    EXPECT_EQ(count("signOut"), 0u);

    sidebar->emailSignoutClickedInView(panel().sharedView().get());
    auto shown = popup();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->titleLabel()->text(), "Sign Out");
    EXPECT_EQ(shown->messageLable()->text(), "Do you want to sign out of your e\u2011mail account?");
    EXPECT_EQ(panel().nameLabel()->text().rfind("Dana", 0), 0u) << panel().nameLabel()->text();
    expectMatchesReference(screenshot(), "signout_confirmation");
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    EXPECT_TRUE(sidebar->activityIndicator()->isAnimating());
    ASSERT_TRUE(waitFor([&] { return signin->count("VelkoraUserSigninChanged") == 1; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("signOut"), 1u);
    auto* changed = signin->last("VelkoraUserSigninChanged");
    EXPECT_EQ(changed->userInfo["socialService"].textOr(""), "Email");
    EXPECT_EQ(changed->userInfo["loginState"].int32Or(-1), 0);
    EXPECT_FALSE(changed->userInfo.get("accountIdentifier"));
    EXPECT_EQ(changed->userInfo["userId"].textOr(""), *record().deviceId());
    // Back to the menu.
    loop().advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_DOUBLE_EQ(hostOffset(), 270);
    // Identities cleared, and saved: the record read back from its file says so.
    VelkoraAgentInternal::resetForTests();
    VelkoraAgentInternal::instance().initUserInfo(kApp);
    EXPECT_EQ(record().emailId().value_or(""), "");
    EXPECT_EQ(record().fbId(), 0);
    EXPECT_EQ(record().userInfoSource(), 0);
}

// A menu longer than the phone's screen: the promoted applications after the last row run on under the
// footer and fade out above it instead of being cut mid-card; the person drags the list up and sees the
// cards whole above the footer, the fade gone with nothing left below.
TEST_F(SidebarServiceTest, RowsBelowTheFooterFadeOutAndADragShowsThemWholeAboveIt) {
    registerAdsScreens();
    addThreeAppDeals();
    serve({{"feed", "Activity"},
           {"inbox", "Messages"},
           {"blog", "Chat Rooms"},
           {"quiz", "Quiz"},
           {"leaderboard", "Leaderboard"},
           {"invite", "Invite Friends"},
           {"feedback", "Feedback"},
           {"apps", "More Apps"}},
          {{"showPoweredBy", true}});
    startAs(named("Dana", "Whitfield", "Lisbon"));
    install();
    ASSERT_TRUE(waitFor([&] { return !rowIds().empty() && rowIds().back() == "apps"; }) && settle())
        << ::testing::PrintToString(rowIds());
    sidebar->openPanel();
    loop().advance(1);
    ASSERT_TRUE(dealIconsShown());
    auto& table = *panel().commandsTable();
    const auto deals = ui::IndexPath::of(int(rowIds().size()) - 1, 0);
    auto bottomOfDealsOnScreen = [&] {
        const ui::Rect row = table.rectForRowAtIndexPath(deals);
        return table.convertPointToView({0, row.maxY()}, nullptr).y;
    };
    auto footerTop = [&] { return sidebar->poweredByView()->convertPointToView({0, 0}, nullptr).y; };
    ASSERT_TRUE(sidebar->poweredByView() && !sidebar->poweredByView()->isHidden());
    ASSERT_GT(bottomOfDealsOnScreen(), footerTop()) << "the list is meant to be longer than the screen";
    auto fade = panel().listEdgeFade();
    ASSERT_TRUE(fade);
    EXPECT_FALSE(fade->isHidden());
    EXPECT_DOUBLE_EQ(fade->convertPointToView({0, fade->bounds().height()}, nullptr).y, footerTop());
    EXPECT_GE(fade->frame().height(), 20);
    expectMatchesReference(screenshot(), "menu_longer_than_the_screen");

    // The person drags the list up from its lower half.
    auto* window = table.window();
    ASSERT_TRUE(window);
    ui::TouchDriver finger(std::static_pointer_cast<ui::Window>(window->shared_from_this()));
    const ui::Point from = table.convertPointToView({135, table.bounds().height() * 0.8}, nullptr);
    finger.drag(from, {from.x, from.y - 260}, 12, 0.6);
    loop().advance(3);
    EXPECT_LE(bottomOfDealsOnScreen(), footerTop() + 0.5);
    EXPECT_TRUE(fade->isHidden()) << "nothing lies below the list's end";
    // Each card whole: its category, stars and price shown above the footer, as in the row anywhere else.
    auto cell = dealsCell();
    ASSERT_TRUE(cell && cell->appDealsScrollView());
    ASSERT_EQ(cell->appDealsScrollView()->dealViews().size(), 3u);
    for (auto& card : cell->appDealsScrollView()->dealViews()) {
        SCOPED_TRACE(card->appName()->text());
        ASSERT_TRUE(card->appCategory() && card->appPrice() && !card->appRatingStars().empty());
        EXPECT_FALSE(card->appCategory()->text().empty());
        EXPECT_FALSE(card->appPrice()->text().empty());
        for (const ui::View* v : {static_cast<const ui::View*>(card->appCategory().get()),
                                  static_cast<const ui::View*>(card->appPrice().get()),
                                  static_cast<const ui::View*>(card->appRatingStars().back().get())}) {
            EXPECT_FALSE(v->isHidden());
            EXPECT_LE(v->convertPointToView({0, v->bounds().height()}, nullptr).y, footerTop() + 0.5);
        }
    }
    expectMatchesReference(screenshot(), "menu_longer_than_the_screen_scrolled");
}

TEST_F(SidebarServiceTest, SigningOutOfFacebookWithAnEmailIdentityOnlyDisconnectsFacebook) {
    auto dana = named("Dana", "Whitfield");
    dana.facebookId = 44;
    startAs(dana);
    record().setEmailId(std::string("dana@example.com"));
    record().setFbId(44);
    record().setUserInfoSource(1);
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    ASSERT_EQ(me->facebookId(), 44);
    std::string before = myId();
    install();
    sidebar->fbSignoutClickedInView(nullptr);
    ASSERT_TRUE(popup());
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    ASSERT_TRUE(waitFor([&] { return signin->count("VelkoraUserSigninChanged") == 1; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("signOut"), 0u);
    auto requests = svc.requestsFor("disconnectSocial");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(param(requests[0], "method"), "2");
    EXPECT_EQ(myId(), before);
    EXPECT_EQ(record().fbId(), 0);
    EXPECT_EQ(me->facebookId(), 0);
    auto* changed = signin->last("VelkoraUserSigninChanged");
    EXPECT_EQ(changed->userInfo["socialService"].textOr(""), "Facebook");
    EXPECT_EQ(changed->userInfo["loginState"].int32Or(-1), 0);
}

TEST_F(SidebarServiceTest, ASignOutAnsweredAfterThePersonClosedTheSidebarLeavesItClosed) {
    startAs(named("Dana", "Whitfield"));
    record().setEmailId(std::string("dana@example.com"));
    record().setUserInfoSource(3);
    install();
    registerAccountScreens();
    sidebar->openPanel();
    loop().advance(1);
    // The settings screen the header opens, its sign-outs carried out by the sidebar.
    auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(
        VelkoraScreenRegistry::instance().makeScreen("settings"));
    ASSERT_TRUE(settings);
    settings->setFeatureTabDelegate(sidebar);
    nav->pushViewController(settings, false);
    window->layoutIfNeeded();
    loop().advance(1);
    svc.addFault({"signOut", service::Fault::Kind::Delay, "", 500, 1.5});
    tapView(*settings->emailSignOutButton());
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    settings.reset();
    const size_t activations = signin->count("VelkoraNotificationWasActivated");
    sidebar->closePanel();
    loop().advance(1);
    ASSERT_DOUBLE_EQ(hostOffset(), 0);
    ASSERT_TRUE(waitFor([&] { return signin->count("VelkoraUserSigninChanged") == 1; }));
    ASSERT_TRUE(settle());
    loop().advance(1);
    EXPECT_EQ(record().userInfoSource(), 0);
    EXPECT_FALSE(record().isEmailConnected());
    EXPECT_DOUBLE_EQ(hostOffset(), 0) << "the sidebar stays closed";
    EXPECT_FALSE(gestures->menuVisible());
    EXPECT_EQ(signin->count("VelkoraNotificationWasActivated"), activations);
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "the signed-out account's screens are let go";
    // Opened again by the person, it shows the menu's root.
    sidebar->openPanel();
    loop().advance(1);
    EXPECT_DOUBLE_EQ(hostOffset(), 270);
}

TEST_F(SidebarServiceTest, AFailedSignOutOnlyStopsTheSpinner) {
    install();
    for (auto kind : {service::Fault::Kind::ErrorCode, service::Fault::Kind::Drop}) {
        SCOPED_TRACE(int(kind));
        record().setEmailId(std::string("dana@example.com"));
        record().setUserInfoSource(3);
        std::string before = myId();
        service::Fault fault;
        fault.command = "signOut";
        fault.kind = kind;
        fault.value = "INTERNAL_ERROR";
        fault.times = -1;
        svc.addFault(fault);
        sidebar->emailSignoutClickedInView(panel().sharedView().get());
        ASSERT_TRUE(popup());
        ASSERT_TRUE(leavePopup(PopupExit::Ok));
        // A dropped connection is tried again on the clock before the failure comes.
        auto stopped = [&] { return !sidebar->activityIndicator()->isAnimating(); };
        for (int i = 0; i < 40 && !stopped(); ++i) {
            loop().runUntil(stopped, 0.5);
            if (!stopped()) loop().advance(2);
        }
        ASSERT_TRUE(stopped());
        ASSERT_TRUE(settle());
        EXPECT_EQ(myId(), before);
        EXPECT_EQ(record().emailId().value_or(""), "dana@example.com");
        EXPECT_EQ(signin->count("VelkoraUserSigninChanged"), 0u);
        svc.clearFaults();
    }
}

TEST_F(SidebarServiceTest, ClosingTwiceWithinAMinuteAsksForThePromotedApplicationsOnce) {
    svc.addAppDeal(kApp, R"({"name":"Puzzle Port","appStoreId":"123"})");
    install();
    for (int i = 0; i < 2; ++i) {
        sidebar->openPanel();
        loop().advance(1);
        sidebar->closePanel();
        loop().advance(1);
        ASSERT_TRUE(waitFor([&] { return count("getApps") >= 1; }) && settle());
        loop().advance(10);
    }
    EXPECT_EQ(count("getApps"), 1u);
    loop().advance(60);
    sidebar->openPanel();
    loop().advance(1);
    sidebar->closePanel();
    loop().advance(1);
    ASSERT_TRUE(waitFor([&] { return count("getApps") >= 2; }) && settle());
}

TEST_F(SidebarServiceTest, ThePrivateModeSwitchIsSavedAtOnce) {
    install();
    sidebar->privateModeSwitchedValue(false);
    VelkoraAgentInternal::resetForTests();
    VelkoraAgentInternal::instance().initUserInfo(kApp);
    EXPECT_TRUE(record().isPrivateMode());
}

} // namespace
} // namespace velkora::testing

namespace velkora::testing {
namespace {

TEST_F(SidebarServiceTest, TheMenuFollowsTheFeatureListTheServiceSends) {
    // The kit asks for the configuration again as it does on the return from background.
    serve({{"inbox", "Mail", false, "VelImg_inbox"},
           {"login", "Login", false, "VelImg_login"},
           {"shop", "Store", true, "ShopIcon"},
           {"feed", "News", false, "VelImg_feed"}});
    install();
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"inbox", "shop", "feed"}));
    EXPECT_EQ(panel().inboxCommandIdx(), 0);
    EXPECT_EQ(panel().feedCommandIdx(), 2);
    EXPECT_EQ(panel().commands()[1]->title(), "Store");
    EXPECT_TRUE(panel().commands()[1]->icon());
    EXPECT_TRUE(logged("Velkora - Unknown internal feature: login, Login"));
}

} // namespace
} // namespace velkora::testing

namespace velkora::testing {
namespace {

// The one-to-one chat on top of the sidebar's stack answers its partner: the partner's messages bring no
// banner, another user's do.
TEST_F(SidebarServiceTest, NoBannerFromThePartnerOfTheChatOnTop) {
    serve(rows(), {{"actionOnIncomingMessage", 1}});
    install();
    ASSERT_TRUE(waitFor([] { return VelkoraChatsRepository::instance().didFinishLoading(); }) && settle());
    registerChatScreens();
    std::string dana = svc.createUser(kApp, named("Dana", "Whitfield"));
    std::string ari = svc.createUser(kApp, named("Ari", "Kem"));
    auto chat = VelkoraScreenRegistry::instance().makeScreen("chat", foundation::Value(dana));
    ASSERT_TRUE(dynamic_cast<VelkoraChatPartnerScreen*>(chat.get()));
    sidebar->openFeatureScreenWithGestureAnimation(chat, false);
    loop().advance(1);
    ASSERT_TRUE(settle());
    ASSERT_EQ(nav->topViewController(), chat);

    Recorder arrived{"VelkoraNewMessagesNotification"};
    // A poll's announcement of a message from the sender.
    auto announced = [&](const std::string& sender) {
        for (auto& n : arrived.seen)
            if (const auto* users = n.userInfo["users"].asArray())
                for (auto& u : *users)
                    if (auto user = u.asObject<VelkoraUserInternal>(); user && user->userId() == sender) return true;
        return false;
    };
    auto banners = [] {
        std::vector<std::string> names;
        for (auto& w : ui::Application::instance().windows())
            for (auto& v : w->subviews())
                if (auto b = std::dynamic_pointer_cast<VelkoraMessageNotificationView>(v))
                    names.push_back(b->nameLabel()->text());
        return names;
    };
    svc.sendMessage(kApp, dana, myId(), "Are you in the chat?");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitFor([&] { return announced(dana); }) && settle());
    EXPECT_TRUE(banners().empty());

    svc.sendMessage(kApp, ari, myId(), "Lunch?");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitFor([&] { return announced(ari); }) && settle());
    EXPECT_EQ(banners(), std::vector<std::string>{"Ari K."});
}

// With the ads in the build, the promoted applications a first start asks for take their one row, drawn
// by the ads' own cell at its own height, and a card the person taps opens its application's page.
TEST_F(SidebarServiceTest, ThePromotedApplicationsTakeTheirRowDrawnByTheAdsCell) {
    registerAdsScreens();
    svc.addAppDeal(kApp, R"({"name":"Puzzle Port","appStoreId":"123","url":"https://apps.example/puzzle-port"})");
    svc.addAppDeal(kApp, R"({"name":"Tide Tables","appStoreId":"456","url":"https://apps.example/tide-tables"})");
    install();
    // The device kept no configuration before this start; the one it received shows the promoted
    // applications, so the start asks for them, without waiting for the sidebar to be opened and closed.
    ASSERT_TRUE(waitFor([&] { return rowIds().size() == 3; }) && settle());
    EXPECT_EQ(count("getApps"), 1u);
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"feed", "inbox", "apps"}));
    auto& table = *panel().commandsTable();
    auto cell = std::dynamic_pointer_cast<VelkoraPanelViewAppDealsCell>(
        panel().cellForRowAtIndexPath(table, ui::IndexPath::of(2, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->theCommand(), panel().commands()[2]);
    EXPECT_GT(panel().heightForRowAtIndexPath(table, ui::IndexPath::of(2, 0)),
              panel().heightForRowAtIndexPath(table, ui::IndexPath::of(0, 0)));
    EXPECT_FALSE(panel().willSelectRowAtIndexPath(table, ui::IndexPath::of(2, 0)));
    EXPECT_FALSE(logged("appDealsRow is not part of this build"));

    // Closing the sidebar soon after keeps the one row.
    sidebar->openPanel();
    loop().advance(1);
    sidebar->closePanel();
    loop().advance(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"feed", "inbox", "apps"}));

    // The person opens the sidebar and taps the first card.
    sidebar->openPanel();
    loop().advance(1);
    table.layoutIfNeeded();
    auto shown = std::dynamic_pointer_cast<VelkoraPanelViewAppDealsCell>(
        table.cellForRowAtIndexPath(ui::IndexPath::of(2, 0)));
    ASSERT_TRUE(shown && shown->appDealsScrollView());
    auto cards = shown->appDealsScrollView()->dealViews();
    ASSERT_FALSE(cards.empty());
    const size_t opened = ui::Application::instance().openedURLs().size();
    ASSERT_NO_FATAL_FAILURE(tapView(*cards[0]));
    loop().advance(1);
    const auto& urls = ui::Application::instance().openedURLs();
    ASSERT_EQ(urls.size(), opened + 1);
    EXPECT_EQ(urls.back(), "https://apps.example/puzzle-port");
}

} // namespace
} // namespace velkora::testing
