// The pop-in advertisement: a banner that slides in over the host's screens on a timer, in a window of
// its own, showing one promoted application or the ad network's HTML banner (or, with the network at
// location 4, a full-screen interstitial), closes itself after a delay and reports what was seen and
// tapped.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ads/VelkoraAdsSupport.h"
#include "data/VelkoraAppDeal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "session/VelkoraKitObjects.h"

namespace velkora {

class VelkoraLazyImageView;

class VelkoraAppBannerView : public ui::View,
                             public ui::InterfaceOwner,
                             public ui::WebViewDelegate,
                             public VelkoraAppBanner {
public:
    static constexpr const char* kInterface = "VelkoraAppBannerPopupView";
    static constexpr const char* kFullScreenInterface = "VelkoraAppBannerFullScreenPopupView";
    static constexpr double kSlideDuration = 0.2;

    // The interstitial's file for the ad network at location 4, else the banner's; null when broken.
    static std::shared_ptr<VelkoraAppBannerView> initFromNib();
    VelkoraAppBannerView() = default;
    ~VelkoraAppBannerView() override;
    const char* className() const override { return "VelkoraAppBannerView"; }

    void startSchedule() override;
    void stopSchedule() override;
    void showNow() override { handleBannerTimeout(); }
    bool isDisabled() const override { return isDisabled_; }
    void setHeld(bool held) override;
    // Switched off, a banner on show slides out: it neither turns to another deal nor reports one, and the
    // page it was loading is dropped.
    void setIsDisabled(bool disabled) override;
    void retire() override;
    bool isRetired() const { return retired_; }

    void appBannerTapped(ui::Control* sender);
    void closeBannerTapped(ui::Control* sender);

    void webViewDidFinishLoad(ui::WebView& webView) override;
    void webViewDidFailLoadWithError(ui::WebView& webView, const foundation::ErrorPtr& error) override;
    bool webViewShouldStartLoadWithRequest(ui::WebView& webView, const foundation::UrlRequest& request,
                                           int navigationType) override;

    // One turn of the schedule.
    void handleBannerTimeout();
    bool selectAppToShow();
    void updateData(const VelkoraAppDealPtr& deal);
    void layOutDealTexts();
    void updateDataForWebViewWithAppId(const std::string& appId);
    void showInView(ui::View* view);
    double getAdjustedHeight(const ui::View& view) const;
    void closeBanner();
    void closeBannerTimers();
    void prepareFullView();
    void showFullView();
    void closeFullView() { closeBannerTapped(nullptr); }
    ui::Rect fullScreenFrameInOrientation() const;
    ui::AffineTransform transformForOrientation() const;
    void reportImpressionWithDealId(const std::string& dealId);
    void reportClickWithDealId(const std::string& dealId);
    void sendImpressionForAppDeal(const VelkoraAppDeal& deal);

    int32_t appIndex() const { return appIndex_; }
    bool duringClosure() const { return duringClosure_; }
    bool isFullView() const { return isFullView_; }
    bool isKeyboardShowing() const { return isKeyboardShowing_; }
    const std::shared_ptr<ui::Window>& alertWindow() const { return alertWindow_; }
    const std::shared_ptr<foundation::Timer>& bannerTimer() const { return bannerTimer_; }
    const std::shared_ptr<foundation::Timer>& bannerDelayTimer() const { return bannerDelayTimer_; }
    const std::shared_ptr<foundation::Timer>& bannerChangeTimer() const { return bannerChangeTimer_; }
    const VelkoraAppDealPtr& appDeal() const { return appDeal_; }
    // The views, made from the interface file on first use.
    const std::vector<std::shared_ptr<ui::ImageView>>& appRatingStars() { return loaded(appRatingStars_); }
    const std::shared_ptr<ui::View>& topLevelView() { return loaded(topLevelView_); }
    const std::shared_ptr<ui::View>& detailsView() { return loaded(detailsView_); }
    const std::shared_ptr<VelkoraLazyImageView>& appImageView() { return loaded(appImageView_); }
    const std::shared_ptr<ui::Label>& appPriceLabel() { return loaded(appPriceLabel_); }
    const std::shared_ptr<ui::Label>& appNameLabel() { return loaded(appNameLabel_); }
    const std::shared_ptr<ui::Label>& appCategoryLabel() { return loaded(appCategoryLabel_); }
    const std::shared_ptr<ui::Label>& appDeveloperLabel() { return loaded(appDeveloperLabel_); }
    const std::shared_ptr<ui::Label>& appDescriptionLabel() { return loaded(appDescriptionLabel_); }
    const std::shared_ptr<ui::Label>& appDownloadsLabel() { return loaded(appDownloadsLabel_); }
    const std::shared_ptr<ui::WebView>& webView() { return loaded(webView_); }
    const std::shared_ptr<ui::Button>& closeButton() { return loaded(closeButton_); }
    bool isInterfaceLoaded() const { return interfaceLoaded_; }

    void registerInterfaceBindings(ui::InterfaceBindings& bindings) override;

private:
    // False when the file could not be made into the banner's views.
    bool loadInterface();
    template <typename T> const T& loaded(const T& member) {
        loadInterface();
        return member;
    }
    void keyboardWillShow();
    // A screen came or went under the banner on show: a system picker, or bars where the banner stands,
    // take it away, as a field being edited does.
    void screenChanged();
    void keyboardWillHide() { isKeyboardShowing_ = false; }
    // The keyboard's and the orientation's observers, for as long as a schedule runs or a banner shows.
    void observeScreen();
    void orientationChanged();
    // What the one gate for pop-in ads answers for this banner now.
    AdMoment moment() const;
    // Asks again once the moment after a touch has passed.
    void holdForAMoment(std::function<void(VelkoraAppBannerView&)> retry);
    // A page this banner asked for has arrived whole, with an ad: it shows now, a moment later, or not.
    void presentArrivedPage(ui::WebView& webView);
    // Whatever this banner was waiting on to show: the next page, a page loading, a held show.
    void dropPending();
    // A top banner's start below the bars, and clear of the host's sidebar button; a bottom banner's
    // distance from the bottom edge, clear of the button too. In the person's upright frame.
    double clearTopEdge(double h) const;
    double clearBottomEdge(double h) const;
    void letTapsThroughForAMoment(ui::Window& window, bool passThrough);
    void setUpWebView(const std::string& appId, const char* size);
    void setUpWebView(ui::WebView& view, const std::string& appId, const char* size);
    // On show and not sliding out: a new page loads beside the one on show.
    bool isShowingBanner() const;
    // A rotation's page loads beside the one on show, which stays until the new one has an ad.
    void reloadShownPage(const std::string& appId);
    void dropPendingPage();
    // Hides a window this banner no longer shows in, and takes the banner out of it.
    void releaseWindow(const std::shared_ptr<ui::Window>& window);

    const char* interfaceName_ = kInterface;
    bool interfaceLoaded_ = false;
    int32_t appIndex_ = 0;
    bool duringClosure_ = false;
    bool isFullView_ = false;
    bool isKeyboardShowing_ = false;
    bool isDisabled_ = false;
    bool held_ = false;
    std::vector<std::shared_ptr<ui::ImageView>> appRatingStars_;
    std::shared_ptr<ui::Window> alertWindow_;
    std::shared_ptr<foundation::Timer> bannerTimer_;
    std::shared_ptr<foundation::Timer> bannerDelayTimer_;
    std::shared_ptr<foundation::Timer> bannerChangeTimer_;
    VelkoraAppDealPtr appDeal_;
    std::shared_ptr<ui::View> topLevelView_;
    std::shared_ptr<ui::View> detailsView_;
    std::shared_ptr<VelkoraLazyImageView> appImageView_;
    std::shared_ptr<ui::Label> appPriceLabel_, appNameLabel_, appCategoryLabel_, appDeveloperLabel_,
        appDescriptionLabel_, appDownloadsLabel_;
    std::shared_ptr<ui::ImageView> appStar1_, appStar2_, appStar3_, appStar4_, appStar5_;
    std::shared_ptr<ui::WebView> webView_;
    // The next page of a rotation, hidden below the one on show until it has come.
    std::shared_ptr<ui::WebView> pendingWebView_;
    // The page this banner waits for: a page that arrives unasked (a link followed inside the page, a load
    // this banner gave up) shows nothing and reports nothing.
    std::weak_ptr<ui::WebView> awaitedPage_;
    std::shared_ptr<foundation::Timer> holdTimer_;
    std::shared_ptr<foundation::Timer> touchPassTimer_;
    foundation::NotificationObserver orientationObserver_;
    foundation::NotificationObserver presentationObserver_, navigationObserver_;
    // Where a top banner's window stood when it came, below the bars of then.
    double shownTopEdge_ = 0;
    bool retired_ = false;
    std::shared_ptr<ui::Button> closeButton_;
    double origCloseButtonY_ = 0;
    foundation::NotificationObserver keyboardShowObserver_, keyboardHideObserver_;
    std::recursive_mutex timersMutex_;
};

} // namespace velkora
