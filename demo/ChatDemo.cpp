// What a host's user sees of a one-to-one chat: Mira's welcome messages under their days, a text and a
// photo from the device's album sent to her, stickers both ways, and that photo opened full screen. It runs early,
// while the session is still the fresh user the service welcomed (a later step signs in as someone else).
#include <memory>
#include <string>
#include <string_view>

#include "DemoHost.h"
#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "conversations/VelkoraChatOneCells.h"
#include "conversations/VelkoraChatOneViewController.h"
#include "conversations/VelkoraFullScreenImageViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/services/Device.h"
#include "platform/services/OutsideEndpoints.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraChatsRepository.h"
#include "session/VelkoraScreenRegistry.h"

namespace {

using namespace velkora;

// The album's first photo, as the person picks it there.
std::shared_ptr<ui::Image> albumPhoto(demo::Demo& demo) {
    if (demo.useDemoDevice())
        for (const auto& photo : services::Device::instance().profile().album)
            if (auto image = ui::Image::fromData(std::string_view(photo.data))) return image;
    // A device without photos: a plain evening sky, so the step still sends one.
    auto context = ui::GraphicsContext::bitmap({800, 600}, 1.0, true);
    context->drawLinearGradient(
        {ui::Color::fromHex("#2B1B5A"), ui::Color::fromHex("#C2456A"), ui::Color::fromHex("#F6A04D")}, {0, 0.55, 1},
        {0, 0}, {0, 600});
    return context->makeImage();
}

bool allSent(const VelkoraChatOneViewController& screen) {
    for (const auto& m : screen.dataSource()->allMessages())
        if (screen.dataSource()->sendState(m.get()) != VelkoraChatSendState::Sent) return false;
    return true;
}

} // namespace

VELKORA_DEMO_STEP(oneToOneChat, 150, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    auto& loop = demo.loop();
    auto host = std::make_shared<demo::DemoHost>();
    // The inbox's list first, so the session's own poll carries the chat's live messages.
    VelkoraChatsRepository::instance();
    loop.runUntil([] { return VelkoraChatsRepository::instance().didFinishLoading(); }, 20);

    demo.say("A chat with Mira: her welcome messages under their days");
    auto screen = std::dynamic_pointer_cast<VelkoraChatOneViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "chat", foundation::Value(foundation::Dictionary{{"object1", foundation::Value("u-mira")}})));
    if (!screen) {
        demo.say("chat: no screen");
        return false;
    }
    auto hostScreen = demo::showAsHostScreen(screen, host);
    auto& nav = hostScreen.nav;
    auto& window = hostScreen.window;
    loop.advance(0.5);
    if (!loop.runUntil([&] { return screen->loaded(); }, 20)) {
        demo.say("the chat did not load");
        return false;
    }
    demo.say("A text and a photo from the album, sent to Mira");
    screen->sendMessageText()->setText("Thanks Mira! Here is the view from my balcony.");
    screen->sendMessageButtonTapped(nullptr);
    screen->imageSelected(albumPhoto(demo));
    // The photo shows at once, marked as on its way while it uploads.
    window->layoutIfNeeded();
    bool uploading = false;
    for (const auto& m : screen->dataSource()->allMessages())
        uploading |= screen->dataSource()->sendState(m.get()) != VelkoraChatSendState::Sent;
    bool shownUploading = uploading && demo.writePng(*window, "chat_photo_uploading");
    if (!uploading) demo.say("the photo went before its upload could be seen");
    bool sent = loop.runUntil([&] { return allSent(*screen); }, 30);
    auto& rows = *screen->dataSource();
    std::shared_ptr<VelkoraImageMessageTableCell> photo;
    loop.runUntil(
        [&] {
            loop.advance(0.1);
            window->layoutIfNeeded();
            for (auto& cell : screen->messagesTable()->visibleCells())
                if (auto p = std::dynamic_pointer_cast<VelkoraImageMessageTableCell>(cell);
                    p && p->myImageView()->image())
                    photo = p;
            return photo != nullptr;
        },
        20);
    loop.advance(0.5);
    window->layoutIfNeeded();
    bool shown = sent && photo && demo.writePng(*window, "chat");
    demo.say(std::to_string(rows.allMessages().size()) + " messages in " +
             std::to_string(rows.sectionsToDates().size()) + " days");

    demo.say("A sticker sent to Mira from the sticker keyboard, and one she sends back");
    const std::string stickers = services::OutsideEndpoints::serviceHost() + "/pictures/stickers/smileys/";
    screen->stickerSelected(stickers + "1.png");
    const bool stickerSent = loop.runUntil([&] { return allSent(*screen); }, 30);
    const bool stickerCame = demo::seededUserWrites(demo, "u-mira", stickers + "3.png", "sticker");
    VelkoraServerApi::updateNow();
    auto stickerRows = [&] {
        int mine = 0, hers = 0;
        loop.advance(0.1);
        window->layoutIfNeeded();
        for (auto& cell : screen->messagesTable()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<VelkoraStickerMessageTableCell>(cell)) {
                auto& picture = row->myView()->isHidden() ? row->otherStickerImageView() : row->myStickerImageView();
                if (picture && picture->image()) ++(row->myView()->isHidden() ? hers : mine);
            }
        return mine > 0 && hers > 0;
    };
    const bool bothStickers = stickerSent && stickerCame && loop.runUntil(stickerRows, 20);
    loop.advance(0.5);
    window->layoutIfNeeded();
    shown = bothStickers && demo.writePng(*window, "chat_stickers") && shown;

    demo.say("The photo opened full screen");
    if (photo) photo->imageClicked(nullptr);
    loop.advance(1);
    auto viewer = std::dynamic_pointer_cast<VelkoraFullScreenImageViewController>(nav->topViewController());
    if (!viewer || !loop.runUntil([&] { return viewer->origImageWidth() > 0; }, 20)) {
        demo.say("the viewer did not show the photo");
        return false;
    }
    loop.advance(0.5);
    window->layoutIfNeeded();
    shown = demo.writePng(*window, "chat_viewer") && shown;
    loop.advance(3);
    return shown && shownUploading;
}

