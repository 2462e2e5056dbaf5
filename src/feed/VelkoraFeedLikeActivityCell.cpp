/*
 * Builds kind 3 rows, where a user liked a posted activity. `initFromNib` loads the layout and
 * keeps the delegate weakly. `updateData` fills the liker's sentence and row through
 * `fillLikeRow`, then sets the poster's line with the name in bold. It applies the label
 * constraints from `textFor` and shows the poster's photo, the post's age and its description
 * block. `textFor` builds the same sentence and poster line that display uses, so a height
 * measured off the main thread matches the drawn row. Taps reach the delegate through
 * `performAction` and `linkTapped`, and are dropped once the delegate is gone.
 */
#include "feed/VelkoraFeedLikeActivityCell.h"

#include "data/VelkoraAppSettings.h"
#include "feed/VelkoraLikeButton.h"
#include "platform/ui/Font.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraAttributedLabel.h"

namespace velkora {

std::shared_ptr<VelkoraFeedLikeActivityCell>
VelkoraFeedLikeActivityCell::initFromNib(std::weak_ptr<VelkoraFeedLikeActivityCellDelegate> delegate) {
    auto cell = loadCell<VelkoraFeedLikeActivityCell>(kLayoutName, 3);
    // A failed load returns null, already logged by `loadCell`, and no delegate is kept.
    if (cell) cell->delegate_ = std::move(delegate);
    return cell;
}

void VelkoraFeedLikeActivityCell::styleKindParts() {
    VelkoraStyleSheetCustomizer::instance().customizeTableCellCustomActionButton(actionButton_.get(), kStyleScreen);
}

bool VelkoraFeedLikeActivityCell::isOpenedAsFeature() const {
    return openedAsFeature(delegate_);
}

VelkoraFeedSentence VelkoraFeedLikeActivityCell::sentenceFor(const VelkoraLikeObject& like) {
    const std::string n = velkoraNameWithInitial(like.getPoster());
    // The like's poster's name is passed to `joined` both times, with the localized "liked an
    // activity" text.
    return VelkoraFeedSentence::joined(n, n, velkoraFeedText("velkora_text_liked_an_activity"));
}

std::string VelkoraFeedLikeActivityCell::posterLineFor(const VelkoraFeedMessage* post) {
    // A single space, not empty. Being under six units, it measures as one line.
    if (!post) return " ";
    // A post without a message leaves the name followed by a trailing space.
    return velkoraNameWithInitial(post->getPoster()) + " " + post->message().value_or("");
}

VelkoraFeedCellText VelkoraFeedLikeActivityCell::textFor(const VelkoraActivityPtr& item) const {
    VelkoraFeedCellText text = VelkoraFeedCell::textFor(item);
    // An item that is not a like keeps the base cell's text unchanged.
    if (auto like = std::dynamic_pointer_cast<VelkoraLikeObject>(item)) {
        text.activity = sentenceFor(*like).text;
        text.poster = posterLineFor(like->feedMessage().get());
        describePostBlock(text, like->feedMessage().get());
    }
    return text;
}

void VelkoraFeedLikeActivityCell::updateData(const VelkoraActivityPtr& item) {
    likeObject_ = std::dynamic_pointer_cast<VelkoraLikeObject>(item);
    // A non-like item leaves the cell showing its previous contents.
    if (!likeObject_) return;
    fillLikeRow(likeObject_, sentenceFor(*likeObject_));
    const auto& post = likeObject_->feedMessage();
    setLikedActivityLabelText(post);
    // The constraints take the label sizes from the same text values that the row height was
    // measured from.
    applyText(textFor(item));
    showPhoto(posterUserPhotoImage_.get(), post ? post->getPoster() : nullptr);
    // Without a post the age is emptied rather than left from a reused row.
    if (posterTimeLabel_) posterTimeLabel_->setText(post ? ageText(post->time()) : std::string());
    showPostBlock(post.get());
}

void VelkoraFeedLikeActivityCell::setLikedActivityLabelText(const VelkoraFeedMessagePtr& post) {
    if (!posterActivityLabel_) return;
    const std::string line = posterLineFor(post.get());
    auto styled = std::dynamic_pointer_cast<VelkoraAttributedLabel>(posterActivityLabel_);
    // A plain label, or a missing post, gets the unstyled line.
    if (!styled || !post) {
        posterActivityLabel_->setText(line);
        return;
    }
    // The poster's name in the weight and colour of every other name on the feed's cards; the photo beside
    // it is what opens the poster's profile, so the name carries no link of its own.
    const size_t name = ui::utf16::length(velkoraNameWithInitial(post->getPoster()));
    // A label without a font is sized at 12 points.
    const double size = styled->font() ? styled->font()->pointSize() : 12;
    const ui::Color leading = VelkoraAppSettings::leadingColorReadableOn(VelkoraAppSettings::lightTextGround());
    styled->setTextAfterInheritingLabelAttributesAndConfiguringWithBlock(line, [&](ui::AttributedString text) {
        if (name == 0) return text;
        text.addAttribute(ui::attr::ForegroundColor, leading, {0, name});
        text.addAttribute(ui::attr::Font, ui::Font::boldSystemFont(size), {0, name});
        return text;
    });
}

void VelkoraFeedLikeActivityCell::performAction(Action action) {
    auto d = delegate_.lock();
    if (!d) return;
    if (action == Action::Profile) d->profileTapped(*this);
    if (action == Action::PosterProfile) d->posterProfileTapped(*this);
    // Follow is reported as the activity action; any other action is ignored.
    if (action == Action::Follow) d->activityActionTapped(*this);
}

// Every link in the sentence opens the same profile, whichever link was tapped.
void VelkoraFeedLikeActivityCell::linkTapped(VelkoraAttributedLabel&, const ui::TextCheckingResult&) {
    if (auto d = delegate_.lock()) d->profileTapped(*this);
}

} // namespace velkora
