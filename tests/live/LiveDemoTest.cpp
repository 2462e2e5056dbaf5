// velkora-demo --window under a virtual X display: a person's clicks and typing, sent with xdotool, open
// the sidebar, open a chat and send a message with the Return key. The service then holds the message
// once, and the window shows what the headless drawing of the same state shows.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "live/LiveWindowFixture.h"
#include "platform/foundation/FileIO.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "support/SnapshotCompare.h"
#include "velkora_service/Service.h"

namespace {

using namespace velkora::testing;
using velkora::ui::Image;

uint32_t be32(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
           uint32_t(uint8_t(d[at + 3]));
}

// A window dump of xwd (ZPixmap, 24 or 32 bits per pixel, true colour) as a picture.
std::shared_ptr<Image> readXwd(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 100) return nullptr;
    uint32_t headerSize = be32(d, 0), format = be32(d, 8), width = be32(d, 16), height = be32(d, 20);
    uint32_t byteOrder = be32(d, 28), bpp = be32(d, 44), bytesPerLine = be32(d, 48), ncolors = be32(d, 76);
    if (format != 2 || bpp != 32) return nullptr;
    size_t pixels = headerSize + ncolors * 12;
    if (d.size() < pixels + size_t(bytesPerLine) * height) return nullptr;
    auto image = Image::create(int(width), int(height));
    auto ctx = velkora::ui::GraphicsContext::forImage(image);
    for (uint32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(ctx->bitmapData() + size_t(y) * size_t(ctx->bytesPerRow()));
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(d.data() + pixels + size_t(y) * bytesPerLine + x * 4);
            uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                        : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16;
            row[x] = 0xff000000u | (v & 0xffffff);
        }
    }
    return image;
}

class LiveDemoTest : public LiveWindowFixture {};

} // namespace

TEST_F(LiveDemoTest, AMessageTypedInTheWindowReachesTheServiceOnceAndTheWindowShowsTheHeadlessPicture) {
    velkora::service::ServiceOptions options;
    options.welcomeNewUsers = true; // as the program gives it: the new user has chats to open
    velkora::service::Service service(options);
    ASSERT_TRUE(service.start());
    startDemo(service);
    if (HasFatalFailure()) return;

    // The kit's button on the host's screen opens the sidebar; its Messages row, the inbox.
    auto button = waitFor([](const Listed& l) { return l.cls == "VelkoraActivationView"; }, 20);
    ASSERT_TRUE(button);
    click(*button);
    auto messages = waitFor([](const Listed& l) { return l.text == "Messages"; }, 20);
    ASSERT_TRUE(messages) << demoProcess_.log();
    auto miraRow = [](const Listed& l) { return l.text.find("Mira") != std::string::npos && l.cls == "Label"; };
    ASSERT_TRUE(clickUntil(*messages, miraRow)) << demoProcess_.log() << onScreen();
    // The inbox can still reorder its rows as the welcome messages come in, so a click aimed at Mira's row
    // may open another chat: the chat's bar names its partner, and a wrong one is left by its Back.
    bool inMirasChat = false;
    for (int attempt = 0; attempt < 5 && !inMirasChat; ++attempt) {
        auto chat = waitFor(miraRow, 20);
        ASSERT_TRUE(chat) << demoProcess_.log() << onScreen();
        ASSERT_TRUE(clickUntil(*chat, [](const Listed& l) { return l.cls == "Button" && l.text == "Send"; }))
            << demoProcess_.log();
        for (auto& l : look())
            if (l.cls == "Button" && l.text.find("Mira") != std::string::npos) inMirasChat = true;
        if (inMirasChat) break;
        auto back = waitFor([](const Listed& l) { return l.cls == "Button" && l.text == "Back"; }, 5);
        ASSERT_TRUE(back) << onScreen();
        click(*back);
    }
    ASSERT_TRUE(inMirasChat) << onScreen();
    // The chat's input bar: its Send button, and the field beside it. Both are taken from one look at the
    // screen: the bar can still move between two looks while the chat settles, and a field measured
    // against a button seen a moment earlier would then not be found beside it.
    std::optional<Listed> send, field;
    for (auto deadline = Clock::now() + std::chrono::seconds(20); !field && Clock::now() < deadline;) {
        const auto seen = look();
        send.reset();
        for (auto& l : seen)
            if (l.cls == "Button" && l.text == "Send") send = l;
        for (auto& l : seen)
            if (send && l.cls == "TextField" && std::abs(l.y - send->y) < 20) field = l;
        if (!field) demoProcess_.lineMatching([](const std::string&) { return false; }, 0.2);
    }
    ASSERT_TRUE(field) << demoProcess_.log() << onScreen();
    click(*field);

    const std::string typed = "See you at eight, coffee first";
    ASSERT_EQ(xdotool({"type", "--delay", "20", typed}), 0);
    ASSERT_EQ(xdotool({"key", "Return"}), 0);

    auto mine = [&] {
        int n = 0;
        for (auto& m : service.messagesTo(velkora::service::Service::kDemoAppId, "u-mira"))
            if (m.text == typed) ++n;
        return n;
    };
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (mine() == 0 && Clock::now() < deadline)
        demoProcess_.lineMatching([](const std::string&) { return false; }, 0.2);
    ASSERT_EQ(mine(), 1) << demoProcess_.log() << onScreen();
    // The sent row settles (confirmed by the service) before the pictures are taken.
    ASSERT_TRUE(waitFor([&](const Listed& l) { return l.text == typed; }, 20));
    EXPECT_EQ(mine(), 1);

    // The window, as the display shows it, beside the headless drawing of the same state just before and
    // just after (the state may move on between the two, e.g. a poll's reply).
    look();
    auto before = Image::fromFile(snapshot());
    std::string dump = scratch_ + "/window.xwd";
    ASSERT_EQ(runTool({xwd_, "-silent", "-id", windowId_, "-out", dump}, env()), 0);
    look();
    auto after = Image::fromFile(snapshot());
    auto shown = readXwd(dump);
    ASSERT_TRUE(before && after && shown);
    shown->writePng(scratch_ + "/window.png");
    if (const char* keep = std::getenv("VELKORA_LIVE_SHOT")) shown->writePng(keep);
    EXPECT_TRUE(velkora::testing::looksLike(*shown, *before) || velkora::testing::looksLike(*shown, *after))
        << "differing share " << velkora::testing::shareOfPixelsDiffering(*shown, *after, 48);

    // Being asked to end, the demo ends as when its window is closed: cleanly, its scratch folder removed.
    demoProcess_.signal(SIGTERM);
    const int status = demoProcess_.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << demoProcess_.log();
    for (const auto& entry : std::filesystem::directory_iterator(scratch_))
        EXPECT_NE(entry.path().filename().string().rfind("velkora-demo-", 0), 0u) << entry.path() << " was left";
}
