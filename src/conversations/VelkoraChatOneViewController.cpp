#include "conversations/VelkoraChatOneViewController.h"
#include "shell/VelkoraProfileSupport.h"
#include "shell/VelkoraSendFailures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "conversations/VelkoraFullScreenImageViewController.h"
#include "conversations/VelkoraStickerStoreViewController.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUsersRepository.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Touch.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/utils/RequestText.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAccountWatch.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraChatsRepository.h"
#include "session/VelkoraScreenRegistry.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"
#include "shell/VelkoraEmptyStateView.h"
#include "shell/VelkoraLazyImageView.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

namespace {

std::string text(const char* key) {
    return foundation::Bundle::main().localizedString(key);
}

std::shared_ptr<ui::Image> kitImage(const std::string& name) {
    return ui::Image::named(name);
}

} // namespace

VelkoraChatOneViewController::VelkoraChatOneViewController()
    : VelkoraGeneralFeatureViewController(VelkoraEnhancedKeyboardView::interfaceName(kInterface)) {}

std::shared_ptr<VelkoraChatOneViewController> VelkoraChatOneViewController::create(const VelkoraUserPtr& user) {
    registerChatViewClasses();
    auto screen = std::shared_ptr<VelkoraChatOneViewController>(new VelkoraChatOneViewController());
    screen->chatUser_ = user;
    screen->gotMessages = [weak = std::weak_ptr<VelkoraChatOneViewController>(screen)](
                              const std::optional<std::vector<VelkoraMessagePtr>>& messages) {
        if (auto s = weak.lock()) s->liveMessages(messages.value_or(std::vector<VelkoraMessagePtr>{}));
    };
    return screen;
}

std::shared_ptr<VelkoraChatOneViewController>
VelkoraChatOneViewController::initFromNibWithUserId(const std::string& userId) {
    auto user = userId.empty() ? nullptr : VelkoraUsersRepository::instance().userWithId(userId);
    auto screen = create(user);
    if (user && (!user->appId() || !user->userId())) {
        screen->askedUserId_ = userId;
        screen->askUserData();
    }
    return screen;
}

void VelkoraChatOneViewController::askUserData() {
    if (askedUserId_.empty()) return;
    VelkoraServerApi::getOtherUserData(askedUserId_, VelkoraCallback(self(), &VelkoraChatOneViewController::gotUserData,
                                                                     &VelkoraChatOneViewController::gotUserDataFailed));
}

void VelkoraChatOneViewController::gotUserDataFailed(const foundation::ErrorPtr& error) {
    const std::string why = error ? error->domain : std::string();
    Log::line("Velkora (W) - chat: the other user's data did not come: %@", why.empty() ? std::string("(none)") : why);
    if (why == "USER_NOT_FOUND" || why == "APP_NOT_FOUND") {
        // Asking again cannot help: the person reads that there is nobody to chat with.
        userDataRetryObserver_.reset();
        showNote(text("velkora_text_chat_user_not_found_message"));
        return;
    }
    // Lost on the way, or the service failed: the person reads that it comes by itself, and it is asked
    // again once the service answers a poll, as the chat's first page is.
    showNote(text("velkora_text_chat_failed_message"));
    auto once = std::make_shared<bool>(false);
    std::weak_ptr<VelkoraChatOneViewController> weak = self();
    userDataRetryObserver_ = foundation::NotificationObserver(VelkoraServerClientAgent::kUpdatePollAnsweredNotification,
                                                              nullptr, [weak, once](const foundation::Notification&) {
                                                                  if (*once) return;
                                                                  *once = true;
                                                                  if (auto s = weak.lock()) s->askUserData();
                                                              });
}

void VelkoraChatOneViewController::showNote(const std::string& message) {
    userNote_ = message;
    if (!isViewLoaded()) return;
    setActivity(false);
    if (sendMessageView_) sendMessageView_->setHidden(true);
    if (sendMessageText_ && sendMessageText_->isFirstResponder()) sendMessageText_->resignFirstResponder();
    const auto& parent = velkoraContentView();
    if (!parent) return;
    parent->setHidden(false);
    if (!selfChatNote_) {
        selfChatNote_ = VelkoraEmptyStateView::create();
        parent->addSubview(selfChatNote_);
    }
    selfChatNote_->showMessage(message);
    selfChatNote_->fitInParent();
}

VelkoraChatOneViewController::~VelkoraChatOneViewController() {
    if (auto notice = notSentNotice_.lock()) notice->closeNotification();
    VelkoraServerApi::clearUserDelegate(this);
    releaseMessagesDelegate();
    if (messagesTable_) {
        messagesTable_->setDelegate({});
        messagesTable_->setDataSource({});
    }
}

std::shared_ptr<VelkoraChatOneViewController> VelkoraChatOneViewController::self() {
    return sharedAs<VelkoraChatOneViewController>();
}

void VelkoraChatOneViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    using C = VelkoraChatOneViewController;
    b.outlet("messagesTable", messagesTable_);
    b.outlet("activityIndicatorView", activityIndicatorView_);
    b.outlet("nameTitleButton", nameTitleButton_);
    b.outlet("sendMessageButton", sendMessageButton_);
    b.outlet("sendMessageText", sendMessageText_);
    b.outlet("sendMessageView", sendMessageView_);
    b.outlet("uploadPhotoButton", uploadPhotoButton_);
    b.outlet("sendMessageBottomSpaceConstraint", sendMessageBottomSpaceConstraint_);
    b.outlet("otherUserTopPanelView", otherUserTopPanelView_);
    b.outlet("otherUserTopPanelViewHeightConstraint", otherUserTopPanelViewHeightConstraint_);
    b.outlet("otherUserTopPanelViewWidthConstraint", otherUserTopPanelViewWidthConstraint_);
    b.outlet("otherUserTopPanelViewTopSpaceConstraint", otherUserTopPanelViewTopSpaceConstraint_);
    b.outlet("otherUserTopPanelViewBottomSpaceConstraint", otherUserTopPanelViewBottomSpaceConstraint_);
    b.outlet("otherUserImageView", otherUserImageView_);
    b.outlet("postBackgroundImageView", postBackgroundImageView_);
    b.action("sendMessageButtonTapped:", this, &C::sendMessageButtonTapped);
    b.action("photoUploadClicked:", this, &C::photoUploadClicked);
    b.action("nameTitleClicked:", this, &C::nameTitleClicked);
    b.action("otherImageClicked:", this, &C::otherImageClicked);
}

