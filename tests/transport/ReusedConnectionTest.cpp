// A kept-alive connection the server breaks just as the next request is written into it: the GET is
// answered all the same, over a new connection; a request that had a connection of its own fails as it
// came, once. Against a small https server of the test's own, since the break has to come at one exact
// request.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>

#include <velkora_service/Service.h>

#include <atomic>
#include <thread>

#include "ConnectionFixture.h"

#include "platform/foundation/UrlConnection.h"

namespace reused_connection_test {

using namespace velkora;
using namespace velkora::foundation;

struct Recorder : UrlConnectionDelegate {
    std::string body;
    int finished = 0;
    std::vector<ErrorPtr> failures;
    bool ended() const { return finished + failures.size() > 0; }
    void connectionDidReceiveData(UrlConnection&, const uint8_t* data, size_t size) override {
        body.append(reinterpret_cast<const char*>(data), size);
    }
    void connectionDidFinishLoading(UrlConnection&) override { ++finished; }
    void connectionDidFailWithError(UrlConnection&, const ErrorPtr& e) override { failures.push_back(e); }
};

// "/hello" answers; the first request to "/break" gets a record that is no TLS the client can read, and
// the connection shut, as a server giving up the connection at that moment leaves it; later ones answer.
class BreakingServer {
public:
    explicit BreakingServer(const velkora::service::Service& svc)
        : server_((svc.dataDir() + "/server.pem").c_str(), (svc.dataDir() + "/server-key.pem").c_str()) {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server_.Get("/break", [this](const httplib::Request& req, httplib::Response& res) {
            if (breaks++ == 0 && req.ssl) {
                const int fd = SSL_get_fd(req.ssl);
                static const char kGarbledRecord[] = "\x17\x03\x03\x00\x08garbled!";
                (void)!::send(fd, kGarbledRecord, sizeof kGarbledRecord - 1, MSG_NOSIGNAL);
                ::shutdown(fd, SHUT_RDWR);
                return;
            }
            res.set_content("answered", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~BreakingServer() {
        UrlConnection::closeIdleConnections();
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

    std::atomic<int> breaks{0};

private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
};

class ReusedConnectionTest : public velkora::testing::ConnectionTest {
protected:
    std::shared_ptr<Recorder> send(UrlRequest request) {
        auto recorder = std::make_shared<Recorder>();
        EXPECT_TRUE(UrlConnection::start(std::move(request), recorder));
        EXPECT_TRUE(loop().runUntil([&] { return recorder->ended(); }, 30));
        return recorder;
    }
};

TEST_F(ReusedConnectionTest, AGetThatMetABrokenReusedConnectionIsAnsweredOverANewOne) {
    struct Case {
        const char* name;
        bool reused;  // "/hello" first, so "/break" goes over its kept-alive connection
        bool answered;
        int requestsToBreak;
    };
    const Case cases[] = {
        {"over a reused connection", true, true, 2},
        {"over a connection of its own", false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UrlConnection::closeIdleConnections();
        BreakingServer server(svc);
        if (c.reused) {
            ASSERT_EQ(send(UrlRequest::get(server.url("/hello")))->body, "hello");
        }
        auto reply = send(UrlRequest::get(server.url("/break")));
        EXPECT_EQ(server.breaks.load(), c.requestsToBreak);
        if (c.answered) {
            EXPECT_EQ(reply->finished, 1);
            EXPECT_EQ(reply->body, "answered");
            EXPECT_TRUE(reply->failures.empty());
        } else {
            EXPECT_EQ(reply->finished, 0) << reply->body;
            ASSERT_EQ(reply->failures.size(), 1u);
            EXPECT_EQ(reply->failures[0]->code, kUrlErrorNetworkConnectionLost);
        }
    }
}

}  // namespace reused_connection_test
