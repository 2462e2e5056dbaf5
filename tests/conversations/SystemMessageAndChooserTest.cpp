// The owner's system message screen (links, HTML, history, the owner's chat) and the new-message chooser
// (sections by feedback and radar, the more row, each person once, the filter, picking) against
// velkora-service.
#include "InboxFixture.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "conversations/VelkoraGeneralSystemMessageViewController.h"
#include "conversations/VelkoraNewMessageChooserViewController.h"
#include "people/VelkoraInviteHeaderView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "shell/VelkoraLazyImageView.h"

namespace system_message_and_chooser_test {

using namespace velkora;
using namespace velkora::testing;

namespace {

// Builds service-side user fields with only the first and last name set, which is all
// `svc.createUser` needs here to produce a person whose name the chooser can show and filter.
service::UserFields named(const std::string& first, const std::string& last) {
    service::UserFields f;
    f.firstName = first;
    f.lastName = last;
    return f;
}

// Builds a user in memory without going through the service, so `filterUsers` can be fed plain
// vectors; the last name defaults to empty for people with a single name.
VelkoraUserPtr person(const std::string& id, const std::string& first, const std::string& last = {}) {
    auto u = std::make_shared<VelkoraUserInternal>();
    u->setUserId(id);
    u->setFirstName(first);
    u->setLastName(last);
    return u;
}

// Reduces users to their ids so a whole result, order included, can be compared in one assertion;
// a user without an id shows as "?" instead of failing the lookup.
std::vector<std::string> idsOf(const std::vector<VelkoraUserPtr>& users) {
    std::vector<std::string> ids;
    for (const auto& u : users)
        ids.push_back(u->userId().value_or("?"));
    return ids;
}

} // namespace

TEST(SystemMessageLink, SchemeIsAddedOnlyWhenTheTextDoesNotStartWithHttp) {
    const std::pair<const char*, const char*> cases[] = {{"example.com/a", "http://example.com/a"},
                                                         {"https://example.com/b", "https://example.com/b"},
                                                         {"http://example.com/c", "http://example.com/c"},
                                                         {"httpbin.example", "httpbin.example"},
                                                         {"", "http://"}};
    // Streaming the input labels any failing case with the text that produced it.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(VelkoraGeneralSystemMessageViewController::linkAddress(in), out) << in;
}

TEST_F(InboxTest, SystemMessageShowsHtmlMarksTheOwnersChatViewedAndStartsTheOwnersChat) {
    startUser();
    svc.sendSystemMessage(kApp, me(), "News of the week", "text/html", "News of the week",
                          "<h1>Hello</h1><p>Quizzes every Friday.</p>");
    auto& repo = loadedChats();
    // Checked before the screen opens, so the zero expected after opening shows that opening the
    // message is what cleared the owner's unread count.
    ASSERT_GT(repo.numNewMessageFromUser("_OWNER"), 0);
    // The owner's message is the only one sent in this test, so the first message of the first
    // active chat is the one that arrived.
    auto message = repo.getActiveChats().front()->messages().front();
    auto screen = VelkoraGeneralSystemMessageViewController::create(message);
    show(screen);
    // Layout, the activity indicator and the snapshot are only checked once the page has finished
    // loading; checking earlier would catch the screen mid-load.
    ASSERT_TRUE(waitFor([&] { return !screen->linkWebView()->isLoading(); }));
    settleScreen();
    EXPECT_EQ(screen->messageTitle()->text(), "News of the week");
    ASSERT_TRUE(screen->titleLabel());
    // The bar names who the message is from, as a chat's bar names the other person; the message's own
    // title shows once, in the band under the bar.
    EXPECT_EQ(screen->titleLabel()->text(), "Team");
    EXPECT_FALSE(screen->titleLabel()->isHidden());
    // The page is drawn without an opaque fill, so whatever lies behind the web view shows through
    // its empty areas.
    EXPECT_FALSE(screen->linkWebView()->isOpaque());
    EXPECT_EQ(repo.numNewMessageFromUser("_OWNER"), 0) << "opening marks the owner's chat viewed";
    // The indicator is found by its tag, and it must be hidden once loading is done.
    auto indicator = screen->view()->viewWithTag(VelkoraGeneralSystemMessageViewController::kActivityIndicatorTag);
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isHidden());
    expectLooksLike("system_message_html");

