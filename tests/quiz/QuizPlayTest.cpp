// The quiz play screen's game against velkora-service: questions, answers, the countdown, scoring, the
// ends of a game, leaving, and quizzes that cannot be played.
#include <dlfcn.h>

#include "QuizPlayFixture.h"
#include "data/VelkoraUserInfo.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "quiz/VelkoraQuizScoreViews.h"
#include "shell/VelkoraSidebarClasses.h"
#include "support/TabletListColumn.h"
#include "velkora/VelkoraAds.h"
#include "velkora/VelkoraHost.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// The sounds the audio module played so far.
uint64_t soundsPlayed() {
    using Count = uint64_t (*)();
    auto count = reinterpret_cast<Count>(
        VelkoraDynamicFrameworkLoader::loadSymbol("VelkoraAudioToolboxPlayedCount", "AudioToolbox"));
    return count ? count() : 0;
}

// The button shows that image of the bundle as its background (a stretchable copy of it).
bool hasBackground(const VelkoraResizeableButton& b, const char* image) {
    auto shown = b.backgroundImageForState(ui::ControlStateNormal);
    auto wanted = ui::Image::named(image);
    if (!shown || !wanted || shown->pixelWidth() != wanted->pixelWidth()) return false;
    const int x = wanted->pixelWidth() / 2, y = wanted->pixelHeight() / 2;
    return shown->pixelAt(x, y) == wanted->pixelAt(x, y);
}

// On a tablet the ladder's pills and the answers share one pair of edges as the person sees the screen,
// however it is held, and the steps' bars run on from pill to pill with no gap.
void expectLadderOnTheAnswersEdges(const VelkoraQuizPlayViewController& screen) {
    const ui::View* root = screen.viewIfLoaded().get();
    ASSERT_TRUE(root);
    auto shownRect = [root](const ui::View& v) { return v.convertRectToView(v.bounds(), root); };
    const ui::Rect answer = shownRect(*screen.answerButtonsArray()[0].button);
    std::vector<std::shared_ptr<VelkoraQuizScrollScoreView>> steps;
    for (const auto& v : screen.scoresScrollView()->subviews())
        if (auto step = std::dynamic_pointer_cast<VelkoraQuizScrollScoreView>(v)) steps.push_back(step);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_NEAR(shownRect(*steps.front()->scoreLabel()).minX(), answer.minX(), 1) << "the ladder starts off the answers' edge";
    EXPECT_NEAR(shownRect(*steps.back()->scoreLabel()).maxX(), answer.maxX(), 1) << "the ladder ends short of the answers' edge";
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        const ui::Rect right = shownRect(*steps[i]->rightBarView());
        const ui::Rect left = shownRect(*steps[i + 1]->leftBarView());
        EXPECT_NEAR(right.maxX(), left.minX(), 1) << "a gap in the ladder after step " << i;
        EXPECT_NEAR(right.minX(), shownRect(*steps[i]->scoreLabel()).midX(), 1);
        EXPECT_NEAR(left.maxX(), shownRect(*steps[i + 1]->scoreLabel()).midX(), 1);
    }
}

} // namespace

