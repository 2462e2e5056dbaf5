// The question-suggestion form against velkora-service: what it needs before it sends, texts that arrive
// as typed, its popups and dismissal, the keyboard's insets, and a failed or doubled send.
#include "LeaderboardScreensFixture.h"
#include "TabletColumn.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "quiz/VelkoraQuizSuggestQuestionViewController.h"
#include "shell/VelkoraResizeableButton.h"
#include "shell/VelkoraSidebarClasses.h"
#include "support/PopupDriver.h"
#include "support/TabletListColumn.h"
#include "support/Taps.h"
#include "velkora/VelkoraHost.h"

using namespace velkora;
using namespace velkora::testing;
using service::Fault;

namespace {

class QuizSuggestQuestionTest : public LeaderboardScreensTest {
protected:
    using Form = VelkoraQuizSuggestQuestionViewController;

    // The form presented modally over a host screen, as the quiz's end panel shows it.
    std::shared_ptr<Form> presentForm(int32_t quizId = 1) {
        show(std::make_shared<ui::ViewController>());
        auto form = std::dynamic_pointer_cast<Form>(VelkoraScreenRegistry::instance().makeScreen(
            "quizSuggestQuestion", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(quizId)}})));
        EXPECT_TRUE(form);
        if (!form) return nullptr;
        form->setFeatureTabDelegate(container_);
        EXPECT_TRUE(nav_->presentViewController(form, false));
        loop().advance(0.5);
        EXPECT_TRUE(form->questionTextView() && form->wrongAnswer3TextField() && form->qaScrollView())
            << "the form's interface file did not load";
        return form->qaScrollView() ? form : nullptr;
    }
    bool presented(const std::shared_ptr<Form>& form) const { return nav_->presentedViewController() == form; }
    void typeQuestion(Form& form, const std::string& text) {
        ASSERT_TRUE(form.questionTextView()->becomeFirstResponder());
        form.questionTextView()->insertText(text);
        form.questionTextView()->resignFirstResponder();
        loop().advance(0.5);
    }
    void fill(Form& form, const std::string& correct, const std::string& wrong1, const std::string& wrong2 = {},
              const std::string& wrong3 = {}) {
        form.correctAnswerTextField()->setText(correct);
        form.wrongAnswer1TextField()->setText(wrong1);
        form.wrongAnswer2TextField()->setText(wrong2);
        form.wrongAnswer3TextField()->setText(wrong3);
    }
    void send(Form& form) {
        form.sendQuestionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        loop().advance(0.1);
    }
    // How much of the view the keyboard on show covers, along the view's own height (the screen's width on
    // its side), in the screen's points.
    static double coveredByKeyboard(const ui::View& view) {
        const ui::Rect keyboard = ui::Keyboard::instance().frame();
        const ui::Rect r = view.bounds();
        const ui::Point a = view.convertPointToScreen(r.origin);
        const ui::Point b = view.convertPointToScreen({r.maxX(), r.maxY()});
        const ui::Rect onScreen{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
        const ui::Rect both = onScreen.intersection(keyboard);
        if (both.width() <= 0 || both.height() <= 0) return 0;
        return ui::isLandscapeOrientation(ui::Application::instance().statusBarOrientation()) ? both.width()
                                                                                                : both.height();
    }
    static std::string popupTitle(const Form& form) {
        return form.popup() && form.popup()->titleLabel() ? form.popup()->titleLabel()->text() : "";
    }
};

TEST_F(QuizSuggestQuestionTest, TheQuestionTheRightAnswerAndOneWrongAnswerAreNeededBeforeAnythingIsSent) {
    startUser();
    const struct {
        const char* name;
        const char* question; // null: the placeholder stays
        const char *correct, *wrong1, *wrong2, *wrong3;
        bool sends;
    } cases[] = {
        {"nothing typed", nullptr, "", "", "", "", false},
        {"the placeholder as the question", nullptr, "Lisbon", "Porto", "", "", false},
        {"no right answer", "Capital of Portugal?", "", "Porto", "Faro", "", false},
        {"no first wrong answer", "Capital of Portugal?", "Lisbon", "", "Faro", "Braga", false},
        {"the first wrong answer only", "Capital of Portugal?", "Lisbon", "Porto", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clearRequests();
        auto form = presentForm(2);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->questionTextView()->text(), "Type your question here");
        if (c.question) typeQuestion(*form, c.question);
        fill(*form, c.correct, c.wrong1, c.wrong2, c.wrong3);
        EXPECT_EQ(form->areContitionsMet(), c.sends);
        send(*form);
        settleScreen();
        if (!c.sends) {
            EXPECT_EQ(count("suggestQuizQuestion"), 0u);
            EXPECT_TRUE(form->popupIsConfirmRequirements());
            EXPECT_EQ(popupTitle(*form), "Almost there");
            EXPECT_EQ(form->popup()->messageLable()->text(),
                      "Please write a question, its correct answer and at least one wrong answer.");
            // Its OK returns to the form, which keeps what was typed.
            form->popup()->okTapped(nullptr);
            EXPECT_FALSE(form->popupIsConfirmRequirements());
            EXPECT_TRUE(presented(form));
            EXPECT_EQ(form->correctAnswerTextField()->text(), c.correct);
            nav_->dismissViewController(false);
            continue;
        }
        ASSERT_EQ(count("suggestQuizQuestion"), 1u);
        const auto request = svc.requestsFor("suggestQuizQuestion")[0];
        EXPECT_EQ(param(request, "quizId"), "2");
        EXPECT_EQ(param(request, "wrong2"), "");
        EXPECT_EQ(param(request, "wrong3"), "");
        const auto stored = svc.quizSuggestions(kDemo);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].question, "Capital of Portugal?");
        EXPECT_EQ(stored[0].correct, "Lisbon");
        EXPECT_EQ(stored[0].wrong1, "Porto");
        // The thanks, then the form goes.
        EXPECT_EQ(popupTitle(*form), "Thank you!");
        form->popup()->okTapped(nullptr);
        loop().advance(1);
        EXPECT_FALSE(presented(form));
    }
}

