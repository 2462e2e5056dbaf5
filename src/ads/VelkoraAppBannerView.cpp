#include "ads/VelkoraAppBannerView.h"

#include <cmath>
#include <numbers>

#include "ads/VelkoraAdNetwork.h"
#include "ads/VelkoraAdsSupport.h"
#include "data/VelkoraAppDealsRepository.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataDetector.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/UiNotifications.h"
#include "server/VelkoraServerApi.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "shell/VelkoraActivationView.h"
#include "shell/VelkoraAlertWindow.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraMessageNotificationView.h"

namespace velkora {

using foundation::Log;

namespace {

struct BannerSettings {
    int32_t vendor = 0;
    int32_t location = 0;
    double interval = 0;
    double changeInterval = 0;
    double delay = 0;
};

// Read afresh on every use: new application data changes them at once.
BannerSettings settings() {
    BannerSettings s;
    if (auto data = adsAppData()) {
        s.vendor = data->appBannerVendor();
        s.location = data->appBannerLocation();
        s.interval = data->appBannerInterval();
        s.changeInterval = data->appBannerChangeInterval();
        s.delay = data->appBannerDelay();
    }
    return s;
}

int orientation() {
    return ui::Application::instance().statusBarOrientation();
}

std::string clickEventText(const std::string& dealId) {
    BannerSettings s = settings();
    return foundation::format("VENDOR%d_%@|2|%d", s.vendor, dealId, s.location);
}

// A link a person tapped on the network's page, followed to the store outside the page on show, by the
// session: the banner may close, turn, be switched off or replaced meanwhile, and the tap still opens the
// store once and counts once; the page on show never turns into the hop's pages. A hop that fails, leads
// anywhere but the store, or has not arrived within a while is given up.
class TappedAdLink : public ui::WebViewDelegate, public std::enable_shared_from_this<TappedAdLink> {
public:
    static constexpr double kPatience = 15;

    static void follow(const foundation::UrlRequest& request, std::string clickEvent, std::function<void()> opened) {
        auto link = std::make_shared<TappedAdLink>();
        link->click_ = std::move(clickEvent);
        link->opened_ = std::move(opened);
        link->page_ = ui::WebView::create({0, 0, 320, 50});
        link->page_->setDelegate(link);
        std::weak_ptr<TappedAdLink> weak = link;
        link->limit_ = foundation::RunLoop::main().schedule(kPatience, false, [weak](foundation::Timer&) {
            if (auto me = weak.lock()) me->end("Velkora - The tapped ad's link did not answer in time");
        });
        live().push_back(link);
        link->page_->loadRequest(request);
    }

    bool webViewShouldStartLoadWithRequest(ui::WebView&, const foundation::UrlRequest& request, int) override {
        if (!VelkoraAdNetwork::isStoreAddress(request.url)) return true;
        auto keep = shared_from_this();
        VelkoraServerApi::reporEventNow("adClick", click_);
        ui::Application::instance().openURL(request.url);
        if (opened_) opened_();
        end(nullptr);
        return false;
    }
    void webViewDidFinishLoad(ui::WebView& page) override {
        if (!page.isLoading()) end("Velkora - The tapped ad's link led to a page, not the store");
    }
    void webViewDidFailLoadWithError(ui::WebView&, const foundation::ErrorPtr&) override {
        end("Velkora - The tapped ad's link failed");
    }

private:
    static std::vector<std::shared_ptr<TappedAdLink>>& live() {
        static std::vector<std::shared_ptr<TappedAdLink>> links;
        return links;
    }
    // Let go once the page's own call into this has returned.
    void end(const char* why) {
        if (ended_) return;
        ended_ = true;
        if (why) Log::line(why);
        if (limit_) limit_->invalidate();
        limit_.reset();
        page_->setDelegate(nullptr);
        auto keep = shared_from_this();
        foundation::RunLoop::main().schedule(0, false, [keep](foundation::Timer&) {
            keep->page_->stopLoading();
            std::erase(live(), keep);
        });
    }

