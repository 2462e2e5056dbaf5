// Promoted applications over the host's screen: the banner at the top and at the bottom, the ad
// network's full-screen interstitial, the sidebar's row of deal cards and a native ad as a chat-room row.
#include <memory>
#include <string>

#include "DemoSteps.h"
#include "VelkoraKitScreens.h"
#include "ads/VelkoraAppBannerView.h"
#include "ads/VelkoraChatRoomsTopicNativeAppAdCell.h"
#include "ads/VelkoraNativeAdsController.h"
#include "ads/VelkoraPanelViewAppDealsCell.h"
#include "data/VelkoraAppDealsRepository.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "server/VelkoraServerApi.h"
#include "session/VelkoraAgentInternal.h"
#include "data/VelkoraAppData.h"
#include "shell/VelkoraLazyImageView.h"

namespace ads_demo {

namespace {

using namespace velkora;

// Builds the host's screen that the ads cover: a full-screen grey window with a centred title
// label, made key and visible. The caller keeps the returned window and hides it at the end of the
// step.
std::shared_ptr<ui::Window> hostWindow() {
    auto window = ui::Window::createFullScreen();
    window->setBackgroundColor(ui::Color::fromHex("#E9ECF1"));
    auto title = std::make_shared<ui::Label>(ui::Rect{20, 240, 280, 40});
    title->setText("Host application");
    title->setTextAlignment(ui::TextAlignment::Center);
    window->addSubview(title);
    window->makeKeyAndVisible();
    return window;
}

// Returns false at once for a null icon; otherwise runs the loop, for up to 20, until the view
// holds an image that is not the named placeholder.
bool waitForIcon(demo::Demo& demo, const std::shared_ptr<VelkoraLazyImageView>& icon) {
    // Each deal shown puts the placeholder back before its own picture arrives.
    auto placeholder = ui::Image::named("VelImg_AppsDealPreload.png");
    return icon && demo.loop().runUntil([&] { return icon->image() && icon->image() != placeholder; }, 20);
}

} // namespace

// Ends with false when no session can be set up; otherwise the result is true only if every wait
// and picture below succeeded.
VELKORA_DEMO_STEP(promotedApplications, 930, DemoStep::NeedsService) {
    if (!demo.ensureSession()) return false;
    registerKitScreens();
    auto data = VelkoraAgentInternal::instance().appData();
    // When the session holds no app data, a fresh object is installed there, so the banner
    // settings below are written to the same object the session hands out later.
    if (!data) {
        data = std::make_shared<VelkoraAppData>();
        VelkoraAgentInternal::instance().setAppData(data);
    }
    bool answered = false;
    auto waiter = std::make_shared<int>(0);
    // A non-array answer gives an empty list, and elements that are not deals are skipped; the
    // repository is set even when the list is empty.
    VelkoraServerApi::getAppDeals(VelkoraCallback::make(waiter, [&](const foundation::Value& answer) {
        std::vector<VelkoraAppDealPtr> deals;
        if (auto* list = answer.asArray())
            for (const auto& v : *list)
                if (auto d = v.asObject<VelkoraAppDeal>()) deals.push_back(d);
        VelkoraAppDealsRepository::instance().setAppDeals(deals);
        answered = true;
    }));
    auto& loop = demo.loop();
    loop.runUntil([&] { return answered; }, 20);
    // The check reads the repository, not this answer, so deals stored there earlier still pass it
    // if the answer never came within the wait.
    if (VelkoraAppDealsRepository::instance().appDeals().empty()) {
        demo.say("no promoted applications came from the service");
        return false;
    }
    // Each wait and picture is folded into this flag with &=, so one failure does not stop the
    // step; it only makes the final result false.
    bool shown = true;
    auto window = hostWindow();
    // These settings are written before any banner is built, so each banner built in the loop
    // below reads them.
    data->setAppBannerVendor(0);
    data->setAppBannerDelay(0);
    data->setAppBannerChangeInterval(0);
    for (int location : {1, 2}) {
        data->setAppBannerLocation(location);
        auto banner = VelkoraAppBannerView::initFromNib();
        // A banner that cannot be built ends the step at once with false.
        if (!banner) return false;
        banner->showNow();
        loop.advance(0.3);
        shown &= waitForIcon(demo, banner->appImageView());
        demo.say(location == 1 ? "A promoted application's banner at the top"
                               : "A banner at the bottom, with category and developer");
        shown &= demo.writeScreenPng(location == 1 ? "ads_banner_top" : "ads_banner_bottom");
        // Each banner is closed before the next is built, so the bottom picture does not also show
        // the top banner.
        banner->closeBannerTapped(nullptr);
    }

    demo.say("The ad network's interstitial over the whole screen");
    data->setAppBannerVendor(2);
    data->setAppBannerLocation(4);
    data->setAppBannerDelay(8);
    if (auto full = VelkoraAppBannerView::initFromNib()) {
        full->showNow();
        // The interstitial counts as shown once its alert window exists; its icon is not waited
        // for.
        shown &= loop.runUntil([&] { return full->alertWindow() != nullptr; }, 20);
        loop.advance(0.1);
        shown &= demo.writeScreenPng("ads_interstitial");
        full->closeBannerTapped(nullptr);
    }
    // Puts the vendor and location back to 0 after the interstitial, so they do not keep its
    // values.
    data->setAppBannerVendor(0);
    data->setAppBannerLocation(0);

    demo.say("The sidebar's row of promoted applications");
    if (auto cell = VelkoraPanelViewAppDealsCell::initFromNib()) {
        auto command = std::make_shared<VelkoraPanelCommand>();
        command->setTitle(std::string("More Apps"));
        command->setIcon(ui::Image::named("VelImg_AppsDealsIcon.png"));
        cell->updateData(command, true);
        // Each deal card's icon must arrive before the row is written, or the flag turns false.
        for (auto& card : cell->appDealsScrollView()->dealViews())
            shown &= waitForIcon(demo, card->dealView());
        // The row as the sidebar's menu shows it: the menu's width and colour, a margin above and below.
        const double height = cell->frame().size.height;
        // The panel is 24 taller than the cell, and the cell sits at y 12, leaving 12 above and
        // below: a cell 100 high gives a 124-high panel with the cell spanning 12 to 112.
        auto panel = ui::View::create({0, 0, 270, height + 24});
        panel->setBackgroundColor(ui::Color::fromHex("#1E2126"));
        cell->setFrame({0, 12, 270, height});
        panel->addSubview(cell);
        panel->layoutIfNeeded();
        shown &= demo.writePng(*panel, "ads_deals_row");
    }

    demo.say("A native ad built from the network's banner and the store lookup, as a chat-room row");
    // Three ads per 600-second period are set on the session's app data before the pull.
    VelkoraAgentInternal::instance().appData()->setNAdsPerPeriod(3);
    VelkoraAgentInternal::instance().appData()->setAdsPeriodSecs(600);
    VelkoraNativeAdPtr ad;
    VelkoraNativeAdsController::instance().pullNativeAd([&](const VelkoraNativeAdPtr& a) { ad = a; });
    loop.runUntil([&] { return ad != nullptr; }, 20);
    // No cell is built when no ad arrived within the wait, and the step then ends with false.
    auto cell = ad ? VelkoraChatRoomsTopicNativeAppAdCell::initFromNib() : nullptr;
    if (!cell) {
        demo.say("no native ad arrived");
        return false;
    }
    cell->updateData(ad, 1);
    shown &= waitForIcon(demo, cell->appIconImageView());
    auto room = ui::Window::createFullScreen();
    room->setBackgroundColor(ui::Color::fromHex("#1E2126"));
    cell->setFrame({0, 60, 320, cell->getHeight()});
    room->addSubview(cell);
    room->makeKeyAndVisible();
    shown &= demo.writePng(*room, "ads_native_row");
    // Only the host window is hidden before the result is returned.
    window->setHidden(true);
    return shown;
}

}  // namespace ads_demo
