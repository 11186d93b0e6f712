#pragma once
// Runs timed sequences and repeating calls.
//
// Everything waiting on game time sits in one min-heap keyed by (due time,
// insertion order), so a frame in which nothing is due costs one comparison
// however many sequences wait. Its entries are sequence waits, the first due
// time of each call, and buckets:
//   a repeating call, once it has run, comes due again at its previous due
//   time plus its period. Calls of one period that fall due together stay
//   together: they share a bucket, one heap entry that runs them in their
//   order and moves on by the period, so a thousand calls due in every frame
//   cost one heap step per frame, not a thousand.
// A frame that spans several due times of one call runs it once for each, in
// due order with everything else, so fire rates do not depend on the frame rate.
//
// Sequences and calls are keyed by their declaration (SequenceInfo, MethodInfo),
// never by a string. Stopped sequences and cancelled calls leave stale entries
// behind; those are dropped when they come due, and the heap and buckets are
// compacted once stale entries outnumber live ones, so start/stop churn leaves
// no memory behind.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/Sequence.h"
#include "platform/engine/SlotPool.h"

namespace tri {

class Engine;
class Script;
struct MethodInfo;
struct SequenceInfo;

class Scheduler final : public SequenceHost {
public:
    // Stops in sequence steps and calls go through the engine's failure boundary.
    explicit Scheduler(Engine& engine);
    ~Scheduler() override;

    // The game-time clock and frame number, advanced by the engine.
    void setClock(double now, uint64_t frame) {
        now_ = now;
        frame_ = frame;
    }

    void start(Script& owner, const SequenceInfo& decl, Sequence seq);
    void stop(Script& owner, const SequenceInfo& decl);
    void stopAll(Script& owner);
    int running(const Script& owner, const SequenceInfo& decl) const;

    // period <= 0: call once.
    void invoke(Script& target, const MethodInfo& decl, double delay, double period);
    void cancel(Script& target, const MethodInfo& decl);
    void cancelAll(Script& target);
    bool isInvoking(const Script& target, const MethodInfo& decl) const;

    // Resumes due sequences and makes due calls (frame step 7).
    void tick();

    size_t waitingSequences() const { return seqs_.liveCount(); }

    // SequenceHost
    void waitSeconds(uint32_t slot, double seconds) override;
    void waitFrame(uint32_t slot) override;
    void waitUntil(uint32_t slot, std::function<bool()> condition) override;

private:
    enum class State : uint8_t { Running, WaitTime, WaitFrame, WaitUntil };
    struct SeqSlot {
        std::coroutine_handle<Sequence::promise_type> handle;
        Script* owner = nullptr;
        const SequenceInfo* decl = nullptr;
        uint32_t ownerIndex = 0;  // position in the owner's list
        State state = State::Running;
        bool cancelled = false;
        uint64_t sinceFrame = 0;
        std::function<bool()> condition;
    };
    static constexpr int kNotQueued = -2, kInHeap = -1;  // else: the bucket it is in
    struct CallSlot {
        Script* target = nullptr;
        const MethodInfo* decl = nullptr;
        double period = -1;
        uint32_t ownerIndex = 0;
        int queue = kNotQueued;
    };
    enum class Kind : uint8_t { Sequence, Call, Bucket };
    struct Entry {
        double due;
        uint64_t seq;    // insertion order breaks ties
        uint64_t frame;  // made in this frame: waits for the next (0: never held)
        uint32_t slot;
        uint32_t gen;
        Kind kind;
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct Waiting {
        uint32_t slot, gen;  // the generation: a stopped sequence's reused slot is not resumed
    };
    // Repeating calls of one period due at one time, in the order they run.
    struct Bucket {
        double due = 0;
        double period = 0;
        std::vector<Waiting> calls;
        size_t stale = 0;
        bool running = false;
    };

    bool resume(uint32_t slot);
    void killSequence(uint32_t slot);
    void freeCall(uint32_t slot);
    void pushHeap(const Entry& e);
    Entry popHeap();
    void runCall(const Entry& e);
    void runBucket(const Entry& e);
    void joinBucket(uint32_t call, double due, double period);
    bool liveEntry(const Entry& e) const;
    void noteStale(int queue);
    void compactHeap();

    Engine& engine_;
    double now_ = 0;
    uint64_t frame_ = 0;
    uint64_t seqCounter_ = 0;
    SlotPool<SeqSlot> seqs_;
    SlotPool<CallSlot> calls_;
    std::vector<Entry> heap_;  // std::push_heap order with std::greater: earliest first
    size_t heapStale_ = 0;
    SlotPool<Bucket> buckets_;
    int lastBucket_ = -1;  // the bucket that calls moving on to its due time join
    std::vector<Waiting> frameWaiters_, untilWaiters_;
    std::vector<Entry> held_;  // scratch: entries made in this frame
};

}  // namespace tri
