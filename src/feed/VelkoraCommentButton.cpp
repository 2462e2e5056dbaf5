/*
 * Shows a comment count button for one feed object and opens that object's discussion when tapped.
 * A row binds an object through one of the update methods. Each binding hides the control, forgets
 * the old topic and asks the server for a topic id and a comment count; when the session is not
 * ready yet, it first waits for the ready notification. binding_ is a counter shared by the asking
 * and answering paths: each new request or cancellation raises it, and an answer carrying an older
 * value is dropped, so the control stays hidden until its own answer arrives.
 */
#include "feed/VelkoraCommentButton.h"

#include "feed/VelkoraCountBesideIcon.h"
#include "feed/VelkoraFeedSession.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

// Construction and postInit are split so postInit runs on a fully made shared object; both callers
// and the interface loader (see registerClass) get the control through here.
std::shared_ptr<VelkoraCommentButton> VelkoraCommentButton::create(const ui::Rect& frame) {
    auto button = std::make_shared<VelkoraCommentButton>(frame);
    button->postInit();
    return button;
}

VelkoraCommentButton::VelkoraCommentButton(const ui::Rect& frame) : ui::Button(frame) {}

// Clears what was registered with the server under identity_, the same identity the chat room
// request's callback is made with.
VelkoraCommentButton::~VelkoraCommentButton() {
    VelkoraServerApi::clearUserDelegate(identity_.get());
}

// The hasClass check makes repeated registration harmless; the loader then builds the control
// through create() with its default frame.
void VelkoraCommentButton::registerClass() {
    auto& loader = ui::InterfaceLoader::instance();
    if (!loader.hasClass("VelkoraCommentButton"))
        loader.registerClass("VelkoraCommentButton", [] { return VelkoraCommentButton::create(); });
}

// The type as named in the chat room request; an unknown type gives an empty name, which is still
// sent.
std::string VelkoraCommentButton::objectTypeName(uint32_t objectType) {
    switch (objectType) {
    case IMAGE:
        return "IMAGE";
    case VIDEO:
        return "VIDEO";
    case LINK:
        return "LINK";
    case HTML:
        return "HTML";
    default:
        return "";
    }
}

void VelkoraCommentButton::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("topLevelView", topLevelView_);
    bindings.outlet("commentButton", commentButton_);
    bindings.action("commentClicked:", this, &VelkoraCommentButton::commentClicked);
}

// Order matters: the interface loads first so the outlets exist, then the button is marked not
// ready and updated with 0, so nothing shows before the first server answer.
void VelkoraCommentButton::postInit() {
    ui::InterfaceLoader::instance().loadNibNamed(kInterfaceName, this);
    if (commentButton_ && commentButton_->titleLabel())
        commentButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    if (commentButton_) spaceCountFromIcon(*commentButton_);
    commentButtonIsReady_ = false;
    updateButton(0);
    if (topLevelView_) {
        // A control made with an empty frame, as the interface loader makes it, keeps the nib's
        // own size for topLevelView_ rather than shrinking it to zero; the autoresizing mask then
        // follows later size changes.
        if (bounds().width() > 0 && bounds().height() > 0) topLevelView_->setFrame(bounds());
        topLevelView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        addSubview(topLevelView_);
    }
    VelkoraStyleSheetCustomizer::instance().customizeChatroomHeaderCommentsButton(commentButton_.get(), kStyleScreen);
}

void VelkoraCommentButton::updateImageCommentObject(const std::string& objectId, const OptionalText& title) {
    updateCommentObject(objectId, IMAGE, title, objectId);
}

void VelkoraCommentButton::updateVideoCommentObject(const std::string& objectId, const OptionalText& title) {
    updateCommentObject(objectId, VIDEO, title, objectId);
}

void VelkoraCommentButton::updateLinkCommentObject(const std::string& objectId, const OptionalText& title) {
    updateCommentObject(objectId, LINK, title, objectId);
}

// Unlike the other three, this request sends the HTML as its data, not the object id.
void VelkoraCommentButton::updateHtmlCommentObject(const std::string& objectId, const OptionalText& title,
                                                   const OptionalText& html) {
    updateCommentObject(objectId, HTML, title, html);
}

// The fields are stored before asking because getChatRoomData reads them when it builds the
// request, which can happen later, on the ready notification.
void VelkoraCommentButton::updateCommentObject(const std::string& objectId, uint32_t objectType,
                                               const OptionalText& title, const OptionalText& data) {
    objectId_ = objectId;
    objectType_ = objectType;
    title_ = title;
    data_ = data;
    forgetTopic();
    askForTopic(true);
}

