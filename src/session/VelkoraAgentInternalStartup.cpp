// The session's start: the host's start call, the start-up steps in their order, the wait for the host's
// window, readiness, the two first replies that complete a start, and the return from background.
#include <optional>
#include <utility>

#include "data/VelkoraAppData.h"
#include "data/VelkoraAppDealsRepository.h"
#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/services/LocationManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/Window.h"
#include "server/VelkoraProtocolWrapper.h"
#include "server/VelkoraServerApi.h"
#include "server/utils/VelkoraDynamicFrameworkLoader.h"
#include "session/VelkoraAgentInternalDelegates.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "session/VelkoraChatsRepository.h"
#include "session/VelkoraDeviceIdentity.h"
#include "session/VelkoraFeedMessagesRepository.h"
#include "session/VelkoraKitObjects.h"
#include "session/VelkoraNavControllerViewController.h"
#include "session/VelkoraScreenRegistry.h"
#include "social/VelkoraUsersFetcher.h"
#include "velkora/VelkoraNotifications.h"

namespace velkora {

using foundation::Log;
using foundation::NotificationObserver;
using foundation::Value;

namespace {

// Set once the first start call has been handled, for the life of the process (tests reset it).
bool g_startCalled = false;

// A start request that failed is asked again after this many seconds, until it is answered.
constexpr double kStartRetrySeconds = 15;

foundation::RunLoop& mainLoop() {
    return foundation::RunLoop::main();
}

} // namespace

void VelkoraAgentInternal::resetStartFlagForTests() {
    g_startCalled = false;
}

void VelkoraAgentInternal::startSession(const std::string& appId,
                                        std::shared_ptr<services::LocationManager> locationManager, float delay,
                                        int32_t startMode, std::function<void()> completion) {
    auto& self = instance();
    Log::line("Velkora - ... Starting Velkora %@", kVelkoraBuild);
    Log::line("Velkora - startSession called: firstTime = %d; mode = %d", g_startCalled ? 0 : 1, startMode);
    if (appId.empty()) {
        // Without an application id every request would be refused by the service: nothing starts, and
        // the block of a start that does not happen never runs, whether or not an earlier start completed.
        Log::line("Velkora (E) - startSession called with an empty application id; the session is not started");
        self.announceStartFailure("empty application id", false);
        return;
    }
    self.takeCompletion(std::move(completion));
    self.startMode_ = startMode;
    self.locationManager_ = std::move(locationManager);
    if (g_startCalled) {
        // A delayed first start still waits for its timer: it does all the rest, once.
        if (self.startTimer_) return;
        self.closeView();
        if (startMode != 2)
            self.initWindow();
        else
            self.initVelkora();
        self.runCompletionsIfIdle();
        return;
    }
    announceUnwritableDataFolder();
    if (delay > 0) {
        self.startTimer_ = mainLoop().schedule(delay, false, [appId](foundation::Timer&) {
            auto& s = instance();
            Log::line("Velkora - startSession called from timer: appId = %@", appId);
            s.startTimer_.reset();
            s.startSessionNow(appId);
            s.handlePendingRequests();
        });
    } else {
        self.startSessionNow(appId);
    }
    g_startCalled = true;
}

void VelkoraAgentInternal::announceStartFailure(const std::string& reason, bool asksAgain) {
    if (asksAgain) {
        if (startFailureSaid_) return;
        startFailureSaid_ = true;
        Log::line("Velkora (E) - the start could not complete: %@; it completes when the service answers", reason);
    }
    foundation::NotificationCenter::defaultCenter().post(
        kVelkoraStartFailed, nullptr,
        Value(foundation::Dictionary{{"reason", Value(reason)}, {"asksAgain", Value(asksAgain)}}));
}

void VelkoraAgentInternal::announceUnwritableDataFolder() {
    // The log names the cause; the host, which chose the folder, hears it too, and the start goes on.
    const auto unwritable = foundation::Paths::firstUnwritableFolder();
    if (!unwritable) return;
    foundation::NotificationCenter::defaultCenter().post(
        kVelkoraDataFolderNotWritable, nullptr,
        Value(foundation::Dictionary{{"folder", Value(unwritable->path)}, {"reason", Value(unwritable->reason)}}));
}

void VelkoraAgentInternal::takeCompletion(std::function<void()> completion) {
    if (completion) startSessionCompletionBlks_.push_back(std::move(completion));
}

void VelkoraAgentInternal::runCompletionsIfIdle() {
    if (!cycleRunning_ && lastCycleCompleted_) runCompletions();
}

void VelkoraAgentInternal::runCompletions() {
    // Each block runs once and is let go; one that starts the kit again queues for the next completion.
    auto blocks = std::move(startSessionCompletionBlks_);
    startSessionCompletionBlks_.clear();
    for (auto& block : blocks)
        block();
}

std::optional<std::string> VelkoraAgentInternal::uuidKey() {
    if (!deviceIdentity_) startDeviceIdentity();
    return deviceIdentity_->uuidKey();
}

std::optional<std::string> VelkoraAgentInternal::uuidSHA1() {
    if (!deviceIdentity_) startDeviceIdentity();
    return deviceIdentity_->uuidSHA1();
}

void VelkoraAgentInternal::startDeviceIdentity() {
    if (!deviceIdentity_) deviceIdentity_ = std::make_shared<VelkoraDeviceIdentity>();
    deviceIdentity_->initUUID();
}

void VelkoraAgentInternal::startSessionNow(const std::string& appId) {
    startDeviceIdentity();
    // A start that asks for its first replies now holds its first poll back until they came: on a busy
    // machine a poll answered beside them delays what the host waits for. One that waits for the host's
    // window polls at once, as the wait may be long.
    const bool startsNow = startsAtOnce();
    if (startsNow) {
        VelkoraServerApi::holdPolls();
        // The service works on the first replies while the stored records are decoded.
        askFirstRepliesAhead(appId);
    }
    initUserInfo(appId);
    initAppData(appId);
    initWindow();
    initTwitterConnector();
    initFacebookConnector();
    initUserFetchers();
    VelkoraServerApi::startSession(appId, startLocationManagerIfRequired());
    if (startsNow) initVelkora();
}

bool VelkoraAgentInternal::startsAtOnce() const {
    if (startMode_ == 2) return true;
    // The window initWindow() takes: the key window in the usual mode, whatever the host named otherwise.
    if (startMode_ == 0) return ui::Application::instance().keyWindowShared() != nullptr;
    return appWindow() != nullptr;
}

void VelkoraAgentInternal::askFirstRepliesAhead(const std::string& appId) {
    // Only a returning user's record names the user the session takes; a new user is made first. The
    // record is looked at for its ids alone here, and decoded from the same reading while the service
    // answers.
    std::optional<std::string> userId;
    if (userInfo_) {
        if (userInfo_->appId() == std::optional<std::string>(appId)) userId = userInfo_->userId();
    } else {
        userRecordReadAhead_ = readUserRecord();
        const auto& reading = userRecordReadAhead_->reading;
        // A record without an application id is an older one's, taken for this application's.
        if (auto ids = reading ? VelkoraUserInfo::idsOfArchive(*reading) : nullptr;
            ids && ids->appId().value_or(appId) == appId)
            userId = ids->userId();
    }
    // One cycle for whatever is asked for ahead.
    const auto openCycleOnce = [this] {
        if (!std::exchange(cycleOpenedAhead_, true)) openCycle();
    };
    if (userId && !userId->empty()) {
        openCycleOnce();
        userDataAskedAhead_.emplace(*userId);
        VelkoraServerApi::getUserDataAhead(appId, *userId,
                                           userDataCallback(cycle_, userDataAskedAhead_->superseded, *userId));
        // On its way while the configuration's record is read.
        foundation::UrlConnection::sendStarted();
    }
    // The configuration is asked for with the version its record names, looked at in the record's reading
    // without decoding it; the decoding then runs while the service answers.
    if (appData_) return;
    appRecordReadAhead_ = readAppRecord();
    const auto& reading = appRecordReadAhead_->reading;
    const auto stored = reading ? VelkoraAppData::versionOfArchive(*reading) : nullptr;
    if (!stored) return;
    openCycleOnce();
    auto& ahead = appDataAskedAhead_.emplace(std::nullopt);
    ahead.with = VelkoraServerApi::getAppDataAhead(appId, stored, appDataCallback(cycle_, ahead.superseded));
    foundation::UrlConnection::sendStarted();
}

bool VelkoraAgentInternal::windowIsUsable(const std::shared_ptr<ui::Window>& window) const {
    return window && window->windowLevel() != ui::WindowLevel::Alert;
}

void VelkoraAgentInternal::initWindow() {
    if (startMode_ != 0) return;
    auto window = ui::Application::instance().keyWindowShared();
    appWindow_ = window;
    if (windowIsUsable(window)) {
        if (VelkoraAppSettings::changeNumber() == 0 || sidebarInstalled_) return;
        initView(appData_ && appData_->opensRight(), false);
        return;
    }
    Log::line("Velkora - Window is not ready yet - either nil or an alert one");
    windowObserver_ = NotificationObserver(ui::kWindowDidBecomeKeyNotification, nullptr,
                                           [this](const foundation::Notification&) { windowBecomeKey(); });
}

void VelkoraAgentInternal::windowBecomeKey() {
    auto window = ui::Application::instance().keyWindowShared();
    // The kit's own popups live in alert windows: the wait goes on until the host's window is key.
    if (!windowIsUsable(window)) return;
    Log::line("Velkora - Window become Key Window. Starting ...");
    foundation::NotificationCenter::defaultCenter().removeObserver(windowObserver_.release());
    appWindow_ = window;
    if (VelkoraAppSettings::changeNumber() != 0 && !sidebarInstalled_)
        initView(appData_ && appData_->opensRight(), false);
    initVelkora();
}

std::shared_ptr<VelkoraSidebarController> VelkoraAgentInternal::makeSidebar() {
    std::string nib = std::string(ui::Device::current().isPad() ? "iPad_" : "") + "VelkoraMainMenuView";
    return VelkoraScreenRegistry::instance().makeObject<VelkoraSidebarController>(
        VelkoraKitObjectNames::kSidebar, Value(foundation::Dictionary{{"nibName", Value(nib)}}));
}

void VelkoraAgentInternal::initView(bool opensRight, bool ignoreStartMode) {
    if (!ignoreStartMode && startMode_ != 0) return;
    auto window = appWindow();
    if (!window) return;
    auto sidebar = makeSidebar();
    if (!sidebar || !sidebar->viewController()) return;
    velkoraVC_ = sidebar;
    sidebar->setIsMenuMode(false);
    sidebar->setIsTopPanelViewHidden(true);
    gesturesHandler_ = VelkoraScreenRegistry::instance().makeObject<VelkoraActivationGestures>(
        VelkoraKitObjectNames::kActivationGesturesHandler,
        Value(foundation::Dictionary{{"window", Value::object(window)}, {"opensRight", Value(opensRight)}}));
    if (gesturesHandler_) gesturesHandler_->setUserPaused(userPausedSwipe_);
    auto nav = VelkoraNavControllerViewController::createHidingBar(sidebar->viewController());
    sidebar->setVelkoraNavController(nav);
    sidebar->viewController()->view()->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin |
                                                           ui::AutoresizingFlexibleHeight);
    window->insertSubview(nav->view(), 0);
    sidebarInstalled_ = true;
    implicitPreloadFeatures();
}

