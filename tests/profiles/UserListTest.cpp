// The user list: sections and order of names, search ignoring case and accents, users kept once across
// replies, the side index, cells reused while scrolling thousands, following from a row, and pictures.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "ProfilesFixture.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "foundation/TempDir.h"
#include "people/VelkoraUserListSections.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/TextFolding.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "server/VelkoraServerApi.h"
#include "support/VisibleTexts.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

// Builds a user that the list holds but the service has never seen, for tests of the sections
// alone.
VelkoraUserPtr person(const std::string& id, const std::string& first, const std::string& last = {}) {
    auto u = std::make_shared<VelkoraUserInternal>();
    u->setUserId(id);
    u->setAppId(std::string("A"));
    u->setFirstName(first);
    u->setLastName(last);
    return u;
}

service::UserFields named(const std::string& first, const std::string& last = {}) {
    service::UserFields f;
    f.firstName = first;
    f.lastName = last;
    return f;
}

// A user without an id shows up as "?", so a missing id fails the comparison instead of throwing.
std::vector<std::string> idsOf(const std::vector<VelkoraUserPtr>& users) {
    std::vector<std::string> ids;
    for (const auto& u : users)
        ids.push_back(u->userId().value_or("?"));
    return ids;
}

// Sections 1 to 26 stand for A to Z, 27 takes every other first character, and an empty name goes
// there as well. Upper-casing comes before the choice, so "zoe" becomes "ZOE" and lands in 26,
// while "ßen" becomes "SSEN" and lands in 19. An accented capital such as É or Ö is not A to Z, so
// it lands in 27.
TEST(UserListSections, FirstCharacterOfTheUpperCasedFullNameChoosesTheSection) {
    const struct {
        const char* name;
        int section;
    } cases[] = {{"émile", 27}, {"zoe", 26}, {"", 27},    {"7up", 27},  {"Anna", 1},     {"anna", 1},
                 {"Zed", 26},   {"_x", 27},  {"ßen", 19}, {"Ölaf", 27}, {"😀 Smiley", 27}};
    for (const auto& c : cases)
        EXPECT_EQ(VelkoraUserListSections::sectionForName(c.name), c.section) << c.name;
}

TEST(UserListSections, SortsCaseSensitivelyInUtf16UnitsWithTiesByIdAndKeepsEachUserOnce) {
    VelkoraUserListSections s;
    // "Zoe" sorts before "anna" (capitals first); the emoji's surrogates sort below U+FF21.
    s.merge({person("u3", "anna"), person("u1", "Zoe"), person("u2", "Anna"), person("u5", "Anna"),
             person("u4", "\xEF\xBC\xA1"
                          "lpha"),
             person("u6", "\xF0\x9F\x98\x80")});
    // merge answers with the number of users it newly held: u7 is new and u1 is not, so the count
    // is 1.
    EXPECT_EQ(s.merge({person("u1", "Zoe again"), person("u7", "Alma")}), 1u) << "u1 is held already";
    s.rebuild();
    // "Alma" comes before "Anna", 'A' (0x41) comes before 'a' (0x61), and the two "Anna" are tied
    // and ordered by id, u2 before u5.
    EXPECT_EQ(idsOf(s.section(1)), (std::vector<std::string>{"u7", "u2", "u5", "u3"}));
    EXPECT_EQ(idsOf(s.section(26)), (std::vector<std::string>{"u1"}));
    // In UTF-8 the emoji's first byte (F0) sorts after the fullwidth A's (EF), but its first
    // UTF-16 unit, 0xD83D, is below 0xFF21, so u6 comes first.
    EXPECT_EQ(idsOf(s.section(27)), (std::vector<std::string>{"u6", "u4"}));
    EXPECT_TRUE(s.section(0).empty());
    EXPECT_EQ(s.count(), 7u);
}

