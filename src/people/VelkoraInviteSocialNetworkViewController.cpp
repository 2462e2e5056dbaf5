/*
 * Lists a person's Facebook friends, Twitter friends or address-book contacts so each can be
 * invited, with an alphabetic index and a search field. VelkoraInviteSections holds every received
 * friend once, keeping a collation key and a search-folded copy of each name in shared buffers,
 * and buckets them into the index's sections. Networks are sorted by collation; contacts stay in
 * arrival order. One of the import methods sets socialNetwork_ before any data arrives, and each
 * page or contacts read then goes through add, a rebuild, an optional refilter, a table reload and
 * the choice of empty-state message. Each cell's invite button calls back into the screen, which
 * posts, tweets or opens the mail sheet for that friend.
 */
#include "people/VelkoraInviteSocialNetworkViewController.h"

#include <string.h>

#include <algorithm>
#include <numeric>

#include "data/VelkoraAppSettings.h"
#include "people/VelkoraFriendsSupport.h"
#include "people/VelkoraInviteSelectionViewController.h"
#include "people/VelkoraUserListSections.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextFolding.h"
#include "platform/services/Device.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "server/utils/VelkoraLogEventsManager.h"
#include "session/VelkoraAgentInternal.h"
#include "session/VelkoraKitObjects.h"
#include "session/VelkoraStyleSheetCustomizer.h"
#include "shell/VelkoraEmptyStateView.h"
#include "shell/VelkoraLazyImageView.h"
#include "shell/VelkoraProfileSupport.h"
#include "social/VelkoraContactsConnctor.h"
#include "social/VelkoraFBConnector.h"
#include "social/VelkoraPopups.h"
#include "social/VelkoraTwitterConnector.h"

