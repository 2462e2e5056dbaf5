/*
 * Builds a feed row for a posted message in layout kind 2. The row shows the poster's name and
 * message as one linked sentence, a like button, the poster's photo, the post's age and its
 * optional post block. textFor and updateData both build the sentence with sentenceFor, so the
 * height measured for a row matches the text it later shows. Profile, follow and name-link taps go
 * to a weakly held delegate.
 */
#include "feed/VelkoraFeedActivityCell.h"

#include "feed/VelkoraLikeButton.h"

namespace velkora {

std::shared_ptr<VelkoraFeedActivityCell>
VelkoraFeedActivityCell::initFromNib(std::weak_ptr<VelkoraFeedActivityCellDelegate> delegate) {
    // Returns null when the layout does not load; the delegate is held weakly so the cell does not
    // keep its owner alive.
    auto cell = loadCell<VelkoraFeedActivityCell>(kLayoutName, 2);
    if (cell) cell->delegate_ = std::move(delegate);
    return cell;
}

bool VelkoraFeedActivityCell::isOpenedAsFeature() const {
    return openedAsFeature(delegate_);
}

VelkoraFeedSentence VelkoraFeedActivityCell::sentenceFor(const VelkoraFeedMessage& post) {
    const std::string n = velkoraNameWithInitial(post.getPoster());
    // An absent message is joined as empty text.
    return VelkoraFeedSentence::joined(n, n, post.message().value_or(""));
}

VelkoraFeedCellText VelkoraFeedActivityCell::textFor(const VelkoraActivityPtr& item) const {
    VelkoraFeedCellText text = VelkoraFeedCell::textFor(item);
    // Items that are not messages keep only the base kind and width, with no sentence and no post
    // block.
    if (auto post = std::dynamic_pointer_cast<VelkoraFeedMessage>(item)) {
        text.activity = sentenceFor(*post).text;
        describePostBlock(text, post.get());
    }
    return text;
}

VelkoraLikeObjectPtr VelkoraFeedActivityCell::likeObject() const {
    return likeButton_ ? likeButton_->likeObject() : nullptr;
}

void VelkoraFeedActivityCell::updateData(const VelkoraActivityPtr& item) {
    theFeedMessage_ = std::dynamic_pointer_cast<VelkoraFeedMessage>(item);
    // Items that are not messages return before any view is touched. The sentence is set before
    // applyText so the constraints are sized for the text the label then holds.
    if (!theFeedMessage_) return;
    if (likeButton_) likeButton_->updateLikeObjectFromFeed(theFeedMessage_);
    if (activityLabel_) setSentence(*activityLabel_, sentenceFor(*theFeedMessage_));
    applyText(textFor(item));
    showPhoto(userPhotoImage_.get(), theFeedMessage_->getPoster());
    if (timeLabel_) timeLabel_->setText(ageText(theFeedMessage_->time()));
    showPostBlock(theFeedMessage_.get());
}

void VelkoraFeedActivityCell::performAction(Action action) {
    // Only the profile and follow actions are handled here; the other actions of the shared table
    // do nothing in this row, and none does once the delegate is gone.
    auto d = delegate_.lock();
    if (!d) return;
    if (action == Action::Profile) d->profileTapped(*this);
    if (action == Action::Follow) d->activityActionTapped(*this);
}

void VelkoraFeedActivityCell::linkTapped(VelkoraAttributedLabel&, const ui::TextCheckingResult&) {
    // Every link in the sentence leads to the profile, whatever its replacement text.
    if (auto d = delegate_.lock()) d->profileTapped(*this);
}

} // namespace velkora