TEST_F(QuizPlayTest, AGameShowsEachQuestionAndMovesOnAfterACorrectAnswer) {
    startPlayer();
    auto& agent = VelkoraAgentInternal::instance();
    agent.disablePopInAds(false);
    const bool adsBefore = agent.isPopInAdsEnabled();
    EXPECT_TRUE(adsBefore);
    const int64_t id = addQuiz(quizJson(question(1, 10) + "," + question(2, 20, 15, 5, 1) + "," + question(3, 30)));
    auto nav = openAsHostFeature(id);
    ASSERT_TRUE(screen_);
    EXPECT_EQ(screen_->titleText(), "Quiz");
    ASSERT_TRUE(screen_->quiz());
    EXPECT_TRUE(agent.arePopInAdsHeld());
    EXPECT_EQ(loggedEvents().back(), "quiz;start;" + std::to_string(id));

    EXPECT_EQ(screen_->questionLabel()->text(), "Question number 1?");
    EXPECT_EQ(shownAnswers(), (std::vector<std::string>{"Answer 1A", "Answer 1B", "Answer 1C", "Answer 1D"}));
    EXPECT_EQ(screen_->questionScoreLabel()->text(), "10");
    EXPECT_EQ(screen_->scoreNumberLabel()->text(), "0");
    EXPECT_FALSE(screen_->timerContainerView()->isHidden());
    EXPECT_TRUE(screen_->quizTimerView()->isRunning());
    EXPECT_EQ(screen_->scoresScrollView()->subviews().size(), 3u);

    loop().advance(8); // past the bonus window of 7 s
    answer(0);
    EXPECT_TRUE(hasBackground(*screen_->answerButtonsArray()[0].button, VelkoraQuizPlayViewController::kCorrectImage));
    EXPECT_FALSE(screen_->view()->isUserInteractionEnabled());
    loop().advance(0.59);
    EXPECT_EQ(screen_->currentQuestionIndex(), 0);
    loop().advance(0.02);
    EXPECT_EQ(screen_->currentQuestionIndex(), 1);
    EXPECT_EQ(screen_->questionLabel()->text(), "Question number 2?");
    EXPECT_EQ(screen_->scoreNumberLabel()->text(), "10");
    EXPECT_TRUE(screen_->view()->isUserInteractionEnabled());
    // Every shown button starts from the interface file's background again.
    EXPECT_FALSE(hasBackground(*screen_->answerButtonsArray()[0].button, VelkoraQuizPlayViewController::kCorrectImage));

    // Leaving through the confirmation gives the pop-in ads back and reports the game once.
    tapBack();
    ASSERT_TRUE(screen_->leavePopup());
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    EXPECT_FALSE(agent.arePopInAdsHeld());
    EXPECT_EQ(agent.isPopInAdsEnabled(), adsBefore);
    ASSERT_TRUE(waitForRequests("reportQuiz", 1));
    EXPECT_EQ(param(svc.requestsFor("reportQuiz")[0], "report"), "1,10");
    EXPECT_EQ(count("setScore"), 0u);
    // The start reaches the service with the next poll.
    EXPECT_TRUE(waitAdvancing(
        [&] {
            for (const auto& e : svc.events(kDemo))
                if (e.find("quiz;start;" + std::to_string(id)) != std::string::npos) return true;
            return false;
        },
        40));
}

