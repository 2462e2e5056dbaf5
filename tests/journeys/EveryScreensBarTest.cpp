// Every screen the kit opens by name heads itself with the same bar: the application's colour, the
// application's icon before its name, and the screen's title starting under them at the bar's left.
// A screen whose bar differs from the others reads as belonging to something else.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "JourneyFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"
#include "session/VelkoraScreenRegistry.h"
#include "support/ScreenFixture.h"

namespace velkora::testing {
namespace {

constexpr uint32_t kServedColour = 0x3B8FE0; // everyFeature()'s leading colour
constexpr const char* kServedName = "Trailmix";

class EveryScreensBar : public JourneyTest {
protected:
    static ui::Rect inWindow(const ui::View& v) { return v.convertRectToView(v.bounds(), nullptr); }
    // The host gives no icon here: the kit's stand-in for an application's icon.
    static std::shared_ptr<ui::Image> applicationIcon() {
        static auto icon = ui::Image::named("VelImg_SmileyIcon");
        return icon;
    }
    static bool samePicture(const ui::Image& a, const ui::Image& b) {
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x)
                if (a.pixelAt(x, y) != b.pixelAt(x, y)) return false;
        return true;
    }

    // The title of the bar: the first text on the line under the application's name (a label, or the
    // button some screens show there).
    static const ui::View* titleOf(const VelkoraGeneralFeatureViewController& screen) {
        const auto& panel = *screen.topPanelView();
        const double nameBottom = screen.appNameLabel()->frame().maxY();
        const ui::View* title = nullptr;
        for (const auto& v : panel.subviews()) {
            if (v->isHidden() || v == screen.appNameLabel() || v->frame().minY() < nameBottom - 2) continue;
            const auto* label = dynamic_cast<const ui::Label*>(v.get());
            const auto* button = dynamic_cast<const ui::Button*>(v.get());
            const bool text = (label && !label->text().empty()) || (button && !button->currentTitle().empty());
            if (!text || v->frame().minX() >= panel.bounds().midX()) continue;
            if (!title || v->frame().minX() < title->frame().minX()) title = v.get();
        }
        return title;
    }

    void expectOneBar(VelkoraGeneralFeatureViewController& screen) {
        ASSERT_TRUE(screen.topPanelView());
        ASSERT_FALSE(screen.topPanelView()->isHidden());
        screen.view()->window()->layoutIfNeeded();
        const ui::Rect panel = inWindow(*screen.topPanelView());

        // The application's colour, drawn from the status bar's strip to the bar's foot, at either end.
        auto shot = ui::Snapshot::imageOfView(*screen.view()->window());
        ASSERT_TRUE(shot);
        for (double y : {4.0, panel.minY() + 4, panel.maxY() - 6})
            for (double x : {2.0, panel.maxX() - 3})
                EXPECT_EQ(shot->pixelAt(int(x), int(y)) & 0xFFFFFF, kServedColour) << "at " << x << ", " << y;

        // The application's name, and its icon right before it on the name's line.
        const auto& name = screen.appNameLabel();
        ASSERT_TRUE(name);
        EXPECT_FALSE(name->isHidden());
        EXPECT_EQ(name->text(), kServedName);
        const auto& icon = screen.appIconView();
        EXPECT_TRUE(icon && !icon->isHidden() && icon->image()) << "no icon before the name";
        const bool iconShows = icon && !icon->isHidden() && icon->image();
        if (iconShows) {
            EXPECT_TRUE(samePicture(*icon->image(), *applicationIcon())) << "another picture than the application's icon";
            EXPECT_EQ(icon->superview(), screen.topPanelView().get());
            const ui::Rect iconAt = inWindow(*icon), nameAt = inWindow(*name);
            EXPECT_NEAR(nameAt.minX() - iconAt.maxX(), 4, 1) << "the icon stands right before the name";
            EXPECT_NEAR(iconAt.midY(), nameAt.midY(), 2) << "on the name's line";
            EXPECT_NEAR(iconAt.width(), 16, 0.5);
        }

        // The title starts where the icon does, its text at its start.
        const ui::View* title = titleOf(screen);
        ASSERT_TRUE(title) << "no title under the name";
        const double textsStart = iconShows ? inWindow(*icon).minX() : inWindow(*name).minX();
        EXPECT_NEAR(inWindow(*title).minX(), textsStart, 1) << "the title starts where the bar's texts do";
        if (const auto* label = dynamic_cast<const ui::Label*>(title)) {
            EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Left) << label->text() << " is not at the start";
        } else if (const auto* button = dynamic_cast<const ui::Button*>(title)) {
            EXPECT_EQ(button->contentHorizontalAlignment(), ui::ContentHorizontalAlignment::Left)
                << button->currentTitle() << " is not at the start";
        }
    }
};

