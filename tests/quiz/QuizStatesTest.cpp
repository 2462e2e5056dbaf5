// Each state of a quiz game (a question and its countdown, the answer's delay, the hints, the end panel, a
// new game on its way, the leave question) acts only while it is the one on show, and the game waits while
// nobody sees the play screen. Driven by the player's taps and the host's calls, on the test clock, against
// velkora-service.
#include "QuizPlayFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "support/PopupDriver.h"
#include "support/Taps.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

// A host that shows the screen under its own navigation bar: the kit's top panel is hidden, Back is the
// bar's and help is the bar's right button.
struct HiddenTopPanel : HostContainer {
    bool isTopPanelHidden() override { return true; }
};

class QuizStatesTest : public QuizPlayTest {
protected:
    void underHostsBar() { container_ = std::make_shared<HiddenTopPanel>(); }

    // The help button as a finger meets it: a disabled or hidden button takes no tap.
    void tapHelp() {
        const auto& help = screen_->helpButton();
        ASSERT_TRUE(help);
        if (!help->isHidden()) help->tap();
    }
    // A finger on the end panel's row that shows that option.
    void touchOption(int option) {
        const int rows = screen_->quizEndTable()->numberOfRowsInSection(0);
        for (int r = 0; r < rows; ++r) {
            if (screen_->quizEndOptionForRow(r) != option) continue;
            auto cell = screen_->quizEndTable()->cellForRowAtIndexPath(ui::IndexPath::of(r, 0));
            ASSERT_TRUE(cell);
            window_->layoutIfNeeded();
            tapView(*cell);
            return;
        }
        FAIL() << "no row for option " << option;
    }
    // A finger on a hint of the panel, when the panel shows.
    void touchHint(const std::shared_ptr<ui::View>& hint) {
        if (hint && !screen_->hintsView()->isHidden()) tapView(*hint);
    }
    int localCoins() const { return VelkoraAgentInternal::instance().velkoraUser()->coins(); }
    bool countdownRuns() const { return screen_->quizTimerView()->isRunning(); }
    double elapsed() const { return screen_->quizTimerView()->diffFromStart(); }
};

// Back under the host's bar during the 0.6 s after an answer: nothing runs against the player while they
// are asked. Cancel goes on with the game; OK after an answer that ended the game still scores it once.
TEST_F(QuizStatesTest, BackDuringTheAnswerDelayHoldsTheGameWhileThePlayerIsAsked) {
    underHostsBar();
    startPlayer();
    const int64_t id = addQuiz(quizJson(question(1, 10, 15, 5) + "," + question(2, 20, 15, 5)));

    open(id);
    answer(0);
    loop().advance(0.1);
    tapBack();
    ASSERT_TRUE(shownPopup());
    loop().advance(0.6);
    EXPECT_EQ(screen_->currentQuestionIndex(), 0) << "the next question came under the question";
    EXPECT_FALSE(countdownRuns()) << "a countdown runs while the player is asked";
    loop().advance(20);
    EXPECT_TRUE(screen_->quizEndView()->isHidden()) << "the game was lost on time while the player was asked";
    ASSERT_TRUE(leavePopup(PopupExit::Cancel));
    loop().advance(0.6);
    EXPECT_EQ(screen_->currentQuestionIndex(), 1);
    EXPECT_TRUE(countdownRuns());
    const double shownFor = elapsed();
    EXPECT_LT(shownFor, 0.15);
    loop().advance(5);
    EXPECT_NEAR(elapsed(), shownFor + 5, 0.06);
    EXPECT_TRUE(screen_->quizEndView()->isHidden());

    // A wrong answer ends the game: leaving during its delay keeps its points, sent once.
    open(id);
    answer(0);
    loop().advance(0.6);
    answer(1);
    loop().advance(0.1);
    tapBack();
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    loop().advance(2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("setScore"), 1u);
    EXPECT_GT(serviceScore(), 0);
    EXPECT_EQ(container_->backs, 1);
}

