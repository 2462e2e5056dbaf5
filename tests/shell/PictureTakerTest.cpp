// The picture taker on a phone and a tablet: the sheet of sources, the camera and the album through the
// device's picker, the album entry a camera shot adds, and the ways of giving up that tell no one.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "WidgetSnapshot.h"
#include "platform/foundation/Log.h"
#include "platform/services/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/VelkoraPictureTaker.h"
#include "support/Toasts.h"

namespace velkora::testing {
namespace {

// Records every image the taker hands over and answers true for each one. The tests compare the
// count and the first image's pixel width against the album pictures and the camera shot.
struct Taken : VelkoraPictureTakerDelegate {
    std::vector<std::shared_ptr<ui::Image>> pictures;
    bool pictureTaken(const std::shared_ptr<ui::Image>& image) override {
        pictures.push_back(image);
        return true;
    }
};

// Fills a bitmap of width by height at scale 1.0 with one colour and returns its PNG bytes as a
// string. The tests read the width back through pixelWidth, so a 64 by 48 shot later reads as 64.
std::string pngOf(ui::Color color, double width, double height) {
    auto context = ui::GraphicsContext::bitmap({width, height}, 1.0, true);
    context->setFillColor(color);
    context->fillRect({0, 0, width, height});
    auto bytes = context->makeImage()->pngData();
    return std::string(bytes.begin(), bytes.end());
}

class PictureTakerTest : public WidgetFixture {
protected:
    // The device is reset first, so no profile left by an earlier test leaks in. It then gets a
    // camera, granted photo access and two pictures: index 0 is 40 by 30 and index 1 is 30 by 50.
    // An album pick of index 1 therefore reads as width 30, and an album size of 2 is the baseline
    // that only a camera shot raises to 3.
    void SetUp() override {
        WidgetFixture::SetUp();
        services::Device::instance().resetForTests();
        services::Device::instance().update([](services::DeviceProfile& p) {
            p.cameraAvailable = true;
            p.privacyAnswers[services::Prompt::Photos] = true;
            p.album = {{"lake.png", pngOf(ui::Color::fromHex("#1E6FD9"), 40, 30)},
                       {"grass.png", pngOf(ui::Color::fromHex("#34C759"), 30, 50)}};
        });
        // The delegate and the taker are made fresh for each test, before any controller or window
        // exists.
        taken = std::make_shared<Taken>();
        taker = VelkoraPictureTaker::create();
    }
    // The taker is released first, so it holds no picker or popover when the window goes. The
    // device's idiom and screen bounds are global, and the tablet test changes them, so they are
    // put back to a 320 by 568 phone here.
    void TearDown() override {
        taker.reset();
        if (window) window->setHidden(true);
        window.reset();
        controller.reset();
        services::Device::instance().resetForTests();
        ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Phone);
        ui::Screen::main().setBounds({0, 0, 320, 568});
        WidgetFixture::TearDown();
    }

    // The client's screen, shown full-screen.
    void showClientScreen() {
        // The window takes the main screen's current bounds, so a test that changes the bounds
        // must do so before calling this.
        controller = ui::ViewController::create();
        window = ui::Window::create(ui::Screen::main().bounds());
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        auto view = controller->view();
        view->setBackgroundColor(ui::Color::whiteColor());
        auto label = ui::Label::create({20, 80, view->bounds().width() - 40, 30});
        label->setText("Your picture");
        label->setTextAlignment(ui::TextAlignment::Center);
        view->addSubview(label);
        // Laying out the windows gives the views their final frames before any snapshot, hit test
        // or rectangle conversion.
        ui::Application::instance().layoutWindows();
    }
    // Passing a view as the third argument chooses the start that shows the sheet of sources.
    // Passing an int source type instead opens the picker straight away, as the later tests do.
    bool startWithSheet() {
        return taker->startCameraControllerFromViewController(controller, taken, controller->view().get());
    }
    // The tests rely on one second of loop time being enough for any present or dismiss transition
    // to finish.
    void settleTransitions() { loop().advance(1); }
    // Counts the device's own album, not what the picker shows.
    size_t albumSize() const { return services::Device::instance().album().size(); }

