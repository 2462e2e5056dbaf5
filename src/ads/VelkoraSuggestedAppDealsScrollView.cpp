/*
 * Keeps a sideways row of promoted-application cards and reports which of them are seen.
 * applyNewAppDeals matches the existing cards to the new deals by application. It refreshes the
 * matched cards, hands the unmatched ones to new deals, loads more cards from the interface file
 * when needed, drops the surplus and lays the row out with placeCards. layoutSubviews places the
 * cards again only when the row's width has changed. Impressions are sent through
 * sendEventForViewedDeals when an activation notification says the panel is showing. A
 * deactivation notification ends the showing, so the next activation clears every card's sent
 * flag.
 */
#include "ads/VelkoraSuggestedAppDealsScrollView.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "ads/VelkoraAdsSupport.h"
#include "data/VelkoraAppData.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"

namespace velkora {

// Loads one card a single time, on the first call, and keeps its width for the rest of the run.
// The width is 0 when the card fails to load, and every width-based step below then does nothing
// useful.
double VelkoraSuggestedAppDealsScrollView::cardWidth() {
    static const double width = [] {
        auto card = VelkoraSuggestedAppDealView::initFromNib();
        return card ? card->frame().size.width : 0.0;
    }();
    return width;
}

// The cards share the row's width out between as many whole cards as fit, so the row never ends in half
// a card: each card stands centred in its slot.
double VelkoraSuggestedAppDealsScrollView::cardPitch() const {
    const double card = cardWidth();
    const double width = bounds().size.width;
    // With no known width, or a row no wider than one card, the pitch is the card's own width. For
    // example, a card of 100 in a row of 350 gives floor(3.5) = 3 slots and a pitch of 116.67.
    if (card <= 0 || width <= card) return card;
    return width / std::floor(width / card);
}

void VelkoraSuggestedAppDealsScrollView::placeCards() {
    const double pitch = cardPitch();
    // Centres each card in its slot. With the numbers above the inset is (116.67 − 100) / 2 =
    // 8.33.
    const double inset = std::max(0.0, (pitch - cardWidth()) / 2);
    for (size_t i = 0; i < dealViews_.size(); ++i) {
        ui::Rect frame = dealViews_[i]->frame();
        frame.origin = {double(i) * pitch + inset, 0};
        dealViews_[i]->setFrame(frame);
    }
    setContentSize({double(dealViews_.size()) * pitch, bounds().size.height});
    // Records the width the cards were placed for, so layoutSubviews can skip placing them again
    // while that width holds.
    placedForWidth_ = bounds().size.width;
}

void VelkoraSuggestedAppDealsScrollView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    if (bounds().size.width != placedForWidth_) placeCards();
}

void VelkoraSuggestedAppDealsScrollView::applyNewAppDeals(const std::vector<VelkoraAppDealPtr>& deals) {
    // The observers are registered on the first call only. They hold a weak pointer, so a
    // notification that arrives after the row is gone does nothing.
    if (!notificationSet_) {
        notificationSet_ = true;
        std::weak_ptr<VelkoraSuggestedAppDealsScrollView> weak = sharedAs<VelkoraSuggestedAppDealsScrollView>();
        activationObserver_ = foundation::NotificationObserver("VelkoraNotificationWasActivated", nullptr,
                                                               [weak](const foundation::Notification& n) {
                                                                   if (auto self = weak.lock())
                                                                       self->velkoraWasActivated(n);
                                                               });
        deactivationObserver_ = foundation::NotificationObserver("VelkoraNotificationWasDeactivated", nullptr,
                                                                 [weak](const foundation::Notification&) {
                                                                     if (auto self = weak.lock())
                                                                         self->sidebarShowing_ = false;
                                                                 });
    }
    // Holds the names already given a card, so each name is shown at most once. A deal whose name
    // has been used already is skipped.
    std::set<std::string> placed;
    std::vector<size_t> reusable;
    // First pass: each existing card keeps the first unplaced deal for its own application. Cards
    // with no such deal are queued for reuse in index order.
    for (size_t i = 0; i < dealViews_.size(); ++i) {
        auto& card = dealViews_[i];
        auto match = std::find_if(deals.begin(), deals.end(), [&](const VelkoraAppDealPtr& d) {
            return d && !placed.contains(d->name().value_or("")) && card->isSameApp(*d);
        });
        if (match == deals.end()) {
            reusable.push_back(i);
            continue;
        }
        card->updateDetailsOfApp(*match);
        placed.insert((*match)->name().value_or(""));
    }
    size_t nextReusable = 0;
    // Second pass: the remaining deals fill the queued cards first, and only then load new cards.
    // Null deals are skipped.
    for (const auto& deal : deals) {
        if (!deal || placed.contains(deal->name().value_or(""))) continue;
        placed.insert(deal->name().value_or(""));
        if (nextReusable < reusable.size()) {
            auto& card = dealViews_[reusable[nextReusable++]];
            card->updateData(deal);
            // A reused card now shows a different deal, so that deal's impression has not been
            // sent yet.
            card->setImpressionSent(false);
            continue;
        }
        auto card = VelkoraSuggestedAppDealView::initFromNib();
        // A card that fails to load is skipped, and its deal is not shown.
        if (!card) continue;
        card->updateData(deal);
        dealViews_.push_back(card);
        addSubview(card);
        ++nAppDeals_;
    }
    // A shorter list must not leave stale deals shown, reported or tappable: the cards left over hide,
    // the ones shown pack to the left and the content ends after them.
    if (nextReusable < reusable.size()) {
        std::vector<std::shared_ptr<VelkoraSuggestedAppDealView>> shown, hidden;
        // The queued cards that no deal took. For example, with 4 cards and 2 new deals that match
        // none of them, reusable is {0,1,2,3}, nextReusable ends at 2, and cards 2 and 3 are left
        // over.
        std::set<size_t> leftover(reusable.begin() + static_cast<std::ptrdiff_t>(nextReusable), reusable.end());
        for (size_t i = 0; i < dealViews_.size(); ++i)
            (leftover.contains(i) ? hidden : shown).push_back(dealViews_[i]);
        for (auto& card : shown)
            card->setHidden(false);
        for (auto& card : hidden) {
            card->removeFromSuperview();
        }
        dealViews_ = std::move(shown);
        nAppDeals_ = static_cast<int32_t>(dealViews_.size());
    }
    placeCards();
}