// Help tapped during an answer's delay does nothing, and the bar's Back works on what comes next.
TEST_F(QuizStatesTest, HelpDuringTheAnswerDelayDoesNothingAndBackStaysLive) {
    underHostsBar();
    startPlayer(100);
    const int64_t id = addQuiz(quizJson(question(1, 10, 15, 5) + "," + question(2, 20, 15, 5)));
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "a right answer" : "a wrong answer");
        const int backs = container_->backs;
        open(id);
        answer(right ? 0 : 1);
        loop().advance(0.1);
        tapHelp();
        EXPECT_TRUE(screen_->hintsView()->isHidden()) << "hints opened for an answered question";
        loop().advance(0.6);
        EXPECT_EQ(screen_->quizEndView()->isHidden(), right);
        EXPECT_TRUE(screen_->hintsView()->isHidden());
        auto back = screen_->navigationItem().leftBarButtonItem();
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEnabled()) << "Back is dead with no panel open";
        tapBack();
        if (right) {
            // Mid-game Back asks; Cancel plays on.
            EXPECT_TRUE(leavePopup(PopupExit::Cancel));
        } else {
            // A finished game leaves at once.
            EXPECT_EQ(container_->backs, backs + 1);
        }
        loop().advance(1);
    }
    EXPECT_EQ(localCoins(), 100);
}

// At the quiz end help opens nothing and charges nothing, whatever the player taps next.
TEST_F(QuizStatesTest, AtTheQuizEndHelpOpensNoHintsAndChargesNothing) {
    underHostsBar();
    startPlayer(100);
    open(addQuiz(quizJson(question(1, 10, 15, 5, 0, 1, "10,20,30,40") + "," + question(2))));
    answer(1);
    loop().advance(0.6);
    ASSERT_FALSE(screen_->quizEndView()->isHidden());
    tapHelp();
    EXPECT_TRUE(screen_->hintsView()->isHidden()) << "the hints opened over the quiz end";
    touchHint(screen_->popularAnswerView());
    tapHelp();
    touchHint(screen_->leaveTwoView());
    ASSERT_TRUE(settle());
    EXPECT_EQ(localCoins(), 100);
    EXPECT_EQ(serviceCoins(), 100);
    EXPECT_EQ(count("updateQuizProduct"), 0u);
    EXPECT_FALSE(screen_->quizEndView()->isHidden());
}

// No hint restarts play behind the quiz end, and a game is scored once.
TEST_F(QuizStatesTest, NoHintRestartsPlayFromTheQuizEndAndAGameScoresOnce) {
    underHostsBar();
    startPlayer(100);
    open(addQuiz(quizJson(question(1, 10, 15, 5) + "," + question(2), question(9))));
    answer(0); // 10 and a bonus of 6 at once
    loop().advance(0.6);
    answer(1);
    loop().advance(0.6);
    ASSERT_FALSE(screen_->quizEndView()->isHidden());
    tapHelp();
    touchHint(screen_->replaceQuestionView());
    loop().advance(16);
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("setScore"), 1u);
    EXPECT_EQ(serviceScore(), 16);
    EXPECT_EQ(screen_->currentScore(), 16);
    EXPECT_EQ(localCoins(), 100);
    EXPECT_EQ(serviceCoins(), 100);
    EXPECT_FALSE(countdownRuns()) << "a countdown runs behind the quiz end";
    EXPECT_EQ(screen_->questionLabel()->text(), "Question number 2?");
}

