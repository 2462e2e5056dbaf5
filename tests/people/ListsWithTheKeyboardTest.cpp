// The lists a person searches with the keyboard up, and a sticker pack's header, on a phone and on a
// tablet: a list flicked to its end while the keyboard covered its lower part ends at its last row once the
// keyboard has gone, and the pack's texts are as tall as they need at the width they are shown at, however
// the device was held when the pack opened and after it turned.
#include <functional>

#include "FriendsFixture.h"
#include "conversations/VelkoraStickerPackViewController.h"
#include "data/VelkoraStickerPack.h"
#include "people/VelkoraFindFriendsViewController.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "support/TabletListColumn.h"
#include "support/Taps.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

using Screen = std::shared_ptr<VelkoraGeneralFeatureViewController>;

struct SearchedList {
    const char* name;
    std::function<Screen()> open;
    std::function<ui::TextField*(VelkoraGeneralFeatureViewController&)> field;
    std::function<ui::TableView*(VelkoraGeneralFeatureViewController&)> list;
};

class ListsWithTheKeyboardTest : public FriendsTest {
protected:
    template <class T> static T& as(VelkoraGeneralFeatureViewController& s) { return dynamic_cast<T&>(s); }
    Screen shownScreen(const Screen& screen) {
        show(screen);
        host->layoutIfNeeded();
        return screen;
    }
    // Thirty people in each list, more than a screen holds.
    std::vector<SearchedList> lists() {
        return {
            {"find friends",
             [&] {
                 std::vector<VelkoraUserPtr> many;
                 for (int i = 0; i < 30; ++i)
                     many.push_back(person("fb" + std::to_string(i), "Friend" + std::to_string(i), "Lindqvist", i));
                 VelkoraSNFriendsRepository::instance().setFacebookFriends(many);
                 return shownScreen(VelkoraFindFriendsViewController::create());
             },
             [](auto& s) { return as<VelkoraFindFriendsViewController>(s).filterText().get(); },
             [](auto& s) { return as<VelkoraFindFriendsViewController>(s).friendsTable().get(); }},
            {"followers",
             [&] {
                 for (const auto& p : servicePeople(30, "Fol"))
                     svc.follow(kApp, p->userId().value_or(""), myId());
                 auto screen = showMyFollowers();
                 if (!screen) return Screen();
                 EXPECT_TRUE(waitAdvancing([&] {
                     auto t = screen->usersTable();
                     return t->contentSize().height > t->bounds().height();
                 }));
                 return Screen(screen);
             },
             [](auto& s) { return as<VelkoraUserListViewController>(s).searchText().get(); },
             [](auto& s) { return as<VelkoraUserListViewController>(s).usersTable().get(); }},
        };
    }
    // The person flicks the list up, over and over, in the part the keyboard leaves.
    static void flickToEnd(ui::TableView& list) {
        const ui::Rect keyboard = ui::Keyboard::instance().frame();
        const ui::Rect seen = list.convertRectToView(list.bounds(), nullptr);
        const double from = std::min(seen.maxY(), keyboard.minY()) - 20;
        ui::TouchDriver finger(std::static_pointer_cast<ui::Window>(list.window()->shared_from_this()));
        for (int i = 0; i < 8; ++i) {
            finger.drag({seen.midX(), from}, {seen.midX(), seen.minY() + 20}, 10, 0.3);
            finger.wait(3);
        }
    }
};

// The keyboard put away by a tap on the screen away from the field: the inset it needed goes with it, and
// the list is not left scrolled past its last row with a gap below it.
TEST_F(ListsWithTheKeyboardTest, AListFlickedToItsEndUnderTheKeyboardEndsAtItsLastRowOnceATapPutsTheKeyboardAway) {
    start(friendsConfiguration());
    loadMyData();
    signIn("Dana", "Whitfield");
    for (bool tablet : {false, true}) {
        if (tablet) useTablet();
        for (const SearchedList& c : lists()) {
            SCOPED_TRACE(std::string(c.name) + (tablet ? ", tablet" : ", phone"));
            turnTo(VelkoraOrientation::Portrait);
            Screen screen = c.open();
            ASSERT_TRUE(screen);
            drain();
            ui::TableView* list = c.list(*screen);
            ui::TextField* field = c.field(*screen);
            ASSERT_TRUE(list && field);
            tapOnDisplay(*field);
            loop().advance(1);
            ASSERT_TRUE(ui::Keyboard::instance().isVisible());
            flickToEnd(*list);
            ASSERT_NEAR(list->contentOffset().y, list->maxContentOffset().y, 1) << "the flicks did not reach the end";
            ASSERT_GT(list->contentInset().bottom, 0) << "the keyboard covered nothing of the list";
            const ui::Rect seen = list->convertRectToView(list->bounds(), nullptr);
            ui::TouchDriver(std::static_pointer_cast<ui::Window>(list->window()->shared_from_this()))
                .tap({seen.minX() + 4, seen.minY() + 4});
            loop().advance(1);
            host->layoutIfNeeded();
            ASSERT_FALSE(ui::Keyboard::instance().isVisible());
            EXPECT_EQ(list->contentInset().bottom, 0);
            EXPECT_LE(list->contentOffset().y, list->maxContentOffset().y + 0.5)
                << "scrolled past the end: offset " << list->contentOffset().y << ", end "
                << list->maxContentOffset().y;
            nav->setViewControllers({ui::ViewController::create()}, false);
            loop().advance(1);
        }
    }
    turnTo(VelkoraOrientation::Portrait);
}

