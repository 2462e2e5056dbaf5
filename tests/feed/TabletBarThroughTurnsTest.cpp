// One user's posts on a tablet turned each way: the bar's title stands where the list's column starts its
// rows, whether the rows came before the turn, after it, or never (the reply failed, the user posted
// nothing and a notice says so). The lists that say why they are empty in words of their own do the same,
// and the bar's texts stay whole wherever they move to.
#include <map>

#include "FeedFixture.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/ui/Application.h"
#include "quiz/VelkoraLeaderboardViewController.h"
#include "platform/ui/Label.h"
#include "shell/VelkoraEmptyStateView.h"
#include "shell/VelkoraSidebarClasses.h"
#include "velkora/VelkoraHost.h"

using namespace velkora;
using namespace velkora::testing;

namespace {

class TabletBarThroughTurns : public FeedScreenTest {
protected:
    void TearDown() override {
        VelkoraDevice::setOrientation(VelkoraOrientation::Portrait);
        FeedScreenTest::TearDown();
    }
    // The host turns the device, and its stack with it.
    void turnTo(VelkoraOrientation o) {
        VelkoraDevice::setOrientation(o);
        nav_->view()->setTransform(ui::AffineTransform::rotation(rotationForStatusBarOrientation(static_cast<int>(o))));
        nav_->view()->setFrame(ui::Screen::main().bounds());
        ui::Application::instance().layoutWindows();
        loop().advance(1);
        ui::Application::instance().layoutWindows();
    }
    // In the screen's own points, as the person sees it however the stack is turned.
    static double titleStart(const VelkoraGeneralFeatureViewController& screen, const ui::Label* title = nullptr) {
        if (!title) title = screen.titleLabel().get();
        return title->convertRectToView(title->bounds(), screen.viewIfLoaded().get()).minX();
    }
    // Every text on the bar is as wide as its words: none is cut short by the move onto the column.
    static void expectBarTextsWhole(const VelkoraGeneralFeatureViewController& screen) {
        for (const auto& v : screen.topPanelView()->subviews())
            if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && !label->isHidden() && !label->text().empty()) {
                EXPECT_GE(label->bounds().width() + 0.5, std::ceil(label->intrinsicContentSize().width))
                    << "\"" << label->text() << "\" is cut to " << label->bounds().width() << " points";
            }
    }
    static bool showing(const ui::View* v) {
        for (; v; v = v->superview())
            if (v->isHidden() || v->alpha() < 0.01) return false;
        return true;
    }
    // Where the rows' texts and pictures start (lines across a whole row start nothing).
    static double rowsStart(const Screen& screen) {
        double start = 1e9;
        std::function<void(const ui::View&)> leaves = [&](const ui::View& v) {
            if (v.isHidden()) return;
            if (v.subviews().empty() && v.bounds().width() < 320)
                start = std::min(start, v.convertRectToView(v.bounds(), screen.viewIfLoaded().get()).minX());
            for (const auto& sub : v.subviews())
                leaves(*sub);
        };
        for (const auto& cell : screen.feedTable()->visibleCells())
            leaves(*cell);
        return start;
    }
    std::shared_ptr<Screen> postsOf(const std::string& id) {
        return openFeature("userPosts", foundation::Value(foundation::Dictionary{{"object1", foundation::Value(id)}}));
    }
    bool hasRows(const Screen& screen) {
        return waitAdvancing([&] { return screen.feedTable()->numberOfRowsInSection(0) > 0; }, 30);
    }
};

