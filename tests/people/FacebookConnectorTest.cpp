// The Facebook connector on the library's stand-in against the service's graph: log-in with its one
// answer, the poll, the older token, "me" into the record, friend pages, the birthday's age, wall posts
// and invitations, and no token in any log line.
#include <gtest/gtest.h>

#include <ctime>

#include "ConnectorFixture.h"
#include "data/VelkoraUserInternal.h"
#include "platform/services/facebook/Dialogs.h"
#include "platform/services/facebook/Session.h"
#include "platform/ui/AlertView.h"
#include "social/VelkoraFBConnector.h"

namespace facebook_connector_test {

using namespace velkora;
using namespace velkora::testing;
using foundation::Value;
namespace fb = velkora::services::facebook;

namespace {

// Collects what the connector hands back: whole answers in objects, and friend pages in pages,
// each paired with its more-to-come flag.
struct Heard {
    std::vector<Value> objects;
    std::vector<std::pair<Value, bool>> pages;
};

class FacebookConnectorTest : public ConnectorTest {
protected:
    void SetUp() override {
        ConnectorTest::SetUp();
        // URLs the application is asked to open go to the connector, which is how the log-in
        // dialog's return reaches it; the handler answers false once the connector is gone.
        ui::Application::instance().setOpenURLHandler([this](const std::string& url, const std::string&) {
            return connector_ && connector_->handleOpenURL(url);
        });
        connector_ = VelkoraFBConnector::create();
        heard_ = std::make_shared<Heard>();
    }
    void TearDown() override {
        // The connector is dropped before the base TearDown, so it never outlives the environment
        // the fixture set up.
        connector_.reset();
        ConnectorTest::TearDown();
    }
    VelkoraConnectorTarget target() {
        auto h = heard_;
        // The lambda keeps its own copy of the shared record. The first argument is the object
        // whose lifetime decides whether the caller still exists, which the friends test relies on
        // when it resets that object.
        return VelkoraConnectorTarget::make(heard_, [h](const Value& v) { h->objects.push_back(v); });
    }
    VelkoraConnectorTarget pages() {
        auto h = heard_;
        return VelkoraConnectorTarget::pages(heard_,
                                             [h](const Value& p, bool more) { h->pages.emplace_back(p, more); });
    }
    // Connects with the log-in prompt answered as given; the connector's first answer.
    bool connect(bool approve) {
        // True means a session was already open; otherwise the log-in prompt is awaited and
        // answered as asked.
        bool open = connector_->connectWithDelegate(target());
        if (!open) {
            EXPECT_TRUE(
                waitFor([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
            services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, approve);
        }
        // After the first answer, three more seconds of loop time pass, so that a duplicate answer
        // would also be heard.
        EXPECT_TRUE(waitFor([&] { return !heard_->objects.empty(); }));
        for (int tick = 0; tick < 3; ++tick)
            loop().advance(1.0);
        settle();
        return open;
    }
    bool anyLineHolds(const std::string& secret) const {
        // An empty secret would match every line, so it never counts as found.
        for (const auto& line : lines())
            if (!secret.empty() && line.find(secret) != std::string::npos) return true;
        return false;
    }
    // The "Error" alerts on screen.
    std::vector<std::shared_ptr<ui::AlertView>> errorAlerts() const {
        std::vector<std::shared_ptr<ui::AlertView>> out;
        // Error alerts are the visible AlertView subviews titled Error, in any of the
        // application's windows.
        for (const auto& w : ui::Application::instance().windows())
            for (const auto& v : w->subviews())
                if (auto alert = std::dynamic_pointer_cast<ui::AlertView>(v))
                    if (alert->isVisible() && alert->title() == "Error") out.push_back(alert);
        return out;
    }
    // Closes every alert as its person would, so none outlives the test.
    void dismissAlerts() {
        // Tapping button 0 closes each alert, so none carries over into the next case.
        for (const auto& alert : errorAlerts())
            alert->tapButtonAtIndex(0);
    }

    std::shared_ptr<VelkoraFBConnector> connector_;
    std::shared_ptr<Heard> heard_;
};

TEST_F(FacebookConnectorTest, LogInAnswersMeOnceFillsTheRecordAndLogsNoToken) {
    // With no session yet this returns false, and the approved prompt must lead to exactly one
    // "me".
    EXPECT_FALSE(connect(true));
    ASSERT_EQ(heard_->objects.size(), 1u) << "the poll and the state change ask for one \"me\"";
    EXPECT_EQ(heard_->objects[0]["id"].toText(), std::string(kDanaOnFacebook));
    EXPECT_FALSE(connector_->isPolling());
    // The id from the graph text has reached the record as a number.
    EXPECT_EQ(std::to_string(info().fbId()), kDanaOnFacebook);
    EXPECT_EQ(info().fbPhoto(), std::string(VelkoraUserInternal::kFacebookPhotoMarker));
    // This log line shows the return came in through handleOpenURL.
    EXPECT_TRUE(logged("Velkora - Handling url from facebook "));
    // The log-in dialog opened outside the application, for this application and its three permissions.
    const auto& opened = ui::Application::instance().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(opened[0].find("/graph/dialog/oauth?client_id=" + std::string(kFacebookAppId)), std::string::npos)
        << opened[0];
    // The three permissions appear comma-joined and URL-encoded, %2C being a comma.
    EXPECT_NE(opened[0].find("user_location%2Cuser_birthday%2Cuser_photos"), std::string::npos) << opened[0];
    auto session = fb::Session::activeSession();
    ASSERT_TRUE(session && session->isOpen());
    // The open session's token must not appear in any log line.
    EXPECT_FALSE(anyLineHolds(session->accessToken()));

    // Open already: YES, no prompt, "me" again.
    heard_->objects.clear();
    // The session is open now, so the call returns true at once and no prompt is shown.
    EXPECT_TRUE(connect(true));
    ASSERT_EQ(heard_->objects.size(), 1u);
    EXPECT_FALSE(services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin));
}

// Given up, the log-in is a failed one for its caller: told once, with nothing, so its spinner can stop.
TEST_F(FacebookConnectorTest, ALogInNeverAnsweredStopsPollingPastThreeMinutesAndTellsItsCallerOnce) {
    EXPECT_FALSE(connector_->connectWithDelegate(target()));
    ASSERT_TRUE(waitFor([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    // The give-up comes just after three minutes: polling still runs at 180 s and has stopped by
    // 181.5 s, when the single null answer arrives.
    loop().advance(180);
    EXPECT_TRUE(connector_->isPolling());
    EXPECT_TRUE(heard_->objects.empty());
    loop().advance(1.5);
    EXPECT_FALSE(connector_->isPolling());
    ASSERT_EQ(heard_->objects.size(), 1u);
    EXPECT_TRUE(heard_->objects[0].isNull());
    // Five more seconds show that the null is not repeated.
    loop().advance(5);
    EXPECT_EQ(heard_->objects.size(), 1u);
}

// A log-in approved only after the connector gave up on it is heard by nobody: its identity would sit in
// the record as connected though no attempt attaches it in the service.
TEST_F(FacebookConnectorTest, ALogInApprovedAfterTheGiveUpLeavesTheRecordAlone) {
    const int64_t fbBefore = info().fbId();
    EXPECT_FALSE(connector_->connectWithDelegate(target()));
    ASSERT_TRUE(waitFor([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    // Past the give-up point before the person answers.
    loop().advance(181.5);
    ASSERT_EQ(heard_->objects.size(), 1u);
    EXPECT_TRUE(heard_->objects[0].isNull());
    // The person approves late.
    services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, true);
    ASSERT_TRUE(waitFor([] {
        auto s = fb::Session::activeSession();
        return s && s->isOpen();
    }));
    for (int tick = 0; tick < 3; ++tick)
        loop().advance(1.0);
    settle();
    // Still only the null: the late session is neither passed on as a second answer nor written
    // into the record.
    EXPECT_EQ(heard_->objects.size(), 1u);
    EXPECT_EQ(info().fbId(), fbBefore);
    EXPECT_FALSE(info().isFacebookConnected());
    // The first name is optional, and false here means it is unset.
    EXPECT_FALSE(info().fbFirstName());
}

TEST_F(FacebookConnectorTest, AnOlderTokenOpensTheSessionOnlyWhileItIsValid) {
    connect(true);
    // The token from a real log-in is kept so that it can be planted in the cache below.
    const std::string token = fb::Session::activeSession()->accessToken();
    struct Case {
        double expiresIn;
        bool opens;
    };
    // 3600 s ahead is still valid and -1 s has already expired. The cache keys are written before
    // the new connector is created, so it reads them when it starts.
    for (const Case c : {Case{3600, true}, Case{-1, false}}) {
        fb::Session::resetForTests();
        fb::Session::setDefaultAppID(kFacebookAppId);
        fb::TokenCachingStrategy::defaultInstance().clearToken();
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setObject(Value(token), "FBAccessTokenKey");
        defaults.setObject(Value(loop().now() + c.expiresIn), "FBExpirationDateKey");
        auto again = VelkoraFBConnector::create();
        settle();
        EXPECT_EQ(again->isConnected(), c.opens) << c.expiresIn;
    }
}

TEST_F(FacebookConnectorTest, BirthdaysGiveWholeYearsOf365DaysAndAnUnreadableOneNoAge) {
    // Twenty thousand whole days after the epoch.
    const double now = 20'000.0 * 86400; // a midnight, so that whole days are exact
    struct Case {
        double daysAgo;
        std::optional<int32_t> age;
    };
    // Ages count 365-day years: 10949 days is 29 years and 364 days, so 29, while 10950 is exactly
    // 30, whatever leap days the calendar had.
    for (const Case c : {Case{10949, 29}, Case{10950, 30}}) {
        const int64_t day = static_cast<int64_t>(20'000 - c.daysAgo);
        // The civil date of that day, written as the graph writes it.
        const time_t t = static_cast<time_t>(day * 86400);
        std::tm tm{};
        // gmtime_r gives the UTC civil date, which matches the UTC midnight chosen for now.
        gmtime_r(&t, &tm);
        char text[16];
        std::strftime(text, sizeof text, "%m/%d/%Y", &tm);
        EXPECT_EQ(VelkoraFBConnector::ageFromBirthday(text, now), c.age) << text;
    }
    // The wrong field order, month 13, 30 February, an empty text and non-digits all give no age.
    for (const char* bad : {"1990-01-01", "13/01/1990", "02/30/1990", "", "aa/bb/cccc"})
        EXPECT_EQ(VelkoraFBConnector::ageFromBirthday(bad, now), std::nullopt) << bad;

    auto user = std::make_shared<VelkoraUserInternal>();
    // An unreadable birthday leaves the age unset, and a missing location leaves city absent and
    // state as an empty string.
    VelkoraFBConnector::updateUserWithFBDetails(
        user, Value(foundation::Dictionary{{"id", Value("7")}, {"birthday", Value("someday")}}), false);
    EXPECT_FALSE(user->isAgeSet());
    EXPECT_EQ(user->city(), std::nullopt);
    EXPECT_EQ(user->state(), std::string());
}

TEST_F(FacebookConnectorTest, FriendPagesRunToTheEmptyPage) {
    connect(true);
    connector_->getUserFriendsWithDelegate(pages());
    // Waits for a page whose flag says that nothing more follows.
    ASSERT_TRUE(waitFor([&] { return !heard_->pages.empty() && !heard_->pages.back().second; }));
    settle();
    ASSERT_GE(heard_->pages.size(), 2u);
    // The run ends on a page whose data array is empty.
    EXPECT_TRUE(heard_->pages.back().first["data"].asArray()->empty());
    EXPECT_FALSE(VelkoraFBConnector::retrieveFriendsIds(heard_->pages[0].first).empty());
    auto users = VelkoraFBConnector::retrieveFriendsFBUsers(heard_->pages[0].first);
    ASSERT_FALSE(users.empty());
    // Users built from a friend page get an https picture URL sized 180 by 180.
    EXPECT_NE(users[0]->getPhoto(1, 1)->find("https://"), std::string::npos);
    EXPECT_NE(users[0]->getPhoto(1, 1)->find("/picture?width=180&height=180"), std::string::npos);
}

TEST_F(FacebookConnectorTest, EveryFailedLogInOrMeEndsInOneNullAndOneErrorAlertWithTheRecordUntouched) {
    struct Case {
        const char* what;
        bool approve;
        std::optional<service::Fault> fault;
        double clockOffset; // the service's clock moved past the token's life: 190
        bool closesSession;
        const char* message; // what the person reads: a sentence, never the error as the developer sees it
    };
    using Kind = service::Fault::Kind;
    const char* refused = "Facebook access was not allowed for this app, so nothing was connected. To connect, "
                          "allow it when Facebook asks.";
    const char* failed = "Facebook did not answer as expected, so nothing was connected. Please try again.";
    const char* offline = "Facebook could not be reached: there is no network connection. Nothing was connected; "
                          "try again when the network is back.";
    const char* expired =
        "Your Facebook log-in has expired, so nothing was connected. Connect again to log in to Facebook anew.";
    const Case cases[] = {
        {"log-in refused (257)", false, std::nullopt, 0, true, refused},
        {"\"me\" dropped", true, service::Fault{"/graph/me", Kind::Drop, "", 500, 0, 1}, 0, false, offline},
        {"\"me\" HTTP 500", true, service::Fault{"/graph/me", Kind::HttpStatus, "", 500, 0, 1}, 0, false, failed},
        {"\"me\" not JSON", true, service::Fault{"/graph/me", Kind::NotJson, "<html>", 500, 0, 1}, 0, false, failed},
        {"expired token (190)", true, std::nullopt, 61.0 * 24 * 3600, true, expired},
    };
    // A record with earlier Facebook fields is saved first, and every case must leave the saved
    // file byte for byte equal to it.
    info().setFbId(55);
    info().setFbFirstName(std::string("Earlier"));
    VelkoraAgentInternal::instance().saveUserInfo();
    const std::string before = recordFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no session, no cached token, no faults and the service's clock in
        // step.
        fb::Session::resetForTests();
        fb::Session::setDefaultAppID(kFacebookAppId);
        fb::TokenCachingStrategy::defaultInstance().clearToken();
        service().clearFaults();
        service().setClockOffset(0);
        heard_->objects.clear();
        // For the expired case a log-in first obtains a token. The record is then restored to its
        // saved state before the clock is moved on.
        if (c.clockOffset > 0) {
            // Logged in earlier; the token has expired since.
            ASSERT_FALSE(connect(true));
            ASSERT_EQ(heard_->objects.size(), 1u);
            heard_->objects.clear();
            info().setFbId(55);
            info().setFbFirstName(std::string("Earlier"));
            // The successful log-in filled these fields; clearing them makes the file match the
            // saved one again, which the next assertion checks.
            info().setFbLastName(std::nullopt);
            info().setFbLocation(std::nullopt);
            info().setFbPhoto(std::nullopt);
            VelkoraAgentInternal::instance().saveUserInfo();
            ASSERT_EQ(recordFile(), before);
            service().setClockOffset(c.clockOffset);
        }
        if (c.fault) service().addFault(*c.fault);

        // Whatever connect returns, the outcome is judged only after five more seconds of loop
        // time.
        connect(c.approve);
        for (int tick = 0; tick < 5; ++tick)
            loop().advance(1.0);
        settle();
        ASSERT_EQ(heard_->objects.size(), 1u);
        EXPECT_TRUE(heard_->objects[0].isNull());
        ASSERT_EQ(errorAlerts().size(), 1u);
        EXPECT_EQ(errorAlerts()[0]->message(), c.message);
        EXPECT_FALSE(connector_->isPolling());
        // The waiting target is released as well as the poll.
        EXPECT_FALSE(connector_->userDelegate().isWaiting());
        EXPECT_EQ(recordFile(), before);
        // A refusal or an expired token also closes the session and clears the cached token; the
        // network faults leave both as they were.
        if (c.closesSession) {
            EXPECT_FALSE(connector_->isConnected());
            EXPECT_TRUE(fb::TokenCachingStrategy::defaultInstance().fetchTokenInformation().isNull());
        }
        dismissAlerts();
        EXPECT_TRUE(errorAlerts().empty());
    }
}

TEST_F(FacebookConnectorTest, ACallerTryingAgainFromItsNullAnswerHearsOnceForEachTry) {
    // Logged in, then the token expires: the caller hears null and at once asks again.
    ASSERT_FALSE(connect(true));
    heard_->objects.clear();
    service().setClockOffset(61.0 * 24 * 3600);
    auto retried = std::make_shared<Heard>();
    auto h = heard_;
    std::weak_ptr<VelkoraFBConnector> weak = connector_;
    // The callback asks again from inside its own null answer, through a weak pointer so that the
    // lambda does not keep the connector alive.
    connector_->connectWithDelegate(VelkoraConnectorTarget::make(heard_, [h, retried, weak](const Value& v) {
        h->objects.push_back(v);
        if (auto c = weak.lock())
            c->connectWithDelegate(VelkoraConnectorTarget::make(
                retried, [retried](const Value& again) { retried->objects.push_back(again); }));
    }));
    ASSERT_TRUE(waitFor([&] { return !heard_->objects.empty(); }));
    settle();
    ASSERT_EQ(heard_->objects.size(), 1u);
    EXPECT_TRUE(heard_->objects[0].isNull());
    // The retry starts its own log-in instead of being answered by the failure that is still being
    // delivered.
    EXPECT_TRUE(retried->objects.empty()) << "the second try waits for its own log-in";
    EXPECT_TRUE(connector_->isPolling());
    EXPECT_EQ(errorAlerts().size(), 1u);

    // With the clock back in step, the new log-in yields a token the service accepts.
    service().setClockOffset(0);
    ASSERT_TRUE(waitFor([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, true);
    ASSERT_TRUE(waitFor([&] { return !retried->objects.empty(); }));
    for (int tick = 0; tick < 3; ++tick)
        loop().advance(1.0);
    settle();
    ASSERT_EQ(retried->objects.size(), 1u);
    EXPECT_EQ(retried->objects[0]["id"].toText(), std::string(kDanaOnFacebook));
    // The retry's success is not passed to the first target as well.
    EXPECT_EQ(heard_->objects.size(), 1u);
    dismissAlerts();
}

TEST_F(FacebookConnectorTest, ASessionClosedWhileTheLogInWaitsAnswersNullOnce) {
    EXPECT_FALSE(connector_->connectWithDelegate(target()));
    ASSERT_TRUE(waitFor([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    // Closing the session while the prompt still waits counts as a failed log-in: one null, and
    // polling stops.
    fb::Session::activeSession()->closeAndClearTokenInformation();
    settle();
    ASSERT_EQ(heard_->objects.size(), 1u);
    EXPECT_TRUE(heard_->objects[0].isNull());
    EXPECT_FALSE(connector_->isPolling());
    // The dialog's late approval opens nothing and answers no one again.
    services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, true);
    settle();
    for (int tick = 0; tick < 3; ++tick)
        loop().advance(1.0);
    EXPECT_EQ(heard_->objects.size(), 1u);
    dismissAlerts();
}

TEST_F(FacebookConnectorTest, TwelveThousandFriendsComeInPagesOf5000ThenOneEmptyPage) {
    constexpr int64_t kPopular = 100009000000777;
    // Twelve thousand friends for this id, numbered upward from 100020000000000.
    service().addFacebookFriends(kPopular, 12'000, 100020000000000);
    // The device's Facebook account is switched to that id before connecting.
    services::Device::instance().update([](services::DeviceProfile& p) {
        p.facebookUser = services::FacebookUser{"100009000000777", "Popular One", "popular-facebook-password"};
    });
    connect(true);
    // Requests are cleared after the log-in, so only the friend-page requests are counted below.
    service().clearRequests();
    connector_->getUserFriendsWithDelegate(pages());
    ASSERT_TRUE(waitFor([&] { return !heard_->pages.empty() && !heard_->pages.back().second; }));
    settle();
    ASSERT_EQ(heard_->pages.size(), 4u);
    // 12,000 friends in pages of 5000 give 5000, 5000 and 2000, then an empty page at offset
    // 15000, which ends the run.
    const size_t sizes[] = {5000, 5000, 2000, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(heard_->pages[i].first["data"].asArray()->size(), sizes[i]) << i;
        EXPECT_EQ(heard_->pages[i].second, i < 3) << i;
    }
    auto asked = service().requestsFor("/graph/me/friends");
    ASSERT_EQ(asked.size(), 4u);
    const char* offsets[] = {"offset=0", "offset=5000", "offset=10000", "offset=15000"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(asked[i].query.find(offsets[i]), std::string::npos) << asked[i].query;
    auto ids = VelkoraFBConnector::retrieveFriendsIds(heard_->pages[2].first);
    // The last id on the third page is friend number 11,999 counted from the first id.
    EXPECT_EQ(ids.back().toText(), std::string("100020000011999")) << "ids read from their text";

    // A caller gone before its first page: no further page is asked for.
    service().clearRequests();
    auto gone = std::make_shared<Heard>();
    // The lambda holds only a raw pointer, so the target's life rests on gone alone, which is
    // reset next.
    connector_->getUserFriendsWithDelegate(VelkoraConnectorTarget::pages(
        gone, [g = gone.get()](const Value& p, bool more) { g->pages.emplace_back(p, more); }));
    gone.reset();
    // Counts the log lines that report a friends reply, to tell when the first page's answer has
    // come back.
    const auto replies = [&] { return linesHolding("Velkora - getUserFriendsWithDelegate: FB response"); };
    const size_t before = replies();
    ASSERT_TRUE(waitFor([&] { return replies() > before; }));
    settle();
    // Only the first page was requested; with the caller gone, no next offset is asked for.
    EXPECT_EQ(service().requestsFor("/graph/me/friends").size(), 1u);
}

TEST_F(FacebookConnectorTest, InvitationsAndWallPostsReachTheGraphThroughWhicheverDialogExists) {
    auto appData = VelkoraAgentInternal::instance().appData();
    appData->setFacebookInviteTitle(std::string("Join me"));
    appData->setFacebookInviteTitleLink(std::string("https://demo.velkora.example/join"));
    appData->setFacebookInviteDescription(std::string("Play with me"));
    appData->setFacebookInvitePicture(std::string("https://demo.velkora.example/i.png"));
    connect(true);
    std::vector<bool> results;
    auto record = [&](bool done) { results.push_back(done); };
    using Dialog = fb::FeedDialogViewController;

    // An invitation to a friend whose id needs more than 32 bits.
    const int64_t mira = 100009000000011;
    connector_->inviteByPostFriendWall(mira, record);
    auto dialog = Dialog::current();
    ASSERT_TRUE(dialog);
    ASSERT_FALSE(dialog->parameters().empty());
    // The friend's id comes first among the dialog's parameters, written as decimal text.
    EXPECT_EQ(dialog->parameters()[0], (std::pair<std::string, std::string>("to", "100009000000011")));
    dialog->tapAction();
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
    // The service's graph_posts rows show who posted to whom, and with which fields.
    auto posts = service().selectRows("SELECT from_id, to_id, fields FROM graph_posts");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0][0], kDanaOnFacebook);
    EXPECT_EQ(posts[0][1], "100009000000011");
    EXPECT_NE(posts[0][2].find("Join me"), std::string::npos);
    EXPECT_NE(posts[0][2].find("https://demo.velkora.example/i.png"), std::string::npos);

    // A feed post of the host's text, then one the person cancels: nothing was posted, so NO.
    results.clear();
    // With no friend given, the post goes to the user's own wall.
    connector_->postToWall({{"description", "A text of the host"}}, record);
    ASSERT_TRUE(Dialog::current());
    Dialog::current()->tapAction();
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    connector_->postToWall({{"description", "Never mind"}}, record);
    ASSERT_TRUE(Dialog::current());
    // Cancelling reports false and stores no post, which leaves two rows.
    Dialog::current()->tapCancel();
    settle();
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    posts = service().selectRows("SELECT to_id, fields FROM graph_posts ORDER BY id");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1][0], kDanaOnFacebook) << "the user's own wall";
    EXPECT_NE(posts[1][1].find("A text of the host"), std::string::npos);

    // Without the web dialogs the native share dialog carries the description and link.
    results.clear();
    // With web dialogs off, the native share dialog is used, carrying the message and link taken
    // from the app data.
    fb::WebDialogs::setAvailable(false);
    connector_->inviteByPostOnWall(record);
    dialog = Dialog::current();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parameters(),
              (Dialog::Parameters{{"message", "Play with me"}, {"link", "https://demo.velkora.example/join"}}));
    dialog->tapAction();
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});

    // Neither: nothing shows and the completion is never called.
    results.clear();
    // With both dialog kinds off, no dialog appears, no completion is called and the post count
    // stays at three.
    fb::NativeDialogs::setAvailable(false);
    connector_->inviteByPostFriendWall(mira, record);
    settle();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(service().selectRows("SELECT id FROM graph_posts").size(), 3u);
}

} // namespace

} // namespace facebook_connector_test