class StickerPackHeaderTest : public FriendsTest {
protected:
    static const ui::Label* labelWith(const ui::View& v, const std::string& text) {
        if (auto* l = dynamic_cast<const ui::Label*>(&v); l && l->text() == text) return l;
        for (const auto& s : v.subviews())
            if (auto* found = labelWith(*s, text)) return found;
        return nullptr;
    }
    std::shared_ptr<VelkoraStickerPackViewController> openPack(const std::string& subtitle) {
        const std::string base = svc.baseUrl() + "/pictures/stickers/doodles/";
        std::string stickers;
        for (int i = 1; i <= 9; ++i)
            stickers += std::string(i > 1 ? "," : "") + R"({"url":")" + base + std::to_string(i) + R"(.png"})";
        const int64_t id = svc.addStickerPack(kApp, R"({"title":"Doodles","subtitle":")" + subtitle +
                                                        R"(","productId":null,"icon":")" + base +
                                                        R"(icon.png","stickers":[)" + stickers + "]}");
        auto pack = std::make_shared<VelkoraStickerPack>();
        pack->setPackId(static_cast<int32_t>(id));
        pack->setTitle(std::string("Doodles"));
        pack->setSubtitle(subtitle);
        pack->setIcon(base + "icon.png");
        auto screen = VelkoraStickerPackViewController::create(pack);
        show(screen);
        host->layoutIfNeeded();
        return screen;
    }
};

// The subtitle wraps at the width it is shown at: none of its lines cut, and no empty lines left below it
// from a width it had before the turn.
TEST_F(StickerPackHeaderTest, TheSubtitleIsAsTallAsItsTextWhicheverWayThePackOpenedAndTurned) {
    start(friendsConfiguration());
    loadMyData();
    const std::string subtitle = "Hand-drawn faces, hearts and arrows for every mood: nine doodles to scribble "
                                 "across a chat when words are not enough";
    struct Turn {
        bool tablet;
        VelkoraOrientation opened, turned;
    };
    // The phones first: the tablet stays once it is one.
    const Turn turns[] = {
        {false, VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeLeft},
        {false, VelkoraOrientation::LandscapeLeft, VelkoraOrientation::Portrait},
        {false, VelkoraOrientation::LandscapeRight, VelkoraOrientation::LandscapeLeft},
        {true, VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeLeft},
        {true, VelkoraOrientation::LandscapeLeft, VelkoraOrientation::Portrait},
        {true, VelkoraOrientation::Portrait, VelkoraOrientation::LandscapeRight},
        {true, VelkoraOrientation::LandscapeRight, VelkoraOrientation::LandscapeLeft},
    };
    for (const Turn& t : turns) {
        if (t.tablet) useTablet();
        SCOPED_TRACE(::testing::Message() << (t.tablet ? "tablet, " : "phone, ") << "opened " << int(t.opened)
                                          << ", turned " << int(t.turned));
        turnTo(t.opened);
        auto screen = openPack(subtitle);
        drain();
        for (const char* when : {"opened", "turned"}) {
            if (std::string(when) == "turned") turnTo(t.turned);
            host->layoutIfNeeded();
            const ui::Label* label = labelWith(*screen->view(), subtitle);
            ASSERT_TRUE(label);
            const ui::Rect b = label->bounds();
            const double needed = label->sizeThatFits({b.width(), 0}).height;
            EXPECT_GE(b.height() + 0.5, needed) << when << ": the subtitle is cut";
            EXPECT_LE(b.height(), needed + 3) << when << ": the subtitle keeps empty lines, " << b.height()
                                              << " tall for " << needed << " at width " << b.width();
            if (t.tablet) {
                // The header follows the column it stands in, and its texts end inside it.
                const ui::View& column = drawnColumnOf(*screen->stickersView());
                EXPECT_NEAR(label->superview()->bounds().width(), column.bounds().width(), 1)
                    << when << ": the header is laid out for another width than its column's";
                EXPECT_LE(inColumn(*label, column).maxX(), column.bounds().width() + 0.5)
                    << when << ": the subtitle runs past the column";
            }
        }
        nav->setViewControllers({ui::ViewController::create()}, false);
        loop().advance(1);
    }
    turnTo(VelkoraOrientation::Portrait);
}

} // namespace
