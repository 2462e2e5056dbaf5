// Someone taps Facebook or Twitter wherever the kit offers them (the menu's header, the feed and the inbox
// before signing up; the own profile of an e-mail account) and the service fails the connect: each place
// says why over itself, names the network, keeps the device as it was, stops its spinner, and its button
// sends again. A connect whose reply is lost after the service made it never says that nothing was sent:
// the device and the service come to agree, by the kit asking again or by the person connecting again.
#include <gtest/gtest.h>

#include <functional>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "feed/VelkoraFeedViewController.h"
#include "people/VelkoraPanelProfileView.h"
#include "people/VelkoraUserProfileViewController.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/services/facebook/Session.h"
#include "services/SocialFixture.h"
#include "shell/VelkoraDefaultOKPopupView.h"
#include "shell/VelkoraViewController.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraUserSignUpHelper.h"
#include "support/AccountMoves.h"

namespace velkora::testing {
namespace {

template <class T> void collect(ui::View& view, std::vector<std::shared_ptr<T>>& out) {
    for (const auto& sub : view.subviews()) {
        if (auto t = std::dynamic_pointer_cast<T>(sub)) out.push_back(t);
        collect(*sub, out);
    }
}

class ConnectFailures : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        pointTheNetworksAt(svc.baseUrl());
        services::Device::instance().setPromptPolicy(services::Prompt::FacebookLogin, services::PromptPolicy::Grant);
        ui::Application::instance().setOpenURLHandler([](const std::string& url, const std::string&) {
            auto fb = VelkoraAgentInternal::instance().fbConnector();
            return fb && fb->handleOpenURL(url);
        });
    }
    void TearDown() override {
        JourneyTest::TearDown();
        services::facebook::Session::resetForTests();
        services::OutsideEndpoints::reset();
    }
    // The host with the menu, both networks offered.
    void startWithNetworks() {
        serve(configuration({{"feed", "Activity"}, {"inbox", "Inbox"}},
                            nlohmann::json{{"enableTwitter", true}, {"enableFacebook", true}}));
        ASSERT_NO_FATAL_FAILURE(start());
        makeHostWindow();
        ASSERT_NO_FATAL_FAILURE(addSidebar());
        loop().advance(1);
    }
    // Every popup of the kit on show, as "title / message".
    static std::vector<std::string> told() {
        std::vector<std::shared_ptr<VelkoraDefaultOKPopupView>> shown;
        for (const auto& w : ui::Application::instance().windows())
            if (!w->isHidden()) collect(*w, shown);
        std::vector<std::string> out;
        for (const auto& p : shown)
            out.push_back(p->titleLabel()->text() + " / " + p->messageLable()->text());
        return out;
    }
    static void closeTold() {
        std::vector<std::shared_ptr<VelkoraDefaultOKPopupView>> shown;
        for (const auto& w : ui::Application::instance().windows())
            if (!w->isHidden()) collect(*w, shown);
        for (const auto& p : shown)
            p->close();
    }
    // Until the service was asked `asked` times and the connect ended, moving the clock over re-sends.
    bool ended(size_t asked, const char* command = "signUp") {
        for (int i = 0; i < 30; ++i) {
            if (count(command) >= asked && !VelkoraUserSignUpHelper::isAnyConversationRunning() &&
                foundation::UrlConnection::activeCount() == 0 && settle())
                return true;
            loop().runUntil([] { return false; }, 0.2);
            loop().advance(1);
        }
        return false;
    }
    template <class T> std::shared_ptr<T> onTop() const {
        return std::dynamic_pointer_cast<T>(hostNav().topViewController());
    }
};

