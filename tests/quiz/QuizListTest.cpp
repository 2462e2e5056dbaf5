// The quiz list against the demo application's quizzes: playing an open quiz, the unlock popup with its
// costs and the buttons the user's coins do not cover, unlocking one quiz or all of them on the
// service, and what the list does when the service refuses, fails or does not answer. A list of one quiz
// steps aside.
#include "QuizHomeFixture.h"
#include "TabletColumn.h"
#include "platform/ui/TextLayout.h"
#include "support/TabletListColumn.h"

namespace velkora::testing {

namespace {

class QuizList : public QuizHomeTest {
protected:
    // The list pushed on the quiz home, its first answer in.
    // The demo's quizzes listed for an account with these coins on the service.
    std::shared_ptr<VelkoraQuizzesViewController> openListWithCoins(int64_t coins) {
        startDemo();
        setCoins(coins);
        return openList();
    }
    std::shared_ptr<VelkoraQuizzesViewController> openList() {
        auto home = openHome();
        if (!home) return nullptr;
        auto play = cellAt<VelkoraQuizProfileTableCell>(*home->quizProfileTable(), 0);
        if (!play) return nullptr;
        tap(play->playGameButton());
        loop().advance(1);
        auto list = top<VelkoraQuizzesViewController>();
        if (!list) return nullptr;
        settleScreen();
        return list;
    }
    int rowOf(const VelkoraQuizzesViewController& list, const std::string& name) {
        for (size_t i = 0; i < list.quizzes().size(); ++i)
            if (list.quizzes()[i]->name() == name) return static_cast<int>(i);
        return -1;
    }
    std::shared_ptr<VelkoraQuizCell> cellOf(VelkoraQuizzesViewController& list, const std::string& name) {
        return cellAt<VelkoraQuizCell>(*list.quizzesTable(), rowOf(list, name));
    }
    std::string actionTitle(VelkoraQuizzesViewController& list, const std::string& name) {
        auto cell = cellOf(list, name);
        return cell ? cell->actionButton()->titleForState(ui::ControlStateNormal).value_or("") : "<no row>";
    }
    // The locked quiz's popup, opened from its row's button.
    std::shared_ptr<VelkoraQuizBuyQuizPopupView> openPopup(VelkoraQuizzesViewController& list) {
        return openPopupOf(list, "Night Sky");
    }
    std::shared_ptr<VelkoraQuizBuyQuizPopupView> openPopupOf(VelkoraQuizzesViewController& list,
                                                             const std::string& name) {
        auto cell = cellOf(list, name);
        if (!cell) return nullptr;
        tap(cell->actionButton());
        loop().advance(0.5);
        return popupShowing<VelkoraQuizBuyQuizPopupView>();
    }
    // A list of quizzes as the service would give it, handed to the list as its answer.
    static foundation::Value reply(std::vector<std::pair<bool, int32_t>> lockedAndCoins, int32_t unlockAll = 0) {
        foundation::Array quizzes;
        int32_t id = 700;
        for (auto [locked, coins] : lockedAndCoins) {
            auto quiz = std::make_shared<VelkoraQuiz>();
            quiz->setQuizId(++id);
            quiz->setName("Quiz " + std::to_string(id));
            quiz->setDescription(std::string());
            quiz->setIsLocked(locked);
            quiz->setCoinsToUnlock(coins);
            quizzes.push_back(foundation::Value::object(quiz));
        }
        return foundation::Value(foundation::Dictionary{{"quizzes", foundation::Value(std::move(quizzes))},
                                                        {"unlockAllQuizzesCoins", foundation::Value(unlockAll)}});
    }
};

TEST_F(QuizList, ShowsTheSeededQuizzesAndPlaysTheOpenOne) {
    startDemo();
    auto list = openList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->nibName(), "VelkoraQuizzesList");
    EXPECT_EQ(list->titleText(), "Quizzes");
    ASSERT_GE(rowOf(*list, "World Capitals"), 0);
    ASSERT_GE(rowOf(*list, "Night Sky"), 0);
    EXPECT_EQ(list->unlockAllQuizzesCoins(), 500);
    EXPECT_FALSE(list->activityIndicator()->isAnimating());
    EXPECT_EQ(actionTitle(*list, "World Capitals"), "Play");
    EXPECT_EQ(actionTitle(*list, "Night Sky"), "Unlock");
    auto capitals = cellOf(*list, "World Capitals");
    EXPECT_EQ(capitals->descriptionLabel()->text(), "How well do you know the capitals?");
    EXPECT_EQ(capitals->nameLabelTopSpaceConstraint()->constant(), capitals->nameOrigY());
    // The description, small and grey, still reads on the row's white.
    EXPECT_GE(contrastRatio(0xffffffffu, opaquePixel(capitals->descriptionLabel()->textColor())), 4.5);
    // A description longer than the room beside the button reads whole on two lines, inside its row, and
    // the row grows for it while a one-line description keeps the row as it was.
    for (const char* name : {"World Capitals", "Solar System"}) {
        SCOPED_TRACE(name);
        auto cell = cellOf(*list, name);
        ASSERT_TRUE(cell);
        const auto& desc = *cell->descriptionLabel();
        EXPECT_LE(desc.sizeThatFits(ui::Size{desc.frame().width(), 0}).height, desc.frame().height() + 0.5);
        EXPECT_LE(desc.frame().maxY(), cell->bounds().height());
        EXPECT_LE(desc.frame().maxX(), cell->actionButton()->frame().minX());
    }
    EXPECT_GT(capitals->descriptionLabel()->frame().height(),
              cellOf(*list, "Solar System")->descriptionLabel()->frame().height());
    EXPECT_GT(capitals->bounds().height(), cellOf(*list, "Solar System")->bounds().height());
    ASSERT_TRUE(picturesLoaded());
    expectLooksLike("quiz_list_phone");