void VelkoraChatOneViewController::viewDidLoad() {
    VelkoraGeneralFeatureViewController::viewDidLoad();
    dummyHeaderForHeightCalculations_ = VelkoraChatOneHeaderView::initFromNib();
    if (otherUserImageView_) {
        otherUserImageView_->layer().setCornerRadius(7.0);
        otherUserImageView_->setClipsToBounds(true);
        profiles::cropAsUserPhoto(*otherUserImageView_);
        otherUserImageView_->setUsingCache(true);
        otherUserImageView_->setImage(kitImage("VelImg_UserThumbMediumNon.png"));
    }
    auto container = featureTabDelegate();
    if (container && container->isTopPanelHidden() && otherUserTopPanelView_) {
        if (ui::Device::current().compareSystemVersion("7.0") < 0)
            removeConstraintsForView(otherUserTopPanelView_.get(), topPanelView().get());
        otherUserTopPanelView_->setTranslatesAutoresizingMaskIntoConstraints(true);
        navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(otherUserTopPanelView_));
    } else {
        navigationItem().setRightBarButtonItem(nullptr);
    }
    if (sendMessageButton_) sendMessageButton_->setTitle(text("velkora_text_send_button"));
    if (activityIndicatorView_ && messagesTable_) {
        activityIndicatorView_->setCenter(messagesTable_->center());
        activityIndicatorView_->startAnimating();
    }
    // The bar: the field with its inner margins, the keyboard switch beside it.
    if (sendMessageText_) {
        sendMessageText_->setFont(ui::Font::systemFont(14));
        const double h = sendMessageText_->frame().height();
        keyboardSwitchButton_ = ui::Button::create(ui::ButtonType::Custom, {0, 0, 30.0, h});
        keyboardSwitchButton_->setImage(kitImage("VelImg_SmileyIcon.png"));
        keyboardSwitchButton_->addTarget(self(), &VelkoraChatOneViewController::keyboardSwitchClicked,
                                         ui::ControlEventTouchUpInside);
        VelkoraEnhancedKeyboardView::layOutMessageBar(*sendMessageText_, keyboardSwitchButton_,
                                                      sendMessageButton_.get());
        // The keyboard's return key sends, as the button beside the field does.
        sendMessageText_->setReturnKeyType(ui::ReturnKeyType::Send);
        sendMessageText_->addTarget(self(), &VelkoraChatOneViewController::sendMessageButtonTapped,
                                    ui::ControlEventEditingDidEndOnExit);
    }
    keyboardType_ = kSystemKeyboard;
    keyboardShowObserver_ = foundation::NotificationObserver(
        ui::kKeyboardWillShowNotification, nullptr, [this](const foundation::Notification& n) { keyboardWillShow(n); });
    keyboardHideObserver_ = foundation::NotificationObserver(
        ui::kKeyboardWillHideNotification, nullptr, [this](const foundation::Notification& n) { keyboardWillHide(n); });
    orientationObserver_ = foundation::NotificationObserver(ui::kApplicationDidChangeStatusBarOrientationNotification,
                                                            nullptr, [this](const foundation::Notification&) {
                                                                if (dataSource_)
                                                                    dataSource_->forgetHeightsIfWidthChanged();
                                                                if (messagesTable_) messagesTable_->reloadData();
                                                                rebuildPaneForOrientation();
                                                            });
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeChatSendMessageButton(sendMessageButton_.get(), VelkoraChatOneTableCell::kScreenId);
    style.customizeChatUploadImageButton(uploadPhotoButton_.get(), VelkoraChatOneTableCell::kScreenId);
    style.customizePostMessageBackgroundView(postBackgroundImageView_.get(), styleScreenIdentifier());
    shouldReturnToStickersKeyboard_ = false;
    if (chatUser_ && chatUser_->appId() && chatUser_->userId())
        setViewWithUser();
    else if (!userNote_.empty())
        showNote(userNote_);
    else if (velkoraContentView())
        velkoraContentView()->setHidden(true);
}

void VelkoraChatOneViewController::gotUserData(const Value& user) {
    auto u = user.asObject<VelkoraUserInternal>();
    if (!u || !u->userId()) {
        gotUserDataFailed(nullptr);
        return;
    }
    chatUser_ = u;
    askedUserId_.clear();
    userNote_.clear();
    userDataRetryObserver_.reset();
    if (!isViewLoaded()) return;
    if (selfChatNote_) selfChatNote_->hideMessage();
    if (sendMessageView_) sendMessageView_->setHidden(false);
    setViewWithUser();
}

bool VelkoraChatOneViewController::isWithSignedInUser() const {
    const auto& me = VelkoraServerClientAgent::instance().userId();
    return chatUser_ && chatUser_->userId() && me && !me->empty() && *chatUser_->userId() == *me;
}

void VelkoraChatOneViewController::showCannotChatWithSelf() {
    // The service takes no message from a user to themselves: no composer is offered that could only
    // fail, and the person reads why.
    setActivity(false);
    if (sendMessageView_) sendMessageView_->setHidden(true);
    if (sendMessageText_ && sendMessageText_->isFirstResponder()) sendMessageText_->resignFirstResponder();
    if (velkoraContentView()) velkoraContentView()->setHidden(false);
    const auto& parent = velkoraContentView();
    if (!parent) return;
    if (!selfChatNote_) {
        selfChatNote_ = VelkoraEmptyStateView::create();
        parent->addSubview(selfChatNote_);
    }
    selfChatNote_->showMessage(text("velkora_text_chat_with_yourself_message"));
    selfChatNote_->fitInParent();
}

