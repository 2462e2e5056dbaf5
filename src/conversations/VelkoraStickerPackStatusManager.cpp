/*
 * Keeps the status of sticker packs being added in memory, on top of the packs the user record
 * already holds, and drives the free add through the service. addStickerPack marks a pack as
 * adding and asks the service. On success, addedStickerPack announces the pack at once if its
 * stickers are known, and otherwise fetches them through requestStickerPack and gotStickerPack; a
 * failure clears the entry and shows a toast. Fetches that fail are queued in packsToFetch_ and
 * asked again when the next poll is answered. All of these steps share inProgressPacks_, and an
 * account reset removes its added entries.
 */
#include "conversations/VelkoraStickerPackStatusManager.h"

#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlConnection.h"
#include "platform/services/Store.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "server/VelkoraServerClientAgent.h"
#include "server/VelkoraStoreProductsHelper.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraUserInfo.h"
#include "shell/VelkoraDefaultNotificationPopupView.h"

namespace velkora {

using foundation::Log;
using foundation::Value;

namespace {

// The lock covers only creating and resetting the single instance; calls on the manager itself do
// not take it.
std::mutex gMutex;
std::unique_ptr<VelkoraStickerPackStatusManager> gInstance;

} // namespace

VelkoraStickerPackStatusManager& VelkoraStickerPackStatusManager::instance() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gInstance) gInstance = std::make_unique<VelkoraStickerPackStatusManager>();
    return *gInstance;
}

// This destroys the instance, and the next instance() call builds a fresh one with empty maps.
void VelkoraStickerPackStatusManager::resetForTests() {
    std::lock_guard<std::mutex> lock(gMutex);
    gInstance.reset();
}

VelkoraStickerPackStatusManager::VelkoraStickerPackStatusManager()
    : accountObserver_("VelkoraDidResetUser", nullptr, [this](const foundation::Notification&) {
          // On an account reset only entries already added are dropped. Packs still being added,
          // and null entries, stay.
          std::erase_if(inProgressPacks_, [](const auto& entry) { return entry.second && entry.second->status == kAdded; });
      }) {}

VelkoraStickerPackPtr VelkoraStickerPackStatusManager::getStickerPack(int32_t packId) const {
    auto info = VelkoraAgentInternal::instance().userInfo();
    if (!info || !info->stickerPacksMap()) return nullptr;
    const auto& map = *info->stickerPacksMap();
    auto it = map.find(packId);
    return it == map.end() ? nullptr : it->second;
}

int32_t VelkoraStickerPackStatusManager::getStickerPackStatus(int32_t packId) const {
    // The user record wins: a pack it holds reads as kAdded whatever inProgressPacks_ says, and a
    // pack found in neither place reads as kAvailable.
    if (getStickerPack(packId)) return kAdded;
    auto it = inProgressPacks_.find(packId);
    return it == inProgressPacks_.end() ? kAvailable : it->second->status;
}

void VelkoraStickerPackStatusManager::addStickerPack(const VelkoraStickerPackPtr& pack, bool doAdd) {
    // A null pack, or one the user already has, changes nothing. Otherwise any earlier entry for
    // the same id is replaced by a fresh kAdding one.
    if (!pack || getStickerPack(pack->packId())) return;
    auto entry = std::make_shared<VelkoraStickerPackStatusObject>();
    entry->status = kAdding;
    entry->pack = pack;
    inProgressPacks_[pack->packId()] = entry;
    // Without doAdd the entry stays at kAdding and nothing is asked of the service here. It
    // changes only through a later addedStickerPack, gotStickerPack or clearStickerPack call.
    if (!doAdd) return;
    const int32_t packId = pack->packId();
    VelkoraServerApi::addStickerPack(VelkoraCallback::make(
                                         callbackLife_, [this](const Value& id) { addedStickerPack(id.int32Or(0)); },
                                         [this, packId](const foundation::ErrorPtr& e) { freeAddFailed(packId, e); }),
                                     packId);
}

// The pack goes back to available, and whoever shows it hears which one failed.
void VelkoraStickerPackStatusManager::freeAddFailed(int32_t packId, const foundation::ErrorPtr& error) {
    Log::line("Velkora (W) - Adding sticker pack %d failed: %@", packId, error ? error->description() : "");
    // Clearing first makes getStickerPackStatus read kAvailable again before the toast and the
    // notification reach anyone.
    clearStickerPack(packId);
    showFailureToast(error, Attempt::FreeAdd);
    foundation::Array failed{Value(packId)};
    foundation::NotificationCenter::defaultCenter().post(kVelkoraNotificationStickersProductUpdated, this,
                                                         Value(foundation::Dictionary{{"failedTransactions", failed}}));
}

void VelkoraStickerPackStatusManager::addedStickerPack(int32_t packId) {
    auto it = inProgressPacks_.find(packId);
    if (it != inProgressPacks_.end()) {
        it->second->status = kAdded;
        // An entry whose pack already carries stickers is announced at once. An unknown id, a
        // missing pack or an empty sticker list falls through to a fetch.
        if (it->second->pack && !it->second->pack->stickers().empty()) {
            postNotificationForStatus(*it->second);
            return;
        }
    }
    requestStickerPack(packId);
}