    std::shared_ptr<ui::WebView> page_;
    std::shared_ptr<foundation::Timer> limit_;
    std::string click_;
    std::function<void()> opened_;
    bool ended_ = false;
};

bool isPortrait(int o) {
    return o == ui::InterfaceOrientationPortrait || o == ui::InterfaceOrientationPortraitUpsideDown;
}

double angleFor(int o) {
    switch (o) {
    case ui::InterfaceOrientationPortraitUpsideDown:
        return std::numbers::pi;
    case ui::InterfaceOrientationLandscapeRight:
        return std::numbers::pi / 2;
    case ui::InterfaceOrientationLandscapeLeft:
        return -std::numbers::pi / 2;
    default:
        return 0;
    }
}

} // namespace

std::shared_ptr<VelkoraAppBannerView> VelkoraAppBannerView::initFromNib() {
    registerAdsClasses();
    BannerSettings s = settings();
    const bool full = s.vendor == 2 && s.location == 4;
    const char* name = full ? kFullScreenInterface : kInterface;
    auto& loader = ui::InterfaceLoader::instance();
    if (loader.pathForInterface(name).empty()) {
        Log::line("Velkora (E) - interface file %@ not found in %@", name, loader.interfacesPath());
        return nullptr;
    }
    auto banner = std::make_shared<VelkoraAppBannerView>();
    banner->interfaceName_ = name;
    banner->isFullView_ = full;
    banner->isDisabled_ = false;
    return banner;
}

// A banner is made whenever a configuration arrives, so at every start, and most starts never show one:
// its views are made from the file the first time they are needed.
bool VelkoraAppBannerView::loadInterface() {
    if (interfaceLoaded_) return topLevelView_ != nullptr;
    interfaceLoaded_ = true;
    if (ui::InterfaceLoader::instance().loadNibNamed(interfaceName_, this).empty() || !topLevelView_) {
        topLevelView_.reset();
        return false;
    }
    if (isFullView_) {
        ui::Rect root = topLevelView_->frame();
        root.size = ui::Screen::main().bounds().size;
        topLevelView_->setFrame(root);
    } else {
        if (appImageView_) {
            appImageView_->layer().setCornerRadius(7);
            appImageView_->layer().setMasksToBounds(true);
        }
        for (auto* star : {&appStar1_, &appStar2_, &appStar3_, &appStar4_, &appStar5_}) {
            if (!*star) continue;
            (*star)->setImage(ui::Image::named("VelImg_AppsDealStarEmpty.png"));
            appRatingStars_.push_back(*star);
        }
    }
    setFrame(topLevelView_->frame());
    addSubview(topLevelView_);
    if (closeButton_) origCloseButtonY_ = closeButton_->frame().origin.y;
    return true;
}

VelkoraAppBannerView::~VelkoraAppBannerView() {
    keyboardShowObserver_.reset();
    keyboardHideObserver_.reset();
    orientationObserver_.reset();
    if (bannerTimer_) bannerTimer_->invalidate();
    if (holdTimer_) holdTimer_->invalidate();
    if (touchPassTimer_) touchPassTimer_->invalidate();
    if (webView_) webView_->setDelegate(nullptr);
    if (pendingWebView_) {
        pendingWebView_->setDelegate(nullptr);
        pendingWebView_->stopLoading();
    }
    if (bannerDelayTimer_) bannerDelayTimer_->invalidate();
    if (bannerChangeTimer_) bannerChangeTimer_->invalidate();
    if (alertWindow_) alertWindow_->setHidden(true);
}

void VelkoraAppBannerView::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("topLevelView", topLevelView_);
    bindings.outlet("detailsView", detailsView_);
    bindings.outlet("appImageView", appImageView_);
    bindings.outlet("appPriceLabel", appPriceLabel_);
    bindings.outlet("appNameLabel", appNameLabel_);
    bindings.outlet("appCategoryLabel", appCategoryLabel_);
    bindings.outlet("appDeveloperLabel", appDeveloperLabel_);
    bindings.outlet("appDescriptionLabel", appDescriptionLabel_);
    bindings.outlet("appDownloadsLabel", appDownloadsLabel_);
    bindings.outlet("appStar1", appStar1_);
    bindings.outlet("appStar2", appStar2_);
    bindings.outlet("appStar3", appStar3_);
    bindings.outlet("appStar4", appStar4_);
    bindings.outlet("appStar5", appStar5_);
    bindings.outlet("webView", webView_);
    bindings.outlet("closeButton", closeButton_);
    bindings.action("appBannerTapped:", this, &VelkoraAppBannerView::appBannerTapped);
    bindings.action("closeBannerTapped:", this, &VelkoraAppBannerView::closeBannerTapped);
}

// ---- the schedule

void VelkoraAppBannerView::startSchedule() {
    stopSchedule();
    // A banner the configuration stopped runs again when a later one places it.
    retired_ = false;
    std::weak_ptr<VelkoraAppBannerView> weak = sharedAs<VelkoraAppBannerView>();
    bannerTimer_ = foundation::RunLoop::main().schedule(settings().interval, true, [weak](foundation::Timer&) {
        if (auto self = weak.lock()) self->handleBannerTimeout();
    });
    observeScreen();
}

void VelkoraAppBannerView::observeScreen() {
    std::weak_ptr<VelkoraAppBannerView> weak = sharedAs<VelkoraAppBannerView>();
    if (!keyboardShowObserver_)
        keyboardShowObserver_ = foundation::NotificationObserver(
            ui::kKeyboardWillShowNotification, nullptr, [weak](const foundation::Notification&) {
                if (auto self = weak.lock()) self->keyboardWillShow();
            });
    if (!keyboardHideObserver_)
        keyboardHideObserver_ = foundation::NotificationObserver(
            ui::kKeyboardWillHideNotification, nullptr, [weak](const foundation::Notification&) {
                if (auto self = weak.lock()) self->keyboardWillHide();
            });
    if (!orientationObserver_)
        orientationObserver_ = foundation::NotificationObserver(
            ui::kApplicationDidChangeStatusBarOrientationNotification, nullptr,
            [weak](const foundation::Notification&) {
                if (auto self = weak.lock()) self->orientationChanged();
            });
    // Judged once the new screen is laid out, with its bars where they will stand.
    const auto judgeSoon = [weak](const foundation::Notification&) {
        foundation::RunLoop::main().schedule(0, false, [weak](foundation::Timer&) {
            if (auto self = weak.lock()) self->screenChanged();
        });
    };
    if (!presentationObserver_)
        presentationObserver_ =
            foundation::NotificationObserver(ui::kViewControllerPresentationDidChangeNotification, nullptr, judgeSoon);
    if (!navigationObserver_)
        navigationObserver_ =
            foundation::NotificationObserver(ui::kNavigationControllerDidShowViewControllerNotification, nullptr, judgeSoon);
}

