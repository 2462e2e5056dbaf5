// The kit's menu as a screen of the host, longer than the phone's screen: opened, its last rows fade out
// above the "Powered by" footer; the person drags the list up to its end, and the More Apps cards show
// whole above the footer.
#include <algorithm>
#include <memory>
#include <string>

#include "DemoHost.h"
#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraAgentInternal.h"
#include "shell/VelkoraPanelView.h"
#include "shell/VelkoraViewController.h"

namespace menu_end_demo {

using namespace velkora;

// Needs the service; returns true only when both screenshots are written and, after the drags, the
// last menu row ends above the footer.
VELKORA_DEMO_STEP(menuToItsEnd, 945, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    demo::ensureUserData(demo);
    auto& loop = demo.loop();
    // Hides every existing window so the screenshots show only this host's navigation stack.
    for (const auto& w : ui::Application::instance().windows())
        w->setHidden(true);
    auto home = std::make_shared<ui::ViewController>();
    home->setTitle("Demo host");
    auto nav = ui::NavigationController::create(home);
    auto window = ui::Window::createFullScreen();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto& agent = VelkoraAgentInternal::instance();
    agent.openMenuWithNavigationController(nav, true);
    // Four rounds of half a second, each waiting up to 10 seconds for the server client's pending
    // protocol wrappers to empty, let the menu's requests finish before anything is measured.
    for (int i = 0; i < 4; ++i) {
        loop.advance(0.5);
        loop.runUntil([] { return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty(); }, 10);
    }
    // The menu is pushed onto the host's navigation controller, so its top controller is cast back
    // to the kit's view controller; a failed cast leaves the table null and the step ends.
    auto menu = std::dynamic_pointer_cast<VelkoraViewController>(nav->topViewController());
    auto table = menu && menu->panelView() ? menu->panelView()->commandsTable() : nullptr;
    if (!table || !menu->poweredByView()) {
        demo.say("the menu did not open in the host's stack");
        window->setHidden(true);
        return false;
    }
    // Lays the window out so the table and footer frames are current before the first screenshot.
    window->layoutIfNeeded();
    demo.say("The menu in the host's stack: the list goes on below the screen, its last rows fading out above "
             "the footer");
    bool shown = demo.writeScreenPng("menu_host_stack");

    // The person drags the list up, twice, from its lower half.
    ui::TouchDriver finger(window);
    // Each drag starts at 80% of the table's height and moves 300 points up in 12 steps over 0.6
    // seconds; the 3 seconds after it let the scrolling settle.
    for (int drag = 0; drag < 2; ++drag) {
        const ui::Point from = table->convertPointToView({135, table->bounds().height() * 0.8}, nullptr);
        finger.drag(from, {from.x, from.y - 300}, 12, 0.6);
        loop.advance(3);
    }
    const int last = int(menu->panelView()->commands().size()) - 1;
    // The last row's bottom and the footer's top are both taken in window coordinates; half a
    // point of slack absorbs rounding.
    const double lastBottom =
        table->convertPointToView({0, table->rectForRowAtIndexPath(ui::IndexPath::of(last, 0)).maxY()}, nullptr).y;
    const double footerTop = menu->poweredByView()->convertPointToView({0, 0}, nullptr).y;
    // With no commands, last is -1 and whole is false.
    const bool whole = last >= 0 && lastBottom <= footerTop + 0.5;
    demo.say(std::string("Dragged to its end: the last row (") +
             menu->panelView()->commands()[size_t(std::max(last, 0))]->title().value_or("?") +
             (whole ? ") ends above the footer" : ") runs on under the footer"));
    shown &= whole && demo.writeScreenPng("menu_host_stack_end");
    // Pops back to the host's home screen and runs a second so the menu is gone before the window
    // hides.
    nav->popToRootViewController(false);
    loop.advance(1);
    window->setHidden(true);
    return shown;
}

} // namespace menu_end_demo