namespace velkora {

namespace {
// The index's first entry, the search glyph; no rows are ever placed in it.
constexpr int kSearchGlyphSection = 0;
// Section for names outside A to Z, shown as the index's "#" title.
constexpr int kOtherSection = 27;
} // namespace

// ---- the sections

std::string VelkoraInviteSections::sortKey(std::string_view name) {
    // A fresh collation is made for each call, apart from the list's own collation_.
    return foundation::NameCollation().key(name);
}

// Appends friends in arrival order without rebuilding, and drops null entries. Each entry records
// its section and the offset and length of its collation key in keys_. Its folded name is added to
// folds_ with a closing zero byte, and foldStarts_ gains the offset where the next name will
// start. A rebuild must follow before the sections show the new friends.
void VelkoraInviteSections::add(const std::vector<VelkoraSocialFriendPtr>& friends) {
    // Grown by half: a list that arrives in many small pages must not be moved whole on each one.
    const size_t needed = entries_.size() + friends.size();
    // Example: 100 held, capacity 100, 10 arriving: needed is 110 and 150 is reserved, so the next
    // 40 arrive without a move.
    if (needed > entries_.capacity()) entries_.reserve(std::max(needed, entries_.capacity() * 3 / 2));
    // One collation for the whole list: keys of two languages' orders would not merge.
    if (!collation_) collation_ = std::make_unique<foundation::NameCollation>();
    for (const auto& f : friends) {
        if (!f) continue;
        const std::string name = f->fullName();
        Entry e;
        e.user = f;
        // An empty name goes to section 0, which bucket never lists.
        e.section = name.empty() ? 0 : VelkoraUserListSections::sectionForName(name);
        e.key = static_cast<uint32_t>(keys_.size());
        collation_->appendKey(keys_, name);
        e.keySize = static_cast<uint32_t>(keys_.size() - e.key);
        folds_ += foundation::foldForSearch(name);
        folds_ += '\0';
        foldStarts_.push_back(static_cast<uint32_t>(folds_.size()));
        entries_.push_back(std::move(e));
    }
}

// Only indices added since the last sorted rebuild are sorted, then merged into the already sorted
// prefix, so a new page costs a sort of that page plus one linear merge. Equal keys fall back to
// the index, which keeps arrival order among equal names and makes the order total.
void VelkoraInviteSections::rebuildSorted() {
    const auto before = [this](uint32_t a, uint32_t b) {
        const int c = keyOf(entries_[a]).compare(keyOf(entries_[b]));
        return c != 0 ? c < 0 : a < b;
    };
    const size_t sorted = sorted_.size();
    sorted_.resize(entries_.size());
    // Example: 5 already sorted and 3 new: indices 5, 6 and 7 are appended and sorted among
    // themselves before the merge.
    std::iota(sorted_.begin() + static_cast<std::ptrdiff_t>(sorted), sorted_.end(), static_cast<uint32_t>(sorted));
    std::sort(sorted_.begin() + static_cast<std::ptrdiff_t>(sorted), sorted_.end(), before);
    std::inplace_merge(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(sorted), sorted_.end(), before);
    bucket(sorted_);
}

// Contacts keep the order the reader gave them; sorted_ is left untouched.
void VelkoraInviteSections::rebuildInOrder() {
    std::vector<uint32_t> order(entries_.size());
    std::iota(order.begin(), order.end(), 0u);
    bucket(order);
}

// Lays entries out by section in the given order and gives each listed entry listedAt, its
// position in the whole listing across all sections. sectionStarts_ keeps where each section
// begins in that count. Entries of section 0 or below get kUnlisted and appear in no section.
void VelkoraInviteSections::bucket(const std::vector<uint32_t>& order) {
    // Counted first, so each section is filled in place, its memory kept from the last page.
    std::array<uint32_t, kSectionCount + 1> starts{};
    // Each section's count is stored one slot up, so the prefix sum below turns slot s into the
    // number of listed rows before section s.
    for (uint32_t i : order)
        ++starts[static_cast<size_t>(entries_[i].section) + 1];
    // Section 0's count, held in slot 1, is dropped so unlisted entries add no rows. Example: 1
    // unlisted, 3 in section 1, 2 in section 3: the slots become 0,0,3,0,2, the sums give section
    // 1 a start of 0 and section 3 a start of 3, and section 3's two entries get listedAt 3 and 4.
    starts[1] = 0; // the unlisted
    for (size_t s = 1; s <= kSectionCount; ++s)
        starts[s] += starts[s - 1];
    // Copied before the loop below uses starts as a fill cursor. filter relies on these unmoved
    // starts, and slot kSectionCount holds the total listed.
    sectionStarts_ = starts;
    for (size_t s = 0; s < kSectionCount; ++s) {
        sections_[s].clear();
        sections_[s].reserve(starts[s + 1] - starts[s]);
    }
    for (uint32_t i : order) {
        Entry& e = entries_[i];
        if (e.section <= 0) {
            e.listedAt = kUnlisted;
            continue;
        }
        sections_[static_cast<size_t>(e.section)].push_back(e.user);
        e.listedAt = starts[static_cast<size_t>(e.section)]++;
    }
}

// Drops the collation so the next add makes a new one. foldStarts_ gets back its leading 0, the
// start of the first name, and the zeroed sectionStarts_ makes isEmpty true.
void VelkoraInviteSections::clear() {
    entries_.clear();
    collation_.reset();
    keys_.clear();
    folds_.clear();
    foldStarts_.assign(1, 0);
    sorted_.clear();
    for (auto& s : sections_)
        s.clear();
    sectionStarts_ = {};
}

// Any index outside 0 to kSectionCount-1 gets a shared empty list.
const std::vector<VelkoraSocialFriendPtr>& VelkoraInviteSections::section(int index) const {
    static const std::vector<VelkoraSocialFriendPtr> kNone;
    if (index < 0 || index >= kSectionCount) return kNone;
    return sections_[static_cast<size_t>(index)];
}

// True when nothing is listed, even if entries of section 0 are held.
bool VelkoraInviteSections::isEmpty() const {
    return sectionStarts_[kSectionCount] == 0;
}

// Finds the folded text anywhere in each folded name and returns the listed friends found, in
// listing order. Unlisted friends are never returned.
std::vector<VelkoraSocialFriendPtr> VelkoraInviteSections::filter(std::string_view text) const {
    const std::string needle = foundation::foldForSearch(text);
    std::vector<VelkoraSocialFriendPtr> found;
    if (isEmpty()) return found;
    // The names are searched in arrival order, then what was found is put in the order of the listing.
    std::vector<uint32_t> at;
    // A needle holds no zero byte, so no match runs from one name into the next. memmem skips ahead by
    // pairs of bytes where a plain find stops at every occurrence of the needle's first letter.
    const char* const begin = folds_.data();
    const char* const end = begin + folds_.size();
    const char* from = begin;
    auto start = foldStarts_.begin();
    // The last value in foldStarts_ is the end of folds_, so stepping past the final name ends the
    // loop.
    while (from < end) {
        const auto* hit =
            static_cast<const char*>(memmem(from, static_cast<size_t>(end - from), needle.data(), needle.size()));
        if (!hit || hit >= end) break;
        // Hits only move forward, so the search for the owning name resumes from the last one. The
        // last start not past the hit belongs to the name holding it.
        start = std::upper_bound(start, foldStarts_.end(), static_cast<uint32_t>(hit - begin)) - 1;
        const Entry& e = entries_[static_cast<size_t>(start - foldStarts_.begin())];
        if (e.listedAt != kUnlisted) at.push_back(e.listedAt);
        // Each friend once: go on from the next name.
        from = begin + *++start;
    }
    // Listing positions, sorted ascending, are walked with a section cursor that only moves
    // forward from 1, since section 0 holds none. Each position minus its section's start is its
    // row. Example: with starts 0 and 3 as above, position 4 lands in section 3 at row 1.
    std::sort(at.begin(), at.end());
    found.reserve(at.size());
    size_t s = 1;
    for (uint32_t listedAt : at) {
        while (listedAt >= sectionStarts_[s + 1])
            ++s;
        found.push_back(sections_[s][listedAt - sectionStarts_[s]]);
    }
    return found;
}

// ---- the cell

std::shared_ptr<VelkoraInviteSocialFriendCell>
VelkoraInviteSocialFriendCell::initFromNibSocial(std::weak_ptr<VelkoraInviteSocialFriendCellDelegate> d) {
    // Social rows and contact rows come from two interface files, loaded by the same code below.
    return initFromNib(kSocialInterface, std::move(d));
}

std::shared_ptr<VelkoraInviteSocialFriendCell>
VelkoraInviteSocialFriendCell::initFromNibContact(std::weak_ptr<VelkoraInviteSocialFriendCellDelegate> d) {
    return initFromNib(kContactInterface, std::move(d));
}

// Registers the friends view classes, then takes the file's first object. The result is null when
// the file is missing or its first object is not this cell class. The delegate is set before setUp
// runs.
std::shared_ptr<VelkoraInviteSocialFriendCell>
VelkoraInviteSocialFriendCell::initFromNib(const std::string& nibName,
                                           std::weak_ptr<VelkoraInviteSocialFriendCellDelegate> d) {
    friends::registerFriendsViewClasses();
    auto cell = std::dynamic_pointer_cast<VelkoraInviteSocialFriendCell>(
        ui::InterfaceLoader::instance().loadFirstObject(nibName));
    if (!cell) return nullptr;
    cell->delegate_ = std::move(d);
    cell->setUp();
    return cell;
}

// Styles the row and gives the same invite title to whichever of the three invite buttons the file
// has. It then applies this screen's stylesheet entries.
void VelkoraInviteSocialFriendCell::setUp() {
    friends::styleFriendRow(*this, nameLabel_.get(), userPhoto_.get());
    auto selected = friends::giveSelectedBackground(*this);
    for (const auto& b : {fbInviteButton_, twitterInviteButton_, contactInviteButton_})
        if (b) b->setTitle(profiles::text("velkora_text_invite_button"));
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeTableCellTitleLabel(nameLabel_.get(), kScreenId);
    style.customizeTableCellSelectedBackgroundView(selected.get(), kScreenId);
    style.customizeTableCellDescriptionLabel(emailLabel_.get(), kScreenId);
    style.customizeUserPhotoFrameImage(userFrameView_.get(), kScreenId);
    style.customizeInviteFriendsFacebookButton(fbInviteButton_.get(), kScreenId);
    style.customizeInviteFriendsTwitterButton(twitterInviteButton_.get(), kScreenId);
    style.customizeInviteFriendsContactButton(contactInviteButton_.get(), kScreenId);
}

// Stores the friend and fills the row from it. With a null friend, only the stored friend changes.
void VelkoraInviteSocialFriendCell::updateDataWithUser(VelkoraSocialFriendPtr user) {
    socialFriend_ = std::move(user);
    if (!socialFriend_) return;
    if (nameLabel_) nameLabel_->setText(socialFriend_->fullName());
    if (auto contact = std::dynamic_pointer_cast<VelkoraContactUser>(socialFriend_)) {
        if (userPhoto_)
            userPhoto_->setImage(contact->photoImage() ? contact->photoImage() : profiles::placeholderPhoto());
        // A contact known only by an address has it once, in the name's place over both lines.
        const bool nameless = socialFriend_->fullName() == contact->email();
        if (emailLabel_) {
            emailLabel_->setText(nameless ? std::string() : contact->email());
            emailLabel_->setHidden(nameless);
        }
        if (nameLabel_ && emailLabel_) {
            // The file's frame is taken once, before any change, so a reused cell that showed a
            // nameless contact gets its normal frame back.
            if (!nameFrameFromFile_) nameFrameFromFile_ = nameLabel_->frame();
            nameLabel_->setFrame(nameless ? nameFrameFromFile_->unionWith(emailLabel_->frame()) : *nameFrameFromFile_);
        }
    } else if (userPhoto_) {
        // The placeholder shows at once and is replaced when the photo arrives, requested at the
        // view's size. An empty or absent address leaves the placeholder.
        userPhoto_->setImage(profiles::placeholderPhoto());
        const auto size = userPhoto_->frame().size;
        if (auto url = socialFriend_->getPhoto(static_cast<int>(size.width), static_cast<int>(size.height));
            url && !url->empty())
            userPhoto_->getImage(*url);
    }
    // The Facebook button shows only for Facebook friends and the Twitter one for every other
    // friend, each only when the file has it.
    const bool facebook = std::dynamic_pointer_cast<VelkoraFBUser>(socialFriend_) != nullptr;
    if (fbInviteButton_) fbInviteButton_->setHidden(!facebook);
    if (twitterInviteButton_) twitterInviteButton_->setHidden(facebook);
}

// Passes the cell itself, so the screen can read which friend it shows.
void VelkoraInviteSocialFriendCell::inviteButtonTapped(ui::Control*) {
    if (auto d = delegate_.lock()) d->inviteTapped(*this);
}

void VelkoraInviteSocialFriendCell::registerInterfaceBindings(ui::InterfaceBindings& b) {
    b.outlet("nameLabel", nameLabel_);
    b.outlet("emailLabel", emailLabel_);
    b.outlet("userPhoto", userPhoto_);
    b.outlet("userFrameView", userFrameView_);
    b.outlet("fbInviteButton", fbInviteButton_);
    b.outlet("twitterInviteButton", twitterInviteButton_);
    b.outlet("contactInviteButton", contactInviteButton_);
    b.action("inviteTapped:", this, &VelkoraInviteSocialFriendCell::inviteButtonTapped);
}

// ---- the screen

std::shared_ptr<VelkoraInviteSocialNetworkViewController> VelkoraInviteSocialNetworkViewController::create() {
    // The constructor is private, so every screen is held by a shared_ptr from its creation, which
    // the weak references below need.
    return std::shared_ptr<VelkoraInviteSocialNetworkViewController>(new VelkoraInviteSocialNetworkViewController());
}

VelkoraInviteSocialNetworkViewController::VelkoraInviteSocialNetworkViewController()
    : VelkoraGeneralFeatureViewController(kInterface) {
    // Registered here as well, before the screen's own interface is loaded.
    friends::registerFriendsViewClasses();
}

// Removes the screen from both connectors' delegate lists and detaches the table before the screen
// goes.
VelkoraInviteSocialNetworkViewController::~VelkoraInviteSocialNetworkViewController() {
    auto& agent = VelkoraAgentInternal::instance();
    if (auto fb = agent.fbConnector()) fb->removeDelegate(this);
    if (auto tw = agent.twitterConnector()) tw->removeDelegate(this);
    friends::detachTable(friendsTable_.get());
}

void VelkoraInviteSocialNetworkViewController::registerInterfaceBindings(ui::InterfaceBindings& b) {
    VelkoraGeneralFeatureViewController::registerInterfaceBindings(b);
    b.outlet("friendsTable", friendsTable_);
    b.outlet("searchIconView", searchIconView_);
    b.outlet("searchText", searchText_);
    b.outlet("nameTitleLabel", nameTitleLabel_);
    b.outlet("activityIndicator", activityIndicator_);
    b.action("filterChanged:", this, &VelkoraInviteSocialNetworkViewController::filterChanged);
    b.action("filterChangedEnded:", this, &VelkoraInviteSocialNetworkViewController::filterChangedEnded);
}

// socialNetwork_ is set before the connector check, so a missing connector leaves the screen in
// Facebook mode with no list. Pages come through a weak reference, so one arriving after the
// screen is gone is dropped.
void VelkoraInviteSocialNetworkViewController::importFromFacebook() {
    socialNetwork_ = kFacebook;
    auto fb = VelkoraAgentInternal::instance().fbConnector();
    if (!fb) return;
    std::weak_ptr<VelkoraInviteSocialNetworkViewController> weak = sharedAs<VelkoraInviteSocialNetworkViewController>();
    fb->getUserFriendsWithDelegate(VelkoraConnectorTarget::pages(sharedAs<VelkoraInviteSocialNetworkViewController>(),
                                                                 [weak](const foundation::Value& page, bool hasMore) {
                                                                     if (auto self = weak.lock())
                                                                         self->fbGotFriends(page, hasMore);
                                                                 }));
}

// Same as Facebook, with each page handed to twitterGotFriends.
void VelkoraInviteSocialNetworkViewController::importFromTwitter() {
    socialNetwork_ = kTwitter;
    auto tw = VelkoraAgentInternal::instance().twitterConnector();
    if (!tw) return;
    std::weak_ptr<VelkoraInviteSocialNetworkViewController> weak = sharedAs<VelkoraInviteSocialNetworkViewController>();
    tw->getUserFriendsObjectsWithDelegate(VelkoraConnectorTarget::pages(
        sharedAs<VelkoraInviteSocialNetworkViewController>(), [weak](const foundation::Value& page, bool hasMore) {
            if (auto self = weak.lock()) self->twitterGotFriends(page, hasMore);
        }));
}

void VelkoraInviteSocialNetworkViewController::importFromContacts() {
    socialNetwork_ = kContacts;
    retrieveContactsInfo();
}

void VelkoraInviteSocialNetworkViewController::retrieveContactsInfo() {
    std::weak_ptr<VelkoraInviteSocialNetworkViewController> weak = sharedAs<VelkoraInviteSocialNetworkViewController>();
    // The reader waits for the person's answer to the contacts prompt: never on the main thread.
    foundation::DispatchQueue::global().async([weak] {
        auto contacts = VelkoraContactsConnctor::retrieveFriendsContactUsers();
        std::vector<VelkoraSocialFriendPtr> friends(contacts.begin(), contacts.end());
        // The friends move to the main thread, where the sections and the table are touched.
        foundation::RunLoop::main().post([weak, friends = std::move(friends)] {
            if (auto self = weak.lock()) self->applyContactsInfo(friends);
        });
    });
}

// Contacts come in one piece, so the held list is replaced rather than added to.
void VelkoraInviteSocialNetworkViewController::applyContactsInfo(const std::vector<VelkoraSocialFriendPtr>& contacts) {
    sortedUsers_.clear();
    sortedUsers_.add(contacts);
    updateDataSourceOnSortedUsers();
    stopIndicator();
    reload();
}

// A null page adds nothing but still stops the spinner and reloads, so the empty state can show.
// hasMore is not used: each page is shown as it comes.
void VelkoraInviteSocialNetworkViewController::fbGotFriends(const foundation::Value& page, bool) {
    std::vector<VelkoraSocialFriendPtr> friends;
    if (!page.isNull())
        for (auto& f : VelkoraFBConnector::retrieveFriendsFBUsers(page))
            friends.push_back(std::move(f));
    gotPage(std::move(friends));
}

void VelkoraInviteSocialNetworkViewController::twitterGotFriends(const foundation::Value& page, bool hasMore) {
    std::vector<VelkoraSocialFriendPtr> friends;
    if (!page.isNull())
        for (auto& f : VelkoraTwitterConnector::retrieveFriendsTwitterUsers(page))
            friends.push_back(std::move(f));
    // Logs the page's size and the running total, this page included.
    foundation::Log::line("Velkora - Got few friends from twitter: %d, total=%d has more %@",
                          static_cast<int>(friends.size()), static_cast<int>(sortedUsers_.received() + friends.size()),
                          hasMore ? "YES" : "No");
    gotPage(std::move(friends));
}

// Network pages add to what is already held, and the first one stops the spinner.
void VelkoraInviteSocialNetworkViewController::gotPage(std::vector<VelkoraSocialFriendPtr> friends) {
    stopIndicator();
    sortedUsers_.add(friends);
    updateDataSourceOnSortedUsers();
    reload();
}

// Contacts keep arrival order; network friends are sorted by collation. An active search runs
// again so new pages show in it. The search field is shown once anything is listed.
void VelkoraInviteSocialNetworkViewController::updateDataSourceOnSortedUsers() {
    if (socialNetwork_ == kContacts)
        sortedUsers_.rebuildInOrder();
    else
        sortedUsers_.rebuildSorted();
    hasList_ = true;
    ++rebuilds_;
    if (filteredMode_ && searchText_) filteredSortedUsers_ = sortedUsers_.filter(searchText_->text());
    if (!sortedUsers_.isEmpty() && friendsTable_) friends::showSearchField(*friendsTable_, searchText_);
}

void VelkoraInviteSocialNetworkViewController::stopIndicator() {
    if (activityIndicator_) activityIndicator_->stopAnimating();
}

void VelkoraInviteSocialNetworkViewController::reload() {
    if (friendsTable_) friendsTable_->reloadData();
    updateEmptyState();
}

// Picks the message from the state. Before any list, none is shown. With friends, one shows only
// for a search with no results. With nobody, the message depends on the source.
void VelkoraInviteSocialNetworkViewController::updateEmptyState() {
    if (!emptyStateView_) return;
    if (!hasList_) {
        emptyStateView_->hideMessage();
        return;
    }
    if (!sortedUsers_.isEmpty()) {
        // A search that finds nobody says so, below the search field.
        if (!filteredMode_ || !filteredSortedUsers_.empty() || !friendsTable_) {
            emptyStateView_->hideMessage();
            return;
        }
        const auto& header = friendsTable_->tableHeaderView();
        // Places the message under the table header as currently scrolled: table top plus header
        // bottom minus scroll offset plus margin. Example: table at 60, header ending at 44,
        // scrolled 10: top is 94 plus the margin.
        emptyStateView_->setTop(friendsTable_->frame().minY() + (header ? header->frame().maxY() : 0) -
                                friendsTable_->contentOffset().y + VelkoraEmptyStateView::kMargin);
        emptyStateView_->showMessage(profiles::textWith("velkora_text_no_search_results_message",
                                                        searchText_ ? searchText_->text() : std::string()));
        return;
    }
    const char* key = "velkora_text_invite_nobody_message";
    // For contacts, a denied or restricted permission gets a different message from an empty
    // address book; other sources share one message.
    if (socialNetwork_ == kContacts) {
        const auto status = services::Device::instance().authorizationStatus(services::Prompt::Contacts);
        key = status == services::AuthorizationStatus::Denied || status == services::AuthorizationStatus::Restricted
                  ? "velkora_text_contacts_refused_message"
                  : "velkora_text_contacts_empty_message";
    }
    emptyStateView_->showMessage(profiles::text(key));
}

void VelkoraInviteSocialNetworkViewController::viewDidLoad() {
    // Set before the base class's viewDidLoad runs.
    setStyleScreenIdentifier(kScreenId);
    VelkoraGeneralFeatureViewController::viewDidLoad();
    if (searchText_) {
        friends::prepareSearchField(velkoraContentView().get(), searchText_.get(), searchIconView_);
    }
    auto self = sharedAs<VelkoraInviteSocialNetworkViewController>();
    if (friendsTable_) {
        // A cell of the current source's kind, made without a delegate, only to read the row
        // height its file gives.
        auto probe = socialNetwork_ == kContacts ? VelkoraInviteSocialFriendCell::initFromNibContact({})
                                                 : VelkoraInviteSocialFriendCell::initFromNibSocial({});
        if (probe) friendsTable_->setRowHeight(probe->frame().height());
        friendsTable_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        friendsTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    }
    static const char* const kTitles[] = {"velkora_text_facebook_contacts", "velkora_text_twitter_contacts",
                                          "velkora_text_invite_contacts_title"};
    // The title is picked by socialNetwork_ only when it is within 0 to 2; otherwise the label
    // keeps the file's text.
    if (nameTitleLabel_ && socialNetwork_ >= 0 && socialNetwork_ <= 2)
        nameTitleLabel_->setText(profiles::text(kTitles[socialNetwork_]));
    if (auto content = friendsTable_ ? friendsTable_->superview() : nullptr) {
        // The message view starts one margin below the table's top, in the table's parent view.
        emptyStateView_ = VelkoraEmptyStateView::create(friendsTable_->frame().minY() + VelkoraEmptyStateView::kMargin);
        content->addSubview(emptyStateView_);
    }
    // A list that came before the view keeps the spinner off.
    if (activityIndicator_ && !hasList_) activityIndicator_->startAnimating();
    // A list that arrived before the view loaded is rebuilt now, so the search field and the table
    // get it.
    if (hasList_) updateDataSourceOnSortedUsers();
    updateEmptyState();
    auto& style = VelkoraStyleSheetCustomizer::instance();
    style.customizeUsersListSearchField(searchText_.get(), 1);
    style.customizeUsersListSearchIconView(searchIconView_.get(), 1);
    std::weak_ptr<VelkoraInviteSocialNetworkViewController> weak = self;
    // Given a weak reference, so the keyboard observers do not keep the screen alive.
    friends::observeKeyboard(weak, keyboardShowObserver_, keyboardHideObserver_);
}

bool VelkoraInviteSocialNetworkViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    // Portrait only.
    return orientation == ui::InterfaceOrientationPortrait;
}