// A new binding starts hidden and without a topic: until its own answer, a tap must not open the thread
// of what the control showed before (a reused feed row shows another object).
void VelkoraCommentButton::forgetTopic() {
    topicId_ = 0;
    commentButtonIsReady_ = false;
    updateButton(0);
}

void VelkoraCommentButton::updateCommentObjectWithLikeObject(const VelkoraLikeObjectPtr& likeObject) {
    // A null like object changes nothing and leaves the current binding and its pending request in
    // place.
    if (!likeObject) return;
    // A like without data gets an empty object id.
    objectId_ = likeObject->data().value_or("");
    data_ = likeObject->data();
    title_ = likeObject->description();
    isOriginatedFromLike_ = true;
    forgetTopic();
    // Only video and image likes map to a commentable type; any other type leaves the control
    // hidden by forgetTopic.
    switch (likeObject->type()) {
    case VelkoraLikeObject::VIDEO:
        objectType_ = VIDEO;
        break;
    case VelkoraLikeObject::IMAGE:
        objectType_ = IMAGE;
        break;
    default:
        // Nothing to ask for this binding: a late answer of the previous one must not land here.
        ++binding_;
        readyObserver_.reset();
        return;
    }
    askForTopic(true);
}

// Asks again without redrawing, so the count already shown stays until the new answer replaces it.
void VelkoraCommentButton::refresh() {
    askForTopic(false);
}

void VelkoraCommentButton::askForTopic(bool withRedraw) {
    // Answers to an earlier binding no longer apply.
    ++binding_;
    readyObserver_.reset();
    if (VelkoraFeedSession::isVelkoraReady()) {
        getChatRoomData(withRedraw);
        return;
    }
    // The observer is owned by the control, so resetting it (here, in cancelCallbacks, or when it
    // fires) ends a pending wait; it resets itself before fetching so one notification starts one
    // request.
    readyObserver_ = foundation::NotificationObserver(kVelkoraIsReadyNotification, nullptr,
                                                      [this, withRedraw](const foundation::Notification&) {
                                                          readyObserver_.reset();
                                                          getChatRoomData(withRedraw);
                                                      });
}

void VelkoraCommentButton::getChatRoomData(bool withRedraw) {
    // The binding is captured now and the answer applies only if nothing has raised binding_
    // since: a request sent with 3, then a rebinding to 4, means the answer for 3 is ignored.
    const uint64_t binding = binding_;
    VelkoraServerApi::getChatRoomData(
        objectId_, objectTypeName(objectType_), title_, data_,
        VelkoraCallback::make(identity_, [this, binding](const foundation::Value& v) { gotCommentData(binding, v); }));
    // With redraw the count falls back to zero; while the control is not ready this keeps it
    // hidden.
    if (withRedraw) updateButton(0);
}

void VelkoraCommentButton::gotCommentData(uint64_t binding, const foundation::Value& reply) {
    if (binding != binding_) return;
    // A missing topicId or nComments reads as 0; any matching answer marks the control ready and
    // shows it.
    topicId_ = reply["topicId"].int32Or(0);
    const int32_t count = reply["nComments"].int32Or(0);
    commentButtonIsReady_ = true;
    updateButton(count);
}

void VelkoraCommentButton::updateButton(int32_t count) {
    // The count is recorded even when the button outlet is absent or the control is hidden; a
    // count of 0 or below gives an empty title, so the icon stands alone.
    commentsNumber_ = count;
    if (!commentButton_) return;
    if (!commentButtonIsReady_) {
        commentButton_->setHidden(true);
        return;
    }
    const std::string title = countBesideIcon(count);
    commentButton_->setTitle(title, ui::ControlStateNormal);
    commentButton_->setTitle(title, ui::ControlStateHighlighted);
    commentButton_->setHidden(false);
}

// Ends each way an answer could still land: replies registered under identity_, the ready
// observer, and any request already in flight through the raised binding.
void VelkoraCommentButton::cancelCallbacks() {
    VelkoraServerApi::clearUserDelegate(identity_.get());
    readyObserver_.reset();
    ++binding_;
}

void VelkoraCommentButton::commentClicked(ui::Control*) {
    // A control bound from a like reports the tap to its delegate, if that still exists, instead
    // of opening the topic itself; other controls open the topic through the feed session with the
    // stored navigation controller.
    if (isOriginatedFromLike_) {
        if (auto d = delegate_.lock()) d->commentButtonClicked(topicId_, objectId_);
        return;
    }
    VelkoraFeedSession::openTopic(navController_.lock(), velkoraNavControllerEnabled_, topicId_, objectId_);
}

} // namespace velkora
