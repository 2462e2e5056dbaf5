// The invite lists: the index sections and the search over full names, Twitter friends arriving in
// pages, contacts read off the main thread in the book's order, a refusal giving an empty list, and the
// invitations each source prepares (a wall post, an addressed tweet, an e-mail) that reach the outside
// stand-ins only when the person sends them.
#include "FriendsFixture.h"
#include "data/VelkoraUserInfo.h"
#include "people/VelkoraInviteSelectionViewController.h"
#include "people/VelkoraInviteSocialNetworkViewController.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/services/MailOutbox.h"
#include "platform/services/facebook/Dialogs.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/TextField.h"
#include "shell/VelkoraEmptyStateView.h"
#include "shell/VelkoraLazyImageView.h"
#include "social/VelkoraContactsConnctor.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"
#include "support/VisibleTexts.h"

using namespace velkora;
using namespace velkora::testing;
using foundation::Value;

namespace {

// Builds the reply shape that fbGotFriends reads in these tests: a dictionary whose "data" array
// holds one {id, name} dictionary per pair, in the order given. Ids stay strings, so a
// fifteen-digit id such as 100009000000011 reaches the screen digit for digit.
Value facebookPage(const std::vector<std::pair<std::string, std::string>>& friends) {
    foundation::Array data;
    for (const auto& [id, name] : friends)
        data.emplace_back(foundation::Dictionary{{"id", Value(id)}, {"name", Value(name)}});
    return Value(foundation::Dictionary{{"data", Value(std::move(data))}});
}

// Full names in the order the vector holds them, so a section or a search result can be compared
// with an expected list in one EXPECT_EQ.
std::vector<std::string> namesOf(const std::vector<VelkoraSocialFriendPtr>& friends) {
    std::vector<std::string> names;
    for (const auto& f : friends)
        names.push_back(f->fullName());
    return names;
}

// Helpers shared by the tests below. Most tests call start and loadMyData themselves before
// opening a list; openContactsWithOmar does both for the tests that use it.
class InviteListsTest : public FriendsTest {
protected:
    // The invite list of a source, shown on the host's stack.
    std::shared_ptr<VelkoraInviteSocialNetworkViewController> openList(int32_t source) {
        // Any source other than the three named constants imports nothing. The tests pass -1 to
        // get an empty list that they then fill by calling fbGotFriends or twitterGotFriends
        // directly.
        auto screen = VelkoraInviteSocialNetworkViewController::create();
        screen->setFeatureTabDelegate(container);
        if (source == VelkoraInviteSocialNetworkViewController::kFacebook) screen->importFromFacebook();
        if (source == VelkoraInviteSocialNetworkViewController::kTwitter) screen->importFromTwitter();
        if (source == VelkoraInviteSocialNetworkViewController::kContacts) screen->importFromContacts();
        // The screen is shown before its outlets are checked, because the table and the search
        // field come from its interface, which is loaded once the screen is shown.
        show(screen);
        // This is an EXPECT rather than an ASSERT because gtest's ASSERT macros can only be used
        // in functions returning void. Returning null on the next line lets the caller's
        // ASSERT_TRUE stop the test instead.
        EXPECT_TRUE(screen->friendsTable() && screen->searchText()) << "the interface file did not load";
        return screen->friendsTable() ? screen : nullptr;
    }
    std::shared_ptr<VelkoraInviteSocialFriendCell> rowOf(VelkoraInviteSocialNetworkViewController& screen,
                                                         const std::string& name) {
        // Searches every section and row in listing order and returns the first cell whose friend
        // has exactly this full name. It returns null if no row has that name.
        auto& table = *screen.friendsTable();
        for (int s = 0; s < table.numberOfSections(); ++s)
            for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
                const auto path = ui::IndexPath::of(r, s);
                // Each row is scrolled to the middle and laid out before its cell is requested, so
                // the table has a built cell for that path even in a long list.
                table.scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Middle, false);
                table.layoutIfNeeded();
                auto cell = std::dynamic_pointer_cast<VelkoraInviteSocialFriendCell>(table.cellForRowAtIndexPath(path));
                if (cell && cell->socialFriend() && cell->socialFriend()->fullName() == name) return cell;
            }
        return nullptr;
    }
    // The contacts list with one contact, Omar, on a device that can send mail.
    void openContactsWithOmar(std::shared_ptr<VelkoraInviteSocialNetworkViewController>& screen,
                              std::shared_ptr<VelkoraInviteSocialFriendCell>& omar) {
        // Used under ASSERT_NO_FATAL_FAILURE, because the ASSERTs here end only this void helper
        // and not the calling test.
        start(friendsConfiguration());
        loadMyData();
        useContacts({{"Omar", "Haddad", {"omar@velkora.example"}, {}}}, services::PromptPolicy::Grant);
        // A mail account on the device is what lets the row's Invite button open a mail sheet; the
        // test that removes the account gets no sheet.
        services::Device::instance().update(
            [](services::DeviceProfile& p) { p.mailAccount = "dana@mail.velkora.example"; });
        screen = openList(VelkoraInviteSocialNetworkViewController::kContacts);
        ASSERT_TRUE(screen);
        // The contacts are read off the main thread, so the run loop is advanced until the list
        // has arrived before any row is looked up.
        ASSERT_TRUE(waitAdvancing([&] { return screen->hasList(); }));
        omar = rowOf(*screen, "Omar Haddad");
        ASSERT_TRUE(omar);
    }
    void type(VelkoraInviteSocialNetworkViewController& screen, const std::string& text) {
        screen.searchText()->setText(text);
        // filterChanged is called by hand after setText, as a keystroke in the field would trigger
        // it, so the filter runs on exactly this text.
        screen.filterChanged(screen.searchText().get());
    }
    static void useContacts(std::vector<services::Contact> contacts, services::PromptPolicy policy) {
        // Replaces the device's whole contact book. The policy set next decides how the contacts
        // prompt is answered when the screen asks.
        services::Device::instance().update([&](services::DeviceProfile& p) { p.contacts = std::move(contacts); });
        services::Device::instance().setPromptPolicy(services::Prompt::Contacts, policy);
    }
    // The Facebook session open for Dana, as after a log-in.
    void connectFacebook() {
        // The log-in prompt is granted first so the connect completes without a person answering
        // it.
        services::Device::instance().setPromptPolicy(services::Prompt::FacebookLogin, services::PromptPolicy::Grant);
        auto fb = VelkoraAgentInternal::instance().fbConnector();
        ASSERT_TRUE(fb);
        auto heard = std::make_shared<std::vector<Value>>();
        // The callback appends each value the connector reports to a shared vector. The wait below
        // ends as soon as at least one value has arrived, and drain then runs whatever work that
        // answer queued.
        fb->connectWithDelegate(VelkoraConnectorTarget::make(heard, [heard](const Value& v) { heard->push_back(v); }));
        ASSERT_TRUE(waitAdvancing([&] { return !heard->empty(); }));
        drain();
    }
};