// Long names alike in their first bytes, names that are the start of others, and names whose bytes order
// them otherwise than their UTF-16 units do, all in one section: the list's order is the units' order of
// the full names, ties by id, whatever shortcut the sort takes.
TEST(UserListSections, NamesAlikeInTheirFirstBytesSortByTheirWholeText) {
    // Entries are read in pairs of first and last name.
    const char* const names[] = {"Alexandra",
                                 "Smythe",
                                 "Alexandra",
                                 "Smith",
                                 "Alexandra",
                                 "",
                                 "Alexandr",
                                 "",
                                 "Alexandra\xEF\xBC\xA1",
                                 "", // fullwidth A
                                 "Alexandra\xF0\x9F\x98\x80",
                                 "", // an emoji: surrogates
                                 "Alexandra",
                                 "Smith",
                                 "Alexandra Smith",
                                 "Jr",
                                 "Alex",
                                 "andra",
                                 "Al\xF0\x9F\x98\x80",
                                 "x",
                                 "Al\xEF\xBC\xA1",
                                 "x"}; // told apart early
    std::vector<VelkoraUserPtr> users;
    // Ids count down from u20 to u10, so the order of the ids runs against the order of the table
    // and the tie-break is really tested. The two "Alexandra" "Smith" pairs, u19 and u14, tie and
    // must come out u14 first.
    for (size_t i = 0; i + 1 < std::size(names); i += 2)
        users.push_back(person(std::string("u").append(std::to_string(20 - i / 2)), names[i], names[i + 1]));
    VelkoraUserListSections s;
    s.merge(users);
    s.rebuild();

    auto expected = users;
    // The expected order is built from the same full name and the same UTF-16 comparison the list
    // claims to use, with the id breaking ties.
    std::sort(expected.begin(), expected.end(), [](const VelkoraUserPtr& a, const VelkoraUserPtr& b) {
        const int c = foundation::compareUtf16(VelkoraUserDetailsDisplayer::nameFull(a.get()),
                                               VelkoraUserDetailsDisplayer::nameFull(b.get()));
        return c ? c < 0 : *a->userId() < *b->userId();
    });
    EXPECT_EQ(idsOf(s.section(1)), idsOf(expected));
}

TEST(UserListSections, SearchIgnoresCaseAndAccentsOnFirstOrLastNameAndSkipsBlockedUsers) {
    VelkoraUserListSections s;
    auto blocked = person("u9", "Annabel", "Blocked");
    blocked->setIsBlockedByCurrentUser(true);
    s.merge({person("u1", "Jöanna", "Lind"), person("u2", "Mark", "Hannover"), person("u3", "Zoe", "Park"), blocked});
    s.rebuild();
    // "ANN" is found in "Jöanna" once case and accents are folded, and in "Hannover". The blocked
    // "Annabel" is left out.
    EXPECT_EQ(idsOf(s.filter("ANN")), (std::vector<std::string>{"u1", "u2"}));
    EXPECT_EQ(idsOf(s.filter("oa")), (std::vector<std::string>{"u1"}));
    // First and last names are matched each alone, so a string that spans both finds no one.
    EXPECT_TRUE(s.filter("Joanna Lind").empty()) << "first or last name, not the full name";
    EXPECT_TRUE(s.section(1).empty()) << "a blocked user is in no section";
    // Unblocking only shows up in the sections after a rebuild.
    blocked->setIsBlockedByCurrentUser(false);
    s.rebuild();
    EXPECT_EQ(idsOf(s.section(1)), (std::vector<std::string>{"u9"}));
}

// Users are shared and renamed in place by later replies: the list and its search follow the new name.
TEST(UserListSections, ARenamedUserMovesToTheNewNamesSectionAndIsFoundByIt) {
    VelkoraUserListSections s;
    auto zed = person("u1", "Zed", "Quinn");
    s.merge({zed, person("u2", "Abel"), person("u3", "Zoe")});
    s.rebuild();
    EXPECT_EQ(idsOf(s.section(26)), (std::vector<std::string>{"u1", "u3"}));
    // A search run before the rename must not keep what it found.
    EXPECT_EQ(idsOf(s.filter("zed")), (std::vector<std::string>{"u1"})) << "searched once before the rename";

    zed->setFirstName(std::string("Aaron"));
    // filter reads each user's current name without a rebuild, but the sections keep the old place
    // until rebuild.
    EXPECT_EQ(idsOf(s.filter("aaron")), (std::vector<std::string>{"u1"})) << "searched by the name it has now";
    EXPECT_TRUE(s.filter("zed").empty());
    EXPECT_EQ(s.merge({zed}), 0u) << "still held once";
    s.rebuild();
    EXPECT_EQ(idsOf(s.section(1)), (std::vector<std::string>{"u1", "u2"}));
    EXPECT_EQ(idsOf(s.section(26)), (std::vector<std::string>{"u3"}));

    // With both names gone the full name is empty, which sorts into section 27, as an empty name
    // does in the table above.
    zed->setFirstName(std::nullopt);
    zed->setLastName(std::nullopt);
    s.rebuild();
    EXPECT_EQ(idsOf(s.section(27)), (std::vector<std::string>{"u1"})) << "a name taken away: the other section";
    EXPECT_TRUE(s.filter("quinn").empty());
}