// However a popup is left, the next popup's answer is its own: what is missing, left by a tap outside or
// a rotation, does not swallow the "Yes" of a later discard question; the discard question left so returns
// to the form; the thanks left so closes the form, as its OK does.
TEST_F(QuizSuggestQuestionTest, APopupLeftWithoutItsButtonLeavesNothingForTheNextOnesAnswer) {
    startUser();
    for (PopupExit exit : {PopupExit::Ok, PopupExit::TapOutside, PopupExit::Rotation}) {
        SCOPED_TRACE(popupExitName(exit));
        auto form = presentForm();
        ASSERT_TRUE(form);
        typeQuestion(*form, "Capital of Chile?");
        send(*form);
        ASSERT_EQ(popupTitle(*form), "Almost there");
        ASSERT_TRUE(leavePopup(exit));
        EXPECT_FALSE(shownPopup());
        EXPECT_TRUE(presented(form));
        EXPECT_FALSE(form->popupIsConfirmRequirements());

        // The discard question left without a button returns to the form, then its Yes discards.
        for (PopupExit away : {PopupExit::TapOutside, PopupExit::Rotation, PopupExit::Cancel}) {
            form->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            ASSERT_EQ(popupTitle(*form), "Discard your question?") << popupExitName(away);
            ASSERT_TRUE(leavePopup(away));
            loop().advance(1);
            EXPECT_TRUE(presented(form)) << popupExitName(away);
            EXPECT_EQ(form->questionTextView()->text(), "Capital of Chile?");
        }
        form->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        ASSERT_TRUE(leavePopup(PopupExit::Ok));
        loop().advance(1);
        EXPECT_FALSE(presented(form));
    }

    // The thanks turned away by a rotation: the question went, so the form goes too.
    auto form = presentForm();
    ASSERT_TRUE(form);
    typeQuestion(*form, "Capital of Peru?");
    fill(*form, "Lima", "Cusco");
    send(*form);
    settleScreen();
    ASSERT_EQ(popupTitle(*form), "Thank you!");
    ASSERT_TRUE(leavePopup(PopupExit::Rotation));
    loop().advance(1);
    EXPECT_FALSE(presented(form));
    EXPECT_EQ(count("suggestQuizQuestion"), 1u);
}

TEST_F(QuizSuggestQuestionTest, EveryCharacterArrivesAsTyped) {
    startUser();
    auto form = presentForm(1);
    ASSERT_TRUE(form);
    const std::string question = "Is 1+1=2 & 50% true? #maths\nSecond line \xF0\x9F\xA4\x94";
    typeQuestion(*form, question);
    fill(*form, "&=?%#+", "caf\xC3\xA9 \xF0\x9F\x98\x80", "a\nb", "");
    send(*form);
    settleScreen();
    const auto stored = svc.quizSuggestions(kDemo);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].quizId, 1);
    EXPECT_EQ(stored[0].question, question);
    EXPECT_EQ(stored[0].correct, "&=?%#+");
    EXPECT_EQ(stored[0].wrong1, "caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(stored[0].wrong2, "a\nb");
}

