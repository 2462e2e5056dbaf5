// One user's posts on a tablet turned each way: the bar's title stands where the list's column starts its
// rows, whether the rows came before the turn, after it, or never (the reply failed, the user posted
// nothing and a notice says so).
#include <map>

#include "FeedFixture.h"
#include "platform/ui/Application.h"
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
    static double titleStart(const Screen& screen) {
        const auto& title = *screen.titleLabel();
        return title.convertRectToView(title.bounds(), screen.viewIfLoaded().get()).minX();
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
        }
        svc.clearFaults();
    }
}

} // namespace
