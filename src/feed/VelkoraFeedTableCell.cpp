#include "feed/VelkoraFeedTableCell.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/VelkoraAppSettings.h"
#include "data/VelkoraUserDetailsDisplayer.h"
#include "platform/ui/Label.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraStyleSheetCustomizer.h"

namespace velkora {

namespace {
constexpr double kLowPriority = 750;
constexpr double kHighPriority = 800;
} // namespace

namespace feed_table_cell_detail {

// Room kept between a Follow button's title and its rounded ends.
constexpr double kFollowTitleInset = 12;
// The share of the row every Follow button of a list takes, whoever it names: the buttons of one screen
// line up in one column, and the sentence beside keeps its lines' worth ("… started following Amélie R.").
constexpr double kFollowShareOfRow = 0.3;

// The width a title takes on one line in the button's own font.
double oneLineWidth(const ui::Button& button, const std::string& text) {
    if (!button.titleLabel()) return 0;
    auto probe = ui::Label::create();
    probe->setFont(button.titleLabel()->font());
    probe->setText(text);
    return std::ceil(probe->intrinsicContentSize().width);
}

// The width the layout file gives the buttons' view: the cell's constraint on it alone.
std::shared_ptr<ui::LayoutConstraint> actionsWidthConstraint(const ui::View& cell, const ui::View* actions) {
    for (const auto& c : cell.constraints())
        if (c && c->firstItem().get() == actions && c->firstAttribute() == ui::LayoutAttribute::Width &&
            !c->secondItem())
            return c;
    return nullptr;
}

} // namespace feed_table_cell_detail

std::shared_ptr<VelkoraFeedTableCell>
VelkoraFeedTableCell::initFromNib(std::weak_ptr<VelkoraFeedTableCellDelegate> delegate) {
    auto cell = loadCell<VelkoraFeedTableCell>(kLayoutName, 1);
    if (cell) cell->delegate_ = std::move(delegate);
    return cell;
}

void VelkoraFeedTableCell::styleKindParts() {
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellFollowButton(actionButton_.get(), kStyleScreen);
    style.customizeTableCellUnfollowButton(unfollowinButton_.get(), kStyleScreen);
    for (auto* button : {actionButton_.get(), unfollowinButton_.get()}) {
        if (!button || !button->titleLabel()) continue;
        button->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
        // Clear of the rounded ends, at one size on every row: the button takes one width for the row's
        // width, and a host's word too long even for that goes on a second line rather than shrinking.
        button->titleLabel()->setNumberOfLines(2);
        button->titleLabel()->setLineBreakMode(ui::LineBreakMode::WordWrap);
        button->titleLabel()->setAdjustsFontSizeToFitWidth(false);
        button->setTitleEdgeInsets(
            {0, feed_table_cell_detail::kFollowTitleInset, 0, feed_table_cell_detail::kFollowTitleInset});
        // The buttons fill their view as it widens.
        button->setAutoresizingMask(button->autoresizingMask() | ui::AutoresizingFlexibleWidth);
    }
    if (actionView_) {
        auto width = feed_table_cell_detail::actionsWidthConstraint(*this, actionView_.get());
        actionsFileWidth_ = width ? width->constant() : actionView_->frame().width();
    }
    if (activityLabel_) activityLabel_->setDataDetectorTypes(ui::DataDetectorTypes::All);
}

std::string VelkoraFeedTableCell::linkIdOf(const VelkoraUserPtr& user) {
    if (!user) return "-";
    return user->appId().value_or("") + "-" + user->userId().value_or("");
}

VelkoraFeedSentence VelkoraFeedTableCell::sentenceFor(const VelkoraFeedMessage& message) {
    const std::string n = velkoraNameWithInitial(message.sender());
    const size_t lenN = ui::utf16::length(n);
    switch (message.messageType()) {
    case 2:
        return VelkoraFeedSentence::joined(n, linkIdOf(message.sender()), velkoraFeedText("velkora_text_joined"),
                                           VelkoraAppSettings::appName().value_or(""));
    case 1: {
        const std::string key = velkoraFeedText("velkora_text_started_following");
        const std::string o = velkoraNameWithInitial(message.otherUser());
        auto s = VelkoraFeedSentence::joined(n, linkIdOf(message.sender()), key, o);
        s.link(lenN + ui::utf16::length(key) + 2, ui::utf16::length(o), linkIdOf(message.otherUser()));
        return s;
    }
    default: {
        const std::string key = velkoraFeedText("velkora_text_commented_on");
        const std::string title = message.topicTitle().value_or("");
        auto s = VelkoraFeedSentence::joined(n, linkIdOf(message.sender()), key, title);
        s.link(lenN + ui::utf16::length(key) + 2, ui::utf16::length(title), title);
        return s;
    }
    }
}

VelkoraFeedCellText VelkoraFeedTableCell::textFor(const VelkoraActivityPtr& item) const {
    VelkoraFeedCellText text = VelkoraFeedCell::textFor(item);
    if (auto message = std::dynamic_pointer_cast<VelkoraFeedMessage>(item)) text.activity = sentenceFor(*message).text;
    return text;
}

void VelkoraFeedTableCell::updateData(const VelkoraActivityPtr& item) {
    theMessage_ = std::dynamic_pointer_cast<VelkoraFeedMessage>(item);
    if (!theMessage_) return;
    showPhoto(userPhotoImage_.get(), theMessage_->sender());
    setActivityLabelText();
    if (timeLabel_) timeLabel_->setText(ageText(theMessage_->time()));
}

void VelkoraFeedTableCell::updatePostTapped() {
    if (theMessage_) setActivityLabelText();
}

void VelkoraFeedTableCell::setActivityLabelText() {
    const auto& message = *theMessage_;
    senderId_ = linkIdOf(message.sender());
    otherUserId_ = message.messageType() == 1 ? linkIdOf(message.otherUser()) : std::string();
    if (activityLabel_) setSentence(*activityLabel_, sentenceFor(message));
    // A joined item offers to follow the one who joined; the others the user they name.
    setupFollowButton(message.messageType() == 2 ? message.sender() : message.otherUser(), message.messageType());
}

void VelkoraFeedTableCell::setupFollowButton(const VelkoraUserPtr& user, int32_t messageType) {
    auto setPriority = [](const std::shared_ptr<ui::LayoutConstraint>& c, double p) {
        if (c) c->setPriority(p);
    };
    setPriority(nameLabelTrailingSpaceToSuperviewConstraint_, kLowPriority);
    setPriority(nameLabelTrailingSpaceToButtonsConstraint_, kLowPriority);
    auto me = VelkoraAgentInternal::instance().velkoraUser();
    const bool isMe = user && me && user->userId() == me->userId();
    // On a profile, its own Follow button is the one for its user; a second one in a row repeated it.
    auto d = delegate_.lock();
    const std::string subject = d ? d->subjectUserId() : std::string();
    const bool isSubject = user && !subject.empty() && user->userId() == subject;
    if (isMe || isSubject || messageType == 3 || !user) {
        setShown(actionView_.get(), false);
        setPriority(nameLabelTrailingSpaceToSuperviewConstraint_, kHighPriority);
        return;
    }
    setShown(actionView_.get(), true);
    setPriority(nameLabelTrailingSpaceToButtonsConstraint_, kHighPriority);
    const std::string shortName = VelkoraUserDetailsDisplayer::nameShort(user.get());
    const double room = fitActionsToRow() - 2 * feed_table_cell_detail::kFollowTitleInset;
    // The title names the user when that fits on one line; otherwise the bare word, as the sentence beside
    // names the user already: never a title broken over two lines or shrunk.
    auto title = [&](ui::Button& b, const char* named, const char* bare) {
        std::string text = velkoraFormatOnce(velkoraFeedText(named), shortName);
        if (feed_table_cell_detail::oneLineWidth(b, text) > room) text = velkoraFeedText(bare);
        b.setTitle(text, ui::ControlStateNormal);
        b.setTitle(text, ui::ControlStateHighlighted);
    };
    if (user->isFavorite()) {
        setShown(actionButton_.get(), false);
        if (unfollowinButton_) {
            unfollowinButton_->setHidden(false);
            unfollowinButton_->setEnabled(true);
            title(*unfollowinButton_, "velkora_text_following_person_button", "velkora_text_following_button");
        }
    } else {
        if (actionButton_) {
            title(*actionButton_, "velkora_text_follow_person_button", "velkora_text_follow_button");
            actionButton_->setHidden(false);
            actionButton_->setEnabled(true);
        }
        setShown(unfollowinButton_.get(), false);
    }
}

double VelkoraFeedTableCell::fitActionsToRow() {
    namespace d = feed_table_cell_detail;
    auto width = actionView_ ? d::actionsWidthConstraint(*this, actionView_.get()) : nullptr;
    // One width for a row's width, whoever the button names, wide enough for the bare words.
    double wanted = std::max(actionsFileWidth_, std::floor(frame().width() * d::kFollowShareOfRow));
    for (auto [button, key] : {std::pair{actionButton_.get(), "velkora_text_follow_button"},
                               std::pair{unfollowinButton_.get(), "velkora_text_following_button"}})
        if (button)
            wanted = std::max(wanted, d::oneLineWidth(*button, velkoraFeedText(key)) + 2 * d::kFollowTitleInset);
    if (width) {
        width->setConstant(wanted);
        setNeedsLayout();
    }
    return wanted;
}

void VelkoraFeedTableCell::performAction(Action action) {
    auto d = delegate_.lock();
    switch (action) {
    case Action::Follow:
        // Disabled until the cell is composed again, so a second tap cannot send a second follow.
        if (actionButton_) actionButton_->setEnabled(false);
        if (d) d->actionTapped(*this);
        break;
    case Action::Unfollow:
        if (unfollowinButton_) unfollowinButton_->setEnabled(false);
        if (d) d->unfollowTapped(*this);
        break;
    case Action::Profile:
        if (d) d->profileTapped(*this);
        break;
    default:
        break;
    }
}

void VelkoraFeedTableCell::linkTapped(VelkoraAttributedLabel&, const ui::TextCheckingResult& link) {
    auto d = delegate_.lock();
    if (!d) return;
    if (link.replacementString == senderId_)
        d->profileTapped(*this);
    else if (!otherUserId_.empty() && link.replacementString == otherUserId_)
        d->otherProfileTapped(*this);
    else if (theMessage_ && theMessage_->topicTitle() && link.replacementString == *theMessage_->topicTitle())
        d->topicTapped(*this);
}

} // namespace velkora