void VelkoraAgentInternal::closeView() {
    // Only the kit's own view leaves the window: a menu on the host's stack or on show elsewhere is the
    // host's to close, and the host's views stay where they are.
    if (velkoraVC_ && sidebarInstalled_) {
        if (auto nav = velkoraVC_->velkoraNavController()) nav->view()->removeFromSuperview();
        velkoraVC_->setVelkoraNavController(nullptr);
    }
    sidebarInstalled_ = false;
    velkoraVC_.reset();
    gesturesHandler_.reset();
}

void VelkoraAgentInternal::addSidebar(const std::shared_ptr<ui::Window>& window, bool toLeft) {
    if (!windowIsUsable(window)) {
        Log::line("Velkora - Window is not ready yet - either nil or an alert one");
        return;
    }
    appWindow_ = window;
    if (VelkoraAppSettings::changeNumber() == 0) {
        // Asked for before the first configuration: it is put in once the configuration arrives.
        pendingSidebarLeft_ = toLeft;
        return;
    }
    pendingSidebarLeft_.reset();
    if (sidebarInstalled_) {
        // Added again: one sidebar, in the window named last.
        auto nav = velkoraVC_ ? velkoraVC_->velkoraNavController() : nullptr;
        auto* shownIn = nav && nav->viewIfLoaded() ? nav->viewIfLoaded()->window() : nullptr;
        if (shownIn == window.get()) return;
        closeView();
    }
    initView(toLeft, true);
}

