/*
 * Keeps a user list in parallel arrays that share one index: entries, sort names and folded search
 * names. merge adds each user once, by id, or by object when the user has no id, and describes it
 * at once. rebuild sorts everyone into the sections and records in listed_ which entries were
 * listed, in section order. refreshRenamed runs first in rebuild and filter, so names changed in
 * place are described again. searched_ is a copy that stays valid until describe or rebuild clears
 * searchedCurrent_.
 */
#include "people/VelkoraUserListSections.h"

#include <algorithm>

#include "data/VelkoraUserDetailsDisplayer.h"
#include "platform/foundation/TextFolding.h"

namespace velkora {

namespace {

// Packs the first eight bytes big-endian and pads with zeros, e.g. "Ann" gives 0x416E6E0000000000
// and "Anna" gives 0x416E6E6100000000. A shorter prefix thus orders first, as a plain string
// compare would order it.
uint64_t headOf(std::string_view name) {
    uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i)
        head = (head << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    return head;
}

} // namespace

int VelkoraUserListSections::sectionForName(std::string_view nameFull) {
    const char16_t first = foundation::firstUnitUpperCased(nameFull);
    // 'M' (0x4D) gives 0x4D - 0x41 + 1 = 13; nothing here ever returns 0, so the search-glyph
    // section stays empty.
    if (first >= u'A' && first <= u'Z') return first - u'A' + 1;
    return 27;
}

void VelkoraUserListSections::describe(size_t i) {
    // Stands in for an absent first or last name, so folding always gets a string.
    static const std::string kNone;
    const auto& user = entries_[i].user;
    std::string nameFull = VelkoraUserDetailsDisplayer::nameFull(user.get());
    entries_[i].section = sectionForName(nameFull);
    SortName& name = names_[i];
    name.bytewise = foundation::sortsBytewiseAsUtf16(nameFull);
    name.head = headOf(nameFull);
    name.nameFull = std::move(nameFull);
    const auto& first = user->firstName();
    const auto& last = user->lastName();
    // The raw optional names are kept beside the folded ones so refreshRenamed can tell a later
    // rename by comparing them.
    folded_[i] = {foundation::foldForSearch(first ? *first : kNone), foundation::foldForSearch(last ? *last : kNone),
                  first, last};
    // folded_ changed, so the copy in searched_ is stale until the next filter rebuilds it.
    searchedCurrent_ = false;
}

void VelkoraUserListSections::refreshRenamed() {
    // No name was set anywhere since the last comparison: nothing to look at (a keystroke of a search
    // otherwise read every user's names, scattered over the heap, once more).
    const uint64_t generation = VelkoraUserInternal::namesGeneration();
    // namesCompared_ starts at all ones, so the first call normally compares every entry.
    if (generation == namesCompared_) return;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const auto& user = *entries_[i].user;
        if (user.firstName() != folded_[i].rawFirst || user.lastName() != folded_[i].rawLast) describe(i);
    }
    namesCompared_ = generation;
}

// Null users are skipped; a repeated id, or the same id-less object again, adds nothing and is not
// counted.
size_t VelkoraUserListSections::merge(const std::vector<VelkoraUserPtr>& users) {
    size_t added = 0;
    entries_.reserve(entries_.size() + users.size());
    names_.reserve(names_.size() + users.size());
    folded_.reserve(folded_.size() + users.size());
    // Reserves for the case where every user is new; the four arrays grow together so describe's
    // index is valid in each.
    byId_.reserve(byId_.size() + users.size());
    for (const auto& user : users) {
        if (!user) continue;
        // A user without an id cannot be told from another: each such object is its own entry.
        if (const auto& id = user->userId()) {
            // The new entry's index is entries_.size() before the push below, so byId_ points at
            // the entry about to be appended.
            if (!byId_.try_emplace(*id, entries_.size()).second) continue;
        } else if (!withoutId_.insert(user.get()).second) {
            continue;
        }
        Entry entry;
        entry.user = user;
        entries_.push_back(std::move(entry));
        names_.emplace_back();
        folded_.emplace_back();
        describe(entries_.size() - 1);
        ++added;
    }
    return added;
}