    tap(capitals->actionButton());
    loop().advance(1);
    auto play = top<OpenedStandIn>();
    ASSERT_TRUE(play);
    EXPECT_EQ(play->feature, "quiz");
    EXPECT_EQ(play->object1.int32Or(0), list->quizzes()[rowOf(*list, "World Capitals")]->quizId());
    EXPECT_EQ(play->titleText(), "Quiz");
}

TEST_F(QuizList, OnATabletTheListAndItsPopupComeFromTheirTabletFiles) {
    becomeTablet();
    auto list = openListWithCoins(120);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->nibName(), "iPad_VelkoraQuizzesList");
    ASSERT_TRUE(picturesLoaded());
    // A quiz's Play or Unlock stays within reach of its name and description, in a column in the middle
    // drawn at the tablet's size.
    expectDrawnAtTabletSize(*list->quizzesTable());
    for (const auto& c : list->quizzesTable()->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<VelkoraQuizCell>(c);
        ASSERT_TRUE(cell);
        EXPECT_LE(cell->actionButton()->frame().maxX() - cell->nameLabel()->frame().minX(), 480);
    }
    expectLooksLike("quiz_list_tablet");
    auto popup = openPopup(*list);
    ASSERT_TRUE(popup);
    ASSERT_TRUE(picturesLoaded());
    expectScreenLooksLike("quiz_unlock_popup_tablet");
    narrowToTabletSidebar(*list->view());
    expectFitsNarrowScreen(*list->quizzesTable(), *list->view());
}

