// The quiz home opened as feature 103 without a quiz id: the user's points and coins as the service
// counts them, the rows to the list, the store and the leaderboard, the sounds switch that the local
// record keeps, and the test-mode warning about coin packs without a store product.
#include <fstream>

#include <nlohmann/json.hpp>

#include "QuizHomeFixture.h"
#include "TabletColumn.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Switch.h"
#include "support/ReplyFaults.h"
#include "support/ScratchInterfaces.h"
#include "support/TabletListColumn.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

class QuizHome : public QuizHomeTest {};

TEST_F(QuizHome, ShowsTheServicesPointsAndCoinsGroupedAndAPollsNewCoinsAtOnce) {
    startDemo();
    VelkoraServerApi::setScore(std::string(""), 12345);
    ASSERT_TRUE(settle());
    setCoins(1234);
    auto home = openHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->nibName(), "VelkoraQuizProfileView");
    ASSERT_TRUE(home->totalPointsNumberLabel() && home->coinsNumberLabel());
    EXPECT_TRUE(home->shouldShowProfileButton());
    EXPECT_EQ(home->totalPointsNumberLabel()->text(), "12,345");
    EXPECT_EQ(home->totalPointsTitleLabel()->text(), "Total points");
    EXPECT_EQ(home->coinsNumberLabel()->text(), "1,234");
    EXPECT_EQ(home->coinsTitleLabel()->text(), "Coins");
    // On their white cards the large figures read at 3:1 at least, their captions at 4.5:1.
    for (const auto* figure : {home->totalPointsNumberLabel().get(), home->coinsNumberLabel().get()})
        EXPECT_GE(contrastRatio(0xffffffffu, opaquePixel(figure->textColor())), 3.0) << figure->text();
    for (const auto* caption : {home->totalPointsTitleLabel().get(), home->coinsTitleLabel().get()})
        EXPECT_GE(contrastRatio(0xffffffffu, opaquePixel(caption->textColor())), 4.5) << caption->text();
    ASSERT_TRUE(picturesLoaded());
    expectLooksLike("quiz_home_phone");

    // The service's count changes behind the kit's back; the next poll brings it to the open screen.
    svc.setUserCoins(kDemo, userId_, 2500);
    VelkoraServerApi::updateNow();
    EXPECT_TRUE(waitFor([&] { return home->coinsNumberLabel()->text() == "2,500"; }));
}

// A pack bought in the store and answered after the person went back to the home: the home shows the coins
// the purchase brought as the device counts them, which the next poll, equal to them, never corrects.
TEST_F(QuizHome, APackAnsweredAfterTheStoreWasLeftReachesTheHomesCoins) {
    startDemo();
    setCoins(5);
    auto home = openHome();
    ASSERT_TRUE(home);
    home->quizProfileTable()->tapRowAtIndexPath(ui::IndexPath{0, 1});
    loop().advance(1);
    auto store = top<VelkoraQuizPurchaseViewController>();
    ASSERT_TRUE(store);
    window_->layoutIfNeeded();
    svc.addFault(replyFault("updateQuizProduct", ReplyCut::Late));
    tap(store->productButton(0));
    ASSERT_TRUE(waitAdvancing([&] { return count("updateQuizProduct") >= 1; }, 30));
    nav_->popViewController(false);
    loop().advance(1);
    ASSERT_EQ(top<VelkoraQuizProfileViewController>(), home);
    EXPECT_EQ(home->coinsNumberLabel()->text(), "5");
    svc.releaseDelays();
    svc.clearFaults();
    ASSERT_TRUE(
        waitAdvancing([&] { return VelkoraQuizIAPServerManager::instance().serverPendingTransactions().empty(); }, 60));
    ASSERT_TRUE(settle());
    loop().advance(0.5);
    EXPECT_EQ(serviceCoins(), 105);
    EXPECT_EQ(me()->coins(), 105);
    EXPECT_EQ(home->coinsNumberLabel()->text(), "105");
}

