// The message bar of the chat and the topic as the person sees it: the field, the keyboard switch beside
// it and the send button stand apart in a row inside the bar and the screen, the field's border shows
// whole at both ends, and the end of what is typed reads inside the field.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "support/Taps.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {

namespace message_bar_detail {

inline std::string describe(const ui::Rect& r) {
    std::ostringstream s;
    s << r.minX() << "," << r.minY() << " to " << r.maxX() << "," << r.maxY();
    return s.str();
}

inline ui::Rect inWindow(const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); }

// How far apart two colours are, channel by channel.
inline int distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

// Whether a dark (text) pixel lies in `r`, given in the picture's points.
inline bool inkIn(const ui::Image& picture, const ui::Rect& r) {
    const double k = picture.scale();
    for (int y = int(r.minY() * k); y < int(r.maxY() * k); ++y)
        for (int x = int(r.minX() * k); x < int(r.maxX() * k); ++x) {
            const uint32_t p = picture.pixelAt(x, y);
            if (((p >> 16) & 0xff) < 110 && ((p >> 8) & 0xff) < 110 && (p & 0xff) < 110) return true;
        }
    return false;
}

} // namespace message_bar_detail

// `typed` says whether the field holds a text longer than it is wide, being edited: its newest letters
// then show at the field's end, inside the border.
inline void expectMessageBarClear(const ui::TextField& field, const ui::View& keyboardSwitch, const ui::View& send,
                                  bool typed) {
    using namespace message_bar_detail;
    const ui::View* bar = field.superview();
    ASSERT_TRUE(bar);
    const ui::Rect f = inWindow(field), k = inWindow(keyboardSwitch), s = inWindow(send), b = inWindow(*bar);
    SCOPED_TRACE("field " + describe(f) + ", switch " + describe(k) + ", send " + describe(s) + ", bar " +
                 describe(b));
    EXPECT_FALSE(keyboardSwitch.isHidden());
    EXPECT_LT(f.maxX(), k.minX()) << "the switch lies over the field's end";
    EXPECT_LE(k.maxX(), s.minX()) << "the switch lies over the send button";
    EXPECT_GE(f.minX(), b.minX());
    EXPECT_LE(s.maxX(), b.maxX() + 0.5) << "the send button runs out of the bar";
    for (const ui::Rect& r : {f, k})
        EXPECT_TRUE(r.minY() >= b.minY() - 0.5 && r.maxY() <= b.maxY() + 0.5) << describe(r) << " out of the bar";
    const ui::Rect screen = ui::Screen::main().bounds();
    const bool upright = ui::isPortraitOrientation(ui::Application::instance().statusBarOrientation());
    EXPECT_LE(b.maxX(), (upright ? screen.width() : screen.height()) + 0.5) << "the bar runs off the screen";
    EXPECT_GT(f.width(), 100) << "the field is too narrow to write in";

    // The text is drawn inside the field's margins, clear of its border and rounded corners.
    const ui::Rect text = field.convertRectToView(field.textRectForBounds(field.bounds()), nullptr);
    EXPECT_GE(text.minX(), f.minX() + 4) << "the text starts on the border";
    EXPECT_LE(text.maxX(), f.maxX() - 4) << "the text ends under the border: " << describe(text);

    // Drawn, the field's right border is the same line as its left one: nothing lies over it.
    auto picture = ui::Snapshot::imageOfView(const_cast<ui::View&>(*bar));
    ASSERT_TRUE(picture);
    const ui::Rect fb = field.frame();
    const double k2 = picture->scale();
    const int y = int(fb.midY() * k2);
    const uint32_t left = picture->pixelAt(int((fb.minX() + 0.5) * k2), y);
    const uint32_t right = picture->pixelAt(int((fb.maxX() - 0.5) * k2), y);
    EXPECT_LE(distance(left, right), 24) << std::hex << "the field's right border is covered: left 0x" << left
                                         << ", right 0x" << right;
    if (typed) {
        ASSERT_TRUE(field.isEditing());
        const ui::Rect local = field.textRectForBounds(field.bounds());
        const ui::Rect end{fb.minX() + local.maxX() - 14, fb.minY() + 4, 14, fb.height() - 8};
        EXPECT_TRUE(inkIn(*picture, end)) << "the newest letters do not show at the field's end";
    }
}

// A screen with the bar, as a test opened it.
struct MessageBarOnShow {
    ui::TextField* field = nullptr;
    const ui::View* keyboardSwitch = nullptr;
    const ui::View* send = nullptr;
    std::function<int()> keyboardType; // 1 while the sticker pane shows
};

// The bar on a phone and a tablet, upright and turned, with the keyboard down, up with a long text typed
// through the keyboard, and with the sticker pane the switch opens. `becomeTablet` turns the device into a
// tablet; `open` opens the screen for the device as it is held now; `close` takes it away.
inline void expectMessageBarClearEveryWay(const std::function<void()>& becomeTablet,
                                          const std::function<MessageBarOnShow()>& open,
                                          const std::function<void()>& close) {
    struct Case {
        const char* what;
        bool tablet;
        VelkoraOrientation way;
    };
    const Case cases[] = {
        {"phone, upright", false, VelkoraOrientation::Portrait},
        {"phone, turned", false, VelkoraOrientation::LandscapeLeft},
        {"tablet, upright", true, VelkoraOrientation::Portrait},
        {"tablet, turned", true, VelkoraOrientation::LandscapeRight},
    };
    auto& loop = foundation::RunLoop::main();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tablet) becomeTablet();
        VelkoraDevice::setOrientation(c.way);
        const MessageBarOnShow bar = open();
        ASSERT_TRUE(bar.field && bar.keyboardSwitch && bar.send);
        {
            SCOPED_TRACE("keyboard down");
            ASSERT_NO_FATAL_FAILURE(expectMessageBarClear(*bar.field, *bar.keyboardSwitch, *bar.send, false));
        }
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*bar.field));
        loop.advance(1);
        ASSERT_TRUE(bar.field->isFirstResponder());
        ASSERT_TRUE(ui::KeyInput::instance().insertText(
            "A long message, longer than the field is wide even on a tablet held sideways, so that its end has to "
            "slide into view as it is typed, letter after letter, until the very last word MMM"));
        loop.advance(1);
        {
            SCOPED_TRACE("keyboard up, a long text typed");
            ASSERT_NO_FATAL_FAILURE(expectMessageBarClear(*bar.field, *bar.keyboardSwitch, *bar.send, true));
        }
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*bar.keyboardSwitch));
        loop.advance(1);
        ASSERT_EQ(bar.keyboardType(), 1) << "the switch did not open the sticker pane";
        {
            SCOPED_TRACE("sticker pane up");
            ASSERT_NO_FATAL_FAILURE(expectMessageBarClear(*bar.field, *bar.keyboardSwitch, *bar.send, true));
        }
        close();
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        loop.advance(1);
    }
}

} // namespace velkora::testing