void VelkoraUserListSections::rebuild() {
    static const std::string kNone;
    // A user renamed by a reply since ("Zed" now "Aaron") moves to the section and place of the new name.
    refreshRenamed();
    // Sorted as small keys side by side: most comparisons are settled by the names' heads, and the names
    // themselves, scattered over the heap, are read only when two heads are alike.
    struct Key {
        uint64_t head;
        uint32_t index;
        bool bytewise;
    };
    std::vector<Key> order;
    order.reserve(names_.size());
    for (size_t i = 0; i < names_.size(); ++i)
        order.push_back({names_[i].head, static_cast<uint32_t>(i), names_[i].bytewise});
    // When both heads differ and both names are bytewise, the heads decide alone. Otherwise the
    // full names are compared, bytewise when both allow it and as UTF-16 when not, and a tie falls
    // to the user id, where a missing id counts as the empty string.
    std::sort(order.begin(), order.end(), [this](const Key& a, const Key& b) {
        if (a.bytewise && b.bytewise && a.head != b.head) return a.head < b.head;
        const SortName& x = names_[a.index];
        const SortName& y = names_[b.index];
        const int c = x.bytewise && y.bytewise ? x.nameFull.compare(y.nameFull)
                                               : foundation::compareUtf16(x.nameFull, y.nameFull);
        if (c) return c < 0;
        const auto& ix = entries_[a.index].user->userId();
        const auto& iy = entries_[b.index].user->userId();
        return (ix ? *ix : kNone) < (iy ? *iy : kNone);
    });
    for (auto& s : sections_)
        s.clear();
    std::array<std::vector<size_t>, kSectionCount> listed;
    for (const Key& key : order) {
        const size_t i = key.index;
        const Entry& e = entries_[i];
        // Blocked users stay held and are only left out of the sections, so they come back if a
        // later rebuild finds them unblocked.
        if (e.user->isBlockedByCurrentUser()) continue;
        sections_[static_cast<size_t>(e.section)].push_back(e.user);
        listed[static_cast<size_t>(e.section)].push_back(i);
    }
    listed_.clear();
    listed_.reserve(entries_.size());
    // Concatenating the per-section index lists keeps listed_ in the same order as the rows of
    // sections 0..27, which filter relies on to return matches section by section.
    for (auto& s : listed)
        listed_.insert(listed_.end(), s.begin(), s.end());
    // listed_ changed, so searched_ must be copied again before the next search.
    searchedCurrent_ = false;
}

void VelkoraUserListSections::clear() {
    entries_.clear();
    names_.clear();
    folded_.clear();
    byId_.clear();
    withoutId_.clear();
    for (auto& s : sections_)
        s.clear();
    listed_.clear();
    searched_.clear();
    searchedCurrent_ = false;
}

const std::vector<VelkoraUserPtr>& VelkoraUserListSections::section(int index) const {
    static const std::vector<VelkoraUserPtr> kNone;
    // An out-of-range section answers an empty list rather than failing.
    if (index < 0 || index >= kSectionCount) return kNone;
    return sections_[static_cast<size_t>(index)];
}

bool VelkoraUserListSections::isEmpty() const {
    // Tests listed_, not entries_: a list whose every user is blocked counts as empty.
    return listed_.empty();
}

std::vector<VelkoraUserPtr> VelkoraUserListSections::filter(std::string_view text) {
    refreshRenamed();
    std::vector<VelkoraUserPtr> found;
    found.reserve(100);
    if (!searchedCurrent_) {
        // Copies the folded names of the listed entries so that each keystroke reads them one
        // after another in memory.
        searched_.resize(listed_.size());
        for (size_t at = 0; at < listed_.size(); ++at)
            searched_[at] = {folded_[listed_[at]].first, folded_[listed_[at]].last};
        searchedCurrent_ = true;
    }
    const std::string needle = foundation::foldForSearch(text);
    for (size_t at = 0; at < searched_.size(); ++at) {
        const Searched& f = searched_[at];
        if (foundation::containsFolded(f.first, needle) || foundation::containsFolded(f.last, needle))
            found.push_back(entries_[listed_[at]].user);
    }
    return found;
}

} // namespace velkora
