// Session start against velkora-service: readiness, the two first replies that complete a start in
// either order, the return from background, the start's weak points, and the wait for the host's window.
#include "server/ServerClientFixture.h"

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

#include "data/VelkoraAppData.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUserInternal.h"
#include "host/HostInternals.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "session/VelkoraScreenRegistry.h"
#include "velkora/VelkoraAgent.h"

using namespace velkora;
using namespace velkora::testing;
using service::Fault;

namespace {

class StartupTest : public ServerClientTest {
public:
    using ServerClientTest::settle;
    using ServerClientTest::svc;

protected:
    void SetUp() override {
        ServerClientTest::SetUp();
        // The host's first call registers the build's screens; these tests start a kit without any.
        host::prepareKit();
        VelkoraScreenRegistry::instance().resetForTests();
        events.clear();
        for (const char* name : {"VelkoraIsReady", "VelkoraAppDataReceived", "VelkoraUserDataReceived"})
            observers.emplace_back(name, nullptr, [this, name](const foundation::Notification&) {
                // Readiness says whether the user was known yet (it comes before any reply).
                const bool ready = std::string(name) == "VelkoraIsReady";
                events.push_back(std::string(name) + (ready && !agent().userId() ? " (no user id)" : ""));
            });
    }
    void TearDown() override {
        observers.clear();
        ServerClientTest::TearDown();
    }

public:
    // A completion that counts itself into the event list.
    std::function<void()> completion(const std::string& name) {
        return [this, name] { events.push_back("completion " + name); };
    }
    size_t countOf(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
    bool completed(size_t n) {
        return waitFor([&] {
                   return size_t(std::count_if(events.begin(), events.end(), [](const std::string& e) {
                              return e.rfind("completion", 0) == 0;
                          })) >= n;
               }) &&
               settle();
    }
    // Through the host's start calls: the newer one starts in mode 2 at once, the older ones in mode 0.
    void start(const std::string& appId, float delay, int mode, std::function<void()> done) {
        if (mode == 2 && delay == 0)
            Velkora::initWithAppId(appId, std::move(done));
        else if (mode == 0)
            VelkoraAgent::startSession(appId, nullptr, delay, std::move(done));
        else // no host call starts mode 2 after a delay
            VelkoraAgentInternal::startSession(appId, nullptr, delay, mode, std::move(done));
    }

    // The first run makes and stores the user; the process then starts again on the same documents (the
    // reset lets the first run's writes land first).
    void runOnceAndStartAgain(const std::string& appId) {
        start(appId, 0, 2, completion("first"));
        ASSERT_TRUE(completed(1));
        ASSERT_TRUE(waitForRequests("update", 1));
        VelkoraServerClientAgent::resetForTests();
        VelkoraAgentInternal::resetForTests();
        VelkoraAppSettings::resetForTests();
        svc.clearRequests();
        events.clear();
    }

    std::vector<std::string> events;
    std::vector<foundation::NotificationObserver> observers;
};

} // namespace

TEST_F(StartupTest, NewUserIsReadyAtOnceAndCompletesAfterBothFirstRepliesInEitherOrder) {
    struct Case {
        const char* name;
        const char* delayed;
        const char* firstReply;
    };
    const Case cases[] = {{"configuration last", "getAppData", "VelkoraUserDataReceived"},
                          {"user last", "getUserData", "VelkoraAppDataReceived"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The delayed reply is held until the other one has arrived, however slow the machine.
        svc.addFault(Fault{c.delayed, Fault::Kind::Delay, "", 500, 120});
        start(kApp, 0, 2, completion("host"));
        // Ready before any reply: nothing has answered yet, not even the user's creation.
        EXPECT_EQ(events, std::vector<std::string>{"VelkoraIsReady (no user id)"});
        ASSERT_TRUE(waitFor([&] { return events.size() >= 2; }));
        EXPECT_EQ(countOf("completion host"), 0u);
        svc.releaseDelays();
        ASSERT_TRUE(completed(1));
        ASSERT_EQ(events.size(), 4u);
        EXPECT_EQ(events[1], c.firstReply);
        EXPECT_EQ(events[3], "completion host");
        EXPECT_EQ(countOf("VelkoraIsReady (no user id)"), 1u);
        // createUser and getAppData went at once, getUserData once the user existed. The configuration's
        // request may reach the service after the user's on a new connection, so only the user's order counts.
        auto all = svc.requests();
        std::vector<std::string> commands;
        for (auto& r : all)
            if (r.command == "createUser" || r.command == "getAppData" || r.command == "getUserData")
                commands.push_back(r.command);
        ASSERT_EQ(commands.size(), 3u);
        const auto at = [&](const char* command) { return std::find(commands.begin(), commands.end(), command); };
        EXPECT_LT(at("createUser"), at("getUserData"));
        EXPECT_EQ(count("createUser"), 1u);
        EXPECT_EQ(count("getAppData"), 1u);
        EXPECT_TRUE(VelkoraAgentInternal::instance().velkoraUser());
        EXPECT_TRUE(VelkoraAgentInternal::instance().isVelkoraReady());
        // A new user is a guest without names: the log says so in words, never "(null)".
        EXPECT_TRUE(logged("Velkora - Got my user data. user is none yet, none yet"));
        EXPECT_FALSE(logged("(null)"));

        // Back from the background: the configuration is asked again, the completion does not run again.
        velkoraApplicationWillEnterForeground();
        ASSERT_TRUE(waitForRequests("getAppData", 2));
        EXPECT_TRUE(logged("Velkora - app returns from the background. clearing badge number"));
        EXPECT_EQ(countOf("completion host"), 1u);
    }
}

TEST_F(StartupTest, WeakPointsOfTheStartCompleteEveryBlockOnce) {
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        // What the host does: starts, and maybe starts again.
        std::function<void(StartupTest&)> act;
        double advance; // test-clock seconds to let retries and delayed starts happen
        size_t createUsers, appDatas, userDatas, ready, completions;
    };
    auto once = [](StartupTest& t) { t.start(kApp, 0, 2, t.completion("1")); };
    const Case cases[] = {
        {"createUser error reply once",
         {Fault{"createUser", Fault::Kind::ErrorCode, "DB_BUSY"}},
         once,
         15.1,
         2,
         1,
         1,
         1,
         1},
        {"createUser connection dropped once", {Fault{"createUser", Fault::Kind::Drop, ""}}, once, 15.1, 2, 1, 1, 1, 1},
        {"getUserData error reply once",
         {Fault{"getUserData", Fault::Kind::ErrorCode, "DB_BUSY"}},
         once,
         15.1,
         1,
         1,
         2,
         1,
         1},
        {"getAppData error reply once",
         {Fault{"getAppData", Fault::Kind::ErrorCode, "DB_BUSY"}},
         once,
         15.1,
         1,
         2,
         1,
         1,
         1},
        {"getAppData connection dropped once", {Fault{"getAppData", Fault::Kind::Drop, ""}}, once, 15.1, 1, 2, 1, 1, 1},
        {"second start while a delayed start waits",
         {},
         [](StartupTest& t) {
             t.start(kApp, 0.5f, 2, t.completion("1"));
             t.start(kApp, 0, 2, t.completion("2"));
             // Nothing starts before the timer: no request, no readiness.
             t.settle();
             EXPECT_EQ(t.svc.requests().size(), 0u);
             EXPECT_TRUE(t.events.empty());
         },
         0.6,
         1,
         1,
         1,
         1,
         2},
        {"the older start delayed, the newer one while it waits",
         {},
         [](StartupTest& t) {
             t.start(kApp, 0.5f, 0, t.completion("1"));
             t.start(kApp, 0, 2, t.completion("2"));
             t.settle();
             EXPECT_EQ(t.svc.requests().size(), 0u);
             EXPECT_TRUE(t.events.empty());
         },
         0.6,
         1,
         1,
         1,
         1,
         2},
        {"second start while the first replies are in flight",
         {},
         [](StartupTest& t) {
             t.start(kApp, 0, 2, t.completion("1"));
             t.start(kApp, 0, 2, t.completion("2"));
         },
         0,
         1,
         2,
         2,
         2,
         2},
        {"empty application id", {}, [](StartupTest& t) { t.start("", 0, 2, t.completion("1")); }, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const auto& f : c.faults)
            svc.addFault(f);
        c.act(*this);
        // A failed reply arms its retry (the agent's or the fetcher's) before the clock moves on.
        if (!c.faults.empty())
            ASSERT_TRUE(waitFor([&] { return logged("Velkora (E) - Got error") || logged("Retrying"); }));
        else
            settle();
        if (c.advance > 0) loop().advance(c.advance);
        if (c.completions) {
            ASSERT_TRUE(completed(c.completions));
        }
        waitFor([&] { return count("getUserData") >= c.userDatas && count("getAppData") >= c.appDatas; });
        settle();
        EXPECT_EQ(count("createUser"), c.createUsers);
        EXPECT_EQ(count("getAppData"), c.appDatas);
        EXPECT_EQ(count("getUserData"), c.userDatas);
        EXPECT_EQ(countOf("VelkoraIsReady (no user id)") + countOf("VelkoraIsReady"), c.ready);
        EXPECT_EQ(countOf("completion 1"), c.completions ? 1u : 0u);
        EXPECT_EQ(countOf("completion 2"), c.completions == 2 ? 1u : 0u);
        // A later cycle of the clock changes nothing: every block was let go.
        loop().advance(30);
        settle();
        EXPECT_EQ(countOf("completion 1"), c.completions ? 1u : 0u);
    }
    EXPECT_TRUE(logged("Velkora (E) - startSession called with an empty application id"));
}

TEST_F(StartupTest, ModeZeroWaitsForAKeyWindowThatIsNotAnAlertWindow) {
    start(kApp, 0, 0, completion("host"));
    EXPECT_TRUE(logged("Velkora - Window is not ready yet - either nil or an alert one"));
    settle();
    EXPECT_EQ(count("getAppData"), 0u);
    EXPECT_TRUE(events.empty());

    // The kit's own popup window becoming key is passed over.
    auto alert = ui::Window::create(ui::Rect{0, 0, 320, 480});
    alert->setWindowLevel(ui::WindowLevel::Alert);
    alert->makeKeyAndVisible();
    settle();
    EXPECT_FALSE(logged("Velkora - Window become Key Window. Starting ..."));
    EXPECT_EQ(count("getAppData"), 0u);
    EXPECT_TRUE(events.empty());

    auto host = VelkoraWindow::create(320, 480);
    host->makeKeyAndVisible();
    EXPECT_TRUE(logged("Velkora - Window become Key Window. Starting ..."));
    EXPECT_EQ(VelkoraAgentInternal::instance().appWindow(), host->impl()->window);
    ASSERT_TRUE(completed(1));
    EXPECT_EQ(countOf("completion host"), 1u);
    EXPECT_EQ(count("getAppData"), 1u);
    // The wait is over: another window becoming key starts nothing more.
    alert->makeKeyAndVisible();
    host->makeKeyAndVisible();
    settle();
    EXPECT_EQ(count("getAppData"), 1u);
}

TEST_F(StartupTest, AReturningUsersPollAndPromotedAppsWaitForItsFirstRepliesOrTheFirstFailure) {
    // The demo application's configuration lists promoted applications: a start with it stored asks for
    // them too.
    const std::string app = service::Service::kDemoAppId;
    struct Case {
        const char* name;
        Fault fault;
        bool held; // one reply is held while the other comes; otherwise one fails
    };
    const Case cases[] = {
        {"the user's data held", Fault{"getUserData", Fault::Kind::Delay, "", 500, 120}, true},
        {"the configuration held", Fault{"getAppData", Fault::Kind::Delay, "", 500, 120}, true},
        {"the user's data refused once", Fault{"getUserData", Fault::Kind::ErrorCode, "DB_BUSY"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(runOnceAndStartAgain(app));

        svc.addFault(c.fault);
        // What is fetched ahead of need leaves after the host's completion, not on the way to it.
        size_t requestsUnderwayAtCompletion = 0;
        start(app, 0, 2, [&] {
            requestsUnderwayAtCompletion = foundation::UrlConnection::activeCount();
            events.push_back("completion host");
        });
        if (c.held) {
            // (The configuration the user has already is answered with none: no notification tells it.)
            ASSERT_TRUE(waitFor([&] {
                return count("getAppData") == 1 && count("getUserData") == 1 &&
                       agent().workingProtocolsWrappers().size() == 1;
            }));
            // Both first requests reached the service and one was answered: what is fetched ahead of need
            // has not left yet.
            EXPECT_EQ(count("getAppData"), 1u);
            EXPECT_EQ(count("getUserData"), 1u);
            EXPECT_EQ(count("update"), 0u);
            EXPECT_EQ(count("getApps"), 0u);
            svc.releaseDelays();
            ASSERT_TRUE(completed(1));
        } else {
            // A failed first reply is asked again in a while; the poll does not wait for that.
            ASSERT_TRUE(waitForRequests("update", 1));
            EXPECT_EQ(countOf("completion host"), 0u);
            loop().advance(15.1);
            ASSERT_TRUE(completed(1));
        }
        ASSERT_TRUE(waitForRequests("update", 1));
        ASSERT_TRUE(waitForRequests("getApps", 1));
        // (The clock moved past the first poll's interval where a reply failed: a second poll may follow.)
        if (c.held) {
            EXPECT_EQ(count("update"), 1u);
            EXPECT_EQ(requestsUnderwayAtCompletion, 0u);
        }
        EXPECT_EQ(count("getApps"), 1u);
        EXPECT_EQ(countOf("completion host"), 1u);
        // The poll went on polling: its answer armed the next one.
        EXPECT_TRUE(agent().updateTimer() && agent().updateTimer()->isValid());
    }
}

// A returning user's record is written at each start, but never between a first reply and the host's
// completion: whichever reply comes first, the write waits for the other one and the completion.
TEST_F(StartupTest, AReturningUsersRecordIsWrittenOnlyOnceTheStartHasCompleted) {
    const std::string app = service::Service::kDemoAppId;
    const struct Case {
        const char* name;
        const char* held;
    } cases[] = {{"the configuration last", "getAppData"}, {"the user's data last", "getUserData"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(runOnceAndStartAgain(app));
        // A write replaces the record whole (a new file renamed over it), so the file's identity tells one.
        const std::string record = foundation::Paths::documents() + "/persist_velkora_user_info.dat";
        const auto identity = [&record] {
            struct stat st {};
            return ::stat(record.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t stored = identity();
        ASSERT_NE(stored, ino_t(0));

        svc.addFault(Fault{c.held, Fault::Kind::Delay, "", 500, 120});
        bool writtenBeforeCompletion = true;
        start(app, 0, 2, [&] {
            foundation::waitForBackgroundWrites();
            writtenBeforeCompletion = identity() != stored;
            events.push_back("completion host");
        });
        ASSERT_TRUE(waitFor([&] {
            return count("getAppData") == 1 && count("getUserData") == 1 &&
                   agent().workingProtocolsWrappers().size() == 1;
        }));
        foundation::waitForBackgroundWrites();
        EXPECT_EQ(identity(), stored) << "written while the start still waits for a reply";
        svc.releaseDelays();
        ASSERT_TRUE(completed(1));
        EXPECT_FALSE(writtenBeforeCompletion);
        foundation::waitForBackgroundWrites();
        EXPECT_NE(identity(), stored) << "not written at all";
    }
}

// A returning start asks for the user's data, and for the configuration with the change number its stored
// record names, before that record is decoded, so the service works on both meanwhile. The record here is
// damaged, and its complaint marks the moment it is decoded: the kit's loop does not turn there, so only a
// request already on the wire can reach the service by then. A record damaged throughout names no change
// number: the configuration is asked for whole once it is decoded. One damaged only past the number was
// asked for with it, and the decoding proved it wrong: the kit asks again for the whole and lets the first
// answer go ("unchanged" would leave it without a configuration), and the start completes once.
TEST_F(StartupTest, AReturningStartsRequestsAreOnTheirWayBeforeTheStoredConfigurationIsDecoded) {
    const std::string app = service::Service::kDemoAppId;
    const struct Case {
        const char* name;
        bool damagedPastTheNumber;
    } cases[] = {{"damaged throughout", false}, {"damaged past its change number", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(runOnceAndStartAgain(app));
        const std::string record = foundation::Paths::documents() + "/persist_velkora_app_data.dat";
        const std::string stored = foundation::readFile(record).value_or("");
        const std::string changeNumber = std::to_string(svc.appChangeNumber(app));
        ASSERT_NE(stored.find("\"changeNumber\":{\"int32\":" + changeNumber + "}"), std::string::npos);
        // Cut just after the configuration's keys (the root object's end is all that follows them).
        const std::string damaged = c.damagedPastTheNumber ? stored.substr(0, stored.rfind('}')) + ",\"" : "{\"archive\":";
        ASSERT_TRUE(foundation::writeFileAtomically(record, damaged));
        // A returning start finds its connections kept; one idle too long would be made anew, and a new
        // one only leaves once the loop turns. One used just now is kept.
        auto warm = std::make_shared<foundation::UrlConnectionDelegate>();
        ASSERT_TRUE(foundation::UrlConnection::start(foundation::UrlRequest::get(svc.endpoint() + "?command=warm"), warm));
        ASSERT_TRUE(waitFor([] { return foundation::UrlConnection::activeCount() == 0; }));
        warm.reset();
        const size_t askedAhead = c.damagedPastTheNumber ? 1 : 0;
        std::optional<bool> askedBeforeDecoding;
        std::optional<int32_t> heldAtCompletion;
        {
            foundation::Log::Capture passOn(true);
            foundation::Log::setSink([&](foundation::LogLevel, const std::string& line) {
                if (askedBeforeDecoding || line.find("Failed to get app data") == std::string::npos) return;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while ((count("getUserData") == 0 || count("getAppData") < askedAhead) &&
                       std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                askedBeforeDecoding = count("getUserData") == 1 && count("getAppData") == askedAhead;
            });
            start(app, 0, 2, [&] {
                const auto held = VelkoraAgentInternal::instance().appData();
                heldAtCompletion = held ? held->changeNumber() : -1;
                events.push_back("completion host");
            });
            foundation::Log::setSink(nullptr);
        }
        ASSERT_TRUE(askedBeforeDecoding.has_value()) << "the damaged record was not decoded";
        EXPECT_TRUE(*askedBeforeDecoding);
        ASSERT_TRUE(completed(1));
        EXPECT_EQ(countOf("completion host"), 1u);
        // The host's completion finds the whole configuration the service holds.
        EXPECT_EQ(heldAtCompletion, svc.appChangeNumber(app));
        std::vector<std::string> asked;
        for (const auto& r : svc.requests())
            if (r.command == "getAppData") asked.push_back(param(r, "changeNumber"));
        const std::vector<std::string> expected =
            c.damagedPastTheNumber ? std::vector<std::string>{changeNumber, "0"} : std::vector<std::string>{"0"};
        EXPECT_EQ(asked, expected);
        auto all = svc.requests();
        auto user = std::find_if(all.begin(), all.end(), [](auto& r) { return r.command == "getUserData"; });
        ASSERT_TRUE(user != all.end());
        // With the ids of the stored record, which the session took as well.
        EXPECT_EQ(param(*user, "userId"), agent().userId().value_or("(none)"));
        EXPECT_EQ(count("getUserData"), 1u);
    }
}

// The user's record is read for its ids alone before the first request leaves, and decoded while the
// service answers. One damaged past its ids names a user the decoding then cannot give: the kit starts
// with a fresh record as before, the answer asked for ahead is let go (the host's completion and the
// kit's user are the new user's), and the start completes once.
TEST_F(StartupTest, AUserAskedForAheadIsLetGoWhenTheStoredRecordProvesDamaged) {
    const std::string app = service::Service::kDemoAppId;
    ASSERT_NO_FATAL_FAILURE(runOnceAndStartAgain(app));
    const std::string record = foundation::Paths::documents() + "/persist_velkora_user_info.dat";
    const std::string stored = foundation::readFile(record).value_or("");
    auto before = std::dynamic_pointer_cast<VelkoraUserInfo>(foundation::KeyedUnarchiver::unarchiveText(stored));
    ASSERT_TRUE(before && before->userId());
    const std::string oldUser = *before->userId();
    // Cut just after the record's keys: its ids read well, the whole does not.
    ASSERT_TRUE(foundation::writeFileAtomically(record, stored.substr(0, stored.rfind('}')) + ",\""));
    int userDataHeard = 0;
    observers.emplace_back("VelkoraUserDataReceived", nullptr, [&](const foundation::Notification&) { ++userDataHeard; });
    std::optional<std::string> userAtCompletion;
    start(app, 0, 2, [&] {
        const auto user = VelkoraAgentInternal::instance().velkoraUser();
        userAtCompletion = user ? user->userId() : std::nullopt;
        events.push_back("completion host");
    });
    ASSERT_TRUE(completed(1));
    EXPECT_EQ(countOf("completion host"), 1u);
    const auto session = agent().userId();
    ASSERT_TRUE(session);
    EXPECT_NE(*session, oldUser);
    EXPECT_EQ(userAtCompletion, session);
    EXPECT_EQ(userDataHeard, 1) << "the answer asked for ahead was taken";
    std::vector<std::string> asked;
    for (const auto& r : svc.requests())
        if (r.command == "getUserData") asked.push_back(param(r, "userId"));
    EXPECT_EQ(asked, (std::vector<std::string>{oldUser, *session}));
}

// An intact record is asked for once, with its own change number, and answered "unchanged": the start
// keeps what it decoded.
TEST_F(StartupTest, AReturningStartAsksForItsStoredConfigurationOnceWithItsChangeNumber) {
    const std::string app = service::Service::kDemoAppId;
    ASSERT_NO_FATAL_FAILURE(runOnceAndStartAgain(app));
    start(app, 0, 2, completion("host"));
    ASSERT_TRUE(completed(1));
    std::vector<std::string> asked;
    for (const auto& r : svc.requests())
        if (r.command == "getAppData") asked.push_back(param(r, "changeNumber"));
    EXPECT_EQ(asked, std::vector<std::string>{std::to_string(svc.appChangeNumber(app))});
    const auto held = VelkoraAgentInternal::instance().appData();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->changeNumber(), svc.appChangeNumber(app));
    EXPECT_EQ(countOf("completion host"), 1u);
}
