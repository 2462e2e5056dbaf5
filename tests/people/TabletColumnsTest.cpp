// On a tablet the screens that were phone forms stretched across it stand in the lists' column: laid out
// for a list's readable width and drawn at the tablet's size, nothing of them outside the column or cut
// short; the screens a person types in keep the field they type in above the keyboard, held on its side too.
#include <functional>

#include "FriendsFixture.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "conversations/VelkoraGeneralSystemMessageViewController.h"
#include "conversations/VelkoraStickerPackViewController.h"
#include "data/VelkoraMessageInternal.h"
#include "data/VelkoraStickerPack.h"
#include "feed/VelkoraSuggestedUserViewController.h"
#include "people/VelkoraFindFriendsViewController.h"
#include "people/VelkoraInviteSelectionViewController.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "shell/VelkoraGeneralWebViewController.h"
#include "shell/VelkoraLazyImageView.h"
#include "support/TabletListColumn.h"
#include "support/Taps.h"
#include "velkora_service/WebPages.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

using Screen = std::shared_ptr<VelkoraGeneralFeatureViewController>;

// Where a view lies on the screen.
ui::Rect onScreen(const ui::View& v) {
    // The nullptr target gives the rect in screen coordinates, so a column and its content area
    // compare directly.
    return v.convertRectToView(v.bounds(), nullptr);
}

// A view counts as shown only if neither it nor any ancestor is hidden or nearly transparent, with
// the same 0.05 alpha cut used by expectWholeInColumn.
bool shown(const ui::View& v) {
    for (const ui::View* up = &v; up; up = up->superview())
        if (up->isHidden() || up->alpha() < 0.05) return false;
    return true;
}

// Every label, button, field and picture the column shows lies inside it, and a label's text shows whole:
// on its one line, or in the lines its height leaves it. The rows of a list count where the list shows them.
void expectWholeInColumn(const ui::View& view, const ui::View& column, const ui::Rect& seen) {
    // Hidden or nearly transparent subtrees are skipped whole, so nothing inside them is checked.
    if (view.isHidden() || view.alpha() < 0.05) return;
    // r is in the column's coordinates, so 0 and the column's width are the edges to stay within.
    const ui::Rect r = view.convertRectToView(view.bounds(), &column);
    const bool content = dynamic_cast<const ui::Label*>(&view) || dynamic_cast<const ui::Button*>(&view) ||
                         dynamic_cast<const ui::TextField*>(&view) || dynamic_cast<const ui::TextView*>(&view) ||
                         dynamic_cast<const ui::ImageView*>(&view);
    // Zero-size views and views outside seen, such as rows scrolled out of a list, are not judged.
    if (content && r.width() > 0 && r.height() > 0 && r.intersects(seen)) {
        const std::string what = std::string(view.className()) + " in " + view.superview()->className();
        // Half a point either way absorbs rounding from drawing at a scale.
        EXPECT_GE(r.minX(), -0.5) << what << " starts left of the column";
        EXPECT_LE(r.maxX(), column.bounds().width() + 0.5) << what << " runs past the column";
        if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && !label->text().empty()) {
            const ui::Rect b = label->bounds();
            if (label->numberOfLines() == 1) {
                // A single-line label that shrinks its font to fit is not measured; for the rest
                // the natural width from sizeThatFits({0,0}) must fit, so 212 needed against 200
                // available fails.
                if (!label->adjustsFontSizeToFitWidth()) {
                    EXPECT_LE(label->sizeThatFits({0, 0}).width, b.width() + 0.5) << '"' << label->text() << "\" is cut";
                }
            } else {
                // Multi-line labels are measured at their own width, and the wrapped text's height
                // must fit the label's height.
                EXPECT_LE(label->sizeThatFits({b.width(), 0}).height, b.height() + 0.5)
                    << '"' << label->text() << "\" is cut";
            }
        }
    }
    // The walk ends at content views except buttons, whose title and image subviews are checked
    // too.
    if (content && !dynamic_cast<const ui::Button*>(&view)) return;
    ui::Rect inner = seen;
    // What a list scrolls out of its bounds is not on the screen.
    if (dynamic_cast<const ui::ScrollView*>(&view)) inner = r.intersection(seen);
    // The column is passed down unchanged, so every rect is measured against the same column.
    for (const auto& sub : view.subviews())
        expectWholeInColumn(*sub, column, inner);
}