// Fixture that opens the followers and following screens against the test service and finds their
// rows.
class UserListScreenTest : public ProfilesTest {
protected:
    // A user of the service with `count` followers named from the table, followed in order.
    std::string starWithFollowers(const std::vector<std::string>& names) {
        std::string star = svc.createUser(kApp, named("Star", "Person"));
        std::vector<service::UserFields> fans;
        for (const auto& n : names) {
            service::UserFields f;
            // The part before the first space is the first name and the rest the last name. Every
            // fan gets a city, so each row has a place line.
            auto space = n.find(' ');
            f.firstName = n.substr(0, space);
            if (space != std::string::npos) f.lastName = n.substr(space + 1);
            f.city = "Lisbon";
            fans.push_back(f);
        }
        for (const auto& id : svc.createUsers(kApp, fans))
            svc.follow(kApp, id, star);
        return star;
    }
    // Builds the screen as the registry does from a feature name and an object1 id. It returns
    // null when the interface file gave no search field, so the caller's ASSERT stops there.
    std::shared_ptr<VelkoraUserListViewController> openFollowers(const std::string& userId) {
        auto screen =
            std::dynamic_pointer_cast<VelkoraUserListViewController>(VelkoraScreenRegistry::instance().makeScreen(
                "userfollowers", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(userId)}})));
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        show(screen);
        settleScreen();
        EXPECT_TRUE(screen->usersTable() && screen->searchText()) << "the screen's interface file did not load";
        return screen->searchText() ? screen : nullptr;
    }
    // Looks only at cells on screen, so a row scrolled out of view is not found and null comes
    // back.
    std::shared_ptr<VelkoraUserListCell> cellOf(VelkoraUserListViewController& screen, const std::string& firstName) {
        for (const auto& c : screen.usersTable()->visibleCells())
            if (auto cell = std::dynamic_pointer_cast<VelkoraUserListCell>(c))
                if (cell->theUser() && cell->theUser()->firstName() == firstName) return cell;
        return nullptr;
    }
};

TEST_F(UserListScreenTest, ThreeThousandFollowersArriveInOneRequestAndScrollThroughFewCells) {
    startSignedIn();
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i)
        names.push_back("Fan" + std::to_string(10000 + i) + " Person");
    names.push_back("Jöanna Lind");
    auto star = starWithFollowers(names);
    svc.clearRequests();
    auto screen = openFollowers(star);
    ASSERT_TRUE(screen);
    // All 3001 followers arrive in a single getOtherFavorites reply.
    EXPECT_EQ(count("getOtherFavorites"), 1u);
    EXPECT_EQ(screen->sortedUsers().count(), 3001u);
    EXPECT_EQ(screen->usersTable()->numberOfRowsInSection(6), 3000) << "every Fan under F";
    EXPECT_FALSE(screen->searchText()->isHidden());
    ASSERT_TRUE(screen->usersTable()->tableHeaderView());
    EXPECT_EQ(screen->searchText()->superview(), screen->usersTable()->tableHeaderView().get())
        << "the field sits on the header's band";
    EXPECT_EQ(screen->searchText()->placeholder(), "Search the followers of Star") << "whose list it searches";

    auto& table = *screen->usersTable();
    const size_t visible = table.visibleCells().size();
    std::set<const ui::TableViewCell*> cells;
    std::set<std::string> seen;
    // Steps half a table height at a time. `last` is worked out before the offset is clamped, so
    // the bottom is laid out once and then the loop ends.
    for (double y = 0;; y += table.bounds().height() / 2) {
        const bool last = y >= table.maxContentOffset().y;
        table.setContentOffset({0, std::min(y, table.maxContentOffset().y)});
        table.layoutIfNeeded();
        for (const auto& c : table.visibleCells()) {
            cells.insert(c.get());
            if (auto cell = std::dynamic_pointer_cast<VelkoraUserListCell>(c))
                if (cell->theUser()) seen.insert(*cell->theUser()->userId());
        }
        if (last) break;
    }
    // Cells are told apart by their address. At most two more than fit on screen may ever be made,
    // which shows that cells are reused while the 3001 rows scroll past.
    EXPECT_LE(cells.size(), visible + 2);
    EXPECT_EQ(seen.size(), 3001u) << "each user shown once the list is scrolled through";

    // The side index: "F" is section 6, "#" the last, and the search glyph goes back to the top.
    ASSERT_EQ(table.sectionIndexTitles().size(), 28u);
    EXPECT_EQ(table.sectionIndexTitles()[0], ui::kTableViewIndexSearch);
    EXPECT_EQ(screen->sectionForSectionIndexTitle(table, "F", 6), 6);
    EXPECT_EQ(screen->sectionForSectionIndexTitle(table, "#", 27), 27);
    table.setContentOffset({0, 5000});
    // From well down the list, tapping the search glyph goes back to offset 0.
    table.tapSectionIndexAtIndex(0);
    EXPECT_EQ(table.contentOffset().y, 0);

    // "ANN" finds Jöanna alone, and the search leaves the index out.
    screen->searchText()->setText("ANN");
    screen->searchText()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
    ASSERT_TRUE(screen->filteredMode());
    EXPECT_EQ(idsOf(screen->filteredSortedUsers()).size(), 1u);
    EXPECT_EQ(screen->filteredSortedUsers()[0]->firstName(), std::string("Jöanna"));
    EXPECT_TRUE(table.sectionIndexTitles().empty());
}

