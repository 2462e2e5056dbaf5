// The stand-in service's getChats for a user with 1,000 and with 10,000 conversations: each other user
// wrote once and was answered once, and posted three feed items, so the feed and the messages grow with
// the inbox. The request is answered in-process (no network), so the figure is the query and the reply.
// Twice the conversations should cost about twice the time: the ratio of the two sizes is the bar.
#include <velkora_service/Service.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "platform/foundation/Log.h"
#include "server/utils/RequestText.h"

namespace {

using namespace velkora;

constexpr int kSmall = 1000;
constexpr int kLarge = 10000;
constexpr double kLinearLimit = 12.0;

struct Inbox {
    std::unique_ptr<service::Service> service;
    std::string target;
};

// A service whose user "me" has `conversations` chats, each with another user who also posts to the feed.
Inbox& inbox(int conversations) {
    static std::map<int, Inbox> made;
    auto it = made.find(conversations);
    if (it != made.end()) return it->second;
    Inbox box;
    box.service = std::make_unique<service::Service>();
    if (!box.service->start()) {
        std::fprintf(stderr, "cannot start velkora-service\n");
        std::exit(1);
    }
    service::Service& svc = *box.service;
    const std::string app = service::Service::kDemoAppId;
    service::UserFields mine;
    mine.firstName = "Me";
    const std::string me = svc.createUser(app, mine);
    std::vector<service::UserFields> fields(static_cast<size_t>(conversations));
    for (int i = 0; i < conversations; ++i)
        fields[static_cast<size_t>(i)].firstName = "Friend " + std::to_string(i);
    const std::vector<std::string> others = svc.createUsers(app, fields);
    for (const std::string& other : others) {
        svc.sendMessage(app, other, me, "hello from " + other);
        svc.sendMessage(app, me, other, "hello back");
        for (int p = 0; p < 3; ++p)
            svc.postFeed(app, other, "post " + std::to_string(p));
    }
    const std::string text =
        tagRequestText(svc.endpoint() + "?command=getChats&clientType=1&build=2.5.7&appId=" + app + "&userId=" + me);
    box.target = "/VelkoraServer2/api" + text.substr(svc.endpoint().size());
    // Once before it is timed, for both sizes alike: the larger inbox takes a single timed run, so without
    // this its figure alone would carry the first read of the database into the page cache.
    svc.answer("GET", box.target);
    return made.emplace(conversations, std::move(box)).first->second;
}

// One getChats, timed; the benchmark's loop stops on a failed answer.
double timedGetChats(benchmark::State& state, Inbox& box) {
    const auto t0 = std::chrono::steady_clock::now();
    auto reply = box.service->answer("GET", box.target);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (reply.status != 200 || reply.body.find("\"chats\"") == std::string::npos)
        state.SkipWithError("getChats failed");
    benchmark::DoNotOptimize(reply.body.data());
    return took;
}

std::vector<double> g_small, g_large;

// The two inboxes take turns, the larger one between two halves of as many of the smaller as cost about
// as much, so both meet the machine as it was at that moment: on a shared machine the larger one's few
// long runs, measured in a phase of their own, met a quieter or a busier second than the smaller's many
// (the ratio read 8.5 to 12.8 from one run to the next).
constexpr int kSmallPerLarge = kLarge / kSmall;

void BM_GetChatsInTurns(benchmark::State& state) {
    Inbox& small = inbox(kSmall);
    Inbox& large = inbox(kLarge);
    for (auto _ : state) {
        for (int i = 0; i < kSmallPerLarge / 2; ++i)
            g_small.push_back(timedGetChats(state, small));
        g_large.push_back(timedGetChats(state, large));
        for (int i = kSmallPerLarge / 2; i < kSmallPerLarge; ++i)
            g_small.push_back(timedGetChats(state, small));
    }
    state.SetItemsProcessed(state.iterations() * (kLarge + kSmallPerLarge * kSmall));
}

BENCHMARK(BM_GetChatsInTurns)->Unit(benchmark::kMillisecond)->Iterations(velkora::bench::iterations(7));

} // namespace

int main(int argc, char** argv) {
    foundation::Log::setSink([](foundation::LogLevel, const std::string&) {});
    benchmark::ConsoleReporter reporter;
    const int status = velkora::bench::runBenchmarks(argc, argv, {}, reporter);
    const double large = bench::median(g_large) * 1e3, small = bench::median(g_small) * 1e3;
    std::printf("\nservice getChats, %d conversations against %d (medians %.1f ms, %.1f ms, in turns): ratio %.2f "
                "(limit %.1f)\n",
                kLarge, kSmall, large, small, small > 0 ? large / small : 0, kLinearLimit);
    return status;
}