// While a new game is on its way, the old end panel's options do nothing: no life is bought for the game
// thrown away, no leaderboard covers the new game. The new game then plays from its first question.
TEST_F(QuizStatesTest, ANewGameOnItsWayLeavesTheOldEndPanelInert) {
    startPlayer(100);
    const int64_t id = addQuiz(quizJson(question(1, 10, 15, 5) + "," + question(2, 20, 15, 5)));
    using Q = VelkoraQuizPlayViewController;
    for (const int option : {int(Q::QuizEndUseLife), int(Q::QuizEndLeaderboard), int(Q::QuizEndSuggest),
                             int(Q::QuizEndNewGame), int(Q::QuizEndExit)}) {
        SCOPED_TRACE(option);
        open(id);
        answer(1);
        loop().advance(0.6);
        ASSERT_FALSE(screen_->quizEndView()->isHidden());
        ASSERT_EQ(screen_->quizEndNumberOfRows(), 5);
        loop().advance(1);
        svc.addFault(service::Fault{"getQuiz", service::Fault::Kind::Delay, "", 500, 1.5});
        const size_t fetches = count("getQuiz");
        touchOption(Q::QuizEndNewGame);
        ASSERT_TRUE(screen_->activityIndicator()->isAnimating());
        const int backs = container_->backs;
        touchOption(option);
        // Tapped through the table's own selection too, as a row tap reaches it.
        screen_->quizEndTable()->tapRowAtIndexPath(
            ui::IndexPath::of(option - (screen_->shouldSkipFirstRowAtQuizEnd() ? 1 : 0), 0));
        EXPECT_EQ(nav_->viewControllers().size(), 1u) << "a screen opened over the game on its way";
        EXPECT_FALSE(nav_->presentedViewController());
        EXPECT_EQ(container_->backs, backs);
        waitLoaded();
        svc.clearFaults();
        EXPECT_EQ(count("getQuiz"), fetches + 1);
        EXPECT_TRUE(screen_->quizEndView()->isHidden());
        EXPECT_EQ(screen_->currentQuestionIndex(), 0);
        EXPECT_EQ(screen_->currentScore(), 0);
        EXPECT_TRUE(countdownRuns());
        EXPECT_EQ(localCoins(), 100);
        ASSERT_TRUE(settle());
        EXPECT_EQ(serviceCoins(), 100);
        EXPECT_EQ(count("updateQuizProduct"), 0u);
    }
}

// When the time runs out, the end panel takes the place of the answers; a tap aimed at an answer a moment
// too late chooses none of its options. A moment later the options work.
TEST_F(QuizStatesTest, WhenTheTimeRunsOutALateTapAtAnAnswerChoosesNoEndOption) {
    startPlayer();
    const int64_t id = addQuiz(quizJson(question(1, 10, 10, 5) + "," + question(2) + "," + question(3)));
    open(id);
    window_->layoutIfNeeded();
    std::vector<ui::Point> answersAt;
    for (const auto& slot : screen_->answerButtonsArray())
        answersAt.push_back(slot.button->convertPointToView(slot.button->bounds().center(), nullptr));
    const size_t fetches = count("getQuiz");
    loop().advance(10.0);
    ASSERT_TRUE(screen_->quizEndView()->isHidden());
    loop().advance(0.06);
    ASSERT_FALSE(screen_->quizEndView()->isHidden());
    window_->layoutIfNeeded();
    for (const ui::Point& at : answersAt) {
        ui::TouchDriver(window_).tap(at);
        loop().advance(0.05);
    }
    EXPECT_EQ(nav_->viewControllers().size(), 1u) << "a late tap opened a screen";
    EXPECT_FALSE(nav_->presentedViewController());
    EXPECT_EQ(container_->backs, 0);
    EXPECT_EQ(count("getQuiz"), fetches);
    EXPECT_FALSE(screen_->quizEndView()->isHidden());
    loop().advance(VelkoraQuizPlayViewController::kEndPanelTapGuard);
    touchOption(VelkoraQuizPlayViewController::QuizEndLeaderboard);
    loop().advance(1);
    EXPECT_EQ(nav_->viewControllers().size(), 2u) << "the options stay deaf";
}

