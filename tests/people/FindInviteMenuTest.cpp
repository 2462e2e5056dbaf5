// The find and invite menu: its rows for an anonymous and a signed-in user, the badge of friends not yet
// followed, rows of networks not connected opening nothing, connecting from a row (by the row's network,
// whatever its title reads), and its pictures on a phone and a tablet.
#include <algorithm>

#include "FriendsFixture.h"
#include "data/VelkoraUserInfo.h"
#include "people/VelkoraFindFriendsViewController.h"
#include "people/VelkoraInviteSelectionViewController.h"
#include "people/VelkoraInviteSocialNetworkViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Snapshot.h"
#include "support/SnapshotCompare.h"
#include "support/Taps.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// Helpers for the find-and-invite menu: open it, fetch a row's cell, and select a row.
class FindInviteMenuTest : public FriendsTest {
protected:
    // Opens the screen registered as "invite", the feature that friendsConfiguration switches on.
    // It records a failure and returns null when the screen or its table is missing, and lays the
    // menu out before it is returned.
    std::shared_ptr<VelkoraInviteSelectionViewController> openMenu() {
        auto screen = open<VelkoraInviteSelectionViewController>("invite");
        EXPECT_TRUE(screen && screen->optionsTable()) << "the interface file did not load";
        if (!screen || !screen->optionsTable()) return nullptr;
        host->layoutIfNeeded();
        return screen;
    }
    // Unlike the find-friends helper, this does not scroll: it only lays out the table and asks
    // for the cell. A cell of another type comes back as null.
    std::shared_ptr<VelkoraInviteViewCell> row(VelkoraInviteSelectionViewController& screen, int section, int r) {
        screen.optionsTable()->layoutIfNeeded();
        return std::dynamic_pointer_cast<VelkoraInviteViewCell>(
            screen.optionsTable()->cellForRowAtIndexPath(ui::IndexPath::of(r, section)));
    }
    // Calls the selection delegate directly, then advances the loop one step so that any screen it
    // pushes is on the stack before the checks.
    void select(VelkoraInviteSelectionViewController& screen, int section, int r) {
        screen.didSelectRowAtIndexPath(*screen.optionsTable(), ui::IndexPath::of(r, section));
        loop().advance(1);
    }
};

// While anonymous, the menu has two sections: the single find row, and the contacts, Facebook and
// Twitter rows. Viewing it logs "feature-viewed;findfriends", and it refuses landscape.
TEST_F(FindInviteMenuTest, OneFindRowWhileAnonymousTwoOnceSignedInAndTheViewIsLogged) {
    start(friendsConfiguration());
    loadMyData();
    auto screen = openMenu();
    ASSERT_TRUE(screen);
    auto& table = *screen->optionsTable();
    EXPECT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 1) << "no suggestions for an anonymous user";
    EXPECT_EQ(table.numberOfRowsInSection(1), 3);
    EXPECT_TRUE(eventLogged("feature-viewed;findfriends"));
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientationLandscapeLeft));

    signIn();
    // The test reloads the table itself so that the row count reflects the signed-in user, who
    // gains the Suggestions row.
    table.reloadData();
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(row(*screen, 0, 1)->title()->text(), "Suggestions");
    // The find section uses the screen's own header view, and the invite header's button is titled
    // Connect.
    EXPECT_EQ(table.headerViewForSection(0), screen->findHeaderView());
    EXPECT_EQ(screen->findHeaderView()->headerLabel()->text(), "Find friends");
    EXPECT_EQ(screen->inviteHeaderView()->connectButton()->currentTitle(), "Connect");
}

TEST_F(FindInviteMenuTest, TheBadgeCountsFriendsNotFollowedAndHidesAtZero) {
    start(friendsConfiguration());
    loadMyData();
    auto screen = openMenu();
    ASSERT_TRUE(screen);
    // With no friends listed, the badge is hidden.
    EXPECT_TRUE(row(*screen, 0, 0)->badgeView()->isHidden());

    std::vector<VelkoraUserPtr> friends;
    for (int i = 0; i < 14; ++i)
        friends.push_back(person("f" + std::to_string(i), "Friend" + std::to_string(i)));
    // Of the fourteen friends, two are already followed, so the badge reads 14 minus 2, which is
    // 12.
    friends[0]->setIsFavorite(true);
    friends[1]->setIsFavorite(true);
    VelkoraSNFriendsRepository::instance().setFacebookFriends(friends);
    // The badge is read after a reload, since the repository changed after the menu was built.
    screen->optionsTable()->reloadData();
    auto cell = row(*screen, 0, 0);
    EXPECT_FALSE(cell->badgeView()->isHidden());
    EXPECT_EQ(cell->badgeNumberLabel()->text(), "12");
}