TEST_F(QuizSuggestQuestionTest, CancellingAnEmptyFormClosesItATypedOneAsksFirst) {
    startUser();
    // Empty: at once.
    auto form = presentForm();
    ASSERT_TRUE(form);
    form->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    loop().advance(1);
    EXPECT_FALSE(presented(form));
    EXPECT_FALSE(form->popup());

    // Typed: the question, whose cancel returns to the form and whose yes closes it.
    form = presentForm();
    ASSERT_TRUE(form);
    typeQuestion(*form, "Capital of Norway?");
    // Back in the question, what was typed stays.
    ASSERT_TRUE(form->questionTextView()->becomeFirstResponder());
    EXPECT_EQ(form->questionTextView()->text(), "Capital of Norway?");
    form->questionTextView()->resignFirstResponder();
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "cancel");
        form->cancelButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        loop().advance(0.1);
        EXPECT_TRUE(form->popupIsConfirmCancel());
        EXPECT_EQ(popupTitle(*form), "Discard your question?");
        ASSERT_TRUE(form->popup()->cancelButton());
        EXPECT_EQ(form->popup()->okButton()->currentTitle(), "Yes");
        EXPECT_EQ(form->popup()->cancelButton()->currentTitle(), "Cancel");
        if (yes)
            form->popup()->okTapped(nullptr);
        else
            form->popup()->cancelTapped(nullptr);
        loop().advance(1);
        EXPECT_EQ(presented(form), !yes);
    }
    EXPECT_EQ(count("suggestQuizQuestion"), 0u);
}

// Cancel while the question is on its way offers no "Discard?": nothing could be discarded. The form waits
// for the answer, whose thanks close it.
TEST_F(QuizSuggestQuestionTest, AQuestionOnItsWayIsNotOfferedForDiscarding) {
    startUser();
    const size_t storedBefore = svc.quizSuggestions(kDemo).size();
    svc.addFault(Fault{"suggestQuizQuestion", Fault::Kind::Delay, "", 500, 2.0});
    auto form = presentForm();
    ASSERT_TRUE(form);
    typeQuestion(*form, "Capital of Chile?");
    fill(*form, "Santiago", "Valparaiso");
    send(*form);
    ASSERT_TRUE(form->isSending());
    form->cancelButton()->tap();
    loop().advance(0.1);
    EXPECT_FALSE(form->popupIsConfirmCancel()) << "a question on its way was offered for discarding";
    EXPECT_TRUE(presented(form));
    ASSERT_TRUE(waitFor([&] { return form->popup() != nullptr; }));
    settleScreen();
    EXPECT_EQ(popupTitle(*form), "Thank you!");
    EXPECT_EQ(svc.quizSuggestions(kDemo).size(), storedBefore + 1);
    ASSERT_TRUE(leavePopup(PopupExit::Ok));
    loop().advance(1);
    EXPECT_FALSE(presented(form));
    svc.clearFaults();
}

TEST_F(QuizSuggestQuestionTest, TheKeyboardInsetsTheFieldsAndGivesTheRoomBack) {
    startUser();
    auto form = presentForm();
    ASSERT_TRUE(form);
    auto& scroll = *form->qaScrollView();
    const auto& field = *form->wrongAnswer3TextField();
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(field));
    EXPECT_EQ(form->activeField().get(), &field);
    loop().advance(1); // the keyboard's slide ends: did-show
    ASSERT_TRUE(ui::Keyboard::instance().isVisible());
    EXPECT_DOUBLE_EQ(scroll.contentInset().bottom, coveredByKeyboard(scroll));
    EXPECT_EQ(scroll.scrollIndicatorInsets(), scroll.contentInset());
    EXPECT_GT(scroll.contentOffset().y, 0) << "the last field was under the keyboard";
    EXPECT_EQ(coveredByKeyboard(field), 0) << "the field typed in stays under the keyboard";
    // Return ends the editing; the insets go back over the keyboard's slide.
    ASSERT_TRUE(ui::KeyInput::instance().keyDown(ui::Key::Return));
    EXPECT_FALSE(form->activeField());
    loop().advance(1);
    EXPECT_FALSE(ui::Keyboard::instance().isVisible());
    EXPECT_EQ(scroll.contentInset(), ui::EdgeInsets{});
    EXPECT_EQ(scroll.scrollIndicatorInsets(), ui::EdgeInsets{});
    EXPECT_LE(scroll.contentOffset().y, scroll.maxContentOffset().y) << "the keyboard's scroll left past the content";
}