void VelkoraChatOneViewController::accountChanged() {
    if (!chatUser_ || !isViewLoaded()) return;
    // Whether the account has a name changes nothing here; only another account's id does.
    const auto shownFor = VelkoraServerClientAgent::instance().userId().value_or("");
    if (shownFor == shownFor_) return;
    // The conversation shown is the previous account's: what it holds, what is on its way for it and the
    // live messages it took all go, and the signed-in account's conversation with the same user is asked
    // for. What is typed in the field stays: the person typed it on this screen.
    ++generation_;
    releaseMessagesDelegate();
    retryObserver_.reset();
    olderRetryObserver_.reset();
    outboxObserver_.reset();
    loaded_ = false;
    loading_ = false;
    pageStepsLeft_ = 0;
    pendingRows_.clear();
    tableHeaderView_.reset();
    if (messagesTable_) {
        messagesTable_->setTableHeaderView(nullptr);
        messagesTable_->setDataSource({});
    }
    dataSource_.reset();
    if (messagesTable_) messagesTable_->reloadData();
    if (selfChatNote_) selfChatNote_->hideMessage();
    if (sendMessageView_) sendMessageView_->setHidden(false);
    setViewWithUser();
}

void VelkoraChatOneViewController::setViewWithUser() {
    if (!chatUser_ || dataSource_) return;
    if (!accountWatch_)
        accountWatch_ = VelkoraAccountWatch::forScreen(self(), &VelkoraChatOneViewController::accountChanged);
    shownFor_ = VelkoraServerClientAgent::instance().userId().value_or("");
    if (nameTitleButton_) {
        nameTitleButton_->setTitle(VelkoraUserDetailsDisplayer::nameWithInitial(chatUser_.get()));
        if (nameTitleButton_->titleLabel()) nameTitleButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    }
    if (otherUserImageView_) {
        auto info = VelkoraAgentInternal::instance().userInfo();
        if (chatUser_->hasPhoto(info ? info->userInfoSource() : 0)) {
            const ui::Size px = otherUserImageView_->getSizeInPixels();
            if (auto url = chatUser_->getSizedPhotoUrl(static_cast<float>(px.width), static_cast<float>(px.height)))
                otherUserImageView_->getImage(*url);
        } else if (chatUser_->isAppOwner()) {
            if (auto logo = VelkoraAppSettings::appLogoOrKitMark()) otherUserImageView_->setImage(logo);
        }
    }
    if (isWithSignedInUser()) {
        showCannotChatWithSelf();
        return;
    }
    dataSource_ = std::make_shared<VelkoraChatOneDataSource>();
    auto me = self();
    dataSource_->setDelegate(std::weak_ptr<VelkoraChatOneTableCellDelegate>(me));
    if (messagesTable_) {
        // The table hands its cells back for reuse.
        dataSource_->setMessagesTable(messagesTable_);
        messagesTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(dataSource_));
        messagesTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
        messagesTable_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        // A long conversation is measured as its rows come into view, not all when it opens.
        messagesTable_->setEstimatedRowHeight(VelkoraChatOneDataSource::kEstimatedRowHeight);
    }
    if (velkoraContentView()) velkoraContentView()->setHidden(false);
    // What was not sent before, in this run or an earlier one, shows in its place.
    VelkoraChatOutbox::instance().start();
    outboxObserver_ = foundation::NotificationObserver(VelkoraChatOutbox::kChangedNotification, nullptr,
                                                       [this](const foundation::Notification& n) { outboxChanged(n); });
    requestChat();
}

void VelkoraChatOneViewController::requestChat() {
    if (loading_ || !chatUser_) return;
    loading_ = true;
    setActivity(true);
    // A page asked for the previous account's conversation is no page of this one.
    VelkoraServerApi::getChat(chatUser_, VelkoraCallback::make(
                                             self(),
                                             [this, asked = generation_](const Value& v) {
                                                 if (asked == generation_) gotChat(v);
                                             },
                                             [this, asked = generation_](const foundation::ErrorPtr& e) {
                                                 if (asked == generation_) gotChatFailed(e);
                                             }));
}

void VelkoraChatOneViewController::gotChat(const Value& value) {
    loading_ = false;
    retryObserver_.reset();
    auto chat = value.asObject<VelkoraChat>();
    if (!chat) {
        gotChatFailed(nullptr);
        return;
    }
    if (!chat->user()) chat->setUser(chatUser_);
    dataSource_->gotChat(chat);
    loaded_ = true;
    takeMessagesDelegate();
    // A send whose reply was lost may be in this very page: the outbox checks it here, so the service's
    // copy is the one row it has instead of showing beside it until the outbox's own check.
    if (chatUser_->userId()) VelkoraChatOutbox::instance().checkLostAgainst(*chatUser_->userId(), chat);
    showOutbox();
    // What the poll brought while the page was on its way.
    if (auto held = VelkoraChatsRepository::instance().userToChats().find(chatUser_->userId().value_or(""));
        held != VelkoraChatsRepository::instance().userToChats().end() && held->second)
        dataSource_->gotMessages(held->second->messages());
    if (!dataSource_->allMessages().empty())
        handleNewMessages(static_cast<int>(dataSource_->allMessages().size()), false);
    else
        setActivity(false);
    showLoadMoreIfNeeded();
}

// The first page did not come: the user hears why, and it is asked again once the service answers a poll.
void VelkoraChatOneViewController::gotChatFailed(const foundation::ErrorPtr& error) {
    loading_ = false;
    if (loaded_) return;
    // The observer answers once; it goes when the page comes (not from inside its own call).
    retryObserver_ = failedUntilNextPoll(
        activityIndicatorView_.get(), [this] { requestChat(); }, error);
}

bool VelkoraChatOneViewController::isMessagesDelegate() const {
    auto held = VelkoraChatsRepository::instance().messagesDelegate();
    return held && held.get() == static_cast<const VelkoraMessagesDelegate*>(this);
}

void VelkoraChatOneViewController::takeMessagesDelegate() {
    auto me = self();
    if (!me) return;
    VelkoraChatsRepository::instance().setMessagesDelegate(std::weak_ptr<VelkoraMessagesDelegate>(me));
}