TEST_F(TabletBarThroughTurns, TheTitleStaysOnTheListsColumnWhateverTheListHolds) {
    becomeTablet();
    configure(false);
    startSignedIn();
    seedEveryKind();
    const std::string nobody = user("Ola", "Berg");
    const VelkoraOrientation turns[] = {VelkoraOrientation::LandscapeLeft, VelkoraOrientation::Portrait,
                                        VelkoraOrientation::LandscapeRight, VelkoraOrientation::Portrait};

    // Where a list of rows starts each way the tablet is held.
    std::map<VelkoraOrientation, double> column;
    {
        auto rows = postsOf(author);
        ASSERT_TRUE(rows && hasRows(*rows));
        settleScreen();
        for (auto o : turns) {
            turnTo(o);
            column[o] = rowsStart(*rows);
            EXPECT_NEAR(titleStart(*rows), column[o], 1) << static_cast<int>(o);
        }
    }
    ASSERT_GT(column[VelkoraOrientation::LandscapeLeft], column[VelkoraOrientation::Portrait] + 100)
        << "the column does not move with the turn";

    const struct {
        const char* name;
        std::string whose;
        std::optional<service::Fault> fault;
        bool notice; // an empty list says why
    } cases[] = {
        {"rows held until the tablet is on its side", author,
         service::Fault{"getOtherFeed2", service::Fault::Kind::Delay, "", 0, 600}, false},
        {"the reply failed", liker,
         service::Fault{"getOtherFeed2", service::Fault::Kind::ErrorCode, "INTERNAL_ERROR", 500, 0, -1}, true},
        {"nothing posted", nobody, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) svc.addFault(*c.fault);
        auto screen = postsOf(c.whose);
        ASSERT_TRUE(screen);
        const bool held = c.fault && c.fault->kind == service::Fault::Kind::Delay;
        if (!held) {
            ASSERT_TRUE(waitAdvancing([&] { return !screen->activityIndicatorView()->isAnimating(); }, 60));
            settleScreen();
        }
        for (auto o : turns) {
            SCOPED_TRACE(static_cast<int>(o));
            turnTo(o);
            if (held && o == turns[0]) {
                svc.releaseDelays();
                ASSERT_TRUE(hasRows(*screen));
                settleScreen();
            }
            if (c.notice) {
                EXPECT_TRUE(screen->emptyStateView() && screen->emptyStateView()->isShowingMessage());
            }
            // A list without rows starts its texts a little inside the rows' start; a notice in its
            // middle does not move the title off the column.
            EXPECT_NEAR(titleStart(*screen), column[o], 3);
            expectBarTextsWhole(*screen);
        }
        svc.clearFaults();
    }

    // Lists with nothing to show, each saying so in a label of its own in the list's place.
    const auto of = [](const std::string& id) {
        return foundation::Value(foundation::Dictionary{{"object1", foundation::Value(id)}});
    };
    using Notice = std::function<std::pair<const ui::Label*, const ui::Label*>(ui::ViewController&)>; // title, notice
    const struct {
        const char* name;
        std::string screen;
        foundation::Value arguments;
        Notice notice;
    } ownNotices[] = {
        {"nobody's followers", "userfollowers", of(nobody),
         [](ui::ViewController& s) {
             auto& list = dynamic_cast<VelkoraUserListViewController&>(s);
             return std::pair{list.nameTitleLabel().get(), list.noUsersLabel().get()};
         }},
        {"nobody followed", "userfollowing", of(nobody),
         [](ui::ViewController& s) {
             auto& list = dynamic_cast<VelkoraUserListViewController&>(s);
             return std::pair{list.nameTitleLabel().get(), list.noUsersLabel().get()};
         }},
        {"no chats", "inbox", {},
         [](ui::ViewController& s) {
             auto& inbox = dynamic_cast<VelkoraChatsHistoryViewController&>(s);
             return std::pair{inbox.titleLabel().get(), inbox.noMessagesLabel().get()};
         }},
        {"no scores today", "leaderboard", {},
         [](ui::ViewController& s) {
             auto& board = dynamic_cast<VelkoraLeaderboardViewController&>(s);
             return std::pair{board.titleLabel().get(), board.emptyLabel().get()};
         }},
    };
    for (const auto& c : ownNotices) {
        SCOPED_TRACE(c.name);
        auto made = VelkoraScreenRegistry::instance().makeScreen(c.screen, c.arguments);
        auto screen = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(made);
        ASSERT_TRUE(screen);
        show(made);
        ASSERT_TRUE(waitAdvancing(
            [&] {
                const ui::Label* notice = c.notice(*screen).second;
                return notice && showing(notice) && !notice->text().empty();
            },
            30))
            << "no notice says why the list is empty";
        settleScreen();
        for (auto o : turns) {
            SCOPED_TRACE(static_cast<int>(o));
            turnTo(o);
            const auto [title, notice] = c.notice(*screen);
            ASSERT_TRUE(title && notice);
            EXPECT_TRUE(showing(notice));
            EXPECT_NEAR(titleStart(*screen, title), column[o], 3);
            expectBarTextsWhole(*screen);
        }
    }
}

} // namespace
