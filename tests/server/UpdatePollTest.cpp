// The update poll against velkora-service: its two texts, the intervals, what the reply hands to the
// delegates, the topic screen's notifications, and the usage events riding with it.
#include "ServerClientFixture.h"

using namespace velkora;
using namespace velkora::testing;
using service::Fault;

namespace {

// Test delegate that records every gotMessages call in order, so a test can count polls that
// reached the delegate and see whether each one brought a message list.
struct Delegate : VelkoraMessagesDelegate {
    // One entry per callback; a nullopt entry means that poll's reply carried no message list at
    // all, which differs from an empty list.
    std::vector<std::optional<std::vector<VelkoraMessagePtr>>> got;
    Delegate() {
        // The lambda captures this, so the Delegate must still be alive whenever the callback
        // runs; the tests keep it in a shared_ptr for the whole test.
        gotMessages = [this](const std::optional<std::vector<VelkoraMessagePtr>>& m) { got.push_back(m); };
    }
};

// Cuts the query at the first "&ts=" so the expected text can be compared exactly while the time
// stamp tag changes; if "&ts=" is absent, find gives npos and substr returns the whole query.
std::string queryWithoutTag(const service::RecordedRequest& r) { return r.query.substr(0, r.query.find("&ts=")); }

}  // namespace

// Checks the exact text of the poll, first without location and then with it, and the 300 s
// spacing of located polls.
TEST_F(ServerClientTest, PollTextsInBothForms) {
    auto location = grantedLocationManager();
    // Both coordinates lie within a thousandth of a degree of zero, so the first poll expected
    // below has no longitude or latitude.
    placeDevice(VelkoraCoordinate{0.0005, -0.0004});
    VelkoraAppSettings::instance().setAppId(std::string(kApp));
    VelkoraServerApi::startSession(std::string(kApp), location);
    // Sets the order the test relies on: the session must be initialized and its first poll sent
    // before the queries are read.
    ASSERT_TRUE(waitFor([] { return VelkoraServerClientAgent::instance().isSessionInitialized(); }));
    ASSERT_TRUE(waitForRequests("update", 1));
    // The expected text uses this one id for both deviceId and userId.
    std::string id = *agent().userId();
    // A fix this close to (0, 0) is a device without one.
    EXPECT_EQ(queryWithoutTag(svc.requestsFor("update")[0]),
              "command=update&clientType=1&build=2.5.7&appId=A&deviceId=" + id + "&userId=" + id +
                  "&wantMessages=0&changeNumber=0&wantFeed2=0&feedChangeNumber=0&wantLikes=0&likesChangeNumber=0"
                  "&wantTopics=0&topicsChangeNumber=0&wantTopic=0&topicChangeNumber=0&topicId=0&logs=&protocolVersion=15");

    // Paused, so that only the polls made here go out while the clock moves.
    VelkoraServerApi::pause();
    // A far fix, so the next poll carries a location.
    placeDevice(VelkoraCoordinate{-12.5, 45.25});
    // doUpdate sends one poll at once, independent of the paused timer.
    agent().doUpdate();
    ASSERT_TRUE(waitForRequests("update", 2));
    // The located form puts longitude and latitude between likesChangeNumber and wantTopics, each
    // printed with six decimals: -12.5 becomes "-12.500000".
    EXPECT_EQ(queryWithoutTag(svc.requestsFor("update")[1]),
              "command=update&clientType=1&build=2.5.7&appId=A&deviceId=" + id + "&userId=" + id +
                  "&wantMessages=0&changeNumber=0&wantFeed2=0&feedChangeNumber=0&wantLikes=0&likesChangeNumber=0"
                  "&longitude=-12.500000&latitude=45.250000"
                  "&wantTopics=0&topicsChangeNumber=0&wantTopic=0&topicChangeNumber=0&topicId=0&logs=&protocolVersion=15");

    // Within 300 s of the last located poll the form without location is used again.
    loop().advance(299);
    // At 299 s after the located poll, this one goes without location; param yields "<absent>" for
    // a missing parameter.
    agent().doUpdate();
    ASSERT_TRUE(waitForRequests("update", 3));
    EXPECT_EQ(param(svc.requestsFor("update")[2], "longitude"), "<absent>");
    // The clock is now 299 + 2 = 301 s past the located poll, beyond 300 s, so the location comes
    // back.
    loop().advance(2);
    agent().doUpdate();
    ASSERT_TRUE(waitForRequests("update", 4));
    EXPECT_EQ(param(svc.requestsFor("update")[3], "longitude"), "-12.500000");
}

