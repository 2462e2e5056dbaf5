// What a person sees of a push while the host application is in front: the host hands the push to the kit,
// which notes it in its log and puts nothing on the screen; the message the push announces comes with the
// session's next poll, and the sidebar's banner shows it over the host's screen.
#include <cstdint>
#include <memory>
#include <string>

#include "DemoHost.h"
#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "data/VelkoraAppData.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraChatsRepository.h"
#include "shell/VelkoraMessageNotificationView.h"
#include "shell/VelkoraViewController.h"
#include "velkora/Velkora.h"

namespace push_demo {

namespace {

using namespace velkora;

using demo::bannerOnScreen;

} // namespace

VELKORA_DEMO_STEP(pushInFront, 940, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    demo::ensureUserData(demo);
    auto& loop = demo.loop();
    auto& agent = VelkoraAgentInternal::instance();
    auto data = agent.appData();
    if (!data) {
        demo.say("the demo application's configuration did not come");
        return false;
    }
    // The application shows a banner for a private message that comes while the person is elsewhere.
    data->setActionOnIncomingMessage(1);
    data->setWelcomePopupMode(0);
    for (const auto& w : ui::Application::instance().windows())
        w->setHidden(true);

    // The host's application is in front: the session polls the service on its own schedule (an earlier
    // step let go of the demo's session, which paused it).
    auto& client = VelkoraServerClientAgent::instance();
    if (client.paused()) VelkoraServerApi::resume();
    // The chats are in, as the kit's start leaves them (an earlier step let go of the session they were
    // loaded in): the session's polls ask for new messages.
    VelkoraChatsRepository::resetForTests();
    VelkoraChatsRepository::instance();
    loop.runUntil([&] { return client.workingProtocolsWrappers().empty(); }, 20);
    // The host's screen in front, with the kit's sidebar beneath it, closed.
    auto window = ui::Window::createFullScreen();
    auto host = std::make_shared<ui::ViewController>();
    host->view()->setBackgroundColor(ui::Color::fromHex("#F4F1EA"));
    auto hostLabel = ui::Label::create({20, 200, 280, 40});
    hostLabel->setText("The host's own screen");
    hostLabel->setTextAlignment(ui::TextAlignment::Center);
    host->view()->addSubview(hostLabel);
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    agent.addSidebar(window, true);
    if (!std::dynamic_pointer_cast<VelkoraViewController>(agent.velkoraVC())) {
        demo.say("the sidebar was not installed");
        window->setHidden(true);
        return false;
    }
    loop.advance(1);

    // Mira writes; the service pushes the message to the device, and the host hands the push to the kit.
    bool shown = demo::seededUserWrites(demo, "u-mira", "Are you in for the quiz at eight?", "text/plain");
    Velkora::didReceiveRemoteNotification(
        {{"alert", std::string("Mira O.: Are you in for the quiz at eight?")}, {"badge", std::int64_t{1}}});
    loop.advance(0.3);
    demo.say("A push while the host is in front: the kit notes it in its log (velkora.log) and shows nothing "
             "of its own; the host's screen stays as it was");
    shown &= bannerOnScreen() == nullptr && demo.writeScreenPng("push_received_host_screen_unchanged");

    // The session's next poll, on its own schedule, brings the message the push announced.
    const int32_t every = client.lastUpdateTimeout();
    loop.advance(every > 0 ? every + 0.5 : 5.5);
    const bool banner = loop.runUntil([] { return bannerOnScreen() != nullptr; }, 20);
    if (banner) {
        loop.advance(0.5);
        demo.say("The next poll (" + std::to_string(every) + " s later) brings Mira's message: the banner says \"" +
                 bannerOnScreen()->messageLabel()->text() + "\" over the host's screen");
        shown &= demo.writeScreenPng("push_message_banner");
        for (int closed = 0; closed < 5 && bannerOnScreen(); ++closed) {
            bannerOnScreen()->closeNotificationTapped(nullptr);
            loop.advance(0.3);
        }
    } else {
        demo.say("no banner came for the message the push announced");
        shown = false;
    }
    agent.closeView();
    window->setHidden(true);
    loop.advance(1);
    return shown;
}

} // namespace push_demo