int VelkoraInviteSocialNetworkViewController::numberOfSectionsInTableView(ui::TableView&) {
    // A search shows a single section of results; before any list there are no sections.
    if (filteredMode_) return 1;
    return hasList_ ? VelkoraInviteSections::kSectionCount : 0;
}

int VelkoraInviteSocialNetworkViewController::numberOfRowsInSection(ui::TableView&, int section) {
    if (filteredMode_) return static_cast<int>(filteredSortedUsers_.size());
    return static_cast<int>(sortedUsers_.section(section).size());
}

// A negative or out-of-range row gives null rather than reading past the list.
VelkoraSocialFriendPtr VelkoraInviteSocialNetworkViewController::friendAt(const ui::IndexPath& indexPath) const {
    if (indexPath.row < 0) return nullptr;
    const auto row = static_cast<size_t>(indexPath.row);
    const auto& list = filteredMode_ ? filteredSortedUsers_ : sortedUsers_.section(indexPath.section);
    return row < list.size() ? list[row] : nullptr;
}

ui::TableViewCellPtr VelkoraInviteSocialNetworkViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                     const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VelkoraInviteSocialFriendCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        auto self = std::static_pointer_cast<VelkoraInviteSocialFriendCellDelegate>(
            sharedAs<VelkoraInviteSocialNetworkViewController>());
        cell = socialNetwork_ == kContacts ? VelkoraInviteSocialFriendCell::initFromNibContact(self)
                                           : VelkoraInviteSocialFriendCell::initFromNibSocial(self);
        // If the file fails to load, a plain cell with the same identifier still gives the table a
        // row.
        if (!cell) return ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setReuseIdentifier(kCellIdentifier);
    }
    cell->updateDataWithUser(friendAt(indexPath));
    return cell;
}

