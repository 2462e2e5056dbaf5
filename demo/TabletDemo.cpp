// The kit's main screens on a tablet, where each is made from its tablet interface file: the activity feed,
// the chat rooms, the inbox, a chat, the quizzes, the user's profile and settings, the sticker store, the
// feedback menu, and the log-in and sign-up forms.
#include <memory>
#include <string>
#include <vector>

#include "DemoHost.h"
#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraGeneralFeatureViewController.h"

namespace {

using namespace velkora;

using demo::AsTablet;
using demo::requestsAnswered;

} // namespace

// The step shows every listed screen in turn and writes one picture of each; a missing screen or a
// failed picture makes it return false, but the loop still goes on to the remaining screens.
VELKORA_DEMO_STEP(tabletScreens, 900, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    demo::ensureUserData(demo);
    // What earlier steps left on screen is not part of this one.
    for (const auto& w : ui::Application::instance().windows())
        w->setHidden(true);
    // The tablet object lives until the step returns, so each screen below is made and drawn
    // within its scope.
    AsTablet tablet;
    auto host = std::make_shared<demo::DemoHost>();
    // Each entry gives the registry's feature name, the picture's file name, the narration, and an
    // optional object1 id; a null object1 means the screen is made without arguments.
    struct Screen {
        const char* feature;
        const char* picture;
        const char* what;
        const char* object1;
    };
    const std::vector<Screen> screens{
        {"feed", "tablet_feed", "the activity feed", nullptr},
        {"blog", "tablet_chatrooms", "the chat rooms", nullptr},
        {"inbox", "tablet_inbox", "the inbox", nullptr},
        {"chat", "tablet_chat", "a chat with Mira", "u-mira"},
        {"quizHome", "tablet_quiz_home", "the quizzes", nullptr},
        {"myprofile", "tablet_my_profile", "the user's own profile", nullptr},
        {"settings", "tablet_account_settings", "the account's settings", nullptr},
        {"stickerStore", "tablet_sticker_store", "the sticker store", nullptr},
        {"feedback", "tablet_feedback_menu", "the feedback menu", nullptr},
        {"login", "tablet_login", "the log-in form", nullptr},
        {"signup", "tablet_signup", "the sign-up form", nullptr},
    };
    auto& loop = demo.loop();
    bool shown = true;
    for (const Screen& s : screens) {
        // Only the chat entry has an object1, which is passed under the "object1" key, as the
        // sticker step opens its chat with Mira.
        auto screen = s.object1 ? VelkoraScreenRegistry::instance().makeScreen(
                                      s.feature, foundation::Value(foundation::Dictionary{
                                                     {"object1", foundation::Value(std::string(s.object1))}}))
                                : VelkoraScreenRegistry::instance().makeScreen(s.feature);
        // A feature the registry cannot make only marks the step failed, so one absent screen does
        // not cost the other screens their pictures.
        if (!screen) {
            demo.say(std::string(s.feature) + " is not part of this build");
            shown = false;
            continue;
        }
        // Only the quiz home gets a set title, and only if it is a general feature screen; any
        // other kind is shown as made.
        if (std::string(s.feature) == "quizHome")
            if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
                feature->setTitleText("Quiz");
        demo.say(std::string("On a tablet: ") + s.what);
        auto window = demo::showAsHostScreen(screen, host).window;
        // Four rounds of half a second, each waiting up to 20 for answers and laying out again, so
        // requests that start after an earlier round's answers or layout are also answered before
        // the picture.
        for (int i = 0; i < 4; ++i) {
            loop.advance(0.5);
            loop.runUntil(requestsAnswered, 20);
            window->layoutIfNeeded();
        }
        shown &= demo.writePng(*window, s.picture);
        // The three seconds let notices close before the window is hidden.
        loop.advance(3);
        window->setHidden(true);
    }
    return shown;
}