TEST_F(InviteListsTest, SectionsByFirstLetterSearchInsideNamesAndTheGlyphScrollsToTheTop) {
    start(friendsConfiguration());
    loadMyData();
    // With no source imported, the table starts with no sections, and the page below is fed
    // straight into fbGotFriends.
    auto screen = openList(-1);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->friendsTable()->numberOfSections(), 0) << "nothing before the first list";
    screen->fbGotFriends(facebookPage({{"1", "zed"},
                                       {"2", "Amy"},
                                       {"3", "9lives"},
                                       {"4", ""},
                                       {"5", "Joanna Lind"},
                                       {"6", "ann"},
                                       {"7", "Émile"},
                                       {"8", "Zara"}}),
                         false);
    auto& table = *screen->friendsTable();
    // There are 28 sections: index 0 is the glyph that scrolls to the top, 1 to 26 are A to Z, and
    // 27 is "#" for names that do not start with A to Z. "9lives" and "Émile" both land in 27.
    ASSERT_EQ(table.numberOfSections(), 28);
    // Case is ignored in the sort, so "Zara" comes before "zed" because r precedes e... rather,
    // because a precedes e in the second letter ("za" before "ze"), even though "zed" starts
    // lower-case.
    EXPECT_EQ(namesOf(screen->sortedUsers().section(26)), (std::vector<std::string>{"Zara", "zed"}));
    EXPECT_EQ(namesOf(screen->sortedUsers().section(1)), (std::vector<std::string>{"Amy", "ann"}));
    EXPECT_EQ(namesOf(screen->sortedUsers().section(27)), (std::vector<std::string>{"9lives", "Émile"}));
    size_t listed = 0;
    for (int s = 0; s < 28; ++s)
        listed += screen->sortedUsers().section(s).size();
    // Eight friends arrive and seven are listed; the one with id "4" and an empty name is dropped.
    EXPECT_EQ(listed, 7u) << "the friend without a name is not listed";
    EXPECT_FALSE(screen->searchText()->isHidden());
    // The field is a white face inset on the header's grey band, and says what it is for.
    ASSERT_TRUE(table.tableHeaderView());
    EXPECT_EQ(screen->searchText()->superview(), table.tableHeaderView().get());
    // The field sits 8 points in from each side (hence width minus 16) and 7 points down, with a
    // height of 30.
    EXPECT_EQ(screen->searchText()->frame(), (ui::Rect{8, 7, table.bounds().width() - 16, 30}));
    EXPECT_EQ(screen->searchText()->placeholder(), "Search");
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());

    const auto titles = screen->sectionIndexTitlesForTableView(table);
    ASSERT_EQ(titles.size(), 28u);
    EXPECT_EQ(titles[1], "A");
    EXPECT_EQ(titles[27], "#");
    EXPECT_EQ(screen->sectionForSectionIndexTitle(table, "Z", 26), 26);
    EXPECT_EQ(screen->sectionForSectionIndexTitle(table, "#", 27), 27);
    // The offset is moved away from the top first, so the next check shows that choosing the glyph
    // at index 0 scrolled back to y = 0. The -1 return means no section was jumped to.
    table.setContentOffset({0, 200});
    EXPECT_EQ(screen->sectionForSectionIndexTitle(table, titles[0], 0), -1);
    EXPECT_EQ(table.contentOffset().y, 0);

    // The search matches inside names, so "Joanna Lind" is found through "ann". The results form
    // one section in listing order (A before J), and the index titles disappear.
    type(*screen, "ann");
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(namesOf(screen->filteredSortedUsers()), (std::vector<std::string>{"ann", "Joanna Lind"}));
    EXPECT_TRUE(screen->sectionIndexTitlesForTableView(table).empty());
    // Case and accents are both folded, so "EMILE" finds "Émile".
    type(*screen, "EMILE");
    EXPECT_EQ(namesOf(screen->filteredSortedUsers()), std::vector<std::string>{"Émile"});
    // Clearing the search restores the full 28-section listing.
    type(*screen, "");
    EXPECT_EQ(table.numberOfSections(), 28);
}