TEST_F(UserListScreenTest, FollowingFromARowSendsOneRequestAndTheRowShowsTheTrueState) {
    startSignedIn();
    auto star = starWithFollowers({"Ana Souza", "Bruno Lima"});
    auto screen = openFollowers(star);
    ASSERT_TRUE(screen);
    auto ana = cellOf(*screen, "Ana");
    ASSERT_TRUE(ana);
    ASSERT_FALSE(ana->followButton()->isHidden());
    svc.clearRequests();
    // The tap turns the button off at once. The direct call below stands for a tap that gets
    // through anyway, and it must be dropped as the same change again.
    ana->followButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(ana->followButton()->isEnabled()) << "off until the service answered";
    // A second tap that reaches the screen anyway (the row redrawn meanwhile) is the same change again.
    screen->followTapped(*ana);
    ASSERT_TRUE(waitFor([&] { return ana->theUser()->isFavorite(); }));
    settleScreen();
    EXPECT_EQ(count("favoriteAdd"), 1u) << "a double tap sends one follow";
    EXPECT_TRUE(svc.isFollowing(kApp, me_, *ana->theUser()->userId()));
    EXPECT_TRUE(ana->theUser()->isFavorite());
    // Once the reply arrives, the row draws from the user's true state: follow hidden, following
    // shown and usable.
    EXPECT_TRUE(ana->followButton()->isHidden());
    EXPECT_FALSE(ana->followingButton()->isHidden());
    EXPECT_TRUE(ana->followingButton()->isEnabled());
}

TEST_F(UserListScreenTest, AnAnonymousTapAsksToSignInFirstAndSigningInFollowsOnce) {
    startNewUser();
    loadMyData();
    ASSERT_TRUE(VelkoraAgentInternal::instance().velkoraUser()->isAnonymous());
    auto star = starWithFollowers({"Ana Souza"});
    auto screen = openFollowers(star);
    ASSERT_TRUE(screen);
    auto ana = cellOf(*screen, "Ana");
    ASSERT_TRUE(ana);
    const size_t windowsBefore = ui::Application::instance().windows().size();
    svc.clearRequests();
    // An anonymous user's tap opens a new window for the sign-in question and sends nothing.
    screen->followTapped(*ana);
    settleScreen();
    EXPECT_GT(ui::Application::instance().windows().size(), windowsBefore) << "the sign-in question is up";
    EXPECT_EQ(count("favoriteAdd"), 0u);
    // Signing in must carry out the follow that waited, and only once.
    screen->didSignin(); // what the question calls once the user signed in
    ASSERT_TRUE(waitFor([&] { return count("favoriteAdd") == 1; }));
    settleScreen();
    EXPECT_EQ(count("favoriteAdd"), 1u);
    EXPECT_TRUE(ana->theUser()->isFavorite());
}

TEST_F(UserListScreenTest, TheViewerHasNoButtonsAndAnEmptyListHasNoSearch) {
    startSignedIn();
    // A user with no followers: the screen must hide its search and stop its spinner.
    auto star = svc.createUser(kApp, named("Lonely"));
    auto empty = openFollowers(star);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->searchText()->isHidden());
    EXPECT_FALSE(empty->activityIndicatorView()->isAnimating());

    // Once the signed-in user follows the star, their own row, found by the first name "Vera",
    // shows up and has neither button.
    svc.follow(kApp, me_, star);
    auto screen = openFollowers(star);
    ASSERT_TRUE(screen);
    auto mine = cellOf(*screen, "Vera");
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->followButton()->isHidden());
    EXPECT_TRUE(mine->followingButton()->isHidden());
}

