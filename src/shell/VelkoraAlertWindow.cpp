#include "shell/VelkoraAlertWindow.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace velkora {

namespace {
// What is behind a question.
const ui::Color kShade = ui::Color::white(0, 0.4);

// Lets the shade's tap see only touches that land outside the popup.
class OutsideOfPopup : public ui::GestureRecognizerDelegate {
public:
    explicit OutsideOfPopup(std::weak_ptr<ui::View> popup) : popup_(std::move(popup)) {}
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, ui::Touch& touch) override {
        auto popup = popup_.lock();
        ui::View* touched = touch.view();
        return !(popup && touched && touched->isDescendantOfView(popup.get()));
    }

private:
    std::weak_ptr<ui::View> popup_;
};
} // namespace

std::shared_ptr<ui::Window> installInAlertWindow(ui::View& popup, const std::shared_ptr<ui::View>& body,
                                                 AlertBackdrop backdrop) {
    if (body) {
        popup.setFrame(body->frame());
        popup.addSubview(body);
    }
    auto window = ui::Window::create(ui::Screen::main().bounds());
    window->addSubview(popup.sharedView());
    window->setWindowLevel(ui::WindowLevel::Alert);
    if (backdrop == AlertBackdrop::Dimmed) window->setBackgroundColor(kShade);
    return window;
}

ui::Point centredOrigin(const ui::View* view, ui::Size size, const char* who) {
    if (!view) foundation::Log::line("Velkora (W) - %@ shown without a view; centred on the screen", who);
    // The middle of the view as the person sees it, in the screen's own (unturned) points, where the alert
    // window lies: a turned screen's frame is its turned size, not a place. A view slid partly off the
    // screen (the host's, beside the open menu) has no middle in sight: the popup stands where the view
    // stands when it is home.
    const ui::Size over = view ? view->frame().size : ui::Screen::main().bounds().size;
    ui::Point middle{over.width / 2, over.height / 2};
    if (view && view->window()) {
        const ui::Rect b = view->bounds();
        const ui::Point a = view->convertPointToScreen({b.minX(), b.minY()});
        const ui::Point z = view->convertPointToScreen({b.maxX(), b.maxY()});
        const ui::Rect screen = ui::Screen::main().bounds();
        constexpr double kSlack = 0.5;
        const bool inSight = std::min(a.x, z.x) >= screen.minX() - kSlack && std::max(a.x, z.x) <= screen.maxX() + kSlack &&
                             std::min(a.y, z.y) >= screen.minY() - kSlack && std::max(a.y, z.y) <= screen.maxY() + kSlack;
        if (inSight) middle = {(a.x + z.x) / 2, (a.y + z.y) / 2};
    }
    return {middle.x - size.width / 2, middle.y - size.height / 2};
}

std::shared_ptr<foundation::Timer> letTapsThroughForAMoment(ui::View& deaf, double seconds) {
    deaf.setUserInteractionEnabled(false);
    std::weak_ptr<ui::View> weak = deaf.sharedView();
    return foundation::RunLoop::main().schedule(seconds, false, [weak](foundation::Timer&) {
        if (auto view = weak.lock()) view->setUserInteractionEnabled(true);
    });
}

void releaseAlertWindow(ui::View& popup, std::shared_ptr<ui::Window>& window) {
    if (!window) return;
    auto keep = std::move(window);
    keep->setHidden(true);
    if (popup.superview() == keep.get()) popup.removeFromSuperview();
}

std::shared_ptr<ui::View> shadeUnderPopup(const std::shared_ptr<ui::View>& screen,
                                          const std::shared_ptr<ui::View>& popup) {
    if (!screen || !popup) return nullptr;
    auto shade = ui::View::create(screen->bounds());
    shade->setBackgroundColor(kShade);
    shade->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    shade->setHidden(true);
    const ui::Rect at =
        popup->superview() ? popup->superview()->convertRectToView(popup->frame(), screen.get()) : popup->frame();
    popup->removeFromSuperview();
    screen->addSubview(shade);
    shade->addSubview(popup);
    popup->setFrame(at);
    return shade;
}

void showPopupOnShade(const std::shared_ptr<ui::View>& popup, const std::shared_ptr<ui::View>& shade, bool shown) {
    if (popup) popup->setHidden(!shown);
    if (!shade) return;
    shade->setHidden(!shown);
    if (shown && shade->superview()) shade->superview()->bringSubviewToFront(shade.get());
}

void closeOnTapOutside(const std::shared_ptr<ui::View>& shade, const std::shared_ptr<ui::View>& popup,
                       std::function<void()> close) {
    if (!shade || !popup || !close) return;
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    auto outside = std::make_shared<OutsideOfPopup>(popup);
    tap->setDelegate(outside);
    // The recogniser keeps its delegate through its own action; the shade keeps the recogniser.
    tap->addAction([outside, close = std::move(close)](ui::GestureRecognizer& r) {
        if (r.state() == ui::GestureRecognizerState::Recognized) close();
    });
    shade->addGestureRecognizer(tap);
}

} // namespace velkora