    // The handler is called with a null sender; it starts the chat without needing to know which
    // control was tapped.
    screen->startChatClicked(nullptr);
    // One turn of the run loop lets the push of the chat screen finish before the top of the stack
    // is read.
    loop().advance(1);
    auto chat = std::dynamic_pointer_cast<RecordedChatScreen>(top());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->chatUser()->userId(), std::optional<std::string>("_OWNER"));
}

// The band's title and the page's text start on one margin and end on one, whatever margin the page gives
// its body and whatever the device; a message without a named sender still has a bar that says what it is.
TEST_F(InboxTest, SystemMessageBandAndPageKeepOneMarginAndTheBarAlwaysSaysSomething) {
    startUser();
    svc.sendSystemMessage(kApp, me(), "Welcome", "text/html", "Welcome", "<p>Hello</p>");
    auto& repo = loadedChats();
    ASSERT_FALSE(repo.getActiveChats().empty());
    // The sender is taken from a real message from the service, so the cases that name a sender
    // use the owner user the repository actually holds.
    const VelkoraUserPtr owner = repo.getActiveChats().front()->messages().front()->sender();
    ASSERT_TRUE(owner);
    // Switches the device's idiom, model and screen bounds for as long as it is alive, then puts
    // back a 320 by 568 phone, so a tablet case cannot leak its device into later cases or tests.
    struct Tablet {
        explicit Tablet(bool on) : on(on) {
            if (!on) return;
            ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
            ui::Device::current().setModel("iPad");
            ui::Screen::main().setBounds({0, 0, 768, 1024});
        }
        ~Tablet() {
            if (!on) return;
            ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
            ui::Device::current().setModel("iPhone");
            ui::Screen::main().setBounds({0, 0, 320, 568});
        }
        bool on;
    };
    // The second case drops the sender, so its bar falls back to "Message", and it also gives the
    // body a 24px margin to show the band follows the page's margin rather than a fixed one.
    const struct {
        const char* what;
        bool tablet;
        const char* body; // the page's body element opening
        bool namedSender;
        const char* barTitle;
    } cases[] = {
        {"phone, the page's own margin", false, "<body>", true, "Team"},
        {"phone, a page with a wide margin", false, R"(<body style="margin: 24px">)", false, "Message"},
        {"tablet, the page's own margin", true, "<body>", true, "Team"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so the device is restored at the end of each case.
        Tablet device(c.tablet);
        // The message is built by hand rather than sent through the service, so the body markup
        // and the presence of a sender can vary from case to case.
        auto message = std::make_shared<VelkoraMessageInternal>();
        message->setContentType(std::string("text/html"));
        message->setMessageName(std::string("Quiz night this Friday"));
        // The page opens with a link so that `rectsForLink(0)` can find where its first words are
        // drawn.
        message->setExtraData(std::string("<html>") + c.body +
                              "<p><a href=\"https://velkora.example/quiz\">Quiz night</a> starts at eight.</p>"
                              "<p>Bring a friend.</p></body></html>");
        if (c.namedSender) message->setSender(owner);
        auto screen = VelkoraGeneralSystemMessageViewController::create(message);
        show(screen);
        ASSERT_TRUE(waitFor([&] { return !screen->linkWebView()->isLoading(); }));
        settleScreen();
        EXPECT_EQ(screen->titleLabel()->text(), c.barTitle);
        const auto& band = *screen->messageTitle();
        const auto& web = *screen->linkWebView();
        const auto link = web.rectsForLink(0);
        ASSERT_FALSE(link.empty()) << "the page's first words were not drawn";
        // Converting to a null view gives window coordinates, so the band and the page are
        // compared in one space.
        const ui::Rect firstWords = web.convertRectToView(link.front(), nullptr);
        const ui::Rect page = web.convertRectToView(web.bounds(), nullptr);
        const ui::Rect title = band.convertRectToView(band.bounds(), nullptr);
        EXPECT_NEAR(title.minX(), firstWords.minX(), 1) << "the band's title starts off the page's margin";
        // The page's right gap must equal the title's left inset, within a point; with a 320-point
        // page and a title starting at 16, the title must end at 304.
        EXPECT_NEAR(page.maxX() - title.maxX(), title.minX() - page.minX(), 1) << "the band ends where the page's text ends";
        // Dropping the navigation stack and the window makes the next case build its screen afresh
        // on that case's device.
        nav_.reset();
        window_.reset();
    }
}

TEST_F(InboxTest, SystemMessageLinkLoadsBackWalksThePageHistoryAndAFailingPageIsLogged) {
    startUser();
    svc.addWebPage("first", "First", "<p>First page</p>");
    svc.addWebPage("second", "Second", "<p>Second page</p>");
    auto message = std::make_shared<VelkoraMessageInternal>();
    message->setContentType(std::string("text/link"));
    message->setMessageName(std::string("Read this"));
    // For a "text/link" message the extra data holds the address to load, not markup.
    message->setExtraData(svc.baseUrl() + "/pages/first");
    message->setSender(VelkoraUsersRepository::instance().userWithId("_OWNER"));
    auto screen = VelkoraGeneralSystemMessageViewController::create(message);
    show(screen);
    auto& web = *screen->linkWebView();
    ASSERT_TRUE(waitFor([&] { return !web.isLoading(); }));
    EXPECT_EQ(web.request().url, svc.baseUrl() + "/pages/first");
    // A second page is loaded in the same web view so that it has one step of history to go back
    // through.
    web.loadRequest(foundation::UrlRequest::get(svc.baseUrl() + "/pages/second"));
    ASSERT_TRUE(waitFor([&] { return !web.isLoading() && web.canGoBack(); }));
    // With page history present, Back steps the web view back instead of leaving the screen; the
    // container's zero back count below confirms this.
    screen->backTapped(nullptr);
    ASSERT_TRUE(waitFor([&] { return !web.isLoading() && !web.canGoBack(); }));
    EXPECT_EQ(container_->backs, 0) << "back first walks the page history";
    // Both pages loaded without error, so no failure may have been logged yet.
    EXPECT_FALSE(logged("Velkora - Failed to load custom web view"));

    // The service has no page named "missing", so this load fails and has to be logged.
    web.loadRequest(foundation::UrlRequest::get(svc.baseUrl() + "/pages/missing"));
    ASSERT_TRUE(waitFor([&] { return !web.isLoading(); }));
    EXPECT_TRUE(logged("Velkora - Failed to load custom web view"));
}

TEST(NewMessageChooserFilter, MatchesFirstOrLastNameIgnoringCaseAndAccentsLiterallyAndEachPersonOnce) {
    // The people cover an accented first name, a single upper-case name with no last name, and a
    // last name made of characters that would mean something in a format string or a pattern.
    const std::vector<VelkoraUserPtr> friends = {person("u1", "Ánne", "Lee"), person("u2", "Tom", "Bran"),
                                                 person("u3", "NAN"), person("u4", "Zed", "%@ [cd] .*")};
    // Tom Bran is both a friend and nearby, while Olga is only nearby.
    const std::vector<VelkoraUserPtr> nearby = {person("u2", "Tom", "Bran"), person("u5", "Olga")};
    using F = VelkoraNewMessageChooserViewController;
    // "an" matches Ánne with the accent ignored, Bran, and NAN with case ignored, but not Olga or
    // Zed; the expected order is NAN, then Tom Bran, then Ánne Lee, with Tom listed once.
    EXPECT_EQ(idsOf(F::filterUsers(friends, nearby, "an")), (std::vector<std::string>{"u3", "u2", "u1"}))
        << "sorted by full name, a friend who is also nearby once";
    // Each string matches only Zed's last name, so the query is taken as literal text rather than
    // as a pattern.
    for (const char* literal : {"%@", "[cd]", ".*"})
        EXPECT_EQ(idsOf(F::filterUsers(friends, nearby, literal)), (std::vector<std::string>{"u4"})) << literal;
    EXPECT_TRUE(F::filterUsers(friends, nearby, "xyz").empty());
    // The query must fall inside either the first name or the last name; text that spans the two
    // matches nobody.
    EXPECT_TRUE(F::filterUsers(friends, nearby, "Tom Bran").empty()) << "first or last name, not the full name";
}

class ChooserTest : public InboxTest {
protected:
    // Friends of the signed-in user: `following` the user follows, `followers` follow the user.
    std::vector<std::string> makeFriends(int following, int followers, int mutual = 0) {
        std::vector<std::string> ids;
        auto make = [&](const std::string& first, bool iFollow, bool followsMe) {
            auto id = svc.createUser(kApp, named(first, "Friend"));
            if (iFollow) svc.follow(kApp, me(), id);
            if (followsMe) svc.follow(kApp, id, me());
            ids.push_back(id);
        };
        const char* names[] = {"Ada", "Ben", "Cas", "Dora", "Eli", "Fay", "Gus", "Hal", "Ivy"};
        int n = 0;
        for (int i = 0; i < following; ++i)
            make(names[n++], true, false);
        for (int i = 0; i < followers; ++i)
            make(names[n++], false, true);
        for (int i = 0; i < mutual; ++i)
            make(names[n++], true, true);
        return ids;
    }
    // The screen is settled before it is returned, so its table is laid out and its rows can be
    // read at once.
    std::shared_ptr<VelkoraNewMessageChooserViewController> openChooser() {
        auto chooser = VelkoraNewMessageChooserViewController::create();
        show(chooser);
        settleScreen();
        return chooser;
    }
    // Yields null when the cell at that index path is not a chooser cell, such as the talk-to-us
    // row.
    static std::shared_ptr<VelkoraNewMessageChooserCell> cellAt(VelkoraNewMessageChooserViewController& c, int row,
                                                                int section) {
        return std::dynamic_pointer_cast<VelkoraNewMessageChooserCell>(
            c.recipientsTable()->cellForRowAtIndexPath(ui::IndexPath::of(row, section)));
    }
};

TEST_F(ChooserTest, SectionsFollowFeedbackAndRadar) {
    startUser();
    makeFriends(1, 0);
    // Feedback adds a talk-to-us section in front of the friends, and radar adds a nearby section
    // after them; -1 means there is no nearby section. With both features there are three
    // sections, with friends at 1 and nearby at 2; with neither there is only the friends section
    // at 0.
    const struct {
        const char* features;
        int sections, friends, nearby;
    } cases[] = {{R"([{"id":"feedback"},{"id":"radar"}])", 3, 1, 2},
                 {R"([{"id":"feedback"}])", 2, 1, -1},
                 {R"([{"id":"radar"}])", 2, 0, 1},
                 {"[]", 1, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.features);
        // The configuration is served before each chooser opens, so every case reads its own
        // feature list.
        serveConfiguration(std::string(R"({"appName":"Test","features":)") + c.features + "}");
        auto chooser = openChooser();
        // Pushed from the inbox, Back leaves the screen: no Cancel doing the same beside it, and the title
        // runs on to the panel's right-hand button.
        EXPECT_FALSE(chooser->backButton()->isHidden());
        EXPECT_TRUE(chooser->cancelButton()->isHidden());
        EXPECT_LE(chooser->titleLabel()->frame().maxX(), chooser->appButton()->frame().minX())
            << "the title ends before the panel's right-hand button";
        EXPECT_EQ(chooser->recipientsTable()->numberOfSections(), c.sections);
        EXPECT_EQ(chooser->friendsSectionIndex(), c.friends);
        EXPECT_EQ(chooser->nearbySectionIndex(), c.nearby);
        EXPECT_EQ(chooser->recipientsTable()->headerViewForSection(c.friends), chooser->friendsHeaderView());
        if (c.nearby >= 0) {
            // Waits for the nearby request to finish, so the empty section shows that nobody was
            // found rather than that the request had not returned yet.
            ASSERT_TRUE(settle());
            EXPECT_EQ(chooser->recipientsTable()->numberOfRowsInSection(c.nearby), 0) << "nobody near";
            EXPECT_FALSE(chooser->recipientsTable()->headerViewForSection(c.nearby)) << "no header over nothing";
        }
        // Friends sit at index 1 only when feedback is on, which puts the talk-to-us row at the
        // top of section 0.
        if (c.friends == 1) {
            auto talkToUs = std::dynamic_pointer_cast<VelkoraFeedbackViewCell>(
                chooser->recipientsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0)));
            ASSERT_TRUE(talkToUs);
            // This application has no icon of its own: the kit's feedback icon stands in, not an empty square.
            EXPECT_EQ(talkToUs->optionIcon()->image(), ui::Image::named("VelImg_FeedbackIcon.png"));
            EXPECT_EQ(talkToUs->optionBacground()->backgroundColor(), ui::Color::clear());
            EXPECT_TRUE(chooser->talkToUsIndexPath());
            chooser->recipientsTable()->tapRowAtIndexPath(ui::IndexPath::of(0, 0));
            loop().advance(1);
            // The navigation stack presents for the screens it holds.
            auto talk =
                std::dynamic_pointer_cast<VelkoraFeedbackTalkToUsViewController>(nav_->presentedViewController());
            ASSERT_TRUE(talk);
            EXPECT_EQ(talk->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
            // The presented screen is closed through the chooser, and the navigation stack must
            // then present nothing.
            chooser->dismissTalkToUs();
            loop().advance(1);
            EXPECT_FALSE(nav_->presentedViewController());
        } else {
            EXPECT_FALSE(chooser->talkToUsIndexPath()) << "no talk-to-us row, nothing to scroll to";
        }
    }
}

