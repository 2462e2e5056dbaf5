/*
 * Keeps the demo's step registry and the Demo object that the steps share. Steps are registered
 * into one static list, and all() hands out a copy sorted by order. Demo holds the session flags
 * that pointAtService, startKitAsHost, ensureSession and endSession read and reset. The picture
 * writers first wait for the pictures on show, then write the PNG and count it.
 */
#include "DemoSteps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BuildPaths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/services/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/VelkoraServerEndpoint.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppSettings.h"
#include "shell/VelkoraLazyImageView.h"

namespace velkora::demo {

namespace {

// A function-local static is built on first use, so registration objects in other files' static
// initializers find the list ready whatever order those files are initialized in.
std::vector<DemoStep>& registered() {
    static std::vector<DemoStep> steps;
    return steps;
}

// Walks the view tree depth first and answers false as soon as a lazy image view or a web view in
// it is still loading.
bool picturesArrived(const ui::View& view) {
    if (auto* lazy = dynamic_cast<const VelkoraLazyImageView*>(&view); lazy && lazy->isLoading()) return false;
    if (auto* page = dynamic_cast<const ui::WebView*>(&view); page && page->picturesLoading()) return false;
    for (const auto& sub : view.subviews())
        if (!picturesArrived(*sub)) return false;
    return true;
}

// A picture is taken once the pictures on show have come (or failed for good): a person looking at the
// screen a moment later sees them, not their placeholders. A download that failed tries again a second
// later on the loop's clock.
void waitForPictures(foundation::RunLoop& loop, ui::View* view) {
    auto arrived = [view] {
        if (view && !picturesArrived(*view)) return false;
        for (const auto& window : ui::Application::instance().windows())
            if (!window->isHidden() && !picturesArrived(*window)) return false;
        return true;
    };
    // At most four rounds: each waits up to 5 on the loop for the pictures, then moves the clock
    // on by 1 so a retry can fire. After the fourth round the picture is taken anyway.
    for (int round = 0; round < 4 && !arrived(); ++round) {
        if (loop.runUntil(arrived, 5)) break;
        loop.advance(1);
    }
    // Lays the view out again so pictures that came during the wait are placed before the
    // snapshot.
    if (view) view->layoutIfNeeded();
}

} // namespace

void DemoSteps::add(DemoStep step) {
    registered().push_back(std::move(step));
}

std::vector<DemoStep> DemoSteps::all() {
    // Sorts a copy, so the registry itself stays in registration order and every call sorts
    // afresh.
    std::vector<DemoStep> steps = registered();
    std::stable_sort(steps.begin(), steps.end(),
                     [](const DemoStep& a, const DemoStep& b) { return a.order < b.order; });
    return steps;
}

Demo::Demo(std::string outputDir, int servicePort, std::string caFile)
    : outputDir_(std::move(outputDir)), servicePort_(servicePort), caFile_(std::move(caFile)) {}

foundation::RunLoop& Demo::loop() const {
    return foundation::RunLoop::main();
}

void Demo::say(const std::string& text) const {
    std::printf("velkora-demo: %s\n", text.c_str());
    std::fflush(stdout);
}

bool Demo::pointAtService() {
    // The flag is set before the service check, so a run with no service is remembered too. Later
    // calls of ensureSession or startKitAsHost then return sessionStarted_ (false) without trying
    // again.
    sessionTried_ = true;
    if (!hasService()) {
        say("no velkora-service: no host session");
        return false;
    }
    foundation::UrlConnection::setCaFile(caFile_);
    VelkoraServerEndpoint::setServer("127.0.0.1:" + std::to_string(servicePort_));
    return true;
}

bool Demo::startKitAsHost() {
    // Shares its flags with ensureSession: whichever of the two runs first decides, and the other
    // only repeats that result.
    if (sessionTried_) return sessionStarted_;
    if (!pointAtService()) return false;
    // The kit's own start, as a host calls it: the session's duties on the user's data (the sticker packs
    // kept on the device, the coin products, the polls) run as they do in an application.
    bool completed = false;
    VelkoraAgentInternal::startSession(appId_, nullptr, 0, 2, [&completed] { completed = true; });
    if (!loop().runUntil([&] { return completed; }, 30)) {
        say("the kit's start did not complete: no configuration or no user came");
        return false;
    }
    sessionStarted_ = true;
    say(VelkoraServerClientAgent::instance().userId() ? "the kit started, and the service gave this device a user of its own"
                                                      : "the kit started without a user");
    return true;
}

bool Demo::useDemoDevice() {
    // VELKORA_DEVICE takes precedence: no profile is loaded, and deviceSaid_ keeps the line from
    // being printed more than once.
    if (std::getenv("VELKORA_DEVICE")) {
        if (!deviceSaid_) say(std::string("the device is the one VELKORA_DEVICE names: ") + std::getenv("VELKORA_DEVICE"));
        deviceSaid_ = true;
        return true;
    }
    if (deviceLoaded_) return true;
    const std::string path = VELKORA_SERVICE_SEED_DIR + "/../../demo/device.json";
    // A returned error leaves deviceLoaded_ false, so the next call tries to read the file again.
    if (auto error = services::Device::instance().loadProfile(path)) {
        say("the demo device could not be read: " + error->description());
        return false;
    }
    deviceLoaded_ = true;
    say("the device is the demo's (demo/device.json: its accounts, album, contacts, store and mail); "
        "VELKORA_DEVICE names another");
    return true;
}

bool Demo::ensureSession() {
    if (sessionTried_) return sessionStarted_;
    if (!pointAtService()) return false;
    // The local user and application records, and the settings' app id, are set before the session
    // start that uses them.
    VelkoraAgentInternal::instance().initUserInfo(appId_);
    VelkoraAgentInternal::instance().initAppData(appId_);
    VelkoraAppSettings::instance().setAppId(appId_);
    VelkoraServerApi::startSession(appId_, nullptr);
    auto& agent = VelkoraServerClientAgent::instance();
    if (!loop().runUntil([&] { return agent.isSessionInitialized(); }, 20)) {
        say("the session did not get a user id");
        return false;
    }
    sessionStarted_ = true;
    say("the session started, and the service gave this device a user of its own");
    // Screens take the application's name and colour from its configuration: it is in before any screen opens.
    auto caller = std::make_shared<int>(0);
    bool configured = false;
    VelkoraServerApi::getAppData(VelkoraCallback::make(caller, [&](const foundation::Value&) { configured = true; }));
    // A missing configuration is only reported; the session still counts as started.
    if (!loop().runUntil([&] { return configured; }, 10))
        say("the service sent no configuration: the screens show the kit's own name and colours");
    return true;
}

void Demo::endSession() {
    // Does nothing if no session was tried. Otherwise it clears both flags, so a later
    // ensureSession starts a fresh session.
    if (!sessionTried_) return;
    // The messages delegate is cleared and polling paused before the client agent is reset.
    VelkoraServerApi::setMessagesDelegate({});
    VelkoraServerApi::pause();
    VelkoraServerClientAgent::resetForTests(); // lets go of the connections before the service stops
    foundation::UrlConnection::closeIdleConnections();
    sessionTried_ = sessionStarted_ = false;
}

bool Demo::writePng(ui::View& view, const std::string& name) const {
    // Waits on this view's subtree and also on every visible window.
    waitForPictures(loop(), &view);
    std::string path = outputDir_ + "/" + name + ".png";
    bool written = ui::Snapshot::writePng(view, path);
    say(written ? "picture " + path : "could not write " + path);
    // The counter is mutable so that the const writers can count.
    picturesWritten_ += written ? 1 : 0;
    return written;
}

bool Demo::writeScreenPng(const std::string& name) const {
    // With no view given, only the visible windows are waited on.
    waitForPictures(loop(), nullptr);
    std::string path = outputDir_ + "/" + name + ".png";
    bool written = ui::Snapshot::writeScreenPng(path);
    say(written ? "screen " + path : "could not write " + path);
    picturesWritten_ += written ? 1 : 0;
    return written;
}

} // namespace velkora::demo