// The game holds pop-in ads back while it is on show, and only that: the host taking the game away gives
// them back, and the host's own switch, set during the game, is what stays after the game's Back.
TEST_F(QuizPlayTest, TheGameHoldsPopInAdsWithoutTouchingTheHostsSwitch) {
    startPlayer();
    auto& agent = VelkoraAgentInternal::instance();
    const int64_t id = addQuiz(quizJson(question(1, 10) + "," + question(2, 20)));
    for (const bool hostPops : {true, false}) {
        SCOPED_TRACE(hostPops ? "the host pops the game" : "the host switches ads off, then Back");
        VelkoraAds::disablePopInAds(false);
        auto nav = openAsHostFeature(id);
        ASSERT_TRUE(screen_);
        ASSERT_TRUE(screen_->quiz());
        EXPECT_TRUE(agent.arePopInAdsHeld());
        if (hostPops) {
            nav->popToRootViewController(false);
            screen_.reset();
            loop().advance(1);
            settle();
            EXPECT_FALSE(agent.arePopInAdsHeld()) << "the game taken away still holds the ads back";
            EXPECT_TRUE(VelkoraAds::isPopInAdsEnabled());
        } else {
            VelkoraAds::disablePopInAds(true);
            tapBack();
            ASSERT_TRUE(screen_->leavePopup());
            ASSERT_TRUE(leavePopup(PopupExit::Ok));
            loop().advance(1);
            screen_.reset();
            settle();
            EXPECT_FALSE(agent.arePopInAdsHeld());
            EXPECT_FALSE(VelkoraAds::isPopInAdsEnabled()) << "the game's Back switched the host's ads back on";
        }
    }
}
TEST_F(QuizPlayTest, QuestionLooksLikeItsPictureOnPhoneAndTablet) {
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet) {
            screen_.reset();
            becomeTablet();
        } else {
            startPlayer();
        }
        auto quiz = open(3); // the seeded quiz whose answers carry picks
        ASSERT_TRUE(quiz && quiz->quiz());
        loop().advance(3.0);
        window_->layoutIfNeeded();
        if (tablet) {
            // The game stands in the tablet's column drawn larger than a phone's, in the middle, and as large
            // as lets its last answer show whole above the screen's bottom.
            const ui::View& column = drawnColumnOf(*screen_->questionLabel());
            EXPECT_GT(column.transform().a, 1.15);
            EXPECT_NEAR(column.convertRectToView(column.bounds(), nullptr).midX(), 384, 1);
            for (const auto& slot : screen_->answerButtonsArray()) {
                const ui::Rect shown = slot.button->convertRectToView(slot.button->bounds(), nullptr);
                EXPECT_LE(shown.maxY(), 1024);
                EXPECT_NEAR(shown.midX(), 384, 1);
            }
            // The score, the ladder's first pill and the answers start on one edge, and help ends where the
            // answers end, whatever the scale the column is drawn at.
            auto shownRect = [](const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); };
            const ui::Rect answer = shownRect(*screen_->answerButtonsArray()[0].button);
            std::shared_ptr<VelkoraQuizScrollScoreView> first;
            for (const auto& v : screen_->scoresScrollView()->subviews())
                if (!first) first = std::dynamic_pointer_cast<VelkoraQuizScrollScoreView>(v);
            ASSERT_TRUE(first);
            EXPECT_NEAR(shownRect(*first->scoreLabel()).minX(), answer.minX(), 1) << "the ladder starts off the answers' edge";
            EXPECT_NEAR(shownRect(*screen_->scoreTitleLabel()).minX(), answer.minX(), 1) << "the score starts off it";
            EXPECT_NEAR(shownRect(*screen_->scoreNumberLabel()).minX(), answer.minX(), 1);
            EXPECT_NEAR(shownRect(*screen_->helpButton()).maxX(), answer.maxX(), 1) << "help ends off the answers' edge";
            EXPECT_NEAR(shownRect(*screen_->helpButton()->imageView()).maxX(), answer.maxX(), 1)
                << "help's tile ends off the answers' edge";
            // The ladder's strip stands on the answers' edges, its outer pills on its own.
            const ui::Rect strip = shownRect(*screen_->scoresScrollView());
            EXPECT_NEAR(answer.minX() - strip.minX(), strip.maxX() - answer.maxX(), 1);
            EXPECT_LT(answer.minX() - strip.minX(), 24);
            EXPECT_NEAR(strip.minX(), answer.minX(), 1) << "the ladder's strip stands off the answers' edge";
            EXPECT_NEAR(strip.maxX(), answer.maxX(), 1);
            // The question's points start on the same edge.
            EXPECT_NEAR(shownRect(*screen_->questionScoreLabel()).minX(), answer.minX(), 1);
            expectLadderOnTheAnswersEdges(*screen_);
        }
        expectLooksLike(tablet ? "QuizQuestionTablet" : "QuizQuestionPhone");
    }
}

// On a tablet on its side the game's column is shorter than its content at its own size: the column is
// drawn smaller, so the question and every answer still show whole on the screen, whether the device was
// turned either way during the game or the screen was wide from the start.
TEST_F(QuizPlayTest, OnATabletOnItsSideEveryAnswerShowsWhole) {
    struct Case {
        const char* name;
        std::optional<VelkoraOrientation> turn; // none: a screen wide from the start
    };
    const Case cases[] = {
        {"turned left", VelkoraOrientation::LandscapeLeft},
        {"turned right", VelkoraOrientation::LandscapeRight},
        {"wide from the start", std::nullopt},
    };
    startPlayer(60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen_.reset();
        becomeTablet();
        if (!c.turn) ui::Screen::main().setBounds({0, 0, 1024, 768});
        auto quiz = open(3);
        ASSERT_TRUE(quiz && quiz->quiz());
        loop().advance(3.0);
        window_->layoutIfNeeded();
        if (c.turn) {
            VelkoraDevice::setOrientation(*c.turn);
            nav_->view()->setTransform(
                ui::AffineTransform::rotation(rotationForStatusBarOrientation(static_cast<int>(*c.turn))));
            nav_->view()->setFrame(ui::Screen::main().bounds());
            window_->layoutIfNeeded();
            loop().advance(0.5);
            window_->layoutIfNeeded();
        }
        auto root = screen_->view();
        const ui::Rect screen = root->bounds();
        ASSERT_GT(screen.width(), screen.height()) << "on its side";
        const auto whole = [&](const ui::View& v) {
            const ui::Rect r = v.convertRectToView(v.bounds(), root.get());
            return r.minX() >= screen.minX() - 0.5 && r.maxX() <= screen.maxX() + 0.5 &&
                   r.minY() >= screen.minY() - 0.5 && r.maxY() <= screen.maxY() + 0.5;
        };
        EXPECT_TRUE(whole(*screen_->questionLabel()));
        int answers = 0;
        for (const auto& slot : screen_->answerButtonsArray()) {
            if (slot.button->isHidden()) continue;
            ++answers;
            EXPECT_TRUE(whole(*slot.button)) << "answer " << answers << " runs off the screen";
        }
        EXPECT_EQ(answers, 4);
        // The column drawn smaller on its side takes the ladder with it: still over the answers' band.
        expectLadderOnTheAnswersEdges(*screen_);
        if (c.turn) {
            VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
            nav_->view()->setTransform(ui::AffineTransform::identity());
            nav_->view()->setFrame(ui::Screen::main().bounds());
        }
        ui::Screen::main().setBounds({0, 0, 768, 1024});
    }
}

