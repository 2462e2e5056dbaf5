// The find-friends screen: five rows then the rest behind "more", a search across both networks, the
// follow button and follow-all reaching the service, a screen without friends, and connecting a network
// whose friends then arrive page by page, each once.
#include <set>

#include "FriendsFixture.h"
#include "people/VelkoraFindFriendsViewController.h"
#include "people/VelkoraInviteSelectionViewController.h"
#include "platform/ui/TextField.h"
#include "data/VelkoraUserInfo.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// Adds three helpers to the friends fixture: one that opens the find-friends screen, one that
// fetches a row's cell, and one that drives the search field. They are shared by every test below.
class FindFriendsTest : public FriendsTest {
protected:
    // Shows the screen on the host and checks that its table and search field exist. If either is
    // missing it records a failure and returns null, so each caller stops at its ASSERT_TRUE. The
    // layout pass gives the table its rows before any cell is asked for.
    std::shared_ptr<VelkoraFindFriendsViewController> openFindFriends() {
        auto screen = VelkoraFindFriendsViewController::create();
        show(screen);
        EXPECT_TRUE(screen->friendsTable() && screen->filterText()) << "the interface file did not load";
        if (!screen->friendsTable() || !screen->filterText()) return nullptr;
        host->layoutIfNeeded();
        return screen;
    }
    // Scrolls the asked row to the middle without animation, then lays the table out, before
    // asking for the cell, so the row has a cell to hand back. A cell of another type comes back
    // as null from the cast.
    std::shared_ptr<VelkoraFindFriendsCell> row(VelkoraFindFriendsViewController& screen, int section, int r) {
        screen.friendsTable()->scrollToRowAtIndexPath(ui::IndexPath::of(r, section),
                                                      ui::TableViewScrollPosition::Middle, false);
        screen.friendsTable()->layoutIfNeeded();
        return std::dynamic_pointer_cast<VelkoraFindFriendsCell>(
            screen.friendsTable()->cellForRowAtIndexPath(ui::IndexPath::of(r, section)));
    }
    // Makes n people whose ids and first names are the prefix plus the index, all with the last
    // name Lind. For example, named(3, "Fb") gives Fb0, Fb1 and Fb2. The person at index 1 has one
    // follower and the rest have three, which the singular and plural label checks rely on.
    static std::vector<VelkoraUserPtr> named(int n, const std::string& prefix) {
        std::vector<VelkoraUserPtr> out;
        for (int i = 0; i < n; ++i)
            out.push_back(person(prefix + std::to_string(i), prefix + std::to_string(i), "Lind", i == 1 ? 1 : 3));
        return out;
    }
    // Setting the text alone is not relied on to refilter. The test also calls filterChanged with
    // the field as sender, as an edit would.
    void type(VelkoraFindFriendsViewController& screen, const std::string& text) {
        screen.filterText()->setText(text);
        screen.filterChanged(screen.filterText().get());
    }
};

