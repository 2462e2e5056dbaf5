// The mail sheet and its outbox, the address book behind its prompt, and the photo picker.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "SocialFixture.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/Taps.h"

namespace velkora::testing {

namespace {

using services::Prompt;

// A picture of one colour, as PNG bytes.
std::string pngOf(const ui::Color& colour, int w = 60, int h = 40) {
    // Draws a bitmap of the given size filled with one colour, encodes it as PNG and copies the
    // bytes into a string, so tests can hand it to the device profile, compare its size, or decode
    // it again; the size defaults to 60 by 40.
    auto ctx = ui::GraphicsContext::bitmap({double(w), double(h)});
    ctx->setFillColor(colour);
    ctx->fillRect({0, 0, double(w), double(h)});
    auto bytes = ctx->makeImage()->pngData();
    return std::string(bytes.begin(), bytes.end());
}

// Keeps every result code the sheet reports, in order, so a test can check both which result came
// and that it came only once; the error argument is ignored.
struct MailRecorder : ui::MailComposeViewControllerDelegate {
    std::vector<int> results;
    void mailComposeControllerDidFinish(ui::MailComposeViewController&, int result,
                                        const foundation::ErrorPtr&) override {
        results.push_back(result);
    }
};

// Collects each picked original image in order and counts cancellations; the tests read
// picked.size() and cancelled to prove that a finished picker reports nothing further.
struct PickerRecorder : ui::ImagePickerControllerDelegate {
    std::vector<std::shared_ptr<ui::Image>> picked;
    int cancelled = 0;
    void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController&,
                                                            const foundation::Value& info) override {
        picked.push_back(info[ui::kImagePickerControllerOriginalImage].asObject<ui::Image>());
    }
    void imagePickerControllerDidCancel(ui::ImagePickerController&) override { ++cancelled; }
};

// Compares decoded pixels, not encoded bytes; the size check comes first so the loops never read
// past the smaller image.
bool samePixels(const ui::Image& a, const ui::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            if (a.pixelAt(x, y) != b.pixelAt(x, y)) return false;
    return true;
}

using MailContactsPhotosTest = SocialTest;

} // namespace