TEST_F(ChooserTest, FiveRowsAtMostWithTheMoreRowUntilExpandedAndAMutualFriendOnce) {
    startUser();
    serveConfiguration(R"({"appName":"Test","features":[]})");
    // Three friends show as they are; five show four and the more row; seven too, until expanded. One
    // of them both follows and is followed: listed once.
    const char* names[] = {"Ada", "Ben", "Cas", "Dora", "Eli", "Fay", "Gus"};
    // The counter carries over between rounds, so each round adds users on top of those already
    // made and reopens the chooser.
    int made = 0;
    for (const int friends : {3, 5, 7}) {
        SCOPED_TRACE(friends);
        for (; made < friends; ++made) {
            auto id = svc.createUser(kApp, named(names[made], "Friend"));
            // Tracing the indices: 0, 2, 4 and 6 are followed by the user, 3 and 5 follow the
            // user, and 1 goes both ways, so Ben is the one mutual friend and must appear only
            // once.
            if (made % 2 == 0 || made == 1) svc.follow(kApp, me(), id);
            if (made % 2 == 1) svc.follow(kApp, id, me());
        }
        auto chooser = openChooser();
        ASSERT_EQ(chooser->friendsList().size(), size_t(friends));
        // At five friends or more the section shows four friends and then a more row, so five rows
        // in all until the list is expanded.
        const bool more = friends >= 5;
        EXPECT_EQ(chooser->recipientsTable()->numberOfRowsInSection(0), more ? 5 : friends);
        for (int r = 0; r < (more ? 4 : friends); ++r)
            EXPECT_FALSE(cellAt(*chooser, r, 0)->showMoreButton()) << r;
        if (!more) continue;
        ASSERT_TRUE(cellAt(*chooser, 4, 0)->showMoreButton());
        chooser->recipientsTable()->tapRowAtIndexPath(ui::IndexPath::of(4, 0));
        loop().advance(1);
        EXPECT_TRUE(chooser->showAllFriends());
        EXPECT_EQ(chooser->recipientsTable()->numberOfRowsInSection(0), friends);
    }
}