    std::shared_ptr<Taken> taken;
    std::shared_ptr<VelkoraPictureTaker> taker;
    std::shared_ptr<ui::ViewController> controller;
    std::shared_ptr<ui::Window> window;
};

TEST_F(PictureTakerTest, WithoutAControllerOrADelegateNothingStarts) {
    showClientScreen();
    struct Case {
        bool controller, delegate, sheet;
    };
    // Every combination lacks a controller or a delegate, so each must be refused. The trace
    // prints the three flags as digits: the first case reads "011", meaning no controller, a
    // delegate, and the sheet start.
    for (Case c : {Case{false, true, true}, Case{true, false, true}, Case{false, false, true}, Case{false, true, false},
                   Case{true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.controller) + std::to_string(c.delegate) + std::to_string(c.sheet));
        // A fresh taker per case keeps one refusal from depending on state left by another.
        auto fresh = VelkoraPictureTaker::create();
        std::shared_ptr<ui::ViewController> who = c.controller ? controller : nullptr;
        std::shared_ptr<VelkoraPictureTakerDelegate> to = c.delegate ? taken : nullptr;
        // The sheet case still passes the real view, so the refusal can only come from the missing
        // controller or delegate.
        bool started = c.sheet ? fresh->startCameraControllerFromViewController(who, to, controller->view().get())
                               : fresh->startCameraControllerFromViewController(
                                     who, to, int(ui::ImagePickerControllerSourceTypeSavedPhotosAlbum));
        EXPECT_FALSE(started);
        EXPECT_FALSE(fresh->actionSheet());
        EXPECT_FALSE(fresh->picker());
        EXPECT_FALSE(controller->presentedViewController());
    }
}

TEST_F(PictureTakerTest, TheSheetOffersBothSourcesAndItsCancelShowsNothing) {
    showClientScreen();
    ASSERT_TRUE(startWithSheet());
    auto sheet = taker->actionSheet();
    ASSERT_TRUE(sheet);
    // The sheet is already visible when the start returns, before any transition settles.
    EXPECT_TRUE(sheet->isVisible()) << "shown before the start answers";
    EXPECT_EQ(sheet->title(), "");
    // Index 0 is the camera and index 1 the album; the source test taps these same indices.
    ASSERT_EQ(sheet->numberOfButtons(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Camera");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Saved Photos Album");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Cancel");
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    settleTransitions();
    expectMatchesReference(ui::Snapshot::imageOfScreen(), "picture_taker_sheet");

    // Tapping the cancel index must open no picker, present nothing and send nothing to the
    // delegate.
    sheet->tapButtonAtIndex(2);
    settleTransitions();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(taker->picker());
    EXPECT_FALSE(controller->presentedViewController());
    EXPECT_TRUE(taken->pictures.empty());
}

// The sheet's source, what the person does in the picker, and what the album holds afterwards.
struct SourceCase {
    // Used as the generated test's name suffix.
    const char* name;
    int button;
    int source;
    // The camera case expects 3, its shot added to the two pictures; the album case expects 2.
    size_t albumAfter;
};

class PictureTakerSourceTest : public PictureTakerTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(PictureTakerSourceTest, APictureReachesTheDelegateAndOnlyACameraShotTheAlbum) {
    const SourceCase& c = GetParam();
    showClientScreen();
    // Set before the start, so a shoot returns this 64 by 48 image. Its width tells it apart from
    // the album pick's 30.
    services::Device::instance().setNextCameraShot(pngOf(ui::Color::fromHex("#FF9500"), 64, 48));
    ASSERT_TRUE(startWithSheet());
    taker->actionSheet()->tapButtonAtIndex(c.button);
    settleTransitions();
    auto picker = taker->picker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(controller->presentedViewController(), picker) << "a phone presents the picker itself";
    EXPECT_EQ(picker->sourceType(), c.source);
    EXPECT_EQ(picker->mediaTypes(), std::vector<std::string>{"public.image"});
    EXPECT_FALSE(picker->allowsEditing());

    if (c.source == ui::ImagePickerControllerSourceTypeCamera)
        ASSERT_TRUE(picker->shoot());
    else
        ASSERT_TRUE(picker->pickPhotoAtIndex(1));
    // Checked before any loop time passes: the delegate hears of the picture as soon as the shot
    // or pick returns.
    ASSERT_EQ(taken->pictures.size(), 1u);
    EXPECT_EQ(taken->pictures[0]->pixelWidth(), c.source == ui::ImagePickerControllerSourceTypeCamera ? 64 : 30);
    // Saving to the album may finish later, so this polls for up to 10 units of loop time. In the
    // album case the count is already 2, so the check after settling is what shows nothing was
    // added late.
    ASSERT_TRUE(loop().runUntil([&] { return albumSize() == c.albumAfter; }, 10));
    settleTransitions();
    EXPECT_EQ(albumSize(), c.albumAfter);
    EXPECT_FALSE(controller->presentedViewController());
    EXPECT_FALSE(taker->picker());
}

// The lambda names each instance from its param, so the instances end in "camera" and "album".
INSTANTIATE_TEST_SUITE_P(Sources, PictureTakerSourceTest,
                         ::testing::Values(SourceCase{"camera", 0, ui::ImagePickerControllerSourceTypeCamera, 3},
                                           SourceCase{"album", 1, ui::ImagePickerControllerSourceTypeSavedPhotosAlbum,
                                                      2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureTakerTest, OnATabletThePickerHangsFromTheControllersViewAndATapOutsideLetsItGo) {
    // The idiom and the bounds are set before showClientScreen, so its window takes the tablet's
    // 768 by 1024 bounds.
    ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    ui::Screen::main().setBounds({0, 0, 768, 1024});
    showClientScreen();
    ASSERT_TRUE(taker->startCameraControllerFromViewController(
        controller, taken, int(ui::ImagePickerControllerSourceTypeSavedPhotosAlbum)));
    auto popover = taker->popover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->contentViewController(), taker->picker());
    EXPECT_FALSE(controller->presentedViewController()) << "a tablet shows it in the popover only";
    ASSERT_TRUE(popover->popoverView());
    EXPECT_EQ(popover->popoverView()->window(), controller->view()->window());
    // The picker is laid out at the popover's size: its Cancel and every picture lie inside the popover.
    const ui::Rect box = popover->popoverView()->convertRectToView(popover->popoverView()->bounds(), nullptr);
    // As tall as the album's rows under the bar, at most 560, and wholly on the screen.
    const double side = ui::ImagePickerController::kThumbnailSide, gap = (320 - 4 * side) / 5;
    const double rows = std::ceil(double(taker->picker()->albumCount()) / 4);
    EXPECT_EQ(box.size.width, 320);
    EXPECT_NEAR(box.size.height, std::min(560.0, 44 + gap + rows * (side + gap)), 1e-6);
    // The popover's origin lies inside the screen inset by the margin, and its bottom stays above
    // the lower margin.
    EXPECT_TRUE(ui::Rect(0, 0, 768, 1024).insetBy(ui::PopoverController::kScreenMargin, ui::PopoverController::kScreenMargin).contains(box.origin));
    EXPECT_LE(box.maxY(), 1024 - ui::PopoverController::kScreenMargin);
    int buttons = 0;
    // A std::function lets the lambda call itself while it walks every subview of the picker.
    std::function<void(const ui::View&)> inside = [&](const ui::View& v) {
        if (dynamic_cast<const ui::Button*>(&v)) {
            ++buttons;
            const ui::Rect r = v.convertRectToView(v.bounds(), nullptr);
            EXPECT_TRUE(r.minX() >= box.minX() && r.maxX() <= box.maxX()) << "a button beyond the popover's edges";
        }
        for (const auto& sub : v.subviews())
            inside(*sub);
    };
    inside(*taker->picker()->view());
    // Each picture counts as a button, so the expected count is the album count plus Cancel.
    EXPECT_EQ(buttons, int(taker->picker()->albumCount()) + 1) << "the pictures and Cancel";

    // A tap outside closes the popover without a picker callback: the picker goes quietly.
    EXPECT_TRUE(popover->tapOutside());
    settleTransitions();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(taker->picker());
    EXPECT_FALSE(taker->popover());
    EXPECT_TRUE(taken->pictures.empty());

    // A second request picks; the popover closes with the picture.
    ASSERT_TRUE(taker->startCameraControllerFromViewController(
        controller, taken, int(ui::ImagePickerControllerSourceTypeSavedPhotosAlbum)));
    // A local reference is kept because the taker drops its own popover reference once the popover
    // closes.
    popover = taker->popover();
    ASSERT_TRUE(taker->picker()->pickPhotoAtIndex(0));
    settleTransitions();
    EXPECT_EQ(taken->pictures.size(), 1u);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(taker->popover());
}

// A cancelled picker tells no one; a camera the device lacks is refused to the host that asks for it,
// and a person who chose it on the sheet reads why nothing opened.
TEST_F(PictureTakerTest, ACancelledPickerTellsNoOneAndAMissingCameraIsSaid) {
    showClientScreen();
    ASSERT_TRUE(taker->startCameraControllerFromViewController(
        controller, taken, int(ui::ImagePickerControllerSourceTypeSavedPhotosAlbum)));
    settleTransitions();
    // A cancel on a picker opened straight to the album dismisses it without calling the delegate.
    taker->picker()->cancel();
    settleTransitions();
    EXPECT_FALSE(controller->presentedViewController());
    EXPECT_FALSE(taker->picker());

    // The camera is turned off only after the first picker is gone. The capture starts after that,
    // so only the two refusals below are counted.
    services::Device::instance().update([](services::DeviceProfile& p) { p.cameraAvailable = false; });
    foundation::Log::Capture capture;
    // Straight to the camera: refused, nothing shown in its place.
    EXPECT_FALSE(taker->startCameraControllerFromViewController(controller, taken,
                                                                int(ui::ImagePickerControllerSourceTypeCamera)));
    EXPECT_TRUE(toastShowing().empty());
    // Chosen on the sheet: no picker, and the person reads why.
    ASSERT_TRUE(startWithSheet());
    taker->actionSheet()->tapButtonAtIndex(0);
    settleTransitions();
    EXPECT_FALSE(taker->picker());
    EXPECT_FALSE(controller->presentedViewController());
    EXPECT_EQ(toastShowing(),
              "This device has no camera, so no picture can be taken with it. Choose one from the album instead.");
    // Both refusals, the direct one and the one from the sheet, log the same phrase, hence the
    // count of 2.
    EXPECT_EQ(capture.count("is not available on this device"), 2u);
    EXPECT_TRUE(taken->pictures.empty());
    EXPECT_EQ(albumSize(), 2u);
}

TEST_F(PictureTakerTest, ATakerLetGoWhileItsPickerShowsLeavesNothingBehind) {
    showClientScreen();
    ASSERT_TRUE(taker->startCameraControllerFromViewController(
        controller, taken, int(ui::ImagePickerControllerSourceTypeSavedPhotosAlbum)));
    settleTransitions();
    // This local reference keeps the picker alive after the taker is released, so it can still be
    // picked from.
    auto picker = taker->picker();
    taker.reset();
    // The picker outlives its delegate: a late pick reaches no one and nothing crashes.
    EXPECT_TRUE(picker->pickPhotoAtIndex(0));
    EXPECT_TRUE(taken->pictures.empty());
}

} // namespace
} // namespace velkora::testing