// The outbox is shared across the cases below and never cleared between them, so each case's
// expected counts are running totals, and the order of the cases matters.
TEST_F(MailContactsPhotosTest, MailNeedsAnAccountAndTheOutboxKeepsOnlyWhatWasSent) {
    services::Device::instance().update([](services::DeviceProfile& p) { p.mailAccount.reset(); });
    EXPECT_FALSE(ui::MailComposeViewController::canSendMail());
    EXPECT_EQ(ui::MailComposeViewController::create(), nullptr);
    services::Device::instance().update(
        [](services::DeviceProfile& p) { p.mailAccount = "dana@mail.velkora.example"; });

    struct Case {
        const char* what;
        std::function<void(ui::MailComposeViewController&)> act;
        int result;
        // Totals in the outbox after this case has run: cancel leaves 0 and 0, save brings drafts
        // to 1, send brings sent to 1 while the earlier draft stays.
        size_t sent, drafts;
    } cases[] = {
        {"cancel", [](ui::MailComposeViewController& m) { m.tapCancel(); }, ui::MailComposeResultCancelled, 0, 0},
        {"save", [](ui::MailComposeViewController& m) { m.saveDraft(); }, ui::MailComposeResultSaved, 0, 1},
        {"send", [](ui::MailComposeViewController& m) { m.tapAction(); }, ui::MailComposeResultSent, 1, 1},
    };
    for (const Case& c : cases) {
        auto mail = ui::MailComposeViewController::create();
        ASSERT_NE(mail, nullptr);
        auto recorder = std::make_shared<MailRecorder>();
        mail->setMailComposeDelegate(recorder);
        mail->setSubject("Join me on Velkora Demo");
        mail->setToRecipients({"friend@example.org"});
        mail->setMessageBody("<p>Come <b>play</b> &amp; chat</p>", true);
        mail->addAttachmentData(pngOf(ui::Color::black()), "image/png", "photo.png");
        // The HTML body is shown as text with its tags dropped and the entity decoded, so "<p>Come
        // <b>play</b> &amp; chat</p>" reads "Come play & chat" followed by a newline.
        EXPECT_EQ(mail->shownBody(), "Come play & chat\n");
        c.act(*mail);
        c.act(*mail); // a second tap after the sheet finished changes nothing
        EXPECT_EQ(recorder->results, std::vector<int>{c.result}) << c.what;
        EXPECT_EQ(services::MailOutbox::instance().sent().size(), c.sent) << c.what;
        EXPECT_EQ(services::MailOutbox::instance().drafts().size(), c.drafts) << c.what;
    }
    // Only the send case put anything in the sent list, so index 0 is that mail; at() fails loudly
    // if nothing was sent.
    auto sent = services::MailOutbox::instance().sent().at(0);
    EXPECT_EQ(sent.from, "dana@mail.velkora.example");
    EXPECT_EQ(sent.toRecipients, std::vector<std::string>{"friend@example.org"});
    EXPECT_TRUE(sent.isHTML);
    ASSERT_EQ(sent.attachments.size(), 1u);
    EXPECT_EQ(sent.attachments[0].fileName, "photo.png");

    // Without a recipient there is nothing to send; an account gone while the sheet was up fails (3).
    auto empty = ui::MailComposeViewController::create();
    // Loading the view builds the buttons, so the action button's state reflects that no recipient
    // was set.
    empty->view();
    EXPECT_FALSE(empty->actionButton()->isEnabled());
    auto late = ui::MailComposeViewController::create();
    auto recorder = std::make_shared<MailRecorder>();
    late->setMailComposeDelegate(recorder);
    late->setToRecipients({"friend@example.org"});
    // The account goes after the sheet was created but before Send, so the sheet reports a failure
    // and the sent total stays at the 1 left by the send case.
    services::Device::instance().update([](services::DeviceProfile& p) { p.mailAccount.reset(); });
    late->tapAction();
    EXPECT_EQ(recorder->results, std::vector<int>{ui::MailComposeResultFailed});
    EXPECT_EQ(services::MailOutbox::instance().sent().size(), 1u);
}

