// The status rules, the offline park, and the kernel's provider reacting to a network that goes away and
// comes back (in a network namespace of the test's own).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/RunLoop.h"
#include "server/utils/VelkoraReachability.h"
#include "server/utils/url_fetcher/VelkoraUrlFetcher.h"

namespace reachability_test {

using namespace velkora;
using namespace velkora::foundation;

namespace {

// The table fixes how networkStatusForFlags maps flags to a status: 0 without the reachable flag,
// 1 when reachable with no connection required, or with one required that comes on demand or on
// traffic and needs no intervention, and 2 whenever reachable with the WWAN flag, even if
// intervention is required ({R | c | D | i | W, 2}). W alone is still 0.
TEST(ReachabilityRules, FlagsGiveTheStatusAndTheFlagLine) {
    auto r = VelkoraReachability::reachabilityForInternetConnection();
    ASSERT_NE(r, nullptr);
    // Each letter is the character its flag shows in the logged flag line. The line's order is W
    // R, a space, then t c C i D l d, with '-' where a flag is clear.
    const uint32_t R = kReachabilityFlagsReachable, c = kReachabilityFlagsConnectionRequired,
                   D = kReachabilityFlagsConnectionOnDemand, C = kReachabilityFlagsConnectionOnTraffic,
                   i = kReachabilityFlagsInterventionRequired, W = kReachabilityFlagsIsWWAN,
                   d = kReachabilityFlagsIsDirect;
    struct Case {
        uint32_t flags;
        VelkoraNetworkStatus status;
    } cases[] = {
        {0, 0},         {R, 1},     {R | c, 0},     {R | c | D, 1}, {R | c | D | i, 0},
        {R | c | C, 1}, {R | W, 2}, {R | c | W, 2}, {W, 0},         {R | c | D | i | W, 2},
    };
    // Streaming k.flags names the failing case, since the table rows carry no labels.
    for (const auto& k : cases)
        EXPECT_EQ(r->networkStatusForFlags(k.flags), k.status) << k.flags;

    // For the local Wi-Fi handle only the reachable and direct flags together give 1. Either one
    // alone gives 0.
    auto local = VelkoraReachability::reachabilityForLocalWiFi();
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->localWiFiRef());
    EXPECT_EQ(local->localWiFiStatusForFlags(R | d), 1);
    EXPECT_EQ(local->localWiFiStatusForFlags(R), 0);
    EXPECT_EQ(local->localWiFiStatusForFlags(d), 0);

    // Each status query logs one flag line ending in the querying method's name, so the two calls
    // below leave exactly two lines. Worked example: R | c | D puts R at position 1, c at 4 and D
    // at 7, giving "-R -c--D--".
    Log::Capture capture;
    r->networkStatusForFlags(R | c | D);
    local->localWiFiStatusForFlags(W | R | kReachabilityFlagsTransientConnection | C | i |
                                   kReachabilityFlagsIsLocalAddress | d);
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0], "Velkora - Reachability Flag Status: -R -c--D-- networkStatusForFlags");
    EXPECT_EQ(capture.lines()[1], "Velkora - Reachability Flag Status: WR t-Ci-ld localWiFiStatusForFlags");
}

// When the provider cannot be read, both answers match those for flags 0 in the table: status 0
// and no connection required. This holds even though the last readable flags said a connection was
// required.
TEST(ReachabilityRules, UnreadableFlagsCountAsNotReachable) {
    auto provider = std::make_shared<TestReachabilityProvider>();
    NetworkReachability::setProvider(provider);
    auto r = VelkoraReachability::reachabilityForInternetConnection();
    provider->setFlags(kReachabilityFlagsReachable | kReachabilityFlagsConnectionRequired);
    EXPECT_TRUE(r->connectionRequired());
    provider->setReadable(false);
    EXPECT_EQ(r->currentReachabilityStatus(), 0);
    EXPECT_FALSE(r->connectionRequired());
    // The provider is process-wide. Clearing it keeps later tests from reading this test's
    // provider.
    NetworkReachability::setProvider(nullptr);
}