TEST_F(QuizHome, AFeedPostsActionHandsTheHomeItsQuiz) {
    auto home =
        std::dynamic_pointer_cast<VelkoraQuizProfileViewController>(VelkoraScreenRegistry::instance().makeScreen(
            "quizHome", foundation::Value(foundation::Dictionary{{"quizId", foundation::Value(7)}})));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->quizId(), 7);
    EXPECT_TRUE(home->shouldShowProfileButton());
}

TEST_F(QuizHome, OnATabletComesFromItsTabletFile) {
    becomeTablet();
    startDemo();
    setCoins(75);
    auto home = openHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->nibName(), "iPad_VelkoraQuizProfileView");
    ASSERT_TRUE(picturesLoaded());
    // The counts, Play and the rows keep a readable column in the middle, drawn at the tablet's size as the
    // other lists are: a row's chevron or switch is read with its label, the counts' cards as large as the rows.
    const ui::View& cards = *home->totalPointsNumberLabel()->superview()->superview();
    const ui::View& table = *home->quizProfileTable();
    expectDrawnAtTabletSize(table);
    expectDrawnAtTabletSize(cards);
    const ui::Rect shownCards = cards.convertRectToView(cards.bounds(), nullptr);
    EXPECT_NEAR(shownCards.height(), 110 * 4 / 3.0, 1) << "the cards are as tall as their file's, a third larger";
    // Each card keeps its place in the column: points at its left edge, coins at its right, 40 points apart.
    const ui::View& points = *home->totalPointsNumberLabel()->superview();
    const ui::View& coins = *home->coinsNumberLabel()->superview();
    EXPECT_NEAR(inColumn(points, cards).minX(), 0, 1);
    EXPECT_NEAR(inColumn(coins, cards).maxX(), 480, 1);
    EXPECT_NEAR(inColumn(coins, cards).minX() - inColumn(points, cards).maxX(), 40, 1);
    EXPECT_NEAR(table.convertRectToView(table.bounds(), nullptr).minY(), shownCards.maxY() + 40 * 4 / 3.0, 1)
        << "the rows start below the counts, the gap scaled alike";
    // The bar's title, the rows' titles and Play start on one line, the column's text margin.
    auto buyCoins = cellAt<VelkoraQuizProfileTableCell>(*home->quizProfileTable(), 1);
    ASSERT_TRUE(buyCoins);
    expectBarStartsAtColumn(*home, *buyCoins->titleLabel());
    expectTitleAtTheColumnsTextMargin(*home->titleLabel());
    auto play = cellAt<VelkoraQuizProfileTableCell>(*home->quizProfileTable(), 0);
    ASSERT_TRUE(play);
    EXPECT_NEAR(play->playGameButton()->convertRectToView(play->playGameButton()->bounds(), nullptr).minX(),
                buyCoins->titleLabel()->convertRectToView(buyCoins->titleLabel()->bounds(), nullptr).minX(), 1);
    // The column ends with its last row: below the Sounds row the page's grey shows across the column,
    // not an empty white box running on to the screen's foot; the rows themselves stay white.
    {
        auto sounds = cellAt<VelkoraQuizProfileTableCell>(*home->quizProfileTable(), 3);
        ASSERT_TRUE(sounds);
        const ui::Rect row = sounds->convertRectToView(sounds->bounds(), nullptr);
        const auto picture = ui::Snapshot::imageOfView(*window_);
        const double scale = picture->pixelHeight() / window_->bounds().height();
        auto at = [&](double x, double y) {
            return picture->pixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale)) & 0xffffffu;
        };
        const uint32_t page = at(row.minX() / 2, row.maxY() + 60);
        EXPECT_EQ(at(row.midX(), row.maxY() + 60), page) << std::hex << "below the rows, inside the column";
        EXPECT_EQ(at(row.minX() + 4, row.midY()), 0xffffffu) << std::hex << "the row's own ground";
        EXPECT_NE(page, 0xffffffu) << "the page's grey tells the column from the page";
    }
    expectLooksLike("quiz_home_tablet");
    narrowToTabletSidebar(*home->view());
    expectFitsNarrowScreen(*home->quizProfileTable(), *home->view());
    expectFitsNarrowScreen(*home->totalPointsNumberLabel()->superview()->superview(), *home->view());
}