void VelkoraAppBannerView::screenChanged() {
    if (!alertWindow_ || isFullView_ || duringClosure_) return;
    const double h = topLevelView_ ? topLevelView_->frame().size.height : frame().size.height;
    const bool barsCameUnder = settings().location != 2 && clearTopEdge(h) > shownTopEdge_ + 0.5;
    if (!screenInUseForAds() && !barsCameUnder) return;
    auto keep = sharedAs<VelkoraAppBannerView>();
    closeBannerTapped(nullptr);
}

AdMoment VelkoraAppBannerView::moment() const {
    if (isKeyboardShowing_ && !isFullView_) return AdMoment::Never;
    return popInAdMoment(isFullView_, isDisabled_ || held_ || retired_);
}

void VelkoraAppBannerView::holdForAMoment(std::function<void(VelkoraAppBannerView&)> retry) {
    if (holdTimer_) holdTimer_->invalidate();
    std::weak_ptr<VelkoraAppBannerView> weak = sharedAs<VelkoraAppBannerView>();
    holdTimer_ = foundation::RunLoop::main().schedule(kAdTouchMoment, false,
                                                      [weak, retry = std::move(retry)](foundation::Timer&) {
                                                          auto self = weak.lock();
                                                          if (!self) return;
                                                          self->holdTimer_.reset();
                                                          retry(*self);
                                                      });
}

void VelkoraAppBannerView::dropPending() {
    if (holdTimer_) holdTimer_->invalidate();
    holdTimer_.reset();
    dropPendingPage();
    // A first page still loading (or loaded and held) is given up: nothing it brings shows.
    if (auto awaited = awaitedPage_.lock()) awaited->stopLoading();
    awaitedPage_.reset();
}

void VelkoraAppBannerView::retire() {
    auto keep = sharedAs<VelkoraAppBannerView>();
    retired_ = true;
    stopSchedule();
    orientationObserver_.reset();
    {
        std::lock_guard lock(timersMutex_);
        duringClosure_ = false;
    }
    closeBannerTapped(nullptr);
}

void VelkoraAppBannerView::orientationChanged() {
    if (!alertWindow_) return;
    auto keep = sharedAs<VelkoraAppBannerView>();
    if (isFullView_) {
        // The interstitial fills the screen the person now holds.
        ui::Rect full = fullScreenFrameInOrientation();
        setFrame(full);
        if (topLevelView_) topLevelView_->setFrame(full);
        // Its bounds take the turned size first, then the turn: the window covers the screen again.
        alertWindow_->setTransform(ui::AffineTransform::rotation(0));
        alertWindow_->setFrame(full);
        alertWindow_->setTransform(transformForOrientation());
        ui::Rect frame = alertWindow_->frame();
        frame.origin = {0, 0};
        alertWindow_->setFrame(frame);
        return;
    }
    // A banner turned and placed for the old orientation would stand along a side edge: it goes, as the
    // kit's popups do, and the next tick shows one the new way up.
    {
        std::lock_guard lock(timersMutex_);
        duringClosure_ = false;
    }
    closeBannerTapped(nullptr);
}

void VelkoraAppBannerView::stopSchedule() {
    if (bannerTimer_ && bannerTimer_->isValid()) bannerTimer_->invalidate();
    bannerTimer_.reset();
    keyboardShowObserver_.reset();
    keyboardHideObserver_.reset();
}

// A field about to be edited: no banner stands over it or over what the keyboard pushes up, at the top or
// at the bottom. The interstitial covers the whole screen and no field is within reach under it.
void VelkoraAppBannerView::keyboardWillShow() {
    if (isFullView_) return;
    isKeyboardShowing_ = true;
    if (!alertWindow_) {
        dropPending();
        return;
    }
    {
        std::lock_guard lock(timersMutex_);
        duringClosure_ = false;
    }
    closeBannerTapped(nullptr);
}

void VelkoraAppBannerView::handleBannerTimeout() {
    if (!loadInterface()) return;
    auto keep = sharedAs<VelkoraAppBannerView>();
    // An interstitial on show stays as it is until it is closed: a tick neither reloads nor blanks it.
    if (isFullView_ && alertWindow_) return;
    switch (moment()) {
    case AdMoment::Never:
        return;
    case AdMoment::Wait:
        holdForAMoment([](VelkoraAppBannerView& self) { self.handleBannerTimeout(); });
        return;
    case AdMoment::Show:
        break;
    }
    // A network banner on show takes its next page in place and keeps the delay it goes after: the page on
    // show stays until one with an ad has come, never blanked by a tick whose page brings none.
    if (!(settings().vendor == 2 && !isFullView_ && isShowingBanner())) closeBannerTimers();
    if (isFullView_) {
        prepareFullView();
        return;
    }
    if (selectAppToShow()) showInView(ui::Application::instance().keyWindow());
}

