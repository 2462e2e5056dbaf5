// The chat as the device turns with a pane open under the bar: the pane of the new orientation takes the
// old one's place, and the bar stands on what shows, never lifted off the screen.
#include <gtest/gtest.h>

#include "chat/ChatFixture.h"
#include "platform/ui/KeyInput.h"
#include "support/Taps.h"
#include "support/Toasts.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

using service::Fault;

class ChatTurning : public ChatTest {
protected:
    void TearDown() override {
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        ChatTest::TearDown();
    }
    // The bar stands on the pane or keyboard that shows, within the screen as the person holds it.
    static void expectBarOnWhatShows(const VelkoraChatOneViewController& screen) {
        const auto& field = *screen.sendMessageText();
        const double lift = screen.sendMessageBottomSpaceConstraint()->constant();
        const ui::Rect s = ui::Screen::main().bounds();
        const bool upright = ui::isPortraitOrientation(ui::Application::instance().statusBarOrientation());
        const double tall = upright ? s.height() : s.width();
        EXPECT_LT(lift, tall - 100) << "the bar is lifted off the screen";
        const ui::Rect k = ui::Keyboard::instance().frame();
        EXPECT_DOUBLE_EQ(lift, upright ? k.height() : k.width());
        if (field.inputView()) {
            EXPECT_EQ(field.inputView()->frame(), k) << "the pane is not the one on show";
        }
    }
};

TEST_F(ChatTurning, APaneOpenWhileTheDeviceTurnsIsMadeAgainAndTheBarStandsOnIt) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    auto screen = openChat(makeUser("Olga"));
    ASSERT_TRUE(screen);
    struct Case {
        const char* what;
        bool photo;
        VelkoraOrientation to;
    };
    const std::vector<Case> cases{
        {"stickers, to landscape", false, VelkoraOrientation::LandscapeRight},
        {"photos, to landscape", true, VelkoraOrientation::LandscapeLeft},
        {"stickers, upside down", false, VelkoraOrientation::PortraitUpsideDown},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& field = *screen->sendMessageText();
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(c.photo ? *screen->uploadPhotoButton() : *screen->keyboardSwitchButton()));
        loop().advance(1);
        ASSERT_EQ(screen->keyboardType(), c.photo ? 2 : 1);
        ASSERT_NO_FATAL_FAILURE(expectBarOnWhatShows(*screen));

        for (auto to : {c.to, VelkoraOrientation::Portrait}) {
            VelkoraDevice::setOrientation(to);
            loop().advance(1);
            // The turn put the pane away; a tap on the field brings back the pane the buttons name.
            if (!field.isFirstResponder()) {
                ASSERT_NO_FATAL_FAILURE(tapOnDisplay(field));
                loop().advance(1);
            }
            ASSERT_TRUE(field.isFirstResponder());
            EXPECT_EQ(screen->keyboardType(), c.photo ? 2 : 1);
            EXPECT_EQ(screen->uploadPhotoButton()->isSelected(), c.photo);
            ASSERT_TRUE(field.inputView()) << "the buttons name a pane that is gone";
            ASSERT_NO_FATAL_FAILURE(expectBarOnWhatShows(*screen));
        }
        // What is typed still goes.
        const size_t rowsBefore = rows(*screen).size();
        field.setText("still here");
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->sendMessageButton()));
        loop().advance(1);
        EXPECT_EQ(rows(*screen).size(), rowsBefore + 1);
        screen->resetKeyboard();
        loop().advance(1);
    }
}

// The notice of a message the service refused shows while the device turns: it is read whole on the screen
// each way, and stands clear of the bar the person writes in, upright and turned.
TEST_F(ChatTurning, TheNoticeOfAnUnsentMessageStaysWholeAndClearOfTheBarAsTheDeviceTurns) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    auto screen = openChat(makeUser("Olga"));
    ASSERT_TRUE(screen);
    const ui::Rect s = ui::Screen::main().bounds();
    auto onScreen = [&](const ui::Rect& r) {
        return r.minX() >= s.minX() - 0.5 && r.minY() >= s.minY() - 0.5 && r.maxX() <= s.maxX() + 0.5 &&
               r.maxY() <= s.maxY() + 0.5;
    };
    auto expectPlaced = [&](const char* when) {
        SCOPED_TRACE(when);
        const ui::View* notice = toastViewShowing();
        ASSERT_TRUE(notice) << "the notice went";
        const ui::Rect r = notice->convertRectToView(notice->bounds(), nullptr);
        const auto& bar = *screen->sendMessageView();
        const ui::Rect b = bar.convertRectToView(bar.bounds(), nullptr);
        EXPECT_TRUE(onScreen(r)) << "the notice runs off the screen: " << r.minX() << "," << r.minY() << " to "
                                 << r.maxX() << "," << r.maxY();
        EXPECT_FALSE(r.intersects(b)) << "the notice lies over the bar";
    };
    for (auto to : {VelkoraOrientation::LandscapeLeft, VelkoraOrientation::LandscapeRight,
                    VelkoraOrientation::PortraitUpsideDown}) {
        SCOPED_TRACE(static_cast<int>(to));
        svc.addFault(Fault{"sendMessage", Fault::Kind::ErrorCode, "BAD_REQUEST", 500, 0, 1});
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->sendMessageText()));
        ASSERT_TRUE(ui::KeyInput::instance().insertText("turning"));
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->sendMessageButton()));
        ASSERT_TRUE(waitFor([] { return !toastShowing().empty(); }));
        ASSERT_NO_FATAL_FAILURE(expectPlaced("upright"));
        VelkoraDevice::setOrientation(to);
        loop().advance(0.3);
        ASSERT_NO_FATAL_FAILURE(expectPlaced("turned"));
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        loop().advance(0.3);
        ASSERT_NO_FATAL_FAILURE(expectPlaced("upright again"));
        loop().advance(10);
        screen->resetKeyboard();
        loop().advance(1);
    }
}

} // namespace
} // namespace velkora::testing
