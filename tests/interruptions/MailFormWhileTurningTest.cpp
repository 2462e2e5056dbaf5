// A device's mail form shown over the kit while the device turns: the sidebar that presented it is laid out
// for the way the device is held, and stays so when the form goes, sent or cancelled. Driven by the host's
// calls and the person's taps: the friends' menu, its contacts row, a contact's invite button, the form's
// own buttons.
#include <gtest/gtest.h>

#include <string>

#include "JourneyFixture.h"
#include "people/VelkoraInviteSelectionViewController.h"
#include "people/VelkoraInviteSocialNetworkViewController.h"
#include "platform/services/Device.h"
#include "platform/services/MailOutbox.h"
#include "platform/ui/MailComposeViewController.h"
#include "velkora/VelkoraApi.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

class MailFormWhileTurning : public JourneyTest {
protected:
    void SetUp() override {
        JourneyTest::SetUp();
        services::Device::instance().update([](services::DeviceProfile& p) {
            p.mailAccount = "vera@mail.example";
            p.contacts = {{"Omar", "Haddad", {"omar@velkora.example"}, {}}};
        });
        services::Device::instance().setPromptPolicy(services::Prompt::Contacts, services::PromptPolicy::Grant);
    }
    void TearDown() override {
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        JourneyTest::TearDown();
    }

    // The mail form over the host's stack or the sidebar's, or null.
    std::shared_ptr<ui::MailComposeViewController> mailOnShow() const {
        for (const ui::ViewController* from : {static_cast<const ui::ViewController*>(&hostNav()),
                                               static_cast<const ui::ViewController*>(sidebarNav().get())})
            for (auto p = from ? from->presentedViewController() : nullptr; p; p = p->presentedViewController())
                if (auto mail = std::dynamic_pointer_cast<ui::MailComposeViewController>(p)) return mail;
        return nullptr;
    }

    // The invitation mail to Omar, from the friends' menu the host opened on its stack.
    std::shared_ptr<ui::MailComposeViewController> openInvitationMail() {
        Velkora::openFindInviteFriendsWithNavigationController(publicNav(), true);
        EXPECT_TRUE(settle());
        loop().advance(1);
        auto menu = std::dynamic_pointer_cast<VelkoraInviteSelectionViewController>(hostNav().topViewController());
        EXPECT_TRUE(menu && menu->optionsTable());
        if (!menu || !menu->optionsTable()) return nullptr;
        auto contactsRow = menu->optionsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 1));
        EXPECT_TRUE(contactsRow);
        if (!contactsRow) return nullptr;
        tapAndSettle(*contactsRow);
        auto list = std::dynamic_pointer_cast<VelkoraInviteSocialNetworkViewController>(hostNav().topViewController());
        EXPECT_TRUE(list);
        if (!list || !waitFor([&] { return list->hasList(); })) return nullptr;
        settle();
        auto& table = *list->friendsTable();
        std::shared_ptr<VelkoraInviteSocialFriendCell> omar;
        for (const auto& cell : table.visibleCells())
            if (auto row = std::dynamic_pointer_cast<VelkoraInviteSocialFriendCell>(cell);
                row && row->socialFriend() && row->socialFriend()->fullName() == "Omar Haddad")
                omar = row;
        EXPECT_TRUE(omar && omar->contactInviteButton());
        if (!omar || !omar->contactInviteButton()) return nullptr;
        tapAndSettle(*omar->contactInviteButton());
        return mailOnShow();
    }
};

// The sidebar's frame as the device is held each way, with no form on show.
TEST_F(MailFormWhileTurning, TheSidebarKeepsTheLayoutOfTheWayTheDeviceIsHeldWhenTheFormGoes) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    auto sidebarView = sidebarVC()->viewController()->view();
    const ui::Rect upright = sidebarView->frame();
    struct Case {
        const char* what;
        VelkoraOrientation way;
        bool send;
    };
    const Case cases[] = {
        {"turned right, cancelled", VelkoraOrientation::LandscapeRight, false},
        {"turned left, sent", VelkoraOrientation::LandscapeLeft, true},
        {"turned and back, cancelled", VelkoraOrientation::Portrait, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VelkoraDevice::setOrientation(c.way);
        loop().advance(1);
        const ui::Rect held = sidebarView->frame();
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        loop().advance(1);
        ASSERT_EQ(sidebarView->frame(), upright);

        auto mail = openInvitationMail();
        ASSERT_TRUE(mail) << "no invitation mail";
        VelkoraDevice::setOrientation(c.way == VelkoraOrientation::Portrait ? VelkoraOrientation::LandscapeRight
                                                                            : c.way);
        loop().advance(1);
        VelkoraDevice::setOrientation(c.way);
        loop().advance(1);
        const size_t sent = services::MailOutbox::instance().sent().size();
        ASSERT_NO_FATAL_FAILURE(tapView(c.send ? *mail->actionButton() : *mail->cancelButton()));
        loop().advance(2);
        EXPECT_FALSE(mailOnShow()) << "the form stays";
        EXPECT_EQ(services::MailOutbox::instance().sent().size(), sent + (c.send ? 1 : 0));
        EXPECT_EQ(sidebarView->frame(), held)
            << "the sidebar is laid out for the way the device was held before: " << sidebarView->frame().description()
            << " for " << held.description();

        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        loop().advance(1);
        EXPECT_EQ(sidebarView->frame(), upright);
        hostNav().popToRootViewController(false);
        loop().advance(1);
    }
}

} // namespace
} // namespace velkora::testing
