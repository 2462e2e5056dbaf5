// The host's class methods: each forwards to the session object, as the host interface always did.
#include "VelkoraKitScreens.h"
#include "data/VelkoraChat.h"
#include "session/VelkoraChatsRepository.h"
#include "host/HostInternals.h"
#include "host/VelkoraHostAdapters.h"
#include "social/VelkoraFBConnector.h"
#include "platform/foundation/Log.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraUserInfo.h"
#include "session/VelkoraKitObjects.h"
#include "velkora/VelkoraAds.h"
#include "velkora/VelkoraAgent.h"
#include "velkora/VelkoraApi.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

namespace host {

// std::call_once runs the screen registration once per process. Concurrent first callers wait
// until it finishes, and if it throws, the flag stays unset and the next call tries again.
void prepareKit() {
    static std::once_flag once;
    std::call_once(once, [] { registerKitScreens(); });
}

} // namespace host

namespace {

// Every path through here registers the screens first, so any public method reaching the session
// can safely be the host's first call.
VelkoraAgentInternal& session() {
    host::prepareKit();
    return VelkoraAgentInternal::instance();
}

// Shared by the navigation methods of Velkora and VelkoraApi. The host navigation is converted
// with navOf, and calls that pass no object send an empty Value.
void open(int32_t featureId, const VelkoraNavigation& nav, bool enabled, const Value& object = {}) {
    session().openFeature(featureId, host::navOf(nav), enabled, object);
}

// The static startSession is used rather than session(), so prepareKit is called here directly. A
// null manager becomes nullptr. Velkora and VelkoraApi call this with no manager, no delay and
// mode 2; the VelkoraAgent overloads pass mode 0.
void start(const std::string& appId, const std::shared_ptr<VelkoraLocationManager>& manager, float delay, int32_t mode,
           VelkoraCompletion completion) {
    host::prepareKit();
    VelkoraAgentInternal::startSession(appId, manager ? manager->impl()->manager : nullptr, delay, mode,
                                       std::move(completion));
}

// The three lists of another user open only once the user is found.
void openForUser(int32_t featureId, const std::string& userId, const VelkoraNavigation& nav, bool enabled) {
    // Every argument is captured by value because the lookup answers through a callback, possibly
    // after this call has returned and the caller's references are gone. The callback's second
    // argument is ignored.
    VelkoraUser::getUserByVelkoraId(userId, [featureId, userId, nav, enabled](std::shared_ptr<VelkoraUser> user, bool) {
        if (!user) {
            // A list of nobody's followers is no list: say so and open nothing.
            Log::line("Velkora (W) - No user with Id %@; feature %d is not opened", userId, featureId);
            return;
        }
        // The found user is wrapped as the object, in the same form the "My" list methods use for
        // the signed-in user.
        open(featureId, nav, enabled, Value::object(user->impl()->user));
    });
}

// A null tab bar reaches the session as a null controller. Options default to an empty Value, as
// in open.
void tab(int32_t featureId, const VelkoraTabBar& tabs, int32_t position, const Value& options = {}) {
    session().addFeature(featureId, tabs ? tabs->impl()->controller : nullptr, position, options);
}

// The session's internal button is wrapped in the public type's Impl. When the session returns
// none, the host gets nullptr rather than an empty wrapper.
std::shared_ptr<VelkoraButton> activationButton(bool toLeft) {
    auto button = session().velkoraActivationButtonOpensToLeft(toLeft);
    if (!button) return nullptr;
    auto impl = std::make_shared<VelkoraButton::Impl>();
    impl->button = button;
    return std::make_shared<VelkoraButton>(impl);
}

// Uses the same wrapping as activationButton, applied to the bar item.
std::shared_ptr<VelkoraBarItem> activationBarItem() {
    auto item = session().velkoraActivationBarItem();
    if (!item) return nullptr;
    auto impl = std::make_shared<VelkoraBarItem::Impl>();
    impl->item = item;
    return std::make_shared<VelkoraBarItem>(impl);
}

void registrationFailed(const std::string& error) {
    // The host's text becomes a foundation error with domain "RemoteNotificationErrorDomain", code
    // 0 and the text under "reason", because the session takes an error object, not a string.
    VelkoraAgentInternal::didFailToRegisterForRemoteNotificationsWithError(foundation::makeError(
        "RemoteNotificationErrorDomain", 0, Value(foundation::Dictionary{{"reason", Value(error)}})));
}

// Both helpers are shared by Velkora and VelkoraApi, so both classes return the same session
// lists.
std::vector<std::int32_t> topicIds() {
    return session().getChatRoomTopicIds();
}
std::vector<std::int32_t> quizIds() {
    return session().getQuizIds();
}

} // namespace

