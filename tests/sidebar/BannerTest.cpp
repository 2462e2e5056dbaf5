// The incoming-message banner: what it shows, where and how it comes and goes, and when the sidebar
// decides to show one.
#include <functional>

#include <gtest/gtest.h>

#include "SidebarFixture.h"
#include "session/VelkoraChatsRepository.h"
#include "data/VelkoraMessageInternal.h"
#include "shell/VelkoraActivationView.h"
#include "shell/VelkoraChatPartnerScreen.h"
#include "shell/VelkoraLazyImageView.h"
#include "platform/ui/ScreenPointer.h"
#include "shell/VelkoraMessageNotificationView.h"
#include "platform/ui/TextLayout.h"
#include "shell/WidgetSnapshot.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "support/Taps.h"
#include "velkora/Velkora.h"
#include "velkora/VelkoraHost.h"

namespace velkora::testing {
namespace {

std::shared_ptr<VelkoraMessageInternal> message(const std::shared_ptr<VelkoraUserInternal>& from,
                                                const std::string& text, const std::string& type = "text/plain") {
    auto m = std::make_shared<VelkoraMessageInternal>();
    m->setSender(from);
    m->setMessage(text);
    m->setContentType(type);
    return m;
}

// The one-to-one chat on top of the sidebar's stack.
class ChatScreen : public VelkoraGeneralFeatureViewController, public VelkoraChatPartnerScreen {
public:
    std::shared_ptr<VelkoraUserInternal> partner;
    std::shared_ptr<VelkoraUserInternal> chatUser() const override { return partner; }
};

class BannerTest : public SidebarFixture {
protected:
    // A tablet, or the phone of 320 by 480 these cases start from and go back to.
    static void becomePhoneOrTablet(bool tablet) {
        if (tablet) {
            becomeTablet();
        } else {
            becomePhone();
        }
    }
    static void becomePhone() {
        ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
        ui::Screen::main().setBounds({0, 0, 320, 480});
    }
    static std::vector<std::shared_ptr<VelkoraMessageNotificationView>> banners() {
        std::vector<std::shared_ptr<VelkoraMessageNotificationView>> found;
        for (auto& w : ui::Application::instance().windows())
            if (!w->isHidden() && w->windowLevel() == ui::WindowLevel::StatusBar)
                for (auto& v : w->subviews())
                    if (auto b = std::dynamic_pointer_cast<VelkoraMessageNotificationView>(v)) found.push_back(b);
        return found;
    }
    static void closeAll() {
        for (auto& b : banners())
            b->closeNotificationTapped(nullptr);
    }
    static void announce(const std::vector<std::shared_ptr<VelkoraMessageInternal>>& messages) {
        foundation::Array list, senders;
        for (auto& m : messages) {
            list.push_back(foundation::Value::object(m));
            bool known = std::any_of(senders.begin(), senders.end(), [&](auto& s) {
                return s.template asObject<VelkoraUserInternal>() == m->sender();
            });
            if (!known) senders.push_back(foundation::Value::object(m->sender()));
        }
        foundation::NotificationCenter::defaultCenter().post(
            "VelkoraNewMessagesNotification", &VelkoraChatsRepository::instance(),
            foundation::Value(foundation::Dictionary{{"newUsers", foundation::Value(0)},
                                                     {"messages", foundation::Value(std::move(list))},
                                                     {"users", foundation::Value(std::move(senders))}}));
    }
};

TEST_F(BannerTest, ItShowsTheSenderAndALineByContentType) {
    start();
    auto dana = user("u1", "Dana", "Whitfield");
    struct Case {
        const char* type;
        const char* text;
        const char* line;
    };
    for (auto c : {Case{"text/plain", "See you at eight?", "See you at eight?"},
                   Case{"sticker", "https://x/s.png", "Sent you a sticker"},
                   Case{"image", "https://x/p.jpg", "Sent you a picture"}}) {
        auto banner = VelkoraMessageNotificationView::initFromNib(message(dana, c.text, c.type));
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->nameLabel()->text(), "Dana W.");
        EXPECT_EQ(banner->messageLabel()->text(), c.line);
        // Without a photo the placeholder stays.
        EXPECT_EQ(banner->userImageView()->image(), ui::Image::named("VelImg_UserThumbMediumNon.png"));
        banner->showInView(nullptr);
        banner->closeNotificationTapped(nullptr);
    }
}

// A message longer than a line takes the second line the banner has room for before it is cut, and the cut
// falls after a whole word; the name and the lines stay whole inside the banner, on phone and tablet.
TEST_F(BannerTest, ALongMessageWrapsToASecondLineAndIsCutAfterAWord) {
    start();
    auto dana = user("u1", "Dana", "Whitfield");
    struct Case {
        const char* name;
        std::string phone, tablet;  // the tablet's banner is wider
        int lines;                  // the lines the message shows
        bool whole;                 // shown as sent
    };
    const std::string quiz = "Are you in for the quiz at eight? Bring the team along";
    const std::string rivers = " and someone who knows the rivers of the world and the capitals of every country";
    const Case cases[] = {
        {"one line", "See you at eight?", quiz, 1, true},
        {"two lines", quiz, quiz + rivers, 2, true},
        {"longer than two lines", quiz + rivers, quiz + rivers + rivers + rivers, 2, false},
    };
    for (bool tablet : {false, true}) {
        ui::Device::current().setUserInterfaceIdiom(tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tablet ? " on a tablet" : " on a phone"));
            const std::string& text = tablet ? c.tablet : c.phone;
            auto banner = VelkoraMessageNotificationView::initFromNib(message(dana, text));
            ASSERT_TRUE(banner);
            const auto& label = *banner->messageLabel();
            ui::TextLayoutOptions options;
            options.width = label.frame().width();
            options.defaultFont = *label.font();
            const size_t needed = ui::TextLayout(label.text(), *label.font(), options).lines().size();
            EXPECT_EQ(int(needed), c.lines) << "\"" << label.text() << "\"";
            EXPECT_GE(label.numberOfLines() == 0 ? 99 : label.numberOfLines(), c.lines);
            EXPECT_GE(label.frame().height() + 0.5, c.lines * std::ceil(label.font()->lineHeight())) << "a line is clipped";
            const double body = banner->topLevelView()->frame().height();
            for (const auto* l : {banner->nameLabel().get(), banner->messageLabel().get()}) {
                EXPECT_GE(l->frame().minY(), 0);
                EXPECT_LE(l->frame().maxY(), body);
            }
            EXPECT_LE(banner->nameLabel()->frame().maxY(), label.frame().minY()) << "the name runs into the message";
            if (c.whole) {
                EXPECT_EQ(label.text(), text);
            } else {
                // Cut after a word of the message, with the ellipsis after it.
                const std::string ellipsis = "\u2026";
                ASSERT_GT(label.text().size(), ellipsis.size());
                ASSERT_EQ(label.text().substr(label.text().size() - ellipsis.size()), ellipsis);
                const std::string kept = label.text().substr(0, label.text().size() - ellipsis.size());
                EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << kept;
                ASSERT_LT(kept.size(), text.size());
                EXPECT_EQ(text[kept.size()], ' ') << "cut inside a word: \"" << kept << "\"";
                // Nearly two full lines: the cut is no further back than a word or two.
                ui::TextLayoutOptions twoLines = options;
                twoLines.numberOfLines = 2;
                const ui::TextLayout full(text, *label.font(), twoLines);
                ASSERT_FALSE(full.lines().empty());
                EXPECT_GT(kept.size() + 20, full.lines().back().range.end()) << "cut well short of two lines";
            }
        }
    }
    ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
}