bool VelkoraAppBannerView::selectAppToShow() {
    BannerSettings s = settings();
    if (s.vendor == 2) {
        updateDataForWebViewWithAppId(VelkoraAppSettings::appId().value_or(""));
        return false;
    }
    const auto& deals = VelkoraAppDealsRepository::instance().appDeals();
    if (deals.empty()) {
        Log::line("Velkora - No apps yet, no use in showing this cell");
        return false;
    }
    // A deal counts as seen only once a banner shows it: without a window to show in, nothing turns.
    if (!alertWindow_ && !ui::Application::instance().keyWindow()) return false;
    if (appIndex_ < 0 || appIndex_ >= static_cast<int32_t>(deals.size())) appIndex_ = 0;
    auto deal = deals[static_cast<size_t>(appIndex_)];
    if (!deal) return false;
    updateData(deal);
    ++appIndex_;
    reportImpressionWithDealId(dealIdText(*deal));
    if (deal->appDealId() == 0) sendImpressionForAppDeal(*deal);
    return true;
}

// ---- filling the banner

void VelkoraAppBannerView::updateData(const VelkoraAppDealPtr& deal) {
    loadInterface();
    if (detailsView_) detailsView_->setHidden(false);
    if (webView_) webView_->setHidden(true);
    appDeal_ = deal;
    if (!deal) return;
    if (appImageView_) showAppIcon(*appImageView_, deal->icon());
    if (appPriceLabel_) appPriceLabel_->setText(dealPriceText(*deal));
    if (appNameLabel_) showAppName(*appNameLabel_, deal->name());
    std::string description = deal->description().value_or("");
    if (appDescriptionLabel_) appDescriptionLabel_->setText(description);
    if (appDownloadsLabel_) appDownloadsLabel_->setText(deal->downloads().value_or(""));
    if (appCategoryLabel_) appCategoryLabel_->setText(deal->category().value_or(""));
    if (appDeveloperLabel_) appDeveloperLabel_->setText(deal->developer().value_or(""));
    bool described = !description.empty();
    if (appDescriptionLabel_) appDescriptionLabel_->setHidden(!described);
    if (appCategoryLabel_) appCategoryLabel_->setHidden(described);
    if (appDeveloperLabel_) appDeveloperLabel_->setHidden(described);
    double rating = deal->rating();
    for (size_t i = 0; i < appRatingStars_.size(); ++i) {
        auto& star = appRatingStars_[i];
        if (rating <= 0) {
            star->setHidden(true);
            continue;
        }
        const char* image = std::floor(rating) > double(i) ? "VelImg_bannerstaron.png"
                            : rating > double(i)           ? "VelImg_bannerstaronhalf.png"
                                                           : "VelImg_bannerstaroff.png";
        star->setImage(ui::Image::named(image));
        star->setHidden(false);
    }
    layOutDealTexts();
}

// The texts flow after one another instead of keeping fixed columns: the name takes the whole first line,
// the developer follows the category as closely as the category's own width allows, and the price stands
// after the stars, where it reads as part of the listing rather than alone in a corner.
void VelkoraAppBannerView::layOutDealTexts() {
    if (!appNameLabel_ || !appDescriptionLabel_) return;
    constexpr double kGap = 8;
    const double left = appNameLabel_->frame().x();
    const double right = appDescriptionLabel_->frame().maxX();
    auto fitWidth = [](const ui::Label& label, double most) {
        if (label.text().empty()) return 0.0;
        return std::min(most, std::ceil(label.sizeThatFits({most, label.frame().height()}).width));
    };
    auto place = [](ui::Label& label, double x, double width) {
        const ui::Rect f = label.frame();
        label.setFrame({x, f.y(), std::max(0.0, width), f.height()});
    };
    place(*appNameLabel_, left, right - left);
    if (appCategoryLabel_ && appDeveloperLabel_) {
        const double categoryWidth = fitWidth(*appCategoryLabel_, (right - left) / 2);
        place(*appCategoryLabel_, left, categoryWidth);
        const double developerX = categoryWidth > 0 ? left + categoryWidth + kGap : left;
        place(*appDeveloperLabel_, developerX, right - developerX);
    }
    double x = left;
    for (const auto& star : appRatingStars_)
        if (!star->isHidden()) x = std::max(x, star->frame().maxX() + kGap);
    if (appPriceLabel_) {
        const double priceWidth = fitWidth(*appPriceLabel_, right - x);
        ui::Rect f = appPriceLabel_->frame();
        if (appDownloadsLabel_) {
            f.origin.y = appDownloadsLabel_->frame().y();
            f.size.height = appDownloadsLabel_->frame().height();
        }
        appPriceLabel_->setTextAlignment(ui::TextAlignment::Left);
        appPriceLabel_->setFrame({x, f.y(), priceWidth, f.height()});
        if (priceWidth > 0) x += priceWidth + kGap;
    }
    if (appDownloadsLabel_) place(*appDownloadsLabel_, x, right - x);
}

void VelkoraAppBannerView::setUpWebView(const std::string& appId, const char* size) {
    if (webView_) setUpWebView(*webView_, appId, size);
}