// Facebook ends up with seven named friends plus one blank-named one. Twitter gets four named
// friends plus one with an empty first name. This shows that the blank entry is dropped only on
// Facebook, and that more than four friends give four rows and a "more" row.
TEST_F(FindFriendsTest, SevenFriendsShowFourAndMoreUntilTappedFourShowNoMore) {
    start(friendsConfiguration());
    loadMyData();
    signIn();
    VelkoraSNFriendsRepository::instance().setFacebookFriends(named(7, "Fb"));
    auto twitter = named(4, "Tw");
    // A Twitter entry with an empty first name, which the screen keeps.
    twitter.push_back(person("anon", "", ""));
    VelkoraSNFriendsRepository::instance().setTwitterFriends(twitter);
    auto facebookWithAnonymous = named(7, "Fb");
    // A first name of a single space: the Facebook list drops this one, so its eight entries count
    // as seven.
    facebookWithAnonymous.push_back(person("anon2", " ", ""));
    VelkoraSNFriendsRepository::instance().setFacebookFriends(facebookWithAnonymous);
    auto screen = openFindFriends();
    ASSERT_TRUE(screen);
    auto& table = *screen->friendsTable();
    EXPECT_EQ(screen->facebookList().size(), 7u) << "anonymous users leave the Facebook list";
    EXPECT_EQ(screen->twitterList().size(), 5u) << "and stay in the Twitter one";
    // Five rows in the Facebook section: the first four friends at rows 0 to 3, and the "more" row
    // at index 4.
    EXPECT_EQ(table.numberOfRowsInSection(0), 5);
    EXPECT_TRUE(row(*screen, 0, 4)->showMoreButton());
    EXPECT_FALSE(row(*screen, 0, 4)->moreLabel()->isHidden());
    // Rows 0 to 3 follow the order the repository was given, so row 3 holds Fb3.
    EXPECT_EQ(row(*screen, 0, 3)->user()->firstName(), "Fb3");
    // Fb1 is the only person with one follower, so it shows the singular label, while Fb0 shows
    // the plural.
    EXPECT_EQ(row(*screen, 0, 1)->numFollowersLabel()->text(), "1 follower");
    EXPECT_EQ(row(*screen, 0, 0)->numFollowersLabel()->text(), "3 followers");
    EXPECT_EQ(table.numberOfRowsInSection(1), 5) << "five Twitter friends: four and more";

    // Selecting the "more" row is sent straight to the screen's delegate method. That turns on
    // showAllFacebook and gives all seven rows, so row 4 becomes Fb4 and has no more button.
    screen->didSelectRowAtIndexPath(table, ui::IndexPath::of(4, 0));
    EXPECT_TRUE(screen->showAllFacebook());
    EXPECT_EQ(table.numberOfRowsInSection(0), 7);
    EXPECT_FALSE(row(*screen, 0, 4)->showMoreButton());
    // The host stack still holds just the find-friends screen.
    EXPECT_EQ(stack().size(), 1u) << "the more row opens nothing";

    // With exactly four Twitter friends, a fresh screen reads the repository again. It shows four
    // plain rows, which shows that the "more" row needs a fifth friend.
    VelkoraSNFriendsRepository::instance().setTwitterFriends(named(4, "Tw"));
    auto four = openFindFriends();
    ASSERT_TRUE(four);
    EXPECT_EQ(four->friendsTable()->numberOfRowsInSection(1), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_FALSE(row(*four, 1, r)->showMoreButton());
}

// The Facebook friends are Jöanna Lind, Mark Hannover and Zoe Park, and the Twitter friend is Anne
// Berg. The search field sits in the table's header view and carries the "Search" placeholder.
TEST_F(FindFriendsTest, SearchMergesBothListsIgnoringCaseAndAccentsAndNobodyGivesOneEmptySection) {
    start(friendsConfiguration());
    loadMyData();
    signIn();
    VelkoraSNFriendsRepository::instance().setFacebookFriends(
        {person("1", "Jöanna", "Lind"), person("2", "Mark", "Hannover"), person("3", "Zoe", "Park")});
    VelkoraSNFriendsRepository::instance().setTwitterFriends({person("4", "Anne", "Berg")});
    auto screen = openFindFriends();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->filterText()->isHidden());
    ASSERT_TRUE(screen->friendsTable()->tableHeaderView());
    EXPECT_EQ(screen->filterText()->superview(), screen->friendsTable()->tableHeaderView().get());
    EXPECT_EQ(screen->filterText()->placeholder(), "Search");

    // The filter "ANN" matches Anne and Jöanna by first name and Hannover by last name, which
    // needs case to be ignored; Zoe Park fails. The three matches form one merged section.
    type(*screen, "ANN");
    auto& table = *screen->friendsTable();
    ASSERT_EQ(table.numberOfSections(), 1);
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    EXPECT_EQ(row(*screen, 0, 0)->user()->userId(), "4") << "sorted by full name: Anne, Jöanna, Mark";
    EXPECT_EQ(row(*screen, 0, 1)->user()->userId(), "1");
    // The merged search section has no header, giving a height of 0 and no view.
    EXPECT_EQ(screen->heightForHeaderInSection(table, 0), 0);
    EXPECT_FALSE(screen->viewForHeaderInSection(table, 0));

    // A filter matching nobody still leaves one section, with zero rows, rather than no sections.
    type(*screen, "qqq");
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    // Clearing the filter brings back one section per network.
    type(*screen, "");
    EXPECT_EQ(table.numberOfSections(), 2);
}

// The user is not signed in and the repository was emptied by the fixture. So there is nothing to
// search or follow, and without a Facebook id the Facebook header offers Connect.
TEST_F(FindFriendsTest, NoFriendsMeansNoSearchAndNoFollowAll) {
    start(friendsConfiguration());
    loadMyData();
    auto screen = openFindFriends();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->filterText()->isHidden());
    EXPECT_FALSE(screen->friendsTable()->tableHeaderView());
    EXPECT_TRUE(screen->facebookHeaderView()->followAllButton()->isHidden());
    EXPECT_TRUE(screen->twitterHeaderView()->followAllButton()->isHidden());
    EXPECT_FALSE(screen->facebookHeaderView()->connectButton()->isHidden()) << "Facebook is not connected";
}

TEST_F(FindFriendsTest, FollowDisablesTheButtonAndTheAnswerRedrawsTheRow) {
    start(friendsConfiguration());
    loadMyData();
    signIn();
    // These are real users on the service, so the favoriteAdd call can succeed and be checked
    // there.
    auto people = servicePeople(3, "Pal");
    VelkoraSNFriendsRepository::instance().setFacebookFriends(people);
    auto screen = openFindFriends();
    ASSERT_TRUE(screen);
    auto cell = row(*screen, 0, 1);
    ASSERT_TRUE(cell->user());
    // The id is read from the row's own user, so the service check names the person whose row was
    // tapped.
    const std::string who = *cell->user()->userId();
    tap(cell->followButton());
    // The button is disabled straight after the tap, before any answer arrives.
    EXPECT_FALSE(cell->followButton()->isEnabled());
    // Only the service's answer swaps in the unfollow button, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return !cell->unfollowButton()->isHidden(); }));
    EXPECT_TRUE(cell->followButton()->isHidden());
    EXPECT_TRUE(svc.isFollowing(kApp, myId(), who));
    EXPECT_EQ(count("favoriteAdd"), 1u);
}