// Checks how the wait before the next poll depends on whether the last reply brought messages.
TEST_F(ServerClientTest, IntervalsFollowWhatThePollBrings) {
    // startNewUser leaves the first poll answered and its timer armed.
    startNewUser();
    // The first reply without messages: 15 s.
    EXPECT_EQ(agent().lastUpdateTimeout(), 15);
    // After the delegate is registered, the test waits for a second poll, which should hand the
    // delegate a result.
    auto delegate = std::make_shared<Delegate>();
    VelkoraServerApi::setMessagesDelegate(delegate);
    ASSERT_TRUE(waitForRequests("update", 2));
    EXPECT_EQ(agent().lastUpdateTimeout(), 15);
    ASSERT_EQ(delegate->got.size(), 1u);
    EXPECT_FALSE(delegate->got[0]);  // nothing came: no list

    std::string other = svc.createUser(kApp);
    // sendMessage returns the change number of the new message; the client must end up holding
    // exactly this number.
    int64_t change = svc.sendMessage(kApp, other, *agent().userId(), "hello");
    // The armed 15 s timer brings the message; then 5, 10, 15, 15.
    loop().advance(15);
    ASSERT_TRUE(waitForRequests("update", 3));
    ASSERT_EQ(delegate->got.size(), 2u);
    ASSERT_TRUE(delegate->got[1]);
    EXPECT_EQ(delegate->got[1]->size(), 1u);
    // The change number is kept both by the agent and in the user info; both must match the
    // message.
    EXPECT_EQ(agent().lastChangeNumber(), change);
    EXPECT_EQ(VelkoraAgentInternal::instance().getUserInfo()->messagesChangeNumber(), change);
    // A reply with messages sets the wait to 5 s.
    EXPECT_EQ(agent().lastUpdateTimeout(), 5);
    // Each round checks one interval: half a second early no poll has gone, at the due time
    // exactly one goes. The waits 5, 10, 15, 15 show the interval growing by 5 s per reply without
    // messages up to 15 s.
    for (int expected : {10, 15, 15}) {
        size_t before = count("update");
        // For example, with a 5 s interval this advances 4.5 s, and the next step's 0.5 s makes it
        // due.
        loop().advance(agent().lastUpdateTimeout() - 0.5);
        settle();
        EXPECT_EQ(count("update"), before);
        loop().advance(0.5);
        ASSERT_TRUE(waitForRequests("update", before + 1));
        EXPECT_EQ(agent().lastUpdateTimeout(), expected);
    }
    // The last poll sends the message's change number as its cursor, not 0.
    EXPECT_EQ(param(svc.requestsFor("update").back(), "changeNumber"), std::to_string(change));
    // One timer at a time.
    EXPECT_TRUE(agent().updateTimer());
}

// Checks that a poll answered with HTTP 500 waits 15 s and keeps the usage events it carried.
TEST_F(ServerClientTest, FailedPollArmsFifteenAndPutsItsUsageEventsBack) {
    startNewUser();
    loop().advance(15);  // let the armed poll go
    ASSERT_TRUE(waitForRequests("update", 2));
    // Queued before the poll that will fail, so that poll carries it.
    VelkoraLogEventsManager::instance().logEvent("feature-viewed;feed");
    // Only the next update request is answered with status 500.
    svc.addFault(Fault{"update", Fault::Kind::HttpStatus, "", 500});
    loop().advance(15);
    ASSERT_TRUE(waitForRequests("update", 3));
    // The failed poll did send the event in its logs parameter.
    EXPECT_NE(param(svc.requestsFor("update")[2], "logs"), "");
    EXPECT_EQ(agent().lastUpdateTimeout(), 15);
    // After the failure the event is back in the local queue, exactly once.
    ASSERT_EQ(VelkoraLogEventsManager::instance().loggedEvents().size(), 1u);
    // The next poll carries them again and the service keeps them.
    loop().advance(15);
    ASSERT_TRUE(waitForRequests("update", 4));
    // Once a poll is answered, the queue is empty and the service holds exactly one copy.
    EXPECT_TRUE(VelkoraLogEventsManager::instance().loggedEvents().empty());
    auto events = svc.events(kApp);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("feature-viewed;feed"), std::string::npos);
}