TEST_F(QuizPlayTest, AWrongAnswerEndsTheGameAndScoresOnTheQuizLeaderboard) {
    startPlayer();
    const int before = serviceScore();
    const uint64_t sounds = soundsPlayed();
    const int64_t id = addQuiz(quizJson(question(1, 10, 20, 10) + "," + question(2, 20, 15, 5, 2)));
    open(id);
    loop().advance(3.2);
    answer(0); // correct after 3.2 s: 10 points and a bonus of trunc(10 × 0.68 + 1) = 7
    EXPECT_EQ(screen_->currentScore(), 17);
    EXPECT_EQ(soundsPlayed(), sounds + 1);
    loop().advance(0.6);
    answer(1); // wrong: the chosen red, the correct one green
    EXPECT_TRUE(hasBackground(*screen_->answerButtonsArray()[1].button, VelkoraQuizPlayViewController::kWrongImage));
    EXPECT_TRUE(hasBackground(*screen_->answerButtonsArray()[2].button, VelkoraQuizPlayViewController::kCorrectImage));
    EXPECT_TRUE(screen_->quizEndView()->isHidden());
    loop().advance(0.6);
    EXPECT_FALSE(screen_->quizEndView()->isHidden());
    EXPECT_EQ(screen_->gameOverLabel()->text(), "Game over");
    EXPECT_EQ(screen_->pointsReachedLabel()->text(), "17 points");
    EXPECT_EQ(loggedEvents().back(), "quiz;end;" + std::to_string(id));
    ASSERT_TRUE(waitForRequests("setScore", 1));
    EXPECT_EQ(param(svc.requestsFor("setScore")[0], "level"), "quiz_" + std::to_string(id));
    EXPECT_EQ(param(svc.requestsFor("setScore")[0], "score"), "17");
    EXPECT_EQ(serviceScore(), before + 17);
    EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->score(), before + 17);
    EXPECT_EQ(screen_->reportArray(), (std::vector<std::string>{"1,10", "2,21"}));
}

TEST_F(QuizPlayTest, AllAnsweredIsCongratulationsAndNoPointsSendNoScore) {
    startPlayer();
    // Muted: no sound plays.
    VelkoraAgentInternal::instance().getUserInfo()->setPlayQuizOnMute(true);
    const uint64_t sounds = soundsPlayed();
    const int64_t id = addQuiz(quizJson(question(1, 0, 0, 0)));
    open(id);
    EXPECT_TRUE(screen_->timerContainerView()->isHidden()); // untimed
    answer(0);
    loop().advance(0.6);
    EXPECT_EQ(screen_->gameOverLabel()->text(), "Congratulations!");
    EXPECT_EQ(screen_->currentQuestionIndex(), 1);
    EXPECT_EQ(soundsPlayed(), sounds);
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("setScore"), 0u);
}