// Titles line up with section numbers: 0 for the search glyph, 1 to 26 for A to Z, 27 for "#", 28
// titles in all.
std::vector<std::string> VelkoraInviteSocialNetworkViewController::sectionIndexTitlesForTableView(ui::TableView&) {
    if (filteredMode_) return {};
    std::vector<std::string> titles;
    titles.reserve(VelkoraInviteSections::kSectionCount);
    titles.emplace_back(ui::kTableViewIndexSearch);
    for (char c = 'A'; c <= 'Z'; ++c)
        titles.emplace_back(1, c);
    titles.emplace_back("#");
    return titles;
}

// Returns the section to jump to, with -1 for none. Example: "C" gives 'C' - 'A' + 1 = 3.
int VelkoraInviteSocialNetworkViewController::sectionForSectionIndexTitle(ui::TableView& table,
                                                                          const std::string& title, int index) {
    if (filteredMode_) return -1;
    if (index == kSearchGlyphSection) {
        // The search glyph scrolls to the top instead of jumping to a section.
        table.setContentOffset({0, 0});
        return -1;
    }
    if (!title.empty() && title[0] >= 'A' && title[0] <= 'Z') return title[0] - 'A' + 1;
    return kOtherSection;
}

void VelkoraInviteSocialNetworkViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                               const ui::IndexPath&) {
    // Clear, so whatever lies behind the table shows through each row.
    cell.setBackgroundColor(ui::Color::clear());
}

