// What a host's user sees of the chat rooms: the topic list, a busy topic with texts, stickers, pictures
// and the same topic after the user posted a text and a photo.
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "DemoHost.h"
#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "conversations/VelkoraChatRoomsTopicCells.h"
#include "conversations/VelkoraChatRoomsTopicViewController.h"
#include "conversations/VelkoraChatRoomsViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/services/Device.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "session/VelkoraScreenRegistry.h"
#include "shell/VelkoraGeneralFeatureViewController.h"

namespace chat_rooms_demo {

namespace {

using namespace velkora;

// Waits, for up to 20, until no kit protocol wrapper is working and no URL connection is open, and
// returns whether that happened. The callers here ignore the result, so a timeout only delays the
// step and never fails it.
bool settled(foundation::RunLoop& loop) {
    return loop.runUntil(
        [] {
            return VelkoraServerClientAgent::instance().workingProtocolsWrappers().empty() &&
                   foundation::UrlConnection::activeCount() == 0;
        },
        20);
}

// The album's last photo, as the person picks it there (the chat demo sends the first).
std::shared_ptr<ui::Image> demoPhoto(demo::Demo& demo) {
    if (demo.useDemoDevice()) {
        // The album is copied into a local; walking it from the end, the first photo that decodes
        // is returned, and any that fail to decode are skipped.
        const auto album = services::Device::instance().profile().album;
        for (auto photo = album.rbegin(); photo != album.rend(); ++photo)
            if (auto image = ui::Image::fromData(std::string_view(photo->data))) return image;
    }
    // A device without photos: a plain daytime sky, so the step still posts one.
    auto context = ui::GraphicsContext::bitmap({800, 600}, 1.0, true);
    // The fallback is an 800 by 600 two-colour gradient running from the top edge to the bottom.
    context->drawLinearGradient({ui::Color::fromHex("#3A7BD5"), ui::Color::fromHex("#BFE0F7")}, {0, 1}, {0, 0},
                                {0, 600});
    return context->makeImage();
}

} // namespace

VELKORA_DEMO_STEP(chatRooms, 630, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    auto& loop = demo.loop();
    auto& repository = VelkoraChatRoomsTopicsRepository::instance();
    // The busy topic is looked up in the repository's active topics below, so the repository must
    // have finished loading first.
    loop.runUntil([&] { return repository.didFinishLoading(); }, 20);
    auto host = std::make_shared<demo::DemoHost>();
    bool shown = true;

    demo.say("The chat rooms: every topic with its picture, age and counts");
    // Here the list is shown with showAsHostScreen, which also sets the host as its container; the
    // topic screen pushed later gets the host by hand.
    auto list = VelkoraChatRoomsViewController::initFromNib(true);
    auto hostScreen = demo::showAsHostScreen(list, host);
    auto& nav = hostScreen.nav;
    auto& window = hostScreen.window;
    loop.advance(0.5);
    settled(loop);
    loop.advance(0.5);
    window->layoutIfNeeded();
    shown &= demo.writePng(*window, "chatrooms_list");

    VelkoraChatRoomsTopicPtr busy;
    // rfind from position 0 is a prefix test: titles beginning with "The busy room" match, a
    // missing title counts as empty, and when several match the last one wins.
    for (const auto& t : repository.getActiveTopics())
        if (t->title().value_or("").rfind("The busy room", 0) == 0) busy = t;
    if (!busy) {
        demo.say("The busy room is not in the list");
        return false;
    }
    demo.say("The busy room: texts, stickers and pictures");
    auto topic = VelkoraChatRoomsTopicViewController::initWithTopic(busy);
    // The topic screen is pushed onto the navigation controller rather than shown through
    // showAsHostScreen, so it is given the host as its delegate here.
    topic->setFeatureTabDelegate(host);
    nav->pushViewController(topic, false);
    loop.advance(1);
    loop.runUntil([&] { return topic->alreadyGotTopic() && !topic->commentsTableView()->isHidden(); }, 20);
    // The ad network's promotions arrive after the comments.
    loop.runUntil([&] { return !topic->adRowsDict().empty(); }, 20);
    // Settling again after a one-second advance also waits for requests started in the meantime,
    // such as loads of pictures in rows just laid out.
    settled(loop);
    loop.advance(1);
    settled(loop);
    window->layoutIfNeeded();
    shown &= demo.writePng(*window, "chatrooms_topic");

    demo.say("Further down the busy room: a promoted application among the comments");
    if (topic->adRowsDict().empty()) {
        demo.say("no promotion came to the room");
        shown = false;
    } else {
        // The first entry's key is used as the row to scroll to, in section 0.
        const int row = topic->adRowsDict().begin()->first;
        topic->commentsTableView()->scrollToRowAtIndexPath(ui::IndexPath::of(row, 0),
                                                           ui::TableViewScrollPosition::Middle, false);
        loop.advance(0.5);
        settled(loop);
        loop.advance(0.5);
        window->layoutIfNeeded();
        shown &= demo.writePng(*window, "chatrooms_topic_ad");
    }

    demo.say("The menu of another member's comment, which stands out while its menu shows: the person may report it");
    std::shared_ptr<VelkoraChatRoomsTopicTableCell> theirs;
    // Picks a visible cell that holds a comment which is not the user's own and whose delete
    // button shows; when several match, the last one wins.
    for (const auto& cell : topic->commentsTableView()->visibleCells())
        if (auto c = std::dynamic_pointer_cast<VelkoraChatRoomsTopicTableCell>(cell);
            c && c->comment() && !c->isOwnComment() && c->deleteButton() && !c->deleteButton()->isHidden())
            theirs = c;
    if (!theirs) {
        demo.say("no comment of another member on the screen");
        shown = false;
    } else {
        // Sending the button's touch-up-inside actions stands in for the tap.
        theirs->deleteButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        loop.advance(0.5);
        window->layoutIfNeeded();
        // The whole screen is written rather than the host window.
        shown &= demo.writeScreenPng("chatrooms_comment_menu");
        // Put away with its Cancel, as the person would.
        if (auto sheet = topic->actionSheet()) sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        loop.advance(0.5);
    }
    // Scrolls back to the newest comment before posting, after the scroll to the ad row.
    topic->scrollToNewestComment();
    loop.advance(0.5);

    demo.say("The user posts a text and a photo; both show at once");
    const size_t before = topic->activeComments().size();
    topic->postCommentText()->setText("Hello from the demo 👋");
    topic->postButtonClicked(nullptr);
    // The text must show up as one more comment before the photo is posted, so the second wait
    // looks for two more comments than before.
    loop.runUntil([&] { return topic->activeComments().size() > before; }, 20);
    topic->imageSelected(demoPhoto(demo));
    loop.runUntil([&] { return topic->activeComments().size() > before + 1; }, 20);
    settled(loop);
    loop.advance(1);
    settled(loop);
    window->layoutIfNeeded();
    shown &= demo.writePng(*window, "chatrooms_topic_posted");
    // The result also needs at least two new comments, even when the picture was written.
    shown &= topic->activeComments().size() >= before + 2;
    // The topic screen is popped without animation, and the loop runs three more so work still
    // under way can finish.
    nav->popViewController(false);
    loop.advance(3);
    return shown;
}

} // namespace chat_rooms_demo
