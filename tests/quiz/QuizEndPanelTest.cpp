// The quiz end panel against velkora-service: its rows, a life bought with coins, the other options and
// the screens they open by name, the coin pack, the overlay, the pictures of both ends, and the post of
// the score to the feed.
#include <algorithm>

#include "QuizPlayFixture.h"
#include "TabletColumn.h"
#include "support/TabletListColumn.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraUserInfo.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "quiz/VelkoraQuizEndTableCell.h"
#include "shell/VelkoraSidebarClasses.h"
#include "support/ReplyFaults.h"
#include "support/Taps.h"
#include "support/Toasts.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// A screen of another folder as the registry makes it; the arguments it was made with are kept.
struct StandIn {
    // A feature screen made as the kit's makers make the leaderboard: with its profile button.
    struct Screen : VelkoraGeneralFeatureViewController {};
    foundation::Value arguments;
    int made = 0;
    std::shared_ptr<Screen> last;
    void registerAs(const char* name) {
        VelkoraScreenRegistry::instance().registerScreen(name, [this](const foundation::Value& a) {
            arguments = a;
            ++made;
            last = std::make_shared<Screen>();
            last->setShouldShowProfileButton(true);
            return last;
        });
    }
};

} // namespace

class QuizEndTest : public QuizPlayTest {
protected:
    // The bar's texts as the panel shows under them: on a tablet they start on the panel's margin, where
    // its boxes start; on a phone, whose panel runs under Back, they keep beside Back. Either way the title
    // ends inside the bar.
    void expectBarOnThePanelsMargin(bool tablet) {
        ui::Application::instance().layoutWindows();
        const ui::View* root = screen_->view().get();
        auto inScreen = [root](const ui::View& v) { return v.convertRectToView(v.bounds(), root); };
        ASSERT_TRUE(screen_->titleLabel() && screen_->appIconView() && screen_->backButton());
        const ui::Rect title = inScreen(*screen_->titleLabel());
        const ui::Rect icon = inScreen(*screen_->appIconView());
        const double back = inScreen(*screen_->backButton()).maxX();
        if (tablet) {
            const double margin = inScreen(*screen_->quizEndPurchaseButton()->superview()).minX();
            EXPECT_NEAR(title.minX(), margin, 1) << "the title is off the panel's margin";
            EXPECT_NEAR(icon.minX(), margin, 1) << "the application's icon is off the panel's margin";
        } else {
            EXPECT_GT(title.minX(), back) << "the title runs under Back";
            EXPECT_GT(icon.minX(), back) << "the application's icon runs under Back";
        }
        EXPECT_LE(title.maxX(), inScreen(*screen_->topPanelView()).maxX());
        EXPECT_GE(title.width(), 150) << "the title has no room left";
    }
    // The player takes a name, on the service too: a poster the feed shows.
    void nameThePlayer(const std::string& first = "Vera") {
        auto me = VelkoraAgentInternal::instance().velkoraUser();
        ASSERT_TRUE(me);
        me->setFirstName(first);
        auto caller = std::make_shared<Caller>();
        VelkoraServerApi::setUserData(me, Caller::of(caller));
        ASSERT_TRUE(waitFor([&] { return !caller->answers.empty() || !caller->errors.empty(); }));
        ASSERT_TRUE(settle());
    }
    // Untimed questions (no bonus blurs the points), 10, 20, 30... points each.
    int64_t addPlainQuiz(int questions) {
        std::string json;
        for (int i = 1; i <= questions; ++i) {
            if (i > 1) json += ',';
            json += question(i, 10 * i, 0);
        }
        return addQuiz(quizJson(json));
    }
    // Answers `right` questions correctly, then the next one wrongly (when there is one), and waits for
    // the panel.
    void play(int right, bool thenWrong = true) {
        for (int i = 0; i < right; ++i) {
            answer(0);
            loop().advance(0.6);
        }
        if (thenWrong) {
            answer(1);
            loop().advance(0.6);
        }
        ASSERT_FALSE(screen_->quizEndView()->isHidden());
        // The panel lets taps pass for a moment after it replaced the question.
        loop().advance(VelkoraQuizPlayViewController::kEndPanelTapGuard);
        window_->layoutIfNeeded();
    }
    std::shared_ptr<VelkoraQuizEndTableCell> row(int r) {
        return std::dynamic_pointer_cast<VelkoraQuizEndTableCell>(
            screen_->quizEndTable()->cellForRowAtIndexPath(ui::IndexPath::of(r, 0)));
    }
    std::vector<std::string> rowTitles() {
        std::vector<std::string> out;
        for (int r = 0; r < screen_->quizEndTable()->numberOfRowsInSection(0); ++r)
            out.push_back(row(r) && row(r)->titleLabel() ? row(r)->titleLabel()->text() : "<none>");
        return out;
    }
    bool tapRow(int r) { return screen_->quizEndTable()->tapRowAtIndexPath(ui::IndexPath::of(r, 0)); }
    // Waits for the hidden reward page of the current game to be read.
    void waitRewardPage(size_t pages = 1) {
        ASSERT_TRUE(waitFor([&] {
            return svc.requestsFor("/adnet/ad").size() >= pages && screen_->rewardWebView() &&
                   !screen_->rewardWebView()->isLoading();
        }));
    }
    // The score's post answered late, once released, and refused by the service when it `fails`.
    void holdThePostsReply(bool fails) {
        svc.clearRequests();
        svc.addFault(replyFault("sendFeed2", ReplyCut::Late));
        if (fails) {
            svc.addFault(service::Fault{"sendFeed2", service::Fault::Kind::ErrorCode, "SERVICE_DOWN", 500, 0, 1});
        }
    }
    // The lost game of loseOnTheSecondOfThreeWithoutOffer, with the store's coin pack known: on a phone, the
    // player starting with `coins`; on a tablet, after the phone's case, as the player it left.
    void loseWithTheCoinPackKnown(bool tablet, int coins) {
        if (tablet) {
            screen_.reset();
            becomeTablet();
        } else {
            startPlayer(coins);
            VelkoraQuizIAPServerManager::instance().initProducts();
        }
        ASSERT_TRUE(waitAdvancing(
            [] {
                return VelkoraQuizIAPServerManager::instance().productByKey(
                           VelkoraQuizPlayViewController::kCoinPack1) != nullptr;
            },
            30));
        ASSERT_NO_FATAL_FAILURE(loseOnTheSecondOfThreeWithoutOffer());
    }
    // With the reward offer switched off: opens a quiz of three plain questions, loses it on the second
    // (10 points) once its reward page was read, and waits for the panel to settle.
    void loseOnTheSecondOfThreeWithoutOffer() {
        VelkoraAgentInternal::instance().appData()->setAppReward(false);
        const size_t pages = svc.requestsFor("/adnet/ad").size();
        open(addPlainQuiz(3));
        ASSERT_NO_FATAL_FAILURE(waitRewardPage(pages + 1));
        ASSERT_NO_FATAL_FAILURE(play(1));
        ASSERT_TRUE(settle());
    }
};