TEST_F(UserListScreenTest, AnEmptyListSaysSoInWordsAndAFullOneDoesNot) {
    startSignedIn();
    const std::string lonely = svc.createUser(kApp, named("Lonely", "Heart"));
    const std::string fan = svc.createUser(kApp, named("Fan", "Club"));
    svc.follow(kApp, fan, lonely);
    const struct {
        const char* feature;
        std::string user;
        const char* words; // empty: the list has someone and shows no words
    } cases[] = {{"userfollowers", fan, "No followers yet."},
                 {"userfollowing", lonely, "Not following anyone yet."},
                 {"userfollowers", lonely, ""},
                 {"userfollowing", fan, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + " " + c.words);
        auto screen =
            std::dynamic_pointer_cast<VelkoraUserListViewController>(VelkoraScreenRegistry::instance().makeScreen(
                c.feature, foundation::Value(foundation::Dictionary{{"object1", foundation::Value(c.user)}})));
        ASSERT_TRUE(screen);
        show(screen);
        ASSERT_TRUE(screen->noUsersLabel()) << "the interface file has no place for the words";
        // Checked before settling: while the reply is outstanding the screen must not call the
        // list empty.
        EXPECT_TRUE(screen->noUsersLabel()->isHidden()) << "no words while the list loads";
        settleScreen();
        EXPECT_EQ(screen->noUsersLabel()->isHidden(), std::string(c.words).empty());
        if (*c.words) {
            EXPECT_EQ(screen->noUsersLabel()->text(), c.words);
        }
    }
    openFollowers(fan);
    expectLooksLike("user_list_empty");

    // Friends found through a network: none of them uses the application.
    auto fetcher = VelkoraSNUserFetcher::create();
    // Network 1 stands for Twitter, as the friends-list cases below name it.
    fetcher->setSocialNetwork(1);
    auto friends = VelkoraUserListViewController::initWithTitle("Friends", fetcher);
    show(friends);
    // This id belongs to no user of the service, so the single getSocialNetworkFriends reply finds
    // nobody.
    foundation::Array strangers{foundation::Value(foundation::Number("900000000001"))};
    fetcher->twitterGotFriends(foundation::Value(foundation::Dictionary{{"ids", foundation::Value(strangers)}}), false);
    ASSERT_TRUE(waitFor([&] { return count("getSocialNetworkFriends") == 1; }));
    settleScreen();
    EXPECT_FALSE(friends->noUsersLabel()->isHidden());
    EXPECT_EQ(friends->noUsersLabel()->text(), "None of your friends are here yet.");
}

// A host that ships its own strings table, holding the documented keys but not every key the kit shows:
// the list still says in words why it is empty, as do the other texts only the kit's own table names.
TEST_F(UserListScreenTest, AnEmptyListReadsWellWithAHostTableThatLacksTheKitsOwnKeys) {
    const std::vector<std::string> unlisted{"velkora_text_no_followers_message",  "velkora_text_no_following_message",
                                            "velkora_text_no_friends_message",    "velkora_text_no_users_message",
                                            "velkora_text_more_friends",          "velkora_text_email_text_field",
                                            "velkora_text_request_failed_message"};
    auto& bundle = foundation::Bundle::main();
    const std::string kitResources = bundle.resourcesPath();
    TempDir host;
    // The temporary directory mirrors the kit's resources through links, all but the strings
    // table, which is rewritten below.
    for (const auto& name : entriesOf(kitResources))
        if (name != "VelkoraLocalizable.strings")
            std::filesystem::create_symlink(kitResources + "/" + name, host / name);
    auto table = foundation::readFile(kitResources + "/VelkoraLocalizable.strings");
    ASSERT_TRUE(table);
    std::string hostTable;
    std::istringstream lines(*table);
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 tests whether the line begins with the quoted key, so any line that
        // defines one of the unlisted keys is left out.
        const bool dropped = std::any_of(unlisted.begin(), unlisted.end(),
                                         [&](const std::string& key) { return line.rfind("\"" + key + "\"", 0) == 0; });
        if (!dropped) hostTable += line + "\n";
    }
    ASSERT_TRUE(foundation::writeFileAtomically(host / "VelkoraLocalizable.strings", hostTable));
    bundle.setResourcesPath(host.path());
    // Puts the kit's own path back when the test leaves scope, even when an ASSERT returns early,
    // so later tests read the normal table.
    struct Restore {
        std::string path;
        ~Restore() { foundation::Bundle::main().setResourcesPath(path); }
    } restore{kitResources};

    startSignedIn();
    for (const auto& key : unlisted)
        EXPECT_NE(bundle.localizedString(key), key) << "shown raw";
    EXPECT_EQ(bundle.localizedString("velkora_text_ok_button"), "OK") << "the host's table still speaks";
    const std::string lonely = svc.createUser(kApp, named("Lonely", "Heart"));
    auto screen = std::dynamic_pointer_cast<VelkoraUserListViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "userfollowers", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(lonely)}})));
    ASSERT_TRUE(screen);
    show(screen);
    settleScreen();
    ASSERT_TRUE(screen->noUsersLabel());
    EXPECT_FALSE(screen->noUsersLabel()->isHidden());
    EXPECT_EQ(screen->noUsersLabel()->text(), "No followers yet.");
}

