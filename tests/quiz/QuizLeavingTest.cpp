// Leaving the quiz play screen by its Back button, tapped as a person taps it: a game under way asks
// before its score is lost; a finished game, whose score is sent, leaves at once.
#include "QuizPlayFixture.h"

namespace velkora::testing {
namespace {

class QuizLeavingTest : public QuizPlayTest {};

TEST_F(QuizLeavingTest, BackAsksBeforeAGameIsLostButLeavesAFinishedGameAtOnce) {
    startPlayer();
    const int64_t id = addQuiz(quizJson(question(1) + "," + question(2)));
    open(id);
    ASSERT_TRUE(screen_->backButton());
    // Mid-game, Back asks first; the popup's Cancel goes on with the game.
    tapView(*screen_->backButton());
    ASSERT_TRUE(screen_->leavePopup()) << "Back mid-game did not ask";
    EXPECT_FALSE(screen_->quizTimerView()->isRunning());
    ASSERT_TRUE(screen_->leavePopup()->cancelButton());
    tapView(*screen_->leavePopup()->cancelButton());
    loop().advance(1);
    EXPECT_TRUE(screen_->quizTimerView()->isRunning());
    EXPECT_EQ(container_->backs, 0);

    // Both answered: the game is over, its score sent; Back leaves without asking.
    answer(0);
    loop().advance(0.6);
    answer(0);
    loop().advance(0.6);
    ASSERT_EQ(screen_->gameOverLabel()->text(), "Congratulations!");
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("setScore"), 1u);
    tapView(*screen_->backButton());
    EXPECT_FALSE(screen_->leavePopup()) << "a finished game asked whether to lose its score";
    EXPECT_EQ(container_->backs, 1);
    ASSERT_TRUE(waitForRequests("reportQuiz", 1));
    EXPECT_EQ(count("reportQuiz"), 1u);
    EXPECT_EQ(count("setScore"), 1u);
}

} // namespace
} // namespace velkora::testing