// Each page is sorted on its own and merged into what came before: the order is that of sorting
// everyone at once, ties (names equal but for case) in arrival order, whatever page they came in.
TEST(InviteSections, PagesMergeIntoTheOrderOfOneSortTiesInArrivalOrder) {
    auto friends = [](std::vector<std::string> names) {
        std::vector<VelkoraSocialFriendPtr> made;
        for (auto& n : names) {
            auto f = std::make_shared<VelkoraFBUser>();
            // Equal-length names get equal ids: Ann and ANN are both 103, and the two carls are
            // both 104. The final listing still holds both carls, so a repeated id does not drop a
            // friend.
            f->setFbId(100 + static_cast<int64_t>(n.size()));
            f->setName(n);
            made.push_back(f);
        }
        return made;
    };
    auto listed = [](const VelkoraInviteSections& s) {
        std::vector<std::string> names;
        for (int i = 0; i < VelkoraInviteSections::kSectionCount; ++i)
            for (const auto& f : s.section(i))
                names.push_back(f->fullName());
        return names;
    };
    VelkoraInviteSections sections;
    sections.add(friends({"bob 2", "Ann", "carl", "ANN"}));
    sections.rebuildSorted();
    // Ann and ANN are equal but for case, so they stay in arrival order.
    EXPECT_EQ(listed(sections), (std::vector<std::string>{"Ann", "ANN", "bob 2", "carl"}));
    sections.add(friends({"ann", "Bob 1", "Abe", "carl"}));
    // rebuildInOrder does not sort the new page in. Abe, which a sort would put first, is not at
    // the front; the first page's Ann is still there.
    sections.rebuildInOrder();
    EXPECT_EQ(listed(sections).front(), "Ann");
    sections.rebuildSorted();
    // After sorting, the three Anns keep their arrival order across pages: Ann and ANN from page
    // one, then ann from page two. Bob 1 comes before bob 2 by the digit, whatever the case.
    EXPECT_EQ(listed(sections),
              (std::vector<std::string>{"Abe", "Ann", "ANN", "ann", "Bob 1", "bob 2", "carl", "carl"}));
    // clear drops every page, so the next add starts a new listing rather than merging into the
    // old one.
    sections.clear();
    sections.add(friends({"Zed", "Amy"}));
    sections.rebuildSorted();
    EXPECT_EQ(listed(sections), (std::vector<std::string>{"Amy", "Zed"}));
}