TEST_F(QuizPlayTest, LeavingMidGameReportsOnceAndTheHitsMove) {
    startPlayer();
    const int64_t id = addQuiz(quizJson(question(1) + "," + question(2)));
    open(id);
    answer(0);
    loop().advance(0.6);
    tapApp();
    EXPECT_FALSE(screen_->quizTimerView()->isRunning()); // paused while asked
    ASSERT_TRUE(leavePopup(PopupExit::Cancel));
    EXPECT_TRUE(screen_->quizTimerView()->isRunning());
    tapBack();
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    EXPECT_EQ(container_->backs, 1);
    ASSERT_TRUE(waitForRequests("reportQuiz", 1));
    auto caller = std::make_shared<Caller>();
    VelkoraServerApi::getQuiz(Caller::of(caller), static_cast<int32_t>(id));
    ASSERT_TRUE(waitFor([&] { return !caller->answers.empty(); }));
    auto quiz = caller->answers[0].asObject<VelkoraQuiz>();
    EXPECT_EQ(quiz->questions()[0]->answers()[0]->hits(), 100);
    EXPECT_EQ(count("reportQuiz"), 1u);
    EXPECT_EQ(count("setScore"), 0u);
}

TEST_F(QuizPlayTest, AContinuedGameThatSentNoScoreSendsANewOneAndLeavesEarlierGamesAlone) {
    startPlayer();
    // Untimed, so no bonus blurs the points.
    const int64_t id = addQuiz(quizJson(question(1, 10, 0) + "," + question(2, 20, 0) + "," + question(3, 30, 0)));
    open(id);
    answer(0);
    loop().advance(0.6);
    answer(1); // an earlier game ends with 10 points, its score sent
    loop().advance(0.6);
    ASSERT_TRUE(waitForRequests("setScore", 1));
    const std::string earlier = std::to_string(agent().lastSetScoreId());
    // A new game ends at 0 points (no score), then goes on with a life, as the end panel does.
    screen_->getQuiz();
    waitLoaded();
    answer(1);
    loop().advance(0.6);
    screen_->setScoreBeforeContinueQuiz(screen_->currentScore());
    screen_->setInContinueQuizMode(true);
    screen_->nextQuestion();
    answer(0);
    loop().advance(0.6);
    answer(1);
    loop().advance(0.6);
    ASSERT_TRUE(waitForRequests("setScore", 2));
    const auto second = svc.requestsFor("setScore")[1];
    EXPECT_EQ(param(second, "scoreId"), "<absent>"); // a score of its own, not an update of the earlier game's
    EXPECT_EQ(param(second, "score"), "20");
    EXPECT_EQ(svc.selectRows("SELECT score FROM scores WHERE id = ?", {earlier}),
              (std::vector<std::vector<std::string>>{{"10"}}));
    EXPECT_EQ(serviceScore(), 30);
}

TEST_F(QuizPlayTest, ANewGameWhoseQuizHasNotComeIsNotReportedTwiceOnLeaving) {
    startPlayer();
    const int64_t id = addQuiz(quizJson(question(1) + "," + question(2)));
    open(id);
    answer(1);
    loop().advance(0.6);
    // The end panel's new game reports, then fetches again; the player leaves before the quiz comes.
    svc.addFault(service::Fault{"getQuiz", service::Fault::Kind::Delay, "", 500, 2.0});
    screen_->reportQuiz();
    screen_->getQuiz();
    // The finished game's panel shows until the new quiz comes and its score is sent: Back leaves unasked.
    tapBack();
    EXPECT_FALSE(screen_->leavePopup()) << "leaving a finished game asked whether to lose its score";
    EXPECT_EQ(container_->backs, 1);
    ASSERT_TRUE(waitForRequests("reportQuiz", 1));
    EXPECT_EQ(count("reportQuiz"), 1u);
}

