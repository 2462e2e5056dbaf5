// The sidebar's swipe as the person holds the device: a drag from their left edge towards their right
// moves the host with the finger and opens the menu, also sideways and upside down.
#include <gtest/gtest.h>

#include "sidebar/SidebarFixture.h"
#include "platform/ui/ScreenPointer.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace sideways_drag {

class SidewaysDrag : public SidebarFixture {
protected:
    void TearDown() override {
        ui::Application::instance().setStatusBarOrientation(ui::InterfaceOrientationPortrait);
        SidebarFixture::TearDown();
    }
};

// Points along the person's horizontal from their left edge, at mid-height, in the screen's fixed frame.
ui::Point personPoint(VelkoraOrientation o, double x) {
    const ui::Rect s = ui::Screen::main().bounds();
    switch (o) {
    case VelkoraOrientation::LandscapeRight: return {s.midX(), x};
    case VelkoraOrientation::LandscapeLeft: return {s.midX(), s.height() - x};
    case VelkoraOrientation::PortraitUpsideDown: return {s.width() - x, s.midY()};
    default: return {x, s.midY()};
    }
}

void dragTo(VelkoraOrientation o, double from, double to) {
    ui::ScreenPointer::down(0, personPoint(o, from));
    for (int i = 1; i <= 10; ++i) {
        foundation::RunLoop::main().advance(0.05);
        ui::ScreenPointer::move(0, personPoint(o, from + (to - from) * i / 10));
    }
    foundation::RunLoop::main().advance(0.3); // at rest
}

// The host's offset along the person's horizontal, read from its frame in the screen's fixed frame.
double personOffset(VelkoraOrientation o, const ui::Rect& f) {
    switch (o) {
    case VelkoraOrientation::LandscapeRight: return f.y();
    case VelkoraOrientation::LandscapeLeft: return -f.y();
    case VelkoraOrientation::PortraitUpsideDown: return -f.x();
    default: return f.x();
    }
}

// A drag from the person's left edge towards their right opens the menu as far as the finger goes, whichever
// way the device is held; released at rest past the middle, it settles open.
TEST_F(SidewaysDrag, ASwipeAlongThePersonsHorizontalOpensTheMenuWhicheverWayTheDeviceIsHeld) {
    install();
    for (auto o : {VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeRight, VelkoraOrientation::LandscapeLeft,
                   VelkoraOrientation::PortraitUpsideDown}) {
        SCOPED_TRACE(::testing::Message() << "orientation " << int(o));
        VelkoraDevice::setOrientation(o);
        loop().advance(1);
        dragTo(o, 10, 110);
        const double followed = personOffset(o, host->view()->frame());
        std::cerr << "o" << int(o) << ": finger moved 100 to the person's right; host at " << host->view()->frame().x()
                  << "," << host->view()->frame().y() << "\n";
        EXPECT_DOUBLE_EQ(followed, 100) << "the host does not follow the finger along the person's horizontal";
        ui::ScreenPointer::cancelAll();
        loop().advance(1);
        EXPECT_DOUBLE_EQ(personOffset(o, host->view()->frame()), 0);
        // Released at rest past the middle of what the person sees (the screen's width as they hold it).
        const double across = ui::isPortraitOrientation(int(o)) ? 320 : 480;
        dragTo(o, 10, across / 2 + 60);
        ui::ScreenPointer::up(0, personPoint(o, across / 2 + 60));
        loop().advance(1);
        EXPECT_TRUE(gestures->menuVisible()) << "a full swipe to the person's right did not open the menu";
        if (gestures->menuVisible()) {
            sidebar->closePanel();
            loop().advance(1);
        }
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        loop().advance(1);
        ASSERT_EQ(host->view()->frame(), (ui::Rect{0, 0, 320, 480}));
    }
}

} // namespace sideways_drag
} // namespace velkora::testing