void VelkoraAgentInternal::initVelkora() {
    if (userInfo_ && !userInfo_->migratedTo220() && appData_) appData_->setChangeNumber(0);
    // The promoted applications are asked for once the cycle's first replies came (sendHeldBackground).
    appDealsHeldByStart_ = appData_ && appData_->isAppDealsEnabled();
    startCycle();
    foregroundObserver_ = NotificationObserver("UIApplicationWillEnterForegroundNotification", nullptr,
                                               [this](const foundation::Notification&) { appReturnFromBackground(); });
    scheduleEntryBanner();
    foundation::NotificationCenter::defaultCenter().post("VelkoraIsReady");
    signinObserver_ = NotificationObserver("VelkoraUserSigninChanged", nullptr,
                                           [this](const foundation::Notification&) { updateBadgeData(); });
    isVelkoraReady_ = true;
    // What the host posted or scored before the kit was ready goes out now, whatever the start's delay.
    handlePendingRequests();
}

void VelkoraAgentInternal::startCycle() {
    // A start that asked for its first replies ahead opened its cycle then.
    if (!std::exchange(cycleOpenedAhead_, false)) openCycle();
    const auto userAhead = std::exchange(userDataAskedAhead_, std::nullopt);
    const auto appAhead = std::exchange(appDataAskedAhead_, std::nullopt);
    // The configuration asked for ahead stands only if the decoded record asks the same: one that proved
    // damaged, or that this start asks for whole, is asked for again, and the first answer let go (an
    // "unchanged" to a change number the kit does not hold would leave it without a configuration).
    if (!appAhead || appAhead->with != VelkoraServerApi::appDataChangeNumber()) {
        if (appAhead) *appAhead->superseded = true;
        askAppData(cycle_);
    }
    // The user's data asked for ahead stands only for the user the decoded record names.
    if (!userAhead || !userInfo_ || userInfo_->userId() != userAhead->with) {
        if (userAhead) *userAhead->superseded = true;
        askUserData(cycle_);
    }
    // What the host waits for leaves before the rest of the start is done (its notifications, the
    // requests the host made before the kit was ready).
    foundation::UrlConnection::sendStarted();
}

