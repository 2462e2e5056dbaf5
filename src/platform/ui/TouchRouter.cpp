/*
 * Takes raw finger events and turns them into touches, events, gesture recogniser callbacks, view
 * touch calls and control actions. `touchDown` hit-tests the window, collects the hit view's
 * recognisers and its ancestors' recognisers, and stores the touch in `active_` by finger number.
 * `touchMove`, `touchUp` and `touchCancel` update it through `advanceTouch`. `dispatch` then feeds
 * the recognisers, lets `settle` decide their states, and delivers the phase to the view or tracks
 * a control, unless a recogniser delays or cancels that. Recognisers that took part stay in
 * `participants_` until `resetFinished` runs with no finger down. `TouchDriver` drives the
 * singleton router and the run loop's test clock.
 */
#include "platform/ui/TouchRouter.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace velkora::ui {

// ---- Touch and event

View* Touch::view() const { return view_.lock().get(); }

// The window is held weakly; this gives null once it is gone.
Window* Touch::window() const { return dynamic_cast<Window*>(window_.lock().get()); }

Point Touch::convert(Point inWindow, const View* view) const {
    auto w = window_.lock();
    // Without a target view or a live window, the point is returned unchanged in window
    // coordinates.
    if (!view || !w) return inWindow;
    return view->convertPointFromView(inWindow, w.get());
}

Point Touch::locationInView(const View* view) const { return convert(location_, view); }

Point Touch::previousLocationInView(const View* view) const { return convert(previous_, view); }

// Only touches whose hit view is exactly this view count, not touches on its descendants.
TouchSet Event::touchesForView(const View* view) const {
    TouchSet out;
    for (auto* t : touches_)
        if (t->view() == view) out.push_back(t);
    return out;
}

// ---- Routing

namespace {
using S = GestureRecognizerState;
// Began and Changed count as in progress; Ended, Cancelled and Failed count as finished.
bool isActive(S s) { return s == S::Began || s == S::Changed; }
bool isFinished(S s) { return s == S::Ended || s == S::Cancelled || s == S::Failed; }
// A control keeps a finger "inside" within this margin around its bounds, as on the platform.
constexpr double kControlTrackingMargin = 70;
}  // namespace

TouchRouter& TouchRouter::instance() {
    // Never destroyed: recognisers it still holds at exit must not reach a run loop already gone.
    static TouchRouter* router = new TouchRouter();
    return *router;
}

Point TouchRouter::fingerLocation(int finger) const {
    auto it = active_.find(finger);
    // A finger that is not down reports a default point.
    return it == active_.end() ? Point{} : it->second->location_;
}

void TouchRouter::reset() {
    active_.clear();
    // Each participant is reset before the list is dropped, so none keeps half a gesture.
    for (auto& r : participants_) r->reset();
    participants_.clear();
    controlInside_.clear();
    lastTouchTime_.reset();
}

void TouchRouter::touchDown(Window& window, Point p, int finger) {
    // A finger reported down twice first lifts its old touch at its last place, so that touch's
    // recognisers and view see it end.
    if (active_.count(finger)) touchUp(finger, active_[finger]->location_);
    if (Application::instance().isIgnoringInteractionEvents()) return;
    auto touch = std::make_shared<Touch>();
    touch->finger_ = finger;
    touch->timestamp_ = foundation::RunLoop::main().now();
    // The time is recorded even when the hit test below finds nothing; that finger then never
    // enters `active_`, so its later moves and lifts are dropped by `advanceTouch`.
    lastTouchTime_ = touch->timestamp_;
    touch->location_ = touch->previous_ = p;
    touch->window_ = window.sharedView();
    View* hit = window.hitTest(p);
    if (!hit) return;  // nothing here takes touches
    touch->view_ = hit->sharedView();
    // The recognisers of the view and its ancestors, nearest first; each asks its delegate.
    for (View* v = hit; v; v = v->superview()) {
        for (auto& r : v->gestureRecognizers()) {
            // Disabled recognisers, and those still finished from an earlier gesture, are left
            // out; a delegate may also refuse the touch.
            if (!r->isEnabled() || isFinished(r->state())) continue;
            if (auto d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, *touch)) continue;
            touch->recognizers_.push_back(r);
        }
    }
    // Stored before dispatch, so the new touch appears among the event's touches.
    active_[finger] = touch;
    dispatch(touch, Phase::Began);
}

