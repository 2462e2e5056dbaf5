// A person's click as the X server receives it, and the frames it brings as they reach the server: a
// connection of its own sends the click through XTest and hears, through DAMAGE, each time the window's
// pixels change on the server. What it measures is what a person meets: the time from the click to the
// first changed frame on the display, and to the last frame before the screen stands still, with the
// event's trip into the process, the run loop's wake, the drawing and the copy to the window all inside.
#pragma once

#include <memory>
#include <string>

namespace velkora::bench {

class XTapClock {
public:
    struct Frames {
        double firstMs = -1, settledMs = -1; // -1: no frame came
    };
    XTapClock(const std::string& display, unsigned long window);
    ~XTapClock();
    XTapClock(const XTapClock&) = delete;
    XTapClock& operator=(const XTapClock&) = delete;

    // False when the display cannot be reached, or lacks XTest or DAMAGE.
    bool ready() const;
    // The pointer goes to a point of the window (in its pixels) first, and what that brings settles, so
    // that the clock holds the click alone: the press and the release, sent as a person's quick click.
    // Times the frames that follow until the window stands still for `stillSeconds`.
    Frames click(int x, int y, double stillSeconds, double patienceSeconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace velkora::bench