TEST_F(QuizEndTest, RowsFollowWhereTheGameEndedAndALifeNeedsFiftyCoins) {
    struct Case {
        const char* name;
        int questions, right, coins;
        std::vector<std::string> titles;
        bool lifeUsable;
    };
    const std::vector<std::string> four = {"Start a new game", "Leaderboard", "Suggest a question", "Exit"};
    std::vector<std::string> five = four;
    five.insert(five.begin(), "Use a life (50 coins)");
    const Case cases[] = {
        {"lost on the last question", 2, 1, 100, four, false},
        {"lost on question 3 of 10", 10, 2, 50, five, true},
        {"49 coins", 10, 2, 49, five, false},
    };
    startPlayer(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.setUserCoins(kDemo, userId_, c.coins);
        VelkoraAgentInternal::instance().velkoraUser()->setCoins(c.coins);
        open(addPlainQuiz(c.questions));
        play(c.right);
        EXPECT_EQ(rowTitles(), c.titles);
        if (c.titles.size() == 5) {
            auto life = row(0);
            ASSERT_TRUE(life);
            EXPECT_EQ(life->titleLabel()->alpha(), c.lifeUsable ? 1.0 : 0.5);
            EXPECT_EQ(life->isUserInteractionEnabled(), c.lifeUsable);
            EXPECT_EQ(row(1)->titleLabel()->alpha(), 1.0);
            if (!c.lifeUsable) {
                EXPECT_FALSE(tapRow(0)); // a dimmed life cannot be chosen
                EXPECT_FALSE(screen_->quizEndView()->isHidden());
            }
        }
    }
}

