// What a person meets in the kit's popovers on a tablet: the menu the host opens in a popover from a button
// of its own screen, a row's screen opened inside that popover, and the album a new profile picture is
// chosen from, which a tablet shows in a popover pointing at the settings' photo.
#include <memory>
#include <string>

#include "DemoHost.h"
#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "people/VelkoraUserPictureUploader.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraPanelView.h"
#include "shell/VelkoraPictureTaker.h"
#include "shell/VelkoraViewController.h"

namespace tablet_popover_demo {

namespace {

using namespace velkora;

using demo::AsTablet;
using demo::requestsAnswered;

void settle(foundation::RunLoop& loop) {
    for (int i = 0; i < 4; ++i) {
        loop.advance(0.5);
        loop.runUntil(requestsAnswered, 20);
    }
}

// A person's tap at the middle of a view.
void tap(const ui::View& view) {
    auto* window = view.window();
    if (!window) return;
    ui::TouchDriver finger(std::static_pointer_cast<ui::Window>(window->shared_from_this()));
    const ui::Rect b = view.bounds();
    finger.tap(view.convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr));
}

} // namespace

VELKORA_DEMO_STEP(tabletPopovers, 950, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    demo::ensureUserData(demo);
    auto& loop = demo.loop();
    for (const auto& w : ui::Application::instance().windows())
        w->setHidden(true);
    AsTablet tablet;
    auto& agent = VelkoraAgentInternal::instance();

    // The host's screen, with a button of its own that opens the kit's menu in a popover.
    auto window = ui::Window::createFullScreen();
    auto host = std::make_shared<ui::ViewController>();
    host->view()->setBackgroundColor(ui::Color::fromHex("#F4F1EA"));
    auto hostLabel = ui::Label::create({184, 760, 400, 40});
    hostLabel->setText("The host's own screen");
    hostLabel->setTextAlignment(ui::TextAlignment::Center);
    host->view()->addSubview(hostLabel);
    auto menuButton = ui::Button::create(ui::ButtonType::Custom, {20, 30, 120, 40});
    menuButton->setTitle(std::string("Community"), ui::ControlStateNormal);
    menuButton->setTitleColor(ui::Color::fromHex("#1F6FD1"), ui::ControlStateNormal);
    host->view()->addSubview(menuButton);
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    loop.advance(0.5);

    agent.openMenuInPopoverWithRect(menuButton->frame(), host->view().get());
    settle(loop);
    auto popover = agent.popover();
    auto content = popover ? popover->contentViewController() : nullptr;
    if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(content)) content = stack->topViewController();
    auto menu = std::dynamic_pointer_cast<VelkoraViewController>(content);
    if (!menu || !popover->isPopoverVisible()) {
        demo.say("the menu did not open in a popover");
        window->setHidden(true);
        return false;
    }
    demo.say("On a tablet the host opens the kit's menu in a popover from its own button");
    bool shown = demo.writeScreenPng("tablet_popover_menu");

    // The person taps Messages: the inbox opens inside the popover, with its way back to the menu.
    std::shared_ptr<ui::View> row;
    const auto& commands = menu->panelView()->commands();
    for (size_t i = 0; i < commands.size() && !row; ++i)
        if (commands[i]->commandId() == std::optional<std::string>("inbox"))
            row = menu->panelView()->commandsTable()->cellForRowAtIndexPath(ui::IndexPath::of(int(i), 0));
    if (row) {
        tap(*row);
        settle(loop);
        demo.say("A tap on Messages opens the inbox inside the popover, Back leading to the menu");
        shown &= demo.writeScreenPng("tablet_popover_inbox");
    } else {
        demo.say("the menu has no Messages row");
        shown = false;
    }
    popover->tapOutside();
    loop.advance(1);

    // A new profile picture on a tablet: the album opens in a popover pointing at the photo tapped.
    auto settings = std::dynamic_pointer_cast<VelkoraUserSettingsViewController>(
        VelkoraScreenRegistry::instance().makeScreen("settings"));
    if (!settings) {
        demo.say("the settings are not part of this build");
        window->setHidden(true);
        return false;
    }
    auto shownSettings = demo::showAsHostScreen(settings, std::make_shared<demo::DemoHost>());
    settle(loop);
    // The person taps their photo: the album points at it.
    if (settings->userImageView()) tap(*settings->userImageView());
    loop.advance(0.5);
    auto taker = settings->pictureUploader() ? settings->pictureUploader()->pictureTaker() : nullptr;
    if (taker && taker->actionSheet()) {
        taker->actionSheet()->tapButtonAtIndex(VelkoraPictureTaker::kSavedPhotosAlbumButton);
        loop.advance(0.5);
        ui::Application::instance().layoutWindows();
        const bool inPopover = taker->popover() && taker->popover()->isPopoverVisible();
        demo.say(inPopover ? "A new profile picture: the device's album opens in a popover pointing at the photo"
                           : "the album did not open in a popover");
        shown &= inPopover && demo.writeScreenPng("tablet_popover_album");
        if (taker->popover()) taker->popover()->tapOutside();
        loop.advance(1);
    } else {
        demo.say("no picture sources were offered");
        shown = false;
    }
    shownSettings.nav->setViewControllers({}, false);
    shownSettings.window->setHidden(true);
    window->setHidden(true);
    loop.advance(1);
    return shown;
}

} // namespace tablet_popover_demo