// On its side the keyboard stands along the screen's long edge: what it covers of the form is its width in
// the screen's fixed coordinates, and that is the room the form gives it.
TEST_F(QuizSuggestQuestionTest, OnItsSideTheKeyboardsWidthIsItsHeight) {
    startUser();
    auto form = presentForm();
    ASSERT_TRUE(form);
    auto& scroll = *form->qaScrollView();
    for (auto o : {VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeLeft, VelkoraOrientation::LandscapeRight}) {
        SCOPED_TRACE(static_cast<int>(o));
        // The device turns, and the form with it as the kit's stack turns: rotated, spanning the screen.
        VelkoraDevice::setOrientation(o);
        form->view()->setTransform(ui::AffineTransform::rotation(rotationForStatusBarOrientation(static_cast<int>(o))));
        form->view()->setFrame(ui::Screen::main().bounds());
        ui::Application::instance().layoutWindows();
        loop().advance(1);
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*form->correctAnswerTextField()));
        loop().advance(1);
        ASSERT_TRUE(ui::Keyboard::instance().isVisible());
        EXPECT_GT(coveredByKeyboard(scroll), 0);
        EXPECT_NEAR(scroll.contentInset().bottom, coveredByKeyboard(scroll), 0.5);
        ASSERT_TRUE(ui::KeyInput::instance().keyDown(ui::Key::Return));
        loop().advance(1);
        EXPECT_EQ(scroll.contentInset(), ui::EdgeInsets{});
    }
    VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
    form->view()->setTransform({});
    form->view()->setFrame(ui::Screen::main().bounds());
    loop().advance(1);
}

TEST_F(QuizSuggestQuestionTest, AFailedSendKeepsTheFormAndADoubleTapSendsOnce) {
    startUser();
    const struct {
        const char* name;
        Fault::Kind kind;
        const char* value;
    } cases[] = {{"error reply", Fault::Kind::ErrorCode, "SERVICE_DOWN"}, {"dropped", Fault::Kind::Drop, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clearRequests();
        const size_t storedBefore = svc.quizSuggestions(kDemo).size();
        svc.addFault(Fault{"suggestQuizQuestion", c.kind, c.value, 500, 0, -1});
        auto form = presentForm();
        ASSERT_TRUE(form);
        typeQuestion(*form, "Capital of India?");
        fill(*form, "New Delhi", "Mumbai");
        send(*form);
        EXPECT_TRUE(form->isSending());
        EXPECT_FALSE(form->sendQuestionButton()->isEnabled());
        send(*form); // a second tap while the first is on its way
        ASSERT_TRUE(waitAdvancing([&] { return !form->isSending(); }, 30));
        settleScreen();
        // Nothing sends the question again by itself: the words say what happened and what is kept.
        EXPECT_EQ(toastShowing(), c.kind == Fault::Kind::Drop
                                      ? "The service could not be reached, so nothing was sent. What you wrote is "
                                        "kept; send it again once you are online."
                                      : "The service had a problem and nothing was sent. What you wrote is kept; "
                                        "please try again in a moment.");
        EXPECT_TRUE(presented(form));
        EXPECT_FALSE(form->popup()) << "no thanks for what was not sent";
        EXPECT_EQ(form->questionTextView()->text(), "Capital of India?");
        EXPECT_EQ(form->correctAnswerTextField()->text(), "New Delhi");
        EXPECT_TRUE(form->sendQuestionButton()->isEnabled());
        EXPECT_EQ(svc.quizSuggestions(kDemo).size(), storedBefore);
        // The service is back: one more tap sends it, once.
        svc.clearFaults();
        svc.clearRequests();
        send(*form);
        send(*form);
        ASSERT_TRUE(waitFor([&] { return form->popup() != nullptr; }));
        settleScreen();
        EXPECT_EQ(count("suggestQuizQuestion"), 1u);
        EXPECT_EQ(svc.quizSuggestions(kDemo).size(), storedBefore + 1);
        form->popup()->okTapped(nullptr);
        loop().advance(5);
        EXPECT_FALSE(presented(form));
    }
}

TEST_F(QuizSuggestQuestionTest, PicturesOnPhoneAndTablet) {
    startUser();
    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        if (tablet) becomeTablet();
        auto form = presentForm();
        ASSERT_TRUE(form);
        typeQuestion(*form, "What is the capital of Portugal?");
        fill(*form, "Lisbon", "Porto");
        window_->layoutIfNeeded();
        // The question's text and the answers' texts start on one margin.
        const auto& question = *form->questionTextView();
        const auto& answer = *form->correctAnswerTextField();
        EXPECT_DOUBLE_EQ(question.frame().minX() + question.textContainerInset().left,
                         answer.frame().minX() + answer.textRectForBounds(answer.bounds()).minX());
        if (tablet) {
            // The form stands in the tablet's column at its size: fields, buttons and type a third larger.
            expectDrawnAtTabletSize(drawnColumnOf(answer));
            EXPECT_NEAR(answer.convertRectToView(answer.bounds(), nullptr).height(), answer.bounds().height() * 4 / 3,
                        1);
            // The bar's title starts over the fields, where the other tablet screens start theirs.
            expectBarStartsAtColumn(*form, answer);
            expectTitleAtTheColumnsTextMargin(*form->titleLabel());
        }
        expectScreenLooksLike(tablet ? "suggest_question_tablet" : "suggest_question");
        nav_->dismissViewController(false);
        loop().advance(1);
    }
}

} // namespace