void VelkoraChatOneViewController::releaseMessagesDelegate() {
    if (!VelkoraChatsRepository::shared()) return;
    // Only this screen's own hold is let go: another chat screen may hold the slot now.
    auto held = VelkoraChatsRepository::instance().messagesDelegate();
    if (!held || held.get() == static_cast<VelkoraMessagesDelegate*>(this))
        VelkoraChatsRepository::instance().setMessagesDelegate({});
}

void VelkoraChatOneViewController::viewWillAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewWillAppear(animated);
    if (!loaded_ || isMessagesDelegate()) return;
    // Back on screen: this chat takes the live messages again and catches up on what came meanwhile.
    takeMessagesDelegate();
    auto& chats = VelkoraChatsRepository::instance().userToChats();
    auto held = chats.find(chatUser_->userId().value_or(""));
    if (held != chats.end() && held->second) liveMessages(held->second->messages());
}

void VelkoraChatOneViewController::viewDidAppear(bool animated) {
    VelkoraGeneralFeatureViewController::viewDidAppear(animated);
    tellWhyEarlierNotSent();
    if (unseenMessages_) userSawChatMessages();
    if (shouldReturnToStickersKeyboard_) {
        openStickersKeyboard();
        if (sendMessageText_) {
            reloadInputViews();
            sendMessageText_->becomeFirstResponder();
        }
    }
    shouldReturnToStickersKeyboard_ = false;
}

bool VelkoraChatOneViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == ui::InterfaceOrientationPortrait;
}

void VelkoraChatOneViewController::liveMessages(const std::vector<VelkoraMessagePtr>& messages) {
    if (!dataSource_ || !loaded_) return;
    std::vector<VelkoraMessagePtr> admitted;
    int32_t newestHeld = 0;
    for (const auto& m : dataSource_->allMessages())
        if (m) newestHeld = std::max(newestHeld, m->messageId());
    const int n = dataSource_->gotMessages(messages, &admitted);
    if (n > 0) {
        Log::line("Velkora - handling new messages (%d) in chat", n);
        setActivity(false);
        // The newest message admitted now, not the newest row: a catch-up batch is the whole chat, whose
        // newest row may be one shown long ago.
        const VelkoraMessagePtr newest = admitted.empty() ? nullptr : admitted.back();
        if (messagesTable_) {
            const ui::Point offset = messagesTable_->contentOffset();
            const bool atEnd = offset.y >= messagesTable_->maxContentOffset().y - 1;
            dataSource_->showAdmitted(*messagesTable_, n, newest);
            // Something newer than all the chat held goes to the end, where it shows. A batch of messages
            // from before the newest (a catch-up of the older ones) does not throw the person who scrolled
            // back through the conversation to its end.
            const bool newer = newest && newest->messageId() > newestHeld;
            if (newer || atEnd) messagesTable_->setContentOffset({0, messagesTable_->maxContentOffset().y});
        }
        userSawChatMessages();
    } else if (dataSource_->takeRowsMoved() && messagesTable_) {
        messagesTable_->reloadData();
    }
    showLoadMoreIfNeeded();
}

void VelkoraChatOneViewController::handleNewMessages(int count, bool) {
    Log::line("Velkora - handling new messages (%d) in chat", count);
    setActivity(false);
    scrollToEnd();
    userSawChatMessages();
}

void VelkoraChatOneViewController::scrollToEnd() {
    if (!messagesTable_) return;
    messagesTable_->reloadData();
    // Offsets set from code are not clamped: the end is where the last row ends at the table's bottom.
    messagesTable_->setContentOffset({0, messagesTable_->maxContentOffset().y});
}

void VelkoraChatOneViewController::userSawChatMessages() {
    // Only what the person can see is read: a chat left on a stack behind the host's screens, or taken
    // away by the host while something still holds it, reads nothing.
    if (!VelkoraAgentInternal::instance().isScreenOnShow(*this)) {
        unseenMessages_ = true;
        return;
    }
    unseenMessages_ = false;
    if (chatUser_ && chatUser_->userId()) VelkoraChatsRepository::instance().setChatWasViewed(*chatUser_->userId());
}

int32_t VelkoraChatOneViewController::maxMessagesPerUpdate() const {
    auto data = VelkoraAgentInternal::instance().appData();
    const int32_t n = data ? data->maxMessagesPerUpdate() : 0;
    return n > 0 ? n : kDefaultMessagesPerUpdate;
}

void VelkoraChatOneViewController::showLoadMoreIfNeeded() {
    if (!messagesTable_ || !dataSource_) return;
    if (dataSource_->totalNumberOfMessages() < maxMessagesPerUpdate()) {
        messagesTable_->setTableHeaderView(nullptr);
        tableHeaderView_.reset();
        return;
    }
    if (tableHeaderView_ && messagesTable_->tableHeaderView() == tableHeaderView_->toplevelSubview()) return;
    tableHeaderView_ = VelkoraChatOneTableHeaderView::initFromNib();
    tableHeaderView_->setDelegate(std::weak_ptr<VelkoraChatOneTableHeaderViewDelegate>(self()));
    auto top = tableHeaderView_->toplevelSubview();
    if (top) top->setFrame({0, 0, messagesTable_->bounds().width(), top->frame().height()});
    // The strip goes in above the rows: the rows on show stay where they are, so a chat that showed its
    // newest message still shows it whole over the bar rather than pushed under it. Only as far as the
    // rows scroll, though: a chat that (nearly) fits its table would be scrolled past its end, with the
    // strip out of reach above and a blank under the newest message.
    const double before = messagesTable_->contentSize().height;
    const ui::Point offset = messagesTable_->contentOffset();
    messagesTable_->setTableHeaderView(top);
    const double grown = messagesTable_->contentSize().height - before;
    if (grown > 0 && before > 0)
        messagesTable_->setContentOffset(messagesTable_->clampedOffset({offset.x, offset.y + grown}));
}