TEST_F(QuizList, WithTooFewCoinsForAllOnlyTheSingleUnlockIsOfferedAndItUnlocksOnTheService) {
    auto list = openListWithCoins(120);
    ASSERT_TRUE(list);
    auto popup = openPopup(*list);
    ASSERT_TRUE(popup);
    EXPECT_EQ(list->quizToUnlock(), list->quizzes()[rowOf(*list, "Night Sky")]);
    EXPECT_EQ(popup->titleLabel()->text(), "Locked quiz");
    EXPECT_EQ(popup->singleQuizCostLabel()->text(), "50 coins");
    EXPECT_EQ(popup->allQuizzesCostLabel()->text(), "500 coins");
    EXPECT_FALSE(popup->singleQuizCostLabel()->isHidden());
    EXPECT_EQ(popup->cancelButton()->titleForState(ui::ControlStateNormal), "Unlock this quiz");
    EXPECT_EQ(popup->okButton()->titleForState(ui::ControlStateNormal), "Unlock all quizzes");
    EXPECT_EQ(popup->buyCoinsButton()->titleForState(ui::ControlStateHighlighted), "Buy coins");
    EXPECT_TRUE(popup->cancelButton()->isEnabled());
    EXPECT_FALSE(popup->okButton()->isEnabled());
    // The button the coins do not cover takes the message's colour, and so does its cost.
    const ui::Color grey = popup->messageLable()->textColor();
    EXPECT_EQ(popup->okButton()->titleColorForState(ui::ControlStateNormal), std::optional<ui::Color>(grey));
    EXPECT_EQ(popup->allQuizzesCostLabel()->textColor(), grey);
    EXPECT_NE(popup->singleQuizCostLabel()->textColor(), grey);
    // The cost within reach keeps its own colour and still reads on the popup's white.
    EXPECT_GE(contrastRatio(0xffffffffu, opaquePixel(popup->singleQuizCostLabel()->textColor())), 4.5);
    EXPECT_TRUE(popup->buyCoinsButton()->isEnabled());
    ASSERT_TRUE(picturesLoaded());
    // The button out of reach looks off, not bright, and its grey title still reads on its face.
    {
        auto face = ui::Snapshot::imageOfView(*popup->okButton());
        const uint32_t beside = face->pixelAt(6, face->pixelHeight() / 2);
        EXPECT_GE(contrastRatio(beside, opaquePixel(popup->okButton()->currentTitleColor())), 4.5);
        EXPECT_LT(contrastRatio(beside, 0xffffffffu), 1.3) << "a pale face, not the bright one of a live button";
    }
    expectScreenLooksLike("quiz_unlock_popup_phone");

    tap(popup->cancelButton());
    EXPECT_FALSE(list->view()->isUserInteractionEnabled());
    ASSERT_TRUE(waitFor([&] { return list->view()->isUserInteractionEnabled(); }));
    EXPECT_EQ(serviceCoins(), 70);
    EXPECT_EQ(param(svc.requestsFor("updateQuizProduct").back(), "coins"), "-50");
    EXPECT_EQ(actionTitle(*list, "Night Sky"), "Play");
    EXPECT_FALSE(list->quizToUnlock());
    EXPECT_EQ(toastShowing(), "");
}

// The unlock question goes with the list when the host takes the list away: it neither stays over the
// host's screen nor unlocks anything for a list that is gone.
TEST_F(QuizList, TheUnlockQuestionGoesWithTheListTheHostTakesAway) {
    auto list = openListWithCoins(120);
    ASSERT_TRUE(list);
    ASSERT_TRUE(openPopup(*list));
    nav_->popToRootViewController(false);
    loop().advance(1);
    EXPECT_FALSE(popupShowing<VelkoraQuizBuyQuizPopupView>()) << "the question stayed over the host's screen";
    ASSERT_TRUE(settle());
    EXPECT_EQ(serviceCoins(), 120);
}

TEST_F(QuizList, UnlockingAllAsksForTheListAgainAndBuyingCoinsOpensTheStore) {
    auto list = openListWithCoins(600);
    ASSERT_TRUE(list);
    auto popup = openPopup(*list);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->okButton()->isEnabled());
    const size_t asked = count("getQuizzes");
    tap(popup->okButton());
    EXPECT_FALSE(list->quizToUnlock());
    ASSERT_TRUE(waitFor([&] { return count("getQuizzes") == asked + 1 && list->view()->isUserInteractionEnabled(); }));
    settleScreen();
    EXPECT_EQ(serviceCoins(), 100);
    EXPECT_EQ(param(svc.requestsFor("updateQuizProduct").back(), "unlockAllQuizzes"), "1");
    EXPECT_EQ(actionTitle(*list, "Night Sky"), "Play");
}

TEST_F(QuizList, BuyCoinsInThePopupOpensTheStoreForNoQuiz) {
    auto list = openListWithCoins(10);
    ASSERT_TRUE(list);
    auto popup = openPopup(*list);
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->cancelButton()->isEnabled());
    EXPECT_FALSE(popup->okButton()->isEnabled());
    tap(popup->buyCoinsButton());
    loop().advance(1);
    EXPECT_FALSE(popupShowing<VelkoraQuizBuyQuizPopupView>());
    auto store = top<VelkoraQuizPurchaseViewController>();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->titleText(), "Coin store");
    EXPECT_EQ(store->quizId(), -1);
    EXPECT_EQ(store->questionId(), -1);
    EXPECT_EQ(store->featureTabDelegate(), list->featureTabDelegate());
}

