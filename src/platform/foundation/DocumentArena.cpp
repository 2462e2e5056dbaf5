#include "platform/foundation/DocumentArena.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace velkora::foundation {

namespace {

// Small documents take one small block; the blocks of a larger one double, so a document of any size
// spans a few dozen blocks at most and telling arena memory from heap memory stays cheap.
constexpr size_t kSmallestBlock = 1024;
constexpr size_t kLargestFirstBlock = size_t{4} << 20;
// One block of at most this size is kept aside when an arena goes and given to the next one. Most replies
// fit in one such block; and a general allocator asked for a block of this size first sweeps up every small
// block freed since its last sweep (the strings of the last reply), which costs a small reply as much as
// reading it.
constexpr size_t kLargestSpareBlock = size_t{256} << 10;

struct SpareBlock {
    size_t size;
};
std::atomic<SpareBlock*> g_spare{nullptr};

// A block of at least `size` bytes, the spare one when it is large enough; `size` becomes its real size.
void* takeBlock(size_t& size) {
    if (size <= kLargestSpareBlock) {
        if (SpareBlock* spare = g_spare.exchange(nullptr, std::memory_order_acquire)) {
            if (spare->size >= size) {
                size = spare->size;
                return spare;
            }
            std::free(spare);
        }
    }
    void* block = std::malloc(size);
    if (!block) throw std::bad_alloc();
    return block;
}

void giveBackBlock(void* block, size_t size) {
    DocumentArena::markUsable(block, size);
    if (size <= kLargestSpareBlock) {
        auto* spare = new (block) SpareBlock{size};
        SpareBlock* empty = nullptr;
        if (g_spare.compare_exchange_strong(empty, spare, std::memory_order_release, std::memory_order_relaxed))
            return;
    }
    std::free(block);
}

} // namespace

// The arena sits at the start of its first block.
DocumentArena* DocumentArena::create(size_t expectedBytes) {
    size_t size = std::clamp(expectedBytes, kSmallestBlock, kLargestFirstBlock) + sizeof(DocumentArena);
    void* block = takeBlock(size);
    auto* arena = new (block) DocumentArena(size);
    arena->next_ = reinterpret_cast<char*>(arena + 1);
    arena->limit_ = static_cast<char*>(block) + size;
    arena->firstEnd_ = arena->limit_;
    markOffLimits(arena->next_, static_cast<size_t>(arena->limit_ - arena->next_));
    return arena;
}

void DocumentArena::destroy() noexcept {
    for (Block* b = blocks_; b;) {
        Block* next = b->next;
        giveBackBlock(b, static_cast<size_t>(b->end - reinterpret_cast<char*>(b)));
        b = next;
    }
    const auto firstSize = static_cast<size_t>(firstEnd_ - reinterpret_cast<char*>(this));
    this->~DocumentArena();
    giveBackBlock(this, firstSize);
}

bool DocumentArena::ownsInLaterBlock(const char* p) const noexcept {
    for (const Block* b = blocks_; b; b = b->next)
        if (p >= reinterpret_cast<const char*>(b + 1) && p < b->end) return true;
    return false;
}

void* DocumentArena::allocateInNewBlock(size_t bytes, size_t alignment) {
    const size_t need = sizeof(Block) + bytes + alignment;
    if (need < bytes) throw std::bad_alloc();
    size_t size = std::max(nextBlockBytes_, need);
    auto* block = static_cast<Block*>(takeBlock(size));
    block->next = blocks_;
    block->end = reinterpret_cast<char*>(block) + size;
    blocks_ = block;
    next_ = reinterpret_cast<char*>(block + 1);
    limit_ = block->end;
    markOffLimits(next_, static_cast<size_t>(limit_ - next_));
    nextBlockBytes_ = size <= static_cast<size_t>(-1) / 2 ? size * 2 : size;
    return allocate(bytes, alignment);
}

} // namespace velkora::foundation