std::shared_ptr<Touch> TouchRouter::advanceTouch(int finger, std::optional<Point> p, TouchPhase phase) {
    auto it = active_.find(finger);
    if (it == active_.end()) return nullptr;
    auto touch = it->second;
    if (p) {
        // The previous location moves only when a new point is given, so a cancel keeps both
        // locations.
        touch->previous_ = touch->location_;
        touch->location_ = *p;
    }
    touch->timestamp_ = foundation::RunLoop::main().now();
    lastTouchTime_ = touch->timestamp_;
    touch->phase_ = phase;
    // Ended and cancelled touches leave `active_` here, before dispatch; dispatch adds them back
    // into the event's touch list itself.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) active_.erase(it);
    return touch;
}

void TouchRouter::touchMove(int finger, Point p) {
    if (auto touch = advanceTouch(finger, p, TouchPhase::Moved)) dispatch(touch, Phase::Moved);
}

void TouchRouter::touchUp(int finger, Point p) {
    if (auto touch = advanceTouch(finger, p, TouchPhase::Ended)) dispatch(touch, Phase::Ended);
}

void TouchRouter::touchCancel(int finger) {
    if (auto touch = advanceTouch(finger, std::nullopt, TouchPhase::Cancelled)) dispatch(touch, Phase::Cancelled);
}

void TouchRouter::dispatch(const std::shared_ptr<Touch>& touch, Phase phase) {
    Event event;
    event.timestamp_ = touch->timestamp_;
    // The event lists every finger still down, ordered by finger number.
    for (auto& [f, t] : active_) event.touches_.push_back(t.get());
    if (phase == Phase::Ended || phase == Phase::Cancelled) event.touches_.push_back(touch.get());
    // The enclosing event is saved and restored, so a dispatch nested inside another leaves the
    // outer one current; `settle` relies on `currentEvent_` being set while inside a dispatch.
    Event* outer = currentEvent_;
    currentEvent_ = &event;
    TouchSet one{touch.get()};

    // Recognisers first: they see every phase before the view does.
    auto recognizers = touch->recognizers_;
    for (auto& r : recognizers) {
        if (phase == Phase::Began) {
            // On Began every listed recogniser gets the touch and joins `participants_` once,
            // before the enabled or finished check below; this order is the order `settle`
            // examines them.
            r->addTouch(touch);
            if (std::find(participants_.begin(), participants_.end(), r) == participants_.end())
                participants_.push_back(r);
        }
        if (!r->isEnabled() || isFinished(r->state()) || r->view() == nullptr) continue;
        switch (phase) {
        case Phase::Began: r->touchesBegan(one, event); break;
        case Phase::Moved: r->touchesMoved(one, event); break;
        case Phase::Ended: r->touchesEnded(one, event); break;
        case Phase::Cancelled: r->touchesCancelled(one, event); break;
        }
    }
    // Runs after every recogniser has seen this phase, so that decisions requested during the
    // callbacks are resolved together.
    settle();

    // Then the view, unless a recogniser took the touch away from it.
    bool delayed = phase == Phase::Began && std::any_of(recognizers.begin(), recognizers.end(), [](const auto& r) {
                       return r->delaysTouchesBegan() && r->state() == S::Possible;
                   });
    // `deliveredToView_` is cleared by `cancelInView`, after which the view hears nothing more of
    // this touch.
    if (touch->deliveredToView_ && !delayed) deliverToView(*touch, phase, event);
    currentEvent_ = outer;
    // This does nothing while any finger is still down.
    resetFinished();
}

void TouchRouter::deliverToView(Touch& touch, Phase phase, Event& event) {
    auto view = touch.view_.lock();
    if (!view) return;
    // Controls never get the raw touch methods; their touches become control events in
    // `trackControl`.
    if (auto* control = dynamic_cast<Control*>(view.get())) {
        trackControl(*control, touch, phase);
        return;
    }
    TouchSet one{&touch};
    switch (phase) {
    case Phase::Began: view->touchesBegan(one, &event); break;
    case Phase::Moved: view->touchesMoved(one, &event); break;
    case Phase::Ended: view->touchesEnded(one, &event); break;
    case Phase::Cancelled: view->touchesCancelled(one, &event); break;
    }
}