// Case is ignored in every script, not only in A-Z and Latin-1: each pair arrives capital first and is listed
// in the order of the letters after it, in the process's language, in one without a language (en_US_POSIX,
// which ICU makes of LANG=C and whose own order is code points, capitals first) and in the script's own.
TEST(InviteSections, CaseIsIgnoredInEveryScriptWhateverTheLanguage) {
    struct RestoreLocale {
        // The destructor runs on every way out of the test and resets the locale to "", so later
        // tests do not inherit the last locale set here.
        ~RestoreLocale() { foundation::DateFormatter::setCurrentLocaleIdentifier(""); }
    } restore;
    const struct {
        std::vector<std::string> arriving;
        std::vector<std::string> listed;
        std::string ownLocale;
    } cases[] = {
        {{"\u0141ukasz", "\u0142ucja"}, {"\u0142ucja", "\u0141ukasz"}, "pl_PL"}, // Łukasz, łucja
        {{"\u0410\u043d\u043d\u0430", "\u0430\u043d\u0434\u0440\u0435\u0439"},   // Анна, андрей
         {"\u0430\u043d\u0434\u0440\u0435\u0439", "\u0410\u043d\u043d\u0430"},
         "ru_RU"},
        {{"\u03a9mega", "\u03c9a"}, {"\u03c9a", "\u03a9mega"}, "el_GR"}, // Ωmega, ωa
        {{"Zed", "bob", "ANNA", "Alex", "alice", "Bea"}, {"Alex", "alice", "ANNA", "Bea", "bob", "Zed"}, "en_US"},
    };
    for (const auto& c : cases)
        for (const std::string& locale : {std::string(), std::string("en_US_POSIX"), c.ownLocale}) {
            // The locale is set before the sections are built, because the order is fixed when
            // rebuildSorted runs.
            foundation::DateFormatter::setCurrentLocaleIdentifier(locale);
            std::vector<VelkoraSocialFriendPtr> friends;
            for (const auto& n : c.arriving) {
                auto f = std::make_shared<VelkoraFBUser>();
                f->setName(n);
                friends.push_back(f);
            }
            VelkoraInviteSections sections;
            sections.add(friends);
            sections.rebuildSorted();
            std::vector<std::string> listed;
            for (int i = 0; i < VelkoraInviteSections::kSectionCount; ++i)
                for (const auto& f : sections.section(i))
                    listed.push_back(f->fullName());
            // The failure message names the case by its first arriving name and the locale, since
            // the same expectation runs three times per case.
            EXPECT_EQ(listed, c.listed) << c.arriving.front() << " in \"" << locale << "\"";
        }
}