TEST_F(QuizEndTest, ALifeGoesOnAtTheNextQuestionAndItsEndUpdatesTheEarlierScore) {
    StandIn store;
    store.registerAs("quizStore");
    startPlayer(50);
    const int before = serviceScore();
    const int64_t id = addPlainQuiz(3);
    open(id);
    play(1); // 10 points, lost on question 2 of 3
    ASSERT_TRUE(waitForRequests("setScore", 1));
    ASSERT_TRUE(tapRow(0));
    EXPECT_TRUE(screen_->quizEndView()->isHidden());
    EXPECT_EQ(screen_->currentQuestionIndex(), 2);
    EXPECT_EQ(screen_->currentScore(), 10);
    EXPECT_EQ(VelkoraAgentInternal::instance().velkoraUser()->coins(), 0);
    ASSERT_TRUE(waitForRequests("updateQuizProduct", 1));
    const auto lives = svc.requestsFor("updateQuizProduct")[0];
    EXPECT_EQ(param(lives, "coins"), "-50"); // a spend
    EXPECT_EQ(param(lives, "lives"), "1");
    EXPECT_EQ(param(lives, "quizId"), std::to_string(id));
    EXPECT_EQ(param(lives, "questionId"), "2");
    ASSERT_TRUE(settle());
    EXPECT_EQ(serviceCoins(), 0);

    play(1, false); // question 3 right: 40 points, congratulations
    EXPECT_EQ(screen_->gameOverLabel()->text(), "Congratulations!");
    ASSERT_TRUE(waitForRequests("setScore", 2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(svc.selectRows("SELECT score FROM scores WHERE user_id = ? AND level = ?",
                             {userId_, "quiz_" + std::to_string(id)}),
              (std::vector<std::vector<std::string>>{{"40"}}));
    EXPECT_EQ(serviceScore(), before + 40);

    // Past the last question the store is given no question.
    screen_->quizEndPurchaseLivesClicked(nullptr);
    EXPECT_EQ(VelkoraScreenArguments::object2(store.arguments).int64Or(0), -1);
}

TEST_F(QuizEndTest, OptionsOpenTheirScreensByNameAndExitReportsOnce) {
    StandIn leaderboard, form, store;
    leaderboard.registerAs("leaderboard");
    form.registerAs("quizSuggestQuestion");
    store.registerAs("quizStore");
    startPlayer(0);
    const int64_t id = addPlainQuiz(2);
    open(id);
    play(1); // lost on the last question: no life, four rows

    ASSERT_TRUE(tapRow(1)); // leaderboard
    EXPECT_EQ(VelkoraScreenArguments::object1(leaderboard.arguments).toText(), "quiz_" + std::to_string(id));
    EXPECT_FALSE(leaderboard.last->shouldShowProfileButton()) << "only the leaderboard feature has it";
    EXPECT_EQ(nav_->viewControllers().size(), 2u);
    nav_->popViewController(false);

    ASSERT_TRUE(tapRow(2)); // the form, modal
    EXPECT_EQ(VelkoraScreenArguments::object1(form.arguments).int64Or(0), id);
    EXPECT_TRUE(nav_->presentedViewController());
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
    nav_->dismissViewController(false);

    // The coin pack's button: the store, for the question the game ended on.
    screen_->quizEndPurchaseLivesClicked(nullptr);
    EXPECT_EQ(VelkoraScreenArguments::object1(store.arguments).int64Or(0), id);
    EXPECT_EQ(VelkoraScreenArguments::object2(store.arguments).int64Or(0), 2);
    nav_->popViewController(false);

    // Any other option only says so.
    screen_->quizEndDidSelectOption(7);
    EXPECT_TRUE(logged("Velkora (E) - QUIZ END: Unknown option selected !!"));
    EXPECT_EQ(nav_->viewControllers().size(), 1u);

    ASSERT_TRUE(tapRow(3)); // exit
    EXPECT_EQ(container_->backs, 1);
    ASSERT_TRUE(waitForRequests("reportQuiz", 1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("reportQuiz"), 1u);
    EXPECT_EQ(leaderboard.made + form.made + store.made, 3);
}

TEST_F(QuizEndTest, ANewGameFetchesTheQuizAgainAndAMissingScreenIsNotPartOfTheBuild) {
    VelkoraScreenRegistry::instance().unregisterScreen("quizStore");
    startPlayer(0);
    const int64_t id = addPlainQuiz(3);
    open(id);
    play(0);
    const size_t fetches = count("getQuiz");
    ASSERT_TRUE(tapRow(1)); // a new game
    EXPECT_FALSE(screen_->inContinueQuizMode());
    waitLoaded();
    EXPECT_EQ(count("getQuiz"), fetches + 1);
    EXPECT_TRUE(screen_->quizEndView()->isHidden());
    EXPECT_EQ(screen_->currentQuestionIndex(), 0);
    EXPECT_EQ(count("reportQuiz"), 1u);

    // Lost on question 1 of 3 with no coins: the life row sends to the store, which this build lacks.
    play(0);
    screen_->quizEndDidSelectOption(VelkoraQuizPlayViewController::QuizEndUseLife);
    EXPECT_TRUE(logged("quizStore is not part of this build"));
    EXPECT_FALSE(screen_->quizEndView()->isHidden());
    EXPECT_EQ(count("updateQuizProduct"), 0u);
}

TEST_F(QuizEndTest, TheOverlayIsInvertedToWholePixelsAndTheCoinPackShowsItsPrice) {
    startPlayer(0);
    VelkoraQuizIAPServerManager::instance().initProducts();
    ASSERT_TRUE(waitAdvancing(
        [] {
            return VelkoraQuizIAPServerManager::instance().productByKey(VelkoraQuizPlayViewController::kCoinPack1) !=
                   nullptr;
        },
        30));
    open(addPlainQuiz(2));
    play(0);
    auto overlay = screen_->quizEndOverlayImageView();
    ASSERT_TRUE(overlay->image());
    EXPECT_EQ(overlay->image()->pixelAt(5, 5) >> 24, 204u);
    EXPECT_EQ(overlay->image()->pixelWidth(), static_cast<int>(overlay->frame().size.width));
    EXPECT_FALSE(screen_->quizEndPurchaseButton()->superview()->isHidden());
    EXPECT_FALSE(screen_->quizEndPurchaseLivesPriceLabel()->text().empty());
    EXPECT_FALSE(screen_->quizEndPurchaseButton()->titleForState(ui::ControlStateNormal).value_or("").empty());

    // A fractional frame becomes whole pixels; an empty one no picture, and nothing fails.
    overlay->setFrame({0, 0, 100.6, 40.4});
    screen_->prepareQuizEndOverlayImage();
    ASSERT_TRUE(overlay->image());
    EXPECT_EQ(overlay->image()->pixelWidth(), 101);
    EXPECT_EQ(overlay->image()->pixelHeight(), 40);
    EXPECT_EQ(overlay->image()->pixelAt(100, 39) >> 24, 204u);
    overlay->setFrame({0, 0, 0, 40});
    screen_->prepareQuizEndOverlayImage();
    EXPECT_FALSE(overlay->image());
}

TEST_F(QuizEndTest, GameOverAndCongratulationsLookLikeTheirPicturesOnPhoneAndTablet) {
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        // No offer in the pictures: the reward page has its own test.
        ASSERT_NO_FATAL_FAILURE(loseWithTheCoinPackKnown(tablet, 60));
        {
            // "Post score" is a button of its own under the points: centred, a readable title with room on
            // every side inside the kit's face, clear of the coin pack below.
            const auto& post = *screen_->postScoreButton();
            const ui::Rect b = post.frame();
            const ui::Rect points = screen_->pointsReachedLabel()->frame();
            const ui::Rect box = screen_->quizEndPurchaseButton()->superview()->frame();
            EXPECT_GE(b.minY(), points.maxY());
            EXPECT_LE(b.maxY() + 8, box.minY());
            EXPECT_NEAR(b.midX(), post.superview()->bounds().midX(), 0.5);
            const ui::Size title = post.titleLabel()->intrinsicContentSize();
            EXPECT_GE(post.titleLabel()->font()->pointSize(), 14);
            EXPECT_GE(b.width() - title.width, 2 * 8);
            EXPECT_GE(b.height() - title.height, 2 * 8);
            EXPECT_TRUE(post.backgroundImageForState(ui::ControlStateNormal));
        }
        if (tablet) {
            // The panel keeps a readable column in the middle, drawn larger than a phone's, and no larger than
            // lets every action show whole without scrolling.
            const ui::View& box = *screen_->quizEndPurchaseButton()->superview();
            const ui::View& column = drawnColumnOf(box);
            EXPECT_GT(column.transform().a, 1.15);
            EXPECT_NEAR(box.convertRectToView(box.bounds(), nullptr).midX(), 384, 1);
            const auto& table = *screen_->quizEndTable();
            EXPECT_LE(table.contentSize().height, table.bounds().height());
            EXPECT_LE(table.convertRectToView(table.bounds(), nullptr).maxY(), 1024 + 0.5);
        }
        {
            // The coin pack is a button as wide as the options under it, on a phone and on a tablet alike: not
            // a button over half the row with the row's other half left empty beside it.
            const auto& buy = *screen_->quizEndPurchaseButton();
            const ui::Rect b = buy.convertRectToView(buy.bounds(), nullptr);
            auto first = row(0);
            ASSERT_TRUE(first && first->backgroundView() && !first->backgroundView()->subviews().empty());
            const ui::View& face = *first->backgroundView()->subviews().front();
            const ui::Rect option = face.convertRectToView(face.bounds(), nullptr);
            EXPECT_NEAR(b.minX(), option.minX(), 1);
            EXPECT_NEAR(b.maxX(), option.maxX(), 1);
        }
        expectBarOnThePanelsMargin(tablet);
        expectLooksLike(tablet ? "QuizEndGameOverTablet" : "QuizEndGameOverPhone");
        screen_->quizEndDidSelectOption(VelkoraQuizPlayViewController::QuizEndNewGame);
        waitLoaded();
        play(3, false);
        ASSERT_TRUE(settle());
        // The question played last stays behind the panel: none of it may show through.
        EXPECT_DOUBLE_EQ(screen_->quizEndView()->backgroundColor().a, 1.0);
        expectBarOnThePanelsMargin(tablet);
        expectLooksLike(tablet ? "QuizEndCongratulationsTablet" : "QuizEndCongratulationsPhone");
    }
}

// A game that scored nothing has no "Post score" and no notice of a post: the coin pack stands right under
// the points, not below an empty band, and the next game that scores has its band back.
TEST_F(QuizEndTest, AGameOfNoPointsLeavesNoEmptyBandAboveTheCoinPack) {
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        ASSERT_NO_FATAL_FAILURE(loseWithTheCoinPackKnown(tablet, 60));
        const ui::View& box = *screen_->quizEndPurchaseButton()->superview();
        ASSERT_FALSE(box.isHidden());
        const double withBand = box.frame().minY();
        const ui::Rect post = screen_->postScoreButton()->frame();
        const double points = screen_->pointsReachedLabel()->frame().maxY();
        struct Game {
            const char* name;
            int right;
            bool band;
        };
        for (const Game& game : {Game{"no points", 0, false}, Game{"points again", 1, true}}) {
            SCOPED_TRACE(game.name);
            screen_->quizEndDidSelectOption(VelkoraQuizPlayViewController::QuizEndNewGame);
            waitLoaded();
            ASSERT_NO_FATAL_FAILURE(play(game.right));
            ASSERT_TRUE(settle());
            EXPECT_EQ(screen_->postScoreButton()->isHidden(), !game.band);
            if (game.band) {
                EXPECT_DOUBLE_EQ(box.frame().minY(), withBand);
            } else {
                EXPECT_LT(box.frame().minY(), withBand);
                EXPECT_GE(box.frame().minY(), points);
                EXPECT_LE(box.frame().minY() - points, post.minY() - points + 0.5) << "an empty band above the pack";
            }
            // The options follow the pack wherever it stands, and none leaves the screen.
            const ui::Rect table = screen_->quizEndTable()->frame();
            EXPECT_GE(table.minY(), box.frame().maxY());
        }
    }
}

// The coin pack reads as one button: its price stands on the green face, on the right, clear of the pack's
// title and both whole; a tap on the price is a tap on the button and opens the coin store for the game.
TEST_F(QuizEndTest, TheCoinPackIsOneButtonThatCarriesItsPrice) {
    StandIn store;
    store.registerAs("quizStore");
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        ASSERT_NO_FATAL_FAILURE(loseWithTheCoinPackKnown(tablet, 0));
        const auto& buy = *screen_->quizEndPurchaseButton();
        const auto& price = *screen_->quizEndPurchaseLivesPriceLabel();
        ASSERT_FALSE(buy.superview()->isHidden());
        EXPECT_EQ(buy.titleForState(ui::ControlStateNormal).value_or(""), "100 Coins");
        EXPECT_EQ(price.text(), "$0.99");
        // Everything measured on the button, the title's place as the button lays it out.
        const ui::Rect face = buy.bounds();
        const ui::Rect p = price.convertRectToView(price.bounds(), &buy);
        const ui::Rect title = buy.titleRectForContentRect(buy.contentRectForBounds(face));
        EXPECT_TRUE(p.minX() >= face.minX() && p.maxX() <= face.maxX() && p.minY() >= face.minY() &&
                    p.maxY() <= face.maxY())
            << "the price stands beside the button, not on it";
        const double priceWidth = price.intrinsicContentSize().width;
        EXPECT_LE(priceWidth, p.width()) << "the price is cut";
        EXPECT_GE(title.width(), buy.titleLabel()->intrinsicContentSize().width) << "the title is cut";
        EXPECT_GE(p.maxX() - priceWidth - title.maxX(), 12) << "the title runs into the price";
        EXPECT_GE(face.maxX() - p.maxX(), 10) << "the price touches the button's edge";
        EXPECT_LE(face.maxX() - p.maxX(), 20) << "the price stands in the middle, not at the button's end";
        EXPECT_NEAR(title.minX() - face.minX(), face.maxX() - p.maxX(), 1) << "the two ends are not as far in";
        EXPECT_NEAR(p.midY(), face.midY(), 1);
        EXPECT_NEAR(title.midY(), face.midY(), 1);

        const int opened = store.made;
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(price));
        EXPECT_EQ(store.made, opened + 1) << "a tap on the price does not reach the button";
        nav_->popViewController(false);
    }
}

