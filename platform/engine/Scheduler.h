#pragma once
// Runs timed sequences and repeating calls. Everything waiting on game time sits
// in one min-heap keyed by (due time, insertion order), so a frame in which
// nothing is due costs one comparison, however many sequences wait.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Sequence.h"

namespace tri {

class Script;

class Scheduler final : public SequenceHost {
public:
    // Reports a sequence step or repeating call stopped by the failure model.
    using StopReporter = std::function<void(Script&, const char* where, std::string_view what)>;
    explicit Scheduler(StopReporter reporter);
    ~Scheduler() override;

    // The game-time clock and frame number, advanced by the engine.
    void setClock(double now, uint64_t frame) {
        now_ = now;
        frame_ = frame;
    }

    void start(Script& owner, std::string_view name, Sequence seq);
    void stop(Script& owner, std::string_view name);
    void stopAll(Script& owner);
    int running(const Script& owner, std::string_view name) const;

    // period < 0: call once.
    void invoke(Script& target, std::string_view method, double delay, double period);
    void cancel(Script& target, std::string_view method);
    void cancelAll(Script& target);
    bool isInvoking(const Script& target, std::string_view method) const;

    // Resumes due sequences and makes due calls (frame step 7).
    void tick();

    size_t waitingSequences() const { return liveSequences_; }

    // SequenceHost
    void waitSeconds(uint32_t slot, double seconds) override;
    void waitFrame(uint32_t slot) override;
    void waitUntil(uint32_t slot, std::function<bool()> condition) override;

private:
    enum class State : uint8_t { Free, Running, WaitTime, WaitFrame, WaitUntil };
    struct SeqSlot {
        std::coroutine_handle<Sequence::promise_type> handle;
        Script* owner = nullptr;
        std::string name;
        uint32_t gen = 0;
        State state = State::Free;
        bool cancelled = false;
        uint64_t sinceFrame = 0;
        std::function<bool()> condition;
    };
    struct CallSlot {
        Script* target = nullptr;
        std::string method;
        double period = -1;
        uint32_t gen = 0;
        bool live = false;
    };
    struct Entry {
        double due;
        uint64_t seq;  // insertion order breaks ties
        uint64_t frame;
        uint32_t slot;
        uint32_t gen;
        bool isCall;
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };

    void resume(uint32_t slot);
    void finish(uint32_t slot);
    void killSequence(uint32_t slot);
    void freeCall(uint32_t slot);
    void push(double due, uint32_t slot, uint32_t gen, bool isCall);
    void runCall(uint32_t slot);

    StopReporter report_;
    double now_ = 0;
    uint64_t frame_ = 0;
    uint64_t seqCounter_ = 0;
    std::vector<SeqSlot> seqs_;
    std::vector<uint32_t> freeSeqs_;
    std::vector<CallSlot> calls_;
    std::vector<uint32_t> freeCalls_;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap_;
    std::vector<uint32_t> frameWaiters_, untilWaiters_;
    size_t liveSequences_ = 0;
};

}  // namespace tri