// A search runs over every page received, and answers in the order of the listing (section by section,
// sorted within each), whatever the page each friend came in; no match runs from one name into the next,
// friends without a name are never found, and friends of a page not yet listed are not either.
TEST(InviteSections, SearchAnswersInListingOrderAcrossPages) {
    auto friends = [](std::vector<std::string> names) {
        std::vector<VelkoraSocialFriendPtr> made;
        for (auto& n : names) {
            auto f = std::make_shared<VelkoraFBUser>();
            f->setName(n);
            made.push_back(f);
        }
        return made;
    };
    VelkoraInviteSections sections;
    sections.add(friends({"Zoe Anna", "", "bob", "9 Annex"}));
    sections.rebuildSorted();
    sections.add(friends({"Anne", "\u00c9mile", "Hanna", "zann"}));
    sections.rebuildSorted();
    // The third page is added but not rebuilt, so "Annabel" is not yet in the listing and no
    // search below can find it.
    sections.add(friends({"Annabel"}));
    const struct {
        std::string text;
        std::vector<std::string> found;
    } cases[] = {
        {"ann", {"Anne", "Hanna", "zann", "Zoe Anna", "9 Annex"}},
        {"EMILE", {"\u00c9mile"}},
        {"bob9", {}}, // "bob" then "9 Annex" in arrival order: the end of one name and the start of the next
        {"nnex", {"9 Annex"}},
        {"e a", {"Zoe Anna"}},
        {"", {"Anne", "bob", "Hanna", "zann", "Zoe Anna", "9 Annex", "\u00c9mile"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(sections.filter(c.text)), c.found) << c.text;
    // Once the third page is rebuilt, its friend becomes searchable.
    sections.rebuildSorted();
    EXPECT_EQ(namesOf(sections.filter("annab")), std::vector<std::string>{"Annabel"});
}

TEST_F(InviteListsTest, TwitterPagesOf100100And50RebuildThreeTimesInto250SortedFriends) {
    start(friendsConfiguration());
    loadMyData();
    // The service would serve up to 5000 friends a page, yet 250 friends take three rebuilds, one
    // for each page of 100, 100 and 50 named in the test.
    svc.setTwitterPageSize(5000);
    svc.addTwitterUser(900000250, "many_friends", "Many Friends", "900000250-tok", "sEcR3t-many");
    // Adds 250 friends to the service account, their ids counting up from 910000000.
    svc.addTwitterFriends("many_friends", 250, 910000000);
    services::Device::instance().update([](services::DeviceProfile& p) {
        p.twitterAccounts = {{"many_friends", "900000250", "900000250-tok", "sEcR3t-many"}};
    });
    // The stored account identifier and Twitter id match the device account just added, so the
    // import runs against that account.
    info().setTwitterAccountIdentifier(std::string("900000250"));
    info().setTwitterId(900000250);
    auto screen = openList(VelkoraInviteSocialNetworkViewController::kTwitter);
    ASSERT_TRUE(screen);
    // received() counts every friend taken in from every page. The wait ends when the last page
    // has been counted.
    ASSERT_TRUE(waitAdvancing([&] { return screen->sortedUsers().received() == 250; }));
    drain();
    EXPECT_EQ(screen->rebuilds(), 3);
    EXPECT_EQ(screen->nameTitleLabel()->text(), "Twitter Friends");
    // Section 6 is F (A is 1), and all 250 generated friends land in it.
    const auto& f = screen->sortedUsers().section(6);
    ASSERT_EQ(f.size(), 250u);
    // Each neighbouring pair must be in non-decreasing sortKey order across the whole section, so
    // three pages merged give the order of a single sort.
    for (size_t i = 1; i < f.size(); ++i)
        EXPECT_LE(VelkoraInviteSections::sortKey(f[i - 1]->fullName()),
                  VelkoraInviteSections::sortKey(f[i]->fullName()));
    // This line is logged for the last page: 50 friends, 250 in all, and no more pages.
    EXPECT_TRUE(logged("Velkora - Got few friends from twitter: 50, total=250 has more No"));
}

TEST_F(InviteListsTest, ContactsComeOffTheMainThreadInBookOrder) {
    start(friendsConfiguration());
    loadMyData();
    auto photo = ui::Image::named("VelImg_FindFriendsIcon.png");
    ASSERT_TRUE(photo);
    const auto png = photo->pngData();
    // Mia has two addresses and a photo. The "Blank" contact's only address is whitespace. One
    // contact has no name at all, only an address.
    useContacts(
        {{"Mia", "Sorensen", {"mia@velkora.example", "mia.s@work.example"}, std::string(png.begin(), png.end())},
         {"Omar", "Haddad", {"omar@velkora.example"}, {}},
         {"Blank", "Address", {"  "}, {}},
         {"", "", {"anon@velkora.example"}, {}},
         {"Ada", "Zeller", {"ada@velkora.example"}, {}}},
        services::PromptPolicy::Grant);
    auto screen = openList(VelkoraInviteSocialNetworkViewController::kContacts);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitAdvancing([&] { return screen->hasList(); }));
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_EQ(screen->nameTitleLabel()->text(), "Invite Contacts");
    // No main-thread warning may be logged, because the book is read off it.
    EXPECT_FALSE(logged("called on the main thread"));
    // Book order within each letter, no sorting; the blank address is nobody to invite.
    EXPECT_EQ(namesOf(screen->sortedUsers().section(13)), std::vector<std::string>{"Mia Sorensen"});
    // The nameless contact is listed by its address, under A. It stays ahead of "Ada Zeller"
    // because the book order is kept; sorting would have put Ada first.
    EXPECT_EQ(namesOf(screen->sortedUsers().section(1)),
              (std::vector<std::string>{"anon@velkora.example", "Ada Zeller"}));
    // Five contacts arrive and four are listed; the whitespace-only address is dropped.
    EXPECT_EQ(screen->sortedUsers().received(), 4u);
    auto mia = rowOf(*screen, "Mia Sorensen");
    ASSERT_TRUE(mia);
    // Of Mia's two addresses, the first is the one shown.
    EXPECT_EQ(mia->emailLabel()->text(), "mia@velkora.example");
    EXPECT_TRUE(mia->userPhoto()->image());
    EXPECT_FALSE(mia->contactInviteButton()->isHidden());
    // Names and addresses run up to the Invite button, so an ordinary address is shown whole.
    for (const auto& label : {mia->nameLabel(), mia->emailLabel()}) {
        // Both labels end exactly 8 points left of the Invite button.
        EXPECT_DOUBLE_EQ(label->frame().maxX(), mia->contactInviteButton()->frame().x() - 8);
        // A label's natural single-line width must fit its frame, so an ordinary address is not
        // truncated.
        EXPECT_LE(label->sizeThatFits({0, 0}).width, label->frame().width()) << label->text() << " is cut";
    }
    // A contact known only by an address has it once, in the name's bold place over both lines: it shrinks
    // to be read whole, and no second line repeats it.
    auto nameless = rowOf(*screen, "anon@velkora.example");
    ASSERT_TRUE(nameless);
    {
        const auto& label = nameless->nameLabel();
        // A fresh label drawn in the fitting font measures the text at the size it is actually
        // shown after shrinking. That measured width is then compared with the frame.
        auto drawn = ui::Label::create();
        drawn->setFont(label->fittingFont());
        drawn->setText(label->text());
        EXPECT_EQ(label->text(), "anon@velkora.example");
        EXPECT_LE(drawn->sizeThatFits({0, 0}).width, label->frame().width()) << label->text() << " is cut";
        EXPECT_TRUE(nameless->emailLabel()->isHidden() || nameless->emailLabel()->text().empty())
            << "the address is shown twice";
        // The lone address must be centred vertically in the cell, within 1 point.
        EXPECT_NEAR(label->frame().midY(), nameless->bounds().midY(), 1) << "the lone address sits off the middle";
    }
    drain();
    // The snapshot is taken after drain, so the photo and layout work queued by the list are
    // finished first.
    snapshot("invite_contacts");
}

TEST_F(InviteListsTest, ARefusedAddressBookGivesAnEmptyListWithoutSpinnerOrSearch) {
    start(friendsConfiguration());
    loadMyData();
    useContacts({{"Mia", "Sorensen", {"mia@velkora.example"}, {}}}, services::PromptPolicy::Refuse);
    auto refused = openList(VelkoraInviteSocialNetworkViewController::kContacts);
    ASSERT_TRUE(refused);
    // Even when refused, the screen still reaches a list, just an empty one. The spinner stops and
    // the search field hides.
    ASSERT_TRUE(waitAdvancing([&] { return refused->hasList(); }));
    EXPECT_FALSE(refused->activityIndicator()->isAnimating());
    EXPECT_TRUE(refused->searchText()->isHidden());
    EXPECT_EQ(refused->sortedUsers().received(), 0u);
    // Section 13 is M, where Mia would have been listed had the contacts been allowed.
    EXPECT_EQ(refused->friendsTable()->numberOfRowsInSection(13), 0);
}

// A search that finds nobody says so, with what was searched for; clearing the search brings the list back.
TEST_F(InviteListsTest, ASearchThatFindsNobodySaysSo) {
    start(friendsConfiguration());
    loadMyData();
    useContacts({{"Mia", "Sorensen", {"mia@velkora.example"}, {}}, {"Omar", "Haddad", {"omar@velkora.example"}, {}}},
                services::PromptPolicy::Grant);
    auto screen = openList(VelkoraInviteSocialNetworkViewController::kContacts);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitAdvancing([&] { return screen->hasList(); }));
    drain();
    for (const auto& [typed, says] : std::vector<std::pair<std::string, std::string>>{
             {"zz", "Nobody here matches \u201czz\u201d."}, {"om", ""}, {"", ""}}) {
        SCOPED_TRACE(typed);
        type(*screen, typed);
        drain();
        // The visible texts are printed on failure, so a mismatch shows what the screen actually
        // says.
        EXPECT_EQ(showsText(*screen->view(), says), !says.empty())
            << ::testing::PrintToString(visibleTexts(*screen->view()));
        EXPECT_EQ(screen->emptyStateView()->isShowingMessage(), !says.empty());
    }
}