// ---- Velkora

void Velkora::initWithAppId(const std::string& appId, VelkoraCompletion completion) {
    // Starts with no location manager, no delay and mode 2, passing the completion on unchanged.
    start(appId, nullptr, 0, 2, std::move(completion));
}
void Velkora::setTestMode(bool testMode) {
    session().setTestMode(testMode);
}
void Velkora::setLocationManager(const std::shared_ptr<VelkoraLocationManager>& manager) {
    // A null manager is passed on as nullptr.
    session().setLocationManager(manager ? manager->impl()->manager : nullptr);
}
void Velkora::setCustomImageFetcher(const std::shared_ptr<VelkoraCustomImageFetcher>& fetcher) {
    // The host's fetcher and style sheet are adapted by host helpers into the session's own
    // interfaces before they are stored.
    session().setImageFetcher(host::adaptImageFetcher(fetcher));
}
void Velkora::setCustomStyleSheet(const std::shared_ptr<VelkoraStyleSheet>& styleSheet) {
    session().setCustomStyleSheet(host::adaptStyleSheet(styleSheet));
}
void Velkora::addSidebar(const std::shared_ptr<VelkoraWindow>& window, bool toLeft) {
    // A null window is passed on as nullptr.
    session().addSidebar(window ? window->impl()->window : nullptr, toLeft);
}
void Velkora::openSidebar() {
    // These sidebar calls go straight to the session's panel methods. VelkoraAgent's versions go
    // through velkoraVC and do nothing when it is absent.
    session().openPanel();
}
void Velkora::closeSidebar() {
    session().closePanel();
}
bool Velkora::isSidebarOpen() {
    return session().isPanelOpen();
}
void Velkora::disableSwipeToOpenSidebar() {
    session().pauseGestureHandler();
}
void Velkora::enableSwipeToOpenSidebar() {
    session().resumeGestureHandler();
}
bool Velkora::isSwipeOpenSidebar() {
    return session().isSwipeEnabled();
}
void Velkora::setVelkoraActivationButtonType(unsigned type) {
    session().setActivationButtonType(type);
}
std::shared_ptr<VelkoraButton> Velkora::velkoraActivationButtonOpensToLeft(bool toLeft) {
    return activationButton(toLeft);
}
std::shared_ptr<VelkoraBarItem> Velkora::velkoraActivationBarItem() {
    return activationBarItem();
}
void Velkora::openMenuInPopoverWithRect(const VelkoraRect& rect, const std::shared_ptr<VelkoraView>& view) {
    // The public rect is copied field by field into ui::Rect. A null view is passed as nullptr.
    session().openMenuInPopoverWithRect(ui::Rect{rect.x, rect.y, rect.width, rect.height},
                                        view ? view->impl()->view.get() : nullptr);
}
void Velkora::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& deviceToken) {
    // This goes to the static session method without calling prepareKit.
    VelkoraAgentInternal::didRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
}
void Velkora::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    registrationFailed(error);
}
void Velkora::didReceiveRemoteNotification(const VelkoraNotificationInfo& payload) {
    VelkoraAgentInternal::didReceiveRemoteNotification(host::valueOf(payload));
}
bool Velkora::handleOpenURL(const std::string& url) {
    // The screens are registered first, then the session decides. VelkoraAgent::handleOpenURL asks
    // only the Facebook connector instead.
    host::prepareKit();
    return VelkoraAgentInternal::handleOpenURLOfSession(url);
}
void Velkora::connectFacebook() {
    session().connectFacebook();
}
void Velkora::disconnectFacebook() {
    session().disconnectFacebook();
}
void Velkora::postToFeed(const std::string& text) {
    // Same as postToFeedWithLink with no link.
    VelkoraAgentInternal::postToFeedWithLink(text, std::nullopt);
}
void Velkora::postToFeedWithLink(const std::string& text, const std::optional<std::string>& link) {
    VelkoraAgentInternal::postToFeedWithLink(text, link);
}
void Velkora::postToFeedWithImage(const std::string& text, const std::optional<std::string>& imageUrl,
                                  const std::optional<std::string>& description,
                                  const std::optional<std::string>& subDescription,
                                  const std::optional<std::string>& actionVerb,
                                  const std::optional<std::string>& actionId) {
    // Every optional is passed on as given, so omitted fields arrive as nullopt.
    VelkoraAgentInternal::postToFeed(text, imageUrl, description, subDescription, actionVerb, actionId);
}
void Velkora::setUserScore(std::int32_t score, const std::string& level) {
    VelkoraAgentInternal::setUserScore(score, level);
}
void Velkora::preloadActivityWithCompletion(VelkoraCompletion c) {
    // The preload ids match those the open methods use for the same screens: 0 for activity, 2 for
    // chat rooms, 1 for inbox and 103 for quizzes.
    session().preloadFeature(0, std::move(c));
}
void Velkora::preloadChatRoomsWithCompletion(VelkoraCompletion c) {
    session().preloadFeature(2, std::move(c));
}
void Velkora::preloadInboxWithCompletion(VelkoraCompletion c) {
    session().preloadFeature(1, std::move(c));
}
void Velkora::preloadQuizzesWithCompletion(VelkoraCompletion c) {
    session().preloadFeature(103, std::move(c));
}
void Velkora::openMenuWithNavigationController(const VelkoraNavigation& nav, bool e) {
    // Each open method only picks a feature id. Id 103 serves both the quiz list and
    // openQuizWithId, which adds the quiz id as the object.
    open(110, nav, e);
}
void Velkora::openStickerStoreWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(111, nav, e);
}
void Velkora::openQuizWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(103, nav, e);
}
void Velkora::openInboxWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(1, nav, e);
}
void Velkora::openChatRoomsWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(2, nav, e);
}
void Velkora::openFeedbackWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(100, nav, e);
}
void Velkora::openActivityWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(0, nav, e);
}
void Velkora::openFindInviteFriendsWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(3, nav, e);
}
void Velkora::openLeaderboardWithNavigationController(const VelkoraNavigation& nav, bool e) {
    // Leaderboard is the one screen given an empty string as its object instead of the default
    // empty Value. The tab bar version does the same.
    open(102, nav, e, Value(""));
}
void Velkora::openRadarWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(4, nav, e);
}
void Velkora::openLoginWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(104, nav, e);
}
void Velkora::openSignupWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(105, nav, e);
}
void Velkora::openMyProfileWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(106, nav, e);
}
void Velkora::openTalkToUsWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(112, nav, e);
}
void Velkora::openMyFollowersWithNavigationController(const VelkoraNavigation& nav, bool e) {
    // The signed-in user is read from the session at call time and passed at once. The ForUser
    // variants of ids 113 to 115 wait for a lookup instead.
    open(113, nav, e, Value::object(session().velkoraUser()));
}
void Velkora::openMyFollowingWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(114, nav, e, Value::object(session().velkoraUser()));
}
void Velkora::openMyPostsWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(115, nav, e, Value::object(session().velkoraUser()));
}
void Velkora::openChatWithUser(const std::string& userId, const VelkoraNavigation& nav, bool e) {
    // The user id string goes to the feature unchanged; no lookup happens here.
    open(108, nav, e, Value(userId));
}
void Velkora::openProfileForUser(const std::string& userId, const VelkoraNavigation& nav, bool e) {
    open(107, nav, e, Value(userId));
}
void Velkora::openChatRoomWithTopicId(std::int32_t topicId, const VelkoraNavigation& nav, bool e) {
    open(109, nav, e, Value(topicId));
}
void Velkora::openQuizWithId(std::int32_t quizId, const VelkoraNavigation& nav, bool e) {
    open(103, nav, e, Value(quizId));
}
void Velkora::openFollowersForUser(const std::string& userId, const VelkoraNavigation& nav, bool e) {
    // These open nothing, and only log, when the id matches no user. When it does match, they open
    // later, from the lookup's callback.
    openForUser(113, userId, nav, e);
}
void Velkora::openFollowingForUser(const std::string& userId, const VelkoraNavigation& nav, bool e) {
    openForUser(114, userId, nav, e);
}
void Velkora::openPostsForUser(const std::string& userId, const VelkoraNavigation& nav, bool e) {
    openForUser(115, userId, nav, e);
}
std::int32_t Velkora::getFeatureBadgeNumber(std::uint32_t featureId) {
    return session().getFeatureBadgeNumber(featureId);
}
std::vector<std::int32_t> Velkora::getChatRoomTopics() {
    return topicIds();
}
std::vector<std::int32_t> Velkora::getQuizzes() {
    return quizIds();
}

