// The Twitter connector against the service's Twitter: identification with its one answer for every
// outcome, the chooser, friend paging in both modes, and tweets.
#include <gtest/gtest.h>

#include <algorithm>

#include "ConnectorFixture.h"
#include "ScreenReference.h"
#include "data/VelkoraUserInternal.h"
#include "social/VelkoraTwitterConnector.h"
#include "platform/services/Accounts.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Snapshot.h"
#include "support/PopupDriver.h"
#include "support/Taps.h"
#include "velkora/VelkoraHost.h"

namespace twitter_connector_test {

using namespace velkora;
using namespace velkora::testing;
using foundation::Value;

namespace {

// Collects what the connector answers: each object given to a details target, and each page given
// to a paging target along with its has-more flag. The targets are built with this object as their
// owner, so removeDelegate(heard_.get()) finds them, and their callbacks hold their own shared
// pointer to it.
struct Heard {
    std::vector<Value> objects;
    std::vector<std::pair<Value, bool>> pages;
};

class TwitterConnectorTest : public ConnectorTest {
protected:
    // Every test gets a new connector and an empty Heard, so no answer or chooser carries over
    // from an earlier test.
    void SetUp() override {
        ConnectorTest::SetUp();
        connector_ = VelkoraTwitterConnector::create();
        heard_ = std::make_shared<Heard>();
    }
    // The connector is dropped first, while the base fixture's environment still exists.
    void TearDown() override {
        connector_.reset();
        ConnectorTest::TearDown();
    }
    // A details target whose callback appends every answered object, including a null one, to
    // heard_->objects; the lambda's copy h keeps the Heard alive for as long as the target is.
    VelkoraConnectorTarget target() {
        auto h = heard_;
        return VelkoraConnectorTarget::make(heard_, [h](const Value& v) { h->objects.push_back(v); });
    }
    // A paging target that records each page together with its has-more flag, in the order the
    // pages arrive.
    VelkoraConnectorTarget pages() {
        auto h = heard_;
        return VelkoraConnectorTarget::pages(heard_,
                                             [h](const Value& p, bool more) { h->pages.emplace_back(p, more); });
    }
    // With several accounts no answer comes until a choice is made, so the wait also ends when a
    // chooser appears; waiting on objects alone would time out. waitFor's result is ignored here,
    // and callers check heard_ themselves.
    void identify() {
        connector_->getUserDetailsWithView(hostView(), target());
        waitFor([&] { return !heard_->objects.empty() || connector_->chooser(); });
        settle();
    }
    // The host window is always present, so a second window means a popup is up.
    bool popupShown() const { return windows() > 1; }
    // Replaces the device's whole Twitter account list; an empty vector leaves the device with no
    // account.
    static void useAccounts(std::vector<services::TwitterAccount> accounts) {
        services::Device::instance().update([&](services::DeviceProfile& p) { p.twitterAccounts = accounts; });
    }