// An empty contacts list says why: contacts refused to the application, or nobody with an address.
TEST_F(InviteListsTest, AnEmptyContactsListSaysWhy) {
    start(friendsConfiguration());
    loadMyData();
    struct Case {
        const char* name;
        std::vector<services::Contact> contacts;
        services::PromptPolicy policy;
        const char* says;
    };
    const Case cases[] = {
        {"refused",
         {{"Mia", "Sorensen", {"mia@velkora.example"}, {}}},
         services::PromptPolicy::Refuse,
         "Contacts are off for this app, so nobody can be invited from them. Allow contacts for this app in the "
         "device's settings."},
        {"nobody with an address",
         {{"Blank", "Address", {"  "}, {}}},
         services::PromptPolicy::Grant,
         "None of your contacts has an e-mail address to send an invitation to."},
        {"someone", {{"Mia", "Sorensen", {"mia@velkora.example"}, {}}}, services::PromptPolicy::Grant, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked anew: the person answers this case's way.
        services::Device::instance().update(
            [](services::DeviceProfile& p) { p.privacyAnswers.erase(services::Prompt::Contacts); });
        useContacts(c.contacts, c.policy);
        auto screen = openList(VelkoraInviteSocialNetworkViewController::kContacts);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(waitAdvancing([&] { return screen->hasList(); }));
        drain();
        const auto texts = visibleTexts(*screen->view());
        if (c.says) {
            EXPECT_TRUE(showsText(*screen->view(), c.says)) << ::testing::PrintToString(texts);
        } else {
            EXPECT_FALSE(screen->emptyStateView()->isShowingMessage()) << ::testing::PrintToString(texts);
        }
        // The list is popped off the host's stack before the next case, so each case opens a fresh
        // list.
        nav->popViewController(false);
        drain();
    }
}

TEST_F(InviteListsTest, AnEmailInvitationGoesOutOnlyWhenSentAndWithoutAnAccountNothingShows) {
    std::shared_ptr<VelkoraInviteSocialNetworkViewController> screen;
    std::shared_ptr<VelkoraInviteSocialFriendCell> omar;
    ASSERT_NO_FATAL_FAILURE(openContactsWithOmar(screen, omar));

    // Cancelled: nothing goes and nothing is logged.
    tap(omar->contactInviteButton());
    // The sheet is looked for on the host's navigation stack, where the screen presents it.
    auto sheet = std::dynamic_pointer_cast<ui::MailComposeViewController>(nav->presentedViewController());
    ASSERT_TRUE(sheet) << "without a sidebar the screen presents the sheet";
    sheet->tapCancel();
    // The run loop is advanced by one so the sheet's dismissal completes before it is checked.
    loop().advance(1);
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_TRUE(services::MailOutbox::instance().sent().empty());
    EXPECT_FALSE(eventLogged("invite-sent;email"));

    // Sent: the outbox holds the invitation to Omar alone.
    tap(omar->contactInviteButton());
    sheet = std::dynamic_pointer_cast<ui::MailComposeViewController>(nav->presentedViewController());
    ASSERT_TRUE(sheet);
    sheet->tapAction();
    loop().advance(1);
    auto sent = services::MailOutbox::instance().sent();
    ASSERT_EQ(sent.size(), 1u);
    // The mail goes to Omar's single address and to nobody else.
    EXPECT_EQ(sent[0].toRecipients, std::vector<std::string>{"omar@velkora.example"});
    EXPECT_EQ(sent[0].subject, "Join me on Velkora");
    EXPECT_EQ(sent[0].body, "Come and play with me.");
    // The sent event is counted once, after the cancelled attempt logged none.
    EXPECT_EQ(eventsLogged("invite-sent;email"), 1u);
    EXPECT_FALSE(nav->presentedViewController());

    // No mail account: the line, and no sheet.
    services::Device::instance().update([](services::DeviceProfile& p) { p.mailAccount.reset(); });
    tap(omar->contactInviteButton());
    EXPECT_FALSE(nav->presentedViewController());
    // With no mail account, no sheet appears and this line is logged instead.
    EXPECT_TRUE(logged("Velkora - MFMailComposeViewController - cannot send email from device"));
}

// The host takes the contacts list away while the invitation mail a row opened shows: the mail goes with
// the list unsent, nothing of it stays over the host's screen, and the list is let go.
TEST_F(InviteListsTest, AnInvitationMailGoesWithTheListTheHostTakesAway) {
    std::shared_ptr<VelkoraInviteSocialNetworkViewController> screen;
    std::shared_ptr<VelkoraInviteSocialFriendCell> omar;
    ASSERT_NO_FATAL_FAILURE(openContactsWithOmar(screen, omar));
    tap(omar->contactInviteButton());
    // Weak pointers are used so the test can see whether the sheet and the list are released once
    // the host lets them go.
    std::weak_ptr<ui::MailComposeViewController> sheet =
        std::dynamic_pointer_cast<ui::MailComposeViewController>(nav->presentedViewController());
    ASSERT_FALSE(sheet.expired()) << "no invitation mail";
    std::weak_ptr<VelkoraInviteSocialNetworkViewController> list = screen;
    // The outbox count is taken now, so the later check is about this mail only and not about
    // anything sent earlier.
    const size_t sent = services::MailOutbox::instance().sent().size();
    // The test's own strong pointers are dropped, so only the host's references could keep the
    // row's list or its cell alive.
    omar.reset();
    screen.reset();
    // The stack is replaced with a fresh screen, taking the list away while its sheet is still
    // shown.
    nav->setViewControllers({std::make_shared<ui::ViewController>()}, false);
    // The run loop is advanced so the dismissal and the releases can run before the checks.
    loop().advance(2);
    EXPECT_FALSE(nav->presentedViewController()) << "the mail stays over the host's screen";
    EXPECT_TRUE(sheet.expired()) << "the mail is still held";
    EXPECT_TRUE(list.expired()) << "the list the host took away is still held";
    EXPECT_EQ(services::MailOutbox::instance().sent().size(), sent) << "a mail went that nobody sent";
    EXPECT_FALSE(eventLogged("invite-sent;email"));
}

TEST_F(InviteListsTest, AWallPostToAFriendBeyond32BitsIsStoredOnlyWhenPosted) {
    start(friendsConfiguration());
    loadMyData();
    connectFacebook();
    auto screen = openList(-1);
    ASSERT_TRUE(screen);
    // The friend's id is larger than 32 bits can hold (2^32 is 4294967296). It goes in as a string
    // and must come out of the post unchanged.
    screen->fbGotFriends(facebookPage({{"100009000000011", "Mira Okafor"}}), false);
    auto mira = rowOf(*screen, "Mira Okafor");
    ASSERT_TRUE(mira);
    // A Facebook friend's row shows only the Facebook invite button.
    EXPECT_FALSE(mira->fbInviteButton()->isHidden());
    EXPECT_TRUE(mira->twitterInviteButton()->isHidden());
    using Dialog = services::facebook::FeedDialogViewController;

    tap(mira->fbInviteButton());
    ASSERT_TRUE(Dialog::current());
    Dialog::current()->tapCancel();
    drain();
    // A cancelled dialog stores no post and logs no event.
    EXPECT_TRUE(svc.selectRows("SELECT id FROM graph_posts").empty());
    EXPECT_FALSE(eventLogged("invite-sent;facebook"));

    tap(mira->fbInviteButton());
    auto dialog = Dialog::current();
    ASSERT_TRUE(dialog);
    // The dialog's first parameter addresses the post to the whole id, digit for digit.
    EXPECT_EQ(dialog->parameters()[0], (std::pair<std::string, std::string>("to", "100009000000011")));
    dialog->tapAction();
    // The wait ends on the sent event, after which the stored post is read back.
    ASSERT_TRUE(waitAdvancing([&] { return eventLogged("invite-sent;facebook"); }));
    auto posts = svc.selectRows("SELECT to_id FROM graph_posts");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0][0], "100009000000011");
}