void VelkoraAgentInternal::openCycle() {
    ++cycle_;
    isAppDataReceived_ = false;
    isUserDataReceived_ = false;
    cycleRunning_ = true;
    startFailureSaid_ = false;
    // A start asks for both anew, the user's data after a change of account as well.
    for (auto* timer : {&appDataRetry_, &userDataRetry_, &updatedUserDataRetry_}) {
        if (*timer) (*timer)->invalidate();
        timer->reset();
    }
}

void VelkoraAgentInternal::askAppData(uint64_t cycle) {
    VelkoraServerApi::getAppData(appDataCallback(cycle));
}

VelkoraCallback VelkoraAgentInternal::appDataCallback(uint64_t cycle, std::shared_ptr<bool> superseded) {
    return firstReplyCallback(
        cycle, std::move(superseded), [this](const Value& v) { gotAppData(v.asObject<VelkoraAppData>()); },
        &VelkoraAgentInternal::isAppDataReceived_, &VelkoraAgentInternal::appDataRetry_,
        &VelkoraAgentInternal::askAppData);
}

void VelkoraAgentInternal::askUserData(uint64_t cycle) {
    VelkoraServerApi::getUserData(userDataCallback(cycle));
}

VelkoraCallback VelkoraAgentInternal::userDataCallback(uint64_t cycle, std::shared_ptr<bool> superseded,
                                                       std::optional<std::string> askedFor) {
    if (!askedFor) askedFor = VelkoraServerApi::currentUserId();
    // A user the service does not know is not waited for: a new one is made, and its data asked for.
    auto unknownUserReplaced = [this, cycle, askedFor](const foundation::ErrorPtr& error) {
        if (!error || error->domain != "USER_NOT_FOUND") return false;
        if (!VelkoraServerApi::replaceUnknownUser(askedFor)) return false;
        askUserData(cycle);
        return true;
    };
    return firstReplyCallback(
        cycle, std::move(superseded), [this](const Value& v) { gotMyUserData(v.asObject<VelkoraUserInternal>()); },
        &VelkoraAgentInternal::isUserDataReceived_, &VelkoraAgentInternal::userDataRetry_,
        &VelkoraAgentInternal::askUserData, std::move(unknownUserReplaced));
}