// One screen under test: how to open it and where its content, typing field and list are; a null
// field or list skips the landscape steps, a null picture the snapshot.
struct Case {
    const char* name;
    std::function<Screen()> open;
    // A view of the screen's content: the column is its nearest container drawn at a scale.
    std::function<const ui::View*(VelkoraGeneralFeatureViewController&)> content;
    // The field a person types in, when the screen has one.
    std::function<ui::View*(VelkoraGeneralFeatureViewController&)> field;
    // The list the field searches, when the field is in one: its last rows scroll up above the keyboard.
    std::function<ui::ScrollView*(VelkoraGeneralFeatureViewController&)> list;
    // The reference picture this test keeps; screens with one of their own elsewhere keep that one.
    const char* picture;
};

class TabletColumnsTest : public FriendsTest {
protected:
    // Casts the generic screen to the type the case opened; a wrong type throws std::bad_cast.
    template <class T> static T& as(VelkoraGeneralFeatureViewController& s) { return dynamic_cast<T&>(s); }
    // Lays out the host only when the screen came back, so a failed open reaches the test's ASSERT
    // as null.
    template <class T> Screen opened(const std::string& feature) {
        auto screen = open<T>(feature);
        if (screen) host->layoutIfNeeded();
        return screen;
    }
    // For screens built directly rather than by feature name: shows them, then lays out.
    Screen shownScreen(const Screen& screen) {
        show(screen);
        host->layoutIfNeeded();
        return screen;
    }
    // Creates a named user on the service and returns its id.
    std::string someone(const std::string& first, const std::string& last) {
        service::UserFields f;
        f.firstName = first;
        f.lastName = last;
        return svc.createUser(kApp, f);
    }
    // A lazy image view with a fetcher that has neither loaded nor holds an image counts as
    // pending; the walk fails at the first pending one anywhere in the tree.
    static bool picturesIn(const ui::View& view) {
        if (const auto* lazy = dynamic_cast<const VelkoraLazyImageView*>(&view))
            if (lazy->cachedImageFetcher() && !lazy->imageLoaded() && !lazy->image()) return false;
        for (const auto& sub : view.subviews())
            if (!picturesIn(*sub)) return false;
        return true;
    }
    // Until nothing is in flight and every picture asked for has come.
    void loaded() {
        // Drains queued work, then waits, advancing the loop, until no URL connection is active
        // and no window has a pending picture.
        drain();
        EXPECT_TRUE(waitAdvancing([] {
            if (foundation::UrlConnection::activeCount() != 0) return false;
            for (const auto& w : ui::Application::instance().windows())
                if (!picturesIn(*w)) return false;
            return true;
        }));
        // Lays everything out again once it has all come, and advances one tick before anything is
        // measured.
        ui::Application::instance().layoutWindows();
        loop().advance(1);
    }

