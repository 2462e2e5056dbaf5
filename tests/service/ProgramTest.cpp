// velkora-service run as a program, as the demo runs it: it prints where it listens and what to
// trust, serves HTTPS, stops cleanly on SIGTERM, and gives back what large requests took.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "velkora_service/QueryText.h"

namespace {

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Returns the curl result code; `body` receives the reply.
CURLcode fetch(const std::string& url, const std::string& caFile, std::string& body) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return rc;
}

// The program started on an ephemeral port in a data folder of its own, with where it listens and what
// it trusts read from its first lines.
struct ProgramRun {
    std::string dir, port, ca;
    pid_t child = -1;
    FILE* lines = nullptr;

    // `asanOptions`: the AddressSanitizer options the program runs with, where it was built with it.
    explicit ProgramRun(const std::string& asanOptions = "") {
        dir = (std::filesystem::temp_directory_path() / ("velkora-program-" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(dir);
        int out[2];
        if (pipe(out) != 0) return;
        child = fork();
        if (child == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (!asanOptions.empty()) {
                const char* inherited = std::getenv("ASAN_OPTIONS");
                const std::string options = (inherited && *inherited ? std::string(inherited) + ":" : "") + asanOptions;
                setenv("ASAN_OPTIONS", options.c_str(), 1);
            }
            execl(VELKORA_SERVICE_PROGRAM, VELKORA_SERVICE_PROGRAM, "--data", dir.c_str(), "--port", "0", nullptr);
            _exit(127);
        }
        close(out[1]);
        lines = fdopen(out[0], "r");
        char line[4096];
        while ((port.empty() || ca.empty()) && std::fgets(line, sizeof line, lines)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (text.rfind("port ", 0) == 0) port = text.substr(5);
            if (text.rfind("ca ", 0) == 0) ca = text.substr(3);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Stops the program with SIGTERM; its exit status, -1 when it did not exit by itself.
    int stop() {
        int status = 0;
        if (child <= 0 || kill(child, SIGTERM) != 0 || waitpid(child, &status, 0) != child) return -1;
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~ProgramRun() {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (lines) std::fclose(lines);
        std::filesystem::remove_all(dir);
    }
    std::string endpoint() const { return "https://127.0.0.1:" + port + "/VelkoraServer2/api"; }
};

TEST(ServiceProgram, PrintsPortAndCaServesHttpsAndStopsOnSigterm) {
    ProgramRun program;
    ASSERT_GT(program.child, 0);
    const std::string& port = program.port;
    const std::string& ca = program.ca;
    const std::string& dir = program.dir;
    ASSERT_FALSE(port.empty());
    ASSERT_FALSE(ca.empty());
    EXPECT_EQ(ca, dir + "/ca.pem");

    std::string endpoint = "https://127.0.0.1:" + port + "/VelkoraServer2/api";
    std::string text = "command=getAppData&clientType=1&build=2.5.7&appId=velkora-demo&changeNumber=0&v=15"
                       "&ts=1700000000.000000";
    std::string url =
        endpoint + "?" + text + "&crc=" + std::to_string(velkora::service::crc32Of(endpoint + "?" + text));

    std::string body;
    EXPECT_EQ(fetch(url, ca, body), CURLE_OK);
    EXPECT_NE(body.find("\"appData\""), std::string::npos) << body;

    std::string refused;
    EXPECT_EQ(fetch(url, "", refused), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(refused.empty());

    EXPECT_EQ(program.stop(), 0);
}

// The program's anonymous memory (its heaps, not its mapped files), in kilobytes; -1 when unknown.
long anonymousKilobytes(pid_t pid) {
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "RssAnon: %ld kB", &kilobytes) == 1) break;
    std::fclose(status);
    return kilobytes;
}

// A burst of megabyte messages on several connections at once leaves the program no larger than before
// it, but for the request log's bounded share: each worker's buffers go back to the system when their
// request is answered, rather than staying with the worker's heap. Under AddressSanitizer, freed memory
// is returned at once rather than held for finding later use of it, so the figure is the program's own.
TEST(ServiceProgram, MemoryTakenByABurstOfMegabyteMessagesIsGivenBack) {
    ProgramRun program("quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
    ASSERT_GT(program.child, 0);
    ASSERT_FALSE(program.port.empty());
    const std::string form = "command=sendMessage&appId=velkora-demo&userId=u1&senderAppId=velkora-demo"
                             "&senderUserId=u2&contentType=text/plain&messageType=0&rating=0&message=";
    constexpr int kConnections = 8;
    std::vector<CURL*> connections;
    for (int i = 0; i < kConnections; ++i) {
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, program.endpoint().c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, program.ca.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
        connections.push_back(curl);
    }
    // Each connection sends its texts one after another, all connections at once; the replies' bodies.
    auto sendOnEach = [&](const std::string& text, int times) {
        std::vector<std::string> replies(connections.size());
        std::vector<std::thread> senders;
        const std::string body = form + text;
        for (size_t i = 0; i < connections.size(); ++i)
            senders.emplace_back([&, i] {
                for (int n = 0; n < times; ++n) {
                    std::string reply;
                    curl_easy_setopt(connections[i], CURLOPT_WRITEDATA, &reply);
                    curl_easy_setopt(connections[i], CURLOPT_POSTFIELDS, body.c_str());
                    curl_easy_setopt(connections[i], CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
                    if (curl_easy_perform(connections[i]) != CURLE_OK) reply = "no reply";
                    replies[i] = reply;
                }
            });
        for (auto& sender : senders)
            sender.join();
        return replies;
    };
    // The connections, their workers and the workers' small buffers are made before the count starts.
    sendOnEach("warm", 2);
    const long before = anonymousKilobytes(program.child);
    ASSERT_GT(before, 0);
    for (const std::string& reply : sendOnEach(std::string(1024 * 1024, 'm'), 4))
        EXPECT_NE(reply.find("REQUEST_TOO_LARGE"), std::string::npos) << reply;
    const long after = anonymousKilobytes(program.child);
    for (CURL* curl : connections)
        curl_easy_cleanup(curl);
    // 32 MB went through; the request log keeps up to 8 MB of what it was sent.
    EXPECT_LT(after - before, 16 * 1024) << "kilobytes before: " << before << ", after: " << after;
    EXPECT_EQ(program.stop(), 0);
}

} // namespace