void VelkoraAppBannerView::setUpWebView(ui::WebView& view, const std::string& appId, const char* size) {
    view.setDelegate(sharedAs<VelkoraAppBannerView>());
    view.setBackgroundColor(ui::Color::clear());
    view.setOpaque(false);
    view.setScalesPageToFit(false);
    view.setDataDetectorTypes(ui::DataDetectorTypes::All);
    awaitedPage_ = std::dynamic_pointer_cast<ui::WebView>(view.sharedView());
    view.loadRequest(foundation::UrlRequest::get(VelkoraAdNetwork::adRequestUrl("", size, appId)));
}

bool VelkoraAppBannerView::isShowingBanner() const { return alertWindow_ && !duringClosure_; }

void VelkoraAppBannerView::reloadShownPage(const std::string& appId) {
    dropPendingPage();
    auto* parent = webView_->superview();
    if (!parent) return setUpWebView(appId, VelkoraAdNetwork::kBannerSize);
    pendingWebView_ = ui::WebView::create(webView_->frame());
    pendingWebView_->setAutoresizingMask(webView_->autoresizingMask());
    pendingWebView_->setHidden(true);
    parent->insertSubviewBelow(pendingWebView_, webView_.get());
    setUpWebView(*pendingWebView_, appId, VelkoraAdNetwork::kBannerSize);
}

void VelkoraAppBannerView::dropPendingPage() {
    if (!pendingWebView_) return;
    auto pending = std::move(pendingWebView_);
    pending->setDelegate(nullptr);
    pending->stopLoading();
    pending->removeFromSuperview();
}

void VelkoraAppBannerView::setHeld(bool held) {
    held_ = held;
    if (held) setIsDisabled(isDisabled_);
}

void VelkoraAppBannerView::setIsDisabled(bool disabled) {
    isDisabled_ = disabled;
    if (!disabled && !held_) return;
    auto keep = sharedAs<VelkoraAppBannerView>();
    dropPending();
    if (!alertWindow_ || duringClosure_) return;
    if (isFullView_)
        closeFullView();
    else
        closeBanner();
}

void VelkoraAppBannerView::updateDataForWebViewWithAppId(const std::string& appId) {
    loadInterface();
    if (detailsView_) detailsView_->setHidden(true);
    if (!webView_) return;
    webView_->setHidden(false);
    if (settings().location == 2 && topLevelView_) {
        double rootHeight = topLevelView_->frame().size.height;
        ui::Rect web = webView_->frame();
        web.origin.y = rootHeight - web.size.height;
        webView_->setFrame(web);
        if (closeButton_) {
            ui::Rect close = closeButton_->frame();
            close.origin.y = origCloseButtonY_ + rootHeight - web.size.height;
            closeButton_->setFrame(close);
        }
    }
    if (isShowingBanner())
        reloadShownPage(appId);
    else
        setUpWebView(appId, VelkoraAdNetwork::kBannerSize);
}

void VelkoraAppBannerView::webViewDidFinishLoad(ui::WebView& webView) {
    // Frames finish one by one: only the whole page is a banner to show.
    if (webView.isLoading()) return;
    auto keep = sharedAs<VelkoraAppBannerView>();
    // Only the page this banner asked for and still waits on, once: one showing, one impression.
    if (awaitedPage_.lock().get() != &webView) return;
    awaitedPage_.reset();
    const bool rotated = pendingWebView_ && &webView == pendingWebView_.get();
    // The network's error page is no banner: a failed load, ignored until the next tick. A rotation's page
    // without an ad leaves the banner on show as it was.
    if (webView.statusCode() >= 400) {
        if (rotated) dropPendingPage();
        return;
    }
    if (webView.bodyInnerHtml().empty()) {
        Log::line("Velkora - No Ad Content Received");
        if (rotated) dropPendingPage();
        return;
    }
    presentArrivedPage(webView);
}

void VelkoraAppBannerView::presentArrivedPage(ui::WebView& webView) {
    auto keep = sharedAs<VelkoraAppBannerView>();
    const bool rotated = pendingWebView_ && &webView == pendingWebView_.get();
    if (!rotated && &webView != webView_.get()) return;
    switch (moment()) {
    case AdMoment::Never:
        // Switched off, no longer configured, or the person is typing or picking: nothing shows, and a
        // banner still on show for this page goes.
        if (rotated) dropPendingPage();
        if (alertWindow_ && !duringClosure_) closeBanner();
        return;
    case AdMoment::Wait: {
        awaitedPage_ = std::dynamic_pointer_cast<ui::WebView>(webView.sharedView());
        std::weak_ptr<ui::WebView> page = awaitedPage_;
        holdForAMoment([page](VelkoraAppBannerView& self) {
            auto arrived = page.lock();
            if (!arrived || self.awaitedPage_.lock() != arrived) return;
            self.awaitedPage_.reset();
            self.presentArrivedPage(*arrived);
        });
        return;
    }
    case AdMoment::Show:
        break;
    }
    if (rotated) {
        // The new page takes the place of the one on show.
        auto shown = std::exchange(webView_, std::move(pendingWebView_));
        webView_->setHidden(false);
        if (shown) {
            shown->setDelegate(nullptr);
            shown->removeFromSuperview();
        }
        // A finger aimed at the page that was there lands on the one that came: it goes through for a moment.
        if (alertWindow_) letTapsThroughForAMoment(*alertWindow_, true);
    }
    if (isFullView_) {
        showFullView();
        reportImpressionWithDealId("none");
        return;
    }
    // A rotation reloads the page inside the banner that already shows.
    const bool showing = isShowingBanner();
    if (!showing) {
        auto* key = ui::Application::instance().keyWindow();
        if (!key) return;
        showInView(key);
    }
    reportImpressionWithDealId("none");
}

