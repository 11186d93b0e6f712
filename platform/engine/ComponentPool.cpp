// Size-class pools for components: blocks of one size carved from 64 KiB chunks,
// reused through a free list. Components live on the game thread only.
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/engine/Component.h"

namespace tri {
namespace {
constexpr std::size_t kGranule = 16;
constexpr std::size_t kMaxPooled = 2048;
constexpr std::size_t kChunk = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* cursor = nullptr;
    char* end = nullptr;
};

struct Pools {
    SizeClass classes[kMaxPooled / kGranule + 1];
    std::vector<void*> chunks;
};

// Never destroyed: an engine kept in a static of its own (a tool, a benchmark)
// is torn down after every static made later, and its components must still go
// back to live memory. The chunks end with the process.
Pools& pools() {
    static Pools* p = new Pools;
    return *p;
}

std::size_t classOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }
}  // namespace

// Under AddressSanitizer every component gets its own allocation, so a use
// after destruction is caught instead of landing in a reused block.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif

void* Component::operator new(std::size_t size) {
    if (!kPooling || size > kMaxPooled) return ::operator new(size);
    Pools& p = pools();
    SizeClass& c = p.classes[classOf(size)];
    if (c.free) {
        FreeBlock* b = c.free;
        c.free = b->next;
        return b;
    }
    const std::size_t block = classOf(size) * kGranule;
    if (c.cursor == nullptr || c.cursor + block > c.end) {
        void* chunk = std::aligned_alloc(64, kChunk);
        if (!chunk) throw std::bad_alloc();
        p.chunks.push_back(chunk);
        c.cursor = static_cast<char*>(chunk);
        c.end = c.cursor + kChunk;
    }
    void* r = c.cursor;
    c.cursor += block;
    return r;
}

void Component::operator delete(void* ptr, std::size_t size) noexcept {
    if (!ptr) return;
    if (!kPooling || size > kMaxPooled) {
        ::operator delete(ptr);
        return;
    }
    SizeClass& c = pools().classes[classOf(size)];
    auto* b = static_cast<FreeBlock*>(ptr);
    b->next = c.free;
    c.free = b;
}

}  // namespace tri