TEST_F(EveryScreensBar, EveryScreenOpenedByNameHasTheSameBar) {
    ASSERT_NO_FATAL_FAILURE(startHost(false));
    const std::string me = VelkoraServerClientAgent::instance().userId().value_or("");
    ASSERT_FALSE(me.empty());
    service::UserFields olga;
    olga.firstName = "Olga";
    const std::string other = svc.createUser(kApp, olga);
    const int64_t topic = svc.addTopic(kApp, "Say hello");
    const std::string picture = svc.baseUrl() + "/pictures/none.png";

    using foundation::Value;
    auto with = [](Value object1, Value object2 = Value()) {
        foundation::Dictionary d{{VelkoraScreenArguments::kObject1, std::move(object1)}};
        if (!object2.isNull()) d.set(VelkoraScreenArguments::kObject2, std::move(object2));
        return Value(std::move(d));
    };
    // What each screen is opened with; a screen registered later and missing here fails below.
    const std::map<std::string, Value> kArguments = {
        {"blog", Value()},
        {"blogTopic", with(Value(topic))},
        {"chat", with(Value(other))},
        {"editAbout", Value()},
        {"feed", Value()},
        {"feedback", Value()},
        {"findFriendsNetworks", Value()},
        {"fullScreenImage", with(Value(picture))},
        {"inbox", Value()},
        {"invite", Value()},
        {"leaderboard", with(Value(std::string()))},
        {"login", Value()},
        {"myprofile", Value()},
        {"profile", with(Value(other))},
        {"quiz", Value()},
        {"quizHome", Value()},
        {"quizStore", with(Value(int64_t(7)))},
        {"quizSuggestQuestion", with(Value(int64_t(7)))},
        {"radar", Value()},
        {"settings", Value()},
        {"signup", Value()},
        {"stickerStore", Value()},
        {"suggestedUsers", Value()},
        {"talkToUs", Value()},
        {"userPosts", with(Value(me))},
        {"userfollowers", with(Value(me))},
        {"userfollowing", with(Value(me))},
        {"webpage", Value(foundation::Dictionary{{"link", Value(svc.baseUrl() + "/terms")}, {"title", Value("Terms")}})},
    };

    // Opened by the host in a stack of the kit's own, with the kit's bar.
    auto container = std::make_shared<HostContainer>();
    const auto names = VelkoraScreenRegistry::instance().screenNames();
    ASSERT_GE(names.size(), 20u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto arguments = kArguments.find(name);
        ASSERT_NE(arguments, kArguments.end()) << "a screen this test does not open";
        auto made = VelkoraScreenRegistry::instance().makeScreen(name, arguments->second);
        auto screen = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(made);
        ASSERT_TRUE(screen) << "nothing made, or not a feature screen";
        if (screen->titleText().empty()) screen->setTitleText("A title");
        std::shared_ptr<ui::NavigationController> nav;
        std::shared_ptr<ui::Window> window;
        showFullScreen(screen, container, nav, window);
        settle();
        loop().advance(0.5);
        window->layoutIfNeeded();
        expectOneBar(*screen);
        window->setHidden(true);
        loop().advance(1);
    }
}

} // namespace
} // namespace velkora::testing