TEST_F(ConnectFailures, EveryPlaceThatConnectsSaysWhyItFailedAndSendsAgain) {
    enum class Place { Header, Feed, Inbox, OwnProfile };
    const std::string refused = " / That did not go through. Please try again.";
    enum class Failure { Refused, HttpError, NotJson };
    // The own profile offers Connect to an account only: its rows come last, after an e-mail sign-up, and
    // attach the network to that account instead of signing up by it.
    const struct {
        const char* what;
        Place place;
        bool facebook;
        Failure failure;
    } cases[] = {
        {"the menu's header, Facebook refused", Place::Header, true, Failure::Refused},
        {"the menu's header, Twitter answered by an HTTP error", Place::Header, false, Failure::HttpError},
        {"the feed, Facebook answered by no JSON", Place::Feed, true, Failure::NotJson},
        {"the feed, Twitter refused", Place::Feed, false, Failure::Refused},
        {"the inbox, Facebook answered by an HTTP error", Place::Inbox, true, Failure::HttpError},
        {"the inbox, Twitter refused", Place::Inbox, false, Failure::Refused},
        {"the own profile, Facebook refused", Place::OwnProfile, true, Failure::Refused},
        {"the own profile, Twitter answered by no JSON", Place::OwnProfile, false, Failure::NotJson},
    };
    auto faultFor = [](Failure failure, const char* command) -> service::Fault {
        switch (failure) {
        case Failure::HttpError:
            return {command, service::Fault::Kind::HttpStatus, "", 503};
        case Failure::NotJson:
            return {command, service::Fault::Kind::NotJson, "<html>down</html>"};
        case Failure::Refused:
            break;
        }
        return {command, service::Fault::Kind::ErrorCode, "SERVICE_UNAVAILABLE"};
    };
    ASSERT_NO_FATAL_FAILURE(startWithNetworks());
    std::string account = myId();
    int32_t source = 0;
    const char* command = "signUp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.place == Place::OwnProfile && source == 0) {
            ASSERT_TRUE(accounts::signUp("nora@example.org", "Nora Newman"));
            letItCome();
            account = myId();
            source = 3;
            command = "connectSocial";
        }
        svc.clearRequests();
        svc.clearFaults();
        // The place opened as the host opens it, and its button for the network.
        std::function<std::shared_ptr<ui::Button>()> button;
        std::function<bool()> spinning = [] { return false; };
        switch (c.place) {
        case Place::Header:
            sidebarVC()->openPanel();
            button = [&] {
                auto panel = sidebarVC()->panelView();
                return c.facebook ? panel->facebookConnectButton() : panel->twitterConnectButton();
            };
            spinning = [&] {
                auto spinner = sidebarVC()->activityIndicator();
                return spinner && spinner->isAnimating();
            };
            break;
        case Place::Feed:
            Velkora::openActivityWithNavigationController(publicNav(), true);
            button = [&] {
                auto feed = onTop<VelkoraFeedViewController>();
                return !feed ? nullptr : c.facebook ? feed->facebookConnectButton() : feed->twitterConnectButton();
            };
            break;
        case Place::Inbox:
            Velkora::openInboxWithNavigationController(publicNav(), true);
            button = [&] {
                auto inbox = onTop<VelkoraChatsHistoryViewController>();
                return !inbox ? nullptr : c.facebook ? inbox->facebookConnectButton() : inbox->twitterConnectButton();
            };
            break;
        case Place::OwnProfile:
            Velkora::openMyProfileWithNavigationController(publicNav(), true);
            button = [&] {
                auto profile = onTop<VelkoraUserProfileViewController>();
                auto block = profile ? profile->profileView() : nullptr;
                return !block ? nullptr : c.facebook ? block->fbConnectButton() : block->twConnectButton();
            };
            spinning = [&] {
                auto profile = onTop<VelkoraUserProfileViewController>();
                return profile && profile->isSpinning();
            };
            break;
        }
        letItCome();
        ASSERT_TRUE(button()) << "no button on " << hostNav().topViewController()->className();
        svc.addFault(faultFor(c.failure, command));
        button()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        ASSERT_TRUE(ended(1, command));
        letItCome();
        const std::string title = c.facebook ? "Connect with Facebook" : "Connect with Twitter";
        EXPECT_EQ(told(), std::vector<std::string>{title + refused});
        EXPECT_FALSE(spinning()) << "the spinner turns on after the failure";
        EXPECT_EQ(myId(), account);
        EXPECT_EQ(record().fbId(), 0) << "the record kept an identity nobody attached";
        EXPECT_EQ(record().twitterId(), 0) << "the record kept an identity nobody attached";
        EXPECT_EQ(record().userInfoSource(), source);

        // Put away, the same button sends again, and is told again.
        closeTold();
        letItCome();
        svc.clearFaults();
        svc.addFault(faultFor(Failure::Refused, command));
        const size_t sent = count(command);
        ASSERT_TRUE(button());
        button()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        ASSERT_TRUE(ended(sent + 1, command));
        letItCome();
        EXPECT_EQ(count(command), sent + 1) << "the button does nothing after a failure";
        EXPECT_EQ(told(), std::vector<std::string>{title + refused});
        closeTold();
        svc.clearFaults();
        if (c.place == Place::Header) {
            sidebarVC()->closePanel();
        } else {
            hostNav().popToRootViewController(false);
        }
        letItCome();
    }
}