TEST_F(InviteListsTest, AnAddressedTweetReachesTwitterOnlyWhenPosted) {
    // The configuration supplies the invite description and link that the tweet text is built
    // from.
    start(friendsConfiguration(R"(K)", R"(,"twitterInviteDescription":"Play with me","twitterInviteLink":"L")"));
    loadMyData();
    auto screen = openList(-1);
    ASSERT_TRUE(screen);
    foundation::Array users;
    users.emplace_back(foundation::Dictionary{{"id", Value(910000007)}, {"screen_name", Value("mira_okafor")}});
    // The source is switched to Twitter before feeding the page, and the row then shows the
    // Twitter invite button.
    screen->importFromTwitter();
    screen->twitterGotFriends(Value(foundation::Dictionary{{"users", Value(std::move(users))}}), false);
    // A user given only a screen name is listed under that screen name.
    auto mira = rowOf(*screen, "mira_okafor");
    ASSERT_TRUE(mira);
    EXPECT_FALSE(mira->twitterInviteButton()->isHidden());

    tap(mira->twitterInviteButton());
    auto sheet = std::dynamic_pointer_cast<ui::ComposeViewController>(nav->presentedViewController());
    ASSERT_TRUE(sheet);
    // rfind with position 0 is a prefix test. The text starts with the addressed screen name, then
    // the description and the link, separated by spaces.
    EXPECT_EQ(sheet->text().rfind("@mira_okafor Play with me L", 0), 0u) << sheet->text();
    sheet->tapCancel();
    drain();
    // After a cancel, the service holds no tweet and no event is logged.
    EXPECT_TRUE(svc.selectRows("SELECT text FROM tweets").empty());
    EXPECT_FALSE(eventLogged("invite-sent;twitter"));

    tap(mira->twitterInviteButton());
    sheet = std::dynamic_pointer_cast<ui::ComposeViewController>(nav->presentedViewController());
    ASSERT_TRUE(sheet);
    sheet->tapAction();
    ASSERT_TRUE(waitAdvancing([&] { return eventLogged("invite-sent;twitter"); }));
    auto tweets = svc.selectRows("SELECT text FROM tweets");
    ASSERT_EQ(tweets.size(), 1u);
    // The one stored tweet starts with the addressed screen name.
    EXPECT_EQ(tweets[0][0].rfind("@mira_okafor", 0), 0u);
}

