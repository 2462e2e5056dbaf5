// What a host's user sees of the leaderboard and of suggesting a question: a few players' scores of today
// on the overall board with the rows around the user's own place, on a phone and a tablet, and the form in
// which a player proposes a question for a quiz.
#include <memory>
#include <optional>
#include <string>

#include "DemoHost.h"
#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "quiz/VelkoraLeaderboardViewController.h"
#include "quiz/VelkoraQuizSuggestQuestionViewController.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/VelkoraServerEndpoint.h"
#include "server/utils/RequestText.h"
#include "server/utils/url_fetcher/VelkoraUrlFetcher.h"
#include "session/VelkoraScreenRegistry.h"

namespace {

using namespace velkora;
using demo::Demo;
using demo::DemoHost;
using demo::HostScreen;
using demo::showAsHostScreen;

// The answer to one request a seeded player makes.
struct PlayerRequest : VelkoraUrlFetcherDelegate {
    // done marks that an answer came, whether a result or an error; failed is set only by the
    // error callback, so a request that is still unanswered when the wait ends also counts as
    // failed in playerScores.
    bool done = false, failed = false;
    void urlGotError(VelkoraUrlFetcher&, const foundation::ErrorPtr&) override { done = failed = true; }
    void urlDidFinishWithString(VelkoraUrlFetcher&, const std::optional<std::string>&) override { done = true; }
};

// A seeded player reports a score of today, as that player's own device would.
bool playerScores(Demo& demo, const std::string& userId, int score) {
    // The delegate is kept here for the whole wait, because the loop below polls its flags after
    // the fetcher was started.
    auto answer = std::make_shared<PlayerRequest>();
    auto fetcher = VelkoraUrlFetcher::create(answer);
    // The score goes straight to the service endpoint as a setScore command with the player's id,
    // so it is recorded for that player and not for the session's user. For example, u-mira with
    // 420 sends userId=u-mira, an empty level and score=420.
    fetcher->getUrl(tagRequestText(VelkoraServerEndpoint::url() + "?command=setScore&appId=" + demo.appId() +
                                   "&userId=" + userId + "&level=&score=" + std::to_string(score) +
                                   "&clientType=1&build=2.5.7"));
    // Waits at most 10 seconds. The result is true only when an answer came and it was not an
    // error.
    demo.loop().runUntil([&] { return answer->done; }, 10);
    return answer->done && !answer->failed;
}

// Waits, for at most 20 seconds, until the service client has no request in progress. It then
// moves the clock half a second so that whatever the answers started can run.
void settle(Demo& demo) {
    demo.loop().runUntil([] { return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty(); }, 20);
    demo.loop().advance(0.5);
}

// Puts the screen in a host window, moves the clock so it starts its requests, waits for them and
// lays the window out. Callers use the returned window and navigation controller.
HostScreen showInWindow(Demo& demo, const std::shared_ptr<ui::ViewController>& screen,
                        const std::shared_ptr<DemoHost>& host) {
    auto shown = showAsHostScreen(screen, host);
    demo.loop().advance(0.5);
    settle(demo);
    shown.window->layoutIfNeeded();
    return shown;
}

// The result is true only when every picture was written and the board lists leaders. With periods
// set, the week's and all-time buttons are tapped in turn, and each adds a picture with its
// suffix, for example "leaderboard_this_week".
bool showLeaderboard(Demo& demo, const std::shared_ptr<DemoHost>& host, const std::string& picture,
                     bool periods = false) {
    auto screen = VelkoraScreenRegistry::instance().makeScreen(
        "leaderboard", foundation::Value(foundation::Dictionary{{"object1", foundation::Value("")}}));
    if (!screen) {
        demo.say("leaderboard: no screen");
        return false;
    }
    auto shown = showInWindow(demo, screen, host);
    // Pictures of the players come from the service.
    demo.loop().runUntil([] { return false; }, 1.0);
    demo.loop().advance(0.5);
    shown.window->layoutIfNeeded();
    // If the screen is not a leaderboard controller, board is null: the counts read 0 and the
    // function returns false.
    auto board = std::dynamic_pointer_cast<VelkoraLeaderboardViewController>(screen);
    const size_t around = board ? board->myNeighbours().size() : 0;
    // Players around the user's place are listed only when the user is below the leaders.
    demo.say("leaderboard: " + std::to_string(board ? board->leaders().size() : 0) + " players today" +
             (around > 0 ? ", " + std::to_string(around) + " around the user's place" : std::string()));
    bool written = demo.writePng(*shown.window, picture);
    // The person turns to the week's board and then to the board of all time.
    if (periods && board) {
        // A missing button marks the run as failed, but the other period is still tried.
        for (const auto& [button, period] : {std::pair{board->thisWeekButton(), std::string("this_week")},
                                             std::pair{board->allTimeButton(), std::string("all_time")}}) {
            if (!button) {
                demo.say("leaderboard: no button for " + period);
                written = false;
                continue;
            }
            button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            demo.loop().advance(0.3);
            settle(demo);
            demo.loop().runUntil([] { return false; }, 1.0);
            shown.window->layoutIfNeeded();
            demo.say("leaderboard, " + period + ": " + std::to_string(board->leaders().size()) + " players");
            // A period's picture counts only if the board lists leaders after the switch.
            written &= demo.writePng(*shown.window, picture + "_" + period) && !board->leaders().empty();
        }
    }
    demo.loop().advance(3);
    return written && board && !board->leaders().empty();
}

} // namespace