// Records outcomes in order; requests to an address the connection refuses at once end in a posted
// error, which shows the order in which parked fetchers were resumed without any network.
struct Recorder : VelkoraUrlFetcherDelegate {
    // The pointer is not owned; it points into the fixture's outcomes, which outlive every fetch a
    // test makes.
    std::vector<std::string>* outcomes;
    explicit Recorder(std::vector<std::string>* o) : outcomes(o) {}
    void urlGotError(VelkoraUrlFetcher& f, const ErrorPtr&) override { outcomes->push_back(f.requestUrl()); }
};

class ParkTest : public ::testing::Test {
protected:
    // The provider is made unreachable and installed before the manager is reset, so the manager
    // made by instance() starts out offline.
    void SetUp() override {
        provider = std::make_shared<TestReachabilityProvider>();
        provider->setReachable(false);
        NetworkReachability::setProvider(provider);
        RunLoop::main().useTestClock();
        VelkoraReachabilityManager::resetForTests(); // each test's manager reads its own provider
        recorder = std::make_shared<Recorder>(&outcomes);
    }
    // The manager is dropped before its provider is cleared, then the test clock is handed back.
    void TearDown() override {
        VelkoraReachabilityManager::resetForTests();
        NetworkReachability::setProvider(nullptr);
        RunLoop::main().reset();
    }

    // Mode 0 by default. Under modes 0 and 1 an offline request is parked; under mode 2 it is
    // given up.
    std::shared_ptr<VelkoraUrlFetcher> fetch(const std::string& url, int mode = 0) {
        auto f = VelkoraUrlFetcher::create(recorder);
        f->setRetryMode(mode);
        f->getUrl(url);
        return f;
    }

    std::shared_ptr<TestReachabilityProvider> provider;
    std::vector<std::string> outcomes;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(ParkTest, ParkedFetchersResumeInOrderOnlyWhenTheNetworkIsBack) {
    auto& manager = VelkoraReachabilityManager::instance();
    EXPECT_TRUE(manager.isInternetUnreachable()); // read when the manager was made

    // All four requests log the waiting line, the one cancelled later included. The cancel then
    // takes it out of the park, leaving 3.
    Log::Capture capture;
    fetch("unsupported://a");
    fetch("unsupported://b");
    auto cancelled = fetch("unsupported://x");
    fetch("unsupported://c");
    cancelled->cancel();
    EXPECT_EQ(capture.count("Velkora - No internet connection... waiting for internet connection"), 4u);
    ASSERT_EQ(manager.pendingConnections().size(), 3u);

    // A change that still reports status 0 resumes nothing.
    provider->setFlags(kReachabilityFlagsReachable | kReachabilityFlagsConnectionRequired);
    // Advancing by zero runs the change through the main loop before the checks read the manager.
    RunLoop::main().advance(0);
    EXPECT_TRUE(manager.isInternetUnreachable());
    EXPECT_EQ(manager.pendingConnections().size(), 3u);
    EXPECT_TRUE(outcomes.empty());

    // Only a status other than 0 empties the park. The three left resume in the order they were
    // parked, and each ends in an error since the scheme is refused at once.
    provider->setReachable(true);
    RunLoop::main().advance(0);
    EXPECT_FALSE(manager.isInternetUnreachable());
    EXPECT_TRUE(manager.pendingConnections().empty());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"unsupported://a", "unsupported://b", "unsupported://c"}));
}