// The badge is the reason to open the row: back from following friends there, it counts the friends still
// not followed.
TEST_F(FindInviteMenuTest, TheBadgeFollowsTheFriendsFollowedFromFindFriends) {
    start(friendsConfiguration());
    loadMyData();
    signIn();
    // These fourteen are real service users, so following them from find friends reaches the
    // service. Numbers 12 and 13 start out followed, which leaves 12 on the badge.
    auto friends = servicePeople(14, "Pal");
    friends[12]->setIsFavorite(true);
    friends[13]->setIsFavorite(true);
    VelkoraSNFriendsRepository::instance().setFacebookFriends(friends);
    auto screen = openMenu();
    ASSERT_TRUE(screen);
    EXPECT_EQ(row(*screen, 0, 0)->badgeNumberLabel()->text(), "12");

    tapView(*row(*screen, 0, 0));
    loop().advance(1);
    auto find = std::dynamic_pointer_cast<VelkoraFindFriendsViewController>(top());
    ASSERT_TRUE(find) << "the find row opens find friends";
    host->layoutIfNeeded();
    int followed = 0;
    // Only rows 0 to 3 are friends; row 4 is the "more" row. Rows whose follow button is hidden,
    // meaning already followed, are skipped, and the loop stops after three follows.
    for (int r = 0; r < 4 && followed < 3; ++r) {
        auto cell = std::dynamic_pointer_cast<VelkoraFindFriendsCell>(
            find->friendsTable()->cellForRowAtIndexPath(ui::IndexPath::of(r, 0)));
        ASSERT_TRUE(cell && cell->user());
        if (cell->followButton()->isHidden()) continue;
        tapView(*cell->followButton());
        ASSERT_TRUE(waitFor([&] { return !cell->unfollowButton()->isHidden(); }));
        ++followed;
    }
    ASSERT_EQ(followed, 3);
    // Of the twelve not followed, three have now been followed, so the repository's count drops to
    // 9.
    EXPECT_EQ(VelkoraSNFriendsRepository::instance().totalNonFollowedFriendsNumber(), 9);

    // The pop is not animated. Advancing one step lets the menu come back on screen before its
    // badge is read.
    nav->popViewController(false);
    loop().advance(1);
    EXPECT_EQ(row(*screen, 0, 0)->badgeNumberLabel()->text(), "9");
    EXPECT_FALSE(row(*screen, 0, 0)->badgeView()->isHidden());
}

TEST_F(FindInviteMenuTest, UnconnectedNetworkRowsOpenNothingConnectedOnesAndContactsOpenTheInviteList) {
    start(friendsConfiguration());
    loadMyData();
    signIn();
    auto screen = openMenu();
    ASSERT_TRUE(screen);
    // While signed in without any network id, the Facebook and Twitter rows show their connect
    // buttons and the contacts row has none.
    EXPECT_FALSE(row(*screen, 1, 1)->fbConnectButton()->isHidden());
    EXPECT_FALSE(row(*screen, 1, 2)->twitterConnectButton()->isHidden());
    EXPECT_TRUE(row(*screen, 1, 0)->fbConnectButton()->isHidden());

    select(*screen, 1, 1);
    select(*screen, 1, 2);
    // Selecting an unconnected row pushes nothing and clears the selection.
    EXPECT_EQ(stack().size(), 1u) << "an unconnected row only deselects";
    EXPECT_FALSE(screen->optionsTable()->indexPathForSelectedRow());

    // A Facebook id on the user makes the Facebook row count as connected after a reload.
    info().setFbId(100009000000001);
    screen->optionsTable()->reloadData();
    EXPECT_TRUE(row(*screen, 1, 1)->fbConnectButton()->isHidden());
    select(*screen, 1, 1);
    ASSERT_EQ(stack().size(), 2u);
    auto invite = std::dynamic_pointer_cast<VelkoraInviteSocialNetworkViewController>(top());
    ASSERT_TRUE(invite);
    // The pushed invite list is set to Facebook, and its tab delegate is the fixture's container.
    EXPECT_EQ(invite->socialNetwork(), VelkoraInviteSocialNetworkViewController::kFacebook);
    EXPECT_EQ(invite->featureTabDelegate(), container);

    // No step is advanced after this pop; the select helper advances one step itself.
    nav->popViewController(false);
    select(*screen, 1, 0);
    auto contacts = std::dynamic_pointer_cast<VelkoraInviteSocialNetworkViewController>(top());
    ASSERT_TRUE(contacts);
    EXPECT_EQ(contacts->socialNetwork(), VelkoraInviteSocialNetworkViewController::kContacts);
}

