// A window of 320 by 480 points, key and visible, with a finger on it and the run loop on its test clock:
// for tests that drive views as a person does, through the window's touch routing.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"

namespace velkora::testing {

class FingerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::RunLoop::main().useTestClock(1000);
        window = ui::Window::create({0, 0, 320, 480});
        window->makeKeyAndVisible();
        finger = std::make_unique<ui::TouchDriver>(window);
    }
    void TearDown() override {
        ui::TouchRouter::instance().reset();
        window->setHidden(true);
        foundation::RunLoop::main().reset();
    }
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::TouchDriver> finger;
};

}  // namespace velkora::testing
