#include "feed/VelkoraSuggestedPeople.h"

#include <algorithm>
#include <cmath>

#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "data/VelkoraUserInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraProfileSupport.h"

namespace velkora {

std::string velkoraFeedTextWith(const std::string& key, const std::string& argument) {
    return velkoraFormatOnce(velkoraFeedText(key), argument);
}

// ---- Tile

std::shared_ptr<VelkoraSuggestedPersonView> VelkoraSuggestedPersonView::initFromNib() {
    auto tile = std::make_shared<VelkoraSuggestedPersonView>();
    ui::InterfaceLoader::instance().loadNibNamed(kInterface, tile.get());
    if (!tile->topLevelView_) return nullptr;
    if (tile->userView_) {
        tile->userView_->layer().setCornerRadius(7.0);
        tile->userView_->setClipsToBounds(true);
    }
    tile->setFrame(tile->topLevelView_->frame());
    tile->topLevelView_->setFrame({0, 0, tile->topLevelView_->frame().width(), tile->topLevelView_->frame().height()});
    tile->addSubview(tile->topLevelView_);
    return tile;
}

void VelkoraSuggestedPersonView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("topLevelView", topLevelView_);
    b.outlet("userView", userView_);
    b.outlet("nameLabel", nameLabel_);
    b.action("profileTapped:", this, &VelkoraSuggestedPersonView::profileTapped);
}

void VelkoraSuggestedPersonView::updateData(const VelkoraUserPtr& user) {
    user_ = user;
    if (nameLabel_)
        nameLabel_->setText(user ? profiles::nameOrGuest(VelkoraUserDetailsDisplayer::nameShort(user.get()))
                                 : std::string());
    if (!userView_) return;
    profiles::cropAsUserPhoto(*userView_);
    userView_->setImage(ui::Image::named(kPlaceholder));
    auto info = VelkoraAgentInternal::instance().getUserInfo();
    if (!user || !user->hasPhoto(info ? info->userInfoSource() : 0)) return;
    const ui::Size pixels = userView_->getSizeInPixels();
    if (auto url = user->getSizedPhotoUrl(static_cast<float>(pixels.width), static_cast<float>(pixels.height)))
        userView_->getImage(*url);
}

void VelkoraSuggestedPersonView::profileTapped(ui::Control*) {
    if (auto d = delegate_.lock()) d->suggestedUserTapped(user_);
}

// ---- Strip

void VelkoraSuggestPeopleScrollView::clearAllPersons() {
    for (const auto& sub : std::vector<ui::ViewPtr>(subviews()))
        sub->removeFromSuperview();
    numPersons_ = 0;
}

void VelkoraSuggestPeopleScrollView::addPerson(const VelkoraUserPtr& user,
                                               std::weak_ptr<VelkoraSuggestedPersonViewDelegate> delegate) {
    auto tile = VelkoraSuggestedPersonView::initFromNib();
    if (!tile) return;
    tile->setDelegate(std::move(delegate));
    tile->updateData(user);
    ui::Rect frame = tile->frame();
    tileWidth_ = frame.width();
    frame.origin.x = numPersons_ * frame.width();
    tile->setFrame(frame);
    ++numPersons_;
    addSubview(tile);
}

void VelkoraSuggestPeopleScrollView::doneAddingPersons() {
    double w = tileWidth_, photoInset = 0;
    std::shared_ptr<VelkoraSuggestedPersonView> sample;
    for (const auto& sub : subviews())
        if ((sample = std::dynamic_pointer_cast<VelkoraSuggestedPersonView>(sub))) break;
    if (!sample) sample = VelkoraSuggestedPersonView::initFromNib();
    if (sample) {
        if (w <= 0) w = sample->frame().width();
        if (sample->userView()) photoInset = sample->userView()->frame().x();
    }
    // The strip runs from edge to edge so that a scrolled row passes under both, but at rest its first photo
    // stands on the same line as the texts above and below it, not a few points from the screen's edge.
    const double inset = edgeMargin_ > 0 ? std::max(0.0, edgeMargin_ - photoInset) : 0.0;
    setContentInset({0, inset, 0, inset});
    const double s = frame().width() - 2 * inset;
    double t = numPersons_ * w;
    // The row starts at its first person, whole, however the strip was scrolled before it was filled:
    // a row wider than the strip scrolled to its middle would open on a tile cut at the left edge.
    setContentOffset({-inset, 0});
    if (t <= s) {
        const double shift = (s - t) * 0.5;
        for (const auto& sub : subviews()) {
            ui::Rect f = sub->frame();
            f.origin.x += shift;
            sub->setFrame(f);
        }
    } else if (edgeMargin_ > 0 && w > 0) {
        // A row that scrolls shows its whole persons and half of the next one at the far edge, so the strip
        // reads as one to swipe; a photo ending flush with the screen's edge would pass for the last one.
        const double seen = frame().width() - inset;
        const double whole = std::max(1.0, std::floor(seen / w - 0.5));
        const double pitch = seen / (whole + 0.5);
        int i = 0;
        for (const auto& sub : subviews()) {
            ui::Rect f = sub->frame();
            f.origin.x = i++ * pitch;
            sub->setFrame(f);
        }
        t = (numPersons_ - 1) * pitch + w;
    }
    setContentSize({t, frame().height()});
}

// ---- Header

void VelkoraFeedSuggestionView::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("welcomeLabel", welcomeLabel_);
    b.outlet("checkoutLabel", checkoutLabel_);
    b.outlet("peopleScrollView", peopleScrollView_);
    b.outlet("followAllButton", followAllButton_);
}

void VelkoraFeedSuggestionView::myInit() {
    if (peopleScrollView_ && welcomeLabel_) peopleScrollView_->setEdgeMargin(welcomeLabel_->frame().x());
    if (welcomeLabel_)
        welcomeLabel_->setText(
            velkoraFeedTextWith("velkora_text_welcome_to_app", VelkoraAppSettings::appName().value_or("")));
    if (checkoutLabel_) checkoutLabel_->setText(velkoraFeedText("velkora_text_checkout_suggestions"));
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeActivityWelcomeLabel(welcomeLabel_.get(), kScreenId);
    style.customizeActivityMessageLabel(checkoutLabel_.get(), kScreenId);
    style.customizeActivityFollowAllButton(followAllButton_.get(), kScreenId);
}

void VelkoraFeedSuggestionView::setFollowAllTitle(const std::string& title) {
    if (!followAllButton_) return;
    followAllButton_->setTitle(title, ui::ControlStateNormal);
    followAllButton_->setTitle(title, ui::ControlStateHighlighted);
}

void VelkoraFeedSuggestionView::setNumToFollow(int count) {
    setFollowAllTitle(velkoraFeedTextWith("velkora_text_follow_all_friends", std::to_string(count)));
}

void VelkoraFeedSuggestionView::setUserToFollow(const VelkoraUserPtr& user) {
    // A user who never gave a name reads "Guest" here as in every other row, not as "Follow " and nothing.
    setFollowAllTitle(velkoraFeedTextWith(
        "velkora_text_follow_a_user", profiles::nameOrGuest(VelkoraUserDetailsDisplayer::nameWithInitial(user.get()))));
}

} // namespace velkora
