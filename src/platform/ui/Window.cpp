/*
 * Keeps a window's visibility, key status and root controller in step: showing or hiding wraps the
 * root controller's appearance transitions and tells the application, which tracks the key window.
 * Replacing the root swaps its view in to fill the window's bounds. Points move between windows by
 * way of screen coordinates.
 */
#include "platform/ui/Window.h"

#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/ViewController.h"

namespace velkora::ui {

Window::Window(const Rect& frame) : View(frame) { initHidden(true); }

Window::~Window() { Application::instance().windowDestroyed(this); }

std::shared_ptr<Window> Window::createFullScreen() { return create(Screen::main().bounds()); }

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    // Setting the same controller again is a no-op, so it gets no spurious disappear and appear
    // calls.
    if (controller == rootViewController_) return;
    bool visible = !isHidden();
    auto old = rootViewController_;
    if (old) {
        if (visible) old->beginAppearanceTransition(false, false);
        // The old view is taken out only if it still sits in this window; if it was moved
        // elsewhere, it stays there.
        if (old->isViewLoaded() && old->view()->superview() == this) old->view()->removeFromSuperview();
        if (visible) old->endAppearanceTransition();
    }
    rootViewController_ = controller;
    if (!controller) return;
    auto view = controller->view();
    view->setFrame(bounds());
    // Flexible width and height keep the root view filling the window when the window is resized.
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    if (visible) controller->beginAppearanceTransition(true, false);
    addSubview(view);
    if (visible) controller->endAppearanceTransition();
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
    // A window that takes the keys above a text input's (a dialog) keeps the keyboard out of its way.
    KeyboardKeys::update();
}

void Window::makeKeyWindow() { Application::instance().makeKey(this); }

bool Window::isKeyWindow() const { return Application::instance().keyWindow() == this; }

void Window::setHidden(bool hidden) {
    if (hidden == isHidden()) return;
    // If the window is not owned by a shared_ptr, self is null and the application is not told it
    // will show.
    auto self = sharedAs<Window>();
    if (!hidden) {
        if (self) Application::instance().windowWillShow(self);
        if (rootViewController_) rootViewController_->beginAppearanceTransition(true, false);
        View::setHidden(false);
        if (rootViewController_) rootViewController_->endAppearanceTransition();
        layoutIfNeeded();
    } else {
        if (rootViewController_) rootViewController_->beginAppearanceTransition(false, false);
        View::setHidden(true);
        if (rootViewController_) rootViewController_->endAppearanceTransition();
        Application::instance().windowDidHide(this);
        KeyboardKeys::update();
    }
}

Point Window::convertPointToWindow(Point p, const Window* window) const {
    // Goes through the screen, so a null window yields screen coordinates.
    Point screen = convertPointToScreen(p);
    return window ? window->convertPointFromScreen(screen) : screen;
}

Point Window::convertPointFromWindow(Point p, const Window* window) const {
    Point screen = window ? window->convertPointToScreen(p) : p;
    return convertPointFromScreen(screen);
}

AffineTransform quarterTurnInWindow(const View& view) {
    const View* top = &view;
    while (top->superview() && !dynamic_cast<const Window*>(top->superview()))
        top = top->superview();
    const AffineTransform& t = top->transform();
    // The angle is rounded to whole quarters: a turn of 80° gives atan2 ≈ 1.40, divided by π/2 ≈
    // 0.89, which rounds to 1, giving a 90° rotation.
    const double quarters = std::round(std::atan2(t.b, t.a) / (M_PI / 2));
    return quarters == 0 ? AffineTransform::identity() : AffineTransform::rotation(quarters * M_PI / 2);
}

}  // namespace velkora::ui
