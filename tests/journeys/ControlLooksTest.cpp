// One look for one control, on every screen the host opens: the Follow and Following buttons of profiles,
// feed rows, suggested users (and their Follow all) and the followers and following lists wear one colour and keep their titles on
// one line, on a phone and on a tablet; the buttons that connect with Facebook or Twitter wear their
// network's colour, mark and name wherever they stand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "feed/VelkoraFeedTableCell.h"
#include "feed/VelkoraFeedViewController.h"
#include "feed/VelkoraSuggestedUserViewController.h"
#include "people/VelkoraOtherUserProfileViewController.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraDefaultOKPopupView.h"
#include "shell/VelkoraPanelView.h"
#include "shell/VelkoraUserListCell.h"
#include "shell/VelkoraViewController.h"
#include "support/PopupDriver.h"

namespace velkora::testing {
namespace {

// The colour a drawn button wears halfway down, a few points in from its left end: clear of its title, its
// mark and its rounded corners, and of the shading that runs from its top to its bottom.
uint32_t faceOf(ui::View& button) {
    auto drawn = ui::Snapshot::imageOfView(button, 1.0);
    if (!drawn) return 0;
    return drawn->pixelAt(5, static_cast<int>(button.bounds().height() / 2)) & 0xFFFFFFu;
}

bool alike(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 6) return false;
    return true;
}

std::string hex(uint32_t colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFFu);
    return text;
}

class ControlLooks : public JourneyTest {
protected:
    template <class T>
    std::shared_ptr<T> top() {
        return std::dynamic_pointer_cast<T>(hostNav().topViewController());
    }
    template <class Cell>
    static std::vector<std::shared_ptr<Cell>> rows(ui::TableView& table) {
        std::vector<std::shared_ptr<Cell>> found;
        table.layoutIfNeeded();
        for (int s = 0; s < table.numberOfSections(); ++s)
            for (int r = 0; r < table.numberOfRowsInSection(s); ++r)
                if (auto cell = std::dynamic_pointer_cast<Cell>(table.cellForRowAtIndexPath(ui::IndexPath::of(r, s))))
                    found.push_back(cell);
        return found;
    }
    // A shown button whose title is one of `titles`.
    static std::shared_ptr<ui::Button> shownTitled(const std::vector<std::shared_ptr<ui::Button>>& buttons,
                                                   std::initializer_list<const char*> titles) {
        for (const auto& b : buttons) {
            if (!b || b->isHidden() || b->superview() == nullptr) continue;
            const std::string title = b->titleForState(ui::ControlStateNormal).value_or("");
            for (const char* t : titles)
                if (title.rfind(t, 0) == 0) return b;
        }
        return nullptr;
    }

    // The Follow and Following buttons of every row of a list of people.
    template <class Screen>
    static std::vector<std::shared_ptr<ui::Button>> listButtons(const std::shared_ptr<Screen>& list) {
        std::vector<std::shared_ptr<ui::Button>> found;
        if (list && list->usersTable())
            for (auto& row : rows<VelkoraUserListCell>(*list->usersTable())) {
                found.push_back(row->followButton());
                found.push_back(row->followingButton());
            }
        return found;
    }

    // Signed in, with Dana who follows the person and is not followed back, and Eve whom the person follows
    // and who follows back; Dana's follow of Eve is in the feed.
    void startWithPeople() {
        serve(configuration({{"feed", "Activity"}, {"inbox", "Inbox"}}));
        ASSERT_NO_FATAL_FAILURE(startAs(named("Amelie", "Roux", "Lisbon")));
        makeHostWindow();
        ASSERT_NO_FATAL_FAILURE(addSidebar());
        dana_ = svc.createUser(kApp, named("Dana", "Whitfield-Montgomery", "Porto"));
        eve_ = svc.createUser(kApp, named("Eve", "Castellanos", "Faro"));
        svc.follow(kApp, dana_, myId());
        svc.follow(kApp, eve_, myId());
        svc.follow(kApp, myId(), eve_);
        service::Service::FeedItemFields followed;
        followed.messageType = 1;
        followed.otherUserId = dana_;
        svc.addFeedItem(kApp, eve_, followed);
        svc.pinSuggestions(kApp, myId(), {dana_});
    }