TEST_F(BannerTest, ItSlidesInAboveTheStatusBarAndStaysUntilClosedOrTapped) {
    serve({}, {{"actionOnIncomingMessage", 1}});
    install();
    Recorder posted{"VelkoraNotificationWasActivated"};
    // The host's own screen under the banner: its status strip and bar, which the banner comes out under.
    auto hostBar = ui::View::create({0, 0, 320, 64});
    hostBar->setBackgroundColor(ui::Color::fromHex("#2F5D50"));
    auto hostTitle = ui::Label::create();
    hostTitle->setFrame({0, 20, 320, 44});
    hostTitle->setText("Trailmix");
    hostTitle->setTextColor(ui::Color::whiteColor());
    hostTitle->setFont(ui::Font::boldSystemFont(17));
    hostTitle->setTextAlignment(ui::TextAlignment::Center);
    hostBar->addSubview(hostTitle);
    host->view()->addSubview(hostBar);
    std::string longText(2000, 'w');
    announce(
        {message(user("u1", "Dana", "Whitfield"), "See you at eight?"), message(user("u2", "Ari", "Kem"), longText)});
    auto shown = banners();
    ASSERT_EQ(shown.size(), 2u);
    auto first = shown[0];
    EXPECT_DOUBLE_EQ(first->frame().origin.y, 0);
    auto running = ui::Animator::running();
    ASSERT_FALSE(running.empty());
    EXPECT_DOUBLE_EQ(running.back().duration, 0.2);
    EXPECT_EQ(first->window()->windowLevel(), ui::WindowLevel::StatusBar);
    // The screen under the banner does not show through it.
    EXPECT_EQ(first->topLevelView()->backgroundColor().a, 1.0);
    // A very long message is cut at its second line, inside the banner.
    EXPECT_EQ(shown[1]->messageLabel()->numberOfLines(), int(VelkoraMessageNotificationView::kMessageLines));
    EXPECT_LE(shown[1]->messageLabel()->frame().maxY(), shown[1]->topLevelView()->frame().height());
    shown[1]->closeNotificationTapped(nullptr);
    loop().advance(60);
    ASSERT_EQ(banners().size(), 1u);
    EXPECT_DOUBLE_EQ(first->window()->frame().minY(), hostBar->frame().maxY()) << "right under the host's bar";
    expectMatchesReference(screenshot(), "banner_phone");

    // Close: gone, the sidebar stays shut.
    std::weak_ptr<VelkoraMessageNotificationView> weak = first;
    shown.clear();
    first.reset();
    banners()[0]->closeNotificationTapped(nullptr);
    EXPECT_TRUE(banners().empty());
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(gestures->menuVisible());

    // A tap on the message opens the sidebar and takes the banner away.
    announce({message(user("u1", "Dana", "Whitfield"), "Still on?")});
    ASSERT_EQ(banners().size(), 1u);
    banners()[0]->messageTapped(nullptr);
    EXPECT_TRUE(banners().empty());
    EXPECT_TRUE(gestures->menuVisible());
    loop().advance(1);
    EXPECT_EQ(posted.count("VelkoraNotificationWasActivated"), 1u);
}