std::shared_ptr<VelkoraMessage> Velkora::getLastMessageFromUser(const std::string& userId) {
    // Reads the repository's chat map directly. A missing entry and a null chat are both treated
    // as no chat: logged, and nullptr returned.
    const auto& chats = VelkoraChatsRepository::instance().userToChats();
    auto it = chats.find(userId);
    if (it == chats.end() || !it->second) {
        Log::line("Velkora - There is currently no chat with user with Id %@", userId);
        return nullptr;
    }
    const auto& messages = it->second->messages();
    // An empty list or a null first entry also gives nullptr.
    if (messages.empty() || !messages.front()) {
        Log::line("Velkora - No messages in chat with user with Id %@", userId);
        return nullptr;
    }
    auto impl = std::make_shared<VelkoraMessage::Impl>();
    // Returns the front of the chat's message list, so which message that is depends on the order
    // messages() keeps.
    impl->message = messages.front();
    return std::make_shared<VelkoraMessage>(impl);
}

bool Velkora::areNewMessagesFromUser(const std::string& userId) {
    return VelkoraChatsRepository::instance().isNewMessageFromUser(userId);
}

// ---- VelkoraApi

void VelkoraApi::initWithAppId(const std::string& appId, VelkoraCompletion completion) {
    // Repeats Velkora::initWithAppId's start with the same arguments instead of calling it.
    start(appId, nullptr, 0, 2, std::move(completion));
}
void VelkoraApi::setCustomStyleSheet(const std::shared_ptr<VelkoraStyleSheet>& s) {
    // Most VelkoraApi methods forward to Velkora. The open and tab methods call this file's
    // helpers directly with the same feature ids.
    Velkora::setCustomStyleSheet(s);
}
void VelkoraApi::addSidebar(const std::shared_ptr<VelkoraWindow>& window, bool toLeft) {
    Velkora::addSidebar(window, toLeft);
}
void VelkoraApi::openMenuInPopoverWithRect(const VelkoraRect& rect, const std::shared_ptr<VelkoraView>& view) {
    Velkora::openMenuInPopoverWithRect(rect, view);
}
void VelkoraApi::preloadActivityWithCompletion(VelkoraCompletion c) {
    Velkora::preloadActivityWithCompletion(std::move(c));
}
void VelkoraApi::preloadChatRoomsWithCompletion(VelkoraCompletion c) {
    Velkora::preloadChatRoomsWithCompletion(std::move(c));
}
void VelkoraApi::preloadInboxWithCompletion(VelkoraCompletion c) {
    Velkora::preloadInboxWithCompletion(std::move(c));
}
void VelkoraApi::preloadQuizzesWithCompletion(VelkoraCompletion c) {
    Velkora::preloadQuizzesWithCompletion(std::move(c));
}
void VelkoraApi::openMenuWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(110, nav, e);
}
void VelkoraApi::openStickerStoreWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(111, nav, e);
}
void VelkoraApi::openQuizWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(103, nav, e);
}
void VelkoraApi::openInboxWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(1, nav, e);
}
void VelkoraApi::openChatRoomsWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(2, nav, e);
}
void VelkoraApi::openFeedbackWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(100, nav, e);
}
void VelkoraApi::openActivityWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(0, nav, e);
}
void VelkoraApi::openFindInviteFriendsWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(3, nav, e);
}
void VelkoraApi::openLeaderboardWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(102, nav, e, Value(""));
}
void VelkoraApi::openRadarWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(4, nav, e);
}
void VelkoraApi::openLoginWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(104, nav, e);
}
void VelkoraApi::openSignupWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(105, nav, e);
}
void VelkoraApi::openMyProfileWithNavigationController(const VelkoraNavigation& nav, bool e) {
    open(106, nav, e);
}
void VelkoraApi::openChatWithUser(const std::string& userId, const VelkoraNavigation& nav, bool e) {
    open(108, nav, e, Value(userId));
}
void VelkoraApi::openProfileForUser(const std::string& userId, const VelkoraNavigation& nav, bool e) {
    open(107, nav, e, Value(userId));
}
void VelkoraApi::openChatRoomWithTopicId(std::int32_t topicId, const VelkoraNavigation& nav, bool e) {
    open(109, nav, e, Value(topicId));
}
void VelkoraApi::openQuizWithId(std::int32_t quizId, const VelkoraNavigation& nav, bool e) {
    open(103, nav, e, Value(quizId));
}
void VelkoraApi::addQuizToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    // The tab position is passed to the session unchanged; feature ids match the open methods.
    tab(103, t, p);
}
void VelkoraApi::addInboxToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    tab(1, t, p);
}
void VelkoraApi::addChatRoomsToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    tab(2, t, p);
}
void VelkoraApi::addFeedbackToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    tab(100, t, p);
}
void VelkoraApi::addActivityToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    tab(0, t, p);
}
void VelkoraApi::addFindInviteFriendsToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    tab(3, t, p);
}
void VelkoraApi::addRadarToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    tab(4, t, p);
}
void VelkoraApi::addLoginToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    tab(104, t, p);
}
void VelkoraApi::addSignupToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    tab(105, t, p);
}
void VelkoraApi::addMyProfileToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    tab(106, t, p);
}
void VelkoraApi::addLeaderboardToTabBarController(const VelkoraTabBar& t, std::int32_t p) {
    tab(102, t, p, Value(""));
}
void VelkoraApi::addChatWithUser(const std::string& userId, const VelkoraTabBar& t, std::int32_t p) {
    // The user id is passed as the feature's options, as the object is in openChatWithUser.
    tab(108, t, p, Value(userId));
}
std::int32_t VelkoraApi::getFeatureBadgeNumber(std::uint32_t featureId) {
    return Velkora::getFeatureBadgeNumber(featureId);
}
std::vector<std::int32_t> VelkoraApi::getChatRoomTopics() {
    // Uses the same shared helpers as Velkora.
    return topicIds();
}
std::vector<std::int32_t> VelkoraApi::getQuizzes() {
    return quizIds();
}