void TouchRouter::trackControl(Control& control, Touch& touch, Phase phase) {
    // Holds the control alive while its action targets run.
    auto keep = control.sharedView();
    if (!control.isEnabled() || !control.isUserInteractionEnabled()) return;
    Point p = touch.locationInView(&control);
    // The margin widens the bounds by 70 on each side: for a 44-wide control, x from -70 to 114
    // counts as inside. Began ignores this and always starts inside.
    bool inside = control.bounds().insetBy(-kControlTrackingMargin, -kControlTrackingMargin).contains(p);
    switch (phase) {
    case Phase::Began:
        controlInside_[&control] = true;
        control.setHighlighted(true);
        control.sendActionsForControlEvents(ControlEventTouchDown);
        break;
    case Phase::Moved: {
        bool was = controlInside_[&control];
        controlInside_[&control] = inside;
        control.setHighlighted(inside);
        unsigned events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
        // Crossing the edge adds Enter or Exit: moving from inside to outside sends DragOutside
        // together with DragExit.
        if (was != inside) events |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
        control.sendActionsForControlEvents(events);
        break;
    }
    case Phase::Ended:
        controlInside_.erase(&control);
        control.setHighlighted(false);
        // Inside or outside is judged from the final location alone, with the same margin.
        control.sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
        break;
    case Phase::Cancelled:
        controlInside_.erase(&control);
        control.setHighlighted(false);
        control.sendActionsForControlEvents(ControlEventTouchCancel);
        break;
    }
}

void TouchRouter::cancelInView(GestureRecognizer& recognizer) {
    // Only recognisers set to cancel touches act; each touch already delivered to its view gets
    // one Cancelled, then is marked so later phases skip the view.
    if (!recognizer.cancelsTouchesInView()) return;
    Event event;
    event.timestamp_ = foundation::RunLoop::main().now();
    for (auto& t : recognizer.touches_) {
        if (!t->deliveredToView_) continue;
        t->deliveredToView_ = false;
        // Each cancellation event carries just the one touch.
        event.touches_ = {t.get()};
        deliverToView(*t, Phase::Cancelled, event);
    }
}

bool TouchRouter::simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    // Either side's delegate may allow the pair; each is asked with its own recogniser first.
    if (auto d = a.delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneously(a, b)) return true;
    if (auto d = b.delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneously(b, a)) return true;
    return false;
}

bool TouchRouter::mayBegin(GestureRecognizer& r) {
    // A tap of an ancestor does not take a tap away from a control under the finger.
    if (dynamic_cast<TapGestureRecognizer*>(&r)) {
        for (auto& t : r.touches_) {
            auto* control = dynamic_cast<Control*>(t->view());
            if (control && control != r.view() && control->isEnabled()) return false;
        }
    }
    if (auto d = r.delegate(); d && !d->gestureRecognizerShouldBegin(r)) return false;
    return true;
}

void TouchRouter::settle() {
    // Passes repeat until one changes nothing, capped at 99 passes by the guard.
    bool changed = true;
    int guard = 0;
    while (changed && ++guard < 100) {
        changed = false;
        // A copy, because the actions sent below can change `participants_`.
        auto list = participants_;
        for (auto& r : list) {
            // Only recognisers still Possible that have requested a new state (`pendingState_`
            // set) are decided here.
            if (r->pendingState_ == S::Possible || r->state_ != S::Possible) continue;
            // Waits while a recogniser it requires to fail is still undecided; fails when that one recognised.
            bool wait = false, fail = false;
            for (auto& weak : r->requiredToFail_) {
                auto other = weak.lock();
                if (!other) continue;
                // A required recogniser that is not taking part in this gesture neither delays nor
                // fails this one.
                bool taking = std::find(participants_.begin(), participants_.end(), other) != participants_.end();
                if (!taking) continue;
                // A required one still Possible makes this one wait; one that began, changed or
                // ended makes it fail; one that failed or was cancelled lets it go on.
                if (other->state_ == S::Possible) wait = true;
                else if (isActive(other->state_) || other->state_ == S::Ended) fail = true;
            }
            if (fail) {
                r->pendingState_ = S::Possible;
                r->pendingEnd_ = false;
                r->state_ = S::Failed;
                changed = true;
                continue;
            }
            if (wait) continue;
            bool blocked = !mayBegin(*r);
            for (auto& o : list)
                if (o != r && (isActive(o->state_) || (o->state_ == S::Ended && o->isDiscrete() && !o->touches_.empty())) &&
                    !simultaneous(*r, *o))
                    blocked = true;
            S target = r->pendingState_;
            bool endAfter = r->pendingEnd_;
            // The request is consumed whether it succeeds or is blocked.
            r->pendingState_ = S::Possible;
            r->pendingEnd_ = false;
            changed = true;
            if (blocked) {
                r->state_ = S::Failed;
                continue;
            }
            // Holds the recogniser alive while its actions run.
            auto keep = r;
            r->state_ = target;
            // Everything else still undecided that may not recognise alongside it fails now.
            for (auto& o : list)
                if (o != r && o->state_ == S::Possible && !simultaneous(*r, *o)) {
                    o->state_ = S::Failed;
                    o->pendingState_ = S::Possible;
                }
            // The view's touches are cancelled before the recogniser's actions run.
            cancelInView(*r);
            r->sendActions();
            // A request to begin and end at once sends actions twice, so targets hear Began and
            // then Ended.
            if (endAfter && r->state_ == S::Began) {
                r->state_ = S::Ended;
                r->sendActions();
            }
        }
    }
    // Outside any dispatch, as after a timer's decision, finished recognisers are cleaned up here
    // rather than at the end of `dispatch`.
    if (!currentEvent_) resetFinished();
}