TEST_F(QuizHome, RowsOpenTheListTheStoreAndTheOverallLeaderboard) {
    startDemo();
    auto home = openHome();
    ASSERT_TRUE(home);
    auto& table = *home->quizProfileTable();
    ASSERT_EQ(table.numberOfRowsInSection(0), 4);
    const double heights[] = {64, 44, 44, 44};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(home->heightForRowAtIndexPath(table, ui::IndexPath{0, row}), heights[row]);
    auto play = cellAt<VelkoraQuizProfileTableCell>(*home->quizProfileTable(), 0);
    ASSERT_TRUE(play);
    EXPECT_FALSE(play->playGameButton()->isHidden());
    EXPECT_TRUE(play->titleLabel()->isHidden());
    EXPECT_EQ(play->playGameButton()->titleForState(ui::ControlStateNormal), "Play");
    auto buy = cellAt<VelkoraQuizProfileTableCell>(*home->quizProfileTable(), 1);
    EXPECT_EQ(buy->titleLabel()->text(), "Buy coins");
    EXPECT_TRUE(buy->playGameButton()->isHidden());
    EXPECT_FALSE(buy->moreImage()->isHidden());

    // The play row itself cannot be chosen: only its button plays.
    EXPECT_FALSE(home->willSelectRowAtIndexPath(table, ui::IndexPath{0, 0}));
    const size_t base = nav_->viewControllers().size();
    struct Case {
        int row;
        const char* screen;
        const char* title;
    };
    for (const Case& c :
         {Case{-1, "VelkoraQuizzesViewController", "Quizzes"},
          Case{1, "VelkoraQuizPurchaseViewController", "Coin store"}, Case{2, "OpenedStandIn", "Leaderboard"}}) {
        SCOPED_TRACE(c.screen);
        if (c.row < 0)
            tap(play->playGameButton());
        else
            table.tapRowAtIndexPath(ui::IndexPath{0, c.row});
        loop().advance(1);
        ASSERT_EQ(nav_->viewControllers().size(), base + 1);
        auto screen = top<VelkoraGeneralFeatureViewController>();
        ASSERT_TRUE(screen);
        EXPECT_STREQ(screen->className(), c.screen);
        EXPECT_EQ(screen->titleText(), c.title);
        EXPECT_EQ(screen->featureTabDelegate(), home->featureTabDelegate());
        if (auto store = std::dynamic_pointer_cast<VelkoraQuizPurchaseViewController>(screen)) {
            EXPECT_EQ(store->quizId(), -1);
            EXPECT_EQ(store->questionId(), -1);
        }
        nav_->popViewController(false);
        loop().advance(1);
    }
    // The overall leaderboard: level "".
    ASSERT_EQ(opened_.size(), 1u);
    ASSERT_TRUE(opened_[0]->object1.asString());
    EXPECT_EQ(*opened_[0]->object1.asString(), "");
    EXPECT_FALSE(opened_[0]->shouldShowProfileButton()) << "only the leaderboard feature has it";
}

TEST_F(QuizHome, TheSoundsRowFlipsTwiceBackAndTheSettingSurvivesARestart) {
    startDemo();
    auto home = openHome();
    ASSERT_TRUE(home);
    auto& table = *home->quizProfileTable();
    auto sounds = cellAt<VelkoraQuizProfileTableCell>(table, 3);
    ASSERT_TRUE(sounds);
    EXPECT_EQ(sounds->titleLabel()->text(), "Sounds");
    // The setting is a switch, as every other on/off setting of the kit, not a word on a pill.
    ASSERT_TRUE(sounds->soundsSwitch());
    EXPECT_FALSE(sounds->soundsSwitch()->isHidden());
    EXPECT_TRUE(sounds->soundsSwitch()->isOn());
    EXPECT_TRUE(sounds->soundsOnView()->isHidden());
    EXPECT_TRUE(sounds->soundsOffView()->isHidden());
    EXPECT_TRUE(sounds->moreImage()->isHidden());

    table.tapRowAtIndexPath(ui::IndexPath{0, 3});
    EXPECT_TRUE(session().userInfo()->playQuizOnMute());
    sounds = cellAt<VelkoraQuizProfileTableCell>(table, 3);
    ASSERT_TRUE(sounds->soundsSwitch());
    EXPECT_FALSE(sounds->soundsSwitch()->isOn());
    EXPECT_TRUE(sounds->soundsOffView()->isHidden());
    ASSERT_TRUE(picturesLoaded());
    expectLooksLike("quiz_home_muted_phone");

    table.tapRowAtIndexPath(ui::IndexPath{0, 3});
    EXPECT_FALSE(session().userInfo()->playQuizOnMute());
    table.tapRowAtIndexPath(ui::IndexPath{0, 3});
    EXPECT_TRUE(session().userInfo()->playQuizOnMute());

    // A new run of the host reads the record from its archive.
    nav_.reset();
    window_.reset();
    VelkoraAgentInternal::resetForTests();
    VelkoraAgentInternal::instance().initUserInfo(kDemo);
    ASSERT_TRUE(VelkoraAgentInternal::instance().userInfo());
    EXPECT_TRUE(VelkoraAgentInternal::instance().userInfo()->playQuizOnMute());
}

