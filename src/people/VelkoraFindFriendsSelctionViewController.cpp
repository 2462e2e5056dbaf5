#include "people/VelkoraFindFriendsSelctionViewController.h"

#include <algorithm>
#include <cmath>

#include "people/VelkoraFriendsSupport.h"
#include "people/VelkoraUserListViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "shell/VelkoraEmptyStateView.h"
#include "shell/VelkoraProfileSupport.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraTwitterConnector.h"

namespace velkora {

namespace {

// The type of a tablet's rows as the tablet shows them, and the room a row leaves above and below its line.
constexpr double kTabletTextSize = 32;
constexpr double kRowAir = 12;

const char* rowTextKey(int32_t code) {
    switch (code) {
    case 0:
        return "velkora_text_facebook_friends_title";
    case 1:
        return "velkora_text_twitter_friends";
    case 3:
        return "velkora_text_linkedin_friends";
    default:
        return nullptr;
    }
}

} // namespace

std::shared_ptr<VelkoraFindFriendsSelctionViewController> VelkoraFindFriendsSelctionViewController::create() {
    return std::shared_ptr<VelkoraFindFriendsSelctionViewController>(new VelkoraFindFriendsSelctionViewController());
}

VelkoraFindFriendsSelctionViewController::VelkoraFindFriendsSelctionViewController()
    : VelkoraGeneralFeatureViewController(kInterface) {
    friends::registerFriendsViewClasses();
    supportedSN_.reserve(3);
    if (VelkoraFBConnector::isFacebookEnabled()) supportedSN_.push_back(0);
    if (VelkoraTwitterConnector::canTweet()) supportedSN_.push_back(1);
}

void VelkoraFindFriendsSelctionViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("titleLabel", titleLabel_);
    b.outlet("optionsTable", optionsTable_);
}

void VelkoraFindFriendsSelctionViewController::viewDidLoad() {
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (titleLabel_ && !titleText().empty()) titleLabel_->setText(titleText());
    if (!optionsTable_) return;
    auto self = sharedAs<VelkoraFindFriendsSelctionViewController>();
    optionsTable_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    optionsTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    rowHeightOfFile_ = optionsTable_->rowHeight();
    fitTabletRowsToTheirDrawnSize();
    // Neither network can be used here (Facebook off for the application, no Twitter account on the
    // device): an empty white screen would say nothing, so it says why and what the person can do.
    if (!supportedSN_.empty()) return;
    auto* parent = optionsTable_->superview();
    if (!parent) return;
    emptyStateView_ = VelkoraEmptyStateView::create(optionsTable_->frame().minY() + VelkoraEmptyStateView::kMargin);
    parent->addSubview(emptyStateView_);
    emptyStateView_->showMessage(profiles::text("velkora_text_find_friends_no_network_message"));
}

void VelkoraFindFriendsSelctionViewController::viewDidLayoutSubviews() {
    VelkoraGeneralFeatureViewController::viewDidLayoutSubviews();
    fitTabletRowsToTheirDrawnSize();
}

// The tablet's column draws its rows larger than it lays them out; the rows' type is the tablet's size as
// the person sees it, not that size enlarged again with the column. Each row keeps the air a row keeps
// around its line.
void VelkoraFindFriendsSelctionViewController::fitTabletRowsToTheirDrawnSize() {
    if (!optionsTable_ || !ui::Device::current().isPad()) return;
    double drawnScale = 1;
    for (const ui::View* v = optionsTable_.get(); v; v = v->superview())
        if (v->transform().a > 0) drawnScale *= v->transform().a;
    const double size = kTabletTextSize / drawnScale;
    if (std::fabs(size - tabletTextSize_) < 1e-3) return;
    tabletTextSize_ = size;
    const double line = std::ceil(ui::Font::boldSystemFont(size).lineHeight());
    optionsTable_->setRowHeight(std::max(rowHeightOfFile_, line + 2 * kRowAir));
    optionsTable_->reloadData();
}

bool VelkoraFindFriendsSelctionViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == ui::InterfaceOrientationPortrait;
}

int VelkoraFindFriendsSelctionViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(supportedSN_.size());
}

ui::TableViewCellPtr VelkoraFindFriendsSelctionViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                     const ui::IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Value1, kCellIdentifier);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        // The table draws no lines of its own: each row carries the one under it, so the few rows of this
        // menu read as separate choices.
        if (table.separatorStyle() != ui::TableViewCellSeparatorStyle::None) {
            const ui::EdgeInsets inset = table.separatorInset();
            const ui::Rect b = cell->bounds();
            auto line = ui::View::create({inset.left, b.height() - 1, b.width() - inset.left - inset.right, 1});
            line->setBackgroundColor(table.separatorColor());
            line->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
            cell->addSubview(line);
        }
    }
    if (tabletTextSize_ > 0) {
        cell->textLabel()->setFont(ui::Font::boldSystemFont(tabletTextSize_));
        if (auto detail = cell->detailTextLabel()) detail->setFont(ui::Font::systemFont(tabletTextSize_));
    }
    const char* key = nullptr;
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(supportedSN_.size()))
        key = rowTextKey(supportedSN_[static_cast<size_t>(indexPath.row)]);
    cell->textLabel()->setText(key ? profiles::text(key) : std::string());
    return cell;
}

void VelkoraFindFriendsSelctionViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                               const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::clear());
}

void VelkoraFindFriendsSelctionViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(supportedSN_.size())) return;
    auto fetcher = VelkoraSNUserFetcher::create();
    fetcher->setSocialNetwork(supportedSN_[static_cast<size_t>(indexPath.row)]);
    auto list = VelkoraUserListViewController::initWithTitle(profiles::text("velkora_text_friends_title"), fetcher);
    list->setShowFollowButton(true);
    friends::push(*this, list);
}

} // namespace velkora