TEST_F(ParkTest, TheNetworkComingBackIsAnnouncedOnceAfterTheParkResumed) {
    auto& manager = VelkoraReachabilityManager::instance();
    std::vector<size_t> parkedWhenAnnounced;
    // The observer records the park's size at each announcement, so a 0 shows the park had already
    // been resumed when the news went out.
    NotificationObserver back(kVelkoraNetworkIsBackNotification, &manager, [&](const Notification&) {
        parkedWhenAnnounced.push_back(manager.pendingConnections().size());
    });
    fetch("unsupported://a");
    struct Step {
        uint32_t flags;
        size_t announced;
    };
    const uint32_t R = kReachabilityFlagsReachable;
    // Worked through: R | c is still status 0, so nothing is announced. R | d announces once.
    // Switching to WWAN without going down adds nothing. Flags 0 take the network away, and R
    // brings it back for a second announcement.
    const Step steps[] = {
        {R | kReachabilityFlagsConnectionRequired, 0}, // still no network
        {R | kReachabilityFlagsIsDirect, 1},           // back
        {R | kReachabilityFlagsIsWWAN, 1},             // another network, never down in between
        {0, 1},
        {R, 2},
    };
    for (const Step& s : steps) {
        provider->setFlags(s.flags);
        RunLoop::main().advance(0);
        EXPECT_EQ(parkedWhenAnnounced.size(), s.announced) << s.flags;
    }
    EXPECT_EQ(parkedWhenAnnounced, (std::vector<size_t>{0, 0}));
    // The single parked request is resumed once, at the first return. Nothing is left parked for
    // the second.
    EXPECT_EQ(outcomes, std::vector<std::string>{"unsupported://a"});
}

TEST_F(ParkTest, ModeOneAlertsOnlyWhileTheSidebarShowsAndModeTwoGivesUpAloud) {
    // The directory name carries the process id, so runs side by side do not share one table.
    auto resources = std::filesystem::temp_directory_path() / ("velkora-strings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(resources);
    {
        std::FILE* f = std::fopen((resources / "VelkoraLocalizable.strings").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The table has the title and message keys but no button key.
        std::fputs("\"velkora_text_error_title\" = \"Error\";\n\"velkora_text_no_network_message\" = \"No network\";\n",
                   f);
        std::fclose(f);
    }
    // The bundle reads the alert's texts from this directory until the reset below.
    Bundle::main().setResourcesPath(resources.string());
    int alerts = 0;
    std::vector<std::string> texts;
    bool menuVisible = false;
    // Mode 1 alerts only when this provider says the menu shows. Both hooks are static and capture
    // locals by reference.
    VelkoraUrlFetcher::setMenuVisibleProvider([&] { return menuVisible; });
    VelkoraUrlFetcher::setAlertPresenter(
        [&](const std::string& title, const std::string& message, const std::string& button) {
            ++alerts;
            texts = {title, message, button};
        });
    Log::Capture capture;
    // With the menu hidden, no alert appears, yet the request is still parked and the "alerting"
    // line still logged. Hence the count of 2 and the park of 2 further down.
    fetch("unsupported://hidden", 1);
    EXPECT_EQ(alerts, 0);
    menuVisible = true;
    fetch("unsupported://showing", 1);
    EXPECT_EQ(alerts, 1);
    // The table's texts, and "" for the key it lacks.
    EXPECT_EQ(texts, (std::vector<std::string>{"Error", "No network", ""}));
    // The bundle is reset before its directory is removed.
    Bundle::main().reset();
    std::filesystem::remove_all(resources);
    EXPECT_EQ(capture.count("Velkora - No internet connection... alerting on request"), 2u);
    EXPECT_EQ(VelkoraReachabilityManager::instance().pendingConnections().size(), 2u);

    // Mode 2 is not parked; the client hears that the request was given up.
    fetch("unsupported://given-up", 2);
    // The given-up request neither joins the park nor reports at once. Its error arrives only
    // after the loop runs.
    EXPECT_EQ(capture.count("Velkora - No internet connection... giving up on request"), 1u);
    EXPECT_EQ(VelkoraReachabilityManager::instance().pendingConnections().size(), 2u);
    RunLoop::main().advance(0);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"unsupported://given-up"}));
    // The hooks are cleared because the locals they capture die with this test.
    VelkoraUrlFetcher::setMenuVisibleProvider(nullptr);
    VelkoraUrlFetcher::setAlertPresenter(nullptr);
}

TEST_F(ParkTest, WithoutANotifierTheStatusIsReadAgainAndTheParkStillResumes) {
    // With watching failing, no change is ever delivered. Only a fresh read of the status, made
    // when a new request comes, learns that the network is back.
    provider->setWatchingFails(true);
    auto& manager = VelkoraReachabilityManager::instance();
    fetch("unsupported://first");
    EXPECT_EQ(manager.pendingConnections().size(), 1u);
    provider->setReachable(true); // nobody hears this change
    RunLoop::main().advance(0);
    EXPECT_TRUE(outcomes.empty());
    fetch("unsupported://second"); // finds the network back, and the park follows it
    RunLoop::main().advance(0);
    // The new request's outcome comes before that of the parked one it woke.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"unsupported://second", "unsupported://first"}));
}

