// The session's smaller duties: the host's feed posts and scores (kept until the kit is ready), the
// user's sticker packs and their pictures, promoted applications and nearby users, opened URLs, the
// pop-in banner and the check of the configured quiz products.
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppDealsRepository.h"
#include "data/VelkoraStickerPack.h"
#include "data/VelkoraUserInfo.h"
#include "data/VelkoraUsersRepository.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiNotifications.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternalDelegates.h"
#include "session/VelkoraChatRoomsTopicsRepository.h"
#include "session/VelkoraKitObjects.h"
#include "session/VelkoraQuizzesRepository.h"
#include "session/VelkoraScreenRegistry.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraPopups.h"
#include "social/VelkoraTwitterConnector.h"
#include "velkora/VelkoraAds.h"

namespace velkora {

using foundation::Log;
using foundation::NotificationObserver;
using foundation::Value;

namespace {

// The host's root screen may say whether promoted applications may pop in over it.
std::optional<bool> popinAnswer(ui::ViewController* controller) {
    // Checked in this order, so a screen of both kinds answers through the first cast. A
    // controller of neither kind gives no answer: entryBannerWanted then falls back to the
    // configuration's switch, and traceViewControllerChanges arms the timer anyway.
    if (auto* feature = dynamic_cast<VelkoraFeatureScreenFace*>(controller)) return feature->velkoraShouldPopinAds();
    if (auto* answering = dynamic_cast<VelkoraPopinAdsAnswer*>(controller)) return answering->velkoraShouldPopinAds();
    return std::nullopt;
}

} // namespace

// ---- host posts and scores

void VelkoraAgentInternal::postToFeed(const OptString& message, const OptString& imageUrl, const OptString& description,
                                      const OptString& subDesc, const OptString& actionVerb,
                                      const OptString& actionId) {
    // A static entry point that reaches the session through instance(), so the host can call it at
    // any time, including before the kit is ready.
    auto& self = instance();
    // Until the kit is ready, the post is queued in pendingRequests_ as a dictionary tagged
    // "feed", in arrival order. Only the fields that were given are stored, so an absent field
    // stays absent rather than becoming an empty value.
    if (!self.isVelkoraReady_) {
        Log::line("Velkora - posting to feed and velkora is not ready. adding to pending: %@",
                  message.value_or("(null)"));
        foundation::Dictionary record{{"requestType", Value("feed")}};
        // Captures record by reference; it is used only before the record is moved into the queue.
        auto put = [&](const char* key, const OptString& v) {
            if (v) record.set(key, Value(*v));
        };
        put("feedMessage", message);
        put("imageUrl", imageUrl);
        put("description", description);
        put("subDesc", subDesc);
        put("actionVerb", actionVerb);
        put("actionId", actionId);
        self.pendingRequests_.emplace_back(std::move(record));
        return;
    }
    // The private-mode check needs user info. While userInfo_ is missing, the post is sent.
    if (self.userInfo_ && self.userInfo_->isPrivateMode()) {
        Log::line("Velkora - Skipping feed for private users");
        return;
    }
    auto feed = std::make_shared<VelkoraFeedMessage>();
    feed->setMessage(message);
    feed->setDescImageUrl(imageUrl);
    feed->setDescText(description);
    feed->setDescSubText(subDesc);
    feed->setActionVerb(actionVerb);
    feed->setActionId(actionId);
    // Every feed built here is sent as plain text, whatever the message holds.
    feed->setContentType(std::string("text/plain"));
    // Sent with a default-constructed callback, so the result is not observed here.
    VelkoraServerApi::sendFeed(feed, VelkoraCallback());
}

void VelkoraAgentInternal::postToFeedWithLink(const OptString& message, const OptString& link) {
    // The link travels in postToFeed's image-URL slot and every other optional field is left
    // empty. A queued record therefore holds at most requestType, feedMessage and imageUrl.
    postToFeed(message, link, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

void VelkoraAgentInternal::setUserScore(int64_t score, const OptString& level) {
    auto& self = instance();
    // The queued record is tagged "setScore". The score is widened to long long for the Value, and
    // the level is stored only when given.
    if (!self.isVelkoraReady_) {
        Log::line("Velkora - Setting user score and velkora is not ready. adding to pending");
        foundation::Dictionary record{{"requestType", Value("setScore")},
                                      {"score", Value(static_cast<long long>(score))}};
        if (level) record.set("level", Value(*level));
        self.pendingRequests_.emplace_back(std::move(record));
        return;
    }
    // Before the user's data has come the user is not known to be anonymous: the server client sends the
    // score for the user it starts with.
    if (self.velkoraUser_ && self.velkoraUser_->isAnonymous()) {
        Log::line("Velkora - Can not set score to a user that is not logged in");
        return;
    }
    // The server call takes the level first and the score second, the reverse of this method's
    // parameters.
    VelkoraServerApi::setScore(level, score);
}

void VelkoraAgentInternal::didReceiveRemoteNotification(const Value& payload) {
    // The payload is only logged; nothing here acts on it.
    Log::line("Velkora - Received push notification: %@", payload.description());
}

// ---- stickers

void VelkoraAgentInternal::updateStickerPacksInfo() {
    // Set before the early returns, so packs announced later are observed even when userInfo_ or
    // velkoraUser_ is not there yet. In that case addStickerPack still drops them until userInfo_
    // exists.
    stickerPackObserver_ = NotificationObserver("VelkoraNotificationStickerPackAdded", nullptr,
                                                [this](const foundation::Notification& n) { stickerPackAdded(n); });
    if (!userInfo_) return;
    // On the first run the map is seeded with the recent-stickers pack alone, and that pack's icon
    // is a bundled picture name. The seeded map is persisted at once.
    if (!userInfo_->stickerPacksMap()) {
        auto recent = std::make_shared<VelkoraStickerPack>();
        recent->setPackId(VelkoraStickerPack::kRecentStickersPackId);
        recent->setIcon(std::string("VelImg_RecentIcons.png"));
        userInfo_->setStickerPacksMap(
            VelkoraUserInfo::StickerPacksMap{{VelkoraStickerPack::kRecentStickersPackId, recent}});
        saveUserInfo();
    }
    if (!velkoraUser_) return;
    bool missing = false;
    // A pack already in the map gets its pictures fetched. Any id missing from the map makes the
    // method request the sticker data once, not once per id. Example: owned ids {1, 2, 5}, map
    // holds 1 and 2 → two downloads and one getStickerData call.
    for (int32_t packId : velkoraUser_->stickerPackIds()) {
        const auto& map = *userInfo_->stickerPacksMap();
        auto it = map.find(packId);
        if (it != map.end() && it->second)
            downloadPackStickers(*it->second);
        else
            missing = true;
    }
    if (missing)
        VelkoraServerApi::getStickerData(
            VelkoraCallback::make(delegates_, [this](const Value& v) { gotStickerData(v); }));
}

void VelkoraAgentInternal::gotStickerData(const Value& packs) {
    // A payload that is not an array, or an element that is not a pack, is skipped. saveUserInfo
    // runs even when nothing was added.
    if (auto* list = packs.asArray())
        for (const auto& p : *list)
            if (auto pack = p.asObject<VelkoraStickerPack>()) addStickerPack(pack);
    saveUserInfo();
}

// The pack arrives under the "pack" key of the notification's userInfo. Unlike gotStickerData,
// this path does not save the user info.
void VelkoraAgentInternal::stickerPackAdded(const foundation::Notification& n) {
    if (const Value* pack = n.userInfo.get("pack"))
        if (auto p = pack->asObject<VelkoraStickerPack>()) addStickerPack(p);
}

void VelkoraAgentInternal::addStickerPack(const std::shared_ptr<VelkoraStickerPack>& pack) {
    if (!pack || !userInfo_) return;
    // Works on a copy of the map and stores it back. A missing map starts empty, so it then gets
    // no recent-stickers pack. A pack whose packId is already present is ignored before any
    // download or notification.
    auto map = userInfo_->stickerPacksMap().value_or(VelkoraUserInfo::StickerPacksMap{});
    if (map.count(pack->packId())) return;
    map[pack->packId()] = pack;
    userInfo_->setStickerPacksMap(std::move(map));
    downloadPackStickers(*pack);
    // Posted only after a new pack was actually stored.
    foundation::NotificationCenter::defaultCenter().post("VelkoraStickerPackUpdated");
}

void VelkoraAgentInternal::downloadPackStickers(const VelkoraStickerPack& pack) {
    // The recent-stickers pack's icon is a picture of the kit's own, not an address.
    if (pack.icon() && pack.packId() != VelkoraStickerPack::kRecentStickersPackId) fetchImageForUrl(*pack.icon());
    // Stickers whose URL is already a cache hit are skipped; the icon is fetched without that
    // check.
    for (const auto& sticker : pack.stickers())
        if (sticker && sticker->url() && !VelkoraCachedImageFetcher::isCacheHit(*sticker->url()))
            fetchImageForUrl(*sticker->url());
}

void VelkoraAgentInternal::fetchImageForUrl(const std::string& url) {
    // Each URL gets a fetcher of its own. Keeping it in delegates_'s collection holds it until its
    // finish or error callback removes it.
    auto fetcher = VelkoraCachedImageFetcher::create(delegates_);
    delegates_->cachedImageFetchersMap.insert(fetcher);
    fetcher->getImage(url);
}

// Counts the fetchers that have neither finished nor failed. Two fetches of the same URL count
// twice.
size_t VelkoraAgentInternal::stickerFetchesInFlight() const {
    return delegates_->cachedImageFetchersMap.size();
}

void VelkoraAgentInternal::Delegates::cachedImageDidFinish(VelkoraCachedImageFetcher& fetcher,
                                                           const std::shared_ptr<ui::Image>&, bool) {
    // The callback passes a reference, so the entry is matched by address. The image and the third
    // flag are not used.
    std::erase_if(cachedImageFetchersMap, [&](const auto& f) { return f.get() == &fetcher; });
}

void VelkoraAgentInternal::Delegates::cachedImageGotError(VelkoraCachedImageFetcher& fetcher,
                                                          const foundation::ErrorPtr&) {
    Log::line("Velkora - Failed downloading a sticker");
    // A failure is logged and the fetcher dropped; no retry is made.
    std::erase_if(cachedImageFetchersMap, [&](const auto& f) { return f.get() == &fetcher; });
}

// ---- promoted applications and nearby users

void VelkoraAgentInternal::gotAppDeals(const Value& deals) {
    // Entries that are not deals are skipped, and the logged count is taken after that filter.
    std::vector<std::shared_ptr<VelkoraAppDeal>> list;
    if (auto* a = deals.asArray())
        for (const auto& d : *a)
            if (auto deal = d.asObject<VelkoraAppDeal>()) list.push_back(deal);
    Log::line("Velkora - Got App Deals (%d)", static_cast<int>(list.size()));
    auto& repository = VelkoraAppDealsRepository::instance();
    // Clearing before the update leaves the repository holding exactly this list, so an empty
    // payload empties it. The sidebar is updated only if it has been made.
    repository.cleaerRepository();
    repository.updateWithAppDeals(list);
    if (velkoraVC_) velkoraVC_->updateWithAppDeals(list);
}

void VelkoraAgentInternal::gotNearbyUsers(const Value& users) {
    std::vector<VelkoraUserPtr> list;
    if (auto* a = users.asArray())
        for (const auto& u : *a)
            if (auto user = u.asObject<VelkoraUserInternal>()) list.push_back(user);
    // The nearby list is replaced as a whole; the sidebar is told only that the count changed.
    VelkoraUsersRepository::instance().setNearbyUsers(std::move(list));
    if (velkoraVC_) velkoraVC_->updateWithNearbyUsersCount();
}

// ---- URLs and social networks

bool VelkoraAgentInternal::handleOpenURLOfSession(const std::string& url) {
    // Static, through instance(). Returns false when there is no Facebook connector.
    auto connector = instance().fbConnector();
    return connector && connector->handleOpenURL(url);
}

void VelkoraAgentInternal::connectFacebook() {
    // Both Facebook actions go through the sidebar and do nothing before it exists.
    if (velkoraVC_) velkoraVC_->fbConnectClickedInView(nullptr);
}

void VelkoraAgentInternal::disconnectFacebook() {
    if (velkoraVC_) velkoraVC_->signoutFromFacebook();
}

// ---- the pop-in banner

std::shared_ptr<VelkoraAppBanner> VelkoraAgentInternal::createActionBannerIfNeeded() {
    // Made once, lazily, from the screen registry. If the registry cannot make it, null is
    // returned, and every caller here checks for that.
    if (!appBannerView_)
        appBannerView_ =
            VelkoraScreenRegistry::instance().makeObject<VelkoraAppBanner>(VelkoraKitObjectNames::kAppBanner);
    return appBannerView_;
}

void VelkoraAgentInternal::showPopInAdNow() {
    // Uses the same zero-location test that configureAppBannerHandling treats as a configuration
    // that places no banner.
    if (!appData_ || appData_->appBannerLocation() == 0) return;
    if (auto banner = createActionBannerIfNeeded()) banner->showNow();
}

bool VelkoraAgentInternal::isPopInAdsEnabled() const {
    // False while no banner has been made, even though nothing disabled it. This query does not
    // create a banner.
    return appBannerView_ && !appBannerView_->isDisabled();
}

void VelkoraAgentInternal::disablePopInAds(bool disable) {
    // Creates the banner if needed, so the switch is recorded even before any configuration
    // arrives. configureAppBannerHandling carries it over to a replacement banner.
    if (auto banner = createActionBannerIfNeeded()) banner->setIsDisabled(disable);
}

std::shared_ptr<void> VelkoraAgentInternal::holdPopInAds() {
    // Holds are counted, and only the step from 0 to 1 holds the banner. The returned handle's
    // deleter runs on release even though the stored pointer is null. Example: two holds, release
    // one → count 1 and still held; release the other → 0 and setHeld(false).
    if (popInAdsHolds_++ == 0)
        if (auto banner = createActionBannerIfNeeded()) banner->setHeld(true);
    return std::shared_ptr<void>(nullptr, [](void*) {
        auto& self = instance();
        // The deleter captures nothing, so it reaches the session through instance(). The > 0 test
        // keeps the count from going below zero.
        if (self.popInAdsHolds_ > 0 && --self.popInAdsHolds_ == 0 && self.appBannerView_)
            self.appBannerView_->setHeld(false);
    });
}

void VelkoraAgentInternal::disableSideBarAds(bool disable) {
    // The host's switch holds from the moment it is set, also before the user record exists.
    sideBarAdsDisabled_ = disable;
    if (userInfo_) userInfo_->setIsAppDealsDisabled(disable);
    foundation::NotificationCenter::defaultCenter().post("VelkoraUserInfoModifiedByUser");
}

void VelkoraAgentInternal::configureAppBannerHandling(bool newAppData) {
    if (!appData_ || appData_->appBannerLocation() == 0) {
        // A configuration that places no banner ends the one running: no tick, no banner left on show. The
        // view stays, still holding the host's switch for a later configuration's banner.
        if (appBannerView_) appBannerView_->retire();
        // The timer is stopped and then dropped, so a pending entry banner never fires.
        if (entryBannerTimer_) entryBannerTimer_->invalidate();
        entryBannerTimer_.reset();
        navigationObserver_.reset();
        return;
    }
    // A new configuration gets a new banner, which inherits the old one's disabled and held state.
    // If the registry makes none, the old banner stays in place; if there was no old banner, the
    // new one is simply taken.
    if (newAppData) {
        auto banner = VelkoraScreenRegistry::instance().makeObject<VelkoraAppBanner>(VelkoraKitObjectNames::kAppBanner);
        if (banner && appBannerView_) {
            banner->setIsDisabled(appBannerView_->isDisabled());
            banner->setHeld(popInAdsHolds_ > 0);
            // The old banner goes with its schedule: a banner it still shows would go on turning deals and
            // reporting them in its own window, beyond the reach of the host's switch.
            appBannerView_->retire();
        }
        if (banner) appBannerView_ = banner;
    } else {
        // The same configuration again: the existing banner is reused, or made if missing.
        createActionBannerIfNeeded();
    }
    // The schedule starts only for a positive interval, and it is started on each call that
    // reaches here.
    if (appBannerView_ && appData_->appBannerInterval() > 0) appBannerView_->startSchedule();
    // One observation however many configurations arrive.
    if (appData_->appBannerEntryEnabled()) {
        if (!navigationObserver_)
            navigationObserver_ =
                NotificationObserver(ui::kNavigationControllerDidShowViewControllerNotification, nullptr,
                                     [this](const foundation::Notification& n) { traceViewControllerChanges(n); });
    } else {
        // Dropping the observation stops navigation from arming the entry banner.
        navigationObserver_.reset();
        // An entry banner already armed belongs to the configuration that asked for it, unless the host's
        // root screen asked for it, whose answer decides over the configuration's switch.
        if (!entryBannerWanted()) {
            if (entryBannerTimer_) entryBannerTimer_->invalidate();
            entryBannerTimer_.reset();
        }
    }
}

bool VelkoraAgentInternal::entryBannerWanted() {
    // Precedence: no app data gives no banner, then the root screen's answer, then the
    // configuration's switch.
    if (!appData_) return false;
    if (auto window = appWindow())
        if (auto answer = popinAnswer(window->rootViewController().get())) return *answer;
    return appData_->appBannerEntryEnabled();
}

void VelkoraAgentInternal::traceViewControllerChanges(const foundation::Notification& n) {
    // Only a next screen that answers false cancels the timer. No answer, or true, re-arms it,
    // which restarts the delay on each navigation.
    if (const Value* next = n.userInfo.get(ui::kNavigationControllerNextVisibleViewController))
        if (auto controller = next->asObject<ui::ViewController>())
            if (popinAnswer(controller.get()) == std::optional<bool>(false)) {
                // The entry banner armed on the way is not for a screen that takes none.
                if (entryBannerTimer_) entryBannerTimer_->invalidate();
                entryBannerTimer_.reset();
                return;
            }
    armEntryBannerTimer();
}

void VelkoraAgentInternal::scheduleEntryBanner() {
    // The one-off request arms the timer only when the banner is wanted, unlike navigation, which
    // arms it regardless of the switch.
    if (entryBannerWanted()) armEntryBannerTimer();
}

void VelkoraAgentInternal::armEntryBannerTimer() {
    if (!appData_) return;
    // One entry, one banner: quick steps from screen to screen bring the last one's banner only.
    if (entryBannerTimer_) entryBannerTimer_->invalidate();
    // A one-shot timer (repeat false) on the main run loop, fired after appBannerEntryInterval.
    // showPopInAdNow checks the banner location again when it fires.
    entryBannerTimer_ = foundation::RunLoop::main().schedule(appData_->appBannerEntryInterval(), false,
                                                             [this](foundation::Timer&) { showPopInAdNow(); });
}

// ---- quiz products

void VelkoraAgentInternal::didReceiveQuizProducts() {
    if (!appData_ || !appData_->productIds()) return;
    auto helper =
        VelkoraScreenRegistry::instance().makeObject<VelkoraQuizProductLookup>(VelkoraKitObjectNames::kQuizIAPHelper);
    bool missing = false;
    // Every configured name and product id pair is checked. Without a lookup helper, every product
    // counts as missing and each one is logged.
    for (const auto& [name, productId] : *appData_->productIds()) {
        if (helper && helper->hasProduct(productId)) continue;
        Log::line("Velkora (W) - Defined Quiz product Id for %@ - '%@' not found in the App Store !!", name, productId);
        missing = true;
    }
    // Warnings are logged in any mode; the popup appears only in test mode and only when something
    // is missing.
    if (!missing || !testMode_) return;
    auto& bundle = foundation::Bundle::main();
    VelkoraPopups::Popup popup;
    popup.title = bundle.localizedString("velkora_text_quizzes_not_ready_popup_title");
    popup.message = bundle.localizedString("velkora_text_quizzes_not_ready_popup_message");
    popup.messageWraps = true;
    popup.okTitle = bundle.localizedString("velkora_text_ok_button");
    // The popup needs the app window; without one it is not shown.
    if (auto window = appWindow()) VelkoraPopups::show(window.get(), popup);
}

// ---- forwarding queries

std::vector<int32_t> VelkoraAgentInternal::getChatRoomTopicIds() const {
    // Forwards to the repository; the answer reflects its current state.
    return VelkoraChatRoomsTopicsRepository::instance().getActiveTopicIds();
}

std::vector<int32_t> VelkoraAgentInternal::getQuizIds() const {
    return VelkoraQuizzesRepository::instance().getQuizIds();
}

} // namespace velkora
