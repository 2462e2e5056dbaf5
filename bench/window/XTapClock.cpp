// The X side of the tap clock: the X headers stay in this file, whose macros would clash with the kit's names.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "XTapClock.h"

namespace velkora::bench {

using Clock = std::chrono::steady_clock;
using Frames = XTapClock::Frames;

// Owns the connection, the DAMAGE object on the window and the event number that marks its
// notices. A failed open leaves dpy_ null, and the destructor and ready() both test for that.
struct XTapClock::Impl {
    Impl(const std::string& display, unsigned long window) : window_(window) {
        dpy_ = XOpenDisplay(display.c_str());
        if (!dpy_) return;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(dpy_, &eventBase, &errorBase, &major, &minor) ||
            !XDamageQueryExtension(dpy_, &damageEvent_, &errorBase)) {
            XCloseDisplay(dpy_);
            dpy_ = nullptr;
            return;
        }
        // Raw rectangles send a notice for every change without any DamageSubtract, so each redraw
        // is heard.
        damage_ = XDamageCreate(dpy_, window_, XDamageReportRawRectangles);
        // The round trip makes the DAMAGE object exist on the server before any click is sent.
        XSync(dpy_, False);
    }
    ~Impl() {
        if (!dpy_) return;
        XDamageDestroy(dpy_, damage_);
        XCloseDisplay(dpy_);
    }

    Frames click(int x, int y, double stillSeconds, double patienceSeconds) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        // XTest moves the pointer in root coordinates, so the window's point is translated first.
        XTranslateCoordinates(dpy_, window_, DefaultRootWindow(dpy_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(dpy_, -1, rootX, rootY, CurrentTime);
        XSync(dpy_, False);
        // Whatever the move itself redraws, such as hover, is waited out and dropped, so it cannot
        // count as the click's first frame.
        framesUntilStill(Clock::now(), stillSeconds, patienceSeconds);
        XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
        // The round trip returns once the server has taken both events: the clock starts there.
        XSync(dpy_, False);
        return framesUntilStill(Clock::now(), stillSeconds, patienceSeconds);
    }

    static double msSince(Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    // Each change of the window's pixels on the server, from `start` on, until none came for `still`.
    Frames framesUntilStill(Clock::time_point start, double stillSeconds, double patienceSeconds) {
        Frames frames;
        auto lastChange = start;
        const double stillMs = stillSeconds * 1000, patienceMs = patienceSeconds * 1000;
        for (;;) {
            // Every queued event is drained. Each DAMAGE notice is timed when this process reads
            // it, and other events are dropped.
            while (XPending(dpy_) > 0) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type != damageEvent_ + XDamageNotify) continue;
                const double at = msSince(start);
                if (frames.firstMs < 0) frames.firstMs = at;
                frames.settledMs = at;
                lastChange = Clock::now();
            }
            const double quiet = msSince(lastChange), elapsed = msSince(start);
            // With no notice, lastChange stays at start, so quiet equals elapsed and the wait ends
            // after the smaller of still and patience.
            if (quiet >= stillMs || elapsed >= patienceMs) return frames;
            // The int cast rounds down, and the +1 keeps the wake from landing just short of the
            // deadline: for stillMs 500 and quiet 200.7, 299 + 1 = 300 ms.
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            ::poll(&p, 1, int(std::min(stillMs - quiet, patienceMs - elapsed)) + 1);
        }
    }

    Display* dpy_ = nullptr;
    unsigned long window_ = 0;
    Damage damage_ = 0;
    int damageEvent_ = 0;
};

XTapClock::XTapClock(const std::string& display, unsigned long window)
    : impl_(std::make_unique<Impl>(display, window)) {}
XTapClock::~XTapClock() = default;
bool XTapClock::ready() const {
    return impl_->dpy_ != nullptr;
}
XTapClock::Frames XTapClock::click(int x, int y, double stillSeconds, double patienceSeconds) {
    return impl_->click(x, y, stillSeconds, patienceSeconds);
}

} // namespace velkora::bench