VelkoraCallback VelkoraAgentInternal::firstReplyCallback(uint64_t cycle, std::shared_ptr<bool> superseded,
                                                         std::function<void(const Value&)> heard,
                                                         bool VelkoraAgentInternal::*received,
                                                         std::shared_ptr<foundation::Timer> VelkoraAgentInternal::*retry,
                                                         void (VelkoraAgentInternal::*ask)(uint64_t),
                                                         std::function<bool(const foundation::ErrorPtr&)> recovered) {
    return VelkoraCallback::make(
        delegates_,
        [superseded, heard = std::move(heard)](const Value& v) {
            if (!(superseded && *superseded)) heard(v);
        },
        [this, cycle, superseded, received, retry, ask,
         recovered = std::move(recovered)](const foundation::ErrorPtr& error) {
            if (superseded && *superseded) return;
            if (cycle == cycle_ && !(this->*received)) {
                if (recovered && recovered(error)) return;
                announceStartFailure(error ? error->userInfo["description"].toText().value_or(error->domain)
                                           : std::string("no reply"),
                                     true);
                sendHeldBackground();
                retryLater(this->*retry, ask, cycle);
            }
        });
}

void VelkoraAgentInternal::retryLater(std::shared_ptr<foundation::Timer>& timer,
                                      void (VelkoraAgentInternal::*ask)(uint64_t), uint64_t cycle) {
    if (timer && timer->isValid()) return;
    timer = mainLoop().schedule(kStartRetrySeconds, false, [this, ask, cycle](foundation::Timer&) {
        if (cycle == cycle_) (this->*ask)(cycle);
    });
}

void VelkoraAgentInternal::completeCycleIfBothArrived(bool wasComplete) {
    if (wasComplete || !isAppDataReceived_ || !isUserDataReceived_) return;
    cycleRunning_ = false;
    lastCycleCompleted_ = true;
    runCompletions();
    // What is fetched ahead of need leaves once the host has its completion; a completion that started the
    // kit again holds it for that start instead.
    if (!cycleRunning_) sendHeldBackground();
    writeHeldUserInfo();
}

void VelkoraAgentInternal::writeHeldUserInfo() {
    if (!userInfoWriteHeld_) return;
    userInfoWriteHeld_ = false;
    saveUserInfo();
}

void VelkoraAgentInternal::sendHeldBackground() {
    // A first reply that failed leaves the start waiting for its retry: the record is not held for that.
    if (cycleRunning_) writeHeldUserInfo();
    // Only a start holds the polls: releasing them costs nothing where none is held.
    VelkoraServerApi::releasePolls();
    if (appDealsHeldByStart_) {
        appDealsHeldByStart_ = false;
        VelkoraServerApi::getAppDeals(
            VelkoraCallback::make(delegates_, [this](const Value& deals) { gotAppDeals(deals); }));
    }
}

void VelkoraAgentInternal::gotAppData(const std::shared_ptr<VelkoraAppData>& appData) {
    // No configuration comes when the one kept is still current.
    Log::line("Velkora - gotAppData: %@, %d",
              appData ? std::string("<VelkoraAppData>") : std::string("no new configuration"),
              appData ? appData->changeNumber() : 0);
    quizProductsObserver_ = NotificationObserver("VelkoraNotificationQuizIAPDataGathered", nullptr,
                                                 [this](const foundation::Notification&) { didReceiveQuizProducts(); });
    auto& registry = VelkoraScreenRegistry::instance();
    if (auto products = registry.makeObject<VelkoraQuizProducts>(VelkoraKitObjectNames::kQuizIAPServerManager))
        products->initProducts();
    if (appData) foundation::NotificationCenter::defaultCenter().post("VelkoraAppDataReceived");
    startLocationManagerIfRequired();
    if (auto ads = registry.makeObject<VelkoraNativeAds>(VelkoraKitObjectNames::kNativeAds)) ads->reset();
    if (!sidebarInstalled_) initView(appData_ && appData_->opensRight(), false);
    if (pendingSidebarLeft_ && VelkoraAppSettings::changeNumber() != 0) {
        const bool left = *pendingSidebarLeft_;
        pendingSidebarLeft_.reset();
        if (!sidebarInstalled_) initView(left, true);
    }
    configureAppBannerHandling(appData != nullptr);
    updateBadgeData();
    // A first start has no configuration kept when it begins, so it held no request for the promoted
    // applications: the configuration that arrives and shows them has them asked for with what the start
    // holds back, or at once when that has already gone. Otherwise the sidebar's row and the banner stay
    // empty until the sidebar has been opened and closed.
    if (appData && appData->isAppDealsEnabled() && !VelkoraAppDealsRepository::instance().lastUpdateTime())
        appDealsHeldByStart_ = true;
    const bool wasComplete = isAppDataReceived_ && isUserDataReceived_;
    isAppDataReceived_ = true;
    completeCycleIfBothArrived(wasComplete);
    if (appDealsHeldByStart_ && !cycleRunning_) sendHeldBackground();
}

