// The person's own photo and name at the top of the sidebar answer a tap as the profile button does: the
// own-profile block comes down, and a second tap takes it back.
#include <gtest/gtest.h>

#include "SidebarFixture.h"
#include "people/VelkoraProfileScreens.h"
#include "shell/VelkoraLazyImageView.h"
#include "support/Taps.h"

namespace velkora::testing {
namespace {

class HeaderIdentityTap : public SidebarFixture {};

TEST_F(HeaderIdentityTap, TheOwnPhotoAndNameOpenAndCloseTheOwnProfile) {
    registerProfileScreens();
    startAs(named("Dana", "Whitfield"));
    install();
    sidebar->openPanel();
    loop().advance(1);
    auto& p = *sidebar->panelView();
    ASSERT_TRUE(p.nameLabel() && p.userImage());
    ASSERT_EQ(p.nameLabel()->text(), "Dana W.");
    struct Step {
        const char* what;
        ui::View* finger;
        bool shown;
    } steps[] = {{"the name", p.nameLabel().get(), true},
                 {"the name again", p.nameLabel().get(), false},
                 {"the photo", p.userImage().get(), true},
                 {"the photo again", p.userImage().get(), false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NO_FATAL_FAILURE(tapView(*step.finger));
        loop().advance(1);
        EXPECT_EQ(p.isProfileViewShown(), step.shown);
    }
}

} // namespace
} // namespace velkora::testing