TEST_F(QuizEndTest, PostToFeedStoresThePlayActionAndPrivateUsersSkipIt) {
    startPlayer(0);
    ASSERT_NO_FATAL_FAILURE(nameThePlayer());
    const int64_t id = addPlainQuiz(2);
    open(id);
    play(1);
    screen_->postScoreButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitForRequests("sendFeed2", 1));
    ASSERT_TRUE(settle());
    auto rows = svc.selectRows("SELECT message, action_verb, action_id, content_type, desc_text, desc_image_url "
                               "FROM feed WHERE user_id = ?",
                               {userId_});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "I scored 10 points in Test quiz!");
    EXPECT_EQ(rows[0][1], "Play");
    EXPECT_EQ(rows[0][2], "velkora-quiz-" + std::to_string(id));
    EXPECT_EQ(rows[0][3], "text/plain");
    EXPECT_EQ(rows[0][4], "Can you beat my score?");
    EXPECT_EQ(rows[0][5], VelkoraAgentInternal::instance().appData()->appImage().value_or(""));

    VelkoraAgentInternal::instance().getUserInfo()->setIsPrivateMode(true);
    screen_->postToFeed();
    EXPECT_TRUE(logged("Velkora - Skipping feed for private users"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("sendFeed2"), 1u);
}