// Pages overlap by one, and a page that misses what is held says how the conversation changed meanwhile:
// all newer (messages were added) asks the next page, all older (messages were deleted) the one before.
void VelkoraChatOneViewController::loadMoreChatMessages() {
    if (!dataSource_ || !chatUser_) return;
    // The tap asks now: a page still waiting to be asked again after a failure is this one.
    olderRetryObserver_.reset();
    pageStepsLeft_ = kMaxPageSteps;
    askPage(std::max(0, dataSource_->totalNumberOfMessages() - 1));
}

void VelkoraChatOneViewController::askPage(int32_t offset) {
    pageOffset_ = offset;
    --pageStepsLeft_;
    VelkoraServerApi::getChat(chatUser_, offset,
                              VelkoraCallback::make(
                                  self(),
                                  [this, asked = generation_](const Value& v) {
                                      if (asked == generation_) gotOlderMessages(v);
                                  },
                                  [this, asked = generation_](const foundation::ErrorPtr& e) {
                                      if (asked == generation_) olderMessagesFailed(e);
                                  }));
}

// The earlier messages did not come: the person hears why (a tap on the strip that brought nothing would
// otherwise read as a conversation with nothing before), and the same page is asked again once the service
// answers a poll. No spinner: none was started for the page, and none may be left turning.
void VelkoraChatOneViewController::olderMessagesFailed(const foundation::ErrorPtr& error) {
    const int32_t offset = pageOffset_;
    olderRetryObserver_ = failedUntilNextPoll(
        nullptr,
        [this, offset] {
            ++pageStepsLeft_;
            askPage(offset);
        },
        error);
}

void VelkoraChatOneViewController::gotOlderMessages(const Value& value) {
    olderRetryObserver_.reset();
    std::vector<VelkoraMessagePtr> page;
    if (const auto* list = value.asArray())
        for (const auto& v : *list)
            if (auto m = v.asObject<VelkoraMessageInternal>()) page.push_back(m);
    if (page.empty() || !dataSource_) return;
    const auto oldest = dataSource_->oldestNumberedMessage();
    bool allNewer = true, allOlder = true;
    for (const auto& m : page) {
        if (!oldest) break;
        if (m->messageId() <= oldest->messageId()) allNewer = false;
        if (m->messageId() >= oldest->messageId()) allOlder = false;
    }
    const int n = dataSource_->gotMessages(page, nullptr, true);
    // Admitted rows count once; a page that overlapped counted nothing twice.
    if (n > 0) handleOldMessages(n);
    if (!oldest || pageStepsLeft_ <= 0) return;
    if (allNewer) {
        askPage(pageOffset_ + static_cast<int32_t>(page.size()) - 1);
    } else if (allOlder && pageOffset_ > 0) {
        askPage(std::max(0, pageOffset_ - maxMessagesPerUpdate() + 1));
    }
}

void VelkoraChatOneViewController::handleOldMessages(int count) {
    Log::line("Velkora - handling old messages (%d) in chat", count);
    setActivity(false);
    dataSource_->resort();
    if (messagesTable_) messagesTable_->reloadData();
    showLoadMoreIfNeeded();
    userSawChatMessages();
}

void VelkoraChatOneViewController::openOtherUserView() {
    if (!chatUser_) return;
    auto screen = VelkoraScreenRegistry::instance().makeScreen(
        "profile", Value(foundation::Dictionary{{VelkoraScreenArguments::kObject1, Value::object(chatUser_)}}));
    if (!screen) return;
    if (auto feature = std::dynamic_pointer_cast<VelkoraGeneralFeatureViewController>(screen))
        feature->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

void VelkoraChatOneViewController::nameTitleClicked(ui::Control*) {
    openOtherUserView();
}
void VelkoraChatOneViewController::otherImageClicked(ui::Control*) {
    openOtherUserView();
}
void VelkoraChatOneViewController::otherProfileTapped(VelkoraChatOneTableCell&) {
    openOtherUserView();
}

void VelkoraChatOneViewController::imageClicked(const std::string& url) {
    auto screen = VelkoraFullScreenImageViewController::initFromNibWithImageUrl(url);
    screen->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

bool VelkoraChatOneViewController::isOpenedAsFeature() {
    auto d = featureTabDelegate();
    return d ? d->isOpenedAsFeature() : true;
}

void VelkoraChatOneViewController::backTapped(ui::Control* sender) {
    if (!sendMessageText_ || sendMessageText_->text().empty()) {
        VelkoraGeneralFeatureViewController::backTapped(sender);
        return;
    }
    auto popup = VelkoraDefaultOKPopupView::initFromNibCancel(text("velkora_text_confirm_yes_button"),
                                                              text("velkora_text_cancel_button"),
        VelkoraDefaultOKPopupView::OkAnswer::Destructive);
    if (!popup) return;
    if (popup->titleLabel()) popup->titleLabel()->setText(text("velkora_text_delete_message_title"));
    if (popup->messageLable()) popup->messageLable()->setText(text("velkora_text_delete_message_description"));
    popup->setDelegate(std::weak_ptr<VelkoraDefaultOKPopupViewDelegate>(self()));
    backTappedPending_ = true;
    backTappedSender_ = sender;
    popup->showInWindowFor(view().get());
}

void VelkoraChatOneViewController::popupOkTapped() {
    if (!backTappedPending_) return;
    backTappedPending_ = false;
    ui::Control* sender = backTappedSender_;
    backTappedSender_ = nullptr;
    VelkoraGeneralFeatureViewController::backTapped(sender);
}

void VelkoraChatOneViewController::popupCancelTapped() {
    backTappedPending_ = false;
    backTappedSender_ = nullptr;
}

// ---- table delegate

void VelkoraChatOneViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::clear());
}

ui::ViewPtr VelkoraChatOneViewController::viewForHeaderInSection(ui::TableView& table, int section) {
    auto header = VelkoraChatOneHeaderView::initFromNib();
    if (header->headerLabel() && dataSource_)
        header->headerLabel()->setText(dataSource_->getSectionHeaderText(section));
    header->setFrame({0, 0, table.bounds().width(), header->frame().height()});
    if (header->toplevelSubview()) header->toplevelSubview()->setFrame(header->bounds());
    return header;
}

