// Promoted applications in a host written with the public headers: the More Apps cards of the sidebar
// counted as a person opens screens from it and comes back, and the kit's menu left by its app button in a
// stack the host presents itself.
#include <gtest/gtest.h>

#include "ads/VelkoraPanelViewAppDealsCell.h"
#include "ads/VelkoraSuggestedAppDealsScrollView.h"
#include "journeys/JourneyFixture.h"
#include "shell/VelkoraPanelView.h"
#include "support/Taps.h"
#include "velkora/Velkora.h"

namespace velkora::testing {
namespace {

class AdsJourneyTest : public JourneyTest {
protected:
    std::vector<std::string> impressions(size_t atLeast = 0) {
        auto of = [&] {
            std::vector<std::string> out;
            for (const auto& line : svc.events(kApp))
                if (line.rfind("adImpress|", 0) == 0) out.push_back(line.substr(10));
            return out;
        };
        if (atLeast > 0) waitFor([&] { return of().size() >= atLeast; });
        settle();
        return of();
    }
    // The row of the sidebar's menu with this command.
    std::shared_ptr<ui::TableViewCell> sidebarRow(const std::string& id) {
        auto& panel = *sidebarVC()->panelView();
        auto& table = *panel.commandsTable();
        table.layoutIfNeeded();
        const auto& commands = panel.commands();
        for (size_t i = 0; i < commands.size(); ++i)
            if (commands[i]->commandId().value_or("") == id)
                return table.cellForRowAtIndexPath(ui::IndexPath::of(int(i), 0));
        return nullptr;
    }
};

// Coming back from a screen to the sidebar is not a new showing of it: the cards count once until the
// sidebar closes, and once more when it opens again.
TEST_F(AdsJourneyTest, TheMoreAppsCardsCountOncePerShowingOfTheSidebar) {
    for (const char* name : {"Starboard Sailing", "Pixel Garden"})
        svc.addAppDeal(kApp, std::string(R"({"name":")") + name + R"(","url":"https://apps.example/x"})");
    serve(configuration({{"feed", "Activity"}, {"inbox", "Inbox"}, {"apps", "More Apps"}}));
    ASSERT_NO_FATAL_FAILURE(start());
    makeHostWindow();
    ASSERT_NO_FATAL_FAILURE(addSidebar());
    ASSERT_TRUE(waitFor([&] { return sidebarVC()->panelView()->commands().size() == 3; }) && settle());

    Velkora::openSidebar();
    loop().advance(1);
    ASSERT_EQ(impressions(2).size(), 2u);
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        auto row = sidebarRow("feed");
        ASSERT_TRUE(row);
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*row));
        auto screen = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(sidebarNav()->topViewController());
        ASSERT_TRUE(screen && screen->backButton());
        ASSERT_NO_FATAL_FAILURE(tapAndSettle(*screen->backButton()));
        ASSERT_TRUE(Velkora::isSidebarOpen());
    }
    EXPECT_EQ(impressions().size(), 2u) << "the same cards counted again in one showing of the sidebar";

    Velkora::closeSidebar();
    loop().advance(1);
    Velkora::openSidebar();
    loop().advance(1);
    EXPECT_EQ(impressions(4).size(), 4u);
}

// The kit's menu pushed into a stack the host presents: its app button goes back to the host's screen it
// was opened from, and the host's own presentation stays. The menu the kit presents itself goes whole.
TEST_F(AdsJourneyTest, TheMenusAppButtonLeavesTheHostsOwnPresentationInPlace) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    auto settingsNav = VelkoraNavigationController::create(VelkoraHostScreen::create("Settings"));
    auto& settings = *settingsNav->impl()->controller;
    hostNav().presentViewController(settingsNav->impl()->controller, false);
    loop().advance(1);
    ASSERT_EQ(presentationDepth(), 1u);

    Velkora::openMenuWithNavigationController(settingsNav, true);
    ASSERT_TRUE(settle());
    loop().advance(1);
    auto menu = std::dynamic_pointer_cast<VelkoraViewController>(settings.topViewController());
    ASSERT_TRUE(menu && menu->topPanelAppButton());
    ASSERT_NO_FATAL_FAILURE(tapAndSettle(*menu->topPanelAppButton()));
    EXPECT_EQ(presentationDepth(), 1u) << "the host's own Settings was dismissed";
    ASSERT_EQ(settings.viewControllers().size(), 1u);
    EXPECT_EQ(settings.topViewController()->title(), "Settings");

    // Presented by the kit over the host's Settings: the app button dismisses the kit's stack only.
    Velkora::openMenuWithNavigationController(nullptr, true);
    ASSERT_TRUE(settle());
    loop().advance(1);
    ASSERT_EQ(presentationDepth(), 2u);
    auto presented = std::dynamic_pointer_cast<VelkoraViewController>(topOf(presentedTop()));
    ASSERT_TRUE(presented && presented->topPanelAppButton());
    ASSERT_NO_FATAL_FAILURE(tapAndSettle(*presented->topPanelAppButton()));
    EXPECT_EQ(presentationDepth(), 1u);
    EXPECT_EQ(topOf(presentedTop())->title(), "Settings");
    settings.dismissViewController(false);
    loop().advance(1);
}

} // namespace
} // namespace velkora::testing