    // Each screen that shows a Follow or Following button, opened by the host, and the button on show there.
    void expectOneFollowLook() {
        struct Place {
            const char* what;
            std::function<void()> open;
            std::function<std::vector<std::shared_ptr<ui::Button>>()> buttons;
        } places[] = {
            {"another user's profile, not followed", [&] { Velkora::openProfileForUser(dana_, publicNav(), true); },
             [&]() -> std::vector<std::shared_ptr<ui::Button>> {
                 auto p = top<VelkoraOtherUserProfileViewController>();
                 if (!p) return {};
                 return {p->followButton(), p->unfollowButton()};
             }},
            {"another user's profile, followed", [&] { Velkora::openProfileForUser(eve_, publicNav(), true); },
             [&]() -> std::vector<std::shared_ptr<ui::Button>> {
                 auto p = top<VelkoraOtherUserProfileViewController>();
                 if (!p) return {};
                 return {p->followButton(), p->unfollowButton()};
             }},
            {"the followers list", [&] { Velkora::openMyFollowersWithNavigationController(publicNav(), true); },
             [&] { return listButtons(top<VelkoraUserListViewController>()); }},
            {"the following list", [&] { Velkora::openMyFollowingWithNavigationController(publicNav(), true); },
             [&] { return listButtons(top<VelkoraUserListViewController>()); }},
            {"the suggested users",
             [&] {
                 auto screen = VelkoraScreenRegistry::instance().makeScreen("suggestedUsers");
                 ASSERT_TRUE(screen);
                 hostNav().pushViewController(screen, false);
             },
             [&] { return listButtons(top<VelkoraSuggestedUserViewController>()); }},
            {"Follow all of the suggested users",
             [&] {
                 auto screen = VelkoraScreenRegistry::instance().makeScreen("suggestedUsers");
                 ASSERT_TRUE(screen);
                 hostNav().pushViewController(screen, false);
             },
             [&]() -> std::vector<std::shared_ptr<ui::Button>> {
                 auto list = top<VelkoraSuggestedUserViewController>();
                 if (!list) return {};
                 return {list->followAllButton()};
             }},
            {"a feed row", [&] { Velkora::openActivityWithNavigationController(publicNav(), true); },
             [&]() -> std::vector<std::shared_ptr<ui::Button>> {
                 auto feed = top<VelkoraFeedViewController>();
                 std::vector<std::shared_ptr<ui::Button>> found;
                 if (feed && feed->feedTable())
                     for (auto& row : rows<VelkoraFeedTableCell>(*feed->feedTable())) {
                         found.push_back(row->actionButton());
                         found.push_back(row->unfollowinButton());
                     }
                 return found;
             }},
        };
        std::map<std::string, std::pair<std::string, uint32_t>> first; // Follow / Following: where, face
        std::map<std::string, std::string> kinds;
        for (const auto& place : places) {
            SCOPED_TRACE(place.what);
            ASSERT_NO_FATAL_FAILURE(place.open());
            std::shared_ptr<ui::Button> button;
            for (int i = 0; i < 30 && !button; ++i) {
                letItCome();
                button = shownTitled(place.buttons(), {"Follow"});
            }
            ASSERT_TRUE(button) << "no Follow or Following button shown";
            const std::string title = button->titleForState(ui::ControlStateNormal).value_or("");
            const std::string which = title.rfind("Following", 0) == 0 ? "Following" : "Follow";
            const uint32_t face = faceOf(*button);
            auto [held, fresh] = first.try_emplace(which, place.what, face);
            EXPECT_TRUE(fresh || alike(held->second.second, face))
                << which << " wears " << hex(face) << " here and " << hex(held->second.second) << " in "
                << held->second.first;
            auto [kind, newKind] = kinds.try_emplace(which, button->className());
            EXPECT_EQ(kind->second, button->className()) << which << " is another kind of button here";
            // Its title on one line, whole.
            ui::Label& label = *button->titleLabel();
            auto line = ui::Label::create();
            line->setText(label.text());
            line->setFont(label.font());
            EXPECT_LE(line->intrinsicContentSize().width, label.frame().width() + 0.5)
                << "\"" << label.text() << "\" does not fit one line of its button";
            EXPECT_LE(label.frame().height(), label.font()->lineHeight() * 1.5)
                << "\"" << label.text() << "\" takes two lines";
            hostNav().popToRootViewController(false);
            letItCome();
        }
        ASSERT_EQ(first.size(), 2u) << "both Follow and Following seen";
        EXPECT_FALSE(alike(first["Follow"].second, first["Following"].second))
            << "Follow and Following read alike";
    }

    std::string dana_, eve_;
};