// Each edit filters the whole list again, not the previous results, then reloads and updates the
// empty state.
void VelkoraInviteSocialNetworkViewController::filterChanged(ui::Control*) {
    filterContentForSearchText(searchText_ ? searchText_->text() : std::string());
    reload();
}

void VelkoraInviteSocialNetworkViewController::filterContentForSearchText(const std::string& text) {
    // An empty text leaves search mode and drops the results.
    filteredMode_ = !text.empty();
    if (filteredMode_)
        filteredSortedUsers_ = sortedUsers_.filter(text);
    else
        filteredSortedUsers_.clear();
}

void VelkoraInviteSocialNetworkViewController::filterChangedEnded(ui::Control*) {}

void VelkoraInviteSocialNetworkViewController::keyboardWillShow(const foundation::Notification&) {
    // The tap ends editing when the person touches outside the field while the keyboard is up.
    friends::addEndEditingTap(view(), keyboardTap_);
}

void VelkoraInviteSocialNetworkViewController::keyboardWillHide(const foundation::Notification&) {
    // viewIfLoaded keeps a late hide from loading the view.
    friends::removeEndEditingTap(viewIfLoaded().get(), keyboardTap_);
}

// Invites the tapped row's friend through the screen's source. A friend of another kind or a
// missing connector does nothing. The event is logged only when the post is made.
void VelkoraInviteSocialNetworkViewController::inviteTapped(VelkoraInviteSocialFriendCell& cell) {
    auto target = cell.socialFriend();
    if (!target) return;
    auto& agent = VelkoraAgentInternal::instance();
    switch (socialNetwork_) {
    case kFacebook: {
        auto fb = agent.fbConnector();
        auto user = std::dynamic_pointer_cast<VelkoraFBUser>(target);
        if (!fb || !user) return;
        fb->inviteByPostFriendWall(user->fbId(), [](bool posted) {
            if (posted) VelkoraLogEventsManager::instance().logEvent("invite-sent;facebook");
        });
        break;
    }
    case kTwitter: {
        auto tw = agent.twitterConnector();
        auto user = std::dynamic_pointer_cast<VelkoraTwitterUser>(target);
        if (!tw || !user) return;
        tw->sendInvitationTweet(this, user->name().value_or(""), [](bool posted) {
            if (posted) VelkoraLogEventsManager::instance().logEvent("invite-sent;twitter");
        });
        break;
    }
    case kContacts:
        inviteByEmail(target);
        break;
    default:
        break;
    }
}