double VelkoraChatOneViewController::heightForHeaderInSection(ui::TableView&, int) {
    return dummyHeaderForHeightCalculations_ ? dummyHeaderForHeightCalculations_->frame().height() : 0;
}

double VelkoraChatOneViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    if (!dataSource_) return 0;
    auto m = dataSource_->getMessageFromIndexPath(indexPath);
    return m ? dataSource_->getCellHeight(m) : 0;
}

void VelkoraChatOneViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    if (!dataSource_) return;
    auto m = dataSource_->getMessageFromIndexPath(indexPath);
    if (m && dataSource_->sendState(m.get()) == VelkoraChatSendState::NotSent) unsentMessageTapped(m);
}

// ---- sending

void VelkoraChatOneViewController::setActivity(bool on) {
    if (!activityIndicatorView_) return;
    if (on) {
        // With rows on show and no panel of the kit's to turn in (the host's own bar is over the chat), it
        // would turn on a message; the rows say for themselves which are still sending.
        if (placeActivityIndicator())
            activityIndicatorView_->startAnimating();
        else
            activityIndicatorView_->stopAnimating();
    } else {
        activityIndicatorView_->stopAnimating();
    }
}

// On an empty chat the indicator turns at the table's centre. Once rows show, it turns in the top panel
// beside the partner's picture: at the centre it sat on a message (a photo already sent looked as if it
// were still on its way) while the rows say for themselves which are still sending. Without the kit's
// panel there is no such place: it does not turn (false).
bool VelkoraChatOneViewController::placeActivityIndicator() {
    const auto& indicator = activityIndicatorView_;
    const auto& panel = topPanelView();
    const bool rowsShow = messagesTable_ && messagesTable_->numberOfSections() > 0;
    if (!rowsShow) return true;
    if (!panel || panel->isHidden() || !otherUserTopPanelView_ || otherUserTopPanelView_->superview() != panel.get())
        return false;
    if (indicator->superview() != panel.get()) {
        panel->addSubview(indicator);
        // It keeps its place beside the picture, which keeps to the panel's right edge.
        indicator->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    }
    // Light on the panel's dark face.
    indicator->setActivityIndicatorViewStyle(ui::ActivityIndicatorViewStyle::White);
    const ui::Rect avatar = otherUserTopPanelView_->frame();
    indicator->setCenter({avatar.minX() - indicator->bounds().width() / 2 - 4, avatar.midY()});
    return true;
}

void VelkoraChatOneViewController::showOutbox() {
    if (!chatUser_ || !chatUser_->userId()) return;
    for (const auto& e : VelkoraChatOutbox::instance().entriesFor(*chatUser_->userId()))
        showEntry(e);
    tellWhyEarlierNotSent();
}

// A message that failed before this chat opened (earlier, or in a session before a restart) says why as a
// fresh failure does, once the chat is on show: its row's mark alone does not tell what comes of it.
void VelkoraChatOneViewController::tellWhyEarlierNotSent() {
    if (toldEarlierNotSent_ || !loaded_ || !chatUser_ || !chatUser_->userId()) return;
    auto v = viewIfLoaded();
    if (!v || !v->window() || v->window()->isHidden()) return;
    toldEarlierNotSent_ = true;
    VelkoraChatOutbox::EntryPtr newest;
    for (const auto& e : VelkoraChatOutbox::instance().entriesFor(*chatUser_->userId()))
        if (e->state != VelkoraChatOutbox::State::Sending && !e->inFlight) newest = e;
    if (newest) tellWhyNotSent(*newest);
}

void VelkoraChatOneViewController::showEntry(const VelkoraChatOutbox::EntryPtr& e) {
    if (!dataSource_ || !e->message) return;
    if (!dataSource_->indexPathOf(e->message.get())) dataSource_->addMessageToDateMessages(e->message);
    pendingRows_[e->localId] = e->message;
    dataSource_->setSendState(e->message.get(), e->state == VelkoraChatOutbox::State::Sending
                                                    ? VelkoraChatSendState::Sending
                                                    : VelkoraChatSendState::NotSent);
    if (e->contentType == "image" && e->smallPicture && e->text.empty())
        dataSource_->setLocalPicture(e->message.get(), e->smallPicture);
}

void VelkoraChatOneViewController::outboxChanged(const foundation::Notification& n) {
    if (!dataSource_ || !loaded_ || !chatUser_) return;
    const std::string localId = n.userInfo["localId"].textOr("");
    const std::string state = n.userInfo["state"].textOr("");
    if (state != "sent") {
        bool stillSending = false;
        for (const auto& e : VelkoraChatOutbox::instance().entriesFor(*chatUser_->userId())) {
            if (e->localId == localId) {
                showEntry(e);
                if (state == "notSent") tellWhyNotSent(*e);
            }
            stillSending |= e->state == VelkoraChatOutbox::State::Sending;
        }
        // A send that failed is not on its way: the spinner does not go on saying it is.
        if (state == "notSent" && !stillSending) setActivity(false);
        if (messagesTable_) messagesTable_->reloadData();
        return;
    }
    // A confirmed entry has left the box: its row is known by the entry's id.
    auto found = pendingRows_.find(localId);
    if (found == pendingRows_.end()) return;
    VelkoraMessagePtr row = found->second;
    pendingRows_.erase(found);
    if (!row) return;
    setActivity(false);
    // Confirmed: the row takes the service's time and moves to the day it was stored.
    dataSource_->removeMessage(row.get());
    dataSource_->setSendState(row.get(), VelkoraChatSendState::Sent);
    dataSource_->setLocalPicture(row.get(), nullptr);
    // Confirmed by the service's own copy, which this chat shows already (a lost reply found stored):
    // that row stands for it.
    if (row->messageId() != 0 && dataSource_->holds(*row)) {
        scrollToEnd();
        showLoadMoreIfNeeded();
        return;
    }
    dataSource_->setTotalNumberOfMessages(dataSource_->totalNumberOfMessages() + 1);
    if (dataSource_->chat()) {
        auto& list = dataSource_->chat()->mutableMessages();
        list.insert(list.begin(), row);
    }
    dataSource_->addMessageToDateMessages(row);
    scrollToEnd();
    showLoadMoreIfNeeded();
}