// The countdown, and an answer's delay, wait while nobody sees the play screen: a screen pushed or
// presented over it (also over the full screen), or the application in the background. They go on when it is seen again.
TEST_F(QuizStatesTest, TheGameWaitsWhileThePlayScreenIsNotSeen) {
    startPlayer();
    const int64_t id = addQuiz(quizJson(question(1, 10, 15, 5) + "," + question(2, 20, 15, 5)));
    struct Way {
        const char* what;
        std::function<void()> cover, uncover;
    };
    const Way ways[] = {
        {"a screen pushed over it", [this] { nav_->pushViewController(ui::ViewController::create(), true); },
         [this] { nav_->popViewController(true); }},
        {"a screen presented over it", [this] { nav_->presentViewController(ui::ViewController::create(), true); },
         [this] { nav_->dismissViewController(true); }},
        // Over the full screen, the screen below hears of no disappearance, and is no more seen for that.
        {"a screen presented over the full screen",
         [this] {
             auto cover = ui::ViewController::create();
             cover->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
             nav_->presentViewController(cover, true);
         },
         [this] { nav_->dismissViewController(true); }},
        {"the application in the background",
         [] { foundation::NotificationCenter::defaultCenter().post("UIApplicationDidEnterBackgroundNotification"); },
         [] { velkoraApplicationWillEnterForeground(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        open(id);
        loop().advance(2);
        way.cover();
        loop().advance(60);
        EXPECT_TRUE(screen_->quizEndView()->isHidden()) << "the game was lost while nobody saw it";
        EXPECT_NEAR(elapsed(), 2, 0.1);
        way.uncover();
        loop().advance(1);
        EXPECT_TRUE(countdownRuns());
        EXPECT_NEAR(elapsed(), 3, 0.4);

        // Answered just before: the next question comes, and its countdown starts, once it is seen.
        answer(0);
        loop().advance(0.1);
        way.cover();
        loop().advance(60);
        EXPECT_EQ(screen_->currentQuestionIndex(), 0);
        EXPECT_TRUE(screen_->quizEndView()->isHidden());
        way.uncover();
        loop().advance(1.0);
        EXPECT_EQ(screen_->currentQuestionIndex(), 1);
        EXPECT_TRUE(countdownRuns());
        EXPECT_LT(elapsed(), 1.0);
    }
}

// A new game that arrives while a screen covers the play screen waits for the player: its first question
// is not lost on time behind the other screen.
TEST_F(QuizStatesTest, ANewGameArrivingBehindAnotherScreenStartsWhenSeen) {
    startPlayer();
    const int64_t id = addQuiz(quizJson(question(1, 10, 15, 5) + "," + question(2, 20, 15, 5)));
    open(id);
    answer(1);
    loop().advance(1.2);
    svc.addFault(service::Fault{"getQuiz", service::Fault::Kind::Delay, "", 500, 1.5});
    touchOption(VelkoraQuizPlayViewController::QuizEndNewGame);
    // The host shows a screen of its own over the quiz while the game loads.
    nav_->pushViewController(ui::ViewController::create(), false);
    ASSERT_TRUE(waitAdvancing([&] { return screen_->quizEndView()->isHidden(); }, 30));
    svc.clearFaults();
    loop().advance(30);
    EXPECT_TRUE(screen_->quizEndView()->isHidden()) << "the new game was lost before it was seen";
    EXPECT_LT(elapsed(), 0.1);
    nav_->popViewController(false);
    loop().advance(3);
    EXPECT_TRUE(countdownRuns());
    EXPECT_NEAR(elapsed(), 3, 0.1);
}

// "Leave the quiz?" stands in the window; when the host takes the screen away, the question goes with it
// and the host's screen takes its touches again.
TEST_F(QuizStatesTest, TheLeaveQuestionGoesWithTheScreenTheHostTakesAway) {
    startPlayer();
    open(addQuiz(quizJson(question(1) + "," + question(2))));
    auto below = ui::ViewController::create();
    nav_->setViewControllers({below, screen_}, false);
    loop().advance(1);
    tapBack();
    ASSERT_TRUE(shownPopup());
    nav_->popViewController(false);
    loop().advance(1);
    EXPECT_FALSE(shownPopup()) << "the question stayed over the host's screen";
    std::weak_ptr<VelkoraQuizPlayViewController> weak = screen_;
    screen_.reset();
    loop().advance(30);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(count("setScore"), 0u);
}

} // namespace
} // namespace velkora::testing