// The person's tap on "Post score" says what became of it: on the feed, not posted while private, or
// failed; one score is posted once.
TEST_F(QuizEndTest, PostScoreTellsThePersonWhatBecameOfThePost) {
    startPlayer(0);
    open(addPlainQuiz(2));
    play(1);
    auto& button = *screen_->postScoreButton();
    // A player without a name is asked to sign in first: the feed shows no post of a nameless poster, so
    // "on the activity feed" would be untrue, and nothing is sent.
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(button));
    ASSERT_TRUE(settle());
    auto ask = shownPopup();
    ASSERT_TRUE(ask) << "no sign-in question";
    EXPECT_EQ(ask->messageLable()->text(), "Sign in to post your score on the activity feed.");
    EXPECT_EQ(toastShowing(), "");
    EXPECT_EQ(count("sendFeed2"), 0u);
    EXPECT_TRUE(button.isEnabled());
    ASSERT_TRUE(leavePopup(PopupExit::TapOutside));
    ASSERT_TRUE(settle());

    // With a name, the score goes to the feed.
    ASSERT_NO_FATAL_FAILURE(nameThePlayer());
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(button));
    ASSERT_TRUE(waitForRequests("sendFeed2", 1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(toastShowing(), "Your score is on the activity feed.");
    EXPECT_TRUE(button.isHidden()) << "the posted score is still offered";
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(button));
    loop().advance(3);
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("sendFeed2"), 1u);
    EXPECT_EQ(svc.selectRows("SELECT 1 FROM feed WHERE user_id = ?", {userId_}).size(), 1u);

    // The next game's score may be posted; a private user is told why it is not.
    screen_->quizEndDidSelectOption(VelkoraQuizPlayViewController::QuizEndNewGame);
    waitLoaded();
    play(1);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(button.isHidden());
    VelkoraAgentInternal::instance().getUserInfo()->setIsPrivateMode(true);
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(button));
    ASSERT_TRUE(settle());
    EXPECT_NE(toastShowing().find("private"), std::string::npos) << toastShowing();
    EXPECT_EQ(count("sendFeed2"), 1u);

    // A game that scored nothing offers no post of it.
    screen_->quizEndDidSelectOption(VelkoraQuizPlayViewController::QuizEndNewGame);
    waitLoaded();
    play(0);
    EXPECT_TRUE(button.isHidden()) << "0 points offered to the feed";
}

