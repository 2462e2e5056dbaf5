#include "people/VelkoraRadarListView.h"

#include <algorithm>
#include <array>
#include <bit>

#include "data/VelkoraUsersRepository.h"
#include "people/VelkoraUserIdTable.h"

namespace velkora {

namespace {

// What the list is ordered by: the placed first, nearest first, then by id.
struct SortKey {
    double distance;
    const std::string* id;
    bool placed;
    explicit SortKey(const VelkoraUserInternal& u)
        : distance(u.place() ? u.place()->distance : 0), id(&*u.userId()), placed(u.place() != nullptr) {}
    bool operator<(const SortKey& b) const {
        if (placed != b.placed) return placed;
        if (placed && distance != b.distance) return distance < b.distance;
        return *id < *b.id;
    }
};

} // namespace

void VelkoraRadarListDataSource::clear() {
    sortedUsers_.clear();
    inMode_.clear();
    rowsBefore_.clear();
    picked_ = false;
    places_ = {};
}

void VelkoraRadarListDataSource::addUsers(const std::vector<VelkoraUserPtr>& users) {
    addEach(
        users.size(), [&users](size_t i) { return users[i]; }, [&users](size_t i) { return users[i].get(); });
}

void VelkoraRadarListDataSource::addUsers(const foundation::Array& users) {
    addEach(
        users.size(), [&users](size_t i) { return users[i].asObject<VelkoraUserInternal>(); },
        [&users](size_t i) { return users[i].heldAddress(); });
}

template <class UserAt, class PeekAt>
void VelkoraRadarListDataSource::addEach(size_t count, const UserAt& userAt, const PeekAt& peekAt) {
    const size_t heldBefore = sortedUsers_.size();
    // Each user is read once here: what the order, the rows and the places need is taken while it is at
    // hand. The service sends the nearest first, so the new users mostly come in order after those held;
    // then nothing is read again.
    // The grid cells of the users added, in their order: all the places index needs of them.
    std::vector<uint32_t> cellsAdded;
    bool inOrder = true;
    {
        // Found by id through a table of positions made for this call: the list holds nothing per user
        // beyond its pointer, and the order may move every position anyway.
        const auto idOf = [this](uint32_t at) { return &*sortedUsers_[at]->userId(); };
        VelkoraUserIdTable held;
        held.reserve(heldBefore + count, idOf);
        for (uint32_t at = 0; at < heldBefore; ++at)
            held.insert(*sortedUsers_[at]->userId(), sortedUsers_[at]->hash(), at, idOf);
        sortedUsers_.reserve(heldBefore + count);
        cellsAdded.reserve(count);
        inMode_.resize((heldBefore + count + 63) / 64);
        std::optional<SortKey> last;
        if (heldBefore) last.emplace(*sortedUsers_.back());
        // Everything read of a user here lies in the record's first 48 bytes, which the users repository
        // puts in one cache line with the shared pointer's count (the id's text is read only on a rare
        // hash match). The records are asked of the memory well ahead, without a share taken: taking one
        // writes the count, and on a record not in the cache that write holds everything up.
        constexpr size_t kAhead = 32;
        constexpr size_t kPeekAhead = 2 * kAhead;
        std::array<VelkoraUserPtr, kAhead> ahead;
        const auto peek = [&peekAt](size_t i) {
            if (const void* u = peekAt(i)) {
                // The count sits just before the record, where the shared pointer's maker put it.
                __builtin_prefetch(reinterpret_cast<const char*>(u) - 16, 1);
                __builtin_prefetch(reinterpret_cast<const char*>(u) + 47);
            }
        };
        for (size_t i = 0; i < std::min(count, kPeekAhead); ++i)
            peek(i);
        for (size_t i = 0; i < std::min(count, kAhead); ++i)
            ahead[i] = userAt(i);
        for (size_t i = 0; i < count; ++i) {
            VelkoraUserPtr u = std::move(ahead[i % kAhead]);
            if (i + kPeekAhead < count) peek(i + kPeekAhead);
            if (i + kAhead < count) ahead[i % kAhead] = userAt(i + kAhead);
            if (!u || !u->hasUserId() || u->isBlockedByCurrentUser()) continue;
            const auto [at, isNew] =
                held.insert(*u->userId(), u->hash(), static_cast<uint32_t>(sortedUsers_.size()), idOf);
            if (!isNew) {
                sortedUsers_[at] = std::move(u);
                inOrder = false;
                continue;
            }
            if (inOrder) {
                const SortKey key(*u);
                if (last && key < *last) inOrder = false;
                last = key;
                cellsAdded.push_back(ui::MapPointIndex::cellOf(placeOf(*u)));
                if (passes(*u)) inMode_[at / 64] |= uint64_t(1) << (at % 64);
            }
            sortedUsers_.push_back(std::move(u));
        }
    }
    if (inOrder && (picked_ || heldBefore == 0)) {
        // The rows held keep their bits (their users' follows are read again when the table reloads).
        countRows();
    } else {
        if (!inOrder) sortUsers();
        picked_ = false;
        pickIfNeeded();
    }
    const auto& users = sortedUsers_;
    const bool fromAdded = inOrder;
    places_.buildFromCells(static_cast<uint32_t>(users.size()), [&](uint32_t at) {
        if (fromAdded && at >= heldBefore) return cellsAdded[at - heldBefore];
        return ui::MapPointIndex::cellOf(placeOf(*users[at]));
    });
}

std::optional<ui::MapCoordinate> VelkoraRadarListDataSource::placeOf(const VelkoraUserInternal& user) {
    const VelkoraUserInternal::Place* place = user.place();
    if (!place) return std::nullopt;
    return ui::MapCoordinate{place->latitude, place->longitude};
}

void VelkoraRadarListDataSource::sortUsers() {
    // The service sends the nearest first, so a reply mostly extends the order: users are moved back into
    // place one by one, with nothing to allocate, while the moves stay few.
    const size_t n = sortedUsers_.size();
    size_t moves = 0;
    const size_t budget = 8 * n + 64;
    bool inOrder = true;
    if (n > 1) {
        SortKey previous(*sortedUsers_[0]);
        for (size_t i = 1; i < n && inOrder; ++i) {
            const SortKey key(*sortedUsers_[i]);
            if (!(key < previous)) {
                previous = key;
                continue;
            }
            VelkoraUserPtr moving = std::move(sortedUsers_[i]);
            size_t to = i;
            for (; to > 0 && key < SortKey(*sortedUsers_[to - 1]); --to) {
                sortedUsers_[to] = std::move(sortedUsers_[to - 1]);
                if (++moves > budget) {
                    inOrder = false;
                    --to;
                    break;
                }
            }
            sortedUsers_[to] = std::move(moving);
        }
    }
    if (inOrder) return;
    // Far from the order: the keys are read once (the comparison runs some n log n times), then the users
    // are put in their order in place, so the list is not held twice while it sorts.
    struct Keyed {
        SortKey key;
        uint32_t at;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(n);
    for (uint32_t at = 0; at < n; ++at)
        keyed.push_back({SortKey(*sortedUsers_[at]), at});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    // Each cycle of the order is walked once; a walked place is marked by pointing at itself.
    for (uint32_t start = 0; start < keyed.size(); ++start) {
        if (keyed[start].at == start) continue;
        VelkoraUserPtr first = std::move(sortedUsers_[start]);
        uint32_t to = start;
        while (keyed[to].at != start) {
            const uint32_t from = keyed[to].at;
            sortedUsers_[to] = std::move(sortedUsers_[from]);
            keyed[to].at = to;
            to = from;
        }
        sortedUsers_[to] = std::move(first);
        keyed[to].at = to;
    }
}

bool VelkoraRadarListDataSource::passes(const VelkoraUserInternal& user) const {
    // Whoever the kit counts as nearby is listed, and no one else: a person without a name is in neither.
    return VelkoraUsersRepository::isShownNearby(user) && (!viewFavoritesOnly_ || user.isFavorite());
}

namespace {
constexpr size_t kWordsPerBlock = 8; // 512 users
}

void VelkoraRadarListDataSource::pickUsersInMode() {
    picked_ = false;
    pickIfNeeded();
}

void VelkoraRadarListDataSource::pickIfNeeded() const {
    if (picked_) return;
    const size_t n = sortedUsers_.size();
    inMode_.assign((n + 63) / 64, 0);
    for (size_t i = 0; i < n; ++i)
        if (passes(*sortedUsers_[i])) inMode_[i / 64] |= uint64_t(1) << (i % 64);
    countRows();
}

void VelkoraRadarListDataSource::countRows() const {
    picked_ = true;
    inMode_.resize((sortedUsers_.size() + 63) / 64);
    rowsBefore_.assign(1, 0);
    uint32_t rows = 0;
    for (size_t w = 0; w < inMode_.size(); ++w) {
        rows += static_cast<uint32_t>(std::popcount(inMode_[w]));
        if ((w + 1) % kWordsPerBlock == 0 || w + 1 == inMode_.size()) rowsBefore_.push_back(rows);
    }
}

int VelkoraRadarListDataSource::numUsersInMode() const {
    pickIfNeeded();
    return static_cast<int>(rowsBefore_.back());
}

VelkoraUserPtr VelkoraRadarListDataSource::getUserInModeAtIndex(int index) const {
    if (index < 0 || index >= numUsersInMode()) return nullptr;
    const auto row = static_cast<uint32_t>(index);
    // The last block starting at or before the row, then its words.
    const size_t block =
        static_cast<size_t>(std::upper_bound(rowsBefore_.begin(), rowsBefore_.end(), row) - rowsBefore_.begin()) - 1;
    uint32_t left = row - rowsBefore_[block];
    for (size_t w = block * kWordsPerBlock; w < inMode_.size(); ++w) {
        uint64_t word = inMode_[w];
        const auto inWord = static_cast<uint32_t>(std::popcount(word));
        if (left >= inWord) {
            left -= inWord;
            continue;
        }
        for (; left > 0; --left)
            word &= word - 1;
        return sortedUsers_[w * 64 + static_cast<size_t>(std::countr_zero(word))];
    }
    return nullptr;
}

int VelkoraRadarListDataSource::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

int VelkoraRadarListDataSource::numberOfRowsInSection(ui::TableView&, int) {
    return numUsersInMode();
}

ui::TableViewCellPtr VelkoraRadarListDataSource::cellForRowAtIndexPath(ui::TableView& table,
                                                                       const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<VelkoraUserListCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = VelkoraUserListCell::initFromNibRadarWithDelegate(delegate_);
        if (!cell) return ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setReuseIdentifier(kCellIdentifier);
        cell->setShowFollowButton(true);
    }
    const int n = numUsersInMode();
    if (indexPath.row < n) cell->updateData(getUserInModeAtIndex(indexPath.row), indexPath.row == n - 1);
    return cell;
}

VelkoraRadarListView::VelkoraRadarListView(const ui::Rect& frame) : ui::View(frame) {
    usersTable_ = ui::TableView::create(bounds());
    usersTable_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    addSubview(usersTable_);
}

void VelkoraRadarListView::myInitWithDelegate(std::weak_ptr<VelkoraUserListCellDelegate> cellDelegate) {
    usersTable_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(sharedAs<VelkoraRadarListView>()));
    dataSource_ = std::make_shared<VelkoraRadarListDataSource>();
    dataSource_->setDelegate(std::move(cellDelegate));
    if (auto probe = VelkoraUserListCell::initFromNibRadarWithDelegate({}))
        usersTable_->setRowHeight(probe->frame().height());
    usersTable_->setDataSource(dataSource_);
}

void VelkoraRadarListView::reloadData() {
    if (dataSource_) dataSource_->pickUsersInMode();
    usersTable_->reloadData();
}

void VelkoraRadarListView::gotFollowing(const std::vector<VelkoraUserPtr>& users) {
    if (dataSource_) dataSource_->gotFavorites(users);
    reloadData();
}

void VelkoraRadarListView::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    cell.setBackgroundColor(ui::Color::clear());
}

void VelkoraRadarListView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    if (!dataSource_ || indexPath.row < 0 || indexPath.row >= dataSource_->numUsersInMode()) return;
    if (auto d = radarListDelegate_.lock()) d->didSelectUser(dataSource_->getUserInModeAtIndex(indexPath.row));
}

} // namespace velkora