// A long conversation: Tomas wrote more than one page, so the chat opens on the newest page with a
// "load earlier" strip above it, and a tap on it brings the page before.
VELKORA_DEMO_STEP(chatLoadEarlier, 151, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    auto& loop = demo.loop();
    auto host = std::make_shared<demo::DemoHost>();
    demo.say("Tomas writes 30 messages");
    bool wrote = true;
    for (int i = 1; i <= 30; ++i)
        wrote &=
            demo::seededUserWrites(demo, "u-tomas", "Message " + std::to_string(i) + " of our long talk", "text/plain");
    VelkoraServerApi::updateNow();
    loop.advance(1);
    auto screen = std::dynamic_pointer_cast<VelkoraChatOneViewController>(VelkoraScreenRegistry::instance().makeScreen(
        "chat", foundation::Value(foundation::Dictionary{{"object1", foundation::Value("u-tomas")}})));
    if (!screen) {
        demo.say("chat: no screen");
        return false;
    }
    auto hostScreen = demo::showAsHostScreen(screen, host);
    auto& window = hostScreen.window;
    loop.advance(0.5);
    if (!loop.runUntil([&] { return screen->loaded(); }, 20)) {
        demo.say("the chat did not load");
        return false;
    }
    // Whatever the poll still brings lands before the person scrolls, not in the middle of it.
    loop.runUntil([] { return foundation::UrlConnection::activeCount() == 0; }, 20);
    loop.advance(1);
    window->layoutIfNeeded();
    // The strip sits over the oldest message held: the person scrolls back to the top of the table.
    auto& table = *screen->messagesTable();
    table.setContentOffset({0, 0});
    loop.advance(1);
    window->layoutIfNeeded();
    bool strip = false;
    if (auto header = screen->tableHeaderView(); header && header->toplevelSubview()) {
        const auto& top = *header->toplevelSubview();
        const ui::Rect r = top.convertRectToView(top.bounds(), nullptr);
        strip = table.tableHeaderView() == header->toplevelSubview() && r.height() > 0 &&
                table.convertRectToView(table.bounds(), nullptr).intersection(r) == r;
    }
    demo.say(std::string("the load-earlier strip ") + (strip ? "shows" : "does not show") + " over " +
             std::to_string(screen->dataSource()->allMessages().size()) + " messages");
    const bool shown = wrote && strip && demo.writePng(*window, "chat_load_earlier");
    hostScreen.window->setHidden(true);
    loop.advance(3);
    return shown;
}