TEST_F(QuizHome, InTestModeAMissingCoinPackShowsTheNotReadyPopupAndOtherwiseNone) {
    struct Case {
        bool testMode;
        bool allPacks;
        bool popup;
    };
    startDemo(false);
    const auto allPacks = *session().appData()->productIds();
    for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.testMode) + " " + std::to_string(c.allPacks));
        session().setTestMode(c.testMode);
        auto ids = allPacks;
        if (!c.allPacks) ids.erase("velkora.coins.500");
        session().appData()->setProductIds(ids);
        auto home = openHome();
        ASSERT_TRUE(home);
        auto popup = popupShowing<VelkoraDefaultOKPopupView>();
        EXPECT_EQ(static_cast<bool>(popup), c.popup);
        if (popup) {
            EXPECT_EQ(popup->titleLabel()->text(), "Quizzes not ready");
            EXPECT_EQ(popup->messageLable()->text(),
                      "Some quiz products of this application were not found in the store.");
            EXPECT_EQ(popup->okButton()->titleForState(ui::ControlStateNormal), "OK");
            ASSERT_TRUE(picturesLoaded());
            expectScreenLooksLike("quiz_not_ready_popup_phone");
            tap(popup->okButton());
            loop().advance(0.5);
            EXPECT_FALSE(popupShowing<VelkoraDefaultOKPopupView>());
        }
    }
}

// A popup file that lacks its labels (a host's own, trimmed): the not-ready popup still shows, with its button.
TEST_F(QuizHome, TheNotReadyPopupShowsFromAFileWithoutItsLabels) {
    std::ifstream original(ui::InterfaceLoader::instance().interfacesPath() + "/VelkoraOKPopupView.json");
    auto file = nlohmann::json::parse(original);
    auto& parts = file["objects"][0]["subviews"];
    for (auto it = parts.begin(); it != parts.end();)
        it = it->value("class", "") == "Label" ? parts.erase(it) : it + 1;
    ScratchInterfaces files({}, {{"VelkoraOKPopupView", file.dump()}});
    startDemo(false);
    session().setTestMode(true);
    auto ids = *session().appData()->productIds();
    ids.erase("velkora.coins.500");
    session().appData()->setProductIds(ids);
    auto home = openHome();
    ASSERT_TRUE(home);
    auto popup = popupShowing<VelkoraDefaultOKPopupView>();
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->titleLabel());
    EXPECT_FALSE(popup->messageLable());
    ASSERT_TRUE(popup->okButton());
    tap(popup->okButton());
    loop().advance(0.5);
    EXPECT_FALSE(popupShowing<VelkoraDefaultOKPopupView>());
}

} // namespace

namespace {

// The end of a game posts to the feed with the application's picture: the demo's is served by the
// service itself.
TEST_F(QuizHome, TheDemoApplicationsPictureIsServedOnThePictureRoute) {
    auto reply = svc.answer("GET", "/pictures/app/icon.png");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "image/png");
    EXPECT_EQ(reply.body.compare(0, 4, "\x89PNG"), 0);
}

} // namespace