void TouchRouter::resetFinished() {
    // Once no finger is down, every recogniser that finished goes back to Possible; one still waiting
    // (between the taps of a double tap, or for another to fail) stays.
    if (!active_.empty()) return;
    auto list = participants_;
    std::vector<std::shared_ptr<GestureRecognizer>> keep;
    for (auto& r : list) {
        if (isActive(r->state_)) {
            // A continuous gesture cannot outlive its fingers.
            r->state_ = S::Cancelled;
            r->sendActions();
        }
        // A recogniser stays only while still Possible with a pending request or waiting for more
        // touches; every other one is reset and dropped.
        if (r->state_ == S::Possible && (r->pendingState_ != S::Possible || r->awaitsMoreTouches())) keep.push_back(r);
        else r->reset();
    }
    participants_ = keep;
}

// ---- Driver

TouchDriver::TouchDriver(std::shared_ptr<Window> window) : window_(std::move(window)) {}

Window* TouchDriver::target() const {
    // An explicit window always wins over the key window.
    if (window_) return window_.get();
    return Application::instance().keyWindow();
}

void TouchDriver::down(Point p, int finger) {
    // With no window to target, the finger-down is dropped, and its later events then find no
    // finger.
    if (Window* w = target()) TouchRouter::instance().touchDown(*w, p, finger);
}

void TouchDriver::move(Point p, int finger) { TouchRouter::instance().touchMove(finger, p); }

void TouchDriver::up(Point p, int finger) { TouchRouter::instance().touchUp(finger, p); }

void TouchDriver::up(int finger) {
    // Lifts at the last known location; for a finger that is not down, the router ignores the
    // lift.
    TouchRouter::instance().touchUp(finger, TouchRouter::instance().fingerLocation(finger));
}

void TouchDriver::cancel(int finger) { TouchRouter::instance().touchCancel(finger); }

void TouchDriver::wait(double seconds) {
    auto& loop = foundation::RunLoop::main();
    // The first wait switches the main run loop to its test clock, and time then moves only as
    // tests advance it.
    if (!loop.hasTestClock()) loop.useTestClock();
    loop.advance(seconds);
}

void TouchDriver::tap(Point p, int finger) {
    down(p, finger);
    up(p, finger);
}

void TouchDriver::drag(Point from, Point to, int steps, double seconds, bool lift, int finger) {
    // At least one step, so the division below is never by zero.
    steps = std::max(1, steps);
    down(from, finger);
    for (int i = 1; i <= steps; ++i) {
        // Each step first waits an equal share of the time: 0.3 seconds in 3 steps waits 0.1
        // before each move, the i-th move reaching fraction i/3 of the way.
        wait(seconds / steps);
        double f = double(i) / steps;
        move({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, finger);
    }
    // The lift follows the last move with no wait, so the finger leaves at its last velocity.
    if (lift) up(to, finger);
}

}  // namespace velkora::ui