TEST_F(ChooserTest, PickOpensTheChatWithTheWholeUserAndNoProfileRequest) {
    startUser();
    serveConfiguration(R"({"appName":"Test","features":[]})");
    makeFriends(2, 1);
    auto chooser = openChooser();
    ASSERT_EQ(chooser->friendsList().size(), 3u);
    // The profile request count is taken before the tap, so any request the pick triggers would
    // raise it.
    const size_t profiles = count("getOtherUserData");
    auto first = cellAt(*chooser, 0, 0);
    ASSERT_TRUE(first && first->user());
    // A row shows the first name and the initial of the last name.
    EXPECT_EQ(first->title()->text(), "Ada F.");
    chooser->recipientsTable()->tapRowAtIndexPath(ui::IndexPath::of(0, 0));
    loop().advance(1);
    auto chat = std::dynamic_pointer_cast<RecordedChatScreen>(top());
    ASSERT_TRUE(chat);
    // The chat gets the very user object held by the cell, already carrying its name, which is why
    // no profile has to be fetched.
    EXPECT_EQ(chat->chatUser(), first->user());
    EXPECT_EQ(chat->chatUser()->firstName(), std::optional<std::string>("Ada"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("getOtherUserData"), profiles);
}

TEST_F(ChooserTest, FilterShowsOneSectionWithoutHeaderAndASnapshot) {
    startUser();
    serveConfiguration(R"({"appName":"Test","features":[{"id":"feedback"}]})");
    // This makes Ada and Ben followed, Cas and Dora followers, and Eli mutual.
    makeFriends(2, 2, 1);
    auto chooser = openChooser();
    const auto& field = *chooser->filterText();
    // The text must start at least 8 points inside the field.
    EXPECT_GE(field.textRectForBounds(field.bounds()).minX(), 8) << "the hint clear of the field's border";
    expectLooksLike("chooser_sections");
    // Setting the text does not call the handler by itself, so `filterChanged` is invoked by hand
    // after each change.
    chooser->filterText()->setText("a");
    chooser->filterChanged(chooser->filterText().get());
    EXPECT_EQ(chooser->recipientsTable()->numberOfSections(), 1);
    EXPECT_FALSE(chooser->recipientsTable()->headerViewForSection(0));
    // "Friend" has no "a", so only first names decide: Ada, Cas and Dora match, and Ben and Eli do
    // not.
    EXPECT_EQ(chooser->recipientsTable()->numberOfRowsInSection(0), 3); // Ada, Cas, Dora
    chooser->filterText()->setText("qqq");
    chooser->filterChanged(chooser->filterText().get());
    EXPECT_EQ(chooser->recipientsTable()->numberOfSections(), 1);
    EXPECT_EQ(chooser->recipientsTable()->numberOfRowsInSection(0), 0);
    chooser->filterText()->setText("");
    chooser->filterChanged(chooser->filterText().get());
    // Clearing the filter brings back the talk-to-us and friends sections; no radar feature means
    // no nearby section.
    EXPECT_EQ(chooser->recipientsTable()->numberOfSections(), 2);
}

TEST_F(ChooserTest, WhileTheKeyboardShowsATapOnARowOnlyClosesIt) {
    startUser();
    serveConfiguration(R"({"appName":"Test","features":[]})");
    makeFriends(1, 0);
    auto chooser = openChooser();
    ASSERT_EQ(chooser->friendsList().size(), 1u);
    auto& table = *chooser->recipientsTable();
    // The row's rect is taken in window coordinates, because the touch driver taps in the window.
    const ui::Rect rowRect = table.convertRectToView(table.rectForRowAtIndexPath(ui::IndexPath::of(0, 0)), nullptr);
    const ui::Point center{rowRect.midX(), rowRect.midY()};
    ui::TouchDriver touches(window_);

    ASSERT_TRUE(chooser->filterText()->becomeFirstResponder());
    // The keyboard notification is posted by hand; the chooser reacts to it, not to the field
    // becoming first responder.
    foundation::NotificationCenter::defaultCenter().post(ui::kKeyboardWillShowNotification);
    touches.tap(center);
    touches.wait(1);
    EXPECT_FALSE(chooser->filterText()->isFirstResponder()) << "the tap closed the keyboard";
    // The tap dismissed the keyboard without opening a chat, so the chooser stays on top.
    EXPECT_EQ(top(), chooser) << "and did nothing else";

    foundation::NotificationCenter::defaultCenter().post(ui::kKeyboardWillHideNotification);
    // Once the keyboard hides, the view must hold no tap recognizer, so later taps reach the rows
    // again.
    for (const auto& r : chooser->view()->gestureRecognizers())
        EXPECT_FALSE(std::dynamic_pointer_cast<ui::TapGestureRecognizer>(r));
}

}  // namespace system_message_and_chooser_test
