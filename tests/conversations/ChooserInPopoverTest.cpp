// The new-message chooser shown in the menu's popover: its talk-to-us screen keeps the popover open.
#include <gtest/gtest.h>

#include "InboxFixture.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "conversations/VelkoraNewMessageChooserViewController.h"

namespace velkora::testing {
namespace chooser_in_popover_test {

// Reports that it uses a popover, so the test runs the chooser as it would be shown inside the
// menu's popover.
struct PopoverContainer : InboxContainer {
    bool isUsingPopover() override { return true; }
};

TEST_F(InboxTest, TalkToUsFromTheChooserInAPopoverStaysModalInThePopover) {
    startUser();
    serveConfiguration(R"({"appName":"Test","features":[{"id":"feedback"}]})");
    // Swapped in before the chooser is created and shown.
    container_ = std::make_shared<PopoverContainer>();
    auto chooser = VelkoraNewMessageChooserViewController::create();
    show(chooser);
    ASSERT_TRUE(settle());
    // With feedback the only feature in the served configuration, tapping row 0 of section 0 is
    // expected to present talk to us.
    chooser->recipientsTable()->tapRowAtIndexPath(ui::IndexPath::of(0, 0));
    // Lets the loop run once so the presentation has happened before it is read back from the
    // navigation controller.
    loop().advance(1);
    auto talk = std::dynamic_pointer_cast<VelkoraFeedbackTalkToUsViewController>(nav_->presentedViewController());
    ASSERT_TRUE(talk);
    EXPECT_EQ(talk->modalPresentationStyle(), ui::ModalPresentationStyle::CurrentContext);
    EXPECT_TRUE(talk->isModalInPopover()) << "a tap beside the popover would close it over the text";
    // Closes talk to us through the chooser and lets the loop run, so the test does not end with
    // the screen still presented.
    chooser->dismissTalkToUs();
    loop().advance(1);
}

} // namespace chooser_in_popover_test
} // namespace velkora::testing