    // Built on each call; each open lambda captures this and seeds the service only when it runs.
    std::vector<Case> cases() {
        return {
            {"talk to us", [&] { return opened<VelkoraFeedbackTalkToUsViewController>("talkToUs"); },
             [](auto& s) { return as<VelkoraFeedbackTalkToUsViewController>(s).feedbackText().get(); },
             [](auto& s) { return as<VelkoraFeedbackTalkToUsViewController>(s).feedbackText().get(); }, nullptr,
             nullptr},
            {"feedback menu", [&] { return opened<VelkoraFeedbackViewController>("feedback"); },
             [](auto& s) { return as<VelkoraFeedbackViewController>(s).optionsTable().get(); }, nullptr, nullptr,
             nullptr},
            {"invite menu", [&] { return opened<VelkoraInviteSelectionViewController>("invite"); },
             [](auto& s) { return as<VelkoraInviteSelectionViewController>(s).optionsTable().get(); }, nullptr, nullptr,
             nullptr},
            {"find friends",
             [&] {
                 // Two Facebook friends and one Twitter friend, one with a long hyphenated
                 // surname, give the table named rows to measure.
                 VelkoraSNFriendsRepository::instance().setFacebookFriends(
                     {person("fb1", "Astrid", "Lindqvist", 3), person("fb2", "Bram", "Okonkwo-Delacroix", 1)});
                 VelkoraSNFriendsRepository::instance().setTwitterFriends({person("tw1", "Chen", "Wei", 12)});
                 return shownScreen(VelkoraFindFriendsViewController::create());
             },
             [](auto& s) { return as<VelkoraFindFriendsViewController>(s).friendsTable().get(); },
             [](auto& s) { return as<VelkoraFindFriendsViewController>(s).filterText().get(); },
             [](auto& s) { return as<VelkoraFindFriendsViewController>(s).friendsTable().get(); },
             "find_friends_tablet"},
            {"suggested users",
             [&] {
                 // Pins three suggestions for the signed-in user; the wait below holds until all
                 // three rows are in the table.
                 svc.pinSuggestions(kApp, myId(),
                                    {someone("Lena", "Brandt"), someone("Tomasz", "Wieczorek"), someone("Ana", "Reis")});
                 auto screen = opened<VelkoraSuggestedUserViewController>("suggestedUsers");
                 EXPECT_TRUE(waitAdvancing([&] {
                     auto* s = dynamic_cast<VelkoraSuggestedUserViewController*>(screen.get());
                     return s && s->usersTable()->numberOfRowsInSection(0) == 3;
                 }));
                 return screen;
             },
             [](auto& s) { return as<VelkoraSuggestedUserViewController>(s).usersTable().get(); }, nullptr, nullptr,
             "suggested_users_tablet"},
            {"user search",
             [&] {
                 // Three new users follow the signed-in user, so the followers list opened next
                 // has three rows.
                 for (auto [first, last] : {std::pair{"Maja", "Kowalczyk"}, {"Noor", "Haddad"}, {"Oskar", "Lund"}})
                     svc.follow(kApp, someone(first, last), myId());
                 return Screen(showMyFollowers());
             },
             [](auto& s) { return as<VelkoraUserListViewController>(s).usersTable().get(); },
             [](auto& s) { return as<VelkoraUserListViewController>(s).searchText().get(); },
             [](auto& s) { return as<VelkoraUserListViewController>(s).usersTable().get(); }, "user_search_tablet"},
            {"sticker pack",
             [&] {
                 const std::string base = svc.baseUrl() + "/pictures/stickers/doodles/";
                 std::string stickers;
                 // The comma goes before every entry but the first, giving nine objects for 1.png
                 // to 9.png.
                 for (int i = 1; i <= 9; ++i)
                     stickers += std::string(i > 1 ? "," : "") + R"({"url":")" + base + std::to_string(i) + R"(.png"})";
                 // Long enough to wrap, so the multi-line label check has text to measure.
                 const char* subtitle = "Hand-drawn faces, hearts and arrows for every mood: nine doodles to scribble "
                                        "across a chat when words are not enough";
                 // The JSON given to the service and the VelkoraStickerPack built after it carry
                 // the same title, subtitle and icon.
                 const int64_t id = svc.addStickerPack(
                     kApp, std::string(R"({"title":"Doodles","subtitle":")") + subtitle +
                               R"(","productId":null,"icon":")" + base + R"(icon.png","stickers":[)" + stickers + "]}");
                 auto pack = std::make_shared<VelkoraStickerPack>();
                 // The service's 64-bit id is narrowed to the pack's 32-bit field.
                 pack->setPackId(static_cast<int32_t>(id));
                 pack->setTitle(std::string("Doodles"));
                 pack->setSubtitle(std::string(subtitle));
                 pack->setIcon(base + "icon.png");
                 return shownScreen(VelkoraStickerPackViewController::create(pack));
             },
             [](auto& s) { return as<VelkoraStickerPackViewController>(s).stickersView().get(); }, nullptr, nullptr,
             "sticker_pack_tablet"},
            {"system message",
             [&] {
                 auto message = std::make_shared<VelkoraMessageInternal>();
                 message->setMessageName(std::string("Quiz night this Friday"));
                 // The message's own page, which its subject names.
                 message->setContentType(std::string("text/html"));
                 message->setExtraData(std::string(
                     "<p>Join us on Friday at 8 pm for a live quiz night: three rounds of ten questions on films, "
                     "music and sport.</p>\n<p>The best three players win the Doodles sticker pack. Open Quizzes "
                     "in the menu to play a warm-up round before then.</p>"));
                 return shownScreen(VelkoraGeneralSystemMessageViewController::create(message));
             },
             [](auto& s) { return as<VelkoraGeneralSystemMessageViewController>(s).messageTitle().get(); }, nullptr,
             nullptr, "system_message_tablet"},
            {"web page",
             [&] {
                 return shownScreen(
                     VelkoraGeneralWebViewController::initFromNibWithLink(svc.baseUrl() + service::kTermsPagePath));
             },
             [](auto& s) { return as<VelkoraGeneralWebViewController>(s).linkWebView().get(); }, nullptr, nullptr,
             nullptr},
        };
    }
};

