// The chat's message bar on a phone and a tablet, held upright and turned, with the keyboard down, up with
// a long text typed, and with the sticker pane in its place: the keyboard switch stands beside the field,
// never over its end, and the newest letters typed read inside the field.
#include <gtest/gtest.h>

#include "chat/ChatFixture.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"
#include "shell/VelkoraSidebarClasses.h"
#include "support/MessageBar.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

class ChatMessageBar : public ChatTest {
protected:
    void TearDown() override {
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        ChatTest::TearDown();
    }
};

TEST_F(ChatMessageBar, TheKeyboardSwitchStandsBesideTheFieldOnEveryDeviceAndWayUp) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    expectMessageBarClearEveryWay(
        [] { becomeTablet(); },
        [&]() -> MessageBarOnShow {
            auto screen = openChat(olga);
            if (!screen || !quiet()) return {};
            return {screen->sendMessageText().get(), screen->keyboardSwitchButton().get(),
                    screen->sendMessageButton().get(), [screen] { return screen->keyboardType(); }};
        },
        [&] {
            window_.reset();
            nav_.reset();
            screen_.reset();
            ui::Keyboard::instance().reset();
        });
}

// On a tablet the chat stands in the column the lists stand in, 640 points wide in the middle of the
// screen, rather than its two sides' bubbles a whole screen apart; the message bar keeps the column's two
// edges and stands on the keyboard while it is up, held upright and turned with the keyboard up. The bar's
// title starts where the other side's bubbles are seen to start, as a list's title starts on its rows'
// leading picture, rather than on the clear room for the bubble's tail or where the message bar's buttons
// stand.
TEST_F(ChatMessageBar, OnATabletTheChatAndItsBarStandInTheListsColumn) {
    ASSERT_NO_FATAL_FAILURE(startChatting());
    const std::string olga = makeUser("Olga");
    svc.sendMessage(kDemo, olga, userId_, "Are you coming tonight?");
    svc.sendMessage(kDemo, userId_, olga, "Yes, at eight.");
    becomeTablet();
    auto screen = openChat(olga);
    ASSERT_TRUE(screen && quiet());
    auto expectInColumn = [&](bool keyboardUp) {
        window_->layoutIfNeeded();
        const ui::View& root = *screen->view();
        auto in = [&](const ui::View& v) { return v.convertRectToView(v.bounds(), &root); };
        const ui::Rect table = in(*screen->messagesTable()), bar = in(*screen->sendMessageView());
        EXPECT_NEAR(table.width(), 640, 1) << "the messages span " << table.width() << " points";
        EXPECT_NEAR(table.midX(), root.bounds().midX(), 1);
        EXPECT_NEAR(bar.minX(), table.minX(), 1) << "the bar starts off the messages' column";
        EXPECT_NEAR(bar.maxX(), table.maxX(), 1) << "the bar ends off the messages' column";
        EXPECT_NEAR(bar.minY(), table.maxY(), 1);
        std::shared_ptr<ui::View> bubble;
        for (const auto& cell : screen->messagesTable()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<VelkoraMessageTableCell>(cell);
                row && row->otherFullView() && !row->otherFullView()->isHidden())
                bubble = row->messageTextAreaImageOther();
        ASSERT_TRUE(bubble) << "no message from the other side in sight";
        ASSERT_TRUE(screen->nameTitleButton() && screen->nameTitleButton()->titleLabel());
        EXPECT_EQ(screen->nameTitleButton()->currentTitle(), "Olga T.");
        // The bubble's picture leaves room for its tail and a faint shadow inside its frame: the bubble is
        // seen where its body's paint stands out (at least half opaque across its middle), where the date
        // lines between the days start too.
        auto painted = ui::Snapshot::imageOfView(*bubble);
        ASSERT_TRUE(painted);
        int paintStart = 0;
        auto paintedColumn = [&](int x) { return (painted->pixelAt(x, painted->pixelHeight() / 2) >> 24) >= 128; };
        while (paintStart < painted->pixelWidth() && !paintedColumn(paintStart))
            ++paintStart;
        const double bubbleStart =
            bubble->convertRectToView(ui::Rect(bubble->bounds().minX() + paintStart, 0, 1, 1), &root).minX();
        const ui::Label& title = *screen->nameTitleButton()->titleLabel();
        EXPECT_NEAR(in(title).minX(), bubbleStart, 1)
            << "the title starts off the other side's bubbles, at " << in(title).minX() << " for " << bubbleStart;
        const ui::Rect keyboard = ui::Keyboard::instance().frame();
        if (!keyboardUp) {
            EXPECT_NEAR(bar.maxY(), root.bounds().maxY(), 1) << "the bar is off the screen's bottom";
            return;
        }
        ASSERT_FALSE(keyboard.isEmpty());
        // On the keyboard, as the screen sees it: neither under it nor apart from it.
        const ui::Rect shown = screen->sendMessageView()->convertRectToView(screen->sendMessageView()->bounds(), nullptr);
        const ui::Rect overlap = shown.intersection(keyboard);
        EXPECT_TRUE(overlap.isEmpty() || overlap.width() * overlap.height() < 1) << "the keyboard covers the bar";
        const double gapX = std::max({0.0, keyboard.minX() - shown.maxX(), shown.minX() - keyboard.maxX()});
        const double gapY = std::max({0.0, keyboard.minY() - shown.maxY(), shown.minY() - keyboard.maxY()});
        EXPECT_LE(gapX + gapY, 1) << "the bar stands apart from the keyboard";
    };
    {
        SCOPED_TRACE("upright, keyboard down");
        expectInColumn(false);
    }
    ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*screen->sendMessageText()));
    loop().advance(1);
    ASSERT_TRUE(screen->sendMessageText()->isFirstResponder());
    {
        SCOPED_TRACE("upright, keyboard up");
        expectInColumn(true);
    }
    // Turned with the keyboard up: the column stays 640 wide in the middle of the wider screen.
    VelkoraDevice::setOrientation(VelkoraOrientation::LandscapeRight);
    nav_->view()->setTransform(ui::AffineTransform::rotation(
        rotationForStatusBarOrientation(static_cast<int>(VelkoraOrientation::LandscapeRight))));
    nav_->view()->setFrame(ui::Screen::main().bounds());
    window_->layoutIfNeeded();
    loop().advance(1);
    ASSERT_GT(screen->view()->bounds().width(), screen->view()->bounds().height()) << "not turned";
    {
        SCOPED_TRACE("turned, keyboard up");
        expectInColumn(ui::Keyboard::instance().isVisible());
    }
    nav_->view()->setTransform(ui::AffineTransform::identity());
}

} // namespace
} // namespace velkora::testing