// A poll the service ran but whose answer was lost is sent again (by the fetcher, then with the next poll);
// its usage events land once whichever copy the service ran, for one lost answer or for every try lost.
TEST_F(ServerClientTest, UsageEventsOfAPollWhoseAnswerWasLostAreStoredOnce) {
    // Lets the poll armed by startNewUser go before the rounds begin.
    startNewUser();
    loop().advance(15);
    ASSERT_TRUE(waitForRequests("update", 2));
    // Round 1 loses one answer; in round -1 the fault stays until clearFaults at second 30, so
    // every try before then is lost.
    for (int times : {1, -1}) {
        SCOPED_TRACE(times);
        // Each round has its own event text ("lost-answer-2" for times 1, "lost-answer-0" for -1),
        // so the count below sees only that round's copies.
        const std::string event = "feature-viewed;lost-answer-" + std::to_string(times + 1);
        VelkoraLogEventsManager::instance().logEvent(event);
        // RunThenDrop makes the service run the poll, storing its events, and then drop the
        // answer.
        Fault lost{"update", Fault::Kind::RunThenDrop, ""};
        lost.times = times;
        svc.addFault(lost);
        // The poll and the fetcher's own tries a second apart, then, after the fifteen seconds a failed poll
        // waits, the next polls with the service answering again.
        for (int second = 0; second < 70; ++second) {
            // From here on the service answers again, which ends the -1 round's run of lost
            // answers.
            if (second == 30) svc.clearFaults();
            loop().advance(1);
            loop().runUntil([] { return false; }, 0.25);
        }
        ASSERT_TRUE(settle());
        EXPECT_TRUE(VelkoraLogEventsManager::instance().loggedEvents().empty());
        // Counts stored events containing this round's text; re-sends must not add a second copy.
        size_t stored = 0;
        for (const auto& e : svc.events(kApp))
            stored += e.find(event) != std::string::npos;
        EXPECT_EQ(stored, 1u);
    }
}

// Checks that entering and leaving a topic screen switches the next poll between asking for one
// topic and asking for the topic list.
TEST_F(ServerClientTest, TopicScreenNotificationsChangeTheNextPoll) {
    startNewUser();
    // A topics delegate with an empty gotTopics.
    auto topics = std::make_shared<VelkoraMessagesDelegate>();
    topics->gotTopics = [](const std::vector<VelkoraChatRoomsTopicPtr>&) {};
    VelkoraServerApi::setTopicsDelegate(topics);
    ASSERT_TRUE(waitForRequests("update", 2));
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Entering topic 7 whose client holds change number 12; the poll below must echo both values.
    center.post("VelkoraEnteredTopic", nullptr, foundation::Value(foundation::Dictionary{{"id", 7}, {"changeNumber", 12}}));
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", 3));
    auto inside = svc.requestsFor("update")[2];
    // Inside a topic the poll asks for that topic only, not the list.
    EXPECT_EQ(param(inside, "wantTopics"), "0");
    EXPECT_EQ(param(inside, "wantTopic"), "1");
    EXPECT_EQ(param(inside, "topicChangeNumber"), "12");
    EXPECT_EQ(param(inside, "topicId"), "7");
    // Leaving needs no payload.
    center.post("VelkoraExitedTopic");
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", 4));
    auto outside = svc.requestsFor("update")[3];
    EXPECT_EQ(param(outside, "wantTopics"), "1");
    EXPECT_EQ(param(outside, "wantTopic"), "0");
    // After leaving, topicId still carries the last topic, 7, while wantTopic is 0.
    EXPECT_EQ(param(outside, "topicId"), "7");
}