    std::shared_ptr<VelkoraTwitterConnector> connector_;
    std::shared_ptr<Heard> heard_;
};

// The single answered object and the agent's saved record must both carry the account's id, name,
// location and identifier.
TEST_F(TwitterConnectorTest, OneAccountIdentifiesTheUserAndStoresTheIdentityInOneSave) {
    identify();
    ASSERT_EQ(heard_->objects.size(), 1u);
    EXPECT_EQ(heard_->objects[0]["id"].toText(), "900000001");
    EXPECT_FALSE(connector_->chooser()) << "one account needs no choice";
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(info().twitterId(), 900000001);
    EXPECT_EQ(info().twitterName(), std::string("Dana Whitfield"));
    EXPECT_EQ(info().twitterLocation(), std::string("Porto"));
    EXPECT_EQ(info().twitterAccountIdentifier(), std::string("900000001"));
    EXPECT_TRUE(logged("Velkora - getUserDetails: Twitter response, HTTP response: 200"));
}

// Every case must end the same way: exactly one null answer, a popup, and a record file
// byte-for-byte unchanged.
TEST_F(TwitterConnectorTest, EveryFailedIdentificationAnswersNullOnceAndLeavesTheRecordAlone) {
    struct Case {
        const char* what;
        std::vector<services::TwitterAccount> accounts;
        services::PromptPolicy policy;
        std::optional<service::Fault> fault;
    };
    // The same account with a wrong secret, so the service rejects the request with 401.
    const services::TwitterAccount forged{kDana.username, kDana.identifier, kDana.token, "guessed"};
    // Each fault targets users/show, so only the identification request is affected.
    service::Fault limited{"/twitter/1.1/users/show.json", service::Fault::Kind::HttpStatus, "", 429, 0, 1};
    service::Fault dropped{"/twitter/1.1/users/show.json", service::Fault::Kind::Drop, "", 500, 0, 1};
    service::Fault notJson{"/twitter/1.1/users/show.json", service::Fault::Kind::NotJson, "<html>", 500, 0, 1};
    // A 200 answer whose body holds only an errors list, so the reply is well-formed JSON but has
    // no "id".
    service::Fault noId{"/twitter/1.1/users/show.json",
                        service::Fault::Kind::Answer,
                        R"({"errors":[{"code":50,"message":"User not found."}]})",
                        200,
                        0,
                        1};
    const Case cases[] = {
        {"no account", {}, services::PromptPolicy::Grant, std::nullopt},
        {"access refused", {kDana}, services::PromptPolicy::Refuse, std::nullopt},
        {"wrong secret (401)", {forged}, services::PromptPolicy::Grant, std::nullopt},
        {"rate limited (429)", {kDana}, services::PromptPolicy::Grant, limited},
        {"dropped", {kDana}, services::PromptPolicy::Grant, dropped},
        {"not JSON", {kDana}, services::PromptPolicy::Grant, notJson},
        {"a reply without \"id\"", {kDana}, services::PromptPolicy::Grant, noId},
    };
    // The record is given non-default values and saved before any case runs, so a failed
    // identification that wrote zeros or blanks would show up as a change in recordFile().
    info().setTwitterId(77);
    info().setTwitterName(std::string("Earlier"));
    VelkoraAgentInternal::instance().saveUserInfo();
    const std::string before = recordFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The device, prompt policy, faults and application state are all reset, so one case's
        // popup or refused prompt cannot leak into the next.
        services::Device::instance().resetForTests();
        useAccounts(c.accounts);
        services::Device::instance().setPromptPolicy(services::Prompt::TwitterAccounts, c.policy);
        service().clearFaults();
        if (c.fault) service().addFault(*c.fault);
        ui::Application::instance().resetForTests();
        // The application reset would otherwise leave no key window, and popupShown() relies on
        // the host being the one window already present.
        host_->makeKeyAndVisible();
        // Cleared so that the size check of 1 counts only this case's answer.
        heard_->objects.clear();

        identify();
        ASSERT_EQ(heard_->objects.size(), 1u);
        EXPECT_TRUE(heard_->objects[0].isNull());
        EXPECT_TRUE(popupShown());
        // The popup tells the state the device is in: no account at all, or one that could not be used.
        auto popup = shownPopup();
        ASSERT_TRUE(popup && popup->messageLable());
        EXPECT_EQ(popup->messageLable()->text(),
                  c.accounts.empty() ? "No Twitter account is set up on this device. Add one in the device's "
                                       "settings, then connect again."
                                     : "We could not connect to Twitter. Check the Twitter account in the "
                                       "device's settings, then try again.");
        EXPECT_EQ(recordFile(), before);
    }
}

// Three accounts give three choices plus Cancel, so Cancel sits at index 3.
TEST_F(TwitterConnectorTest, SeveralAccountsAreOfferedInAChooserWhoseCancelAnswersNullWithoutAPopup) {
    useAccounts({kDana, kDanaGames, kDanaWork});
    identify();
    auto chooser = connector_->chooser();
    ASSERT_TRUE(chooser);
    ASSERT_EQ(chooser->numberOfButtons(), 4);
    EXPECT_EQ(chooser->title(), "Choose a Twitter account");
    EXPECT_EQ(chooser->buttonTitleAtIndex(0), "@dana_velkora");
    EXPECT_EQ(chooser->buttonTitleAtIndex(1), "@dana_games");
    EXPECT_EQ(chooser->buttonTitleAtIndex(2), "@dana_work");
    EXPECT_EQ(chooser->cancelButtonIndex(), 3);
    EXPECT_EQ(chooser->buttonTitleAtIndex(3), "Cancel");
    // The loop is advanced a second before the screen is compared with the reference image.
    loop().advance(1);
    EXPECT_TRUE(screenLooksLike("twitter_chooser.png"));
    EXPECT_TRUE(heard_->objects.empty()) << "nothing is answered while the person chooses";

    // Cancel must answer null without a popup, and it must leave twitterId at its default of 0.
    chooser->tapButtonAtIndex(3);
    settle();
    ASSERT_EQ(heard_->objects.size(), 1u);
    EXPECT_TRUE(heard_->objects[0].isNull());
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(info().twitterId(), 0);

    // A second identification builds a fresh chooser; choosing index 1 answers with that account's
    // details and stores its identifier.
    heard_->objects.clear();
    identify();
    ASSERT_TRUE(connector_->chooser());
    connector_->chooser()->tapButtonAtIndex(1);
    ASSERT_TRUE(waitFor([&] { return !heard_->objects.empty(); }));
    EXPECT_EQ(heard_->objects[0]["screen_name"].toText(), "dana_games");
    EXPECT_EQ(info().twitterAccountIdentifier(), std::string("900000002"));
}

// Five accounts on a phone held each way: every account of the chooser lies on the screen and takes the
// person's finger (sideways the choices scroll within the person's height, Cancel stays in reach).
TEST_F(TwitterConnectorTest, EveryAccountOfALongChooserTakesAFingerWhicheverWayThePhoneIsHeld) {
    // With five accounts plus Cancel the chooser has six buttons.
    useAccounts({kDana, kDanaGames, kDanaWork, {"dana_travel", "900000004", "900000004-tok", "sEcR3t-4"},
                 {"dana_music", "900000005", "900000005-tok", "sEcR3t-5"}});
    const ui::Rect screen = ui::Screen::main().bounds();
    for (auto o : {VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeLeft, VelkoraOrientation::LandscapeRight}) {
        SCOPED_TRACE(int(o));
        VelkoraDevice::setOrientation(o);
        // Half a second lets the new orientation take effect before the chooser is laid out.
        loop().advance(0.5);
        heard_->objects.clear();
        identify();
        auto chooser = connector_->chooser();
        ASSERT_TRUE(chooser);
        ASSERT_EQ(chooser->numberOfButtons(), 6);
        // Index 0 is the first account, 5 is Cancel and 4 is the last account.
        for (int i : {0, 5, 4}) {
            auto b = chooser->buttons()[size_t(i)];
            // A choice scrolled out of sight is scrolled back into it, as a person's drag would.
            if (auto* scroll = dynamic_cast<ui::ScrollView*>(b->superview())) {
                // The offset centres the button in the scroll view and is kept between 0 and the
                // largest offset; the largest offset is 0 when the content fits. For example, with
                // a midY of 420, a visible height of 300 and a content height of 600, 420 − 150 =
                // 270 lies within 0..300, so the offset becomes 270.
                const double y = std::clamp(b->frame().midY() - scroll->bounds().height() / 2, 0.0,
                                            std::max(0.0, scroll->contentSize().height - scroll->bounds().height()));
                scroll->setContentOffset({0, y});
            }
            // A nil view converts to window coordinates, and then the window converts the centre
            // to screen coordinates; only the centre is required to lie on the screen.
            const ui::Rect r = b->convertRectToView(b->bounds(), nullptr);
            const ui::Point c = b->window()->convertPointToScreen(r.center());
            EXPECT_TRUE(screen.contains(c)) << b->currentTitle() << " lies off the screen at " << c.x << "," << c.y;
        }
        // The last account, scrolled to, takes the tap: the chooser goes and the choice is answered.
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*chooser->buttons()[4]));
        EXPECT_TRUE(waitFor([&] { return !heard_->objects.empty(); })) << "the tap did not reach the account";
        EXPECT_FALSE(chooser->isVisible());
    }
    // Portrait is restored so that later tests start upright.
    VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
}

