/*
 * Fills a card for one suggested application deal from an interface file: icon, name, price,
 * category, developer or description, and up to five rating stars set in one line with the price.
 * initFromNib loads the file with the card as owner and collects whichever stars are bound.
 * updateData shows a deal in full, and updateDetailsOfApp refreshes the details that can change
 * later. A tap reports a click and opens the deal's link.
 */
#include "ads/VelkoraSuggestedAppDealView.h"

#include <cmath>

#include "ads/VelkoraAdsSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "server/VelkoraServerApi.h"
#include "data/VelkoraAppData.h"
#include "shell/VelkoraLazyImageView.h"

namespace velkora {

std::shared_ptr<VelkoraSuggestedAppDealView> VelkoraSuggestedAppDealView::initFromNib() {
    registerAdsClasses();
    auto card = std::make_shared<VelkoraSuggestedAppDealView>();
    // Null when the file yields nothing or lacks its top-level view, since the card shows only
    // through that view.
    if (ui::InterfaceLoader::instance().loadNibNamed(kInterface, card.get()).empty() || !card->topLevelView_)
        return nullptr;
    if (card->dealView_) {
        card->dealView_->layer().setCornerRadius(7);
        card->dealView_->layer().setMasksToBounds(true);
    }
    // Unbound stars are skipped, so appRatingStars_ holds the bound ones in file order, possibly
    // fewer than five.
    for (auto* star : {&card->appRatingFirstStar_, &card->appRatingSecondStar_, &card->appRatingThirdStar_,
                       &card->appRatingFourthStar_, &card->appRatingFifthStar_}) {
        if (!*star) continue;
        (*star)->setImage(ui::Image::named("VelImg_AppsDealStarEmpty.png"));
        card->appRatingStars_.push_back(*star);
    }
    // The distance between the first two stars' left edges in the file is the spacing
    // placeRatingLine prefers; with fewer than two stars it stays at its initial value.
    if (card->appRatingStars_.size() > 1)
        card->filePitch_ = card->appRatingStars_[1]->frame().minX() - card->appRatingStars_[0]->frame().minX();
    card->setFrame(card->topLevelView_->frame());
    card->addSubview(card->topLevelView_);
    card->impressionSent_ = false;
    return card;
}

void VelkoraSuggestedAppDealView::registerInterfaceBindings(ui::InterfaceBindings& bindings) {
    bindings.outlet("topLevelView", topLevelView_);
    bindings.outlet("dealView", dealView_);
    bindings.outlet("appName", appName_);
    bindings.outlet("appCategory", appCategory_);
    bindings.outlet("appDeveloper", appDeveloper_);
    bindings.outlet("appDescription", appDescription_);
    bindings.outlet("appPrice", appPrice_);
    bindings.outlet("appRatingFirstStar", appRatingFirstStar_);
    bindings.outlet("appRatingSecondStar", appRatingSecondStar_);
    bindings.outlet("appRatingThirdStar", appRatingThirdStar_);
    bindings.outlet("appRatingFourthStar", appRatingFourthStar_);
    bindings.outlet("appRatingFifthStar", appRatingFifthStar_);
    bindings.action("dealTapped:", this, &VelkoraSuggestedAppDealView::dealTapped);
}

void VelkoraSuggestedAppDealView::updateData(const VelkoraAppDealPtr& deal) {
    // A null deal is stored too, so a later tap does nothing.
    appDeal_ = deal;
    if (!deal) return;
    if (dealView_) showAppIcon(*dealView_, deal->icon());
    if (appPrice_) appPrice_->setText(dealPriceText(*deal));
    if (appName_) showAppName(*appName_, deal->name());
    std::string category = deal->category().value_or(""), developer = deal->developer().value_or("");
    if (appCategory_) appCategory_->setText(category);
    if (appDeveloper_) appDeveloper_->setText(developer);
    if (appDescription_) appDescription_->setText(deal->description().value_or(""));
    // The description stands in for category and developer only where there is nothing else to show.
    bool described = category.empty() && developer.empty() && deal->rating() <= 0;
    if (appDescription_) appDescription_->setHidden(!described);
    if (appCategory_) appCategory_->setHidden(described);
    if (appDeveloper_) appDeveloper_->setHidden(described);
    // With no rating, every star is hidden and the price is centred alone.
    if (deal->rating() <= 0) {
        for (auto& star : appRatingStars_)
            star->setHidden(true);
        placeRatingLine();
        return;
    }
    showRating(deal->rating());
}

void VelkoraSuggestedAppDealView::updateDetailsOfApp(const VelkoraAppDealPtr& deal) {
    // Unlike updateData, a null deal changes nothing, and the name, the description and which
    // labels are hidden stay as updateData left them.
    if (!deal) return;
    auto icon = deal->icon();
    // The icon is fetched again only when the new one is non-empty and differs from the shown
    // deal's, so a repeated refresh does not reload it.
    bool iconChanged = icon && !icon->empty() && (!appDeal_ || appDeal_->icon() != icon);
    if (iconChanged && dealView_) {
        foundation::Log::line("Velkora - going to update app image from %@", *icon);
        dealView_->getImage(*icon);
    }
    appDeal_ = deal;
    if (appCategory_) appCategory_->setText(deal->category().value_or(""));
    if (appDeveloper_) appDeveloper_->setText(deal->developer().value_or(""));
    if (appPrice_) appPrice_->setText(dealPriceText(*deal));
    showRating(deal->rating());
}

void VelkoraSuggestedAppDealView::showRating(double rating) {
    // Every star is set: a lower rating than before must not leave full stars behind.
    for (size_t i = 0; i < appRatingStars_.size(); ++i) {
        // Example: 3.5 gives three full stars (floor 3 exceeds 0, 1 and 2), a half star at index 3
        // (3.5 > 3) and an empty fifth; 4.0 gives four full and one empty.
        const char* image = std::floor(rating) > double(i) ? "VelImg_AppsDealStarFull.png"
                            : rating > double(i)           ? "VelImg_AppsDealStarHalf.png"
                                                           : "VelImg_AppsDealStarEmpty.png";
        appRatingStars_[i]->setImage(ui::Image::named(image));
        // A rating of zero or less leaves each star hidden or shown as it was, now drawn empty.
        if (rating > 0) appRatingStars_[i]->setHidden(false);
    }
    placeRatingLine();
}

// The stars and the price read as one line centred in the card, the price just after the stars: spread to
// the card's two edges, the price of one card stood a few points from the stars of the next, and the last
// card's price against the edge of the row.
void VelkoraSuggestedAppDealView::placeRatingLine() {
    if (!appPrice_) return;
    constexpr double kGap = 4, kSide = 6;
    // The stars count as on show when the first one is not hidden.
    const bool stars = !appRatingStars_.empty() && !appRatingStars_.front()->isHidden();
    const double cardWidth = bounds().width();
    double starsWidth = 0, pitch = 0;
    if (stars) {
        // The file's spacing where the line fits it; a longer price draws the stars up to touch.
        const double star = appRatingStars_.front()->frame().width();
        const double count = double(appRatingStars_.size());
        pitch = std::max(star, filePitch_);
        // The side margins count only here, when choosing the pitch. Example: card 150, star 12,
        // file pitch 16, price 40: room is 150 - 12 - 4 - 40 = 94, and 16 × 4 + 12 = 76 fits, so
        // the pitch stays 16.
        const double room = cardWidth - 2 * kSide - kGap - std::ceil(appPrice_->intrinsicContentSize().width);
        if (pitch * (count - 1) + star > room) pitch = star;
        starsWidth = pitch * (count - 1) + star;
    }
    // The price is cut to what the stars leave, so the line never runs past the card; in the
    // example it stays 40, the line is 76 + 4 + 40 = 120 and starts at 15.
    const double price =
        std::min(std::ceil(appPrice_->intrinsicContentSize().width), cardWidth - (stars ? starsWidth + kGap : 0));
    const double line = (stars ? starsWidth + kGap : 0) + price;
    double x = std::max(0.0, (cardWidth - line) / 2);
    if (stars)
        for (auto& star : appRatingStars_) {
            ui::Rect f = star->frame();
            f.origin.x = x;
            star->setFrame(f);
            x += pitch;
        }
    // The loop leaves x one pitch past the last star; this moves it to that star's right edge plus
    // the gap. In the example the last star is at 79, so the price starts at 79 + 12 + 4 = 95.
    if (stars) x += appRatingStars_.back()->frame().width() - pitch + kGap;
    ui::Rect f = appPrice_->frame();
    f.origin.x = x;
    f.size.width = std::max(0.0, price);
    appPrice_->setFrame(f);
}

bool VelkoraSuggestedAppDealView::isSameApp(const VelkoraAppDeal& deal) const {
    // Deals match by name alone; with no deal shown, nothing matches.
    return appDeal_ && appDeal_->name() == deal.name();
}

void VelkoraSuggestedAppDealView::dealTapped(ui::Control* /*sender*/) {
    if (!appDeal_) return;
    auto data = adsAppData();
    // The click is reported before the link opens, with vendor 0 when there is no app data, and
    // even when the deal has no link.
    VelkoraServerApi::reporEventNow(
        "adClick", foundation::format("VENDOR%d_%@|1", data ? data->appDealsVendor() : 0, dealIdText(*appDeal_)));
    if (auto url = appDeal_->url(); url && !url->empty()) ui::Application::instance().openURL(*url);
}

} // namespace velkora