// A mail sheet presented for a screen that went while it showed (its delegate gone, or one that leaves the
// sheet up): the person's Cancel or Send still takes the sheet down, instead of leaving it over the screens
// with buttons that answer nobody.
TEST_F(MailContactsPhotosTest, ASheetWhoseAskerWentGoesOnItsAnswer) {
    services::Device::instance().update(
        [](services::DeviceProfile& p) { p.mailAccount = "dana@mail.velkora.example"; });
    auto window = ui::Window::createFullScreen();
    window->makeKeyAndVisible();
    auto nav = ui::NavigationController::create(std::make_shared<ui::ViewController>());
    window->setRootViewController(nav);
    auto& loop = foundation::RunLoop::main();
    struct Case {
        const char* what;
        // True keeps the recorder alive as a delegate that records the result but does nothing to
        // dismiss the sheet; false drops the test's only reference to it before the tap.
        bool delegateStays;
        bool send;
    } cases[] = {{"Cancel, the delegate gone", false, false},
                 {"Send, the delegate gone", false, true},
                 {"Cancel, a delegate that leaves it up", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mail = ui::MailComposeViewController::create();
        ASSERT_NE(mail, nullptr);
        auto recorder = std::make_shared<MailRecorder>();
        mail->setMailComposeDelegate(recorder);
        mail->setToRecipients({"friend@example.org"});
        // Presented without animation; the one-second advance lets the presentation settle before
        // the tap, and the one after the tap lets the dismissal settle before the checks.
        ASSERT_TRUE(nav->topViewController()->presentViewController(mail, false));
        loop.advance(1);
        if (!c.delegateStays) recorder.reset();
        ASSERT_NO_FATAL_FAILURE(tapView(c.send ? *mail->actionButton() : *mail->cancelButton()));
        loop.advance(1);
        EXPECT_FALSE(mail->presentingViewController()) << "the sheet stays up";
        EXPECT_FALSE(nav->presentedViewController());
        EXPECT_FALSE(mail->view()->window());
    }
    // Hides the window so it does not stay key and visible for later tests.
    window->setHidden(true);
}

TEST_F(MailContactsPhotosTest, ABackgroundReaderWaitsForThePromptThenReadsTheContacts) {
    std::string photo = pngOf(ui::Color::fromHex("#D9453B"));
    services::Device::instance().update([&](services::DeviceProfile& p) {
        // Covers two addresses, an empty name with a whitespace-only address, a person with no
        // addresses, and a padded name with a photo; the expected lines show that names and
        // addresses are passed through untrimmed.
        p.contacts = {{"Ana", "Lima", {"ana@example.org", "ana.work@example.org"}, ""},
                      {"", "", {"   "}, ""},
                      {"Bo", "", {}, ""},
                      {" Cy ", "Moss", {"cy@example.org"}, photo}};
    });
    struct Read {
        bool granted = false;
        std::vector<std::string> lines;
    };
    // Reads as the kit's contacts reader does: waits on its own thread for the answer, then reads.
    auto readContacts = [] {
        Read read;
        auto book = services::AddressBook::createWithOptions();
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<bool> granted;
        // The answer is stored under the mutex and the wait uses a predicate, so the read works
        // whether the completion runs before or after the wait begins.
        book->requestAccessWithCompletion([&](bool g, const foundation::ErrorPtr&) {
            std::lock_guard lock(mutex);
            granted = g;
            answered.notify_all();
        });
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return granted.has_value(); });
        read.granted = *granted;
        auto people = book->copyArrayOfAllPeople();
        EXPECT_EQ(book->personCount(), static_cast<long>(people.size()));
        for (const auto& person : people) {
            auto emails =
                person->copyValue(services::kABPersonEmailProperty).asObject<services::AddressBookMultiValue>();
            // Each line reads first name or "-" when it has no text, address count or -1 when
            // there is no multi-value, first address, and photo byte count or 0; an empty first
            // name gives "-".
            std::string line = person->copyValue(services::kABPersonFirstNameProperty).toText().value_or("-") + "|" +
                               std::to_string(emails ? emails->count() : -1) + "|" +
                               (emails ? emails->copyValueAtIndex(0) : "") + "|" +
                               (person->hasImageData() ? std::to_string(person->copyImageData().size()) : "0");
            read.lines.push_back(line);
        }
        return read;
    };

    std::optional<Read> first;
    // The reader blocks until the prompt is answered, so it runs on its own thread while this
    // thread waits for the alert, checks the read has not finished yet, and then answers it.
    std::thread reader([&] { first = readContacts(); });
    ASSERT_TRUE(waitFor([] { return services::Device::instance().promptAlert(Prompt::Contacts) != nullptr; }));
    EXPECT_FALSE(first.has_value());
    services::Device::instance().answerPrompt(Prompt::Contacts, true);
    reader.join();
    ASSERT_TRUE(first->granted);
    EXPECT_EQ(first->lines, (std::vector<std::string>{"Ana|2|ana@example.org|0", "-|1|   |0", "Bo|0||0",
                                                      " Cy |1|cy@example.org|" + std::to_string(photo.size())}));

    // A refusal is remembered: the next reader hears it at once, without a prompt, and reads nothing.
    services::Device::instance().resetForTests();
    services::Device::instance().update([](services::DeviceProfile& p) { p.contacts = {{"Ana", "", {"a@b.c"}, ""}}; });
    std::thread refused([&] { first = readContacts(); });
    ASSERT_TRUE(waitFor([] { return services::Device::instance().promptAlert(Prompt::Contacts) != nullptr; }));
    services::Device::instance().answerPrompt(Prompt::Contacts, false);
    refused.join();
    EXPECT_FALSE(first->granted);
    EXPECT_TRUE(first->lines.empty());
    // Runs on the test thread: with the refusal remembered, the completion must come without a
    // prompt, or this wait would never end.
    Read again = readContacts();
    EXPECT_FALSE(again.granted);
    EXPECT_FALSE(services::Device::instance().isPromptWaiting(Prompt::Contacts));
    EXPECT_EQ(services::AddressBook::authorizationStatus(), 2);
}

