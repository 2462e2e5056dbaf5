// Where the URL connection stops: a reply too large to hold, and a redirect from https to plain http.
// Against velkora-service and small servers of the test's own over loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <velkora_service/Service.h>

#include <atomic>
#include <thread>

#include "ConnectionFixture.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "server/utils/url_fetcher/VelkoraUrlFetcher.h"

namespace reply_limits_test {

using namespace velkora;
using namespace velkora::foundation;
using velkora::service::Fault;

namespace {

// ended() is true once either a finish or a failure has arrived.
struct Recorder : UrlConnectionDelegate {
    size_t bytes = 0;
    std::string body;
    int finished = 0;
    std::vector<ErrorPtr> failures;
    long status = 0;
    std::string finalUrl;

    bool ended() const { return finished + failures.size() > 0; }
    void connectionDidReceiveResponse(UrlConnection&, const UrlResponse& r) override {
        status = r.statusCode;
        finalUrl = r.url;
    }
    void connectionDidReceiveData(UrlConnection&, const uint8_t* data, size_t size) override {
        bytes += size;
        // Only about the first 4 KB is kept, and the last chunk may overshoot it. A 40 MB reply is
        // counted in bytes without being copied into body.
        if (body.size() < 4096) body.append(reinterpret_cast<const char*>(data), size);
    }
    void connectionDidFinishLoading(UrlConnection&) override { ++finished; }
    void connectionDidFailWithError(UrlConnection&, const ErrorPtr& e) override { failures.push_back(e); }
};

struct FetcherDelegate : VelkoraUrlFetcherDelegate {
    std::vector<ErrorPtr> errors;
    int answers = 0;
    void urlGotError(VelkoraUrlFetcher&, const ErrorPtr& e) override { errors.push_back(e); }
    void urlDidFinishWithString(VelkoraUrlFetcher&, const std::optional<std::string>&) override { ++answers; }
};

// An https server with the service's own certificate, so the kit trusts it, and a plain http one.
class Servers {
public:
    explicit Servers(const velkora::service::Service& svc)
        : secure_((svc.dataDir() + "/server.pem").c_str(), (svc.dataDir() + "/server-key.pem").c_str()) {
        // Each hit on the plain server is counted, so the test can prove the refused redirect
        // never reached it.
        plain_.Get("/landing", [this](const httplib::Request&, httplib::Response& res) {
            ++plainHits;
            res.set_content("landed in the clear", "text/plain");
        });
        secure_.Get("/landing",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("landed", "text/plain"); });
        securePort_ = secure_.bind_to_any_port("127.0.0.1");
        plainPort_ = plain_.bind_to_any_port("127.0.0.1");
        // Redirects to the plain server on the same host; the port is read when a request is
        // served.
        secure_.Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(plainPort_) + "/landing");
        });
        secure_.Get("/to-https", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("https://127.0.0.1:" + std::to_string(securePort_) + "/landing");
        });
        // Both servers listen on threads of their own. The wait keeps the first request from
        // finding a port not yet accepting.
        secureThread_ = std::thread([this] { secure_.listen_after_bind(); });
        plainThread_ = std::thread([this] { plain_.listen_after_bind(); });
        while (!secure_.is_running() || !plain_.is_running())
            std::this_thread::yield();
    }
    ~Servers() {
        UrlConnection::closeIdleConnections(); // a server's stop waits out kept-alive connections
        secure_.stop();
        plain_.stop();
        secureThread_.join();
        plainThread_.join();
    }
    std::string secure(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(securePort_) + path;
    }

    // The counter is atomic because it is bumped on the plain server's thread and read on the
    // test's.
    std::atomic<int> plainHits{0};

private:
    httplib::SSLServer secure_;
    httplib::Server plain_;
    int securePort_ = 0, plainPort_ = 0;
    std::thread secureThread_, plainThread_;
};

class ReplyLimitsTest : public velkora::testing::ConnectionTest {
protected:
    // The loop runs for up to 30 until the delegate hears an end. The recorder is returned either
    // way, with the expectation failing on a timeout.
    std::shared_ptr<Recorder> fetch(const std::string& url) {
        auto recorder = std::make_shared<Recorder>();
        EXPECT_TRUE(UrlConnection::start(UrlRequest::get(url), recorder));
        EXPECT_TRUE(loop().runUntil([&] { return recorder->ended(); }, 30));
        return recorder;
    }
};