void VelkoraAgentInternal::gotMyUserData(const std::shared_ptr<VelkoraUserInternal>& user) {
    // A guest has no names yet: the log says so in words, as the start-up's other lines do, not "(null)".
    auto nameOrNone = [](const std::optional<std::string>& name) {
        return name && !name->empty() ? *name : std::string("none yet");
    };
    Log::line("Velkora - Got my user data. user is %@, %@",
              user ? nameOrNone(user->firstName()) : std::string("none yet"),
              user ? nameOrNone(user->lastName()) : std::string("none yet"));
    velkoraUser_ = user;
    // A returning user's record already holds the mark: it is still written, with whatever else changed in
    // it since the last write, but after the start's completion ran, so the archiving does not stand
    // between the replies and the host (when this reply comes first, between the configuration's reply
    // and the host).
    bool saveAfterCompletion = false;
    if (user && userInfo_) {
        if (user->isAnonymous()) {
            Log::line("Velkora - user is anonymous");
            if (userInfo_->migratedTo220()) {
                saveAfterCompletion = true;
            } else {
                userInfo_->setMigratedTo220(true);
                saveUserInfo();
            }
        } else {
            if (!userInfo_->migratedTo220()) backwardCompatabilitySignUpSocialNetworks();
            if (userInfo_->isOnlyEmailConnected()) {
                userInfo_->setEmailId(user->email());
                userInfo_->setEmailName(VelkoraUserDetailsDisplayer::nameFull(user.get()));
                userInfo_->setEmailPhoto(user->userPhotoUrl());
                saveUserInfo();
            }
        }
    }
    updateStickerPacksInfo();
    VelkoraScreenRegistry::instance().runUserDataDuties();
    foundation::NotificationCenter::defaultCenter().post("VelkoraUserDataReceived");
    const bool wasComplete = isAppDataReceived_ && isUserDataReceived_;
    isUserDataReceived_ = true;
    if (saveAfterCompletion) userInfoWriteHeld_ = true;
    completeCycleIfBothArrived(wasComplete);
    // Outside a start (a later reply of the user's data) nothing holds it.
    if (!cycleRunning_) writeHeldUserInfo();
}

void VelkoraAgentInternal::gotUpdatedUserData(const std::shared_ptr<VelkoraUserInternal>& user) {
    gotMyUserData(user);
    if (isFeaturePreloaded(1)) VelkoraChatsRepository::instance().reset();
    if (isFeaturePreloaded(0)) VelkoraFeedMessagesRepository::instance().resetRepository();
    if (isFeaturePreloaded(2)) VelkoraChatRoomsTopicsRepository::instance().clearRepository();
}

void VelkoraAgentInternal::askUpdatedUserData(const std::optional<std::string>& userId) {
    if (updatedUserDataRetry_) updatedUserDataRetry_->invalidate();
    updatedUserDataRetry_.reset();
    VelkoraServerApi::setUserId(userId);
    // An answer about an account the device has left since is not the user's any more, nor is its failure.
    auto stillTheAccount = [this, userId] { return userInfo_ && userInfo_->userId() == userId; };
    VelkoraServerApi::getUserData(VelkoraCallback::make(
        delegates_,
        [this, stillTheAccount](const Value& v) {
            if (stillTheAccount()) gotUpdatedUserData(v.asObject<VelkoraUserInternal>());
        },
        [this, userId, stillTheAccount](const foundation::ErrorPtr& error) {
            if (!stillTheAccount()) return;
            Log::line("Velkora (W) - Could not get the user's data: %@",
                      error ? error->domain : std::string("no reply"));
            // Whoever waits for the data (a spinner, the host's call that changed the account) stops
            // waiting; the data is asked for again a while later, and its arrival redraws what shows it.
            foundation::NotificationCenter::defaultCenter().post(kUserDataNotReceivedNotification);
            updatedUserDataRetry_ = mainLoop().schedule(kStartRetrySeconds, false, [this, userId,
                                                                                    stillTheAccount](foundation::Timer&) {
                if (stillTheAccount()) askUpdatedUserData(userId);
            });
        }));
}

