// A quiz played in the sidebar's own stack: its countdown waits while the host's view covers it, and goes
// on when the sidebar shows it again.
#include "SidebarFixture.h"
#include "quiz/VelkoraQuizPlayScreens.h"
#include "quiz/VelkoraQuizPlayViewController.h"
#include "support/QuizQuestions.h"

namespace velkora::testing {
namespace {

TEST_F(SidebarFixture, TheQuizCountdownWaitsWhileTheHostCoversTheSidebarsQuiz) {
    install();
    registerQuizPlayScreens();
    const int64_t id = svc.addQuiz(kApp, "{\"name\":\"Sidebar quiz\",\"questions\":[" + timedQuizQuestion(1) + "," +
                                             timedQuizQuestion(2) + "],\"reserves\":[]}");
    auto made = VelkoraScreenRegistry::instance().makeScreen(
        "quiz", foundation::Value(foundation::Dictionary{
                    {VelkoraScreenArguments::kOpenedAs, foundation::Value(VelkoraScreenArguments::kOpenedFromSidebar)},
                    {VelkoraScreenArguments::kObject1, foundation::Value(id)}}));
    auto quiz = std::dynamic_pointer_cast<VelkoraQuizPlayViewController>(made);
    ASSERT_TRUE(quiz);
    quiz->setFeatureTabDelegate(std::static_pointer_cast<VelkoraGeneralFeatureViewControllerDelegate>(sidebar));
    sidebar->openFeatureScreenWithGestureAnimation(quiz, false);
    ASSERT_TRUE(waitFor([&] { return quiz->quiz() != nullptr; }));
    loop().advance(2);
    auto& countdown = *quiz->quizTimerView();
    ASSERT_TRUE(countdown.isRunning()) << "a quiz opened from the sidebar did not start its countdown";

    // The host takes its window back; the quiz stays on the kit's stack, behind the host's view.
    Velkora::closeSidebar();
    loop().advance(1);
    ASSERT_EQ(hostOffset(), 0);
    const double before = countdown.diffFromStart();
    loop().advance(60);
    EXPECT_TRUE(quiz->quizEndView()->isHidden()) << "the game was lost behind the host's view";
    EXPECT_NEAR(countdown.diffFromStart(), before, 0.06);

    // The sidebar shows the quiz again: the time runs on from where it stood.
    Velkora::openSidebar();
    loop().advance(1);
    EXPECT_NE(hostOffset(), 0);
    EXPECT_TRUE(countdown.isRunning());
    loop().advance(2);
    EXPECT_GT(countdown.diffFromStart(), before + 1.5);
    EXPECT_LT(countdown.diffFromStart(), before + 4);
}

} // namespace
} // namespace velkora::testing
