// The keys that close and go back, from a desktop's keyboard: Escape, Alt+Left and Backspace outside a
// text input close the dialog in front or go back a step; Return closes the dialog in front by its
// default button before any text input sees it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using namespace velkora::ui;
using velkora::foundation::RunLoop;

namespace {

struct ClickLog : AlertViewDelegate, ActionSheetDelegate {
    std::vector<int> clicked;
    void clickedButtonAtIndex(AlertView&, int index) override { clicked.push_back(index); }
    void clickedButtonAtIndex(ActionSheet&, int index) override { clicked.push_back(100 + index); }
};

class KeyCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useTestClock(1000);
        window = Window::createFullScreen();
        window->makeKeyAndVisible();
        screen = View::create(window->bounds());
        window->addSubview(screen);
        KeyCommands::setBackHandler(*screen, [this] {
            ++backs;
            return true;
        });
        log = std::make_shared<ClickLog>();
    }
    void TearDown() override {
        Responder::resignCurrentFirstResponder(true);
        Keyboard::instance().reset();
        Application::instance().resetForTests();
        RunLoop::main().reset();
    }
    KeyInput& keys = KeyInput::instance();
    std::shared_ptr<Window> window;
    std::shared_ptr<View> screen;
    std::shared_ptr<ClickLog> log;
    int backs = 0;
};

}  // namespace

TEST_F(KeyCommandsTest, EscapeBackspaceAndAltLeftGoBackAndATextInputKeepsItsOwnKeys) {
    struct Case {
        const char* what;
        Key key;
        unsigned modifiers;
    };
    for (const Case& c : {Case{"Escape", Key::Escape, KeyModifierNone}, Case{"Backspace", Key::Backspace, KeyModifierNone},
                          Case{"Alt+Left", Key::Left, KeyModifierAlt}}) {
        SCOPED_TRACE(c.what);
        backs = 0;
        EXPECT_TRUE(keys.keyDown(c.key, c.modifiers));
        EXPECT_EQ(backs, 1);
    }
    // A plain Left or Return with nothing focused goes nowhere.
    backs = 0;
    EXPECT_FALSE(keys.keyDown(Key::Left));
    EXPECT_FALSE(keys.keyDown(Key::Return));
    EXPECT_EQ(backs, 0);

    // In a field Backspace deletes; Alt+Left still goes back; the first Escape puts the keyboard away and
    // the next goes back.
    auto field = TextField::create({10, 10, 200, 30});
    screen->addSubview(field);
    field->setText("ab");
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(keys.keyDown(Key::Backspace));
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(backs, 0);
    EXPECT_TRUE(keys.keyDown(Key::Left, KeyModifierAlt));
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(keys.keyDown(Key::Escape));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(keys.keyDown(Key::Escape));
    EXPECT_EQ(backs, 2);

    // A screen that is hidden is not asked.
    screen->setHidden(true);
    EXPECT_FALSE(keys.keyDown(Key::Escape));
    EXPECT_EQ(backs, 2);
}

TEST_F(KeyCommandsTest, TheDialogInFrontClosesByItsButtonsBeforeAnythingGoesBack) {
    // Cancel and OK: Escape is Cancel, Return is OK, and the screen behind stays.
    auto alert = AlertView::create("Leave?", "", log, std::string("Cancel"), {"OK"});
    alert->show();
    EXPECT_TRUE(keys.keyDown(Key::Escape));
    EXPECT_EQ(log->clicked, (std::vector<int>{0}));
    EXPECT_FALSE(alert->isVisible());
    alert = AlertView::create("Leave?", "", log, std::string("Cancel"), {"OK"});
    alert->show();
    EXPECT_TRUE(keys.keyDown(Key::Return));
    EXPECT_EQ(log->clicked, (std::vector<int>{0, 1}));
    EXPECT_EQ(backs, 0);

    // A dialog with one button closes by it for either key, even while a field behind has the focus.
    auto field = TextField::create({10, 10, 200, 30});
    screen->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    for (Key key : {Key::Return, Key::Escape}) {
        alert = AlertView::create("Thank You!", "", log, std::nullopt, {"OK"});
        alert->show();
        log->clicked.clear();
        EXPECT_TRUE(keys.keyDown(key));
        EXPECT_EQ(log->clicked, (std::vector<int>{0}));
        EXPECT_FALSE(alert->isVisible());
    }
    EXPECT_EQ(backs, 0);

    // An action sheet: Escape is its cancel button; Return chooses nothing in it.
    auto sheet = ActionSheet::create("Picture", log, std::string("Cancel"), std::nullopt, {"Take Photo", "Choose Existing"});
    sheet->showInView(screen.get());
    log->clicked.clear();
    EXPECT_TRUE(keys.keyDown(Key::Escape));
    EXPECT_EQ(log->clicked, (std::vector<int>{100 + sheet->cancelButtonIndex()}));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(backs, 0);
}