TEST_F(QuizPlayTest, TimingOfAnswersAgainstTheLimit) {
    startPlayer();
    struct Case {
        const char* what;
        double at;     // seconds on the clock before the answer
        bool jump;     // the clock jumps there without ticks, as after the background
        bool scores;   // the answer counts
        int32_t score; // points after it
    } cases[] = {
        {"just inside the limit", 14.99, false, true, 10},
        {"after the limit, before the tick", 15.01, false, false, 0},
        {"after a 3 s absence inside the window", 3.0, true, true, 10 + 4}, // trunc(5 × 0.6 + 1)
        {"back after the limit, before any tick", 16.0, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t id = addQuiz(quizJson(question(1, 10, 15, 5) + "," + question(2)));
        open(id);
        auto& clock = loop().useTestClock(loop().now());
        if (c.jump)
            clock.set(loop().now() + c.at);
        else
            loop().advance(c.at);
        answer(0);
        EXPECT_EQ(screen_->reportArray().size(), c.scores ? 1u : 0u);
        EXPECT_EQ(screen_->currentScore(), c.score);
        EXPECT_EQ(screen_->quizEndView()->isHidden(), c.scores); // a late answer ends the game at once
        loop().advance(1);
    }
}

TEST_F(QuizPlayTest, TheCountdownExpiresAtTheFirstTickPastTheLimitAndWaitsWhileAsked) {
    startPlayer();
    const int64_t id = addQuiz(quizJson(question(1, 10, 15, 5) + "," + question(2)));
    open(id);
    // A minute in the hints panel and another in the leave confirmation cost no time.
    loop().advance(2);
    screen_->helpClicked(nullptr);
    loop().advance(60);
    screen_->quizHintsCloseClicked(nullptr);
    tapBack();
    loop().advance(60);
    ASSERT_TRUE(leavePopup(PopupExit::Cancel));
    EXPECT_NEAR(screen_->quizTimerView()->diffFromStart(), 2.0, 0.06);
    EXPECT_TRUE(screen_->quizEndView()->isHidden());
    loop().advance(13.0);
    EXPECT_TRUE(screen_->quizEndView()->isHidden());
    loop().advance(0.051);
    EXPECT_FALSE(screen_->quizEndView()->isHidden());
    EXPECT_TRUE(screen_->reportArray().empty());
    EXPECT_EQ(screen_->gameOverLabel()->text(), "Game over");
}

// "Leave the quiz?" left by anything but its OK keeps the player in the game: the countdown goes on from
// where it stood, and an app button's question leaves nothing behind for a later Back.
TEST_F(QuizPlayTest, TheLeaveQuestionLeftWithoutOkResumesTheCountdownAndForgetsTheAppButton) {
    startPlayer();
    const int64_t id = addQuiz(quizJson(question(1, 10, 15, 5) + "," + question(2)));
    const struct {
        bool fromAppButton;
        PopupExit exit;
    } cases[] = {
        {false, PopupExit::Cancel}, {false, PopupExit::TapOutside}, {false, PopupExit::Rotation},
        {true, PopupExit::Cancel},  {true, PopupExit::TapOutside},  {true, PopupExit::Rotation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fromAppButton ? "app button, " : "Back, ") + popupExitName(c.exit));
        open(id);
        loop().advance(2);
        c.fromAppButton ? tapApp() : tapBack();
        ASSERT_TRUE(shownPopup());
        EXPECT_TRUE(screen_->quizTimerView()->isPaused());
        loop().advance(30); // thinking it over costs no time
        ASSERT_TRUE(leavePopup(c.exit));
        EXPECT_FALSE(shownPopup());
        EXPECT_TRUE(screen_->quizTimerView()->isRunning());
        EXPECT_FALSE(screen_->quizTimerView()->isPaused());
        EXPECT_NEAR(screen_->quizTimerView()->diffFromStart(), 2.0, 0.06);
        loop().advance(1);
        EXPECT_NEAR(screen_->quizTimerView()->diffFromStart(), 3.0, 0.06) << "the time runs again";
        // A later Back and its OK leave the quiz only, not the kit.
        const int backs = container_->backs, closes = container_->closes;
        tapBack();
        ASSERT_TRUE(leavePopup(PopupExit::Ok));
        EXPECT_EQ(container_->backs, backs + 1);
        EXPECT_EQ(container_->closes, closes);
    }
}

// With the kit's top panel hidden, Back is the navigation bar's; it waits while the hints are open, and the
// countdown the hints paused stays paused until they close.
TEST_F(QuizPlayTest, TheNavigationBarsBackWaitsForTheHintsToClose) {
    struct HiddenPanel : HostContainer {
        bool isTopPanelHidden() override { return true; }
    };
    container_ = std::make_shared<HiddenPanel>();
    startPlayer();
    open(addQuiz(quizJson(question(1, 10, 15, 5) + "," + question(2))));
    auto back = screen_->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(back);
    loop().advance(2);
    screen_->helpButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_FALSE(screen_->hintsView()->isHidden());
    EXPECT_FALSE(back->tap());
    EXPECT_FALSE(shownPopup());
    screen_->quizHintsCloseClicked(nullptr);
    ASSERT_TRUE(screen_->hintsView()->isHidden());
    EXPECT_TRUE(back->tap());
    ASSERT_TRUE(shownPopup());
    EXPECT_TRUE(screen_->quizTimerView()->isPaused());
    ASSERT_TRUE(leavePopup(PopupExit::Cancel));
    EXPECT_TRUE(screen_->quizTimerView()->isRunning());
    EXPECT_NEAR(screen_->quizTimerView()->diffFromStart(), 2.0, 0.06);
}