void VelkoraAgentInternal::appReturnFromBackground() {
    Log::line("Velkora - app returns from the background. clearing badge number");
    ui::Application::instance().setApplicationIconBadgeNumber(0);
    VelkoraServerApi::getAppData(
        VelkoraCallback::make(delegates_, [this](const Value& v) { gotAppData(v.asObject<VelkoraAppData>()); }));
}

void VelkoraAgentInternal::initUserFetchers() {
    if (!facebookFetcher_) {
        facebookFetcher_ = VelkoraSNUserFetcher::create();
        facebookFetcher_->setSocialNetwork(0);
    }
    if (!twitterFetcher_) {
        twitterFetcher_ = VelkoraSNUserFetcher::create();
        twitterFetcher_->setSocialNetwork(1);
    }
}

std::shared_ptr<services::LocationManager> VelkoraAgentInternal::startLocationManagerIfRequired() {
    const bool available = VelkoraDynamicFrameworkLoader::loadClass("CLLocationManager", "CoreLocation") != nullptr;
    if (available && services::LocationManager::locationServicesEnabled() && appData_ && appData_->isRadarEnabled()) {
        if (locationManager_) return locationManager_;
        locationManager_ = services::LocationManager::create();
        locationManager_->startUpdatingLocation();
        VelkoraServerApi::activateLocationManager(locationManager_);
        return locationManager_;
    }
    Log::line("Velkora - Location services are not enabled or Radar is disabled");
    VelkoraServerApi::activateLocationManager(nullptr);
    return nullptr;
}

void VelkoraAgentInternal::backwardCompatabilitySignUpSocialNetworks() {
    if (!userInfo_) return;
    std::string facebookId = userInfo_->isFacebookConnected() ? std::to_string(userInfo_->fbId()) : "0";
    std::string twitterId = userInfo_->isTwitterConnected() ? std::to_string(userInfo_->twitterId()) : "0";
    if (!userInfo_->isFacebookConnected() && !userInfo_->isTwitterConnected()) {
        userInfo_->setMigratedTo220(true);
        saveUserInfo();
        return;
    }
    VelkoraServerApi::bcSignUp(VelkoraCallback::make(delegates_, [this](const Value& v) { bcSignedUp(v); }), facebookId,
                               twitterId);
}

void VelkoraAgentInternal::bcSignedUp(const Value& reply) {
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (auto* d = reply.asDictionary())
            if (auto* v = d->find(key)) return v->toText();
        return std::nullopt;
    };
    if (auto deviceId = text("deviceId")) {
        VelkoraServerApi::setDeviceId(deviceId);
        if (userInfo_) {
            userInfo_->setDeviceId(deviceId);
            userInfo_->setMigratedTo220(true);
            saveUserInfo();
        }
    } else if (auto userId = text("userId")) {
        if (userInfo_) userInfo_->setMigratedTo220(true);
        resetUserInfoWithUserId(userId);
    } else {
        Log::line("Velkora (E) - Failed performing backward compatability sign up !!");
    }
}

void VelkoraAgentInternal::handlePendingRequests() {
    // Only a ready kit sends; until then the records wait for the replay that readiness makes.
    if (!isVelkoraReady_) return;
    auto records = std::move(pendingRequests_);
    pendingRequests_.clear();
    for (const auto& record : records) {
        auto text = [&](const char* key) -> std::optional<std::string> {
            if (auto* d = record.asDictionary())
                if (auto* v = d->find(key)) return v->toText();
            return std::nullopt;
        };
        auto type = text("requestType");
        Log::line("Velkora - handle pending request type=%@", type.value_or("(null)"));
        if (type == std::optional<std::string>("feed")) {
            postToFeed(text("feedMessage"), text("imageUrl"), text("description"), text("subDesc"), text("actionVerb"),
                       text("actionId"));
        } else if (type == std::optional<std::string>("setScore")) {
            const Value* score = record.asDictionary()->find("score");
            setUserScore(score ? score->int64Or(0) : 0, text("level"));
        }
    }
}

} // namespace velkora