TEST_F(FindInviteMenuTest, ConnectingFacebookHidesItsButtonAndARefusalChangesNothing) {
    start(friendsConfiguration());
    loadMyData();
    signIn();
    auto screen = openMenu();
    ASSERT_TRUE(screen);
    // The Ask policy holds the log-in until answerPrompt is called, so each branch can be answered
    // in turn.
    services::Device::instance().setPromptPolicy(services::Prompt::FacebookLogin, services::PromptPolicy::Ask);

    // Refused: no identity reaches the service and the button stays.
    tap(row(*screen, 1, 1)->fbConnectButton());
    ASSERT_TRUE(
        waitAdvancing([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, false);
    drain();
    // Any message the refusal put up is dismissed before the counts are checked.
    dismissMessages();
    // None of the three identity requests was sent after the refusal.
    EXPECT_EQ(count("connectSocial") + count("signUp") + count("login"), 0u);
    EXPECT_FALSE(row(*screen, 1, 1)->fbConnectButton()->isHidden());

    // Granted, with the row's title in another language: the row's network decides.
    auto cell = row(*screen, 1, 1);
    // The row's title is rewritten in another language, which shows that the connect button does
    // not pick its network from the title's text.
    cell->title()->setText("Facebook-Freunde einladen");
    tap(cell->fbConnectButton());
    ASSERT_TRUE(
        waitAdvancing([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, true);
    // The wait ends only when the reloaded row hides its Facebook connect button.
    ASSERT_TRUE(waitAdvancing([&] { return row(*screen, 1, 1)->fbConnectButton()->isHidden(); }));
    drain();
    EXPECT_EQ(std::to_string(info().fbId()), kDanaOnFacebook);
    // The helper attaches the identity as sign-up does for a user on the device's own account.
    auto sent = svc.requestsFor("signUp");
    for (const auto& r : svc.requestsFor("connectSocial"))
        sent.push_back(r);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(param(sent[0], "method"), "2");
    // Connecting Facebook leaves Twitter's connect button in place.
    EXPECT_FALSE(row(*screen, 1, 2)->twitterConnectButton()->isHidden());
}

TEST_F(FindInviteMenuTest, PictureOnPhoneAndTablet) {
    start(friendsConfiguration());
    loadMyData();
    signIn();
    std::vector<VelkoraUserPtr> friends;
    for (int i = 0; i < 12; ++i)
        friends.push_back(person("f" + std::to_string(i), "Friend" + std::to_string(i)));
    // With twelve Twitter friends and a Twitter id, Twitter is connected and the badge shows.
    // Facebook stays unconnected.
    VelkoraSNFriendsRepository::instance().setTwitterFriends(friends);
    info().setTwitterId(900000001);
    // Rows that open a screen show a chevron that can be seen on the white row; the Facebook row, which
    // waits for its Connect, opens nothing and shows none. On a tablet the rows keep a readable column, so
    // the badge, the Connect and the chevron stand near the texts they belong to.
    auto check = [&](VelkoraInviteSelectionViewController& screen, bool tablet) {
        // One screen image is taken per device, and every row's pixels are read from it.
        auto shot = ui::Snapshot::imageOfScreen();
        ASSERT_TRUE(shot);
        const struct {
            int section, row;
            bool arrow;
        } rows[] = {{0, 0, true}, {0, 1, true}, {1, 0, true}, {1, 1, false}, {1, 2, true}};
        for (const auto& r : rows) {
            SCOPED_TRACE(::testing::Message() << (tablet ? "tablet" : "phone") << " row " << r.section << "."
                                              << r.row);
            auto cell = row(screen, r.section, r.row);
            // Every row has an accessory; the expectation decides whether it is hidden.
            ASSERT_TRUE(cell && cell->accessory());
            EXPECT_EQ(cell->accessory()->isHidden(), !r.arrow);
            // In the row's own points: on a tablet the list is drawn a third larger than it is laid out.
            const ui::Rect title = cell->title()->convertRectToView(cell->title()->bounds(), cell.get());
            for (const ui::View* v : {static_cast<const ui::View*>(cell->accessory().get()),
                                      static_cast<const ui::View*>(cell->badgeView().get()),
                                      static_cast<const ui::View*>(cell->fbConnectButton().get())}) {
                // The column check runs only on a tablet, and missing or hidden views are skipped.
                if (!tablet || !v || v->isHidden()) continue;
                // A view's right edge may lie at most 420 points past the title's left edge. For
                // example, a title starting at 15 allows a right edge up to 435.
                EXPECT_LE(v->convertRectToView(v->bounds(), cell.get()).maxX() - title.minX(), 420);
            }
            if (!r.arrow) continue;
            // The arrow is taken in window coordinates, with nullptr as the target, to match the
            // screen image. Each point is multiplied by the image's scale, so on a 2x image point
            // (10, 20) reads pixel (20, 40).
            const ui::Rect a = cell->accessory()->convertRectToView(cell->accessory()->bounds(), nullptr);
            // best starts at 1, so an arrow whose rect covers no pixels stays below 3.0 and fails.
            // Any single pixel reaching 3.0 against white passes.
            double best = 1;
            for (int y = int(a.minY()); y < int(a.maxY()); ++y)
                for (int x = int(a.minX()); x < int(a.maxX()); ++x)
                    best = std::max(best, contrastRatio(shot->pixelAt(int(x * shot->scale()), int(y * shot->scale())),
                                                        0xffffffffu));
            EXPECT_GE(best, 3.0) << "the arrow cannot be seen";
        }
    };
    auto screen = openMenu();
    ASSERT_TRUE(screen);
    drain();
    snapshot("invite_menu_phone");
    check(*screen, false);

    // The tablet gets a fresh menu, so its layout is built for the tablet rather than reused from
    // the phone.
    useTablet();
    auto tablet = openMenu();
    ASSERT_TRUE(tablet);
    drain();
    snapshot("invite_menu_tablet");
    check(*tablet, true);
}

// A row's texts run up to what it shows on their right: the arrow, the badge on the title's line or the
// connect button; so "Friends from Facebook and Twitter" is whole under a badge.
TEST_F(FindInviteMenuTest, TextsRunUpToTheBadgeTheButtonOrTheArrow) {
    // One Twitter friend with a Twitter id puts a badge on the find row, while Facebook stays
    // unconnected and shows its button.
    start(friendsConfiguration());
    loadMyData();
    signIn();
    std::vector<VelkoraUserPtr> friends{person("f1", "Friend1")};
    VelkoraSNFriendsRepository::instance().setTwitterFriends(friends);
    info().setTwitterId(900000001);
    auto screen = openMenu();
    ASSERT_TRUE(screen);
    drain();
    struct Case {
        int section, row;
        const char* titleSide;
        const char* descriptionSide;
    } const cases[] = {{0, 0, "badge", "arrow"}, {0, 1, "arrow", "arrow"}, {1, 1, "facebook button", "facebook button"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titleSide);
        auto cell = row(*screen, c.section, c.row);
        ASSERT_TRUE(cell && cell->title() && cell->descriptionLabel());
        // The layout pass runs first so that the frames checked below are final.
        cell->layoutIfNeeded();
        // Maps a case's names to views: "badge" gives the badge and "arrow" the accessory. Any
        // other name gives the Facebook connect button.
        auto sideNamed = [&](const std::string& which) -> ui::View* {
            return which == "badge"   ? cell->badgeView().get()
                   : which == "arrow" ? static_cast<ui::View*>(cell->accessory().get())
                                      : cell->fbConnectButton().get();
        };
        ui::View* titleSide = sideNamed(c.titleSide);
        ui::View* descriptionSide = sideNamed(c.descriptionSide);
        // The side view must exist and be showing, or the gap checks would measure against
        // nothing.
        ASSERT_TRUE(titleSide && !titleSide->isHidden() && descriptionSide && !descriptionSide->isHidden());
        // The label ends exactly 8 points before its side view. For example, a badge at x 280
        // means the title ends at 272.
        EXPECT_DOUBLE_EQ(cell->title()->frame().maxX(), titleSide->frame().x() - 8);
        EXPECT_DOUBLE_EQ(cell->descriptionLabel()->frame().maxX(), descriptionSide->frame().x() - 8);
        // The description's natural width, from sizeThatFits with a zero size, must fit in its
        // frame, so its text is not cut.
        EXPECT_LE(cell->descriptionLabel()->sizeThatFits({0, 0}).width, cell->descriptionLabel()->frame().width())
            << cell->descriptionLabel()->text() << " is cut";
    }
}

} // namespace
