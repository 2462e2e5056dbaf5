/*
 * Shows an on-screen keyboard in a window of its own above the app, sized to the frame Keyboard
 * reports. The window shows only while the shown flag is set, Keyboard is visible and the focused
 * input is not covered. KeyboardKeys keeps that flag, the window and the key view for the whole
 * process, and update() hides the window or fills it with either the input's own inputView or the
 * built-in keys. KeyboardView builds its buttons once and lays them out in five rows scaled to its
 * width. A tap reaches KeyInput as text or as a Backspace or Return key, and shift applies to one
 * letter only.
 */
#include "platform/ui/KeyboardView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace velkora::ui {

namespace {

// Each character becomes a one-unit key in its row. The last row also gets shift and delete on
// either side.
const char* const kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};

// Google, Yahoo and Search all share the title "Search". Any type not listed falls back to
// "return".
std::string returnTitle(ReturnKeyType t) {
    switch (t) {
    case ReturnKeyType::Go:
        return "Go";
    case ReturnKeyType::Google:
    case ReturnKeyType::Yahoo:
    case ReturnKeyType::Search:
        return "Search";
    case ReturnKeyType::Join:
        return "Join";
    case ReturnKeyType::Next:
        return "Next";
    case ReturnKeyType::Route:
        return "Route";
    case ReturnKeyType::Send:
        return "Send";
    case ReturnKeyType::Done:
        return "Done";
    case ReturnKeyType::EmergencyCall:
        return "Call";
    default:
        return "return";
    }
}

struct Keys {
    bool shown = false;
    std::shared_ptr<Window> window;
    std::shared_ptr<KeyboardView> view;
};

Keys& keysState() {
    // Kept for the life of the process: a window must not outlive the application object at exit.
    static auto* keys = new Keys;
    return *keys;
}

// Whether the first responder lies under a screen presented over its own: the keyboard then stays out
// of that screen's way (a camera's shutter, a picker's grid) until the presented screen goes.
bool firstResponderIsCovered() {
    // A responder that is not a View, or a view that is in no window, counts as uncovered.
    auto* input = dynamic_cast<View*>(Responder::currentFirstResponder());
    Window* window = input ? input->window() : nullptr;
    if (!window) return false;
    // A dialog in a window of its own above the input's (it takes the keys while it shows) that reaches
    // where the keyboard is: the keyboard would hide its buttons. A notice clear of it leaves it be.
    Window* key = Application::instance().keyWindow();
    // Only the key window's direct subviews are checked. Each one's two opposite corners are taken
    // to screen points, and min and abs keep the size positive even when the view is turned. A
    // view with alpha under 0.01 counts as not shown.
    if (key && key != window && !key->isHidden() && key->windowLevel() > window->windowLevel() &&
        key->windowLevel() < KeyboardKeys::kWindowLevel) {
        const Rect keyboard = Keyboard::instance().frame();
        for (const auto& v : key->subviews()) {
            if (v->isHidden() || v->alpha() < 0.01) continue;
            const Point a = v->convertPointToScreen(v->bounds().origin);
            const Point b = v->convertPointToScreen({v->bounds().maxX(), v->bounds().maxY()});
            const Rect onScreen{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
            if (onScreen.intersects(keyboard)) return true;
        }
    }
    const View* top = input;
    while (top->superview() != window) top = top->superview();
    // A presented screen's view lies in the window above the one it covers.
    const auto& layers = window->subviews();
    auto at = std::find_if(layers.begin(), layers.end(), [top](const auto& v) { return v.get() == top; });
    // Only layers after the input's top ancestor are checked. If that ancestor is not found, the
    // loop starts at the end and nothing covers the input.
    for (auto it = at == layers.end() ? at : at + 1; it != layers.end(); ++it) {
        const ViewController* controller = (*it)->viewController();
        if (!(*it)->isHidden() && controller && controller->presentingViewController()) return true;
    }
    return false;
}

} // namespace

// The flag is stored before update() runs, so the change takes effect at once.
void KeyboardKeys::setShown(bool shown) {
    keysState().shown = shown;
    update();
}

bool KeyboardKeys::isShown() {
    return keysState().shown;
}

// Null while the window is hidden, so callers only ever see a showing keyboard.
std::shared_ptr<Window> KeyboardKeys::window() {
    auto& k = keysState();
    return k.window && !k.window->isHidden() ? k.window : nullptr;
}

// Null when an input's own inputView has taken the keys' place in the window.
std::shared_ptr<KeyboardView> KeyboardKeys::keys() {
    auto w = window();
    return w && keysState().view->superview() == w.get() ? keysState().view : nullptr;
}

void KeyboardKeys::update() {
    // Showing or hiding its own window comes back here.
    static bool updating = false;
    // The Done object clears the flag on every way out, the early hide included, so later updates
    // are not blocked.
    if (updating) return;
    updating = true;
    struct Done {
        ~Done() { updating = false; }
    } done;
    auto& k = keysState();
    Keyboard& keyboard = Keyboard::instance();
    // The window is hidden, not destroyed, and is reused next time.
    if (!k.shown || !keyboard.isVisible() || firstResponderIsCovered()) {
        if (k.window) k.window->setHidden(true);
        return;
    }
    const Rect frame = keyboard.frame();
    if (!k.window) {
        k.window = Window::create(frame);
        k.window->setWindowLevel(kWindowLevel);
        k.view = KeyboardView::create({0, 0, frame.width(), frame.height()});
    }
    Window& w = *k.window;
    w.setFrame(frame);
    std::shared_ptr<View> shown = keyboard.inputView();
    if (!shown) shown = k.view;
    // Iterates over a copy, because removeFromSuperview changes the list. Everything but the view
    // to show is removed, so switching between an inputView and the keys leaves one view.
    for (auto& sub : std::vector<std::shared_ptr<View>>(w.subviews()))
        if (sub != shown) sub->removeFromSuperview();
    shown->setFrame({0, 0, frame.width(), frame.height()});
    if (shown->superview() != &w) w.addSubview(shown);
    // The key view is relabelled even when an inputView is the one showing.
    k.view->updateReturnKey();
    w.setHidden(false);
    // Keys a finger can find at once, before the run loop's next layout pass.
    w.layoutIfNeeded();
}