// ---- VelkoraAgent

void VelkoraAgent::startSession(const std::string& appId, const std::shared_ptr<VelkoraLocationManager>& m) {
    // Across these overloads the mode is always 0; an omitted delay is 0 and an omitted completion
    // is nullptr.
    start(appId, m, 0, 0, nullptr);
}
void VelkoraAgent::startSession(const std::string& appId, const std::shared_ptr<VelkoraLocationManager>& m,
                                float delay) {
    start(appId, m, delay, 0, nullptr);
}
void VelkoraAgent::startSession(const std::string& appId, const std::shared_ptr<VelkoraLocationManager>& m,
                                VelkoraCompletion c) {
    start(appId, m, 0, 0, std::move(c));
}
void VelkoraAgent::startSession(const std::string& appId, const std::shared_ptr<VelkoraLocationManager>& m, float delay,
                                VelkoraCompletion c) {
    start(appId, m, delay, 0, std::move(c));
}
void VelkoraAgent::setTestMode(bool testMode) {
    session().setTestMode(testMode);
}
void VelkoraAgent::setCustomImageFetcher(const std::shared_ptr<VelkoraCustomImageFetcher>& f) {
    Velkora::setCustomImageFetcher(f);
}
void VelkoraAgent::openSidebar() {
    // Does nothing when the session has no velkoraVC.
    if (auto sidebar = session().velkoraVC()) sidebar->openPanel();
}
void VelkoraAgent::closeSidebar() {
    if (auto sidebar = session().velkoraVC()) sidebar->closePanel();
}
void VelkoraAgent::pauseSwipe() {
    session().pauseGestureHandler();
}
void VelkoraAgent::resumeSwipe() {
    session().resumeGestureHandler();
}
bool VelkoraAgent::isSwipeEnalbed() {
    return session().isSwipeEnabled();
}
void VelkoraAgent::setVelkoraActivationButtonType(unsigned type) {
    session().setActivationButtonType(type);
}
std::shared_ptr<VelkoraButton> VelkoraAgent::velkoraActivationButtonOpensToLeft(bool toLeft) {
    return activationButton(toLeft);
}
std::shared_ptr<VelkoraBarItem> VelkoraAgent::velkoraActivationBarItem() {
    return activationBarItem();
}
void VelkoraAgent::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& deviceToken) {
    // Uses the same static entry points as the Velkora versions.
    VelkoraAgentInternal::didRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
}
void VelkoraAgent::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    registrationFailed(error);
}
void VelkoraAgent::didReceiveRemoteNotification(const VelkoraNotificationInfo& payload) {
    VelkoraAgentInternal::didReceiveRemoteNotification(host::valueOf(payload));
}
bool VelkoraAgent::handleOpenURL(const std::string& url) {
    // Returns false when the session has no Facebook connector, otherwise the connector's own
    // answer. The session's handleOpenURLOfSession is never asked.
    auto connector = session().fbConnector();
    return connector && connector->handleOpenURL(url);
}
void VelkoraAgent::connectFacebook() {
    session().connectFacebook();
}
void VelkoraAgent::disconnectFacebook() {
    session().disconnectFacebook();
}
void VelkoraAgent::postToFacebookWall(const std::string& text) {
    // The text goes under "description" with a null callback, so no result is reported. With no
    // connector, nothing is posted.
    if (auto connector = session().fbConnector()) connector->postToWall({{"description", text}}, nullptr);
}
void VelkoraAgent::postToFeed(const std::string& text) {
    Velkora::postToFeed(text);
}
void VelkoraAgent::postToFeedWithLink(const std::string& text, const std::optional<std::string>& link) {
    Velkora::postToFeedWithLink(text, link);
}
void VelkoraAgent::postToFeedWithImage(const std::string& text, const std::optional<std::string>& imageUrl,
                                       const std::optional<std::string>& description,
                                       const std::optional<std::string>& subDescription,
                                       const std::optional<std::string>& actionVerb,
                                       const std::optional<std::string>& actionId) {
    Velkora::postToFeedWithImage(text, imageUrl, description, subDescription, actionVerb, actionId);
}
void VelkoraAgent::setUserScore(std::int32_t score) {
    // The level is always passed as an empty string.
    VelkoraAgentInternal::setUserScore(score, std::string());
}
bool VelkoraAgent::isUserLoggedIn() {
    // The record's identity decides, not the names: an account may have none.
    auto info = session().getUserInfo();
    return info && info->isSignedIn();
}
std::optional<std::string> VelkoraAgent::getUserId() {
    auto user = session().velkoraUser();
    // Returns nullopt when there is no signed-in user, otherwise the user's own optional id.
    return user ? user->userId() : std::nullopt;
}
bool VelkoraAgent::isPopInAdsEnabled() {
    // These ad methods make the same session calls as VelkoraAds.
    return session().isPopInAdsEnabled();
}
void VelkoraAgent::showPopInAdNow() {
    session().showPopInAdNow();
}
void VelkoraAgent::disablePopInAds(bool disable) {
    session().disablePopInAds(disable);
}
void VelkoraAgent::disableSideBarAds(bool disable) {
    session().disableSideBarAds(disable);
}

// ---- VelkoraAds

bool VelkoraAds::isPopInAdsEnabled() {
    // VelkoraAds repeats VelkoraAgent's ad calls unchanged.
    return session().isPopInAdsEnabled();
}
void VelkoraAds::showPopInAdNow() {
    session().showPopInAdNow();
}
void VelkoraAds::disablePopInAds(bool disable) {
    session().disablePopInAds(disable);
}
void VelkoraAds::disableSideBarAds(bool disable) {
    session().disableSideBarAds(disable);
}

} // namespace velkora
