/*
 * Turns finger and wheel events given in screen coordinates into touches for the window each
 * finger first landed on, and into scroll view offset changes. down records, per finger id, that
 * window and any text input under the point in one map shared by every call. move and up look the
 * finger up there, convert the point into that window's coordinates and hand it to TouchRouter,
 * cancelling the touch instead once the window is gone. A move or up for a finger that never came
 * down, or that came down outside every window, is ignored.
 */
#include "platform/ui/ScreenPointer.h"

#include <map>
#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"

namespace velkora::ui {

namespace {

// The window each finger came down on, and the text input under it, if any.
struct Finger {
    std::weak_ptr<Window> window;
    std::weak_ptr<View> input;
};

// A function-local static built on first use, keyed by finger id; entries live from down until up,
// cancelAll, or a move that finds the window gone.
std::map<int, Finger>& fingers() {
    static std::map<int, Finger> f;
    return f;
}

// Only the hit view itself is checked, not its superviews: it counts when it is an enabled
// TextField or a TextView that can become first responder, and anything else gives null.
std::shared_ptr<View> textInputAt(Point screen) {
    View* v = Application::instance().hitTest(screen, nullptr);
    if (auto* f = dynamic_cast<TextField*>(v); f && f->isEnabled()) return f->sharedView();
    if (auto* t = dynamic_cast<TextView*>(v); t && t->canBecomeFirstResponder()) return t->sharedView();
    return nullptr;
}

} // namespace

void ScreenPointer::down(int finger, Point screen) {
    // A second down for a finger that is still down first ends the earlier touch as an up at the
    // new point, so the router never holds two touches under one id.
    if (fingers().count(finger)) up(finger, screen);
    Window* window = nullptr;
    Application::instance().hitTest(screen, &window);
    // Nothing is recorded for a down outside every window, so the finger's later move and up fall
    // through the lookup.
    if (!window) return;
    auto shared = std::dynamic_pointer_cast<Window>(window->sharedView());
    fingers()[finger] = {shared, textInputAt(screen)};
    TouchRouter::instance().touchDown(*window, window->convertPointFromScreen(screen), finger);
}

void ScreenPointer::move(int finger, Point screen) {
    auto it = fingers().find(finger);
    if (it == fingers().end()) return;
    auto window = it->second.window.lock();
    // The window went away while the finger was down: the touch is cancelled and forgotten, so
    // later events for this finger are ignored.
    if (!window) {
        TouchRouter::instance().touchCancel(finger);
        fingers().erase(it);
        return;
    }
    TouchRouter::instance().touchMove(finger, window->convertPointFromScreen(screen));
}

void ScreenPointer::up(int finger, Point screen) {
    auto it = fingers().find(finger);
    if (it == fingers().end()) return;
    auto window = it->second.window.lock();
    auto input = it->second.input.lock();
    // The entry goes before anything is forwarded, whether or not the window survived.
    fingers().erase(it);
    if (!window) {
        TouchRouter::instance().touchCancel(finger);
        return;
    }
    TouchRouter::instance().touchUp(finger, window->convertPointFromScreen(screen));
    // A finger that lifts on the text input it came down on gives it the focus, as on the device.
    if (input && textInputAt(screen) == input && !input->isFirstResponder()) input->becomeFirstResponder();
}

void ScreenPointer::cancelAll() {
    // Every recorded finger is cancelled with the router before the map is emptied; no up is sent
    // for any of them.
    for (auto& [finger, window] : fingers())
        TouchRouter::instance().touchCancel(finger);
    fingers().clear();
}

// Walks from the hit view out through its superviews. The first enabled scroll view whose clamped
// offset actually changes takes the whole scroll. For example, one already at its bottom with dy >
// 0 clamps back to its current offset, so the wheel passes to the scroll view around it. Returns
// false when none moved.
bool ScreenPointer::scroll(Point screen, double dx, double dy) {
    Window* window = nullptr;
    View* v = Application::instance().hitTest(screen, &window);
    for (; v; v = v->superview()) {
        auto* scroller = dynamic_cast<ScrollView*>(v);
        if (!scroller || !scroller->isScrollEnabled()) continue;
        Point now = scroller->contentOffset();
        Point to = scroller->clampedOffset({now.x + dx, now.y + dy});
        if (to == now) continue; // at its end: the wheel goes to the scroll view around it
        // Holds a shared reference for as long as setContentOffset runs, so the scroll view
        // outlives any change that call makes to the view tree.
        auto keep = scroller->sharedView();
        scroller->setContentOffset(to, false);
        return true;
    }
    return false;
}

} // namespace velkora::ui