// Checks that a rise in followers posts the following notification once, only when the count
// changes, and never the score notification.
TEST_F(ServerClientTest, FollowerCountChangePostsItsNotificationOnce) {
    startNewUser();
    // The local user starts at 0 followers, so one new follower is a change.
    auto me = std::make_shared<VelkoraUserInternal>();
    me->setNumFollowers(0);
    VelkoraAgentInternal::instance().setVelkoraUser(me);
    int following = 0, score = 0;
    // Each observer just counts posts of its notification.
    foundation::NotificationObserver a("VelkoraChangedFollowingNotification", nullptr, [&](auto&) { ++following; });
    foundation::NotificationObserver b("VelkoraChangedScoreNotification", nullptr, [&](auto&) { ++score; });
    // A new user becomes a follower of this user in the service, which the next poll should bring.
    svc.follow(kApp, svc.createUser(kApp), *agent().userId());
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", 2));
    EXPECT_EQ(me->numFollowers(), 1);
    EXPECT_EQ(following, 1);
    // This poll brings the same count of 1, so no second post is expected.
    VelkoraServerApi::updateNow();
    ASSERT_TRUE(waitForRequests("update", 3));
    EXPECT_EQ(following, 1);
    EXPECT_EQ(score, 0);
}

// Checks that a fix counts as no location only when both coordinates are next to zero.
TEST_F(ServerClientTest, OnlyAFixNextToZeroZeroLeavesThePollUnlocated) {
    auto location = grantedLocationManager();
    VelkoraAppSettings::instance().setAppId(std::string(kApp));
    VelkoraServerApi::startSession(std::string(kApp), location);
    ASSERT_TRUE(waitFor([] { return VelkoraServerClientAgent::instance().isSessionInitialized(); }));
    ASSERT_TRUE(waitForRequests("update", 1));
    // Paused so that only the polls sent by doUpdate below go out.
    VelkoraServerApi::pause();
    struct Case {
        VelkoraCoordinate fix;
        const char* longitude;
        const char* latitude;
    };
    // The first two fixes have one coordinate at or near zero and still go out; (0, 0) and
    // (-0.0009, 0.0009) have both near zero and go out without location.
    const Case cases[] = {
        {{0.0000, 51.4779}, "0.000000", "51.477900"}, // the prime meridian at the observatory
        {{32.58, 0.0004}, "32.580000", "0.000400"},   // on the equator
        {{0.0, 0.0}, "<absent>", "<absent>"},
        {{-0.0009, 0.0009}, "<absent>", "<absent>"},
    };
    for (const Case& c : cases) {
        // The trace uses the expected latitude; the last two cases share "<absent>".
        SCOPED_TRACE(c.latitude);
        placeDevice(c.fix);
        // Keeps every case past the 300 s spacing, so any absent location comes from the fix, not
        // the interval.
        loop().advance(301); // past the interval between located polls
        const size_t before = count("update");
        agent().doUpdate();
        ASSERT_TRUE(waitForRequests("update", before + 1));
        EXPECT_EQ(param(svc.requestsFor("update").back(), "longitude"), c.longitude);
        EXPECT_EQ(param(svc.requestsFor("update").back(), "latitude"), c.latitude);
    }
}

// Checks that only a poll with a usable answer posts the agent's answered notification.
TEST_F(ServerClientTest, AnsweredPollsAreAnnouncedAndFailedOnesAreNot) {
    startNewUser();
    int answered = 0;
    // The observer listens only for this notification sent by the agent.
    foundation::NotificationObserver observer(VelkoraServerClientAgent::kUpdatePollAnsweredNotification, &agent(),
                                              [&](const foundation::Notification&) { ++answered; });
    VelkoraServerApi::pause();
    agent().doUpdate();
    ASSERT_TRUE(waitForRequests("update", 2));
    EXPECT_EQ(answered, 1);
    // Three ways a poll fails: an HTTP status, an error code in the reply, and a reply that is not
    // JSON; none of them may post the notification.
    for (auto kind : {Fault::Kind::HttpStatus, Fault::Kind::ErrorCode, Fault::Kind::NotJson}) {
        svc.addFault(Fault{"update", kind, "", 500});
        const size_t before = count("update");
        agent().doUpdate();
        ASSERT_TRUE(waitForRequests("update", before + 1));
    }
    // Still only the one answered poll before the faults.
    EXPECT_EQ(answered, 1);
}
