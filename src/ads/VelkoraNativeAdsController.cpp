/*
 * Keeps a small stock of native ads and fetches more as it runs low. A row calls pullNativeAd with
 * a block, which gets a held ad at once or else the first ad that a fetch started for it brings
 * back. Running fetchers stay in adFetchers_ until their callbacks end. A configuration that turns
 * native ads off empties both the stock and the running fetches.
 */
#include "ads/VelkoraNativeAdsController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppData.h"

namespace velkora {

namespace {

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<VelkoraNativeAdsController>& theInstance() {
    static std::shared_ptr<VelkoraNativeAdsController> instance;
    return instance;
}

} // namespace

// Made on first call; the lock keeps two threads from each making one.
std::shared_ptr<VelkoraNativeAdsController> VelkoraNativeAdsController::shared() {
    std::lock_guard lock(instanceMutex());
    auto& instance = theInstance();
    if (!instance) instance.reset(new VelkoraNativeAdsController());
    return instance;
}

VelkoraNativeAdsController& VelkoraNativeAdsController::instance() {
    return *shared();
}

VelkoraNativeAdsController::~VelkoraNativeAdsController() {
    for (auto& fetcher : adFetchers_)
        fetcher->cancel();
}

// The old instance is moved out under the lock and destroyed only when old goes out of scope after
// the lock is released, cancelling its fetches; the next shared() makes a fresh one.
void VelkoraNativeAdsController::resetForTests() {
    std::shared_ptr<VelkoraNativeAdsController> old;
    {
        std::lock_guard lock(instanceMutex());
        old = std::move(theInstance());
        theInstance().reset();
    }
}

namespace {

// Both the count per period and the period must be above zero; with no app data, ads count as off.
bool nativeAdsConfigured() {
    auto data = VelkoraAgentInternal::instance().appData();
    return data && data->nAdsPerPeriod() > 0 && data->adsPeriodSecs() > 0;
}

} // namespace

void VelkoraNativeAdsController::reset() {
    if (!nativeAdsConfigured()) {
        // Switched off by a new configuration: the ads held go, and so do those on their way, with the rows
        // that wait for them.
        ads_.clear();
        auto fetchers = std::move(adFetchers_);
        adFetchers_.clear();
        for (auto& fetcher : fetchers)
            fetcher->cancel();
        // The posted block holds the cancelled fetchers until the main run loop runs it, so none
        // is destroyed inside a call still on the stack.
        if (!fetchers.empty()) foundation::RunLoop::main().post([fetchers] {});
        return;
    }
    if (ads_.empty()) fetchAds(nullptr);
}

void VelkoraNativeAdsController::pullNativeAd(AdBlock block) {
    if (!nativeAdsConfigured()) return;
    bool served = false;
    if (!ads_.empty() && block) {
        auto ad = ads_.back();
        ads_.pop_back();
        served = true;
        block(ad);
    }
    // Example: with nothing held and a block given, fetchAds aims for two ads, one for the block
    // and one to hold; after a block is served from stock, taking the last ad leads to a single
    // fetch ahead.
    if (ads_.empty()) fetchAds(served ? nullptr : std::move(block));
}

void VelkoraNativeAdsController::fetchAds(AdBlock block) {
    int target = block ? 2 : 1;
    int missing = target - static_cast<int>(ads_.size());
    if (missing <= 0) return;
    // The fetches of one call serve the waiting block once between them.
    auto served = std::make_shared<bool>(false);
    auto waiting = std::make_shared<AdBlock>(std::move(block));
    std::weak_ptr<VelkoraNativeAdsController> weak = weak_from_this();
    for (int i = 0; i < missing; ++i) {
        auto fetcher = VelkoraAdDetailsFetcher::create();
        adFetchers_.push_back(fetcher);
        // The callback names its fetcher by address, not by a shared pointer, so the fetcher does
        // not keep itself alive; the weak pointer makes a callback that outlives the controller do
        // nothing.
        const VelkoraAdDetailsFetcher* raw = fetcher.get();
        fetcher->fetchAdDetails([weak, raw, served, waiting](const VelkoraNativeAdPtr& ad,
                                                             const foundation::ErrorPtr& error) {
            auto self = weak.lock();
            if (!self) return;
            if (ad) {
                if (*waiting && !*served) {
                    *served = true;
                    (*waiting)(ad);
                } else {
                    // The position is nextAdIndex_ held between 0 and the stock's size: with the
                    // index at 3 and one ad held, the ad goes last, at 1, where pullNativeAd takes
                    // from next.
                    auto at = std::min<size_t>(static_cast<size_t>(std::max(self->nextAdIndex_, 0)), self->ads_.size());
                    self->ads_.insert(self->ads_.begin() + static_cast<std::ptrdiff_t>(at), ad);
                }
            } else {
                foundation::Log::line("Failed fetching native ad app details with Error: %@)",
                                      error ? error->domain : std::string());
            }
            // A failed fetch ends its fetcher too; a fetcher already dropped by reset is not found
            // and is left alone.
            self->fetcherEnded(raw);
        });
    }
}

void VelkoraNativeAdsController::fetcherEnded(const VelkoraAdDetailsFetcher* fetcher) {
    auto it = std::find_if(adFetchers_.begin(), adFetchers_.end(), [&](const auto& f) { return f.get() == fetcher; });
    if (it == adFetchers_.end()) return;
    // Let go after the fetcher's own call has returned.
    auto keep = std::move(*it);
    adFetchers_.erase(it);
    foundation::RunLoop::main().post([keep] {});
}

} // namespace velkora