TEST_F(FindFriendsTest, FollowAllOfThirtySendsOneFollowForEachFriend) {
    start(friendsConfiguration());
    loadMyData();
    signIn();
    auto people = servicePeople(30, "Mate");
    VelkoraSNFriendsRepository::instance().setFacebookFriends(people);
    auto screen = openFindFriends();
    ASSERT_TRUE(screen);
    ASSERT_FALSE(screen->facebookHeaderView()->followAllButton()->isHidden());
    // Requests are cleared so that the counts below cover only the follow-all tap.
    svc.clearRequests();
    tap(screen->facebookHeaderView()->followAllButton());
    ASSERT_TRUE(waitForRequests("favoriteAdd", 30));
    // Drain lets the answers to the thirty requests finish before the service state is read.
    drain();
    // A multiset is compared rather than a count: thirty requests with one friend followed twice
    // and another skipped would still fail.
    std::multiset<std::string> followed;
    for (const auto& r : svc.requestsFor("favoriteAdd"))
        followed.insert(param(r, "otherUserId"));
    std::multiset<std::string> expected;
    for (const auto& p : people)
        expected.insert(*p->userId());
    EXPECT_EQ(followed, expected) << "each friend once";
    for (const auto& p : people)
        EXPECT_TRUE(svc.isFollowing(kApp, myId(), *p->userId()));
}

TEST_F(FindFriendsTest, ConnectingFacebookEmptiesTheListAndFriendsArrivingLateAppearOnce) {
    start(friendsConfiguration());
    loadMyData();
    signIn();
    // Dana has five Facebook friends on the graph, and three of them use the application. A stale
    // entry is listed before connecting, so the list starts with one person.
    danaHasFacebookFriendsUsingTheApp(7100000000);
    VelkoraSNFriendsRepository::instance().setFacebookFriends({person("stale", "Stale", "Entry")});
    auto screen = openFindFriends();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->facebookList().size(), 1u);

    // Unlike the Ask policy used elsewhere, no answerPrompt call follows, so the log-in goes
    // through without a tap.
    services::Device::instance().setPromptPolicy(services::Prompt::FacebookLogin, services::PromptPolicy::Grant);
    tap(screen->facebookHeaderView()->connectButton());
    ASSERT_TRUE(waitAdvancing([&] { return screen->facebookList().size() == 3; }));
    // Draining, advancing five steps and draining again leaves room for late pages to arrive. A
    // page added twice would then show up in the counts below.
    drain();
    loop().advance(5);
    drain();
    std::set<std::string> ids;
    for (const auto& u : screen->facebookList())
        ids.insert(*u->userId());
    // Three distinct ids with a list of three means no duplicate, and the stale entry has been
    // replaced.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(screen->facebookList().size(), 3u) << "each friend once, the stale one gone";
    // The repository is replaced as well, not only the screen's list.
    EXPECT_EQ(VelkoraSNFriendsRepository::instance().facebookFriends().size(), 3u);
    // Once connected, the Facebook header trades Connect for Follow all, and the search field
    // shows.
    EXPECT_TRUE(screen->facebookHeaderView()->connectButton()->isHidden());
    EXPECT_FALSE(screen->facebookHeaderView()->followAllButton()->isHidden());
    EXPECT_FALSE(screen->filterText()->isHidden());
}

TEST_F(FindFriendsTest, Picture) {
    start(friendsConfiguration());
    loadMyData();
    signIn();
    // Giving the user Dana's Facebook id is what makes the Facebook section count as connected.
    info().setFbId(std::stoll(kDanaOnFacebook));
    // The follower counts include 0, 1 and double figures, so the picture shows both the singular
    // and the plural label.
    VelkoraSNFriendsRepository::instance().setFacebookFriends(
        {person("1", "Ana", "Souza", 12), person("2", "Bruno", "Lima", 1), person("3", "Chloé", "Martin", 4),
         person("4", "Diego", "Ruiz", 0), person("5", "Émile", "Laurent", 7), person("6", "Farah", "Nasser", 2)});
    VelkoraSNFriendsRepository::instance().setTwitterFriends({person("7", "Gil", "Ortega", 3)});
    auto screen = openFindFriends();
    ASSERT_TRUE(screen);
    // Pending work finishes before the header checks and the snapshot.
    drain();
    // Each network that listed friends offers to follow them, not to connect to it.
    for (const auto& header : {screen->facebookHeaderView(), screen->twitterHeaderView()}) {
        EXPECT_TRUE(header->connectButton()->isHidden()) << header->headerLabel()->text();
        EXPECT_FALSE(header->followAllButton()->isHidden()) << header->headerLabel()->text();
    }
    snapshot("find_friends");
}

} // namespace
