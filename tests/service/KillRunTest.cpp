// The service as a program, killed without warning while writers send messages, and started again in
// the same data folder on the same port. Each writer sends the same request again, tag and all, until it
// is answered, as the kit does: no answered message may be lost and none may be stored twice, whether the
// kill fell before the write, during it, or between its commit and its answer.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "velkora_service/QueryText.h"
#include "velkora_service/Service.h"

namespace {

// A port free now, for every run of the program to listen on: its clients know it by its address.
uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The program in a data folder on a port; started again and again after each kill.
struct Program {
    std::string dir;
    uint16_t port = 0;
    pid_t child = -1;
    std::string ca;

    bool start() {
        int out[2];
        if (pipe(out) != 0) return false;
        child = fork();
        if (child == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            const std::string portText = std::to_string(port);
            execl(VELKORA_SERVICE_PROGRAM, VELKORA_SERVICE_PROGRAM, "--data", dir.c_str(), "--port", portText.c_str(),
                  nullptr);
            _exit(127);
        }
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[4096];
        bool listening = false;
        while (!listening && std::fgets(line, sizeof line, lines)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (text.rfind("ca ", 0) == 0) {
                ca = text.substr(3);
                listening = true;
            }
        }
        std::fclose(lines);
        return listening;
    }
    void kill(int signal) {
        if (child <= 0) return;
        ::kill(child, signal);
        waitpid(child, nullptr, 0);
        child = -1;
    }
    ~Program() { kill(SIGKILL); }
};

TEST(ServiceKills, AnsweredWritesSurviveKillsOnceEach) {
    int kills = 3;
    if (const char* env = std::getenv("VELKORA_SERVICE_KILLS")) kills = std::max(1, std::atoi(env));
    constexpr int kWriters = 8;
    // A write to the connection of a program just killed must fail, not end the test.
    std::signal(SIGPIPE, SIG_IGN);

    Program program;
    program.dir = (std::filesystem::temp_directory_path() / ("velkora-kills-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(program.dir);
    program.port = freePort();
    ASSERT_NE(program.port, 0);
    ASSERT_TRUE(program.start());
    const std::string endpoint = "https://127.0.0.1:" + std::to_string(program.port) + "/VelkoraServer2/api";
    auto tagged = [&](const std::string& query, double ts) {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "&ts=%lf", ts);
        const std::string text = query + stamp;
        return "/VelkoraServer2/api?" + text +
               "&crc=" + std::to_string(velkora::service::crc32Of(endpoint + "?" + text));
    };
    auto client = [&] {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", program.port);
        c->set_ca_cert_path(program.ca.c_str());
        c->enable_server_certificate_verification(true);
        c->set_connection_timeout(2, 0);
        c->set_read_timeout(10, 0);
        c->set_url_encode(false);
        return c;
    };
    const std::string app = "&clientType=1&build=2.5.7&appId=velkora-demo";
    auto newUser = [&](double ts) {
        auto res = client()->Get(tagged("command=createUser" + app + "&clientVersion=15&test=0", ts).c_str());
        return res ? nlohmann::json::parse(res->body, nullptr, false).value("userId", std::string()) : std::string();
    };
    const std::string sender = newUser(1e9), recipient = newUser(1e9 + 1);
    ASSERT_FALSE(sender.empty());
    ASSERT_FALSE(recipient.empty());

    std::atomic<bool> writing{true};
    std::mutex mutex;
    std::set<std::string> acknowledged;
    std::atomic<int> unanswered{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            auto c = client();
            for (int n = 0; writing; ++n) {
                // Appended, not "w" + …: GCC 12 at -O3 warns of an overlapping copy inside the latter.
                std::string text("w");
                text.append(std::to_string(w)).append("-").append(std::to_string(n));
                const std::string target =
                    tagged("command=sendMessage" + app + "&userId=" + recipient + "&message=" + text +
                               "&senderAppId=velkora-demo&senderUserId=" + sender +
                               "&contentType=text/plain&messageType=0&rating=0",
                           1.7e9 + w * 1e6 + n);
                // The same request until it is answered, for at most half a minute (a restart under the
                // sanitizers takes a second or two).
                bool answered = false;
                for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                     !answered && std::chrono::steady_clock::now() < until;) {
                    auto res = c->Get(target.c_str());
                    if (res && res->status == 200 && res->body == "{}") {
                        answered = true;
                    } else {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        c = client();
                    }
                }
                if (!answered) {
                    ++unanswered;
                    return;
                }
                std::lock_guard lock(mutex);
                acknowledged.insert(text);
            }
        });

    // Until the writers had this many more writes answered, for at most a few seconds of real time.
    auto writesAnswered = [&](size_t more) {
        size_t before;
        {
            std::lock_guard lock(mutex);
            before = acknowledged.size();
        }
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             std::chrono::steady_clock::now() < until;) {
            {
                std::lock_guard lock(mutex);
                if (acknowledged.size() >= before + more) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    std::mt19937 random(std::random_device{}());
    for (int k = 0; k < kills; ++k) {
        // Each kill falls at a moment of its own amid the writes: before, during or after a commit.
        writesAnswered(size_t(std::uniform_int_distribution<int>(10, 60)(random)));
        program.kill(SIGKILL);
        ASSERT_TRUE(program.start()) << "the program did not start again after kill " << k + 1;
    }
    writesAnswered(20);
    writing = false;
    for (auto& writer : writers)
        writer.join();
    program.kill(SIGTERM);

    // What the data folder holds, read by the service itself.
    velkora::service::ServiceOptions options;
    options.dataDir = program.dir;
    velkora::service::Service service(options);
    ASSERT_TRUE(service.start());
    std::map<std::string, int> stored;
    for (const auto& row :
         service.selectRows("SELECT message, COUNT(*) FROM messages WHERE recipient_user_id = ? AND sender_user_id = ? "
                            "GROUP BY message",
                            {recipient, sender}))
        stored[row[0]] = std::atoi(row[1].c_str());
    service.stop();
    std::filesystem::remove_all(program.dir);

    int lost = 0, doubled = 0;
    for (const std::string& text : acknowledged)
        if (!stored.count(text)) ++lost;
    for (const auto& [text, copies] : stored)
        if (copies > 1) ++doubled;
    std::printf("Kill run: %d kills, %d writers, %zu acknowledged writes, %d lost, %d doubled, %d never answered\n",
                kills, kWriters, acknowledged.size(), lost, doubled, unanswered.load());
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_GT(acknowledged.size(), 0u);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
}

} // namespace