void VelkoraSuggestedAppDealsScrollView::clearAllAppDeals() {
    // Iterates over a copy, because removing a view changes subviews() during the loop. Every
    // subview is removed, not only the cards.
    for (auto& view : std::vector<ui::ViewPtr>(subviews()))
        view->removeFromSuperview();
    dealViews_.clear();
    nAppDeals_ = 0;
}

void VelkoraSuggestedAppDealsScrollView::sendEventForViewedDeals(double visibleWidth) {
    double width = cardPitch();
    if (width <= 0 || dealViews_.empty() || !isOnScreen()) return;
    // A bounce can take the offset below 0, and the visible width past the last card.
    double x = std::max(0.0, contentOffset().x);
    auto last = static_cast<int64_t>(dealViews_.size()) - 1;
    int64_t first = std::min<int64_t>(static_cast<int64_t>(x / width), last);
    int64_t end = std::min<int64_t>(static_cast<int64_t>(std::min((visibleWidth + x) / width, double(last))), last);
    auto data = adsAppData();
    // Vendor 0 is used when no app data is available.
    int32_t vendor = data ? data->appDealsVendor() : 0;
    for (int64_t i = first; i <= end; ++i) {
        auto& card = dealViews_[static_cast<size_t>(i)];
        if (card->impressionSent() || !card->appDeal()) continue;
        const VelkoraAppDeal& deal = *card->appDeal();
        VelkoraServerApi::reporEventNow("adImpress", foundation::format("VENDOR%d_%@|1", vendor, dealIdText(deal)));
        // The partner's impression address is fetched only for deals whose appDealId is 0. The
        // event above is reported for every seen card.
        if (deal.appDealId() == 0) sendImpressionForAppDeal(deal);
        // Each card reports once until its flag is cleared, either on reuse or when the sidebar
        // opens anew.
        card->setImpressionSent(true);
    }
}

void VelkoraSuggestedAppDealsScrollView::sendImpressionForAppDeal(const VelkoraAppDeal& deal) {
    auto url = deal.impressionUrl();
    if (!url || url->empty()) return;
    // The row itself is the fetcher's delegate. Failures reach urlGotError and are logged; a
    // success needs nothing further.
    auto fetcher = VelkoraUrlFetcher::create(std::dynamic_pointer_cast<VelkoraUrlFetcherDelegate>(sharedView()));
    fetcher->getUrl(*url);
}

// The sidebar showing again after a kit screen's Back is still the same showing: the cards counted in it
// count again only once the sidebar has closed and opened anew.
void VelkoraSuggestedAppDealsScrollView::velkoraWasActivated(const foundation::Notification& notification) {
    // Activations that do not say the panel is showing neither reset the flags nor report
    // anything.
    if (!notification.userInfo["panelShowing"].boolOr(false)) return;
    if (!sidebarShowing_) {
        for (auto& card : dealViews_)
            card->setImpressionSent(false);
    }
    sidebarShowing_ = true;
    // The panel's width serves as the visible width. It is 0 when the notification does not carry
    // one.
    sendEventForViewedDeals(notification.userInfo["panelWidth"].doubleOr(0));
}

// A card is seen only where the row itself is: in a window on show, within the window's bounds.
bool VelkoraSuggestedAppDealsScrollView::isOnScreen() const {
    const ui::Window* w = window();
    if (!w || w->isHidden()) return false;
    // Walks this view and each of its ancestors. Any of them being hidden, or nearly transparent,
    // counts as not seen.
    for (const ui::View* v = this; v; v = v->superview())
        if (v->isHidden() || v->alpha() < 0.01) return false;
    // Passing nullptr converts the row's bounds into the window's coordinates, so they can be
    // tested against the window's bounds.
    const ui::Rect inWindow = convertRectToView(bounds(), nullptr);
    return !inWindow.intersection(w->bounds()).isEmpty();
}

void VelkoraSuggestedAppDealsScrollView::urlGotError(VelkoraUrlFetcher& /*fetcher*/,
                                                     const foundation::ErrorPtr& error) {
    foundation::Log::line("Velkora - Failed sending impression to partners. Error: %@",
                          error ? error->description() : std::string());
}

} // namespace velkora