// A container that is a screen too, as the e-mail sender's parent is.
class ParentScreen : public ui::ViewController, public VelkoraGeneralFeatureViewControllerDelegate {
public:
    // Counts didClickBack calls, so the test can see that the sender went back. The other delegate
    // answers are fixed: no popover, top panel shown, opened as a feature.
    int backs = 0;
    void didClickBack() override { ++backs; }
    void didClose() override {}
    void backToPanel() override {}
    bool isUsingPopover() override { return false; }
    bool isTopPanelHidden() override { return false; }
    bool isOpenedAsFeature() override { return true; }
};

TEST_F(InviteListsTest, TheEmailSenderEndsInGoingBackWhateverThePersonDid) {
    start(friendsConfiguration());
    loadMyData();
    services::Device::instance().update(
        [](services::DeviceProfile& p) { p.mailAccount = "dana@mail.velkora.example"; });
    auto parent = std::make_shared<ParentScreen>();
    nav->setViewControllers({parent}, false);
    // The parent's view is loaded before the sender is created, so the parent can present the
    // sheet.
    parent->view();
    auto sender = VelkoraInviteByEmailSender::create(parent);
    // sendEmail reports true when a sheet goes up. The sheet opens with no recipients and the
    // invitation subject.
    ASSERT_TRUE(sender->sendEmail());
    auto sheet = std::dynamic_pointer_cast<ui::MailComposeViewController>(nav->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->message().toRecipients.empty());
    EXPECT_EQ(sheet->message().subject, "Join me on Velkora");
    sheet->tapCancel();
    loop().advance(1);
    // Cancelling the sheet leads to exactly one back on the parent, and the sheet is gone.
    EXPECT_EQ(parent->backs, 1);
    EXPECT_FALSE(nav->presentedViewController());

    services::Device::instance().update([](services::DeviceProfile& p) { p.mailAccount.reset(); });
    // Without a mail account, sendEmail reports false, presents nothing and logs the line checked
    // below.
    EXPECT_FALSE(VelkoraInviteByEmailSender::create(parent)->sendEmail());
    EXPECT_TRUE(logged("Velkora - MFMailComposeViewController - cannot send email from device"));
}

} // namespace
