#include "data/VelkoraUsersRepository.h"

#include <new>

namespace velkora {

namespace {

// Records start on a cache line, so the shared pointer's count (at the start of the block) and the
// record's first 48 bytes, what long lists read of each user, share one line.
template <class T> struct LineAligned {
    using value_type = T;
    static constexpr std::align_val_t kLine{64};
    LineAligned() = default;
    template <class U> LineAligned(const LineAligned<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kLine)); }
    void deallocate(T* p, size_t) { ::operator delete(p, kLine); }
    template <class U> bool operator==(const LineAligned<U>&) const { return true; }
};

} // namespace

VelkoraUsersRepository::VelkoraUsersRepository() {
    users_.reserve(5);
    nearbyUsers_.reserve(5);
}

VelkoraUsersRepository& VelkoraUsersRepository::instance() {
    static VelkoraUsersRepository repository;
    return repository;
}

VelkoraUserPtr VelkoraUsersRepository::userWithId(const std::string& userId) {
    auto& slot = users_[userId];
    if (!slot) slot = std::allocate_shared<VelkoraUserInternal>(LineAligned<VelkoraUserInternal>());
    return slot;
}

int32_t VelkoraUsersRepository::shownNearbyUsersNumber() const {
    int32_t n = 0;
    for (const auto& user : nearbyUsers_)
        n += user && isShownNearby(*user);
    return n;
}

void VelkoraUsersRepository::reset() {
    users_.clear();
    nearbyUsers_.clear();
}

}  // namespace velkora
