#pragma once
// Storage for the world's Bullet rigid bodies, side by side.
//
// Bullet's step reads every awake body some ten times (bounds, prediction,
// narrow phase, islands, solver, integration, hand-over, sleep), each time in
// the world's order. Bodies allocated one by one sit among everything built
// with them (the host, the broadphase proxy, the shapes' lists, the scene's
// own objects): 1.6 KB apart in a volley of shells, so a walk over 4,000 of
// them crosses twice the pages it needs and the cache's neighbour fetches
// bring in lines no one reads. Here they are taken from chunks of a few
// dozen, whole cache lines each, in the order they are built; a chunk goes
// back to the heap as soon as its last body leaves, so the heap holds no more
// than the bodies alive need.
#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace tri {

class BodyPool {
public:
    BodyPool() = default;
    BodyPool(const BodyPool&) = delete;
    BodyPool& operator=(const BodyPool&) = delete;
    ~BodyPool();

    // Room for one btRigidBody (aligned for it), and its return.
    void* take();
    void give(void* block);

    size_t chunks() const { return chunks_.size(); }
    size_t live() const { return live_; }

    static constexpr size_t kBlock = (sizeof(btRigidBody) + 63) / 64 * 64;
    static constexpr size_t kPerChunk = 32;

private:
    struct Chunk {
        std::byte* base = nullptr;
        std::vector<void*> free;  // its blocks not in use, the next one taken last
        size_t used = 0;
    };
    Chunk* chunkOf(void* block);

    std::vector<Chunk*> chunks_;  // by base address
    std::vector<Chunk*> open_;    // chunks with a free block; the next taken from the last
    size_t live_ = 0;
};

// Deletes a host's Bullet object: one built in the pool goes back to it,
// any other is deleted as Bullet allocated it.
struct BulletObjectDelete {
    BodyPool* pool = nullptr;
    BulletObjectDelete() = default;
    explicit BulletObjectDelete(BodyPool* p) : pool(p) {}
    BulletObjectDelete(std::default_delete<btCollisionObject>) {}  // NOLINT: a plain object's
    void operator()(btCollisionObject* o) const;
};
using BulletObject = std::unique_ptr<btCollisionObject, BulletObjectDelete>;

}  // namespace tri