// Seven friends in pages of two come as pages of 2, 2, 2 and 1 ids, and only the last page has
// has-more false.
TEST_F(TwitterConnectorTest, IdsModePagesWithCursorsAndEachFailureEndsWithOneNullPage) {
    identify();
    ASSERT_EQ(heard_->objects.size(), 1u);
    connector_->getUserFriendsIdsWithDelegate(pages());
    ASSERT_TRUE(waitFor([&] { return heard_->pages.size() == 4; }));
    settle();
    ASSERT_EQ(heard_->pages.size(), 4u) << "seven friends in pages of two";
    size_t ids = 0;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(heard_->pages[i].second, i < 3) << i;
        ids += heard_->pages[i].first["ids"].asArray()->size();
    }
    EXPECT_EQ(ids, 7u);
    // The first request starts from cursor -1.
    auto sent = service().requestsFor("/twitter/1.1/friends/ids.json");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_NE(sent[0].query.find("cursor=-1"), std::string::npos);

    struct Case {
        const char* what;
        std::optional<service::Fault> fault;
        services::PromptPolicy policy;
        bool forgetAccount;
    };
    // Each failure, whether the account cannot be used or the friends/ids request fails, must
    // produce exactly one null page with has-more false.
    const Case failures[] = {
        {"refused", std::nullopt, services::PromptPolicy::Refuse, false},
        {"no account", std::nullopt, services::PromptPolicy::Grant, true},
        {"dropped", service::Fault{"/twitter/1.1/friends/ids.json", service::Fault::Kind::Drop, "", 500, 0, 1},
         services::PromptPolicy::Grant, false},
        {"status 500", service::Fault{"/twitter/1.1/friends/ids.json", service::Fault::Kind::HttpStatus, "", 500, 0, 1},
         services::PromptPolicy::Grant, false},
        {"not JSON", service::Fault{"/twitter/1.1/friends/ids.json", service::Fault::Kind::NotJson, "x", 500, 0, 1},
         services::PromptPolicy::Grant, false},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        services::Device::instance().resetForTests();
        useAccounts({kDana});
        services::Device::instance().setPromptPolicy(services::Prompt::TwitterAccounts, c.policy);
        // Access is granted with kDana on the device, and then the list is emptied, so the
        // connector finds no account to use.
        if (c.forgetAccount) useAccounts({});
        service().clearFaults();
        if (c.fault) service().addFault(*c.fault);
        heard_->pages.clear();
        connector_->getUserFriendsIdsWithDelegate(pages());
        waitFor([&] { return !heard_->pages.empty(); });
        settle();
        ASSERT_EQ(heard_->pages.size(), 1u);
        EXPECT_TRUE(heard_->pages[0].first.isNull());
        EXPECT_FALSE(heard_->pages[0].second);
    }
}