// What became of the post is told in a band of its own under the points: the coin pack and the options
// move down for as long as it shows, so it covers none of them, on a phone and a tablet held either way,
// long words too; once it goes the panel is as it was, and "Post score" is back where a post is still to
// be made.
TEST_F(QuizEndTest, ThePostNoticeTakesABandOfItsOwnUnderThePoints) {
    struct Case {
        const char* what;
        bool tablet;
        std::optional<VelkoraOrientation> turn;
        bool isPrivate; // the player's activity is private: the longer word, and the button comes back
    };
    const Case cases[] = {
        {"phone, upright", false, std::nullopt, false},
        {"phone, turned", false, VelkoraOrientation::LandscapeLeft, false},
        {"phone, upright, private", false, std::nullopt, true},
        {"tablet, upright", true, std::nullopt, false},
        {"tablet, turned", true, VelkoraOrientation::LandscapeRight, false},
        {"tablet, turned, private", true, VelkoraOrientation::LandscapeLeft, true},
    };
    startPlayer(60);
    ASSERT_NO_FATAL_FAILURE(nameThePlayer());
    VelkoraQuizIAPServerManager::instance().initProducts();
    ASSERT_TRUE(waitAdvancing(
        [] {
            return VelkoraQuizIAPServerManager::instance().productByKey(VelkoraQuizPlayViewController::kCoinPack1) !=
                   nullptr;
        },
        30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tablet && ui::Device::current().userInterfaceIdiom() != ui::UserInterfaceIdiom::Pad) {
            screen_.reset();
            becomeTablet();
        }
        VelkoraAgentInternal::instance().getUserInfo()->setIsPrivateMode(c.isPrivate);
        ASSERT_NO_FATAL_FAILURE(loseOnTheSecondOfThreeWithoutOffer());
        if (c.turn) {
            VelkoraDevice::setOrientation(*c.turn);
            nav_->view()->setTransform(
                ui::AffineTransform::rotation(rotationForStatusBarOrientation(static_cast<int>(*c.turn))));
            nav_->view()->setFrame(ui::Screen::main().bounds());
            window_->layoutIfNeeded();
        }
        ui::View& box = *screen_->quizEndPurchaseButton()->superview();
        ASSERT_FALSE(box.isHidden());
        const ui::Rect boxBefore = box.frame();
        const double rowHeight = screen_->quizEndTable()->rowHeight();
        const size_t posts = count("sendFeed2");
        auto& button = *screen_->postScoreButton();
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(button));
        if (!c.isPrivate) {
            ASSERT_TRUE(waitForRequests("sendFeed2", posts + 1));
        }
        ASSERT_TRUE(settle());
        window_->layoutIfNeeded();
        const std::string said = toastShowing();
        EXPECT_EQ(said.find(c.isPrivate ? "Your activity is private" : "Your score is on the activity feed."), 0u)
            << said;
        const ui::View* notice = toastViewShowing();
        ASSERT_TRUE(notice);
        const ui::Rect card = notice->convertRectToView(notice->bounds(), nullptr);
        const ui::Rect screen = ui::Screen::main().bounds();
        EXPECT_TRUE(card.minX() >= screen.minX() - 0.5 && card.maxX() <= screen.maxX() + 0.5 &&
                    card.minY() >= screen.minY() - 0.5 && card.maxY() <= screen.maxY() + 0.5)
            << "the notice runs off the screen";
        auto clear = [&](const ui::View& v, const std::string& name) {
            if (v.isHidden()) return;
            const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
            const bool apart = r.maxX() <= card.minX() + 0.5 || card.maxX() <= r.minX() + 0.5 ||
                               r.maxY() <= card.minY() + 0.5 || card.maxY() <= r.minY() + 0.5;
            EXPECT_TRUE(apart) << "the notice covers " << name;
        };
        clear(*screen_->gameOverLabel(), "the title");
        clear(*screen_->pointsReachedLabel(), "the points");
        clear(box, "the coin pack");
        clear(button, "Post score");
        int rows = 0;
        for (const auto& cell : screen_->quizEndTable()->visibleCells())
            clear(*cell, "option " + std::to_string(++rows));
        // A phone on its side has room for the options only by scrolling them.
        if (c.tablet || !c.turn) {
            EXPECT_GT(rows, 0);
        }
        // Elsewhere each option stays whole under the band, the last one ("Exit") too.
        if (c.tablet || !c.turn) {
            auto& table = *screen_->quizEndTable();
            const ui::Rect shown = table.convertRectToView(table.bounds(), nullptr);
            ASSERT_GT(table.numberOfRowsInSection(0), 0);
            for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
                const ui::Rect option =
                    table.convertRectToView(table.rectForRowAtIndexPath(ui::IndexPath::of(r, 0)), nullptr);
                EXPECT_LE(option.maxY(), std::min(shown.maxY(), screen.maxY()) + 0.5) << "option " << r << " is cut";
            }
        }

        // Gone after its time, the band closes again.
        loop().advance(12);
        ASSERT_TRUE(settle());
        window_->layoutIfNeeded();
        EXPECT_EQ(toastShowing(), "");
        EXPECT_EQ(box.frame(), boxBefore) << "the coin pack stays pushed down";
        EXPECT_EQ(screen_->quizEndTable()->rowHeight(), rowHeight) << "the options stay drawn together";
        EXPECT_EQ(button.isHidden(), !c.isPrivate) << "Post score after the notice";
        if (c.turn) {
            VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
            nav_->view()->setTransform(ui::AffineTransform::identity());
            nav_->view()->setFrame(ui::Screen::main().bounds());
        }
    }
    VelkoraAgentInternal::instance().getUserInfo()->setIsPrivateMode(false);
}

// The points reached read as the leaderboard and the quiz profile show scores, with the locale's grouping.
TEST_F(QuizEndTest, ThePointsReachedAreGroupedAsOtherScoresAre) {
    startPlayer(0);
    open(addQuiz(quizJson(question(1, 1510, 0) + "," + question(2, 20, 0))));
    ASSERT_NO_FATAL_FAILURE(play(1));
    EXPECT_EQ(screen_->pointsReachedLabel()->text(), "1,510 points");
}

// The answer to a post comes after the next end is on show (a new game played while it was late): it tells
// what became of the earlier score, and leaves the later score's offer as it is, since that one is not
// posted; a score is posted once.
TEST_F(QuizEndTest, APostAnsweredAfterTheNextEndLeavesThatEndsScoreOffered) {
    const struct {
        const char* name;
        bool fails;
        const char* notice;
        size_t rows; // the feed's new rows once answered
    } cases[] = {{"posted", false, "Your score is on the activity feed.", 1}, {"failed", true, "", 0}};
    startPlayer(0);
    ASSERT_NO_FATAL_FAILURE(nameThePlayer());
    const int64_t id = addPlainQuiz(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto feedRows = [&] {
            return svc.selectRows("SELECT message FROM feed WHERE user_id = ? ORDER BY id", {userId_});
        };
        const size_t before = feedRows().size();
        open(id);
        play(1);
        auto& button = *screen_->postScoreButton();
        svc.clearRequests();
        svc.addFault(service::Fault{"sendFeed2", service::Fault::Kind::Delay, "", 500, 600, 1});
        if (c.fails) {
            svc.addFault(service::Fault{"sendFeed2", service::Fault::Kind::ErrorCode, "SERVICE_DOWN", 500, 0, 1});
        }
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(button));
        ASSERT_TRUE(waitFor([&] { return count("sendFeed2") == 1; }));
        EXPECT_FALSE(button.isEnabled()) << "the post on its way is offered again";
        ASSERT_TRUE(tapRow(1)); // a new game
        ASSERT_TRUE(waitAdvancing(
            [&] { return screen_->playState() == VelkoraQuizPlayViewController::PlayState::Question; }, 30));
        window_->layoutIfNeeded();
        play(2);
        ASSERT_TRUE(button.isEnabled() && !button.isHidden()) << "the new score is not offered";

        svc.releaseDelays();
        ASSERT_TRUE(settle());
        loop().advance(0.5);
        if (c.notice[0]) {
            EXPECT_EQ(toastShowing(), c.notice);
        } else {
            EXPECT_NE(toastShowing(), "");
        }
        EXPECT_TRUE(button.isEnabled()) << "the new score's offer rests for the earlier one's post";
        EXPECT_EQ(feedRows().size(), before + c.rows);
        // The notice of the earlier post stands in the offer's band for as long as it is read; then the new
        // score is offered again.
        svc.clearFaults();
        loop().advance(8);
        ASSERT_TRUE(settle());
        window_->layoutIfNeeded();
        EXPECT_FALSE(button.isHidden()) << "the new score's offer went with the earlier one's post";
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(button));
        ASSERT_TRUE(settle());
        loop().advance(0.5);
        EXPECT_EQ(toastShowing(), "Your score is on the activity feed.");
        EXPECT_TRUE(button.isHidden());
        auto rows = feedRows();
        ASSERT_EQ(rows.size(), before + c.rows + 1);
        EXPECT_EQ(rows.back()[0], "I scored 30 points in Test quiz!");
        loop().advance(5);
    }
}

