// The sideways row of promoted-application cards in the sidebar. Cards are matched to deals by name and
// reused; each card reports its impression once per showing of the sidebar, from its opening to its closing.
#pragma once

#include <memory>
#include <vector>

#include "ads/VelkoraSuggestedAppDealView.h"
#include "data/VelkoraAppDeal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ScrollView.h"
#include "server/utils/url_fetcher/VelkoraUrlFetcher.h"

namespace velkora {

class VelkoraSuggestedAppDealsScrollView : public ui::ScrollView, public VelkoraUrlFetcherDelegate {
public:
    VelkoraSuggestedAppDealsScrollView() { dealViews_.reserve(10); }
    static std::shared_ptr<VelkoraSuggestedAppDealsScrollView> create() {
        return std::make_shared<VelkoraSuggestedAppDealsScrollView>();
    }
    const char* className() const override { return "VelkoraSuggestedAppDealsScrollView"; }

    void applyNewAppDeals(const std::vector<VelkoraAppDealPtr>& deals);
    void clearAllAppDeals();
    // Reports the cards seen within `visibleWidth` from the current offset that have not reported yet.
    void sendEventForViewedDeals(double visibleWidth);
    void sendImpressionForAppDeal(const VelkoraAppDeal& deal);
    void velkoraWasActivated(const foundation::Notification& notification);

    void urlGotError(VelkoraUrlFetcher& fetcher, const foundation::ErrorPtr& error) override;
    void urlDidFinishWithString(VelkoraUrlFetcher&, const std::optional<std::string>&) override {}

    const std::vector<std::shared_ptr<VelkoraSuggestedAppDealView>>& dealViews() const { return dealViews_; }
    bool notificationSet() const { return notificationSet_; }
    int32_t nAppDeals() const { return nAppDeals_; }
    // The width of one card as its file makes it.
    static double cardWidth();
    // The distance from one card to the next: the row's width shared out between the whole cards it holds.
    double cardPitch() const;
    void layoutSubviews() override;
    // The row lies in a window on show, within its bounds.
    bool isOnScreen() const;

private:
    std::vector<std::shared_ptr<VelkoraSuggestedAppDealView>> dealViews_;
    bool notificationSet_ = false;
    int32_t nAppDeals_ = 0;
    foundation::NotificationObserver activationObserver_;
    foundation::NotificationObserver deactivationObserver_;
    // Between the sidebar's opening and its closing: the cards' impressions belong to this showing.
    bool sidebarShowing_ = false;
    // The row's width the cards were last placed for.
    double placedForWidth_ = -1;
    void placeCards();
};

} // namespace velkora