void VelkoraStickerPackStatusManager::requestStickerPack(int32_t packId) {
    VelkoraServerApi::getStickerPack(VelkoraCallback::make(
                                         callbackLife_,
                                         [this](const Value& v) {
                                             // A reply that is not a pack object is dropped
                                             // without a retry, unlike a request that fails.
                                             if (auto pack = v.asObject<VelkoraStickerPack>()) gotStickerPack(pack);
                                         },
                                         [this, packId](const foundation::ErrorPtr&) { getStickerPackFailed(packId); }),
                                     packId);
}

// The service has the pack; only its stickers did not come. Asked again once the service answers polls.
void VelkoraStickerPackStatusManager::getStickerPackFailed(int32_t packId) {
    // The map is keyed by id, so a pack that fails twice before the next poll is still fetched
    // only once.
    packsToFetch_[packId] = true;
    if (pollObserver_) return;
    pollObserver_ = foundation::NotificationObserver(VelkoraServerClientAgent::kUpdatePollAnsweredNotification, nullptr,
                                                     [this](const foundation::Notification&) {
                                                         // The ids are moved out and the observer reset
                                                         // before any request goes out, so a fetch that fails
                                                         // again queues itself anew and installs a fresh
                                                         // observer. The clear() call puts the moved-from map
                                                         // in a known empty state.
                                                         auto ids = std::move(packsToFetch_);
                                                         packsToFetch_.clear();
                                                         pollObserver_.reset();
                                                         for (const auto& [id, unused] : ids)
                                                             requestStickerPack(id);
                                                     });
}

void VelkoraStickerPackStatusManager::gotStickerPack(const VelkoraStickerPackPtr& pack) {
    if (!pack) return;
    // For an unknown id, operator[] inserts a null entry, which is then made kAdded. A known entry
    // keeps its status and only receives the fetched pack.
    auto& entry = inProgressPacks_[pack->packId()];
    if (!entry) {
        entry = std::make_shared<VelkoraStickerPackStatusObject>();
        entry->status = kAdded;
    }
    entry->pack = pack;
    postNotificationForStatus(*entry);
}

void VelkoraStickerPackStatusManager::postNotificationForStatus(const VelkoraStickerPackStatusObject& status) {
    if (!status.pack) return;
    foundation::Dictionary info{{"packId", Value(status.pack->packId())}, {"pack", Value::object(status.pack)}};
    foundation::NotificationCenter::defaultCenter().post(kVelkoraNotificationStickerPackAdded, this,
                                                         Value(std::move(info)));
}

void VelkoraStickerPackStatusManager::clearStickerPack(int32_t packId) {
    inProgressPacks_.erase(packId);
}

bool VelkoraStickerPackStatusManager::isConnectionFailure(const foundation::ErrorPtr& error) {
    return VelkoraStoreProductsHelper::isConnectionFailure(error);
}

void VelkoraStickerPackStatusManager::showFailureToast(const foundation::ErrorPtr& error, Attempt attempt) {
    if (error && error->domain == services::kStoreErrorDomain && error->code == services::kStoreErrorPaymentCancelled)
        return; // the person said no: nothing went wrong
    // The store's own refusals say why and that nothing was charged; they come before any money moves.
    const char* key = "velkora_text_purchase_failed_message";
    // A connection failure is checked before the store's codes, so it gets the network text for
    // the attempt; for example, FreeAdd gives the sticker-add text.
    if (isConnectionFailure(error)) {
        switch (attempt) {
        case Attempt::FreeAdd:
            key = "velkora_text_sticker_add_no_network_message";
            break;
        case Attempt::Payment:
            key = "velkora_text_purchase_store_no_network_message";
            break;
        case Attempt::Restore:
            key = "velkora_text_restore_no_network_message";
            break;
        case Attempt::Delivery:
            key = "velkora_text_no_network_message";
            break;
        }
    } else if (error && error->domain == services::kStoreErrorDomain) {
        // Store errors other than the three named get the store's general failure text. Errors of
        // other domains keep the failed-purchase text set above.
        switch (error->code) {
        case services::kStoreErrorPaymentNotAllowed:
            key = "velkora_text_purchase_not_allowed_message";
            break;
        case services::kStoreErrorClientInvalid:
            key = "velkora_text_purchase_no_store_account_message";
            break;
        case services::kStoreErrorPaymentInvalid:
            key = "velkora_text_purchase_declined_message";
            break;
        default:
            key = "velkora_text_purchase_store_failed_message";
            break;
        }
    }
    showNotice(key);
}

void VelkoraStickerPackStatusManager::showNotice(const char* key) {
    const std::string message = foundation::Bundle::main().localizedString(key);
    // The notice closes itself after a moment; the log keeps what the person was told.
    Log::line("Velkora (W) - Stickers: %@", message);
    ui::View* view = ui::Application::instance().keyWindow();
    auto toast = VelkoraDefaultNotificationPopupView::initFromNib(message);
    // If the popup cannot be built, the log line is all that remains of the notice.
    if (toast) toast->showInView(view);
}

} // namespace velkora