TEST_F(UserListScreenTest, SocialNetworkPagesListEveryMatchOnce) {
    startSignedIn();
    std::vector<service::UserFields> friends;
    for (int i = 0; i < 450; ++i) {
        service::UserFields f;
        f.firstName = "Friend" + std::to_string(i);
        // Each friend's network id matches one of the ids passed to twitterGotFriends below, so
        // all 450 should be found.
        f.twitterId = 900000000000 + i;
        friends.push_back(f);
    }
    svc.createUsers(kApp, friends);
    auto fetcher = VelkoraSNUserFetcher::create();
    fetcher->setSocialNetwork(1);
    auto screen = VelkoraUserListViewController::initWithTitle("Friends", fetcher);
    show(screen);
    foundation::Array ids;
    for (int i = 0; i < 450; ++i)
        ids.emplace_back(foundation::Number(std::to_string(900000000000 + i)));
    fetcher->twitterGotFriends(foundation::Value(foundation::Dictionary{{"ids", foundation::Value(ids)}}), false);
    // The 450 ids take three getSocialNetworkFriends requests. The list must hold each match once,
    // all under F.
    ASSERT_TRUE(waitFor([&] { return count("getSocialNetworkFriends") == 3; }));
    settleScreen();
    EXPECT_EQ(screen->sortedUsers().count(), 450u);
    EXPECT_EQ(screen->usersTable()->numberOfRowsInSection(6), 450);
}

TEST_F(UserListScreenTest, FollowersAndFollowingOfAUserByNameAndAFailedFetchSaysItHasNobody) {
    startSignedIn();
    const std::string quinn = svc.createUser(kApp, named("Quinn", "Adams"));
    std::vector<service::UserFields> people;
    for (const char* n : {"Ana", "Bruno", "Chloe", "Dora"})
        people.push_back(named(n, "Lima"));
    const auto ids = svc.createUsers(kApp, people);
    for (size_t i = 0; i < ids.size(); ++i) {
        // Ana, Bruno and Chloe follow Quinn, and Quinn follows Chloe and Dora.
        if (i < 3) svc.follow(kApp, ids[i], quinn);  // three follow Quinn
        if (i >= 2) svc.follow(kApp, quinn, ids[i]); // Quinn follows two
    }
    const struct {
        const char* feature;
        std::vector<std::string> names;
        const char* title;
        const char* searchHint;
    } cases[] = {{"userfollowers", {"Ana", "Bruno", "Chloe"}, "Followers of Quinn", "Search the followers of Quinn"},
                 {"userfollowing", {"Chloe", "Dora"}, "Followed by Quinn", "Search those Quinn follows"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        svc.clearRequests();
        auto screen =
            std::dynamic_pointer_cast<VelkoraUserListViewController>(VelkoraScreenRegistry::instance().makeScreen(
                c.feature, foundation::Value(foundation::Dictionary{{"object1", foundation::Value(quinn)}})));
        ASSERT_TRUE(screen);
        show(screen);
        settleScreen();
        EXPECT_EQ(count("getOtherFavorites"), 1u);
        // Opened by the id alone, the list is named once the service says whose it is.
        EXPECT_EQ(screen->nameTitleLabel()->text(), c.title);
        EXPECT_EQ(screen->searchText()->placeholder(), c.searchHint);
        std::vector<std::string> shown;
        // Sections are walked from 0 to 27 in order, so the names come out in display order across
        // sections.
        for (int section = 0; section < 28; ++section)
            for (const auto& u : screen->sortedUsers().section(section))
                shown.push_back(u->firstName().value_or(""));
        EXPECT_EQ(shown, c.names);
        EXPECT_FALSE(screen->activityIndicatorView()->isAnimating());
        EXPECT_FALSE(screen->searchText()->isHidden());
    }

    // A fetch the service refuses ends the wait: the spinner stops and the list says it could not be
    // loaded (not that the user has nobody); the search stays hidden.
    svc.addFault({"getOtherFavorites", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, -1});
    auto failed = std::dynamic_pointer_cast<VelkoraUserListViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "userfollowers", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(quinn)}})));
    ASSERT_TRUE(failed);
    show(failed);
    ASSERT_TRUE(waitFor([&] { return count("getOtherFavorites") >= 1; }));
    settleScreen();
    EXPECT_FALSE(failed->activityIndicatorView()->isAnimating());
    EXPECT_FALSE(failed->noUsersLabel()->isHidden());
    EXPECT_EQ(failed->noUsersLabel()->text(), "This list could not be loaded. Go back and open it again to try again.");
    EXPECT_TRUE(failed->searchText()->isHidden());
    // Ana's section, A, stays empty: nothing from the refused reply is shown.
    EXPECT_EQ(failed->usersTable()->numberOfRowsInSection(1), 0);
}