// Nothing unlocks unless the service says so, and every outcome gives the list back to the user. An answer
// lost on its way says the unlock is not known and shows what the service holds, whichever it was.
TEST_F(QuizList, UnlockOutcomes) {
    struct Case {
        const char* name;
        std::optional<service::Fault> fault;
        bool lowerBalance;
        const char* toast;
        bool asksListAgain;
        bool unlocked = false;
    };
    service::Fault error;
    error.command = "updateQuizProduct";
    error.kind = service::Fault::Kind::ErrorCode;
    error.value = "INTERNAL_ERROR";
    service::Fault drop = error;
    drop.kind = service::Fault::Kind::Drop;
    drop.times = -1;
    service::Fault ranThenDropped = drop;
    ranThenDropped.kind = service::Fault::Kind::RunThenDrop;
    const char* unknown = "The connection broke before the service answered, so it is not known whether the quiz was "
                          "unlocked. The list now shows what the service holds.";
    const Case cases[] = {
        {"refused", std::nullopt, true, "The quiz could not be unlocked. Check your coins and try again.", true},
        {"error reply", error, false, "The quiz could not be unlocked. Check your coins and try again.", false},
        {"dropped before the service ran it", drop, false, unknown, true},
        // Last: the quiz stays open for this user.
        {"dropped after the service ran it", ranThenDropped, false, unknown, true, true},
    };
    startDemo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCoins(120);
        auto list = openList();
        ASSERT_TRUE(list);
        if (c.lowerBalance) svc.setUserCoins(kDemo, userId_, 20); // spent elsewhere; the kit still counts 120
        if (c.fault) svc.addFault(*c.fault);
        const size_t asked = count("getQuizzes");
        auto popup = openPopup(*list);
        ASSERT_TRUE(popup);
        ASSERT_TRUE(popup->cancelButton()->isEnabled());
        tap(popup->cancelButton());
        EXPECT_FALSE(list->view()->isUserInteractionEnabled());
        ASSERT_TRUE(waitAdvancing([&] { return toastShowing() != ""; }, 120));
        EXPECT_EQ(toastShowing(), c.toast);
        ASSERT_TRUE(waitAdvancing([&] { return list->view()->isUserInteractionEnabled(); }, 30));
        svc.clearFaults();
        settleScreen();
        EXPECT_EQ(count("getQuizzes"), asked + (c.asksListAgain ? 1 : 0));
        EXPECT_EQ(actionTitle(*list, "Night Sky"), c.unlocked ? "Play" : "Unlock");
        EXPECT_EQ(list->quizzes()[rowOf(*list, "Night Sky")]->isLocked(), !c.unlocked);
        EXPECT_EQ(serviceCoins(), c.lowerBalance ? 20 : c.unlocked ? 70 : 120);
        loop().advance(5); // the notice closes
    }
}

TEST_F(QuizList, AListThatDoesNotComeStopsItsSpinnerAndSaysWhy) {
    startDemo();
    service::Fault drop;
    drop.command = "getQuizzes";
    drop.kind = service::Fault::Kind::Drop;
    drop.times = -1;
    svc.addFault(drop);
    auto home = openHome();
    ASSERT_TRUE(home);
    home->playGameClicked();
    loop().advance(1);
    auto list = top<VelkoraQuizzesViewController>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->activityIndicator()->isAnimating());
    ASSERT_TRUE(waitAdvancing([&] { return toastShowing() != ""; }, 120));
    // Nothing asks for the list again by itself: the words promise nothing.
    EXPECT_EQ(toastShowing(), "There is no network connection, so this could not be loaded.");
    EXPECT_FALSE(list->activityIndicator()->isAnimating());
    EXPECT_TRUE(list->view()->isUserInteractionEnabled());
    EXPECT_TRUE(list->quizzes().empty());
    svc.clearFaults();
}

