// The host application's own screen, standing behind the kit's popups and alerts in tests and pictures:
// a person sees a popup over the host's screen, dimmed, never over a blank one.
#pragma once

#include <memory>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace velkora::testing {

// A full-screen window with the host's heading, shown and made key.
inline std::shared_ptr<ui::Window> showHostStandIn(bool boldHeading = true) {
    auto host = ui::Window::createFullScreen();
    host->setBackgroundColor(ui::Color::fromHex("#E9EDF2"));
    auto heading = ui::Label::create({20, 40, 280, 30});
    heading->setText("Host application");
    if (boldHeading) heading->setFont(ui::Font::boldSystemFont(22));
    host->addSubview(heading);
    host->makeKeyAndVisible();
    return host;
}

} // namespace velkora::testing