// The service makes the connect and its reply is lost on the way back. Lost once, the kit's own second ask
// is answered and the connect ends connected on both sides, told to the host once and to the person not at
// all. Lost on every ask, the kit cannot know how it went and says so (not that nothing was sent); the
// person's next Connect finds the account the service made and the device takes it, without a second one.
TEST_F(ConnectFailures, AConnectWhoseReplyIsLostEndsWithTheDeviceAndTheServiceAgreeing) {
    ASSERT_NO_FATAL_FAILURE(startWithNetworks());
    const std::string device = myId();
    std::vector<std::string> announced;
    foundation::NotificationObserver signin(
        "VelkoraUserSigninChanged", nullptr, [&](const foundation::Notification& n) {
            announced.push_back(n.userInfo["socialService"].textOr("") + ":" +
                                std::to_string(n.userInfo["loginState"].int64Or(-1)));
        });
    auto holdersOf = [&](const char* column, const std::string& id) {
        return svc.selectRows(std::string("SELECT user_id FROM users WHERE ") + column + " = ?", {id});
    };
    sidebarVC()->openPanel();
    letItCome();
    auto panel = sidebarVC()->panelView();
    ASSERT_TRUE(panel);

    // Lost on every ask.
    svc.addFault({"signUp", service::Fault::Kind::RunThenDrop, "", 500, 0, -1});
    panel->facebookConnectButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(ended(1));
    letItCome();
    EXPECT_EQ(told(), std::vector<std::string>{"Connect with Facebook / The connection broke before the service "
                                               "answered, so it is not known whether this was connected. Connect "
                                               "again to be sure: nothing is connected twice."});
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(myId(), device);
    EXPECT_EQ(record().fbId(), 0);
    ASSERT_EQ(holdersOf("facebook_id", kDanaOnFacebook).size(), 1u) << "the service made the account";
    const std::string account = holdersOf("facebook_id", kDanaOnFacebook)[0][0];
    closeTold();
    svc.clearFaults();

    // Connect again: the device takes the account the service made.
    const size_t asked = count("signUp");
    panel->facebookConnectButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(ended(asked + 1));
    letItCome();
    EXPECT_TRUE(told().empty());
    EXPECT_EQ(announced, std::vector<std::string>{"Facebook:1"});
    EXPECT_EQ(myId(), account);
    EXPECT_EQ(std::to_string(record().fbId()), kDanaOnFacebook);
    EXPECT_EQ(holdersOf("facebook_id", kDanaOnFacebook).size(), 1u) << "a second account for the same identity";

    // Signed in now, Twitter is attached to the account; its reply lost once, the kit's second ask is
    // answered.
    announced.clear();
    svc.clearRequests();
    svc.addFault({"connectSocial", service::Fault::Kind::RunThenDrop, "", 500, 0, 1});
    letItCome();
    ASSERT_FALSE(panel->twitterConnectButton()->isHidden());
    panel->twitterConnectButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    for (int i = 0; i < 30 && announced.empty(); ++i) {
        loop().runUntil([] { return false; }, 0.2);
        loop().advance(1);
    }
    letItCome();
    EXPECT_GE(svc.requestsFor("connectSocial").size(), 2u) << "the lost reply was not asked again";
    EXPECT_TRUE(told().empty());
    EXPECT_EQ(announced, std::vector<std::string>{"Twitter:1"});
    EXPECT_EQ(record().twitterAccountIdentifier(), kDanaTwitter.identifier);
    EXPECT_EQ(svc.userColumn(kApp, account, "twitter_id"), kDanaTwitter.identifier);
    EXPECT_FALSE(VelkoraUserSignUpHelper::isAnyConversationRunning());
}

} // namespace
} // namespace velkora::testing