TEST_F(ControlLooks, FollowButtonsShareOneLookOnAPhone) {
    ASSERT_NO_FATAL_FAILURE(startWithPeople());
    expectOneFollowLook();
}

TEST_F(ControlLooks, FollowButtonsShareOneLookOnATablet) {
    becomeTablet();
    ASSERT_NO_FATAL_FAILURE(startWithPeople());
    expectOneFollowLook();
}

// Someone not signed in meets pairs of buttons that connect with Facebook or Twitter in the feed, the inbox,
// the question asking to sign in before following and the menu's header: each names its network beside its mark, in its network's colour,
// the same on every screen, and the two of a pair never read alike.
TEST_F(ControlLooks, ConnectButtonsNameTheirNetworkInItsColourEverywhere) {
    ASSERT_NO_FATAL_FAILURE(startHost());
    struct Place {
        const char* what;
        std::function<void()> open;
        std::function<std::pair<std::shared_ptr<ui::Button>, std::shared_ptr<ui::Button>>()> pair;
    } places[] = {
        {"the feed", [&] { Velkora::openActivityWithNavigationController(publicNav(), true); },
         [&]() -> std::pair<std::shared_ptr<ui::Button>, std::shared_ptr<ui::Button>> {
             auto feed = top<VelkoraFeedViewController>();
             if (!feed) return {};
             return {feed->facebookConnectButton(), feed->twitterConnectButton()};
         }},
        {"the inbox", [&] { Velkora::openInboxWithNavigationController(publicNav(), true); },
         [&]() -> std::pair<std::shared_ptr<ui::Button>, std::shared_ptr<ui::Button>> {
             auto inbox = top<VelkoraChatsHistoryViewController>();
             if (!inbox) return {};
             return {inbox->facebookConnectButton(), inbox->twitterConnectButton()};
         }},
        {"the question asking to sign in before following",
         [&] {
             Velkora::openProfileForUser(svc.createUser(kApp, named("Dana", "Whitfield")), publicNav(), true);
             letItCome();
             auto profile = top<VelkoraOtherUserProfileViewController>();
             ASSERT_TRUE(profile && profile->followButton());
             ASSERT_NO_FATAL_FAILURE(tapAndSettle(*profile->followButton()));
         },
         [&]() -> std::pair<std::shared_ptr<ui::Button>, std::shared_ptr<ui::Button>> {
             // The question's Cancel stands for Facebook, its OK for Twitter.
             auto question = popup();
             if (!question) return {};
             return {question->cancelButton(), question->okButton()};
         }},
        {"the menu's header", [&] { Velkora::openSidebar(); },
         [&]() -> std::pair<std::shared_ptr<ui::Button>, std::shared_ptr<ui::Button>> {
             auto panel = sidebarVC() ? sidebarVC()->panelView() : nullptr;
             if (!panel) return {};
             return {panel->facebookConnectButton(), panel->twitterConnectButton()};
         }},
    };
    std::optional<std::pair<uint32_t, uint32_t>> faces;
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        ASSERT_NO_FATAL_FAILURE(place.open());
        letItCome();
        auto [facebook, twitter] = place.pair();
        ASSERT_TRUE(facebook && twitter) << "on top: " << hostNav().topViewController()->className();
        EXPECT_EQ(facebook->titleForState(ui::ControlStateNormal).value_or(""), "Facebook");
        EXPECT_EQ(twitter->titleForState(ui::ControlStateNormal).value_or(""), "Twitter");
        ASSERT_TRUE(facebook->currentImage() && twitter->currentImage()) << "a button without its network's mark";
        EXPECT_NE(facebook->currentImage()->pngData(), twitter->currentImage()->pngData());
        const std::pair<uint32_t, uint32_t> here{faceOf(*facebook), faceOf(*twitter)};
        EXPECT_FALSE(alike(here.first, here.second)) << "the pair reads alike: " << hex(here.first);
        if (!faces) faces = here;
        EXPECT_TRUE(alike(faces->first, here.first))
            << "Facebook wears " << hex(here.first) << " here and " << hex(faces->first) << " on the first screen";
        EXPECT_TRUE(alike(faces->second, here.second))
            << "Twitter wears " << hex(here.second) << " here and " << hex(faces->second) << " on the first screen";
        if (popup()) leavePopup(PopupExit::TapOutside);
        hostNav().popToRootViewController(false);
        letItCome();
    }
}

} // namespace
} // namespace velkora::testing