TEST_F(QuizList, ALockedQuizWithoutAPriceOpensForPlay) {
    startDemo();
    const int64_t free = svc.addQuiz(kDemo, R"({"name":"Free Pass","locked":true,"coins":0,"questions":[]})");
    auto list = openList();
    ASSERT_TRUE(list);
    ASSERT_GE(rowOf(*list, "Free Pass"), 0);
    EXPECT_EQ(actionTitle(*list, "Free Pass"), "Unlock");
    tap(cellOf(*list, "Free Pass")->actionButton());
    loop().advance(1);
    auto play = top<OpenedStandIn>();
    ASSERT_TRUE(play);
    EXPECT_EQ(play->object1.int32Or(0), free);
    EXPECT_FALSE(popupShowing<VelkoraQuizBuyQuizPopupView>());
    // A name without a description sits in the middle of its row.
    nav_->popViewController(false);
    loop().advance(1);
    auto cell = cellOf(*list, "Free Pass");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->descriptionLabel()->text(), "");
    EXPECT_DOUBLE_EQ(cell->nameLabelTopSpaceConstraint()->constant(),
                     (cell->frame().height() - cell->nameLabel()->frame().height()) * 0.5);
    // Without a price for every quiz from the service, every quiz costs 400.
    list->gotQuizzes(reply({{true, 30}}, 0));
    EXPECT_EQ(list->unlockAllQuizzesCoins(), 400);
}

TEST_F(QuizList, AListOfOneOpenQuizPlaysItAtOnceAndBackLeadsPastTheList) {
    const int64_t only = svc.addQuiz(kApp, R"({"name":"The Only One","locked":false,"questions":[]})");
    startTestApp();
    auto list = openList();
    ASSERT_TRUE(list);
    loop().advance(1);
    auto home = nav_->viewControllers()[nav_->viewControllers().size() - 3];
    EXPECT_EQ(nav_->viewControllers()[nav_->viewControllers().size() - 2], list);
    auto play = top<OpenedStandIn>();
    ASSERT_TRUE(play);
    EXPECT_EQ(play->object1.int32Or(0), only);
    nav_->popViewController(false);
    loop().advance(1);
    window_->layoutIfNeeded();
    EXPECT_EQ(nav_->viewControllers().back(), home);
    EXPECT_EQ(home->view()->superview(), nav_->view().get());
    EXPECT_FALSE(list->navigationController());
}

TEST_F(QuizList, AListOfOneLockedQuizIsShownAndBackFromTheStoreLeadsPastIt) {
    svc.addQuiz(kApp, R"({"name":"The Only One","locked":true,"coins":30,"questions":[]})");
    startTestApp();
    auto list = openList();
    ASSERT_TRUE(list);
    auto home = nav_->viewControllers()[nav_->viewControllers().size() - 2];
    loop().advance(1);
    EXPECT_EQ(top<VelkoraQuizzesViewController>(), list);
    ASSERT_EQ(list->quizzes().size(), 1u);
    EXPECT_EQ(actionTitle(*list, "The Only One"), "Unlock");
    auto popup = openPopupOf(*list, "The Only One");
    ASSERT_TRUE(popup);
    tap(popup->buyCoinsButton());
    loop().advance(1);
    loop().advance(1);
    ASSERT_TRUE(top<VelkoraQuizPurchaseViewController>());
    nav_->popViewController(false);
    loop().advance(1);
    window_->layoutIfNeeded();
    EXPECT_EQ(nav_->viewControllers().back(), home);
    EXPECT_EQ(home->view()->superview(), nav_->view().get());
}