TEST_F(ReplyLimitsTest, AReplyPastTheLimitEndsInOneBadResponseError) {
    // 40 MB, well past kMaxReplyBytes.
    const size_t size = 40u * 1024 * 1024;
    svc.addFault(Fault{"huge", Fault::Kind::HttpStatus, std::string(size, 'x'), 200, 0, -1});
    auto recorder = fetch(svc.endpoint() + "?command=huge");
    // The connection never finishes. It fails once with a bad-response error, having passed on no
    // more than the limit.
    EXPECT_EQ(recorder->finished, 0);
    ASSERT_EQ(recorder->failures.size(), 1u);
    EXPECT_EQ(recorder->failures[0]->domain, kUrlConnectionErrorDomain);
    EXPECT_EQ(recorder->failures[0]->code, kUrlErrorBadServerResponse);
    EXPECT_LE(recorder->bytes, UrlConnection::kMaxReplyBytes);

    // Through the fetcher the caller hears it once, after the re-sends its mode allows.
    auto delegate = std::make_shared<FetcherDelegate>();
    auto fetcher = VelkoraUrlFetcher::create(delegate);
    fetcher->getUrl(svc.endpoint() + "?command=huge");
    // Each turn waits for the error or a retry timer. A pending timer is fired by moving the clock
    // one second, and at most 10 turns are taken.
    for (int attempt = 0; attempt < 10 && delegate->errors.empty(); ++attempt) {
        loop().runUntil([&] { return !delegate->errors.empty() || fetcher->retryTimer() != nullptr; }, 30);
        if (fetcher->retryTimer()) loop().advance(1.0);
    }
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0]->code, kUrlErrorBadServerResponse);
    EXPECT_EQ(delegate->answers, 0);
    // Moving the clock on and running briefly shows that no late retry reports a second error.
    loop().advance(10);
    loop().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(delegate->errors.size(), 1u);
    fetcher->cancel();

    // A reply just under the limit is whole.
    svc.clearFaults();
    // A body of exactly kMaxReplyBytes finishes whole, so the limit itself is allowed.
    svc.addFault(Fault{"large", Fault::Kind::HttpStatus, std::string(UrlConnection::kMaxReplyBytes, 'y'), 200, 0, 1});
    auto whole = fetch(svc.endpoint() + "?command=large");
    EXPECT_EQ(whole->finished, 1);
    EXPECT_EQ(whole->bytes, UrlConnection::kMaxReplyBytes);
}

TEST_F(ReplyLimitsTest, AnHttpsRequestFollowsHttpsRedirectsOnly) {
    Servers servers(svc);
    // An https redirect to https is followed. The final URL and body are those of the landing
    // page.
    auto safe = fetch(servers.secure("/to-https"));
    EXPECT_EQ(safe->finished, 1);
    EXPECT_EQ(safe->status, 200);
    EXPECT_EQ(safe->body, "landed");
    EXPECT_EQ(safe->finalUrl, servers.secure("/landing"));

    // The https-to-http redirect fails with an unsupported-URL error. The plain server's count of
    // 0 shows no request went out in the clear.
    auto refused = fetch(servers.secure("/to-http"));
    EXPECT_EQ(refused->finished, 0);
    ASSERT_EQ(refused->failures.size(), 1u);
    EXPECT_EQ(refused->failures[0]->code, kUrlErrorUnsupportedUrl);
    EXPECT_EQ(refused->body.find("in the clear"), std::string::npos);
    EXPECT_EQ(servers.plainHits.load(), 0);
}

} // namespace

TEST_F(ReplyLimitsTest, ARequestLineTooLongToSendIsRefusedWithoutATrip) {
    // The line "GET <path and query> HTTP/1.1" and its line end fit in 8 KB; one byte more does not.
    const std::string path = svc.endpoint().substr(svc.baseUrl().size()) + "?command=long&logs=";
    // Worked example: "GET  HTTP/1.1\r\n" is 15 bytes, so with a 30-byte path, around is 8192 − 15
    // − 30 = 8147 x's. That makes the line exactly 8192 bytes.
    const size_t around = 8192 - std::string("GET  HTTP/1.1\r\n").size() - path.size();
    auto send = [&](size_t bytes) {
        auto delegate = std::make_shared<FetcherDelegate>();
        auto fetcher = VelkoraUrlFetcher::create(delegate);
        fetcher->getUrl(svc.endpoint() + "?command=long&logs=" + std::string(bytes, 'x'));
        EXPECT_TRUE(loop().runUntil([&] { return !delegate->errors.empty() || delegate->answers > 0; }, 30));
        return delegate;
    };
    // Clearing the record first means requestsFor("long") counts only the requests made here.
    svc.clearRequests();
    auto tooLong = send(around + 1);
    ASSERT_EQ(tooLong->errors.size(), 1u);
    // The over-long request fails in the too-large domain, and the service has no record of it: it
    // was never sent.
    EXPECT_EQ(tooLong->errors[0]->domain, kRequestTooLargeDomain);
    EXPECT_TRUE(svc.requestsFor("long").empty());
    // The longest line that fits goes out and is answered.
    auto fits = send(around);
    // At exactly 8192 bytes the request is sent, answered once, and recorded once.
    EXPECT_EQ(fits->answers, 1);
    EXPECT_TRUE(fits->errors.empty());
    EXPECT_EQ(svc.requestsFor("long").size(), 1u);
}

}  // namespace reply_limits_test