// The host takes the quiz end off its stack while the post is on its way, and keeps the screen: the answer,
// posted or failed, tells nothing over the host's screens, and a second tap before it posted nothing more.
TEST_F(QuizEndTest, APostAnsweredAfterTheHostTookTheEndAwayShowsNothingOverTheHostsScreens) {
    startPlayer(0);
    ASSERT_NO_FATAL_FAILURE(nameThePlayer());
    const int64_t id = addPlainQuiz(3);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "posted");
        auto feedRows = [&] { return svc.selectRows("SELECT 1 FROM feed WHERE user_id = ?", {userId_}).size(); };
        const size_t before = feedRows();
        auto nav = openAsHostFeature(id);
        ASSERT_TRUE(screen_);
        ASSERT_NO_FATAL_FAILURE(play(1));
        ASSERT_NO_FATAL_FAILURE(holdThePostsReply(fails));
        auto& button = *screen_->postScoreButton();
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(button));
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(button));
        ASSERT_TRUE(waitFor([&] { return count("sendFeed2") == 1; }));
        nav->popToRootViewController(false);
        loop().advance(1);
        svc.releaseDelays();
        ASSERT_TRUE(settle());
        loop().advance(0.5);
        EXPECT_EQ(toastShowing(), "") << "a notice of the quiz the host took away";
        EXPECT_EQ(count("sendFeed2"), 1u);
        EXPECT_EQ(feedRows(), before + (fails ? 0 : 1));
        // Kept by the host, the end still offers the score only while it is not posted.
        EXPECT_EQ(button.isHidden(), !fails);
        EXPECT_EQ(button.isEnabled(), fails);
        svc.clearFaults();
        loop().advance(10);
        ASSERT_TRUE(settle());
    }
}

// The host covers the quiz end with a screen of its own while the post is on its way, then goes back to it:
// nothing was told over the host's screen, and the end the person comes back to offers the score again if
// the post failed (the button gave way for a notice that never showed), and no more once it is posted.
TEST_F(QuizEndTest, APostAnsweredWhileTheHostCoversTheEndLeavesTheOfferRightOnReturn) {
    startPlayer(0);
    ASSERT_NO_FATAL_FAILURE(nameThePlayer());
    const int64_t id = addPlainQuiz(3);
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failed" : "posted");
        auto nav = openAsHostFeature(id);
        ASSERT_TRUE(screen_);
        ASSERT_NO_FATAL_FAILURE(play(1));
        ASSERT_NO_FATAL_FAILURE(holdThePostsReply(fails));
        auto& button = *screen_->postScoreButton();
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(button));
        ASSERT_TRUE(waitFor([&] { return count("sendFeed2") == 1; }));
        nav->pushViewController(ui::ViewController::create(), false);
        loop().advance(1);
        ASSERT_FALSE(screen_->view()->window());
        svc.releaseDelays();
        ASSERT_TRUE(settle());
        loop().advance(0.5);
        EXPECT_EQ(toastShowing(), "") << "a notice of the covered quiz over the host's screen";
        nav->popViewController(false);
        loop().advance(1);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(screen_->view()->window());
        EXPECT_EQ(button.isHidden(), !fails) << "\"Post score\" on the end the person came back to";
        EXPECT_EQ(button.isEnabled(), fails);
        EXPECT_EQ(count("sendFeed2"), 1u);
        svc.clearFaults();
        loop().advance(10);
        ASSERT_TRUE(settle());
    }
}

