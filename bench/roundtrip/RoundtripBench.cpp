// One GET to the in-process service over loopback HTTPS: through VelkoraUrlFetcher (libcurl's multi
// handle driven by the run loop) against a plain libcurl easy handle reused for the same address. Both
// keep their connection alive, so the figure shows the kit's own overhead per request; a fresh TLS
// handshake per request would show as a ratio far above 1. The two take turns, request by request.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <velkora_service/Service.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchMain.h"
#include "PlainCurlHandle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/VelkoraServerEndpoint.h"
#include "server/utils/RequestText.h"
#include "server/utils/url_fetcher/VelkoraUrlFetcher.h"

namespace {

velkora::service::Service* g_service = nullptr;
std::string g_url;
std::string g_userDataUrl;  // one tagged getUserData request, for the plain handle
std::vector<double> g_fetcherTimes, g_plainTimes, g_pipelineTimes, g_plainUserDataTimes;

struct Counter : velkora::VelkoraUrlFetcherDelegate {
    int done = 0;
    void urlGotError(velkora::VelkoraUrlFetcher&, const velkora::foundation::ErrorPtr& e) override {
        std::fprintf(stderr, "fetcher error: %s\n", e->description().c_str());
        ++done;
    }
    void urlDidFinishWithString(velkora::VelkoraUrlFetcher&, const std::optional<std::string>&) override { ++done; }
};

using velkora::bench::median;

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Each of the kit's requests is followed by one of the peer's, so both meet the machine as it was at that
// moment: measured in phases of their own, a shared machine's quieter or busier second can decide the
// ratio alone.
template <typename Once>
void sideBySide(benchmark::State& state, Once&& once, const std::string& peerUrl, std::vector<double>& kitTimes,
                std::vector<double>& peerTimes) {
    // The peer: one plain handle reused for every request to the same URL.
    velkora::bench::PlainCurlHandle peer(g_service->caFile());
    peer.get(peerUrl); // its connection is made outside the measurement,
    once();            // and so is the kit's
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        once();
        auto t1 = std::chrono::steady_clock::now();
        CURLcode rc = peer.get(peerUrl);
        auto t2 = std::chrono::steady_clock::now();
        kitTimes.push_back(seconds(t0, t1));
        peerTimes.push_back(seconds(t1, t2));
        if (rc != CURLE_OK) state.SkipWithError(curl_easy_strerror(rc));
    }
}

void BM_GetFetcherThenPlain(benchmark::State& state) {
    auto counter = std::make_shared<Counter>();
    auto fetcher = velkora::VelkoraUrlFetcher::create(counter);
    auto& loop = velkora::foundation::RunLoop::main();
    auto once = [&] {
        int target = counter->done + 1;
        fetcher->getUrl(g_url);
        loop.runUntil([&] { return counter->done >= target; }, 10);
    };
    sideBySide(state, once, g_url, g_fetcherTimes, g_plainTimes);
}

// One getUserData through the whole kit: facade, agent, protocol object, fetcher, service, JSON reader,
// user parser and the caller's callback.
struct Answers {
    int done = 0;
    void answered(const velkora::foundation::Value&) { ++done; }
    void failed(const velkora::foundation::ErrorPtr& e) {
        std::fprintf(stderr, "pipeline error: %s\n", e->description().c_str());
        ++done;
    }
};

void BM_GetUserDataPipelineThenPlain(benchmark::State& state) {
    auto answers = std::make_shared<Answers>();
    auto& loop = velkora::foundation::RunLoop::main();
    auto once = [&] {
        int target = answers->done + 1;
        velkora::VelkoraServerApi::getUserData(velkora::VelkoraCallback(answers, &Answers::answered, &Answers::failed));
        loop.runUntil([&] { return answers->done >= target; }, 10);
    };
    sideBySide(state, once, g_userDataUrl, g_pipelineTimes, g_plainUserDataTimes);
}

BENCHMARK(BM_GetFetcherThenPlain)->Unit(benchmark::kMicrosecond)->MinTime(velkora::bench::minTime(4.0));
BENCHMARK(BM_GetUserDataPipelineThenPlain)->Unit(benchmark::kMicrosecond)->MinTime(velkora::bench::minTime(4.0));

}  // namespace

int main(int argc, char** argv) {
    velkora::service::Service service;
    if (!service.start()) {
        std::fprintf(stderr, "cannot start velkora-service\n");
        return 1;
    }
    g_service = &service;
    g_url = service.endpoint() + "?command=ping";
    velkora::foundation::UrlConnection::setCaFile(service.caFile());

    // A session already initialised for a user of the demo application.
    const std::string appId = velkora::service::Service::kDemoAppId;
    std::string userId = service.createUser(appId);
    velkora::VelkoraServerEndpoint::setServer(service.endpoint());
    auto& agent = velkora::VelkoraServerClientAgent::instance();
    agent.setAppId(appId);
    agent.setUserId(userId);
    agent.sessionInitialized();
    g_userDataUrl = velkora::tagRequestText(service.endpoint() + "?command=getUserData&clientType=1&build=2.5.7&appId=" +
                                            appId + "&userId=" + userId + "&clientV=15");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double fetcher = median(g_fetcherTimes) * 1e6, plain = median(g_plainTimes) * 1e6;
    double ratio = plain > 0 ? fetcher / plain : 0;
    std::printf("median GET: VelkoraUrlFetcher %.1f us, plain libcurl easy handle %.1f us\n", fetcher, plain);
    velkora::bench::printBar("GET, VelkoraUrlFetcher against a plain libcurl easy handle", ratio, 1.3);
    double pipeline = median(g_pipelineTimes) * 1e6, plainUserData = median(g_plainUserDataTimes) * 1e6;
    double pipelineRatio = plainUserData > 0 ? pipeline / plainUserData : 0;
    std::printf("median getUserData: VelkoraServerApi whole pipeline %.1f us, plain libcurl easy handle %.1f us\n",
                pipeline, plainUserData);
    velkora::bench::printBar("getUserData, VelkoraServerApi's whole pipeline against a plain libcurl easy handle",
                             pipelineRatio, 1.5);
    return ratio <= 1.3 && pipelineRatio <= 1.5 ? 0 : 2;
}
