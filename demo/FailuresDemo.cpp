// What a person sees when things are missing: the network gone while a chat is open and when the
// leaderboard is opened, and the inbox of a guest to whom nobody wrote yet. The wrong password is the
// account step's.

#include <memory>
#include <string>

#include "DemoHost.h"
#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "conversations/VelkoraChatOneCells.h"
#include "conversations/VelkoraChatOneViewController.h"
#include "data/VelkoraUserInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/VelkoraServerEndpoint.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraChatsRepository.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "velkora_service/ClosedPort.h"

namespace failures_demo {

namespace {

using namespace velkora;

bool idle() {
    return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty();
}

bool noticeOnScreen() {
    for (const auto& w : ui::Application::instance().windows())
        if (!w->isHidden())
            for (const auto& v : w->subviews())
                if (std::dynamic_pointer_cast<VelkoraDefaultNotificationPopupView>(v)) return true;
    return false;
}

void hideAllWindows() {
    for (const auto& w : ui::Application::instance().windows())
        w->setHidden(true);
}

} // namespace

VELKORA_DEMO_STEP(noNetwork, 960, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    demo::ensureUserData(demo);
    auto& loop = demo.loop();
    hideAllWindows();
    auto host = std::make_shared<demo::DemoHost>();
    const int deadPort = service::closedLoopbackPort();
    if (deadPort == 0) {
        demo.say("no loopback port to stand for the lost network");
        return false;
    }
    bool shown = true;

    // A chat with Mira, opened while the network is there.
    VelkoraChatsRepository::instance();
    loop.runUntil([] { return VelkoraChatsRepository::instance().didFinishLoading(); }, 20);
    auto chat = std::dynamic_pointer_cast<VelkoraChatOneViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "chat", foundation::Value(foundation::Dictionary{{"object1", foundation::Value("u-mira")}})));
    if (!chat) {
        demo.say("chat: no screen");
        return false;
    }
    auto chatScreen = demo::showAsHostScreen(chat, host);
    loop.advance(0.5);
    if (!loop.runUntil([&] { return chat->loaded() && idle(); }, 20)) {
        demo.say("the chat did not load");
        return false;
    }

    // The network goes; the person writes to Mira all the same.
    VelkoraServerEndpoint::setServer("127.0.0.1:" + std::to_string(deadPort));
    chat->sendMessageText()->setText("See you at eight!");
    chat->sendMessageButtonTapped(nullptr);
    const bool failed = loop.runUntil(
        [&] {
            for (const auto& m : chat->dataSource()->allMessages())
                if (chat->dataSource()->sendState(m.get()) == VelkoraChatSendState::NotSent) return true;
            return false;
        },
        20);
    loop.advance(0.5);
    chatScreen.window->layoutIfNeeded();
    const bool toldWhy = failed && noticeOnScreen();
    demo.say(toldWhy ? "No network: the message to Mira stays in the chat, marked Not sent, and a notice says why "
                       "and that it goes by itself once the network is back"
                     : "the message did not fail without the network, or no notice said why");
    shown &= toldWhy && demo.writeScreenPng("no_network_chat_not_sent");
    chatScreen.nav->setViewControllers({}, false);
    chatScreen.window->setHidden(true);

    // Still without the network, the person opens the leaderboard, which asks the service each time.
    auto board = VelkoraScreenRegistry::instance().makeScreen("leaderboard");
    if (board) {
        auto boardScreen = demo::showAsHostScreen(board, host);
        // The scores are asked for, and the failure comes as a notice over the screen.
        bool told = false;
        for (int second = 0; second < 40 && !told; ++second) {
            loop.advance(0.5);
            loop.runUntil(noticeOnScreen, 0.3);
            told = noticeOnScreen();
        }
        loop.advance(0.3);
        boardScreen.window->layoutIfNeeded();
        demo.say(told ? "No network: a notice over the leaderboard says the scores could not be loaded, and why"
                      : "no notice came over the leaderboard without the network");
        shown &= told && demo.writeScreenPng("no_network_leaderboard");
        boardScreen.nav->setViewControllers({}, false);
        boardScreen.window->setHidden(true);
    } else {
        demo.say("leaderboard: no screen");
        shown = false;
    }

    // The network is back.
    VelkoraServerEndpoint::setServer("127.0.0.1:" + std::to_string(demo.servicePort()));
    loop.advance(1);
    loop.runUntil(idle, 20);
    return shown;
}

// Last of the steps: it leaves the session as a guest of the service's, whom nobody wrote to yet.
VELKORA_DEMO_STEP(emptyGuestInbox, 990, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    auto& loop = demo.loop();
    hideAllWindows();
    // The device's record names the guest; the kit starts its session with it.
    demo.endSession();
    auto& agent = VelkoraAgentInternal::instance();
    agent.initUserInfo(demo.appId());
    auto record = agent.userInfo();
    if (!record) {
        demo.say("the device has no record to name the guest in");
        return false;
    }
    record->setUserId(std::string("u-anon"));
    record->setDeviceId(std::string("u-anon"));
    record->setAppId(demo.appId());
    agent.saveUserInfo();
    agent.setVelkoraUser(nullptr);
    VelkoraChatsRepository::resetForTests();
    if (!demo.ensureSession()) return false;
    demo::ensureUserData(demo);

    auto inbox = VelkoraScreenRegistry::instance().makeScreen("inbox");
    if (!inbox) {
        demo.say("inbox: no screen");
        return false;
    }
    auto shown = demo::showAsHostScreen(inbox, std::make_shared<demo::DemoHost>());
    loop.advance(0.5);
    loop.runUntil([] { return VelkoraChatsRepository::instance().didFinishLoading() && idle(); }, 20);
    loop.advance(1);
    shown.window->layoutIfNeeded();
    const size_t chats = VelkoraChatsRepository::instance().getActiveChats().size();
    auto me = agent.velkoraUser();
    demo.say("The inbox of a guest nobody wrote to yet (" + std::to_string(chats) + " conversations, " +
             (me && me->isAnonymous() ? "not signed in" : "signed in") +
             "): the invitation to log in or sign up, and where the conversations will show");
    const bool written = demo.writePng(*shown.window, "inbox_guest_empty");
    shown.nav->setViewControllers({}, false);
    shown.window->setHidden(true);
    return written && chats == 0;
}

} // namespace failures_demo
