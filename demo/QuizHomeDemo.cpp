// What a host's user sees of the quiz home: points and coins, a coin pack bought in the coin store on the
// demo device's store account (the service checks the receipt and credits the coins), the quiz list, the
// unlock popup of the locked quiz, and that quiz unlocked with the coins.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BuildPaths.h"
#include "BuildTreeModules.h"
#include "DemoHost.h"
#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/services/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "quiz/VelkoraQuizIAPHelper.h"
#include "quiz/VelkoraQuizProfileViewController.h"
#include "quiz/VelkoraQuizPurchaseViewController.h"
#include "quiz/VelkoraQuizzesViewController.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "session/VelkoraScreenRegistry.h"

namespace quiz_home_demo {

namespace {

using namespace velkora;

// Until the kit's requests are answered, then the layout.
void settle(demo::Demo& demo, ui::Window& window) {
    // Used after each navigation, so the pictures show screens whose requests have been answered
    // and whose layout is done.
    demo.loop().runUntil([] { return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty(); }, 20);
    demo.loop().advance(1);
    window.layoutIfNeeded();
}

// Yields null both for an empty stack and for a top screen of another type, so the step can poll
// for a given screen being in front.
template <class T> std::shared_ptr<T> topOf(ui::NavigationController& nav) {
    return nav.viewControllers().empty() ? nullptr : std::dynamic_pointer_cast<T>(nav.viewControllers().back());
}

// The application data as the service sends it, and the coin packs asked of the store.
bool prepareStore(demo::Demo& demo) {
    // Set by both the answer and the error callback, so the wait ends either way; the store's data
    // alone decides the result.
    bool answered = false;
    auto waiter = std::make_shared<int>(0);
    VelkoraServerApi::getAppData(VelkoraCallback::make(
        waiter, [&](const foundation::Value&) { answered = true; },
        [&](const foundation::ErrorPtr&) { answered = true; }));
    demo.loop().runUntil([&] { return answered; }, 20);
    // Asked only once the application data request has finished.
    VelkoraQuizIAPServerManager::instance().initProducts();
    // Checks that the helper exists before asking the instance for its store data.
    return demo.loop().runUntil(
        [] { return VelkoraQuizIAPHelper::hasInstance() && VelkoraQuizIAPHelper::instance().didGetStoreData(); }, 20);
}

} // namespace

VELKORA_DEMO_STEP(quizHome, 712, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    demo::useBuildTreeModules("StoreKit");
    if (!demo.useDemoDevice()) return false;
    registerKitScreens();
    demo::ensureUserData(demo);
    if (!prepareStore(demo)) {
        demo.say("the store did not return the coin packs");
        return false;
    }
    auto& loop = demo.loop();
    auto host = std::make_shared<demo::DemoHost>();
    auto home = std::dynamic_pointer_cast<VelkoraQuizProfileViewController>(
        VelkoraScreenRegistry::instance().makeScreen("quizHome"));
    if (!home) return false;
    home->setFeatureTabDelegate(host);
    home->setTitleText("Quiz");
    // The host's own screen below the home, as when the host opens the quiz in its navigation.
    auto hostScreen = ui::ViewController::create();
    // The host's screen stays beneath the home, so the home is on top, and it is on top again once
    // the coin store closes.
    auto nav = ui::NavigationController::create(hostScreen);
    nav->pushViewController(home, false);
    nav->setNavigationBarHidden(true);
    auto window = ui::Window::createFullScreen();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle(demo, *window);
    bool shown = true;
    demo.say("The quiz home: the user's points and coins, play, buy coins, the leaderboard and the sounds switch");
    shown &= demo.writePng(*window, "quiz_home");

    // The store is expected to be pushed onto the same navigation; if another screen is on top,
    // the step ends.
    home->openPurchaseView();
    settle(demo, *window);
    auto store = topOf<VelkoraQuizPurchaseViewController>(*nav);
    if (!store) return false;
    demo.say("The coin store: the four packs with the store's titles and prices");
    shown &= demo.writePng(*window, "quiz_store");
    demo.say("Buying 100 coins: the store asks the user to confirm the price");
    // Set before the purchase is started, so the store asks for confirmation, which
    // confirmPurchase answers and pictures.
    demo::askBeforeNextPurchase();
    store->purchaseOption1Clicked(nullptr);
    shown &= demo::confirmPurchase(demo, "quiz_purchase_confirm");
    demo.say("Bought on the device's store account; the coin store closes once the service credited the coins");
    // The home back on top within 30 marks the purchase as settled.
    if (!loop.runUntil([&] { return topOf<VelkoraQuizProfileViewController>(*nav) != nullptr; }, 30)) {
        demo.say("the purchase did not settle");
        return false;
    }
    settle(demo, *window);
    shown &= demo.writePng(*window, "quiz_home_after_purchase");

    home->playGameClicked();
    settle(demo, *window);
    auto list = topOf<VelkoraQuizzesViewController>(*nav);
    if (!list) return false;
    demo.say("The quiz list: an open quiz to play and a locked one to unlock with coins");
    shown &= demo.writePng(*window, "quiz_list");
    VelkoraQuizPtr locked;
    // The last quiz that is locked and has a positive price in coins is the one unlocked; with
    // none, the step fails.
    for (const auto& q : list->quizzes())
        if (q->isLocked() && q->coinsToUnlock() > 0) locked = q;
    if (!locked) {
        demo.say("no locked quiz in the list");
        return false;
    }
    list->actionClicked(locked->quizId());
    loop.advance(1);
    demo.say("The unlock popup: this quiz for its coins, every quiz (too dear for now), or more coins");
    shown &= demo.writeScreenPng("quiz_unlock_popup");
    // The popup's single-quiz button.
    std::shared_ptr<VelkoraQuizBuyQuizPopupView> popup;
    // Looks through the top-level views of every window, because the popup is not part of the
    // navigation; the last match is kept.
    for (const auto& w : ui::Application::instance().windows())
        for (const auto& v : w->subviews())
            if (auto p = std::dynamic_pointer_cast<VelkoraQuizBuyQuizPopupView>(v)) popup = p;
    if (!popup) return false;
    popup->cancelTapped(nullptr);
    // Waits until the list accepts touches again and the quiz object itself reports being
    // unlocked.
    shown &= loop.runUntil([&] { return list->view()->isUserInteractionEnabled() && !locked->isLocked(); }, 30);
    settle(demo, *window);
    demo.say("Unlocked: the quiz shows its play button");
    shown &= demo.writePng(*window, "quiz_list_unlocked");
    loop.advance(3);
    return shown;
}

}  // namespace quiz_home_demo