// The reward offer: the hidden ad page of each fetched game, read once, offered from the threshold on.
TEST_F(QuizEndTest, TheRewardOfferFollowsThePageAndTheThreshold) {
    using K = service::Fault::Kind;
    startPlayer(0);
    auto app = VelkoraAgentInternal::instance().appData();
    app->setAppReward(true);
    app->setAppRewardQuizThreshold(100);
    const std::string filler(120, '.');
    // 99 characters in all, a link among them.
    const std::string shortPage = "<a href=\"https://ads.example/c\">x</a>" + std::string(99 - 37, '.');
    ASSERT_EQ(shortPage.size(), 99u);
    const std::string frame = services::OutsideEndpoints::url(services::OutsideEndpoints::Service::AdNetwork, "x");
    struct Case {
        const char* name;
        int points;
        std::optional<service::Fault> fault;
        bool offered;
        const char* line;
    };
    const Case cases[] = {
        {"the network's page, 99 points", 99, std::nullopt, false, nullptr},
        {"the network's page, 100 points", 100, std::nullopt, true, nullptr},
        {"99 characters", 100, service::Fault{"/adnet/ad", K::NotJson, "<html><body>" + shortPage + "</body></html>"},
         false, "Velkora - Reward response string is empty or two short"},
        {"no link, in frames", 100,
         service::Fault{"/adnet/ad", K::NotJson,
                        "<html><body><p>" + filler + "</p><iframe src=\"" + frame + "\"></iframe></body></html>"},
         false, "Velkora - Reward response parsing error - cannot find href attribute"},
        {"no closing quote", 100,
         service::Fault{"/adnet/ad", K::NotJson,
                        "<html><body><p>" + filler + " href=\"https://ads.example/c</p></body></html>"},
         false, "Velkora - Reward response parsing error - cannot find href attribute end"},
        {"empty", 100, service::Fault{"/adnet/ad", K::HttpStatus, "", 200}, false, "Velkora - No Ad Content Received"},
        {"a 500", 100, service::Fault{"/adnet/ad", K::HttpStatus, "", 500}, false, "Velkora - No Ad Content Received"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clearFaults();
        if (c.fault) svc.addFault(*c.fault);
        capture_->clear();
        const size_t pages = svc.requestsFor("/adnet/ad").size();
        const int64_t id = addQuiz(quizJson(question(1, c.points, 0) + "," + question(2, 10, 0)));
        open(id);
        waitRewardPage(pages + 1);
        ASSERT_TRUE(settle());
        play(1);
        EXPECT_EQ(!screen_->rewardUrlStr().empty(), c.offered || c.points < 100);
        EXPECT_EQ(screen_->quizEndRewardView()->isHidden(), !c.offered);
        EXPECT_EQ(screen_->quizEndImageLineTopSpaceToBuyViewConstraint()->priority(), c.offered ? 700 : 900);
        const auto events = loggedEvents();
        EXPECT_EQ(std::count(events.begin(), events.end(), "quiz;reward-displayed;" + std::to_string(id)),
                  c.offered ? 1 : 0);
        // Read once, when the page had finished as a whole.
        if (c.line) {
            EXPECT_EQ(capture_->count(c.line), 1u);
        }
    }
}

TEST_F(QuizEndTest, TakingTheRewardReportsOnceAndOpensTheStore) {
    startPlayer(0);
    VelkoraQuizIAPServerManager::instance().initProducts();
    ASSERT_TRUE(waitAdvancing(
        [] {
            return VelkoraQuizIAPServerManager::instance().productByKey(VelkoraQuizPlayViewController::kCoinPack1) !=
                   nullptr;
        },
        30));
    ui::Application::instance().clearOpenedURLs();
    const int64_t id = addQuiz(quizJson(question(1, 100, 0) + "," + question(2, 10, 0)));
    open(id);
    waitRewardPage();
    play(1);
    ASSERT_FALSE(screen_->quizEndRewardView()->isHidden());
    window_->layoutIfNeeded();
    expectLooksLike("QuizEndRewardPhone");
    // The person taps the offer ("Get free coins").
    ASSERT_NO_FATAL_FAILURE(tapView(*screen_->quizEndRewardView()));
    ASSERT_TRUE(waitFor([] { return !ui::Application::instance().openedURLs().empty(); }));
    EXPECT_EQ(ui::Application::instance().openedURLs()[0].rfind("itms-apps://apps.example/app/id", 0), 0u);
    ASSERT_NO_FATAL_FAILURE(tapView(*screen_->quizEndRewardView())); // a second tap while the first is followed
    auto clicks = [&] {
        size_t n = 0;
        for (const auto& line : svc.events(kDemo))
            if (line.rfind("adClick|", 0) == 0) {
                EXPECT_EQ(line, "adClick|VENDOR0_none|3");
                ++n;
            }
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return clicks() >= 1; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(clicks(), 1u);
    EXPECT_EQ(ui::Application::instance().openedURLs().size(), 1u);
    const auto events = loggedEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "quiz;reward-clicked;" + std::to_string(id)), 1);
}

TEST_F(QuizEndTest, OnATabletTheRewardOfferSitsUnderTheCoinPack) {
    becomeTablet();
    startPlayer(0);
    VelkoraQuizIAPServerManager::instance().initProducts();
    ASSERT_TRUE(waitAdvancing(
        [] {
            return VelkoraQuizIAPServerManager::instance().productByKey(VelkoraQuizPlayViewController::kCoinPack1) !=
                   nullptr;
        },
        30));
    open(addQuiz(quizJson(question(1, 100, 0) + "," + question(2, 10, 0))));
    waitRewardPage();
    play(1);
    ASSERT_FALSE(screen_->quizEndRewardView()->isHidden());
    ASSERT_TRUE(settle());
    window_->layoutIfNeeded();
    const ui::Rect box = screen_->quizEndPurchaseButton()->superview()->frame();
    const ui::Rect reward = screen_->quizEndRewardView()->frame();
    const ui::Rect table = screen_->quizEndTable()->frame();
    EXPECT_GT(reward.y(), box.y() + box.height() - 1);
    EXPECT_GT(table.y(), reward.y() + reward.height());
    // The offer's text starts inside its own box: the bar keeps to the panel's edge all the same.
    expectBarOnThePanelsMargin(true);
    expectLooksLike("QuizEndRewardTablet");
    narrowToTabletSidebar(*screen_->view());
    for (const ui::View* part : {screen_->quizEndPurchaseButton()->superview(), screen_->quizEndRewardView().get()})
        expectFitsNarrowScreen(*part, *screen_->view());
    const ui::Rect post =
        screen_->postScoreButton()->convertRectToView(screen_->postScoreButton()->bounds(), screen_->view().get());
    EXPECT_LE(post.maxX(), 450);
    const ui::Rect price = screen_->quizEndPurchaseLivesPriceLabel()->convertRectToView(
        screen_->quizEndPurchaseLivesPriceLabel()->bounds(), screen_->view().get());
    EXPECT_LE(price.maxX(), 450) << "the price stays in its box";
}

TEST_F(QuizEndTest, AHiddenCoinPackLeavesNoGapAboveTheOptions) {
    // No products fetched: the coin pack stays hidden, and the options follow "Post score" closely.
    startPlayer(60);
    ASSERT_NO_FATAL_FAILURE(loseOnTheSecondOfThreeWithoutOffer());
    ASSERT_TRUE(screen_->quizEndPurchaseButton()->superview()->isHidden());
    const ui::Rect post = screen_->postScoreButton()->frame();
    const ui::Rect table = screen_->quizEndTable()->frame();
    EXPECT_GE(table.minY(), post.maxY());
    EXPECT_LE(table.minY() - post.maxY(), 40);
}
