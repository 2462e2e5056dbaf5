// What a host's user sees of people: a seeded user's profile with posts, the user's own profile signed in
// and as an anonymous user would see it, the bio editor, and a list of a dozen followers.
#include <memory>
#include <string>

#include "DemoHost.h"
#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "data/VelkoraUserInternal.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraGeneralFeatureViewController.h"

namespace {

using namespace velkora;

using demo::DemoHost;

// A feature opened as a host would, once its requests have been answered; no window when there is no screen.
struct OpenedFeature {
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<ui::Window> window;
};

OpenedFeature openFeature(demo::Demo& demo, const std::shared_ptr<DemoHost>& host, const std::string& feature,
                          foundation::Value object1) {
    auto screen = VelkoraScreenRegistry::instance().makeScreen(
        feature, foundation::Value(foundation::Dictionary{{"object1", std::move(object1)}}));
    if (!screen) {
        demo.say(feature + ": no screen");
        return {};
    }
    auto window = demo::showAsHostScreen(screen, host).window;
    auto& loop = demo.loop();
    loop.advance(0.5);
    loop.runUntil([] { return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty(); }, 20);
    loop.advance(0.5);
    window->layoutIfNeeded();
    return {screen, window};
}

// Opens a feature as a host would, waits for its requests, and writes its picture.
bool showFeature(demo::Demo& demo, const std::shared_ptr<DemoHost>& host, const std::string& feature,
                 foundation::Value object1, const std::string& picture) {
    auto opened = openFeature(demo, host, feature, std::move(object1));
    if (!opened.window) return false;
    const bool written = demo.writePng(*opened.window, picture);
    demo.loop().advance(3); // notices close before the window goes
    return written;
}

// The user's finger on a button of the window, then the requests it made and the screen's settling.
bool profilesDemoTap(demo::Demo& demo, ui::Window& window, const std::shared_ptr<ui::Button>& button) {
    if (!button || button->isHidden() || !button->isEnabled()) return false;
    // The button's own window: a sheet rises in one of its own.
    ui::Window* own = button->window();
    ui::TouchDriver finger(own ? own->sharedAs<ui::Window>() : window.sharedAs<ui::Window>());
    finger.tap(button->convertPointToView(button->bounds().center(), nullptr));
    finger.wait(0.3);
    demo.loop().runUntil([] { return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty(); }, 20);
    demo.loop().advance(0.5);
    window.layoutIfNeeded();
    return true;
}

// Mira's profile as the user follows her and unfollows her again, and the "•••" menu that blocks or reports
// her, each through the profile's own buttons.
bool followUnfollowAndBlockMenu(demo::Demo& demo, const std::shared_ptr<DemoHost>& host) {
    auto opened = openFeature(demo, host, "profile", foundation::Value("u-mira"));
    auto screen = std::dynamic_pointer_cast<VelkoraOtherUserProfileViewController>(opened.screen);
    if (!screen) return false;
    auto window = opened.window;
    auto& loop = demo.loop();
    bool shown = true;
    // Whatever the profile shows first, the user ends by unfollowing: follow first when not followed.
    if (screen->followButton() && !screen->followButton()->isHidden()) {
        shown &= profilesDemoTap(demo, *window, screen->followButton());
        demo.say("The user followed Mira: her profile now says Following");
        shown &= demo.writePng(*window, "profile_following");
    }
    shown &= profilesDemoTap(demo, *window, screen->unfollowButton());
    demo.say("The user tapped Following to unfollow Mira: Follow is offered again");
    shown &= demo.writePng(*window, "profile_unfollowed");

    shown &= profilesDemoTap(demo, *window, screen->badUserButton());
    auto sheet = screen->badUserSheet();
    demo.say(sheet ? "The profile's \u2022\u2022\u2022 menu: block Mira, or report her"
                   : "The profile's \u2022\u2022\u2022 menu did not open");
    // The sheet rises over the screen in a window of its own: the whole screen is pictured.
    shown &= sheet && demo.writeScreenPng("profile_block_menu");
    if (sheet && sheet->cancelButtonIndex() >= 0 && size_t(sheet->cancelButtonIndex()) < sheet->buttons().size())
        profilesDemoTap(demo, *window, sheet->buttons()[size_t(sheet->cancelButtonIndex())]);
    loop.advance(3); // notices close before the window goes
    return shown && sheet;
}

} // namespace

VELKORA_DEMO_STEP(profilesAndLists, 620, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    auto host = std::make_shared<DemoHost>();
    bool shown = true;
    demo.say("Mira's profile: her picture, place, bio, counts and posts");
    shown &= showFeature(demo, host, "profile", foundation::Value("u-mira"), "profile_other");
    shown &= followUnfollowAndBlockMenu(demo, host);

    demo::ensureUserData(demo);
    auto& session = VelkoraAgentInternal::instance();
    auto me = session.velkoraUser();
    demo.say("The user's own profile, with the block of their own settings");
    shown &= showFeature(demo, host, "myprofile", {}, "profile_own");
    if (me && me->isAnonymous()) {
        // The same screen once the user gave a name: the details and the block instead of the invitation.
        auto named = me->copy();
        named->setFirstName(std::string("Demo"));
        named->setLastName(std::string("User"));
        named->setCity(std::string("Lisbon"));
        session.setVelkoraUser(named);
        demo.say("The own profile of a user with a name: details over the block");
        shown &= showFeature(demo, host, "myprofile", {}, "profile_own_named");
        session.setVelkoraUser(me);
    }
    demo.say("The bio editor");
    shown &= showFeature(demo, host, "editAbout", {}, "profile_bio_editor");
    demo.say("Quinn's dozen followers in alphabetical order, each with a follow button");
    shown &= showFeature(demo, host, "userfollowers", foundation::Value("test-quinn"), "profile_followers");

    demo.say("Typing in the followers' search field: the list keeps those whose names match, over the keyboard");
    auto list = openFeature(demo, host, "userfollowers", foundation::Value("test-quinn"));
    auto users = std::dynamic_pointer_cast<VelkoraUserListViewController>(list.screen);
    if (users && users->searchText() && !users->searchText()->isHidden()) {
        ui::KeyboardKeys::setShown(true);
        users->searchText()->becomeFirstResponder();
        for (const char* letter : {"A", "n"})
            users->searchText()->insertText(letter);
        demo.loop().advance(1);
        list.window->layoutIfNeeded();
        shown &= ui::Keyboard::instance().isVisible() && demo.writeScreenPng("profile_followers_search");
        users->view()->endEditing(true);
        demo.loop().advance(1);
        ui::KeyboardKeys::setShown(false);
    } else {
        demo.say("the followers' list offers no search");
        shown = false;
    }
    if (list.window) list.window->setHidden(true);
    return shown;
}