KeyboardView::KeyboardView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::rgba(0.82, 0.84, 0.87));
}

// The keys are built after construction. buildKeys takes sharedAs<KeyboardView>() for the buttons'
// actions.
std::shared_ptr<KeyboardView> KeyboardView::create(const Rect& frame) {
    auto v = std::make_shared<KeyboardView>(frame);
    v->buildKeys();
    return v;
}

void KeyboardView::buildKeys() {
    // A second call does nothing, so buttons are never doubled.
    if (!keys_.empty()) return;
    // Single-character keys and space are white; the others are grey. Each action holds only a
    // weak pointer, so a tap after the view is gone does nothing.
    auto add = [this](std::string name, int row, double width) {
        auto b = Button::create();
        b->setBackgroundColor(name.size() == 1 || name == "space" ? Color::whiteColor()
                                                                  : Color::rgba(0.67, 0.70, 0.74));
        b->layer().setCornerRadius(5);
        b->setTitleColor(Color::black());
        std::weak_ptr<KeyboardView> self = sharedAs<KeyboardView>();
        b->addAction(
            [self, name](Control*) {
                if (auto k = self.lock()) k->tapped(name);
            },
            ControlEventTouchUpInside);
        addSubview(b);
        keys_.push_back({std::move(name), std::move(b), row, width});
    };
    // Row widths in units: 10, 10, 9, then 1.4 + 7 + 1.4 = 9.8. The last row is space 6 + return
    // 2.6 = 8.6.
    for (int row = 0; row < 4; ++row) {
        if (row == 3) add("shift", row, 1.4);
        for (const char* c = kRows[row]; *c; ++c)
            add(std::string(1, *c), row, 1);
        if (row == 3) add("delete", row, 1.4);
    }
    add("space", 4, 6);
    add("return", 4, 2.6);
    relabel();
    setNeedsLayout();
}

// The return title comes from the focused TextField or TextView, otherwise "return". While
// shifted, letters are shown in upper case and the shift key turns white.
void KeyboardView::relabel() {
    std::string ret = "return";
    if (auto* f = dynamic_cast<TextField*>(KeyInput::focusedInput()))
        ret = returnTitle(f->returnKeyType());
    else if (auto* t = dynamic_cast<TextView*>(KeyInput::focusedInput()))
        ret = returnTitle(t->returnKeyType());
    for (auto& k : keys_) {
        std::string title = k.name;
        if (k.name.size() == 1 && shifted_)
            title = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(k.name[0]))));
        if (k.name == "return") title = ret;
        if (k.name == "shift") {
            title = "\u21e7";
            k.button->setBackgroundColor(shifted_ ? Color::whiteColor() : Color::rgba(0.67, 0.70, 0.74));
        }
        if (k.name == "delete") title = "\u232b";
        if (k.name == "space") title = "space";
        k.button->setTitle(title);
    }
}

void KeyboardView::updateReturnKey() {
    relabel();
}

// Matches either the key's name or its current title, so "Go" finds the return key while the
// focused field's type is Go. The first match in build order wins.
std::shared_ptr<Button> KeyboardView::keyTitled(const std::string& title) const {
    for (auto& k : keys_)
        if (k.name == title || k.button->currentTitle() == title) return k.button;
    return nullptr;
}

void KeyboardView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    // Worked example: width 326 gives unit (326 − 6) / 10 = 32. Row 2 totals 9, so x starts at 3 +
    // (10 − 9) · 32 / 2 = 19. Its first button sits at x = 22, 26 wide. Each row is rowHeight high
    // and loses 6 to the gap.
    const double gap = 6, rowHeight = (b.height() - gap) / 5;
    // Ten letter keys fill the widest row.
    const double unit = (b.width() - gap) / 10;
    for (int row = 0; row < 5; ++row) {
        double total = 0;
        for (auto& k : keys_)
            if (k.row == row) total += k.width;
        double x = b.minX() + gap / 2 + (10 - total) * unit / 2;
        for (auto& k : keys_) {
            if (k.row != row) continue;
            k.button->setFrame({x + gap / 2, b.minY() + gap + row * rowHeight, k.width * unit - gap, rowHeight - gap});
            x += k.width * unit;
        }
    }
}

void KeyboardView::tapped(const std::string& key) {
    auto& input = KeyInput::instance();
    if (key == "shift") {
        // Shift is a toggle. A typed letter clears it, so it holds for one character.
        shifted_ = !shifted_;
    } else if (key == "delete") {
        input.keyDown(Key::Backspace);
    } else if (key == "return") {
        input.keyDown(Key::Return);
    } else if (key == "space") {
        input.insertText(" ");
    } else {
        std::string typed = key;
        // Key names here have exactly one character, so only typed[0] needs changing. toupper
        // leaves digits as they are.
        if (shifted_) typed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0])));
        input.insertText(typed);
        shifted_ = false;
    }
    // Relabels after every tap so the titles follow the shift state.
    relabel();
}

} // namespace velkora::ui
