#include "platform/engine/Scheduler.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Script.h"

namespace tri {

namespace {
// A wait whose due time is within this of the clock counts as due: game time is
// summed from float frame times, and 180 frames of 1/60 s must make 3 s.
constexpr double kEpsilon = 1e-6;
}  // namespace

Scheduler::Scheduler(StopReporter reporter) : report_(std::move(reporter)) {}

Scheduler::~Scheduler() {
    for (auto& s : seqs_)
        if (s.handle) s.handle.destroy();
}

void Scheduler::push(double due, uint32_t slot, uint32_t gen, bool isCall) {
    heap_.push(Entry{due, seqCounter_++, frame_, slot, gen, isCall});
}

// ---- sequences ----------------------------------------------------------------

void Scheduler::start(Script& owner, std::string_view name, Sequence seq) {
    auto h = seq.release();
    if (!h) return;
    uint32_t slot;
    if (!freeSeqs_.empty()) {
        slot = freeSeqs_.back();
        freeSeqs_.pop_back();
    } else {
        slot = static_cast<uint32_t>(seqs_.size());
        seqs_.emplace_back();
    }
    SeqSlot& s = seqs_[slot];
    s.handle = h;
    s.owner = &owner;
    s.name.assign(name);
    s.state = State::Running;
    s.cancelled = false;
    s.condition = nullptr;
    h.promise().host = this;
    h.promise().slot = slot;
    owner.schedule().sequences.push_back(slot);
    ++liveSequences_;
    resume(slot);
}

void Scheduler::resume(uint32_t slot) {
    seqs_[slot].state = State::Running;
    auto h = seqs_[slot].handle;
    h.resume();
    SeqSlot& s = seqs_[slot];  // seqs_ may have grown
    if (s.cancelled || h.done()) finish(slot);
}

void Scheduler::finish(uint32_t slot) {
    SeqSlot& s = seqs_[slot];
    auto h = s.handle;
    if (h && h.done() && h.promise().error && !s.cancelled) {
        std::string what = "unknown failure";
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        report_(*s.owner, ("sequence " + s.name).c_str(), what);
    }
    killSequence(slot);
}

void Scheduler::killSequence(uint32_t slot) {
    SeqSlot& s = seqs_[slot];
    if (s.state == State::Free) return;
    if (s.state == State::Running && !s.handle.done()) {
        s.cancelled = true;  // it is on the stack; resume() frees it when it suspends
        return;
    }
    auto& mine = s.owner->schedule().sequences;
    mine.erase(std::remove(mine.begin(), mine.end(), slot), mine.end());
    auto h = s.handle;
    s.handle = {};
    s.state = State::Free;
    s.condition = nullptr;
    s.owner = nullptr;
    ++s.gen;
    freeSeqs_.push_back(slot);
    --liveSequences_;
    if (h) h.destroy();
}

void Scheduler::stop(Script& owner, std::string_view name) {
    if (!owner.schedule_) return;
    const auto mine = owner.schedule_->sequences;
    for (uint32_t slot : mine)
        if (seqs_[slot].name == name) killSequence(slot);
}

void Scheduler::stopAll(Script& owner) {
    if (!owner.schedule_) return;
    const auto mine = owner.schedule_->sequences;
    for (uint32_t slot : mine) killSequence(slot);
}

int Scheduler::running(const Script& owner, std::string_view name) const {
    int n = 0;
    if (!owner.schedule_) return 0;
    for (uint32_t slot : owner.schedule_->sequences)
        if (seqs_[slot].name == name && !seqs_[slot].cancelled) ++n;
    return n;
}

void Scheduler::waitSeconds(uint32_t slot, double seconds) {
    SeqSlot& s = seqs_[slot];
    s.state = State::WaitTime;
    s.sinceFrame = frame_;
    push(now_ + std::max(0.0, seconds), slot, s.gen, false);
}

void Scheduler::waitFrame(uint32_t slot) {
    seqs_[slot].state = State::WaitFrame;
    seqs_[slot].sinceFrame = frame_;
    frameWaiters_.push_back(slot);
}

void Scheduler::waitUntil(uint32_t slot, std::function<bool()> condition) {
    seqs_[slot].state = State::WaitUntil;
    seqs_[slot].sinceFrame = frame_;
    seqs_[slot].condition = std::move(condition);
    untilWaiters_.push_back(slot);
}

// ---- repeating calls ------------------------------------------------------------

void Scheduler::invoke(Script& target, std::string_view method, double delay, double period) {
    uint32_t slot;
    if (!freeCalls_.empty()) {
        slot = freeCalls_.back();
        freeCalls_.pop_back();
    } else {
        slot = static_cast<uint32_t>(calls_.size());
        calls_.emplace_back();
    }
    CallSlot& c = calls_[slot];
    c.target = &target;
    c.method.assign(method);
    c.period = period;
    c.live = true;
    target.schedule().invokes.push_back(slot);
    push(now_ + std::max(0.0, delay), slot, c.gen, true);
}

void Scheduler::freeCall(uint32_t slot) {
    CallSlot& c = calls_[slot];
    if (!c.live) return;
    auto& mine = c.target->schedule().invokes;
    mine.erase(std::remove(mine.begin(), mine.end(), slot), mine.end());
    c.live = false;
    c.target = nullptr;
    ++c.gen;
    freeCalls_.push_back(slot);
}

void Scheduler::cancel(Script& target, std::string_view method) {
    if (!target.schedule_) return;
    const auto mine = target.schedule_->invokes;
    for (uint32_t slot : mine)
        if (calls_[slot].method == method) freeCall(slot);
}

void Scheduler::cancelAll(Script& target) {
    if (!target.schedule_) return;
    const auto mine = target.schedule_->invokes;
    for (uint32_t slot : mine) freeCall(slot);
}

bool Scheduler::isInvoking(const Script& target, std::string_view method) const {
    if (!target.schedule_) return false;
    for (uint32_t slot : target.schedule_->invokes)
        if (calls_[slot].method == method) return true;
    return false;
}

void Scheduler::runCall(uint32_t slot) {
    CallSlot& c = calls_[slot];
    Script& target = *c.target;
    const std::string method = c.method;
    const bool repeat = c.period >= 0 && c.period > 0;
    if (repeat)
        push(now_ + c.period, slot, c.gen, true);
    // A call that falls due while its script is disabled or its object inactive
    // is held: skipped, keeping its schedule.
    const bool held = !target.isActiveAndEnabled();
    if (!repeat) freeCall(slot);
    if (held) return;
    if (const MethodInfo* m = target.type().method(method)) {
        try {
            m->call(target);
        } catch (const std::exception& e) {
            report_(target, ("call " + method).c_str(), e.what());
        }
    } else {
        report_(target, ("call " + method).c_str(), "no method of that name");
    }
}

// ---- the frame step ---------------------------------------------------------------

void Scheduler::tick() {
    // Time waits and calls, in due order. Entries made in this frame wait for the next.
    std::vector<Entry> later;
    while (!heap_.empty() && heap_.top().due <= now_ + kEpsilon) {
        Entry e = heap_.top();
        heap_.pop();
        if (e.isCall) {
            if (e.slot >= calls_.size() || calls_[e.slot].gen != e.gen || !calls_[e.slot].live) continue;
            if (e.frame >= frame_) {
                later.push_back(e);
                continue;
            }
            runCall(e.slot);
        } else {
            if (seqs_[e.slot].gen != e.gen || seqs_[e.slot].state != State::WaitTime) continue;
            if (seqs_[e.slot].sinceFrame >= frame_) {
                later.push_back(e);
                continue;
            }
            resume(e.slot);
        }
    }
    for (auto& e : later) heap_.push(e);

    if (!frameWaiters_.empty()) {
        std::vector<uint32_t> waiting;
        waiting.swap(frameWaiters_);
        for (uint32_t slot : waiting) {
            if (seqs_[slot].state != State::WaitFrame) continue;
            if (seqs_[slot].sinceFrame >= frame_)
                frameWaiters_.push_back(slot);
            else
                resume(slot);
        }
    }
    if (!untilWaiters_.empty()) {
        std::vector<uint32_t> waiting;
        waiting.swap(untilWaiters_);
        for (uint32_t slot : waiting) {
            SeqSlot& s = seqs_[slot];
            if (s.state != State::WaitUntil) continue;
            bool ready = false;
            if (s.sinceFrame < frame_) {
                try {
                    ready = s.condition();
                } catch (const std::exception& e) {
                    report_(*s.owner, ("sequence " + s.name).c_str(), e.what());
                    killSequence(slot);
                    continue;
                }
            }
            if (ready) {
                seqs_[slot].condition = nullptr;
                resume(slot);
            } else {
                untilWaiters_.push_back(slot);
            }
        }
    }
}

}  // namespace tri
