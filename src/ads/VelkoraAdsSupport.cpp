/*
 * Helpers shared by the promoted-application views, and the check that decides whether a pop-in ad
 * may come on screen now. The deal helpers read the deal and the current application data on each
 * call. popInAdMoment combines three checks in a fixed order: the configuration, then whether the
 * keyboard or a visible system picker is in use, then how recently a finger touched the screen.
 */
#include "ads/VelkoraAdsSupport.h"

#include "ads/VelkoraAppBannerView.h"
#include "ads/VelkoraChatRoomsTopicNativeAppAdCell.h"
#include "ads/VelkoraPanelViewAppDealsCell.h"
#include "ads/VelkoraSuggestedAppDealView.h"
#include "ads/VelkoraSuggestedAppDealsScrollView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/TouchRouter.h"
#include "platform/ui/Window.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppData.h"
#include "data/VelkoraAppSettings.h"
#include "shell/VelkoraLazyImageView.h"

namespace velkora {

void registerAdsClasses() {
    auto& loader = ui::InterfaceLoader::instance();
    // The check on one name stands for the whole set: a second call returns before registering
    // anything again.
    if (loader.hasClass("VelkoraSuggestedAppDealsScrollView")) return;
    VelkoraLazyImageView::registerClass();
    loader.registerClass("VelkoraSuggestedAppDealsScrollView",
                         [] { return VelkoraSuggestedAppDealsScrollView::create(); });
    loader.registerClass<VelkoraPanelViewAppDealsCell>("VelkoraPanelViewAppDealsCell");
    loader.registerClass<VelkoraChatRoomsTopicNativeAppAdCell>("VelkoraChatRoomsTopicNativeAppAdCell");
}

std::shared_ptr<VelkoraAppData> adsAppData() {
    return VelkoraAgentInternal::instance().appData();
}

std::string dealIdText(const VelkoraAppDeal& deal) {
    // Id 0 falls back to the name, and a deal with neither reports an empty string.
    if (deal.appDealId() != 0) return foundation::format("%d", deal.appDealId());
    return deal.name().value_or("");
}

std::string dealPriceText(const VelkoraAppDeal& deal) {
    if (!deal.isFree()) return foundation::format("%@", deal.price().value_or(""));
    return foundation::Bundle::main().localizedString("velkora_text_free_app_price", "VelkoraLocalizable");
}

void showAppIcon(VelkoraLazyImageView& view, const OptionalText& icon) {
    view.setUsingCache(true);
    view.setImage(ui::Image::named("VelImg_AppsDealPreload.png"));
    // The placeholder is set every time; a null or empty icon address leaves it in place.
    if (icon && !icon->empty()) view.getImage(*icon);
}

void showAppName(ui::Label& label, const OptionalText& name) {
    label.setText(name.value_or(""));
    // The deals and the banner lie on the kit's dark grey: a dark leading colour is lightened there.
    label.setTextColor(VelkoraAppSettings::leadingColorReadableOn(ui::Color::fromHex("#2A2E35")));
}

namespace {

// The system's own sheets: the photo picker, and the mail and post sheets.
bool isSystemPicker(const ui::ViewController& vc) {
    return dynamic_cast<const ui::ImagePickerController*>(&vc) ||
           dynamic_cast<const ui::MailComposeViewController*>(&vc) ||
           dynamic_cast<const ui::ComposeViewController*>(&vc);
}

bool showsSystemPicker(const ui::ViewController& vc, int depth = 0) {
    // The search stops at 32 levels of children and presentations, so a deeper hierarchy yields
    // false.
    if (depth > 32) return false;
    if (isSystemPicker(vc)) {
        // A picker counts only while its view is loaded and its window is not hidden; one still in
        // the hierarchy but off screen does not.
        auto view = vc.viewIfLoaded();
        if (view && view->window() && !view->window()->isHidden()) return true;
    }
    for (const auto& child : vc.childViewControllers())
        if (child && showsSystemPicker(*child, depth + 1)) return true;
    // Presented controllers are searched after the children, each level adding one to the depth.
    if (const auto& presented = vc.presentedViewController())
        if (showsSystemPicker(*presented, depth + 1)) return true;
    return false;
}

} // namespace

bool popInAdConfigured(bool fullView) {
    auto data = adsAppData();
    if (!data) return false;
    const int32_t vendor = data->appBannerVendor();
    const int32_t location = data->appBannerLocation();
    // Both values must match: vendor 2 at location 4 asked about a banner (fullView false) gives
    // false, since 4 lies outside 1 to 3.
    const bool interstitial = vendor == 2 && location == 4;
    if (fullView) return interstitial;
    // Location 0 places no banner, and 4 is the network's interstitial or no travel at all.
    return location >= 1 && location <= 3;
}

bool screenInUseForAds() {
    if (ui::Keyboard::instance().isVisible()) return true;
    for (const auto& window : ui::Application::instance().windows()) {
        // Hidden windows are skipped; each visible window's root controller tree is searched for a
        // picker.
        if (!window || window->isHidden()) continue;
        if (const auto& root = window->rootViewController(); root && showsSystemPicker(*root)) return true;
    }
    return false;
}

bool touchedAMomentAgo() {
    auto& router = ui::TouchRouter::instance();
    if (router.isAnyFingerDown()) return true;
    auto last = router.lastTouchTime();
    if (!last) return false;
    const double since = foundation::RunLoop::main().now() - *last;
    // With the moment at 0.6 seconds, a last touch at 10.0 and now 10.4 gives true, now 10.7 gives
    // false; a last touch after now gives false.
    return since >= 0 && since < kAdTouchMoment;
}

AdMoment popInAdMoment(bool fullView, bool disabled) {
    // Never is decided before Wait: an ad switched off or not configured returns Never even while
    // a finger is down, so a touch never turns a refused ad into a retry.
    if (disabled || !popInAdConfigured(fullView) || screenInUseForAds()) return AdMoment::Never;
    if (touchedAMomentAgo()) return AdMoment::Wait;
    return AdMoment::Show;
}

} // namespace velkora