// The poll and the chats' reload can both bring the same message: one message, one banner.
TEST_F(BannerTest, OneMessageBringsOneBannerHoweverOftenItIsAnnounced) {
    install();
    serve({}, {{"actionOnIncomingMessage", 1}});
    auto dana = user("u1", "Dana", "Whitfield");
    auto first = message(dana, "hi");
    first->setMessageId(41);
    announce({first});
    ASSERT_EQ(banners().size(), 1u);
    // The same message again, as a copy the next reply decodes, while its banner shows and after it closed.
    auto again = message(dana, "hi");
    again->setMessageId(41);
    announce({again});
    EXPECT_EQ(banners().size(), 1u);
    closeAll();
    announce({again});
    EXPECT_TRUE(banners().empty());
    // A new message still brings its own.
    auto next = message(dana, "still there?");
    next->setMessageId(42);
    announce({again, next});
    EXPECT_EQ(banners().size(), 1u);
    closeAll();
}

TEST_F(BannerTest, TheSidebarDecidesWhenABannerIsNoUse) {
    install();
    auto dana = user("u1", "Dana", "Whitfield");
    struct Case {
        const char* what;
        int action;
        std::vector<std::shared_ptr<VelkoraMessageInternal>> batch;
        size_t banners;
    };
    std::vector<Case> cases{
        {"setting 0", 0, {message(dana, "hi")}, 0},
        {"setting 2", 2, {message(dana, "hi")}, 0},
        {"a welcome sender alone", 1, {message(user("welcome_bot", "Team", ""), "hi")}, 0},
        {"a test sender alone", 1, {message(user("test42", "Tess", ""), "hi")}, 0},
        {"setting 1", 1, {message(dana, "hi")}, 1},
        {"a welcome sender among others", 1, {message(user("welcome_bot", "Team", ""), "hi"), message(dana, "yo")}, 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        serve({}, {{"actionOnIncomingMessage", c.action}});
        announce(c.batch);
        EXPECT_EQ(banners().size(), c.banners);
        closeAll();
    }

    // The chat on top: its partner's messages bring none; a batch with another sender brings all.
    serve({}, {{"actionOnIncomingMessage", 1}});
    auto chat = std::make_shared<ChatScreen>();
    chat->partner = dana;
    sidebar->openFeatureScreenWithGestureAnimation(chat, false);
    loop().advance(1);
    announce({message(dana, "hi")});
    EXPECT_TRUE(banners().empty());
    announce({message(dana, "hi"), message(user("u2", "Ari", "Kem"), "hey")});
    EXPECT_EQ(banners().size(), 2u);
    closeAll();
    // The chats' list brings no banner: it names no messages.
    foundation::NotificationCenter::defaultCenter().post(
        "VelkoraMessagesGotChats", &VelkoraChatsRepository::instance(),
        foundation::Value(foundation::Dictionary{{"newMessages", foundation::Value(true)}}));
    EXPECT_TRUE(banners().empty());
}

// Over the open sidebar the banner stands under the header, over the menu's rows: it covers a line of text
// or a button whole or leaves it whole, never shows half of one above or below it.
TEST_F(BannerTest, OverTheOpenSidebarItCutsNoLineOfTheHeader) {
    serve({{"feed", "Activity"}, {"inbox", "Messages"}, {"radar", "Radar"}}, {{"actionOnIncomingMessage", 1}});
    install();
    auto button = VelkoraActivationView::create();
    button->activationButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(gestures->menuVisible());
    loop().advance(1);
    announce({message(user("u1", "Dana", "Whitfield"), "Coffee after the match?")});
    auto shown = banners();
    ASSERT_EQ(shown.size(), 1u);
    loop().advance(1);
    const ui::Rect banner = shown[0]->window()->frame();
    const ui::Rect status = ui::Application::instance().statusBarFrame();
    EXPECT_GE(banner.minY(), std::min(status.width(), status.height())) << "the status bar stays shown";

    auto* screen = ui::Application::instance().keyWindow();
    ASSERT_TRUE(screen);
    int lines = 0;
    std::function<void(const ui::View&)> check = [&](const ui::View& v) {
        if (v.isHidden() || v.alpha() <= 0) return;
        const auto* label = dynamic_cast<const ui::Label*>(&v);
        if ((label && !label->text().empty()) || dynamic_cast<const ui::Button*>(&v)) {
            const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
            const bool overlaps = r.minY() < banner.maxY() && r.maxY() > banner.minY();
            if (overlaps && r.minX() < banner.maxX()) {
                ++lines;
                EXPECT_TRUE(r.minY() >= banner.minY() && r.maxY() <= banner.maxY())
                    << "\"" << (label ? label->text() : v.className()) << "\" from " << r.minY() << " to " << r.maxY() << " by a banner from "
                    << banner.minY() << " to " << banner.maxY();
            }
        }
        for (const auto& sub : v.subviews())
            check(*sub);
    };
    check(*screen);
    EXPECT_GT(lines, 0) << "the banner lies over none of the sidebar's lines";
}

// The host's row under the bars, tapped a fifth of a second after the banner began to come over it: the
// finger was on its way to the row, and the row takes it; a moment later the banner takes its own tap.
TEST_F(BannerTest, ATapAMomentAfterTheBannerCameGoesToWhatWasUnderIt) {
    serve({}, {{"actionOnIncomingMessage", 1}});
    install();
    int rowTaps = 0;
    auto row = ui::Button::create(ui::ButtonType::Custom, {0, 20, 320, 200});
    row->addAction([&](ui::Control*) { ++rowTaps; }, ui::ControlEventTouchUpInside);
    host->view()->addSubview(row);
    announce({message(user("u1", "Dana", "Whitfield"), "Still on?")});
    loop().advance(0.2);
    ASSERT_EQ(banners().size(), 1u);
    auto banner = banners()[0];
    const ui::Rect r = banner->bounds();
    const ui::Point at = banner->convertPointToScreen({r.width() / 2, r.height() / 2});
    ui::ScreenPointer::down(0, at);
    loop().advance(0.05);
    ui::ScreenPointer::up(0, at);
    loop().advance(1);
    EXPECT_EQ(rowTaps, 1) << "the tap aimed at the row was taken by the banner that had just come";
    EXPECT_FALSE(agent().isPanelOpen()) << "the sidebar opened for a tap aimed at the host's row";
    ui::ScreenPointer::down(0, at);
    ui::ScreenPointer::up(0, at);
    loop().advance(1);
    EXPECT_EQ(rowTaps, 1);
    EXPECT_TRUE(agent().isPanelOpen()) << "the settled banner took no tap";
}

// The sidebar's header (who uses the app, their counts, the invitation) stays in sight and free to tap
// while a banner shows, on a phone and a tablet, held upright or turned: the banner stands under it, whole
// on the screen, whether it came while the sidebar showed or the sidebar opened under it; shut, the
// sidebar gives the banner back its place under the bars. Its close button still takes it away.
TEST_F(BannerTest, OverTheOpenSidebarItLeavesTheHeaderInSight) {
    struct Case {
        const char* name;
        bool tablet;
        VelkoraOrientation held;
        bool openedUnderIt; // the banner came first, then the sidebar opened
    };
    const Case cases[] = {
        {"phone upright", false, VelkoraOrientation::Portrait, false},
        {"phone upright, opened under it", false, VelkoraOrientation::Portrait, true},
        {"phone turned right", false, VelkoraOrientation::LandscapeRight, false},
        {"tablet upright", true, VelkoraOrientation::Portrait, false},
        {"tablet turned left", true, VelkoraOrientation::LandscapeLeft, true},
    };
    serve({{"feed", "Activity"}, {"inbox", "Messages"}, {"radar", "Radar"}}, {{"actionOnIncomingMessage", 1}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        becomePhoneOrTablet(c.tablet);
        install();
        VelkoraDevice::setOrientation(c.held);
        loop().advance(1);
        const double barsBottom = VelkoraMessageNotificationView::topBarsBottom();
        if (c.openedUnderIt) announce({message(user("u1", "Dana", "Whitfield"), "Coffee after the match?")});
        Velkora::openSidebar();
        loop().advance(1);
        ASSERT_TRUE(gestures->menuVisible());
        if (!c.openedUnderIt) announce({message(user("u1", "Dana", "Whitfield"), "Coffee after the match?")});
        loop().advance(1);
        ASSERT_EQ(banners().size(), 1u);
        auto banner = banners()[0];
        const ui::Rect shown = banner->window()->frame();
        const ui::Rect screen = ui::Screen::main().bounds();
        EXPECT_TRUE(screen.intersection(shown) == shown) << "the banner runs off the screen";

        // Every text, button and picture of the sidebar above its menu is the header.
        int header = 0;
        const auto& menu = *panel().commandsTable();
        std::function<void(const ui::View&)> check = [&](const ui::View& v) {
            if (v.isHidden() || v.alpha() <= 0 || &v == &menu) return;
            const auto* label = dynamic_cast<const ui::Label*>(&v);
            const auto* picture = dynamic_cast<const ui::ImageView*>(&v);
            if ((label && !label->text().empty()) || dynamic_cast<const ui::Button*>(&v) || (picture && picture->image())) {
                const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
                if (!r.isEmpty() && screen.intersects(r)) {
                    ++header;
                    EXPECT_FALSE(r.intersects(shown)) << "the banner covers the header's " << v.className() << " \""
                                                      << (label ? label->text() : "") << "\"";
                }
            }
            for (const auto& sub : v.subviews())
                check(*sub);
        };
        check(panel());
        EXPECT_GT(header, 2) << "no header to keep in sight";
        // Its ends stay on the sidebar: none of it lies over the host's screen slid aside.
        const ui::Rect hostShown = host->view()->convertRectToView(host->view()->bounds(), nullptr);
        const ui::Rect over = shown.intersection(hostShown);
        EXPECT_TRUE(over.width() < 0.5 || over.height() < 0.5) << "the banner runs past the sidebar's edge";
        const ui::Rect side = panel().convertRectToView(panel().bounds(), nullptr);
        EXPECT_TRUE(side.intersection(shown) == shown) << "the banner runs off the sidebar";
        // Its message is fitted again for that width: it wraps inside its label, not cut at the former width.
        {
            const ui::Label& label = *banner->messageLabel();
            ASSERT_TRUE(label.font());
            const double needed =
                ui::measureText(label.text(), *label.font(), label.frame().width(), 0, ui::LineBreakMode::WordWrap).height;
            EXPECT_LE(needed, label.frame().height() + 0.5) << "\"" << label.text() << "\" is cut in its label";
        }

        // Shut, the sidebar leaves the banner under the bars, as it was before it opened.
        Velkora::closeSidebar();
        loop().advance(1);
        ASSERT_EQ(banners().size(), 1u);
        const ui::Rect under = banner->window()->frame();
        const int o = ui::Application::instance().statusBarOrientation();
        const double fromTop = o == ui::InterfaceOrientationLandscapeLeft    ? under.minX() - screen.minX()
                               : o == ui::InterfaceOrientationLandscapeRight ? screen.maxX() - under.maxX()
                                                                             : under.minY() - screen.minY();
        EXPECT_NEAR(fromTop, barsBottom, 0.5) << "not back under the bars";

        // Its close button, tapped, takes it away.
        std::shared_ptr<ui::Button> close;
        for (const auto& v : banner->topLevelView()->subviews())
            if (auto b = std::dynamic_pointer_cast<ui::Button>(v); b && (!close || b->bounds().width() < close->bounds().width()))
                close = b;
        ASSERT_TRUE(close);
        // ...standing at the banner's end however wide the banner is held, not where the upright one ends.
        {
            const ui::View& body = *banner->topLevelView();
            const ui::Rect button = close->convertRectToView(close->bounds(), &body);
            EXPECT_LE(button.maxX(), body.bounds().maxX()) << "the close button runs off the banner";
            EXPECT_GE(button.maxX(), body.bounds().maxX() - 16)
                << "the close button stands at " << button.maxX() << " of a banner " << body.bounds().width() << " wide";
            EXPECT_NEAR(body.bounds().width(), ui::isPortraitOrientation(o) ? screen.width() : screen.height(), 0.5)
                << "the banner is not as wide as the screen is held";
        }
        std::weak_ptr<VelkoraMessageNotificationView> gone = banner;
        banner.reset();
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*close));
        close.reset();
        loop().advance(1);
        EXPECT_TRUE(banners().empty());
        EXPECT_TRUE(gone.expired());

        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        loop().advance(1);
        uninstall();
    }
    becomePhone();
}