void VelkoraAppBannerView::webViewDidFailLoadWithError(ui::WebView& webView, const foundation::ErrorPtr&) {
    if (pendingWebView_ && &webView == pendingWebView_.get()) dropPendingPage();
}

bool VelkoraAppBannerView::webViewShouldStartLoadWithRequest(ui::WebView& /*webView*/,
                                                             const foundation::UrlRequest& request,
                                                             int navigationType) {
    // The network's links reach the store through a redirect hop: a tapped link is followed apart, and the
    // banner goes once the store opens, if it is still there.
    if (navigationType != ui::WebViewNavigationTypeLinkClicked) return true;
    std::weak_ptr<VelkoraAppBannerView> weak = sharedAs<VelkoraAppBannerView>();
    TappedAdLink::follow(request, clickEventText("none"), [weak] {
        if (auto self = weak.lock(); self && self->alertWindow_ && !self->duringClosure_) self->closeBannerTapped(nullptr);
    });
    return false;
}

// ---- sliding in and out

double VelkoraAppBannerView::getAdjustedHeight(const ui::View& view) const {
    return isPortrait(orientation()) ? view.frame().size.height : view.frame().size.width;
}

void VelkoraAppBannerView::showInView(ui::View* view) {
    loadInterface();
    if (!view || !topLevelView_) return;
    auto keep = sharedAs<VelkoraAppBannerView>();
    BannerSettings s = settings();
    int o = orientation();
    ui::Rect root = topLevelView_->frame();
    double h = root.size.height, w = root.size.width;
    double adjusted = getAdjustedHeight(*view);
    // A bottom banner's window slides in from the bottom edge. A top banner's window stands still under the
    // top bars (the status bar and a navigation bar or a feature screen's top panel), never over them, and
    // the banner slides out from under the bars inside it: over them it would hide Back and the title, and
    // take the taps meant for them.
    const bool fromBottom = s.location == 2;
    double start = 0, end = 0;
    if (fromBottom) {
        start = adjusted;
        end = adjusted - h - clearBottomEdge(h);
    } else {
        start = end = clearTopEdge(h);
        shownTopEdge_ = start;
    }
    double cx = (ui::Screen::main().applicationFrame().size.width - w) / 2;
    double cy = (view->frame().size.height - w) / 2;
    auto originFor = [=](double v) -> ui::Point {
        switch (o) {
        case ui::InterfaceOrientationPortraitUpsideDown:
            return {cx, adjusted - v - h};
        case ui::InterfaceOrientationLandscapeRight:
            return {adjusted - v - h, cy};
        case ui::InterfaceOrientationLandscapeLeft:
            return {v, cy};
        default:
            return {cx, v};
        }
    };

    auto old = std::move(alertWindow_);
    auto window = ui::Window::create(root);
    alertWindow_ = window;
    if (old) releaseWindow(old);
    window->addSubview(sharedView());
    window->setWindowLevel(ui::WindowLevel::StatusBar);
    window->setHidden(true);
    window->setTransform(ui::AffineTransform::rotation(angleFor(o)));
    ui::Rect frame = window->frame();
    frame.origin = originFor(start);
    window->setFrame(frame);
    window->setClipsToBounds(!fromBottom);
    topLevelView_->setFrame({{0, 0}, root.size});
    setFrame({{0, fromBottom ? 0 : -h}, root.size});
    window->setHidden(false);
    letTapsThroughForAMoment(*window, true);
    observeScreen();

    std::weak_ptr<VelkoraAppBannerView> weak = keep;
    std::weak_ptr<ui::Window> weakWindow = window;
    ui::Point endOrigin = originFor(end);
    ui::Animator::animate(
        kSlideDuration,
        [this, window, endOrigin, fromBottom] {
            if (!fromBottom) {
                setFrame({{0, 0}, this->frame().size});
                return;
            }
            ui::Rect f = window->frame();
            f.origin = endOrigin;
            window->setFrame(f);
        },
        [weak, weakWindow](bool) {
            auto self = weak.lock();
            auto window = weakWindow.lock();
            // A newer banner took the place of this one while it slid in: its own slide-in arms the timers.
            if (!self || !window || self->alertWindow_ != window) return;
            BannerSettings now = settings();
            std::lock_guard lock(self->timersMutex_);
            if (now.delay > 0)
                self->bannerDelayTimer_ =
                    foundation::RunLoop::main().schedule(now.delay, false, [weak](foundation::Timer&) {
                        if (auto banner = weak.lock()) banner->closeBanner();
                    });
            if (now.changeInterval > 0 && (now.delay > now.changeInterval || now.delay == 0))
                self->bannerChangeTimer_ =
                    foundation::RunLoop::main().schedule(now.changeInterval, true, [weak](foundation::Timer&) {
                        auto banner = weak.lock();
                        if (!banner) return;
                        switch (banner->moment()) {
                        case AdMoment::Never:
                            // Switched off or no longer configured meanwhile: nothing turns and nothing is
                            // reported, and the banner goes.
                            if (!banner->duringClosure_) banner->closeBanner();
                            return;
                        case AdMoment::Wait:
                            // Not under a finger: this turn is skipped.
                            return;
                        case AdMoment::Show:
                            // The next deal takes the place of the one a finger may be aimed at: a tap in
                            // the moment after goes through, never to a deal the person did not see.
                            if (banner->selectAppToShow() && banner->alertWindow_)
                                banner->letTapsThroughForAMoment(*banner->alertWindow_, true);
                            return;
                        }
                    });
        });
}