// The row's mark says only that it did not go; a notice over the chat says why, and what comes of it.
void VelkoraChatOneViewController::tellWhyNotSent(const VelkoraChatOutbox::Entry& e) {
    auto v = view();
    if (!v || !v->window() || v->window()->isHidden()) {
        // Covered by another screen, the chat tells its newest failure once it is on show again, as it
        // tells one from before it opened: the row's mark alone would be all the person ever saw.
        toldEarlierNotSent_ = false;
        return;
    }
    const char* key = "velkora_text_chat_not_sent_refused_message";
    if (!e.failure)
        // Its cause was not kept (a box written before causes were, or a send cut off by the kit's end):
        // it did not go, and a tap tries again.
        key = "velkora_text_chat_not_sent_earlier_message";
    else if (e.state == VelkoraChatOutbox::State::Lost)
        key = failureCauseOf(e.failure) == VelkoraFailureCause::NoNetwork
                  ? "velkora_text_chat_not_sent_no_network_message"
                  : "velkora_text_chat_not_sent_service_message";
    auto notice = VelkoraDefaultNotificationPopupView::initFromNib(text(key));
    if (!notice) return;
    // Several failures in a row would lay their words over each other on the same spot: the newest
    // cause is the one that counts.
    if (auto shown = notSentNotice_.lock()) shown->closeNotification();
    notSentNotice_ = notice;
    notice->showInWindowFor(v.get());
    // Centred, it lay over the rows, the unsent one among them: it sits just above the bar the person
    // writes in, above as the person holds the device, also after a turn.
    std::weak_ptr<ui::View> weakBar = sendMessageView_;
    notice->setPlacement([weakBar](VelkoraDefaultNotificationPopupView& shown) {
        auto bar = weakBar.lock();
        if (!bar || !bar->window()) return;
        const ui::Rect barRect = bar->convertRectToView(bar->bounds(), nullptr);
        const ui::Point from = bar->convertPointToView({0, 0}, nullptr);
        const ui::Point to = bar->convertPointToView({0, -1}, nullptr);
        const double upX = to.x - from.x, upY = to.y - from.y;
        const ui::Rect card = shown.convertRectToView(shown.bounds(), nullptr);
        constexpr double gap = 12;
        double dx = 0, dy = 0;
        if (std::abs(upY) >= std::abs(upX))
            dy = upY < 0 ? barRect.minY() - gap - card.maxY() : barRect.maxY() + gap - card.minY();
        else
            dx = upX < 0 ? barRect.minX() - gap - card.maxX() : barRect.maxX() + gap - card.minX();
        shown.setCenter({shown.center().x + dx, shown.center().y + dy});
    });
}

void VelkoraChatOneViewController::unsentMessageTapped(const VelkoraMessagePtr& message) {
    if (auto e = VelkoraChatOutbox::instance().entryForMessage(message.get())) {
        VelkoraChatOutbox::instance().retry(e->localId);
        showEntry(e);
        if (messagesTable_) messagesTable_->reloadData();
    }
}

void VelkoraChatOneViewController::sendMessageButtonTapped(ui::Control*) {
    if (!sendMessageText_ || !chatUser_ || !dataSource_) return;
    const std::string typed = sendMessageText_->text();
    // No trimming: blanks are a message; only nothing at all is not.
    if (typed.empty()) return;
    // A text longer than the service takes is never sent: the person hears by how much to shorten it, and
    // it stays in the field. Anything shorter goes, as a form when the request line cannot hold it.
    if (refuseTextTooLongToSend(view().get(), typed)) return;
    auto e = VelkoraChatOutbox::instance().sendText(chatUser_, "text/plain", typed);
    if (!e) return;
    setActivity(true);
    showEntry(e);
    sendMessageText_->setText("");
    sendMessageText_->resignFirstResponder();
    scrollToEnd();
}

void VelkoraChatOneViewController::stickerSelected(const std::string& url) {
    if (!chatUser_ || !dataSource_) return;
    auto e = VelkoraChatOutbox::instance().sendText(chatUser_, "sticker", url);
    if (e) showEntry(e);
    resetKeyboard();
    scrollToEnd();
}

void VelkoraChatOneViewController::imageSelected(const std::shared_ptr<ui::Image>& image) {
    if (!chatUser_ || !dataSource_ || !image) return;
    auto e = VelkoraChatOutbox::instance().sendPhoto(chatUser_, image);
    resetKeyboard();
    if (!e) return;
    // The screen stays usable while the photo goes: its row shows the progress.
    setActivity(true);
    showEntry(e);
    scrollToEnd();
}

// The field's input view changed while it may be first responder: the keyboard takes the new one's place.
void VelkoraChatOneViewController::reloadInputViews() {
    if (sendMessageText_ && sendMessageText_->isFirstResponder())
        ui::Keyboard::instance().firstResponderChanged(sendMessageText_.get(), sendMessageText_.get());
}

void VelkoraChatOneViewController::setRightButtonImage(const char* name) {
    if (keyboardSwitchButton_) keyboardSwitchButton_->setImage(kitImage(name));
}

void VelkoraChatOneViewController::openStickersKeyboard() {
    if (!sendMessageText_) return;
    auto me = self();
    sendMessageText_->setInputView(
        VelkoraStickersKeyboardView::initFromNibWithVC(me, std::weak_ptr<VelkoraEnhancedKeyboardDelegate>(me)));
    setRightButtonImage("VelImg_KeyboardIcon.png");
    keyboardType_ = kStickersKeyboard;
}

void VelkoraChatOneViewController::keyboardSwitchClicked(ui::Control*) {
    if (!sendMessageText_) return;
    if (keyboardType_ == kStickersKeyboard) {
        sendMessageText_->setInputView(nullptr);
        setRightButtonImage("VelImg_SmileyIcon.png");
        keyboardType_ = kSystemKeyboard;
    } else {
        VelkoraLogEventsManager::instance().logEvent("feature-viewed;stickers-keyboard-chat");
        openStickersKeyboard();
    }
    if (uploadPhotoButton_) uploadPhotoButton_->setSelected(false);
    reloadInputViews();
    sendMessageText_->becomeFirstResponder();
}