// In objects mode the seven gathered ids are looked up and answered in one page with has-more
// false, and friendIds() keeps all seven.
TEST_F(TwitterConnectorTest, ObjectsModeLooksUpTheGatheredIdsAndAnEmptyListStillAnswersOnce) {
    identify();
    connector_->getUserFriendsObjectsWithDelegate(pages());
    ASSERT_TRUE(waitFor([&] { return !heard_->pages.empty(); }));
    settle();
    ASSERT_EQ(heard_->pages.size(), 1u);
    EXPECT_FALSE(heard_->pages[0].second);
    auto users = VelkoraTwitterConnector::retrieveFriendsTwitterUsers(heard_->pages[0].first);
    ASSERT_EQ(users.size(), 7u);
    EXPECT_EQ(users[0]->fullName(), "mira_okafor");
    EXPECT_EQ(users[0]->twitterId(), 900000101);
    EXPECT_EQ(connector_->friendIds().size(), 7u);

    // dana_work follows nobody: one lookup without ids, has-more NO.
    useAccounts({kDanaWork});
    heard_->objects.clear();
    identify();
    heard_->pages.clear();
    connector_->getUserFriendsObjectsWithDelegate(pages());
    ASSERT_TRUE(waitFor([&] { return !heard_->pages.empty(); }));
    settle();
    ASSERT_EQ(heard_->pages.size(), 1u);
    EXPECT_FALSE(heard_->pages[0].second);
    EXPECT_TRUE(VelkoraTwitterConnector::retrieveFriendsTwitterUsers(heard_->pages[0].first).empty());
    // Even with no ids, a users/lookup request is sent and still carries a user_id= parameter.
    auto lookups = service().requestsFor("/twitter/1.1/users/lookup.json");
    ASSERT_FALSE(lookups.empty());
    EXPECT_NE(lookups.back().query.find("user_id="), std::string::npos);
}