// Only contacts can be mailed. Without a sheet, because the device cannot send, nothing happens.
void VelkoraInviteSocialNetworkViewController::inviteByEmail(const VelkoraSocialFriendPtr& contact) {
    auto person = std::dynamic_pointer_cast<VelkoraContactUser>(contact);
    if (!person) return;
    auto sheet = makeInvitationMailSheet();
    if (!sheet) return;
    sheet->setMailComposeDelegate(std::static_pointer_cast<ui::MailComposeViewControllerDelegate>(
        sharedAs<VelkoraInviteSocialNetworkViewController>()));
    sheet->setToRecipients({person->email()});
    // The sidebar presents it over everything, its own frame kept for when the sheet goes; a screen the
    // host opened without the sidebar presents it itself.
    std::shared_ptr<ui::ViewController> presenter;
    if (auto sidebar = VelkoraAgentInternal::instance().velkoraVC()) presenter = sidebar->viewController();
    // Recorded so that only a sidebar presenter gets its frame back when the sheet finishes.
    restoreSidebarFrame_ = presenter != nullptr;
    if (presenter) {
        if (auto v = presenter->viewIfLoaded()) origViewFrame_ = VelkoraKeptFrame::of(*v);
    } else {
        presenter = sharedAs<VelkoraInviteSocialNetworkViewController>();
    }
    // Kept weakly, so the finish dismisses from the same presenter.
    mailPresenter_ = presenter;
    presenter->presentViewController(sheet, true);
    // It is this list's invitation, whoever presents it: it goes with the list.
    VelkoraPopups::presentedFormBelongsTo(view().get(), sheet);
}

// Logs only a sent mail; a cancelled or saved one is just dismissed. The presenter is cleared
// before dismissing, so a second finish call does nothing.
void VelkoraInviteSocialNetworkViewController::mailComposeControllerDidFinish(ui::MailComposeViewController&,
                                                                              int result, const foundation::ErrorPtr&) {
    if (result == ui::MailComposeResultSent) VelkoraLogEventsManager::instance().logEvent("invite-sent;email");
    auto presenter = mailPresenter_.lock();
    mailPresenter_.reset();
    if (!presenter) return;
    presenter->dismissViewController(true);
    if (restoreSidebarFrame_)
        if (auto v = presenter->viewIfLoaded()) origViewFrame_.giveBackTo(*v);
}

} // namespace velkora
