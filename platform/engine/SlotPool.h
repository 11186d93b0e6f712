#pragma once
// A table of reusable slots with generations.
//
// Each slot holds one value and a generation that changes whenever the slot is
// released. A handle kept elsewhere is the pair (slot, generation): once its
// slot is released it reads as stale, even after the slot was handed out again,
// so nothing needs to find and clear the handles that outlive their object.
// Released slots are reused before the table grows: memory stays at the peak
// number of live values, however many come and go. A slot is live while its
// generation is odd (acquiring and releasing each step it by one), so the
// table of references, which holds no values, is four bytes a slot: the
// liveness checks of a large scene stay in the faster caches.
#include <cstdint>
#include <vector>

namespace tri {

// Value of a pool that needs only the generations (live-checked handles).
struct NoSlotData {};

template <class T = NoSlotData>
class SlotPool {
public:
    // A slot ready for use: its value is default-constructed.
    uint32_t acquire() {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        ++slots_[slot].gen;  // odd: live
        ++live_;
        return slot;
    }

    // Ends the slot's value (reset to a default value, so what it owned is freed
    // now) and makes every handle to it stale. Releasing a free slot does nothing.
    void release(uint32_t slot) {
        Slot& s = slots_[slot];
        if (!(s.gen & 1)) return;
        s.value = T{};
        ++s.gen;  // even: free
        free_.push_back(slot);
        --live_;
    }

    bool isLive(uint32_t slot, uint32_t gen) const {
        return (gen & 1) && slot < slots_.size() && slots_[slot].gen == gen;
    }
    bool isLive(uint32_t slot) const { return slot < slots_.size() && (slots_[slot].gen & 1); }
    uint32_t gen(uint32_t slot) const { return slots_[slot].gen; }

    T& operator[](uint32_t slot) { return slots_[slot].value; }
    const T& operator[](uint32_t slot) const { return slots_[slot].value; }

    size_t liveCount() const { return live_; }
    size_t size() const { return slots_.size(); }  // live and free slots

    // Visits the value of every live slot (teardown).
    template <class F>
    void forEachLive(F&& f) {
        for (auto& s : slots_)
            if (s.gen & 1) f(s.value);
    }

private:
    struct Slot {
        [[no_unique_address]] T value{};
        uint32_t gen = 0;  // odd while live
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t live_ = 0;
};

}  // namespace tri
