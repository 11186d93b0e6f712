/*
 * Hands out raw 64-byte-aligned blocks for rigid bodies and takes them back. take() draws from the
 * last chunk in open_; give() finds a block's chunk by address in chunks_, so both lists must
 * follow each chunk's free list. Building and destroying the body itself is left to the caller.
 */
#include "platform/physics/BodyPool.h"

#include <algorithm>
#include <new>

namespace tri {

namespace {

constexpr std::align_val_t kChunkAlign{64};

}  // namespace

BodyPool::~BodyPool() {
    // Runs no body destructors, so bodies must be destroyed before the pool.
    for (Chunk* c : chunks_) {
        ::operator delete(c->base, kChunkAlign);
        delete c;
    }
}

void* BodyPool::take() {
    if (open_.empty()) {
        auto* c = new Chunk;
        c->base = static_cast<std::byte*>(::operator new(kBlock * kPerChunk, kChunkAlign));
        // Taken from the front: the bodies built next lie in build order.
        for (size_t i = kPerChunk; i-- > 0;) c->free.push_back(c->base + i * kBlock);
        // chunkOf() searches by halves, so the order by base must hold.
        chunks_.insert(std::upper_bound(chunks_.begin(), chunks_.end(), c,
                                        [](const Chunk* a, const Chunk* b) { return a->base < b->base; }),
                       c);
        open_.push_back(c);
    }
    Chunk* c = open_.back();
    void* block = c->free.back();
    c->free.pop_back();
    ++c->used;
    ++live_;
    if (c->free.empty()) open_.pop_back();
    return block;
}

BodyPool::Chunk* BodyPool::chunkOf(void* block) {
    const auto* at = static_cast<std::byte*>(block);
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), at,
                               [](const std::byte* p, const Chunk* c) { return p < c->base; });
    // The last base not above the block: with bases 0x1000 and 0x9000, 0x1400 falls to the first.
    return it == chunks_.begin() ? nullptr : *(it - 1);
}

void BodyPool::give(void* block) {
    Chunk* c = chunkOf(block);
    if (!c) return;
    // Read before the push: only a full chunk is absent from open_, and must be listed again just
    // once.
    const bool wasFull = c->free.empty();
    c->free.push_back(block);
    --c->used;
    --live_;
    if (c->used == 0) {
        // The chunk's last body left: back to the heap.
        open_.erase(std::remove(open_.begin(), open_.end(), c), open_.end());
        chunks_.erase(std::find(chunks_.begin(), chunks_.end(), c));
        ::operator delete(c->base, kChunkAlign);
        delete c;
        return;
    }
    if (wasFull) open_.push_back(c);
}

void BulletObjectDelete::operator()(btCollisionObject* o) const {
    if (!o) return;
    if (!pool) {
        delete o;
        return;
    }
    o->~btCollisionObject();  // virtual: the rigid body's own
    pool->give(o);
}

}  // namespace tri