// Returns the first of the usual paths that exists, or "" so the caller can skip.
std::string ipTool() {
    for (const char* p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (std::filesystem::exists(p)) return p;
    return {};
}

TEST(NetlinkReachability, FollowsRoutesGoingAwayAndComingBack) {
    std::string ip = ipTool();
    if (ip.empty()) GTEST_SKIP() << "no ip tool";
    // A network namespace of this test alone: no route but what the test makes. The thread goes back to
    // the namespace it came from however the test ends, so later tests of this process still reach loopback.
    int home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home < 0) GTEST_SKIP() << "cannot read this process's network namespace";
    // BackHome is declared before unshare, so its destructor runs however the test leaves. It only
    // switches back once the thread has left, and it always closes the descriptor.
    struct BackHome {
        int fd;
        bool left = false;
        ~BackHome() {
            if (left && ::setns(fd, CLONE_NEWNET) != 0)
                ADD_FAILURE() << "could not return to the first network namespace";
            ::close(fd);
        }
    } backHome{home};
    // unshare gives this thread a fresh network namespace with no routes, so the kernel's provider
    // starts at status 0.
    if (::unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "cannot make a network namespace here";
    backHome.left = true;
    // Output is discarded; the result is std::system's status, 0 on success.
    auto sh = [&](const std::string& args) { return std::system((ip + " " + args + " >/dev/null 2>&1").c_str()); };
    // Without a veth pair the test cannot make a route, so it skips rather than fails.
    if (sh("link add vk0 type veth peer name vk1") != 0) GTEST_SKIP() << "cannot make a virtual link here";

    NetworkReachability::setProvider(nullptr); // the kernel's
    RunLoop::main().useTestClock();
    VelkoraReachabilityManager::resetForTests(); // one made by an earlier test watched another network
    auto handle = VelkoraReachability::reachabilityForInternetConnection();
    // A fresh namespace has no default route, hence status 0.
    EXPECT_EQ(handle->currentReachabilityStatus(), 0);

    auto& manager = VelkoraReachabilityManager::instance();
    EXPECT_TRUE(manager.isInternetUnreachable());

    // Addresses of the documentation range, inside this namespace only; nothing is ever sent.
    ASSERT_EQ(sh("link set vk1 up"), 0);
    // Link, address and default route come up in turn. Only the route makes the manager see the
    // internet as reachable.
    ASSERT_EQ(sh("link set vk0 up"), 0);
    ASSERT_EQ(sh("addr add 198.51.100.2/24 dev vk0"), 0);
    ASSERT_EQ(sh("route add default via 198.51.100.1"), 0);
    // The manager learns of the route through the kernel's notices, so the loop runs for up to 10
    // until that change arrives.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !manager.isInternetUnreachable(); }, 10));
    // The link is not WWAN, so reachable reads as 1.
    EXPECT_EQ(handle->currentReachabilityStatus(), 1);

    // Taking the link down is one way to lose the network.
    ASSERT_EQ(sh("link set vk0 down"), 0);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return manager.isInternetUnreachable(); }, 10));

    // The default route is added again once the link is back up.
    ASSERT_EQ(sh("link set vk0 up"), 0);
    ASSERT_EQ(sh("route add default via 198.51.100.1"), 0);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !manager.isInternetUnreachable(); }, 10));
    // Removing the route and the address is a second way to lose the network, checked separately
    // from the link going down.
    ASSERT_EQ(sh("route del default"), 0);
    ASSERT_EQ(sh("addr flush dev vk0"), 0);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return manager.isInternetUnreachable(); }, 10));
    // Deleting one end of a veth pair removes its peer too; the result is not checked.
    sh("link del vk0");
    // The manager made here watched this namespace, so it is dropped before later tests.
    VelkoraReachabilityManager::resetForTests();
    RunLoop::main().reset();
}

} // namespace

}  // namespace reachability_test