TEST_F(TabletColumnsTest, EachScreenStandsWholeInTheColumnAndItsFieldStaysAboveTheKeyboardOnItsSide) {
    // Signed in as a fresh user with friends configured, then switched to the tablet layout for
    // every case.
    start(friendsConfiguration());
    loadMyData();
    signIn("Dana", "Whitfield");
    useTablet();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Each case starts upright, since the one before may have ended on its side.
        turnTo(VelkoraOrientation::Portrait);
        Screen screen = c.open();
        ASSERT_TRUE(screen) << "the screen did not open";
        loaded();
        const ui::View* content = c.content(*screen);
        ASSERT_TRUE(content) << "the interface file did not load";
        // The column the content is drawn in, which must be drawn at the tablet's size.
        const ui::View& column = drawnColumnOf(*content);
        expectDrawnAtTabletSize(column);
        const ui::Rect drawn = onScreen(column);
        const ui::Rect contentArea = onScreen(*screen->velkoraContentView());
        EXPECT_NEAR(drawn.minY(), contentArea.minY(), 1) << "the column starts under the bar";
        EXPECT_NEAR(drawn.maxY(), contentArea.maxY(), 1) << "the column runs to the screen's bottom";
        // Starts with the whole column as the visible area; scroll views inside narrow it as the
        // walk goes down.
        expectWholeInColumn(column, column, column.bounds());
        // Only cases with a picture are compared against one.
        if (c.picture) snapshot(c.picture);

        // Screens with no typing field stop after the upright checks.
        if (!c.field) continue;
        // Held on its side, the field the person taps stays whole between the bar and the keyboard.
        turnTo(VelkoraOrientation::LandscapeLeft);
        ui::View* field = c.field(*screen);
        ASSERT_TRUE(field && shown(*field));
        tapOnDisplay(*field);
        loop().advance(1);
        // The field must take focus from the tap itself, and the keyboard must then be up.
        ASSERT_TRUE(field->isFirstResponder());
        ASSERT_TRUE(ui::Keyboard::instance().isVisible());
        auto root = screen->view();
        // The keyboard's frame comes in screen coordinates and is moved into the root view with
        // the field and content area.
        const ui::Rect keyboard = root->convertRectFromView(ui::Keyboard::instance().frame(), nullptr);
        const ui::Rect typed = field->convertRectToView(field->bounds(), root.get());
        const ui::Rect area = screen->velkoraContentView()->convertRectToView(
            screen->velkoraContentView()->bounds(), root.get());
        EXPECT_LE(typed.maxY(), keyboard.minY() + 0.5) << "the field runs under the keyboard";
        EXPECT_GE(typed.minY(), area.minY() - 0.5) << "the field went up under the bar";
        // The column is drawn at 4/3 of its laid-out size, so a field 300 points wide in its own
        // bounds measures 400 in the root view.
        EXPECT_NEAR(typed.width(), field->bounds().width() * 4 / 3, 1) << "the column keeps the tablet's size";
        if (c.list) {
            const ui::ScrollView& list = *c.list(*screen);
            const ui::Rect shownList = list.convertRectToView(list.bounds(), root.get());
            // Converting a rect as tall as the bottom inset turns the inset into root-view points,
            // the scale of the list and keyboard rects.
            const double inset = list.convertRectToView({0, 0, 1, list.contentInset().bottom}, root.get()).height();
            // The expected inset is how far the list reaches below the keyboard's top, never below
            // 0: a list ending at 700 with the keyboard from 600 needs 100.
            EXPECT_NEAR(inset, std::max(0.0, shownList.maxY() - keyboard.minY()), 1)
                << "the list's inset is what the keyboard covers of it";
        }
        field->resignFirstResponder();
        // One tick lets the screen react to the keyboard going away.
        loop().advance(1);
        if (c.list) {
            // After dismissal the bottom inset must be back to 0.
            EXPECT_EQ(c.list(*screen)->contentInset().bottom, 0) << "the inset stays after the keyboard";
        }
    }
    // Leaves the device upright for whatever runs next.
    turnTo(VelkoraOrientation::Portrait);
}

} // namespace