// A greyed unlock says why: the user's coins stand beside the prices, grouped as the person reads numbers,
// on a line of their own that covers nothing else in the popup.
TEST_F(QuizList, TheUnlockPopupShowsTheCoinsThePricesAreReadAgainst) {
    foundation::DateFormatter::setCurrentLocaleIdentifier("en_US");
    struct Case {
        int64_t coins;
        const char* shown;
        bool single, all;
    } cases[] = {{0, "Your coins: 0", false, false}, {120, "Your coins: 120", true, false},
                 {1234, "Your coins: 1,234", true, true}};
    startDemo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        setCoins(c.coins);
        auto list = openList();
        ASSERT_TRUE(list);
        auto popup = openPopup(*list);
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->cancelButton()->isEnabled(), c.single);
        EXPECT_EQ(popup->okButton()->isEnabled(), c.all);
        const auto& balance = popup->coinsBalanceLabel();
        ASSERT_TRUE(balance) << "no line for the user's coins";
        EXPECT_FALSE(balance->isHidden());
        EXPECT_EQ(balance->text(), c.shown);
        auto inPopup = [&](const ui::View& v) { return v.convertRectToView(v.bounds(), popup.get()); };
        const ui::Rect line = inPopup(*balance);
        EXPECT_LE(ui::measureText(balance->text(), *balance->font(), 0, 1).width, line.width());
        const ui::Rect body = inPopup(*popup->toplevelView());
        EXPECT_EQ(body.unionWith(line), body) << "outside the popup";
        for (const ui::View* other : std::initializer_list<const ui::View*>{
                 popup->messageLable().get(), popup->singleQuizCostLabel().get(), popup->allQuizzesCostLabel().get(),
                 popup->cancelButton().get(), popup->okButton().get(), popup->buyCoinsButton().get()})
            EXPECT_FALSE(inPopup(*other).intersects(line)) << other->className() << " under the coins' line";
        EXPECT_GE(contrastRatio(0xffffffffu, opaquePixel(balance->textColor())), 4.5);
        tap(popup->buyCoinsButton()); // the popup goes, for the next case's list to open its own
        loop().advance(1);
        EXPECT_FALSE(popupShowing<VelkoraQuizBuyQuizPopupView>());
    }
    foundation::DateFormatter::setCurrentLocaleIdentifier("");
}

// The coins change while the person reads the prices (a poll brings the service's count): the line and what
// the coins cover follow them both ways, a cost they come to cover in the file's colours again, and the
// popup answers what it shows.
TEST_F(QuizList, TheUnlockPopupFollowsTheCoinsWhileItShows) {
    foundation::DateFormatter::setCurrentLocaleIdentifier("en_US");
    auto list = openListWithCoins(120);
    ASSERT_TRUE(list);
    auto popup = openPopup(*list);
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->cancelButton()->isEnabled());
    const auto singleTitle = popup->cancelButton()->titleColorForState(ui::ControlStateNormal);
    const ui::Color singleCost = popup->singleQuizCostLabel()->textColor();
    const ui::Color grey = popup->messageLable()->textColor();
    const struct {
        int64_t coins;
        const char* shown;
        bool single, all;
    } polls[] = {{1234, "Your coins: 1,234", true, true},
                 {0, "Your coins: 0", false, false},
                 {120, "Your coins: 120", true, false}};
    for (const auto& p : polls) {
        SCOPED_TRACE(p.coins);
        svc.setUserCoins(kDemo, userId_, p.coins);
        VelkoraServerApi::updateNow();
        ASSERT_TRUE(waitFor([&] { return me()->coins() == p.coins; }));
        loop().advance(0.1);
        EXPECT_EQ(popup->coinsBalanceLabel()->text(), p.shown);
        EXPECT_EQ(popup->cancelButton()->isEnabled(), p.single);
        EXPECT_EQ(popup->okButton()->isEnabled(), p.all);
        EXPECT_EQ(popup->singleQuizCostLabel()->textColor(), p.single ? singleCost : grey);
        EXPECT_EQ(popup->cancelButton()->titleColorForState(ui::ControlStateNormal),
                  p.single ? singleTitle : std::optional<ui::Color>(grey));
        EXPECT_EQ(popup->allQuizzesCostLabel()->textColor() == grey, !p.all);
    }
    tap(popup->cancelButton());
    ASSERT_TRUE(waitFor([&] { return list->view()->isUserInteractionEnabled(); }));
    EXPECT_EQ(serviceCoins(), 70);
    EXPECT_EQ(actionTitle(*list, "Night Sky"), "Play");
    EXPECT_EQ(toastShowing(), "");
    foundation::DateFormatter::setCurrentLocaleIdentifier("");
}

} // namespace

} // namespace velkora::testing