namespace {

// The host's sidebar buttons on show, in screen coordinates.
void collectActivationButtons(const ui::View& view, ui::Point origin, std::vector<ui::Rect>& out, int depth = 0) {
    if (view.isHidden() || view.alpha() < 0.01 || depth > 64) return;
    if (dynamic_cast<const VelkoraActivationView*>(&view)) {
        ui::Rect r = view.convertRectToView(view.bounds(), nullptr);
        r.origin.x += origin.x;
        r.origin.y += origin.y;
        out.push_back(r);
        return;
    }
    for (const auto& sub : view.subviews())
        if (sub) collectActivationButtons(*sub, origin, out, depth + 1);
}

std::vector<ui::Rect> activationButtonsOnShow() {
    std::vector<ui::Rect> out;
    for (const auto& window : ui::Application::instance().windows()) {
        if (!window || window->isHidden() || window->windowLevel() > ui::WindowLevel::Normal) continue;
        collectActivationButtons(*window, window->frame().origin, out);
    }
    return out;
}

// A rectangle of the screen as the distances of its near and far sides from the person's top edge.
std::pair<double, double> fromUsersTop(const ui::Rect& r, int o) {
    const ui::Size screen = ui::Screen::main().bounds().size;
    switch (o) {
    case ui::InterfaceOrientationPortraitUpsideDown:
        return {screen.height - r.maxY(), screen.height - r.minY()};
    case ui::InterfaceOrientationLandscapeRight:
        return {screen.width - r.maxX(), screen.width - r.minX()};
    case ui::InterfaceOrientationLandscapeLeft:
        return {r.minX(), r.maxX()};
    default:
        return {r.minY(), r.maxY()};
    }
}

double usersHeight(int o) {
    const ui::Size screen = ui::Screen::main().bounds().size;
    return isPortrait(o) ? screen.height : screen.width;
}

} // namespace

double VelkoraAppBannerView::clearTopEdge(double h) const {
    double top = VelkoraMessageNotificationView::topBarsBottom();
    const int o = orientation();
    const auto buttons = activationButtonsOnShow();
    // The host's sidebar button stays in sight and within reach: the banner stands below it.
    for (size_t pass = 0; pass <= buttons.size(); ++pass) {
        bool moved = false;
        for (const auto& b : buttons) {
            auto [near, far] = fromUsersTop(b, o);
            if (near < top + h && far > top) {
                top = far;
                moved = true;
            }
        }
        if (!moved) break;
    }
    return top;
}

double VelkoraAppBannerView::clearBottomEdge(double h) const {
    const int o = orientation();
    const double height = usersHeight(o);
    const auto buttons = activationButtonsOnShow();
    double lift = 0;
    for (size_t pass = 0; pass <= buttons.size(); ++pass) {
        bool moved = false;
        for (const auto& b : buttons) {
            auto [near, far] = fromUsersTop(b, o);
            const double bottomNear = height - far, bottomFar = height - near;
            if (bottomNear < lift + h && bottomFar > lift) {
                lift = bottomFar;
                moved = true;
            }
        }
        if (!moved) break;
    }
    return lift;
}

// A banner that has just come is not yet what the person aims at: a tap in the first moment goes to what
// lies under a banner, and an interstitial, which covers everything, takes it and does nothing with it.
void VelkoraAppBannerView::letTapsThroughForAMoment(ui::Window& window, bool passThrough) {
    if (touchPassTimer_) touchPassTimer_->invalidate();
    ui::View& deaf = passThrough ? static_cast<ui::View&>(window) : static_cast<ui::View&>(*this);
    touchPassTimer_ = velkora::letTapsThroughForAMoment(deaf, kAdTouchMoment);
}

void VelkoraAppBannerView::closeBanner() {
    auto window = alertWindow_;
    if (!window || !topLevelView_) return;
    auto keep = sharedAs<VelkoraAppBannerView>();
    {
        std::lock_guard lock(timersMutex_);
        duringClosure_ = true;
        // A rotation during the slide-out would swap and report a deal nobody sees.
        if (bannerChangeTimer_) bannerChangeTimer_->invalidate();
        bannerChangeTimer_.reset();
    }
    double h = topLevelView_->frame().size.height;
    const bool fromBottom = settings().location == 2;
    double d = fromBottom ? h : -h;
    int o = orientation();
    ui::Animator::animate(
        kSlideDuration,
        [this, window, d, o, fromBottom] {
            // A top banner slides back under the bars, inside its window that stays below them.
            if (!fromBottom) {
                setFrame({{0, d}, this->frame().size});
                return;
            }
            ui::Rect f = window->frame();
            switch (o) {
            case ui::InterfaceOrientationPortraitUpsideDown:
                f.origin.y -= d;
                break;
            case ui::InterfaceOrientationLandscapeRight:
                f.origin.x -= d;
                break;
            case ui::InterfaceOrientationLandscapeLeft:
                f.origin.x += d;
                break;
            default:
                f.origin.y += d;
                break;
            }
            window->setFrame(f);
        },
        [weak = std::weak_ptr<VelkoraAppBannerView>(keep), window](bool) {
            auto self = weak.lock();
            if (!self) return;
            self->duringClosure_ = false;
            // A banner shown during the slide-out is not this one: only the window that slid out closes.
            if (self->alertWindow_ != window) {
                self->releaseWindow(window);
                return;
            }
            self->bannerDelayTimer_.reset();
            self->closeBannerTapped(nullptr);
        });
}

