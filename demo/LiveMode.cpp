// velkora-demo --window: the kit live in a desktop window against the service, with the demo's data. The
// host's screen carries the kit's activation button, which opens the sidebar; from there a person clicks
// and types through every feature; F7 and F8 turn the device a quarter each way, the window with it.
// SIGUSR1 writes the screen as the headless drawing shows it, and a list of what is on it with its place,
// beside the --snapshot path (for scripts that drive the window).
#include "LiveMode.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "DemoHost.h"
#include "VelkoraKitScreens.h"
#include "velkora/Velkora.h"
#include "velkora/VelkoraHost.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/services/facebook/Session.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/LiveWindow.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "shell/VelkoraActivationView.h"

namespace velkora::demo {

namespace {

std::atomic<bool> snapshotAsked{false};

void askSnapshot(int) {
    snapshotAsked = true;
    foundation::RunLoop::main().wakeUp();
}

void listViews(ui::View& v, const ui::Window& window, std::ofstream& out) {
    if (v.isHidden() || v.alpha() < 0.01) return;
    // One line a view: its place on screen in points, its class and its text (on one line).
    std::string text = v.dumpText();
    for (char& c : text)
        if (c == '\n') c = ' ';
    ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
    ui::Point origin = window.convertPointToWindow({r.x(), r.y()}, nullptr);
    out << origin.x << ' ' << origin.y << ' ' << r.width() << ' ' << r.height() << ' ' << v.className() << ' ' << text
        << '\n';
    for (auto& sub : v.subviews())
        listViews(*sub, window, out);
}

void writeSnapshot(const Demo& demo, const std::string& path, double scale) {
    bool written = ui::Snapshot::writeScreenPng(path, scale);
    std::ofstream list(path + ".txt");
    for (auto& w : ui::Application::instance().windows())
        if (!w->isHidden()) listViews(*w, *w, list);
    // Whole on disk before it is announced: a script reads it as soon as it hears of it.
    list.close();
    demo.say(written ? "snapshot " + path : "could not write " + path);
}

// What the phone does with a link the kit hands to the system (the store's page of an application, a
// review, a web page): it leaves the app for the store or the browser. The demo device has neither, so it
// says where the person would be now instead of leaving them on an unchanged screen.
std::shared_ptr<ui::AlertView> showHandOff(const Demo& demo, const std::string& url) {
    demo.say("the device opens " + url);
    // The Facebook log-in page is the device's own round trip: it answers with the signed-in account.
    if (url.rfind(services::OutsideEndpoints::url(services::OutsideEndpoints::Service::FacebookGraph, "dialog/"), 0) ==
        0)
        return nullptr;
    const std::string scheme = url.substr(0, url.find(':'));
    const bool store = scheme.rfind("itms", 0) == 0 || url.find("/store/") != std::string::npos ||
                       url.find("apps.example") != std::string::npos;
    const bool mail = scheme == "mailto";
    const std::string where = store ? "the App Store" : mail ? "the Mail app" : "the web browser";
    auto alert = ui::AlertView::create("Opening " + where,
                                       "On a phone the app would now hand this link to " + where + ":\n" + url +
                                           "\nThe demo device has no such app, so the demo stays here.",
                                       {}, std::string("OK"));
    alert->show();
    return alert;
}

} // namespace

int runLiveWindow(Demo& demo, const LiveOptions& options) {
    // A person at the window uses the device as on a phone: its accounts, album, contacts, store and mail.
    if (!demo.useDemoDevice()) return 1;
    // The host names its Facebook application as an application does (the one the stand-in network knows),
    // so that the device's Facebook account can connect and share.
    {
        auto& bundle = foundation::Bundle::main();
        const foundation::Value& info = bundle.infoDictionary();
        foundation::Dictionary named = info.asDictionary() ? *info.asDictionary() : foundation::Dictionary{};
        named.set("CFBundleURLTypes",
                  foundation::Value(foundation::Array{foundation::Value(foundation::Dictionary{
                      {"CFBundleURLSchemes", foundation::Value(foundation::Array{foundation::Value("fb100000000000001")})}})}));
        bundle.setInfoDictionary(foundation::Value(std::move(named)));
        VelkoraAppSettings::instance().retreiveFBAppIdFromPlist();
        services::facebook::Session::setDefaultAppID("100000000000001");
        // And hands the kit what comes back to it by its address, as an application's delegate does.
        ui::Application::instance().setOpenURLHandler(
            [](const std::string& url, const std::string&) { return Velkora::handleOpenURL(url); });
    }
    registerKitScreens();
    if (!demo.startKitAsHost()) return 1;
    // The host's own rows of the sidebar (the demo's "Shop") are the host's to answer: the kit only
    // tells it which was tapped.
    std::shared_ptr<ui::AlertView> hostAnswer;
    foundation::NotificationObserver customRows(
        "kVelkoraCustomButtonClicked", nullptr, [&hostAnswer, &demo](const foundation::Notification& n) {
            const std::string id = n.userInfo["customButtonId"].toText().value_or("");
            demo.say("the host's own row \"" + id + "\" was tapped");
            hostAnswer = ui::AlertView::create("The host's " + id, "Here the host application opens its own " + id +
                                                                       " screen; the demo host has none.",
                                               {}, std::string("OK"));
            hostAnswer->show();
        });
    auto& loop = demo.loop();
    if (auto data = VelkoraAgentInternal::instance().appData()) data->setWelcomePopupMode(0);

    // The host's own screen, with the kit's button that opens the sidebar.
    auto window = ui::Window::createFullScreen();
    auto host = std::make_shared<ui::ViewController>();
    host->view()->setBackgroundColor(ui::Color::fromHex("#F4F1EA"));
    auto hostLabel = ui::Label::create({20, 200, 280, 40});
    hostLabel->setText("The host's own screen");
    hostLabel->setTextAlignment(ui::TextAlignment::Center);
    host->view()->addSubview(hostLabel);
    auto button = VelkoraActivationView::create();
    button->setFrame({12, 28, button->frame().width(), button->frame().height()});
    host->view()->addSubview(button);
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    VelkoraAgentInternal::instance().addSidebar(window, true);

    std::string error;
    // F7 and F8 turn the device as a host's own code would, with VelkoraDevice::setOrientation; the window
    // follows, its width and height swapped sideways.
    auto live = ui::LiveWindow::open({"Velkora demo", options.scale}, &error);
    if (!live) {
        demo.say("no window could be opened: " + error);
        return 1;
    }
    live->setTurnDevice([&demo](int orientation) {
        VelkoraDevice::setOrientation(static_cast<VelkoraOrientation>(orientation));
        const bool sideways = orientation == int(VelkoraOrientation::LandscapeRight) ||
                              orientation == int(VelkoraOrientation::LandscapeLeft);
        static constexpr const char* kNames[] = {"", "portrait", "portrait-upside-down", "landscape-right",
                                                 "landscape-left"};
        const int w = int(VelkoraDevice::screenWidth()), h = int(VelkoraDevice::screenHeight());
        demo.say(std::string("the device turns to ") + kNames[orientation] + " (" + std::to_string(orientation) +
                 "): the window is " + std::to_string(sideways ? h : w) + " x " + std::to_string(sideways ? w : h) +
                 " points");
    });
    std::signal(SIGUSR1, askSnapshot);
    live->drawIfNeeded();
    char id[32];
    std::snprintf(id, sizeof id, "%lu", live->nativeId());
    demo.say(std::string("live window ") + id +
             " ready; close it to end; F7 and F8 turn the device anticlockwise and clockwise "
             "(VelkoraDevice::setOrientation)");
    const auto stopAsked = [&options] { return options.stopAsked && options.stopAsked->load(); };
    size_t linksSeen = ui::Application::instance().openedURLs().size();
    std::shared_ptr<ui::AlertView> handOff;
    while (!live->isClosed() && !stopAsked()) {
        loop.runOnce(1.0);
        const auto& opened = ui::Application::instance().openedURLs();
        if (opened.size() > linksSeen) {
            linksSeen = opened.size();
            if (auto alert = showHandOff(demo, opened.back())) handOff = alert;
        }
        live->drawIfNeeded();
        if (snapshotAsked.exchange(false) && !options.snapshotPath.empty())
            writeSnapshot(demo, options.snapshotPath, options.scale);
    }
    std::signal(SIGUSR1, SIG_DFL);
    VelkoraAgentInternal::instance().closeView();
    window->setHidden(true);
    return 0;
}

} // namespace velkora::demo
