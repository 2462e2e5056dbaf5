// Requests put on the wire at once, before the loop turns: what reaches the server then, and how their
// ends still reach the delegates from the loop. Against velkora-service over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "ConnectionFixture.h"

namespace send_started_test {

using namespace velkora;
using namespace velkora::foundation;

namespace {

struct Recorder : UrlConnectionDelegate {
    int finished = 0;
    std::vector<ErrorPtr> failures;
    bool ended() const { return finished + failures.size() > 0; }
    void connectionDidFinishLoading(UrlConnection&) override { ++finished; }
    void connectionDidFailWithError(UrlConnection&, const ErrorPtr& e) override { failures.push_back(e); }
};

class SendStartedTest : public velkora::testing::ConnectionTest {
protected:
    size_t seen(const std::string& command) const {
        auto all = svc.requests();
        return std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.command == command; });
    }
    // The server's threads answer on their own: this waits for them without turning the kit's loop.
    bool serverSees(const std::string& command, size_t n) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen(command) < n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }
    std::shared_ptr<Recorder> start(const std::string& command, bool background = false) {
        auto recorder = std::make_shared<Recorder>();
        auto request = UrlRequest::get(svc.endpoint() + "?command=" + command);
        request.background = background;
        EXPECT_TRUE(UrlConnection::start(std::move(request), recorder));
        return recorder;
    }
};

// On kept connections the requests started so far reach the server while the caller still holds the loop;
// a request fetched ahead of need waits for the loop's turn, and every delegate hears from the loop only.
TEST_F(SendStartedTest, TheRequestsStartedSoFarReachTheServerBeforeTheLoopTurns) {
    // New connections are only begun: their handshakes need the loop.
    auto opening = {start("warm"), start("warm")};
    UrlConnection::sendStarted();
    ASSERT_TRUE(loop().runUntil(
        [&] { return std::all_of(opening.begin(), opening.end(), [](auto& r) { return r->ended(); }); }, 30));

    svc.clearRequests();
    auto first = start("first");
    auto second = start("second");
    auto ahead = start("ahead", true);
    UrlConnection::sendStarted();
    ASSERT_TRUE(serverSees("first", 1));
    ASSERT_TRUE(serverSees("second", 1));
    EXPECT_EQ(seen("ahead"), 0u);
    EXPECT_FALSE(first->ended() || second->ended() || ahead->ended());

    ASSERT_TRUE(loop().runUntil([&] { return first->ended() && second->ended() && ahead->ended(); }, 30));
    EXPECT_EQ(first->finished + second->finished + ahead->finished, 3);
    EXPECT_EQ(seen("ahead"), 1u);
}

// A request that libcurl ends while it is put on the wire (an address it cannot read ends at the first
// step) leaves no socket and no timer behind: its failure still reaches the delegate on the loop's next turn.
TEST_F(SendStartedTest, ARequestEndedWhileSentAtOnceIsDeliveredFromTheLoop) {
    auto malformed = std::make_shared<Recorder>();
    ASSERT_TRUE(UrlConnection::start(UrlRequest::get("http://[::1/"), malformed));
    UrlConnection::sendStarted();
    EXPECT_FALSE(malformed->ended());
    ASSERT_TRUE(loop().runUntil([&] { return malformed->ended(); }, 10));
    ASSERT_EQ(malformed->failures.size(), 1u);
    EXPECT_EQ(malformed->finished, 0);
    EXPECT_EQ(UrlConnection::activeCount(), 0u);
}

} // namespace

}  // namespace send_started_test