void VelkoraChatOneViewController::photoUploadClicked(ui::Control*) {
    if (!sendMessageText_) return;
    if (keyboardType_ == kPhotoPane) {
        sendMessageText_->setInputView(nullptr);
        keyboardType_ = kSystemKeyboard;
        if (uploadPhotoButton_) uploadPhotoButton_->setSelected(false);
    } else {
        auto me = self();
        sendMessageText_->setInputView(
            VelkoraUploadImageKeyboardView::initFromNibWithVC(me, std::weak_ptr<VelkoraEnhancedKeyboardDelegate>(me)));
        keyboardType_ = kPhotoPane;
        if (uploadPhotoButton_) uploadPhotoButton_->setSelected(true);
    }
    reloadInputViews();
    sendMessageText_->becomeFirstResponder();
}

// A pane takes itself away when the device turns: the pane of the new orientation takes its place, so the
// bar stands on a pane that shows, as tall as it is now, and the buttons still say which pane it is.
void VelkoraChatOneViewController::rebuildPaneForOrientation() {
    if (!sendMessageText_ || keyboardType_ == kSystemKeyboard || !sendMessageText_->inputView()) return;
    auto me = self();
    if (keyboardType_ == kStickersKeyboard)
        sendMessageText_->setInputView(
            VelkoraStickersKeyboardView::initFromNibWithVC(me, std::weak_ptr<VelkoraEnhancedKeyboardDelegate>(me)));
    else
        sendMessageText_->setInputView(
            VelkoraUploadImageKeyboardView::initFromNibWithVC(me, std::weak_ptr<VelkoraEnhancedKeyboardDelegate>(me)));
    reloadInputViews();
}

void VelkoraChatOneViewController::resetKeyboard() {
    if (!sendMessageText_) return;
    sendMessageText_->setInputView(nullptr);
    keyboardType_ = kSystemKeyboard;
    setRightButtonImage("VelImg_SmileyIcon.png");
    if (uploadPhotoButton_) uploadPhotoButton_->setSelected(false);
    sendMessageText_->resignFirstResponder();
}

void VelkoraChatOneViewController::openStickersStore() {
    shouldReturnToStickersKeyboard_ = true;
    resetKeyboard();
    auto store = VelkoraStickerStoreViewController::create();
    store->setFeatureTabDelegate(featureTabDelegate());
    if (auto* nav = navigationController()) nav->pushViewController(store, true);
}

void VelkoraChatOneViewController::keyboardWillShow(const foundation::Notification& n) {
    auto container = featureTabDelegate();
    const bool popover = container && container->isUsingPopover();
    if (!popover && sendMessageBottomSpaceConstraint_) {
        const double duration = n.userInfo[ui::kKeyboardAnimationDurationUserInfoKey].doubleOr(0);
        const ui::Rect frame = ui::Keyboard::rectFromUserInfo(n.userInfo, ui::kKeyboardFrameEndUserInfoKey);
        // The keyboard or pane stands in the screen's upright frame: held sideways its depth is its width.
        // A pane is measured the same way, never by its frame's height, which is the screen's length then.
        const int o = ui::Application::instance().statusBarOrientation();
        const double bottom = ui::isPortraitOrientation(o) ? frame.height() : frame.width();
        sendMessageBottomSpaceConstraint_->setConstant(bottom);
        view()->setNeedsLayout();
        auto weak = std::weak_ptr<VelkoraChatOneViewController>(self());
        ui::Animator::animate(
            duration, [this] { view()->layoutIfNeeded(); },
            [weak](bool) {
                auto s = weak.lock();
                if (!s || !s->messagesTable_ || !s->dataSource_) return;
                if (auto last = s->dataSource_->lastShownIndexPath();
                    last && last->section < s->messagesTable_->numberOfSections() &&
                    last->row < s->messagesTable_->numberOfRowsInSection(last->section))
                    s->messagesTable_->scrollToRowAtIndexPath(*last, ui::TableViewScrollPosition::Bottom, true);
            });
    }
    if (!tapOutside_) {
        tapOutside_ = std::make_shared<ui::TapGestureRecognizer>();
        tapOutside_->addTarget(self(), &VelkoraChatOneViewController::handleTouchesWhenKeyboardIsVisble);
        tapOutside_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self()));
        tapOutside_->setCancelsTouchesInView(false);
        view()->addGestureRecognizer(tapOutside_);
    }
}

void VelkoraChatOneViewController::keyboardWillHide(const foundation::Notification& n) {
    auto container = featureTabDelegate();
    if (!(container && container->isUsingPopover()) && sendMessageBottomSpaceConstraint_) {
        sendMessageBottomSpaceConstraint_->setConstant(0);
        view()->setNeedsLayout();
        // The table grows back under the closed keyboard: the offset that showed its last rows above the
        // keyboard would now lie past its end, a blank band under the messages.
        ui::Animator::animate(n.userInfo[ui::kKeyboardAnimationDurationUserInfoKey].doubleOr(0), [this] {
            view()->layoutIfNeeded();
            if (messagesTable_)
                messagesTable_->setContentOffset(messagesTable_->clampedOffset(messagesTable_->contentOffset()));
        });
    }
    if (tapOutside_) {
        view()->removeGestureRecognizer(tapOutside_.get());
        tapOutside_.reset();
    }
}

bool VelkoraChatOneViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, ui::Touch& touch) {
    if (!sendMessageView_ || !velkoraContentView()) return true;
    const ui::Rect bar =
        sendMessageView_->superview()
            ? sendMessageView_->superview()->convertRectToView(sendMessageView_->frame(), velkoraContentView().get())
            : sendMessageView_->frame();
    return !bar.contains(touch.locationInView(velkoraContentView().get()));
}

void VelkoraChatOneViewController::handleTouchesWhenKeyboardIsVisble(ui::GestureRecognizer&) {
    resetKeyboard();
}

} // namespace velkora
