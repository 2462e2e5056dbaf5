// The photo picker under a person's finger: a tap on an album picture picks it, a drag scrolls a long
// album, the camera's shutter takes the shot, and the on-screen keyboard of the screen below stays out
// of the picker's way while it shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"

using namespace velkora;
using velkora::foundation::RunLoop;

namespace {

std::string pictureOfWidth(int w) {
    auto ctx = ui::GraphicsContext::bitmap({double(w), 40});
    ctx->setFillColor(ui::Color::fromHex("#34C759"));
    ctx->fillRect({0, 0, double(w), 40});
    auto bytes = ctx->makeImage()->pngData();
    return std::string(bytes.begin(), bytes.end());
}

struct Picks : ui::ImagePickerControllerDelegate {
    std::vector<std::shared_ptr<ui::Image>> picked;
    int cancelled = 0;
    void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                            const foundation::Value& info) override {
        if (auto* v = info.get(ui::kImagePickerControllerOriginalImage)) picked.push_back(v->asObject<ui::Image>());
        picker.dismissViewController(false);
    }
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override {
        ++cancelled;
        picker.dismissViewController(false);
    }
};

class ImagePickerTouch : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useTestClock(1000);
        services::Device::instance().update([](services::DeviceProfile& p) {
            p.cameraAvailable = true;
            p.album.clear();
            // Thirty pictures, each a point wider than the one before: eight rows of four, more than a screen.
            for (int i = 0; i < 30; ++i)
                p.album.push_back({std::string("p").append(std::to_string(i)).append(".png"), pictureOfWidth(40 + i)});
        });
        window = ui::Window::createFullScreen();
        root = ui::ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        picks = std::make_shared<Picks>();
        finger = std::make_unique<ui::TouchDriver>(window);
    }
    void TearDown() override {
        ui::TouchRouter::instance().reset();
        ui::KeyboardKeys::setShown(false);
        ui::Responder::resignCurrentFirstResponder(true);
        ui::Keyboard::instance().reset();
        ui::Application::instance().resetForTests();
        services::Device::instance().resetForTests();
        RunLoop::main().reset();
    }
    std::shared_ptr<ui::ImagePickerController> present(int source) {
        auto picker = ui::ImagePickerController::create();
        picker->setSourceType(source);
        picker->setDelegate(picks);
        EXPECT_TRUE(root->presentViewController(picker, false));
        window->layoutIfNeeded();
        return picker;
    }
    // The centre of the album's picture at an index, in the window, with the grid where it is now.
    ui::Point thumbnail(ui::ImagePickerController& picker, size_t index) {
        for (const auto& v : picker.view()->subviews())
            if (auto grid = std::dynamic_pointer_cast<ui::ScrollView>(v)) {
                const auto& cell = grid->subviews().at(index);
                return cell->convertPointToView({cell->bounds().midX(), cell->bounds().midY()}, window.get());
            }
        ADD_FAILURE() << "no grid";
        return {};
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<Picks> picks;
    std::unique_ptr<ui::TouchDriver> finger;
};

}  // namespace

TEST_F(ImagePickerTouch, ATapOnAnAlbumPicturePicksItAndADragScrollsTheAlbum) {
    auto picker = present(ui::ImagePickerControllerSourceTypeSavedPhotosAlbum);
    // A drag up the grid scrolls it and picks nothing.
    finger->drag({160, 450}, {160, 250}, 10, 0.3, false);
    finger->wait(0.5);
    finger->up();
    EXPECT_TRUE(picks->picked.empty());
    finger->wait(1);
    // The fourteenth picture, where the drag brought it: higher up than the album showed it.
    ui::Point fourteenth = thumbnail(*picker, 13);
    ASSERT_LT(fourteenth.y, 250);
    finger->tap(fourteenth);
    ASSERT_EQ(picks->picked.size(), 1u);
    ASSERT_TRUE(picks->picked[0]);
    EXPECT_EQ(picks->picked[0]->pixelWidth(), 53);
    EXPECT_FALSE(root->presentedViewController());

    // Escape is Cancel.
    picker = present(ui::ImagePickerControllerSourceTypeSavedPhotosAlbum);
    EXPECT_TRUE(ui::KeyInput::instance().keyDown(ui::Key::Escape));
    EXPECT_EQ(picks->cancelled, 1);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(ImagePickerTouch, TheKeyboardOfTheScreenBelowStaysOutOfTheCamerasWayUntilItCloses) {
    ui::KeyboardKeys::setShown(true);
    auto field = ui::TextField::create({10, 100, 300, 30});
    root->view()->addSubview(field);
    auto pane = ui::View::create({0, 0, 320, 216});
    field->setInputView(pane);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(ui::KeyboardKeys::window());

    auto camera = present(ui::ImagePickerControllerSourceTypeCamera);
    EXPECT_FALSE(ui::KeyboardKeys::window()) << "the keyboard covers the shutter";
    // The shutter is at the bottom of the screen, where the keyboard was.
    const double bottom = ui::Screen::main().bounds().height();
    finger->tap({160, bottom - 40});
    ASSERT_EQ(picks->picked.size(), 1u);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(ui::KeyboardKeys::window()) << "the keyboard comes back with the screen below";
}

TEST_F(ImagePickerTouch, TheKeyboardStaysOutOfTheWayOfADialogThatReachesWhereItIsAndOnlyOfThat) {
    ui::KeyboardKeys::setShown(true);
    auto field = ui::TextField::create({10, 100, 300, 30});
    root->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(ui::KeyboardKeys::window());
    const double bottom = ui::Screen::main().bounds().height();

    // A notice near the top, in a window that takes the keys: the keyboard stays.
    auto notice = ui::Window::createFullScreen();
    notice->setWindowLevel(ui::WindowLevel::Alert);
    notice->addSubview(ui::View::create({60, 120, 200, 60}));
    notice->makeKeyAndVisible();
    EXPECT_TRUE(ui::KeyboardKeys::window());
    notice->setHidden(true);

    // A dialog whose buttons come down to where the keyboard is: it goes while the dialog shows.
    auto dialog = ui::Window::createFullScreen();
    dialog->setWindowLevel(ui::WindowLevel::Alert);
    dialog->addSubview(ui::View::create({30, bottom / 2 - 60, 260, 200}));
    dialog->makeKeyAndVisible();
    EXPECT_FALSE(ui::KeyboardKeys::window());
    dialog->setHidden(true);
    EXPECT_TRUE(ui::KeyboardKeys::window());
}
