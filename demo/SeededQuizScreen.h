// The play screen of the service's seeded quiz, opened as a host opens feature 103 with a quiz id and shown
// as the host's screen, for the quiz steps of the demo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DemoHost.h"
#include "DemoSteps.h"
#include "data/VelkoraQuiz.h"
#include "platform/ui/Window.h"
#include "quiz/VelkoraQuizPlayViewController.h"
#include "session/VelkoraScreenRegistry.h"

namespace velkora::demo {

struct SeededQuizScreen {
    std::shared_ptr<VelkoraQuizPlayViewController> screen;
    std::shared_ptr<ui::Window> window;
};

// The screen once its questions came, at least `questions` of them; nothing, said why, when they did not.
inline SeededQuizScreen openSeededQuiz(Demo& demo, const std::shared_ptr<DemoHost>& host, int64_t quiz,
                                       size_t questions = 1) {
    auto screen = std::dynamic_pointer_cast<VelkoraQuizPlayViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "quiz", foundation::Value(foundation::Dictionary{
                    {VelkoraScreenArguments::kOpenedAs, foundation::Value(VelkoraScreenArguments::kOpenedInNavigation)},
                    {VelkoraScreenArguments::kObject1, foundation::Value(quiz)}})));
    if (!screen) {
        demo.say("the quiz screen is not part of this build");
        return {};
    }
    auto window = showAsHostScreen(screen, host).window;
    window->layoutIfNeeded();
    demo.loop().runUntil([&] { return screen->quiz() != nullptr || screen->loadFailedPopup() != nullptr; }, 20);
    if (!screen->quiz() || screen->quiz()->questions().size() < questions) {
        demo.say("the seeded quiz did not come");
        return {};
    }
    return {screen, window};
}

} // namespace velkora::demo