// The reply that says whose list it is fails: the list shows and is searched as usual, and the next poll
// asks again and names it; the signed-in user's own list keeps the bare word.
TEST_F(UserListScreenTest, AnotherUsersListIsNamedByTheNextPollWhenTheFirstAnswerFailed) {
    startSignedIn();
    const auto ids = svc.createUsers(kApp, {named("Ana", "Lima"), named("Bruno", "Lima")});
    const struct {
        const char* feature;
        const char* whose; // each a person the kit has not met yet
        service::Fault fault;
        const char* title;
        const char* searchHint;
    } cases[] = {{"userfollowers",
                  "Quinn",
                  {"getOtherUserData", service::Fault::Kind::HttpStatus, "", 503, 0, 1},
                  "Followers of Quinn",
                  "Search the followers of Quinn"},
                 {"userfollowing",
                  "Rosa",
                  {"getOtherUserData", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, 1},
                  "Followed by Rosa",
                  "Search those Rosa follows"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        // A new user for each case, so the kit has never named this person before the screen asks.
        const std::string whose = svc.createUser(kApp, named(c.whose, "Adams"));
        for (const auto& id : ids) {
            svc.follow(kApp, id, whose);
            svc.follow(kApp, whose, id);
        }
        svc.clearRequests();
        svc.addFault(c.fault);
        auto screen =
            std::dynamic_pointer_cast<VelkoraUserListViewController>(VelkoraScreenRegistry::instance().makeScreen(
                c.feature, foundation::Value(foundation::Dictionary{{"object1", foundation::Value(whose)}})));
        ASSERT_TRUE(screen);
        show(screen);
        // The first getOtherUserData answer fails. The list itself must still load and be
        // searchable, with both Limas shown.
        ASSERT_TRUE(waitFor([&] { return count("getOtherUserData") >= 1; }));
        settleScreen();
        // Usable meanwhile.
        EXPECT_FALSE(screen->activityIndicatorView()->isAnimating());
        EXPECT_FALSE(screen->searchText()->isHidden());
        size_t rows = 0;
        for (int section = 0; section < 28; ++section)
            rows += screen->sortedUsers().section(section).size();
        EXPECT_EQ(rows, 2u);
        // A poll asks again; the name and the search hint follow only once that second answer
        // arrives.
        VelkoraServerApi::updateNow();
        ASSERT_TRUE(waitFor([&] { return count("getOtherUserData") >= 2; })) << "never asked again";
        settleScreen();
        EXPECT_EQ(screen->nameTitleLabel()->text(), c.title);
        EXPECT_EQ(screen->searchText()->placeholder(), c.searchHint);
        // Named: later polls ask no more.
        VelkoraServerApi::updateNow();
        settleScreen();
        // A third poll sends no request, so the count stays at 2.
        EXPECT_EQ(count("getOtherUserData"), 2u);
    }
}

// A friends list whose fetch ends without anyone (no account to ask, a network with no friends, a page the
// service refuses) stops its spinner and says so, instead of turning for ever.
TEST_F(UserListScreenTest, AFriendsListWhoseFetchEndsWithoutAnyoneStopsTheSpinnerAndSaysSo) {
    startSignedIn();
    const struct {
        const char* what;
        int32_t network;
        std::function<void(VelkoraSNUserFetcher&)> then;
        // Every case but the refused page expects the default words, which say that no friends are
        // here.
        const char* says = "None of your friends are here yet.";
    } cases[] = {
        {"Facebook, as the connector answers", 0, nullptr},
        {"Twitter without an account in the record", 1, nullptr},
        {"a network with no friends", 0,
         [](VelkoraSNUserFetcher& f) {
             f.fbGotFriends(foundation::Value(foundation::Dictionary{{"data", foundation::Value(foundation::Array{})}}),
                            false);
         }},
        {"a page the service refuses", 1,
         [this](VelkoraSNUserFetcher& f) {
             svc.addFault({"getSocialNetworkFriends", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, -1});
             foundation::Array ids{foundation::Value(foundation::Number("900000000001"))};
             f.twitterGotFriends(foundation::Value(foundation::Dictionary{{"ids", foundation::Value(ids)}}), false);
         },
         "This list could not be loaded. Go back and open it again to try again."},
        {"unknown network", 7, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        svc.clearFaults();
        auto fetcher = VelkoraSNUserFetcher::create();
        fetcher->setSocialNetwork(c.network);
        auto friends = VelkoraUserListViewController::initWithTitle("Friends", fetcher);
        show(friends);
        // Cases without `then` end their fetch on their own, from the network setting alone.
        if (c.then) c.then(*fetcher);
        EXPECT_TRUE(waitFor([&] { return !friends->activityIndicatorView()->isAnimating(); }));
        settleScreen();
        EXPECT_FALSE(friends->activityIndicatorView()->isAnimating());
        EXPECT_FALSE(friends->noUsersLabel()->isHidden());
        EXPECT_EQ(friends->noUsersLabel()->text(), c.says);
        EXPECT_TRUE(friends->searchText()->isHidden());
    }
    // The refused-page case leaves its fault in place, so it is cleared before the test ends.
    svc.clearFaults();
}

TEST_F(UserListScreenTest, PicturesOfTheListAndOfASearch) {
    startSignedIn();
    auto star = starWithFollowers(
        {"Ana Souza", "Björn Holm", "chloé Martin", "Émile Laurent", "Jöanna Lind", "Zoe Park", "7up Fan"});
    svc.follow(kApp, me_, star);
    auto screen = openFollowers(star);
    ASSERT_TRUE(screen);
    expectLooksLike("user_list");
    screen->searchText()->setText("an");
    screen->searchText()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
    // Layout runs before the second picture, so the filtered table is what gets drawn.
    window_->layoutIfNeeded();
    expectLooksLike("user_list_search");
}

// A person with no place shows the name alone in the middle of the row, not at its top over an empty line;
// a person with a place keeps the name above it.
TEST_F(UserListScreenTest, ANameWithNoPlaceUnderItIsCentredInItsRow) {
    startSignedIn();
    auto star = starWithFollowers({"Ana Souza"});
    svc.follow(kApp, me_, star);
    auto screen = openFollowers(star);
    ASSERT_TRUE(screen);
    const struct {
        const char* firstName;
        bool hasPlace;
    } rows[] = {{"Ana", true}, {"Vera", false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.firstName);
        auto cell = cellOf(*screen, r.firstName);
        ASSERT_TRUE(cell && cell->nameLabel() && cell->locationLabel());
        // Both labels are put into the cell's coordinates, so they are measured against the cell's
        // middle.
        const ui::Rect name = cell->nameLabel()->convertRectToView(cell->nameLabel()->bounds(), cell.get());
        const double rowMiddle = cell->bounds().midY();
        EXPECT_EQ(cell->locationLabel()->isHidden(), !r.hasPlace);
        if (r.hasPlace) {
            const ui::Rect place =
                cell->locationLabel()->convertRectToView(cell->locationLabel()->bounds(), cell.get());
            EXPECT_LE(name.maxY(), place.y()) << "the name sits above the place";
            // With a place, the middle of the span from the top of the name to the bottom of the
            // place must sit within 2 points of the row's middle.
            EXPECT_NEAR((name.y() + place.maxY()) / 2, rowMiddle, 2.0) << "name and place together are centred";
        } else {
            EXPECT_NEAR(name.midY(), rowMiddle, 1.0);
        }
    }
}

// A search that finds nobody says so, with what was searched for; clearing it brings the list back.
TEST_F(UserListScreenTest, ASearchThatFindsNobodySaysSo) {
    startSignedIn();
    auto star = starWithFollowers({"Ana Souza", "Zoe Park"});
    auto screen = openFollowers(star);
    ASSERT_TRUE(screen);
    for (const auto& [typed, says] : std::vector<std::pair<std::string, std::string>>{
             {"xq", "Nobody here matches \u201cxq\u201d."}, {"zo", ""}, {"", ""}}) {
        SCOPED_TRACE(typed);
        screen->searchText()->setText(typed);
        screen->searchText()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
        window_->layoutIfNeeded();
        EXPECT_EQ(showsText(*screen->view(), says), !says.empty())
            << ::testing::PrintToString(visibleTexts(*screen->view()));
        EXPECT_EQ(screen->noUsersLabel()->isHidden(), says.empty());
    }
}

} // namespace