TEST_F(QuizPlayTest, QuizzesThatCannotBePlayedEndInAMessageAndAClearExit) {
    startPlayer();
    // The message has only its OK, which leaves; a tap outside or a rotation leaves too, or the player
    // would sit on an empty screen.
    struct Case {
        const char* what;
        int64_t quizId;
        std::optional<service::Fault> fault;
        PopupExit exit;
    } cases[] = {
        {"unknown id", 987654, std::nullopt, PopupExit::Ok},
        {"error reply", 1, service::Fault{"getQuiz", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR"},
         PopupExit::TapOutside},
        {"dropped connection", 1, service::Fault{"getQuiz", service::Fault::Kind::Drop, "", 500, 0, -1},
         PopupExit::Rotation},
        {"a reply without a quiz", 1, service::Fault{"getQuiz", service::Fault::Kind::Answer, "{}"}, PopupExit::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        svc.clearFaults();
        if (c.fault) svc.addFault(*c.fault);
        const int backs = container_->backs;
        open(c.quizId);
        ASSERT_TRUE(waitAdvancing([&] { return screen_->loadFailedPopup() != nullptr; }, 120));
        EXPECT_FALSE(screen_->activityIndicator()->isAnimating());
        EXPECT_EQ(screen_->loadFailedPopup()->titleLabel()->text(), "Quiz not available");
        ASSERT_TRUE(leavePopup(c.exit)) << popupExitName(c.exit);
        EXPECT_EQ(container_->backs, backs + 1) << popupExitName(c.exit);
    }
    svc.clearFaults();
}

TEST_F(QuizPlayTest, ALockedQuizOpenedByItsIdIsGameOver) {
    startPlayer();
    open(2); // the seeded locked quiz: no questions for this player
    EXPECT_FALSE(screen_->quizEndView()->isHidden());
    EXPECT_EQ(screen_->gameOverLabel()->text(), "Game over");
}

TEST_F(QuizPlayTest, OddQuestionsShowAtMostFourAnswersEmptyTextsAndPlayUntimedWhenTheLimitIsNegative) {
    startPlayer();
    const int64_t id = addQuiz(R"({"name":"Odd","questions":[{"id":1,"question":null,"score":5,"timeLimit":-3,
        "timeBonus":4,"answers":[{"id":1,"answer":"a","correct":true},{"id":2,"answer":null},{"id":3,"answer":"c"},
        {"id":4,"answer":"d"},{"id":5,"answer":"e"}]},)" +
                               question(2) + "]}");
    open(id);
    EXPECT_EQ(screen_->questionLabel()->text(), "");
    EXPECT_EQ(shownAnswers(), (std::vector<std::string>{"a", "", "c", "d"}));
    EXPECT_TRUE(screen_->timerContainerView()->isHidden());
    EXPECT_FALSE(screen_->quizTimerView()->isRunning());
    loop().advance(100);
    EXPECT_TRUE(screen_->quizEndView()->isHidden());
    answer(0);
    EXPECT_EQ(screen_->currentScore(), 5); // no bonus without a limit
}

TEST_F(QuizPlayTest, AScreenThatLeftScoresNothing) {
    startPlayer();
    const int64_t id = addQuiz(quizJson(question(1, 10) + "," + question(2)));
    open(id);
    // The screen sits above another on the host's stack, and is popped from it.
    auto below = ui::ViewController::create();
    nav_->setViewControllers({below, screen_}, false);
    answer(0);
    loop().advance(0.6);
    answer(1); // wrong: the end panel, and its score, would come 0.6 s later
    nav_->popViewController(false);
    std::weak_ptr<VelkoraQuizPlayViewController> weak = screen_;
    screen_.reset();
    loop().advance(30);
    EXPECT_TRUE(weak.expired());
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("setScore"), 0u);
}