// A row of the open sidebar tapped while a banner stands under the header: the row's screen covers the
// menu and its header, and the banner goes under that screen's bars, where a banner coming over it stands,
// rather than staying down where the menu's rows were; on a phone and on a tablet turned.
TEST_F(BannerTest, ARowsScreenOverTheMenuTakesTheBannerUnderItsBars) {
    struct Case {
        const char* name;
        bool tablet;
        VelkoraOrientation held;
    };
    const Case cases[] = {
        {"phone upright", false, VelkoraOrientation::Portrait},
        {"tablet turned left", true, VelkoraOrientation::LandscapeLeft},
    };
    serve({{"feed", "Activity"}, {"inbox", "Messages"}, {"radar", "Radar"}}, {{"actionOnIncomingMessage", 1}});
    auto fromTop = [](const ui::Rect& r) {
        const ui::Rect screen = ui::Screen::main().bounds();
        const int o = ui::Application::instance().statusBarOrientation();
        return o == ui::InterfaceOrientationLandscapeLeft    ? r.minX() - screen.minX()
               : o == ui::InterfaceOrientationLandscapeRight ? screen.maxX() - r.maxX()
                                                             : r.minY() - screen.minY();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        becomePhoneOrTablet(c.tablet);
        install();
        VelkoraScreenRegistry::instance().registerScreen(
            "feed", [](const foundation::Value&) { return std::make_shared<ChatScreen>(); });
        VelkoraDevice::setOrientation(c.held);
        loop().advance(1);
        Velkora::openSidebar();
        loop().advance(1);
        announce({message(user("u1", "Dana", "Whitfield"), "Coffee after the match?")});
        loop().advance(1);
        ASSERT_EQ(banners().size(), 1u);
        auto banner = banners()[0];
        EXPECT_GT(fromTop(banner->window()->frame()), VelkoraMessageNotificationView::topBarsBottom() + 20)
            << "not under the sidebar's header";

        window->layoutIfNeeded();
        auto row = panel().commandsTable()->cellForRowAtIndexPath(ui::IndexPath::of(0, 0));
        ASSERT_TRUE(row);
        ASSERT_NO_FATAL_FAILURE(tapOnDisplay(*row));
        loop().advance(1);
        ASSERT_EQ(nav->viewControllers().size(), 2u) << "the row's screen did not open";
        ASSERT_EQ(banners().size(), 1u);
        EXPECT_NEAR(fromTop(banner->window()->frame()), VelkoraMessageNotificationView::topBarsBottom(), 0.5)
            << "the banner stayed where the menu's rows were, over the row's screen";
        announce({message(user("u2", "Omar", "Haddad"), "Match moved to nine")});
        loop().advance(1);
        ASSERT_EQ(banners().size(), 2u);
        for (const auto& b : banners()) {
            EXPECT_NEAR(fromTop(b->window()->frame()), fromTop(banner->window()->frame()), 0.5)
                << "the banner that was there stands elsewhere than one that came over the row's screen";
        }

        banner.reset();
        closeAll();
        loop().advance(1);
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        loop().advance(1);
        uninstall();
    }
    becomePhone();
}

} // namespace
} // namespace velkora::testing