void VelkoraAppBannerView::releaseWindow(const std::shared_ptr<ui::Window>& window) {
    if (!window) return;
    window->setHidden(true);
    if (superview() == window.get()) removeFromSuperview();
}

void VelkoraAppBannerView::closeBannerTapped(ui::Control* /*sender*/) {
    auto keep = sharedAs<VelkoraAppBannerView>();
    // Closed stays closed until the next tick: the page it was loading is dropped, not shown when it comes.
    dropPending();
    if (webView_) webView_->setDelegate(nullptr);
    if (touchPassTimer_) touchPassTimer_->invalidate();
    touchPassTimer_.reset();
    setUserInteractionEnabled(true);
    auto window = std::move(alertWindow_);
    alertWindow_.reset();
    releaseWindow(window);
    closeBannerTimers();
}

void VelkoraAppBannerView::closeBannerTimers() {
    std::lock_guard lock(timersMutex_);
    if (duringClosure_) return;
    if (bannerDelayTimer_ && bannerDelayTimer_->isValid()) bannerDelayTimer_->invalidate();
    bannerDelayTimer_.reset();
    if (bannerChangeTimer_ && bannerChangeTimer_->isValid()) bannerChangeTimer_->invalidate();
    bannerChangeTimer_.reset();
}

void VelkoraAppBannerView::appBannerTapped(ui::Control* /*sender*/) {
    auto keep = sharedAs<VelkoraAppBannerView>();
    auto deal = appDeal_;
    closeBannerTapped(nullptr);
    if (!deal) return;
    reportClickWithDealId(dealIdText(*deal));
    if (auto url = deal->url(); url && !url->empty()) ui::Application::instance().openURL(*url);
}

// ---- the interstitial

ui::Rect VelkoraAppBannerView::fullScreenFrameInOrientation() const {
    ui::Size size = ui::Screen::main().bounds().size;
    if (!isPortrait(orientation())) std::swap(size.width, size.height);
    return {{0, 0}, size};
}

ui::AffineTransform VelkoraAppBannerView::transformForOrientation() const {
    return ui::AffineTransform::rotation(angleFor(orientation()));
}

void VelkoraAppBannerView::prepareFullView() {
    if (!loadInterface()) return;
    ui::Rect full = fullScreenFrameInOrientation();
    setFrame(full);
    if (topLevelView_) topLevelView_->setFrame(full);
    if (detailsView_) detailsView_->setHidden(true);
    if (webView_) webView_->setHidden(false);
    setUpWebView(VelkoraAppSettings::appId().value_or(""), VelkoraAdNetwork::kInterstitialSize);
}

void VelkoraAppBannerView::showFullView() {
    auto keep = sharedAs<VelkoraAppBannerView>();
    ui::Rect full = fullScreenFrameInOrientation();
    auto old = std::move(alertWindow_);
    auto window = ui::Window::create(full);
    alertWindow_ = window;
    if (old) releaseWindow(old);
    window->setTransform(transformForOrientation());
    ui::Rect frame = window->frame();
    frame.origin = {0, 0};
    window->setFrame(frame);
    window->addSubview(sharedView());
    window->setWindowLevel(ui::WindowLevel::Alert);
    window->setHidden(false);
    letTapsThroughForAMoment(*window, false);
    observeScreen();
    double delay = settings().delay;
    std::lock_guard lock(timersMutex_);
    if (delay > 0) {
        std::weak_ptr<VelkoraAppBannerView> weak = keep;
        bannerDelayTimer_ = foundation::RunLoop::main().schedule(delay, false, [weak](foundation::Timer&) {
            if (auto self = weak.lock()) self->closeFullView();
        });
    }
}

// ---- reports

void VelkoraAppBannerView::reportImpressionWithDealId(const std::string& dealId) {
    BannerSettings s = settings();
    VelkoraServerApi::reporEventNow("adImpress", foundation::format("VENDOR%d_%@|2|%d", s.vendor, dealId, s.location));
}

void VelkoraAppBannerView::reportClickWithDealId(const std::string& dealId) {
    VelkoraServerApi::reporEventNow("adClick", clickEventText(dealId));
}

void VelkoraAppBannerView::sendImpressionForAppDeal(const VelkoraAppDeal& deal) {
    if (auto url = deal.impressionUrl(); url && !url->empty()) VelkoraUrlFetcher::create()->getUrl(*url);
}

} // namespace velkora
