// A person's photo that is not square shows its centred square wherever the kit shows a person: cropped to
// fill its frame, never squeezed into it. The host opens each place with its public calls; the photos come
// from velkora-service over loopback HTTPS.
#include <gtest/gtest.h>

#include <functional>

#include "JourneyFixture.h"
#include "conversations/VelkoraChatOneViewController.h"
#include "conversations/VelkoraChatsHistoryViewController.h"
#include "conversations/VelkoraFeedbackViewController.h"
#include "people/VelkoraPanelProfileView.h"
#include "people/VelkoraUserListViewController.h"
#include "people/VelkoraUserProfileViewController.h"
#include "people/VelkoraUserSettingsViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraMessageNotificationView.h"
#include "shell/VelkoraUserListCell.h"

namespace velkora::testing {
namespace {

class PersonPhotos : public JourneyTest {
protected:
    // A photo three times as wide as tall: red, green and blue thirds; its centred square is the green one.
    std::string addWidePhoto(const std::string& path) {
        // The bitmap is 240 by 80, so each 80-wide third is itself a square and the photo's
        // centred 80 by 80 square is exactly the middle third.
        auto g = ui::GraphicsContext::bitmap({240, 80}, 1.0, true);
        const ui::Color thirds[] = {ui::Color::fromHex("#E02020"), ui::Color::fromHex("#20C020"),
                                    ui::Color::fromHex("#2040E0")};
        for (int i = 0; i < 3; ++i) {
            g->setFillColor(thirds[i]);
            // Third i spans x from 80*i to 80*i + 80: red 0 to 80, green 80 to 160, blue 160 to
            // 240.
            g->fillRect({80.0 * i, 0, 80, 80});
        }
        const auto png = g->makeImage()->pngData();
        // The PNG bytes go to the service as a string, and the returned value is what callers
        // store as a person's photoUrl.
        return svc.addPicture(path, std::string(png.begin(), png.end()), "image/png");
    }
    // The photo as drawn shows the green middle at its centre and a few points in from each edge: a squeezed
    // photo shows the red third at its left and the blue one at its right.
    static void expectCentredSquare(VelkoraLazyImageView& photo) {
        // The view is drawn at scale 2, so a point (x, y) in its bounds is read at pixel (2x, 2y)
        // below.
        auto drawn = ui::Snapshot::imageOfView(photo, 2.0);
        ASSERT_TRUE(drawn);
        const ui::Rect b = photo.bounds();
        // The side probes sit 3 points in from each edge, so the view must be wide enough for them
        // to lie inside it and apart from the centre.
        ASSERT_GE(b.width(), 12);
        // Five probes: left, centre and right along the middle row, and top and bottom along the
        // middle column. Cropped to fill a square frame, only the green third shows, so all five
        // are green. Squeezed, the left probe falls in red and the right in blue.
        for (const ui::Point p : {ui::Point{b.minX() + 3, b.midY()}, ui::Point{b.midX(), b.midY()},
                                  ui::Point{b.maxX() - 3, b.midY()}, ui::Point{b.midX(), b.minY() + 3},
                                  ui::Point{b.midX(), b.maxY() - 3}}) {
            const uint32_t px = drawn->pixelAt(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
            // The pixel is read with red in bits 16 to 23, green in 8 to 15 and blue in the low
            // byte; the top byte is ignored.
            const uint32_t red = (px >> 16) & 255, green = (px >> 8) & 255, blue = px & 255;
            // Green must beat each other channel by more than 80. The green third gives 32, 192,
            // 32, and 192 exceeds 112; the red third gives 224, 32, 32 and fails.
            EXPECT_TRUE(green > red + 80 && green > blue + 80)
                << "not the photo's middle at " << p.x << "," << p.y << " of a " << b.width() << " x " << b.height()
                << " photo: " << red << "," << green << "," << blue;
        }
    }
    template <class T>
    std::shared_ptr<T> top() {
        // A top controller of another class yields null, so a photo getter returns null and the
        // polling loop below simply tries again.
        return std::dynamic_pointer_cast<T>(hostNav().topViewController());
    }
    // The first row of the kind, in whichever section it stands.
    template <class Cell>
    static std::shared_ptr<Cell> firstRow(ui::TableView& table) {
        // Laying out first lets cellForRowAtIndexPath return cells for the visible rows. Sections
        // are scanned in order, then rows, and null comes back when no row is of type Cell.
        table.layoutIfNeeded();
        for (int s = 0; s < table.numberOfSections(); ++s)
            for (int r = 0; r < table.numberOfRowsInSection(s); ++r)
                if (auto cell =
                        std::dynamic_pointer_cast<Cell>(table.cellForRowAtIndexPath(ui::IndexPath::of(r, s))))
                    return cell;
        return nullptr;
    }
};

TEST_F(PersonPhotos, AWidePhotoShowsItsCentredSquareWhereverAPersonIsShown) {
    serve(configuration({{"feed", "Activity"}, {"inbox", "Inbox"}, {"feedback", "Feedback"}},
                        {{"emailSignUpEnabled", true}, {"actionOnIncomingMessage", 1}}));
    auto me = named("Amelie", "Roux", "Lisbon");
    me.email = "amelie@example.com";
    me.photoUrl = addWidePhoto("users/amelie.png");
    ASSERT_NO_FATAL_FAILURE(startAs(me));
    makeHostWindow();
    ASSERT_NO_FATAL_FAILURE(addSidebar());
    auto dana = named("Dana", "Whitfield", "Porto");
    dana.photoUrl = addWidePhoto("users/dana.png");
    const std::string danaId = svc.createUser(kApp, dana);
    // Dana follows me and writes to me, so she appears both in my followers list and in an inbox
    // row.
    svc.follow(kApp, danaId, myId());
    svc.sendMessage(kApp, danaId, myId(), "Hello from Porto");

    // Each place has a name for the trace, an action that brings it on show, and a getter that
    // returns null until its photo view exists.
    struct Place {
        const char* what;
        std::function<void()> open;
        std::function<std::shared_ptr<VelkoraLazyImageView>()> photo;
    } places[] = {
        {"the chat with a user", [&] { Velkora::openChatWithUser(danaId, publicNav(), true); },
         [&]() -> std::shared_ptr<VelkoraLazyImageView> {
             auto chat = top<VelkoraChatOneViewController>();
             return chat ? chat->otherUserImageView() : nullptr;
         }},
        {"the inbox row", [&] { Velkora::openInboxWithNavigationController(publicNav(), true); },
         [&]() -> std::shared_ptr<VelkoraLazyImageView> {
             auto inbox = top<VelkoraChatsHistoryViewController>();
             auto row = inbox && inbox->chatsTable() ? firstRow<VelkoraChatsHistoryTableCell>(*inbox->chatsTable())
                                                     : nullptr;
             return row ? row->userImageView() : nullptr;
         }},
        {"a followers row", [&] { Velkora::openMyFollowersWithNavigationController(publicNav(), true); },
         [&]() -> std::shared_ptr<VelkoraLazyImageView> {
             auto list = top<VelkoraUserListViewController>();
             auto row = list && list->usersTable() ? firstRow<VelkoraUserListCell>(*list->usersTable()) : nullptr;
             return row ? row->userPhotoImage() : nullptr;
         }},
        {"the settings",
         [&] {
             Velkora::openMyProfileWithNavigationController(publicNav(), true);
             letItCome();
             auto profile = top<VelkoraUserProfileViewController>();
             // An ASSERT inside this lambda only returns from the lambda, which is why the loop
             // wraps open() in ASSERT_NO_FATAL_FAILURE.
             ASSERT_TRUE(profile && profile->profileView() && profile->profileView()->settingsButton());
             ASSERT_NO_FATAL_FAILURE(tapAndSettle(*profile->profileView()->settingsButton()));
         },
         [&]() -> std::shared_ptr<VelkoraLazyImageView> {
             auto settings = top<VelkoraUserSettingsViewController>();
             return settings ? settings->userImageView() : nullptr;
         }},
        {"the new-message banner", [&] { svc.sendMessage(kApp, danaId, myId(), "Still there?"); },
         [&]() -> std::shared_ptr<VelkoraLazyImageView> {
             auto shown = banners();
             return shown.empty() ? nullptr : shown.back()->userImageView();
         }},
        {"talk to us", [&] { Velkora::openTalkToUsWithNavigationController(publicNav(), true); },
         [&]() -> std::shared_ptr<VelkoraLazyImageView> {
             auto talk = top<VelkoraFeedbackTalkToUsViewController>();
             return talk ? talk->userPhoto() : nullptr;
         }},
    };
    // All places share one session and run in order, each starting from the host's root screen.
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        ASSERT_NO_FATAL_FAILURE(place.open());
        std::shared_ptr<VelkoraLazyImageView> photo;
        bool loaded = false;
        // The photo view is fetched again on each pass, because a getter returns null until its
        // place is on show. At most 60 passes are made.
        for (int i = 0; i < 60 && !loaded; ++i) {
            letItCome();
            photo = place.photo();
            // The wide photo itself, not the square placeholder shown until it comes.
            const auto shown = photo ? photo->image() : nullptr;
            // A photo counts as loaded only when it is at least twice as wide as tall: the served
            // photo is 240 by 80, a ratio of 3, while the square placeholder has a ratio of 1.
            loaded = shown && shown->size().width >= 2 * shown->size().height;
        }
        ASSERT_TRUE(photo) << "no photo shown; on top: " << hostNav().topViewController()->className();
        ASSERT_TRUE(loaded) << "the photo never came";
        expectCentredSquare(*photo);
        // Popping without animation puts the host back at its root before the next place opens.
        hostNav().popToRootViewController(false);
        letItCome();
    }
}

} // namespace
} // namespace velkora::testing
