// The suggested users screen against velkora-service: users already followed are left out, the follow-all
// button names one user or counts several and follows them all, a row follows its user, and an empty list
// shows the no-suggestions view; nobody is offered themself, and a guest's row reads "Guest".
#include "FeedFixture.h"
#include "feed/VelkoraSuggestedUserViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace velkora::testing {

namespace {

// Fixture over FeedScreenTest that adds the two steps these tests repeat: opening the suggestions
// screen and reading the follow-all button's title.
class SuggestedUsersTest : public FeedScreenTest {
protected:
    // Builds the screen from its registry name, shows it and lets it settle. It returns the screen
    // only if it is the suggestions controller and its users table loaded; otherwise it records a
    // non-fatal failure and returns nullptr, so each caller asserts on the result.
    std::shared_ptr<VelkoraSuggestedUserViewController> openSuggestions() {
        auto screen = std::dynamic_pointer_cast<VelkoraSuggestedUserViewController>(
            VelkoraScreenRegistry::instance().makeScreen("suggestedUsers"));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions
        // returning void; the explicit return does the aborting instead.
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        show(screen);
        settleScreen();
        EXPECT_TRUE(screen->usersTable()) << "the interface file did not load";
        return screen->usersTable() ? screen : nullptr;
    }
    static std::string title(const std::shared_ptr<VelkoraSuggestedUserViewController>& screen) {
        // An unset normal-state title reads as an empty string, so a comparison fails on a
        // readable value rather than on an empty optional.
        return screen->followAllButton()->titleForState(ui::ControlStateNormal).value_or("");
    }
};

TEST_F(SuggestedUsersTest, FollowedUsersAreLeftOutAndFollowAllNamesOneOrCountsSeveral) {
    startSignedIn();
    const std::string ana = user("Ana", "Souza"), tom = user("Tomas", "Berg"), ravi = user("Ravi", "Shah"),
                      lena = user("Lena", "Vogel");
    // The follow is made before pinning, so the pinned list holds one user the screen must drop:
    // {lena, ana} leaves only Ana, and a single user gives a title of first name and last initial.
    svc.follow(kApp, me_, lena);
    svc.pinSuggestions(kApp, me_, {lena, ana});
    auto one = openSuggestions();
    ASSERT_TRUE(one);
    ASSERT_EQ(one->users().size(), 1u) << "the user followed already is left out";
    EXPECT_EQ(one->users()[0]->userId(), std::optional(ana));
    EXPECT_EQ(title(one), "Follow Ana S.");
    EXPECT_FALSE(one->activityIndicator()->isAnimating());
    EXPECT_TRUE(one->noSuggestionsView()->isHidden());
    // Cleared so the wait below counts only the request the follow-all tap sends.
    svc.clearRequests();
    one->followAllButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitForRequests("favoriteAdd", 1));
    EXPECT_TRUE(svc.isFollowing(kApp, me_, ana));

    // Four pinned with Lena still followed leaves Tomas, Ravi and Kim, and three users switch the
    // title from a name to a count.
    svc.pinSuggestions(kApp, me_, {tom, ravi, lena, user("Kim", "Berg")});
    auto three = openSuggestions();
    ASSERT_TRUE(three);
    EXPECT_EQ(three->users().size(), 3u);
    EXPECT_EQ(title(three), "Follow all 3");
    // The pictures must be in before the screen is compared with its reference image.
    ASSERT_TRUE(picturesLoaded());
    expectLooksLike("suggested_users");

    // A row's follow button follows its user, and the row shows it.
    auto cell = std::dynamic_pointer_cast<VelkoraUserListCell>(
        three->usersTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0)));
    ASSERT_TRUE(cell);
    svc.clearRequests();
    ASSERT_TRUE(cell->followButton());
    tapView(*cell->followButton());
    ASSERT_TRUE(waitForRequests("favoriteAdd", 1));
    EXPECT_TRUE(svc.isFollowing(kApp, me_, tom));
    // A short advance lets the follow reach the row's user object.
    loop().advance(0.1);
    EXPECT_TRUE(cell->theUser()->isFavorite());
    // The followed row stays; the button counts only those left to follow.
    EXPECT_EQ(three->users().size(), 3u);
    EXPECT_EQ(title(three), "Follow all 2");

    svc.clearRequests();
    tapView(*three->followAllButton());
    ASSERT_TRUE(waitForRequests("favoriteAdd", 2));
    ASSERT_TRUE(settle());
    loop().advance(0.1);
    // With Tomas already followed, follow-all sends two requests, for Ravi and Kim; settling and
    // advancing first shows that no third request trails after the two awaited.
    EXPECT_EQ(count("favoriteAdd"), 2u) << "the user followed already is not followed again";
    EXPECT_TRUE(svc.isFollowing(kApp, me_, ravi));
    EXPECT_TRUE(three->followAllButton()->isHidden()) << "nobody is left to follow";
    EXPECT_EQ(three->usersTable()->frame().minY(), 0) << "the rows rise into the button's place";
}

TEST_F(SuggestedUsersTest, NobodyIsOfferedThemselfAndAGuestRowSaysSo) {
    startSignedIn();
    // The guest is a user with empty first and last names.
    const std::string guest = user("", ""), lena = user("Lena", "Vogel");
    // A service that does suggest the user to herself, and a guest.
    svc.pinSuggestions(kApp, me_, {me_, guest, lena});
    auto screen = openSuggestions();
    ASSERT_TRUE(screen);
    // Of me_, the guest and Lena, the signed-in user is dropped, leaving two rows.
    ASSERT_EQ(screen->users().size(), 2u);
    for (const auto& u : screen->users())
        EXPECT_NE(u->userId(), std::optional(me_));
    EXPECT_EQ(title(screen), "Follow all 2");
    // Expected name per row in pinned order: the guest row reads "Guest", and Lena's gives her
    // first name and last initial.
    struct Row {
        int row;
        const char* name;
    } rows[] = {{0, "Guest"}, {1, "Lena V."}};
    for (const auto& r : rows) {
        auto cell = std::dynamic_pointer_cast<VelkoraUserListCell>(
            screen->usersTable()->cellForRowAtIndexPath(ui::IndexPath::of(r.row, 0)));
        ASSERT_TRUE(cell) << r.row;
        EXPECT_EQ(cell->nameLabel()->text(), r.name);
    }
}

TEST_F(SuggestedUsersTest, NoSuggestionsShowTheirViewAndNoButton) {
    startSignedIn();
    const std::string lena = user("Lena", "Vogel");
    // The only suggestion is already followed, so the filtered list is empty.
    svc.follow(kApp, me_, lena);
    svc.pinSuggestions(kApp, me_, {lena});
    auto screen = openSuggestions();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->users().empty());
    EXPECT_FALSE(screen->noSuggestionsView()->isHidden());
    EXPECT_TRUE(screen->followAllButton()->isHidden());
    EXPECT_EQ(screen->noSuggestionsView()->frame().minY(), 0) << "no empty band where the button would be";
    ASSERT_TRUE(picturesLoaded());
    expectLooksLike("suggested_users_none");
}

} // namespace
} // namespace velkora::testing
