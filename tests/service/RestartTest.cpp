// A service that stopped after a write committed and before its answer went out: the client sends the
// same request again to the restarted service and gets the first answer, not a second effect.
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "AccountFixture.h"

namespace velkora::service::testing {
namespace {

class ServiceRestarts : public KitRequestTest {
protected:
    ServiceOptions options() override {
        if (dir_.empty()) {
            dir_ = (std::filesystem::temp_directory_path() / ("velkora-restart-" + std::to_string(getpid()))).string();
            std::filesystem::remove_all(dir_);
        }
        ServiceOptions o;
        o.dataDir = dir_;
        return o;
    }
    void TearDown() override {
        KitRequestTest::TearDown();
        std::filesystem::remove_all(dir_);
    }

private:
    std::string dir_;
};

TEST_F(ServiceRestarts, AWriteWhoseAnswerWasLostRunsOnceWhenSentAgainAfterARestart) {
    const std::string a = newUser(), b = newUser();
    struct Case {
        const char* command;
        std::string query;
        std::function<int64_t()> copies; // how many copies of the effect the service keeps
    } cases[] = {
        {"sendMessage",
         "command=sendMessage&clientType=1&build=2.5.7&appId=" + app() + "&userId=" + b +
             "&message=only%20once&senderAppId=" + app() + "&senderUserId=" + a +
             "&contentType=text/plain&messageType=0&rating=0",
         [&] { return service().rowCount("messages", "message", "only once"); }},
        {"setScore", "command=setScore&clientType=1&build=2.5.7" + as(a) + "&level=7&score=41",
         [&] { return service().rowCount("scores", "user_id", a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        service().addFault({c.command, Fault::Kind::RunThenDrop, ""});
        const double ts = nextTimestamp();
        EXPECT_EQ(kit(c.query, ts), "transport failure");
        EXPECT_EQ(c.copies(), 1) << "the command ran before its answer was lost";

        restartService();
        const Json again = kit(c.query, ts);
        EXPECT_TRUE(again.is_object() && !again.contains("error")) << again;
        EXPECT_EQ(c.copies(), 1) << "the re-send ran the command a second time";
        EXPECT_EQ(kit(c.query, ts), again) << "every copy gets the first answer";
    }
    // The same words with a time stamp of their own are a new message.
    EXPECT_EQ(kit(cases[0].query), Json::object());
    EXPECT_EQ(cases[0].copies(), 2);
}

} // namespace
} // namespace velkora::service::testing
