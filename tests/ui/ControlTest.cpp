/*
 * Tests the UI kit's controls through their public calls. A button resolves title, image and
 * background per state, falling back to the normal state. It places its title under content and
 * title insets, and sends target and closure actions on taps. The switch, spinner and page control
 * keep their values in range. Text fields and text views edit only while first responder and only
 * with their delegate's consent. Alerts and action sheets number their buttons, lay them out and
 * report taps to a delegate. Each test makes fresh controls, and the fixture's teardown clears
 * what a test leaves on the shared responder chain and application.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "support/Taps.h"

using namespace velkora::ui;

namespace {

class Controls : public ::testing::Test {
protected:
    // Runs after every test, even one stopped by a failed ASSERT, so a field still editing or an
    // alert window still showing does not carry over into the next test.
    void TearDown() override {
        Responder::resignCurrentFirstResponder(true);
        Application::instance().resetForTests();
    }
};

TEST_F(Controls, ButtonStatesFallBackToNormalAndActionsNeedTheirTarget) {
    auto button = Button::create();
    auto normal = Image::create(10, 10), pressed = Image::create(20, 20);
    button->setTitle("Go");
    button->setTitle("Going", ControlStateHighlighted);
    button->setTitleColor(Color::black());
    button->setImage(normal);
    button->setImage(pressed, ControlStateHighlighted);
    button->setBackgroundImage(pressed, ControlStateSelected);
    // Only the normal state is active here, so the highlighted title and image are set but not
    // current. The background image was given only for the selected state, so there is none yet.
    EXPECT_EQ(button->currentTitle(), "Go");
    EXPECT_EQ(button->currentImage(), normal);
    EXPECT_EQ(button->currentBackgroundImage(), nullptr);
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Going");
    EXPECT_EQ(button->currentImage(), pressed);
    // The title label's text follows the current title, not just the normal one.
    EXPECT_EQ(button->titleLabel()->text(), "Going");
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(button->state(), unsigned(ControlStateSelected));
    EXPECT_EQ(button->currentTitle(), "Go");  // no selected title: the normal one
    EXPECT_EQ(button->currentBackgroundImage(), pressed);
    button->setEnabled(false);
    // The state is a bit mask: disabling a selected button sets both bits, and the title still
    // falls back to the normal "Go".
    EXPECT_EQ(button->state(), unsigned(ControlStateSelected | ControlStateDisabled));
    EXPECT_EQ(button->currentTitle(), "Go");
    button->setEnabled(true);

    // Insets move the title inside the bounds.
    button->setFrame({0, 0, 200, 44});
    // Dropping the image leaves the title alone in the content area. A right content inset of 100
    // on a 200-wide button leaves x from 0 to 100, so the title must end by 100; the extra 0.5
    // allows for rounding.
    button->setImage(nullptr);
    button->setContentEdgeInsets({0, 0, 0, 100});
    button->layoutIfNeeded();
    EXPECT_LT(button->titleLabel()->frame().maxX(), 100.5);

    // A member-function target, held by a shared_ptr so the button can tell when its owner is
    // gone.
    struct Owner {
        int taps = 0;
        void tapped(Control*) { ++taps; }
    };
    auto owner = std::make_shared<Owner>();
    std::vector<std::string> events;
    // The last argument names the action; actionsForTarget returns these names for the target and
    // event.
    button->addTarget(owner, &Owner::tapped, ControlEventTouchUpInside, "tapped:");
    // Records "?" if the sender handed to the closure is not this button.
    button->addAction([&](Control* sender) { events.push_back(sender == button.get() ? "down" : "?"); }, ControlEventTouchDown);
    EXPECT_EQ(button->actionsForTarget(owner.get(), ControlEventTouchUpInside), (std::vector<std::string>{"tapped:"}));
    // One tap sends both touch down and touch up inside: the owner counts one tap and the closure
    // logs one "down".
    button->tap();
    EXPECT_EQ(owner->taps, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"down"}));
    // A disabled button ignores the tap. The events list stays at one until the later tap, which
    // shows the closure was not called either.
    button->setEnabled(false);
    button->tap();
    EXPECT_EQ(owner->taps, 1);
    button->setEnabled(true);
    // A target that is gone is never called.
    owner.reset();
    // The owner was released, so only the closure runs: events go from one to two, and nothing
    // calls the dead target.
    button->tap();
    EXPECT_EQ(events.size(), 2u);
    // A null target with the touch-down mask removes the closure action. The owner's
    // touch-up-inside entry is still registered, so it is the only event left in the mask.
    button->removeTarget(nullptr, ControlEventTouchDown);
    EXPECT_EQ(button->allControlEvents(), unsigned(ControlEventTouchUpInside));
}

// Title insets take room from the content: the title is placed, at its own width, in what is left.
TEST_F(Controls, ButtonTitleInsetsMoveTheTitleWithoutNarrowingIt) {
    auto button = Button::create();
    button->setFrame({0, 0, 280, 44});
    button->setTitle("Seven");
    button->layoutIfNeeded();
    // The title's placement with no title insets, the reference for the cases. Its width must be
    // real for the shifts below to mean anything.
    const Rect plain = button->titleLabel()->frame();
    ASSERT_GT(plain.width(), 20);
    // Insets read top, left, bottom, right on a 280-wide button. With 5 each side the title stays
    // centred at its plain place. With 45 left and 5 right, 230 is left, and the title is centred
    // in it at 45 + (230 − w) / 2. Moving 4 right with −4 on the right keeps the room and adds 4
    // to x. With 250 and 5 only 25 is left: the title starts at 250 and is cut to 25.
    const struct {
        const char* what;
        EdgeInsets insets;
        double x, width;
    } cases[] = {
        {"room on both sides", {0, 5, 0, 5}, plain.x(), plain.width()},
        {"a share label on the left", {0, 45, 0, 5}, 45 + (230 - plain.width()) / 2, plain.width()},
        {"moved right, same room", {0, 4, 0, -4}, plain.x() + 4, plain.width()},
        {"less room than the title", {0, 250, 0, 5}, 250, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        button->setTitleEdgeInsets(c.insets);
        button->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(button->titleLabel()->frame().x(), c.x);
        EXPECT_DOUBLE_EQ(button->titleLabel()->frame().width(), c.width);
        // Only horizontal insets are used, so the height never changes.
        EXPECT_DOUBLE_EQ(button->titleLabel()->frame().height(), plain.height());
    }
}

TEST_F(Controls, SwitchSpinnerAndPageControl) {
    // The frame asked for is 100 by 100, but the switch keeps its own fixed size, kSize.
    auto sw = Switch::create({5, 5, 100, 100});
    EXPECT_EQ(sw->frame().size, Switch::kSize);
    int changes = 0;
    sw->addAction([&](Control*) { ++changes; }, ControlEventValueChanged);
    // Turning it on from code sends no value-changed action; only the user's tap below does, and
    // that tap turns it off.
    sw->setOn(true);
    EXPECT_EQ(changes, 0);
    sw->tap();
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(changes, 1);

    // The spinner starts hidden and shows once animating. After hides-when-stopped is turned off,
    // stopping leaves it visible but no longer animating.
    auto spinner = ActivityIndicatorView::create(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner->bounds().size, (Size{37, 37}));
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    spinner->setHidesWhenStopped(false);
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());

    auto pages = PageControl::create({0, 0, 100, 37});
    pages->setNumberOfPages(3);
    // The current page is clamped to the last page: 7 of 3 pages becomes 2. Shrinking to 2 pages
    // pulls it to 1.
    pages->setCurrentPage(7);
    EXPECT_EQ(pages->currentPage(), 2);
    pages->setNumberOfPages(2);
    EXPECT_EQ(pages->currentPage(), 1);
    int moved = 0;
    pages->addAction([&](Control*) { ++moved; }, ControlEventValueChanged);
    // A tap at x 10 falls on the left side and moves back from page 1 to 0, sending one action.
    // The second tap cannot go below 0, so it changes nothing and sends nothing: moved stays 1.
    pages->tapAt({10, 10});
    EXPECT_EQ(pages->currentPage(), 0);
    pages->tapAt({10, 10});
    EXPECT_EQ(moved, 1);
    pages->setNumberOfPages(1);
    pages->setHidesForSinglePage(true);
    EXPECT_FALSE(pages->showsDots());
    // For three pages the expected width is 3 × 7 + 2 × 9 = 39.
    EXPECT_EQ(PageControl::sizeForNumberOfPages(3).width, 3 * 7 + 2 * 9);
}

TEST_F(Controls, TextFieldAsksItsDelegateAndCountsInUtf16Units) {
    // Logs each delegate call. It allows a change only if the text stays within maxUnits UTF-16
    // units: current length − replaced length + inserted length.
    struct Delegate : TextFieldDelegate {
        std::vector<std::string> events;
        size_t maxUnits = 5;
        bool allowBegin = true;
        bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
        void textFieldDidBeginEditing(TextField&) override { events.push_back("begin"); }
        void textFieldDidEndEditing(TextField&) override { events.push_back("end"); }
        bool shouldChangeCharactersInRange(TextField& f, TextRange r, const std::string& s) override {
            events.push_back("change " + std::to_string(r.location) + "+" + std::to_string(r.length));
            return utf16::length(f.text()) - r.length + utf16::length(s) <= maxUnits;
        }
        // Resigning from inside the return callback ends editing, so "end" follows "return" in the
        // log. Returning false makes pressReturn report false.
        bool textFieldShouldReturn(TextField& f) override {
            events.push_back("return");
            f.resignFirstResponder();
            return false;
        }
    };
    auto field = TextField::create({0, 0, 200, 30});
    auto delegate = std::make_shared<Delegate>();
    field->setDelegate(delegate);
    std::vector<std::pair<Responder*, Responder*>> changes;
    // The observer receives the old and the new first responder. The token is needed later to
    // remove it.
    auto token = Responder::addFirstResponderObserver([&](Responder* a, Responder* b) { changes.emplace_back(a, b); });

    // Not first responder yet, so the insert is refused before the delegate is asked: no "change"
    // entry comes before "begin".
    EXPECT_FALSE(field->insertText("x"));  // not editing
    delegate->allowBegin = false;
    // The delegate refuses to begin. No "begin" is logged, and the observer sees no change; it
    // records only two changes in all.
    EXPECT_FALSE(field->becomeFirstResponder());
    delegate->allowBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isEditing());
    int edits = 0;
    field->addAction([&](Control*) { ++edits; }, ControlEventEditingChanged);
    EXPECT_TRUE(field->insertText("ab"));
    // An emoji is two UTF-16 units: "ab" + emoji = 4 units, a second emoji would make 6.
    EXPECT_TRUE(field->insertText("\xF0\x9F\x98\x80"));
    EXPECT_FALSE(field->insertText("\xF0\x9F\x98\x80"));
    EXPECT_EQ(field->text(), "ab\xF0\x9F\x98\x80");
    // Deleting takes the whole emoji: a range of two units at 2.
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "ab");
    // Three edits sent the editing-changed action: two inserts and the delete. The refused insert
    // sent nothing.
    EXPECT_EQ(edits, 3);
    EXPECT_FALSE(field->pressReturn());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"begin", "change 0+0", "change 2+0", "change 4+0", "change 2+2", "return", "end"}));
    // One change for gaining first responder (field as the new one) and one for losing it (field
    // as the old one).
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].second, field.get());
    EXPECT_EQ(changes[1].first, field.get());
    Responder::removeFirstResponderObserver(token);

    // Side views follow their modes; a secure field dumps dots.
    auto left = View::create({0, 0, 20, 20});
    field->setLeftView(left);
    // The field is no longer editing, so UnlessEditing shows the left view. It becomes a subview,
    // and the text rect starts after its 20-point width.
    field->setLeftViewMode(TextFieldViewMode::UnlessEditing);
    field->layoutIfNeeded();
    EXPECT_EQ(left->superview(), field.get());
    EXPECT_EQ(field->textRectForBounds(field->bounds()).x(), 20);
    field->setSecureTextEntry(true);
    // Secure entry dumps one bullet per character of "ab".
    EXPECT_EQ(field->dumpText(), "\u2022\u2022");
}

TEST_F(Controls, TextViewReplacesTheSelectionAndTellsItsDelegate) {
    struct Delegate : TextViewDelegate {
        int changes = 0;
        bool textViewShouldBeginEditing(TextView&) override { return true; }
        // Accepts every change except a lone newline, so Return cannot add a line.
        bool shouldChangeTextInRange(TextView&, TextRange, const std::string& text) override { return text != "\n"; }
        void textViewDidChange(TextView&) override { ++changes; }
    };
    auto view = TextView::create({0, 0, 200, 100});
    auto delegate = std::make_shared<Delegate>();
    view->setDelegate(delegate);
    view->setText("hello world");
    ASSERT_TRUE(view->becomeFirstResponder());
    // Selects "hello" (0 to 5). The insert replaces it, leaving "bye world" with the caret right
    // after "bye", at 3.
    view->setSelectedRange({0, 5});
    EXPECT_TRUE(view->insertText("bye"));
    EXPECT_EQ(view->text(), "bye world");
    EXPECT_EQ(view->selectedRange(), (TextRange{3, 0}));
    EXPECT_FALSE(view->insertText("\n"));
    // Deletes the character before the caret at 3, the "e". The refused newline did not count as a
    // change, so there are two changes.
    EXPECT_TRUE(view->deleteBackward());
    EXPECT_EQ(view->text(), "by world");
    EXPECT_EQ(delegate->changes, 2);
    // Making the view read-only also ends editing, and further inserts are refused.
    view->setEditable(false);
    EXPECT_FALSE(view->isEditing());
    EXPECT_FALSE(view->insertText("x"));
}

TEST_F(Controls, AlertButtonsByIndexInAWindowOfItsOwn) {
    struct Delegate : AlertViewDelegate {
        std::vector<std::string> events;
        void clickedButtonAtIndex(AlertView&, int i) override { events.push_back("clicked " + std::to_string(i)); }
        void willDismissWithButtonIndex(AlertView&, int i) override { events.push_back("will " + std::to_string(i)); }
        void didDismissWithButtonIndex(AlertView&, int i) override { events.push_back("did " + std::to_string(i)); }
    };
    auto delegate = std::make_shared<Delegate>();
    auto appWindow = Window::createFullScreen();
    appWindow->makeKeyAndVisible();
    std::weak_ptr<AlertView> weak;
    {
        // The cancel button takes index 0 and the other titles follow it, at 1 and 2.
        auto alert = AlertView::create("Title", "Message", delegate, "Cancel", {"OK", "More"});
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
        EXPECT_EQ(alert->numberOfButtons(), 3);
        EXPECT_EQ(alert->buttonTitleAtIndex(2), "More");
        // Showing it puts the alert into a window of its own. The local shared_ptr dies at the end
        // of the block, so only the weak pointer is kept here.
        alert->show();
        weak = alert;
    }
    // Nobody keeps the alert but its window, which the application keeps while it shows.
    auto alert = weak.lock();
    ASSERT_TRUE(alert && alert->isVisible());
    Window* window = alert->window();
    ASSERT_NE(window, nullptr);
    // The alert's window sits at alert level and becomes the key window while it shows.
    EXPECT_EQ(window->windowLevel(), WindowLevel::Alert);
    EXPECT_TRUE(window->isKeyWindow());
    // A touch on the "OK" button goes through the alert's window.
    auto ok = alert->buttons()[1];
    // Hit testing takes screen points, so the point inside the button is converted first.
    Point onOk = ok->convertPointToScreen({5, 5});
    EXPECT_EQ(Application::instance().hitTest(onOk), ok.get());
    ok->tap();
    // One tap on index 1 makes the delegate hear clicked, will-dismiss and did-dismiss, in that
    // order.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"clicked 1", "will 1", "did 1"}));
    EXPECT_FALSE(alert->isVisible());
    // Once the alert is dismissed, the app window is key again. Dropping the last strong reference
    // frees the alert, so nothing else kept it.
    EXPECT_TRUE(appWindow->isKeyWindow());
    alert.reset();
    EXPECT_TRUE(weak.expired());
}

// The question reads apart from its answers: room between title and message and above the answers, a
// hairline over the answers and between them, two answers side by side with Cancel on the left, more one
// under another; the preferred answer in bold; each answer takes the tap over its own middle.
TEST_F(Controls, AlertAnswersStandApartUnderTheQuestionWithThePreferredInBold) {
    struct Delegate : AlertViewDelegate {
        int clicked = -1;
        void clickedButtonAtIndex(AlertView&, int i) override { clicked = i; }
    };
    struct Case {
        const char* name;
        std::vector<std::string> others;
        bool sideBySide;
    };
    // One other answer puts the two side by side; two others stack them.
    const Case cases[] = {
        {"cancel and buy", {"Buy"}, true},
        {"cancel and two more", {"OK", "More"}, false},
    };
    auto appWindow = Window::createFullScreen();
    appWindow->makeKeyAndVisible();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<Delegate>();
        auto alert = AlertView::create("Confirm Your In-App Purchase", "Do you want to buy Space Cats for $0.99?", delegate,
                                       "Cancel", c.others);
        // The first other button, index 1, is made preferred, and only it must be bold.
        alert->setPreferredButtonIndex(alert->firstOtherButtonIndex());
        alert->show();
        const auto& buttons = alert->buttons();
        ASSERT_EQ(buttons.size(), c.others.size() + 1);
        // The title's last line and the message, the message and the first answer: apart.
        Rect title, message;
        std::vector<Rect> lines;
        // Labels are sorted by whether their text is the title; any other label counts as the
        // message. Views that are neither labels nor buttons are the candidate hairlines.
        for (const auto& v : alert->subviews()) {
            if (auto l = std::dynamic_pointer_cast<Label>(v)) (l->text() == alert->title() ? title : message) = l->frame();
            else if (!std::dynamic_pointer_cast<Button>(v)) lines.push_back(v->frame());
        }
        EXPECT_GE(message.minY() - title.maxY(), 8) << "the title runs onto the message";
        // Starts from the alert's bottom and takes the smallest top of any button: the first
        // answer's top edge.
        double firstAnswer = alert->bounds().maxY();
        for (const auto& b : buttons)
            firstAnswer = std::min(firstAnswer, b->frame().minY());
        EXPECT_GE(firstAnswer - message.maxY(), 16) << "the message runs onto the answers";
        // A hairline over every answer; side by side, one between the two.
        for (const auto& b : buttons) {
            const Rect f = b->frame();
            // A hairline is at most 1 tall and spans the button's whole width. Its bottom lies
            // between 1.5 above and 0.5 below the button's top.
            const bool over = std::any_of(lines.begin(), lines.end(), [&](const Rect& l) {
                return l.height() <= 1 && l.maxY() <= f.minY() + 0.5 && l.maxY() >= f.minY() - 1.5 && l.minX() <= f.minX() &&
                       l.maxX() >= f.maxX();
            });
            EXPECT_TRUE(over) << b->titleForState(ControlStateNormal).value_or("") << " has no hairline over it";
        }
        if (c.sideBySide) {
            // Buttons are looked up by their button index: cancel at 0, the other answer at 1.
            const Rect cancel = buttons[size_t(alert->cancelButtonIndex())]->frame();
            const Rect buy = buttons[size_t(alert->firstOtherButtonIndex())]->frame();
            EXPECT_DOUBLE_EQ(cancel.minY(), buy.minY());
            EXPECT_LT(cancel.maxX(), buy.minX()) << "Cancel stands on the left";
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const Rect& l) {
                // The dividing line is at most 1 wide, stands in the gap between the two and is at
                // least as tall as Cancel.
                return l.width() <= 1 && l.minX() >= cancel.maxX() && l.maxX() <= buy.minX() && l.height() >= cancel.height();
            })) << "no hairline between the answers";
        } else {
            // Stacked answers go down in index order, each starting at or below the previous one's
            // bottom.
            for (size_t i = 1; i < buttons.size(); ++i)
                EXPECT_GE(buttons[i]->frame().minY(), buttons[i - 1]->frame().maxY());
        }
        for (const auto& b : buttons) {
            // Each button's tag holds its index, so only the preferred one, index 1, may be bold.
            EXPECT_EQ(b->titleLabel()->font()->isBold(), b->tag() == alert->firstOtherButtonIndex()) << b->titleForState(ControlStateNormal).value_or("");
            EXPECT_TRUE(alert->bounds().contains(b->frame().origin) && b->frame().maxX() <= alert->bounds().maxX() &&
                        b->frame().maxY() <= alert->bounds().maxY());
        }
        auto preferred = buttons[size_t(alert->firstOtherButtonIndex())];
        // Tapped through the test support helper rather than tap(). The delegate must get the
        // preferred index, and the alert must hide.
        velkora::testing::tapView(*preferred);
        EXPECT_EQ(delegate->clicked, alert->firstOtherButtonIndex());
        EXPECT_FALSE(alert->isVisible());
    }
}

TEST_F(Controls, ActionSheetPutsDestructiveFirstAndCancelLast) {
    struct Delegate : ActionSheetDelegate {
        int clicked = -1;
        void clickedButtonAtIndex(ActionSheet&, int i) override { clicked = i; }
    };
    auto delegate = std::make_shared<Delegate>();
    // The destructive button comes first at 0, the others at 1 and 2, and cancel last at 3.
    auto sheet = ActionSheet::create("Photo", delegate, "Cancel", "Delete", {"Camera", "Library"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    auto host = View::create({0, 0, 100, 100});
    sheet->showInView(host.get());
    EXPECT_TRUE(sheet->isVisible());
    // A shown sheet sits at the bottom of the main screen, whatever the host view's size.
    EXPECT_EQ(sheet->frame().maxY(), Screen::main().bounds().maxY());
    // Dismissing from code does not report a click to the delegate.
    sheet->dismissWithClickedButtonIndex(3, false);
    EXPECT_EQ(delegate->clicked, -1);  // from code: no click
    sheet->showInView(host.get());
    // Index 2 is "Library", the second ordinary choice.
    sheet->tapButtonAtIndex(2);
    EXPECT_EQ(delegate->clicked, 2);
    EXPECT_FALSE(sheet->isVisible());
}

// Cancel is set apart from the choices, as a phone's sheet does: its own group below a gap, in bold; the
// choices keep their order above it, and a finger on Cancel (in its own group) still cancels.
TEST_F(Controls, ActionSheetSetsCancelApartBelowTheChoicesInTheirOrder) {
    struct Delegate : ActionSheetDelegate {
        int clicked = -1;
        void clickedButtonAtIndex(ActionSheet&, int i) override { clicked = i; }
    };
    const struct {
        const char* title;
        std::vector<std::string> choices;
    } cases[] = {{"", {"@dana_velkora", "@dana_games", "@dana_work"}}, {"Photo", {"Camera", "Library"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto delegate = std::make_shared<Delegate>();
        // No destructive button, so the choices take indexes 0 to n−1 and Cancel takes n.
        auto sheet = ActionSheet::create(c.title, delegate, "Cancel", std::nullopt, c.choices);
        auto host = View::create({0, 0, 100, 100});
        sheet->showInView(host.get());
        ASSERT_EQ(sheet->buttons().size(), c.choices.size() + 1);
        // Frames are compared in screen coordinates: Cancel sits in a different superview from the
        // choices, so their local frames would not compare.
        auto onScreen = [](const View& v) { return v.convertRectToView(v.bounds(), nullptr); };
        for (size_t i = 1; i < c.choices.size(); ++i)
            EXPECT_GE(onScreen(*sheet->buttons()[i]).y(), onScreen(*sheet->buttons()[i - 1]).maxY()) << i;
        const auto& cancel = sheet->buttons()[size_t(sheet->cancelButtonIndex())];
        // With no destructive button the last choice is at index n−1, just before Cancel.
        const auto& lastChoice = sheet->buttons()[c.choices.size() - 1];
        EXPECT_GE(onScreen(*cancel).y() - onScreen(*lastChoice).maxY(), 6.0) << "a gap above Cancel";
        EXPECT_NE(cancel->superview(), lastChoice->superview()) << "Cancel in a group of its own";
        ASSERT_TRUE(cancel->titleLabel()->font());
        EXPECT_TRUE(cancel->titleLabel()->font()->isBold());
        // The last choice may have no font of its own; either way it must not be bold.
        EXPECT_FALSE(lastChoice->titleLabel()->font() && lastChoice->titleLabel()->font()->isBold());
        EXPECT_LE(onScreen(*cancel).maxY(), Screen::main().bounds().maxY());
        velkora::testing::tapView(*cancel);
        EXPECT_EQ(delegate->clicked, sheet->cancelButtonIndex());
        EXPECT_FALSE(sheet->isVisible());
    }
}

}  // namespace