TEST_F(MailContactsPhotosTest, ThePickerHandsOverTheAlbumsPictureOrTheShotAndSavingAsks) {
    std::vector<std::string> album = {pngOf(ui::Color::fromHex("#1E6FD9")),
                                      pngOf(ui::Color::fromHex("#34C759"), 30, 50)};
    services::Device::instance().update([&](services::DeviceProfile& p) {
        p.album = {{"blue.png", album[0]}, {"green.png", album[1]}};
    });
    auto recorder = std::make_shared<PickerRecorder>();

    auto picker = ui::ImagePickerController::create();
    picker->setDelegate(recorder);
    picker->setSourceType(ui::ImagePickerControllerSourceTypeSavedPhotosAlbum);
    // The album holds two photos, so index 2 is refused, and shooting is refused while the source
    // is the album.
    EXPECT_FALSE(picker->pickPhotoAtIndex(2));
    EXPECT_FALSE(picker->shoot());
    // Index 1 is the 30 by 50 green picture, checked against a fresh decode of the same bytes.
    ASSERT_TRUE(picker->pickPhotoAtIndex(1));
    ASSERT_EQ(recorder->picked.size(), 1u);
    EXPECT_TRUE(samePixels(*recorder->picked[0], *ui::Image::fromData(std::string_view(album[1]))));
    EXPECT_FALSE(picker->pickPhotoAtIndex(0)) << "a finished picker picks nothing more";

    auto camera = ui::ImagePickerController::create();
    camera->setDelegate(recorder);
    camera->setSourceType(ui::ImagePickerControllerSourceTypeCamera);
    std::string shot = pngOf(ui::Color::fromHex("#FF9500"), 64, 48);
    // Queues the bytes the next shot returns; the 64-pixel width shows that this shot is the one
    // handed over.
    services::Device::instance().setNextCameraShot(shot);
    ASSERT_TRUE(camera->shoot());
    ASSERT_EQ(recorder->picked.size(), 2u);
    EXPECT_EQ(recorder->picked[1]->pixelWidth(), 64);

    // Saving the shot asks the photos prompt; once allowed the album holds it.
    std::vector<foundation::ErrorPtr> saved;
    // Saving is asynchronous: it raises the Photos prompt, and the callback runs only after the
    // answer; a null error means the save succeeded, and the shot is appended as the album's third
    // entry.
    ui::imageWriteToSavedPhotosAlbum(recorder->picked[1], [&](const foundation::ErrorPtr& e) { saved.push_back(e); });
    ASSERT_TRUE(waitFor([] { return services::Device::instance().promptAlert(Prompt::Photos) != nullptr; }));
    services::Device::instance().answerPrompt(Prompt::Photos, true);
    ASSERT_TRUE(waitFor([&] { return !saved.empty(); }));
    EXPECT_EQ(saved[0], nullptr);
    auto after = services::Device::instance().album();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(samePixels(*ui::Image::fromData(std::string_view(after[2].data)), *recorder->picked[1]));

    auto cancelled = ui::ImagePickerController::create();
    cancelled->setDelegate(recorder);
    // Only the first cancel reaches the delegate; nothing is added to the picked images.
    cancelled->cancel();
    cancelled->cancel();
    EXPECT_EQ(recorder->cancelled, 1);
    EXPECT_EQ(recorder->picked.size(), 2u);

    services::Device::instance().update([](services::DeviceProfile& p) { p.cameraAvailable = false; });
    EXPECT_FALSE(ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerControllerSourceTypeCamera));
    auto noCamera = ui::ImagePickerController::create();
    // With no camera, the request for the camera source is ignored and the picker stays on the
    // photo library.
    noCamera->setSourceType(ui::ImagePickerControllerSourceTypeCamera);
    EXPECT_EQ(noCamera->sourceType(), ui::ImagePickerControllerSourceTypePhotoLibrary);
}

} // namespace velkora::testing