// removeDelegate matches by owner pointer: removing an unrelated object leaves the pending target
// in place, and removing heard_ clears it, so the identification finishing afterwards answers
// nobody.
TEST_F(TwitterConnectorTest, RemovingAnotherObjectKeepsThePendingTarget) {
    auto other = std::make_shared<int>(0);
    connector_->getUserDetailsWithView(hostView(), target());
    connector_->removeDelegate(other.get());
    EXPECT_EQ(connector_->userDelegate().target(), heard_.get());
    connector_->removeDelegate(heard_.get());
    EXPECT_EQ(connector_->userDelegate().target(), nullptr);
    settle();
    EXPECT_TRUE(heard_->objects.empty()) << "a removed target hears nothing";
}

// The target gets an "@" prefix and the app gets " via @"; an empty app string adds nothing. With
// no target the space before the description stays, as " Join L" shows. Percent signs and
// format-like text pass through untouched.
TEST_F(TwitterConnectorTest, TweetTextsJoinThePresentPiecesInOrder) {
    struct Case {
        std::optional<std::string> description, link, target, app;
        const char* text;
    };
    const Case cases[] = {
        {"Join", "L", "friend", "app", "@friend Join L via @app"},
        {"Join", "L", std::nullopt, std::string(), " Join L"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
        {"100% fun %@", std::nullopt, "a%d", std::nullopt, "@a%d 100% fun %@"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VelkoraTwitterConnector::tweetText(c.description, c.link, c.target, c.app), c.text);
}

// The sheet opens pre-filled with the tweet text; Post stores the text in the service's tweets
// table and answers true, while Cancel answers false.
TEST_F(TwitterConnectorTest, ATweetPostedOnTheSheetReachesTwitterAndCancelAnswersNo) {
    auto presenter = host_->rootViewController();
    std::vector<bool> results;
    connector_->sendTweet(presenter.get(), std::string("Join"), std::string("L"), std::string("mira_okafor"),
                          [&](bool done) { results.push_back(done); });
    auto sheet = std::dynamic_pointer_cast<ui::ComposeViewController>(presenter->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text(), "@mira_okafor Join L");
    sheet->tapAction();
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    settle();
    EXPECT_EQ(results, std::vector<bool>{true});
    auto tweets = service().selectRows("SELECT text FROM tweets");
    ASSERT_EQ(tweets.size(), 1u);
    EXPECT_EQ(tweets[0][0], "@mira_okafor Join L");

    results.clear();
    loop().advance(1);
    connector_->sendTweet(presenter.get(), std::string("Again"), std::nullopt, std::nullopt,
                          [&](bool done) { results.push_back(done); });
    sheet = std::dynamic_pointer_cast<ui::ComposeViewController>(presenter->presentedViewController());
    ASSERT_TRUE(sheet);
    sheet->tapCancel();
    settle();
    EXPECT_EQ(results, std::vector<bool>{false});

    // With no account on the device, canTweet() reports false.
    useAccounts({});
    EXPECT_FALSE(VelkoraTwitterConnector::canTweet());
}

// 2^53 is 9007199254740992, so kBig is the first integer above it. The id must keep its last digit
// in the answered text, in the saved record and in the helper's output.
TEST_F(TwitterConnectorTest, AnIdAbove2To53ReachesTheRecordAndTheHelperExactly) {
    constexpr int64_t kBig = 9007199254740993LL; // a double would read it as ...992
    service().addTwitterUser(kBig, "big_id", "Big Id", "9007199254740993-tok", "sEcR3t-big");
    useAccounts({{"big_id", "9007199254740993", "9007199254740993-tok", "sEcR3t-big"}});
    identify();
    ASSERT_EQ(heard_->objects.size(), 1u);
    EXPECT_EQ(heard_->objects[0]["id"].toText(), "9007199254740993");
    EXPECT_EQ(info().twitterId(), kBig);
    auto user = std::make_shared<VelkoraUserInternal>();
    VelkoraTwitterConnector::updateUserWithTwitterDetails(user, heard_->objects[0], true);
    EXPECT_EQ(user->twitterId(), kBig);
}

// 250 friend ids start at 910000000 and are looked up in pages of 100, 100 and 50. Page i starts
// at 910000000 + 100·i, so page 2 starts at 910000200.
TEST_F(TwitterConnectorTest, ObjectsModeLooksUpTwoHundredFiftyFriendsInPagesOf100) {
    // Twitter's own page of 5000 ids: one friends/ids request, well inside its 15 a window.
    service().setTwitterPageSize(5000);
    service().addTwitterUser(900000250, "many_friends", "Many Friends", "900000250-tok", "sEcR3t-many");
    service().addTwitterFriends("many_friends", 250, 910000000);
    useAccounts({{"many_friends", "900000250", "900000250-tok", "sEcR3t-many"}});
    identify();
    ASSERT_EQ(heard_->objects.size(), 1u);
    // Requests are cleared after identification, so the counts below include only the paging
    // requests.
    service().clearRequests();
    connector_->getUserFriendsObjectsWithDelegate(pages());
    // The wait ends only when the last page says there is no more, so all three lookups are done.
    ASSERT_TRUE(waitFor([&] { return !heard_->pages.empty() && !heard_->pages.back().second; }));
    settle();
    ASSERT_EQ(heard_->pages.size(), 3u);
    const size_t sizes[] = {100, 100, 50};
    for (size_t i = 0; i < 3; ++i) {
        auto users = VelkoraTwitterConnector::retrieveFriendsTwitterUsers(heard_->pages[i].first);
        ASSERT_EQ(users.size(), sizes[i]) << i;
        EXPECT_EQ(users.front()->twitterId(), 910000000 + int64_t(100 * i)) << i;
        EXPECT_EQ(heard_->pages[i].second, i < 2) << i;
    }
    EXPECT_EQ(service().requestsFor("/twitter/1.1/friends/ids.json").size(), 1u);
    auto lookups = service().requestsFor("/twitter/1.1/users/lookup.json");
    ASSERT_EQ(lookups.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The ids joined by commas, as sent (percent-encoded or not).
        const auto& q = lookups[i].query;
        // Separators are counted both percent-encoded and raw; the number of ids is one more than
        // the number of separators, so 100 ids carry 99 separators.
        size_t commas = 0;
        for (size_t at = 0; (at = q.find("%2C", at)) != std::string::npos; at += 3)
            ++commas;
        commas += std::count(q.begin(), q.end(), ',');
        EXPECT_EQ(commas + 1, sizes[i]) << i;
        EXPECT_NE(q.find(std::to_string(910000000 + 100 * i)), std::string::npos) << i;
    }
}

TEST_F(TwitterConnectorTest, TheLastRequestOfTheRateWindowIsLoggedAndTheRefusedOneEndsWithOneNullPage) {
    // Pages of two ids: 32 friends would take 16 friends/ids requests, one more than the window allows.
    service().addTwitterUser(900000032, "thirty_two", "Thirty Two", "900000032-tok", "sEcR3t-32");
    service().addTwitterFriends("thirty_two", 32, 920000000);
    useAccounts({{"thirty_two", "900000032", "900000032-tok", "sEcR3t-32"}});
    identify();
    ASSERT_EQ(heard_->objects.size(), 1u);
    connector_->getUserFriendsIdsWithDelegate(pages());
    ASSERT_TRUE(waitFor([&] { return !heard_->pages.empty() && !heard_->pages.back().second; }));
    settle();
    // Fifteen pages of two ids get through; the sixteenth request is refused with 429 and becomes
    // the single null page.
    ASSERT_EQ(heard_->pages.size(), 16u);
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(heard_->pages[i].first["ids"].asArray()->size(), 2u) << i;
        EXPECT_TRUE(heard_->pages[i].second) << i;
    }
    EXPECT_TRUE(heard_->pages[15].first.isNull()) << "the 429 ends the paging";
    EXPECT_FALSE(heard_->pages[15].second);
    EXPECT_TRUE(logged("Velkora - Reached Twitter API limitation for friend ids API"));
    EXPECT_TRUE(logged("Velkora - getUserFriends: Twitter response, HTTP response: 429"));
}

// The popup for a device with no account is compared with its reference image.
TEST_F(TwitterConnectorTest, TheNoAccountsPopupTellsWhatToDo) {
    useAccounts({});
    identify();
    ASSERT_EQ(heard_->objects.size(), 1u);
    ASSERT_TRUE(popupShown());
    loop().advance(1);
    EXPECT_TRUE(screenLooksLike("twitter_no_accounts.png"));
}

// The target is removed right after paging starts: the first reply is still handled, but nothing
// is delivered, the cursor stays at -1, the page stays at 0, and neither a second ids request nor
// a lookup is sent.
TEST_F(TwitterConnectorTest, ACallerThatGoesAwayStopsThePagingInBothModes) {
    identify();
    ASSERT_EQ(heard_->objects.size(), 1u);
    for (bool objectsMode : {false, true}) {
        SCOPED_TRACE(objectsMode ? "objects mode" : "ids mode");
        service().clearRequests();
        auto leaving = std::make_shared<Heard>();
        auto target = VelkoraConnectorTarget::pages(
            leaving, [leaving](const Value& p, bool more) { leaving->pages.emplace_back(p, more); });
        if (objectsMode)
            connector_->getUserFriendsObjectsWithDelegate(target);
        else
            connector_->getUserFriendsIdsWithDelegate(target);
        // The screen goes away while the first page is on its way.
        connector_->removeDelegate(leaving.get());
        // Counts the log lines for Twitter friends replies; one more line than before means the
        // first page's reply has been handled.
        const auto answered = [&] { return linesHolding("Velkora - getUserFriends: Twitter response"); };
        const size_t before = answered();
        ASSERT_TRUE(waitFor([&] { return answered() > before; })) << "the first page's reply was handled";
        settle();
        EXPECT_TRUE(leaving->pages.empty());
        // Seven friends in pages of two: the next page would have moved the cursor on.
        EXPECT_EQ(connector_->friendsRequestCursor(), -1);
        EXPECT_EQ(connector_->currentPage(), 0);
        EXPECT_EQ(service().requestsFor("/twitter/1.1/friends/ids.json").size(), 1u);
        EXPECT_TRUE(service().requestsFor("/twitter/1.1/users/lookup.json").empty());
    }
}

} // namespace

}  // namespace twitter_connector_test
