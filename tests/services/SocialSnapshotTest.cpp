// What the composers and the picker look like: the mail form, the tweet sheet, the feed dialog and the
// album, each against its reference picture.
#include <functional>

#include "shell/WidgetSnapshot.h"
#include "SocialFixture.h"
#include "platform/services/SocialRequest.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"
#include "support/StandInPhoto.h"
#include "support/TextContrast.h"

namespace velkora::testing {

namespace {

using SocialSnapshotTest = SocialTest;

// The screen against its reference, its texts readable on what is behind them.
void expectScreenMatches(ui::ViewController& controller, const std::string& name) {
    auto picture = ui::Snapshot::imageOfView(*controller.view(), 1.0);
    expectTextsReadable(*controller.view(), *picture, name);
    expectMatchesReference(picture, name);
}

} // namespace

TEST_F(SocialSnapshotTest, MailForm) {
    auto mail = ui::MailComposeViewController::create();
    mail->setSubject("Join me on Velkora Demo");
    mail->setToRecipients({"ana@example.org", "cy@example.org"});
    mail->setMessageBody("I'm playing Velkora Demo: chat, quizzes and friends.<br>Come and join me!", true);
    mail->addAttachmentData("bytes", "image/png", "invite.png");
    expectScreenMatches(*mail, "mail_form");
}

TEST_F(SocialSnapshotTest, TweetSheet) {
    auto sheet = ui::ComposeViewController::composeViewControllerForServiceType(services::kServiceTypeTwitter);
    ASSERT_TRUE(sheet->setInitialText("@mira_okafor I'm playing Velkora Demo, come and join me"));
    ASSERT_TRUE(sheet->addURL("https://demo.velkora.example/join"));
    sheet->view();
    // The address stands whole on its own line, and the count says what it counts.
    EXPECT_EQ(sheet->shownBody(),
              "@mira_okafor I'm playing Velkora Demo, come and join me\nhttps://demo.velkora.example/join");
    EXPECT_EQ(sheet->shownFootnote(), "51 characters left");
    expectScreenMatches(*sheet, "tweet_sheet");
}

TEST_F(SocialSnapshotTest, FeedDialog) {
    // Signed in to the network, whose graph names the friend the post goes to.
    services::facebook::Session::setDefaultAppID("100000000000001");
    ui::Application::instance().setOpenURLHandler([](const std::string& url, const std::string&) {
        return services::facebook::Session::activeSession()->handleOpenURL(url);
    });
    std::optional<int> state;
    services::facebook::Session::openActiveSessionWithReadPermissions(
        {"user_location"}, true, [&](services::facebook::Session&, int s, const foundation::ErrorPtr&) { state = s; });
    ASSERT_TRUE(waitFor([] { return services::Device::instance().isPromptWaiting(services::Prompt::FacebookLogin); }));
    services::Device::instance().answerPrompt(services::Prompt::FacebookLogin, true);
    ASSERT_TRUE(waitFor([&] { return state.has_value(); }));
    ASSERT_EQ(state, services::facebook::SessionStateOpen);

    services::facebook::WebDialogs::presentFeedDialogModallyWithSession(
        nullptr,
        {{"to", "100009000000014"},
         {"name", "Join me on Velkora Demo"},
         {"link", "https://demo.velkora.example/join"},
         {"description", "Chat, play quizzes and follow friends inside Velkora Demo."},
         {"picture", service().baseUrl() + "/adnet/art/invite.inter.png"}},
        nullptr);
    auto dialog = services::facebook::FeedDialogViewController::current();
    ASSERT_NE(dialog, nullptr);
    // The friend by name, and the picture itself rather than its address.
    ASSERT_TRUE(waitFor([&] { return dialog->pictureView() && !dialog->pictureView()->isHidden(); }));
    ASSERT_TRUE(waitFor([&] { return foundation::UrlConnection::activeCount() == 0; }));
    std::vector<std::string> shown;
    std::vector<const ui::View*> pending{dialog->view().get()};
    while (!pending.empty()) {
        const ui::View* v = pending.back();
        pending.pop_back();
        if (auto* label = dynamic_cast<const ui::Label*>(v)) shown.push_back(label->text());
        for (const auto& sub : v->subviews())
            pending.push_back(sub.get());
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Priya Shah"), shown.end());
    for (const auto& text : shown)
        EXPECT_EQ(text.find("100009000000014"), std::string::npos) << text;
    expectScreenMatches(*dialog, "feed_dialog");
    dialog->close();
}

// Shown over the whole screen, each sheet keeps the status bar's band clear of its title and buttons, as
// every presented screen does: its bar starts under the band, and the bar's colour runs up under it.
TEST_F(SocialSnapshotTest, EachSheetsBarStartsUnderTheStatusBar) {
    auto cancelOf = [](const ui::View& root) {
        std::vector<const ui::View*> pending{&root};
        while (!pending.empty()) {
            const ui::View* v = pending.back();
            pending.pop_back();
            if (auto* b = dynamic_cast<const ui::Button*>(v); b && b->currentTitle() == "Cancel") return b;
            for (const auto& sub : v->subviews())
                pending.push_back(sub.get());
        }
        return static_cast<const ui::Button*>(nullptr);
    };
    const struct {
        const char* what;
        std::function<std::shared_ptr<ui::ViewController>()> make;
    } cases[] = {
        {"mail form", [] { return std::shared_ptr<ui::ViewController>(ui::MailComposeViewController::create()); }},
        {"tweet sheet",
         [] {
             return std::shared_ptr<ui::ViewController>(
                 ui::ComposeViewController::composeViewControllerForServiceType(services::kServiceTypeTwitter));
         }},
        {"album",
         [] {
             auto picker = ui::ImagePickerController::create();
             picker->setSourceType(ui::ImagePickerControllerSourceTypeSavedPhotosAlbum);
             return std::shared_ptr<ui::ViewController>(picker);
         }},
        {"camera",
         [] {
             auto picker = ui::ImagePickerController::create();
             picker->setSourceType(ui::ImagePickerControllerSourceTypeCamera);
             return std::shared_ptr<ui::ViewController>(picker);
         }},
    };
    const ui::Rect status = ui::Application::instance().statusBarFrame();
    ASSERT_GT(status.height(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sheet = c.make();
        ASSERT_TRUE(sheet);
        auto window = ui::Window::create(ui::Screen::main().bounds());
        window->setRootViewController(sheet);
        window->makeKeyAndVisible();
        ui::Application::instance().layoutWindows();
        const ui::Button* cancel = cancelOf(*sheet->view());
        ASSERT_TRUE(cancel);
        const ui::Rect button = cancel->convertRectToView(cancel->bounds(), nullptr);
        EXPECT_GE(button.minY(), status.maxY()) << "Cancel lies under the status bar";
        // A finger on Cancel reaches it.
        const ui::Point middle{button.midX(), button.midY()};
        EXPECT_EQ(window->hitTest(middle), cancel);
        // The band above the bar wears the bar's colour, not the page's.
        auto picture = ui::Snapshot::imageOfView(*sheet->view(), 1.0);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelAt(2, int(status.midY())), picture->pixelAt(2, int(button.minY()) + 2));
        window->setHidden(true);
    }
}

TEST_F(SocialSnapshotTest, Album) {
    // Wide photos of six evenings with the sun in the middle: the square crop keeps it round and whole.
    struct Sky {
        const char* sky;
        const char* hill;
    } skies[] = {{"#7FB2E5", "#4F7F4A"}, {"#F4B183", "#8C5A3C"}, {"#9D8CD1", "#4E4470"},
                 {"#8CD3CB", "#3E7F6A"}, {"#E79A8F", "#7A4440"}, {"#A9D18E", "#5C7A3A"}};
    std::vector<services::AlbumPhoto> album;
    for (size_t i = 0; i < 6; ++i) {
        auto png = standInPhoto(120, 80, skies[i].sky, skies[i].hill)->pngData();
        album.push_back({"photo-" + std::to_string(i) + ".png", std::string(png.begin(), png.end())});
    }
    services::Device::instance().update([&](services::DeviceProfile& p) { p.album = album; });
    auto picker = ui::ImagePickerController::create();
    picker->setSourceType(ui::ImagePickerControllerSourceTypeSavedPhotosAlbum);
    expectScreenMatches(*picker, "album");
}

} // namespace velkora::testing
