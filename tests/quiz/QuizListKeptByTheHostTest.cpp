// The host takes the quiz list away but keeps the screen object (it holds a reference): an answer arriving
// afterwards (an unlock the service refused or the network failed, a list that never came) shows nothing
// over the host's screens, as nobody is there to read it, and the list left no popup behind.
#include "QuizHomeFixture.h"
#include "support/Taps.h"
#include "support/Toasts.h"

namespace velkora::testing {
namespace {

class QuizListKeptByTheHost : public QuizHomeTest {
protected:
    std::shared_ptr<VelkoraQuizProfileViewController> home_;
    // The list pushed on the quiz home by its Play button; its first answer in unless `waitForList` is off.
    std::shared_ptr<VelkoraQuizzesViewController> openList(bool waitForList) {
        home_ = openHome();
        if (!home_) return nullptr;
        auto play = cellAt<VelkoraQuizProfileTableCell>(*home_->quizProfileTable(), 0);
        if (!play || !play->playGameButton()) return nullptr;
        tapView(*play->playGameButton());
        loop().advance(1);
        auto list = top<VelkoraQuizzesViewController>();
        if (list && waitForList) settleScreen();
        return list;
    }
    // Unlock one quiz from the locked row's popup, as the person does.
    void unlockNightSky(VelkoraQuizzesViewController& list) {
        int row = -1;
        for (size_t i = 0; i < list.quizzes().size(); ++i)
            if (list.quizzes()[i]->name() == "Night Sky") row = static_cast<int>(i);
        ASSERT_GE(row, 0);
        auto cell = cellAt<VelkoraQuizCell>(*list.quizzesTable(), row);
        ASSERT_TRUE(cell && cell->actionButton());
        ASSERT_NO_FATAL_FAILURE(tapView(*cell->actionButton()));
        loop().advance(0.5);
        auto popup = popupShowing<VelkoraQuizBuyQuizPopupView>();
        ASSERT_TRUE(popup && popup->cancelButton()) << "no unlock popup";
        ASSERT_NO_FATAL_FAILURE(tapView(*popup->cancelButton())); // the single quiz's price
        loop().advance(0.2);
    }
};

} // namespace

TEST_F(QuizListKeptByTheHost, ALateAnswerShowsNothingOverTheHostsScreens) {
    struct Case {
        const char* name;
        service::Fault fault;
        bool unlocks;      // the person unlocks a quiz before the host takes the list away
        bool spentElsewhere;
    } cases[] = {
        {"an unlock the network failed", {"updateQuizProduct", service::Fault::Kind::Drop, "", 500, 0, -1}, true, false},
        {"an unlock the service refused, late", {"updateQuizProduct", service::Fault::Kind::Delay, "", 200, 600, 1}, true,
         true},
        {"a list that never came", {"getQuizzes", service::Fault::Kind::Drop, "", 500, 0, -1}, false, false},
    };
    startDemo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCoins(120);
        if (!c.unlocks) svc.addFault(c.fault);
        auto list = openList(c.unlocks);
        ASSERT_TRUE(list);
        if (c.unlocks) {
            if (c.spentElsewhere) svc.setUserCoins(kDemo, userId_, 20); // the kit still counts 120
            svc.addFault(c.fault);
            ASSERT_NO_FATAL_FAILURE(unlockNightSky(*list));
        }
        // The host goes back to its own screen, and keeps the list.
        nav_->popToRootViewController(false);
        loop().advance(0.2);
        ASSERT_FALSE(list->view()->window());
        svc.releaseDelays();
        // A minute of the clock, each second given the time to hear what is on its way (a request the
        // service holds or drops is not waited for past it).
        std::string shown;
        for (int i = 0; i < 60 && shown.empty(); ++i) {
            loop().runUntil([] { return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty(); },
                            0.2);
            loop().advance(1);
            shown = toastShowing();
        }
        EXPECT_EQ(shown, "") << "a notice of the list shows over the host's screen";
        EXPECT_FALSE(popupShowing<VelkoraQuizBuyQuizPopupView>());
        EXPECT_EQ(nav_->viewControllers().size(), 1u) << "the host's stack changed";
        EXPECT_EQ(serviceCoins(), c.spentElsewhere ? 20 : 120);
        svc.clearFaults();
        settleScreen();
        list.reset();
        home_.reset();
        loop().advance(5);
    }
}

} // namespace velkora::testing
