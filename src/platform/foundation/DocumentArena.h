// Memory for the containers of one document being read, and the allocator that hands it out.
//
// A large reply is thousands of small arrays and dictionaries. Made and let go one by one through the heap,
// their allocations and frees cost a reader as much as the reading, and a general allocator spends most of
// it merging the freed blocks back together. A reader fills an arena front to back instead, and the arena
// goes back to the heap in a few pieces once the last container made in it is gone.
//
// The arena lives as long as any container made in it, so a part moved out of a document stays valid on its
// own (keeping the whole arena's memory with it: copy a small part out of a large document instead, a copy
// goes to the ordinary heap). Once the reader seals the arena, containers that grow take their new room from
// the heap, and shares may be taken and let go on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// Under the address sanitizer the arena marks the room it has not handed out, and the room containers gave
// back, as off limits: a stale reference into a document is reported as it would be on the heap.
#if defined(__SANITIZE_ADDRESS__)
#define VELKORA_ARENA_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELKORA_ARENA_POISONING 1
#endif
#endif
#if defined(VELKORA_ARENA_POISONING)
#include <sanitizer/asan_interface.h>
#endif

namespace velkora::foundation {

class DocumentArena {
public:
    // A new arena being filled, with one share held by the caller. `expectedBytes` sizes its first block.
    static DocumentArena* create(size_t expectedBytes);

    DocumentArena(const DocumentArena&) = delete;
    DocumentArena& operator=(const DocumentArena&) = delete;

    // Ends the filling. Until then the arena belongs to the one thread filling it.
    void seal() noexcept {
        shares_.store(fillingShares_, std::memory_order_relaxed);
        filling_ = false;
    }
    bool filling() const noexcept { return filling_; }

    // Only while filling.
    void* allocate(size_t bytes, size_t alignment) {
        auto p = (reinterpret_cast<uintptr_t>(next_) + alignment - 1) & ~(uintptr_t{alignment} - 1);
        if (p + bytes <= reinterpret_cast<uintptr_t>(limit_)) [[likely]] {
            next_ = reinterpret_cast<char*>(p + bytes);
            markUsable(reinterpret_cast<void*>(p), bytes);
            return reinterpret_cast<void*>(p);
        }
        return allocateInNewBlock(bytes, alignment);
    }
    // What the address sanitizer may let through (see above); nothing without it.
    static void markUsable([[maybe_unused]] const void* p, [[maybe_unused]] size_t bytes) noexcept {
#if defined(VELKORA_ARENA_POISONING)
        ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
    }
    static void markOffLimits([[maybe_unused]] const void* p, [[maybe_unused]] size_t bytes) noexcept {
#if defined(VELKORA_ARENA_POISONING)
        ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
    }
    // Whether p lies in one of the arena's blocks (room given up inside an arena is never freed alone).
    bool owns(const void* p) const noexcept {
        auto* c = static_cast<const char*>(p);
        return (c >= reinterpret_cast<const char*>(this + 1) && c < firstEnd_) || (blocks_ && ownsInLaterBlock(c));
    }

    // While filling, the shares are counted without atomics: nothing else can see the arena yet.
    void retain() noexcept {
        if (filling_)
            ++fillingShares_;
        else
            shares_.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (filling_) {
            // The filler's own share keeps the count above zero until the seal.
            --fillingShares_;
            return;
        }
        if (shares_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
    }

private:
    struct Block {
        Block* next;
        char* end;
    };
    explicit DocumentArena(size_t firstBlockBytes) : nextBlockBytes_(firstBlockBytes * 2) {}
    ~DocumentArena() = default;
    void* allocateInNewBlock(size_t bytes, size_t alignment);
    bool ownsInLaterBlock(const char* p) const noexcept;
    void destroy() noexcept;

    char* next_ = nullptr;
    char* limit_ = nullptr;
    char* firstEnd_ = nullptr; // the first block holds the arena itself
    Block* blocks_ = nullptr;  // the others, newest first
    size_t nextBlockBytes_;
    size_t fillingShares_ = 1;
    std::atomic<size_t> shares_{0};
    bool filling_ = true;
};

// Takes room from an arena while it is being filled, and from the heap otherwise (no arena, or one already
// sealed). A copy of a container goes to the heap; a move or a swap carries the arena along.
//
// A container's allocator either holds a share of the arena or borrows it. Only a reader makes borrowers:
// it keeps a lending allocator, and the containers it makes with it borrow. A reader makes the outermost
// container of a document with a holding allocator and everything inside with a lending one, so letting a
// document go touches the count a few times, not once per container. Any other copy of an allocator holds a
// share of its own, so whatever leaves a document (a move, a swap, an element moved when its array grows, an
// allocator asked of a container) keeps the arena alive without relying on the document.
template <typename T>
class DocumentAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    DocumentAllocator() noexcept = default;
    // Holds a share of the arena.
    explicit DocumentAllocator(DocumentArena* arena) noexcept
        : DocumentAllocator(reinterpret_cast<uintptr_t>(arena)) {}
    // For a reader only: containers made with it borrow the arena, so they must stay inside a container that
    // holds a share until the reader hands the document over.
    static DocumentAllocator lending(DocumentArena* arena) noexcept {
        return DocumentAllocator(reinterpret_cast<uintptr_t>(arena) | kLends);
    }
    DocumentAllocator(const DocumentAllocator& other) noexcept : DocumentAllocator(other.copyBits()) {}
    template <typename U>
    DocumentAllocator(const DocumentAllocator<U>& other) noexcept : DocumentAllocator(other.copyBits()) {}
    DocumentAllocator& operator=(const DocumentAllocator& other) noexcept {
        if (this != &other) {
            DocumentAllocator copy(other);
            std::swap(bits_, copy.bits_);
        }
        return *this;
    }
    ~DocumentAllocator() {
        if ((bits_ & kModes) == kHolds) arena()->release();
    }

    DocumentAllocator select_on_container_copy_construction() const noexcept { return DocumentAllocator(); }

    T* allocate(size_t n) {
        DocumentArena* a = arena();
        if (a && a->filling()) {
            if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
            return static_cast<T*>(a->allocate(n * sizeof(T), alignof(T)));
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        DocumentArena* a = arena();
        if (a && a->owns(p)) {
            DocumentArena::markOffLimits(p, n * sizeof(T));
            return;
        }
        ::operator delete(p);
    }

    DocumentArena* arena() const noexcept { return reinterpret_cast<DocumentArena*>(bits_ & ~kModes); }
    // What a copy of this allocator starts from: a borrower of a lender's arena, a new share of any other.
    uintptr_t copyBits() const noexcept {
        if ((bits_ & kModes) == kLends) return (bits_ & ~kModes) | kBorrows;
        return bits_ & ~kModes;
    }

    template <typename U>
    friend bool operator==(const DocumentAllocator& a, const DocumentAllocator<U>& b) noexcept {
        return a.arena() == b.arena();
    }

private:
    static constexpr uintptr_t kHolds = 1, kLends = 2, kBorrows = 3, kModes = 3;

    // From an arena's address alone (a new share is taken), or with its mode (see copyBits and lending).
    explicit DocumentAllocator(uintptr_t bits) noexcept : bits_(bits) {
        if ((bits_ & kModes) == 0 && bits_) {
            arena()->retain();
            bits_ |= kHolds;
        }
    }

    uintptr_t bits_ = 0; // the arena's address, and in the low bits whether this allocator holds, lends or borrows
};

} // namespace velkora::foundation