// Records four seeded players' scores and the user's own, shows the board on a phone and on a
// tablet, then fills in and sends the suggestion form. The step succeeds only if every picture was
// written and the player was thanked.
VELKORA_DEMO_STEP(leaderboardAndSuggestion, 716, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    // A notice an earlier step left up would stand over this step's pictures.
    for (const auto& window : ui::Application::instance().windows())
        window->setHidden(true);
    auto host = std::make_shared<DemoHost>();
    bool shown = true;

    demo.say("Four players and the user score today");
    // With the user's 260, the order of today is 420, 310, 260, 150, 95, which puts the user
    // third.
    for (const auto& [player, score] :
         {std::pair{"u-mira", 420}, std::pair{"u-tomas", 310}, std::pair{"u-lena", 150}, std::pair{"u-ravi", 95}})
        shown &= playerScores(demo, player, score);
    // An empty level records the session user's own score through the kit's API rather than
    // through a direct request.
    VelkoraServerApi::setScore(std::string(""), 260);
    settle(demo);
    // The session learns the user's score with the user's data.
    VelkoraAgentInternal::instance().setVelkoraUser(nullptr);
    // The user was cleared on the line above, so this fetches the user's data again, with the
    // score just set.
    demo::ensureUserData(demo);

    demo.say("The overall leaderboard of today, on a phone, then this week's and the board of all time");
    shown &= showLeaderboard(demo, host, "leaderboard", true);
    demo.say("The same on a tablet");
    // Idiom and bounds change together. The tablet run passes no periods, so it writes one
    // picture, and the lines after it put back the phone at 320 by 568.
    ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    ui::Screen::main().setBounds({0, 0, 768, 1024});
    shown &= showLeaderboard(demo, host, "leaderboard_tablet");
    ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
    ui::Screen::main().setBounds({0, 0, 320, 568});

    demo.say("Suggesting a question for the quiz \"World Capitals\", presented over the host's screen");
    // An empty view controller is shown as the host's screen, so that the form can be presented
    // over it through that window's navigation controller.
    auto under = showInWindow(demo, std::make_shared<ui::ViewController>(), host);
    auto form = std::dynamic_pointer_cast<VelkoraQuizSuggestQuestionViewController>(
        VelkoraScreenRegistry::instance().makeScreen(
            "quizSuggestQuestion", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(1)}})));
    if (!form) {
        demo.say("suggestion form: no screen");
        return false;
    }
    form->setFeatureTabDelegate(host);
    under.nav->presentViewController(form, false);
    demo.loop().advance(0.5);
    // The question is typed through insertText between becoming and resigning first responder, as
    // a user would type it. The answers are set directly.
    if (form->questionTextView() && form->correctAnswerTextField() && form->wrongAnswer1TextField()) {
        form->questionTextView()->becomeFirstResponder();
        form->questionTextView()->insertText("What is the capital of Canada?");
        form->questionTextView()->resignFirstResponder();
        form->correctAnswerTextField()->setText("Ottawa");
        form->wrongAnswer1TextField()->setText("Toronto");
        form->wrongAnswer2TextField()->setText("Vancouver");
    }
    demo.loop().advance(1);
    under.window->layoutIfNeeded();
    shown &= demo.writeScreenPng("suggest_question");
    form->sendClicked(nullptr);
    settle(demo);
    // After sending and settling, the presence of the popup is taken as the sign that the
    // suggestion was accepted.
    const bool thanked = form->popup() != nullptr;
    demo.say(thanked ? "the suggestion was sent and the player thanked" : "the suggestion was not sent");
    shown &= demo.writeScreenPng("suggest_question_sent");
    // Dismisses the thank-you popup so that it does not stand over the pictures of later steps.
    if (form->popup()) form->popup()->okTapped(nullptr);
    demo.loop().advance(3);
    return shown && thanked;
}
