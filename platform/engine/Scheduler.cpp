#include "platform/engine/Scheduler.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Script.h"

namespace tri {

namespace {
// A wait whose due time is within this of the clock counts as due: game time is
// summed from float frame times, and 180 frames of 1/60 s must make 3 s.
constexpr double kEpsilon = 1e-6;
// Queues are compacted once they hold at least this many stale entries and
// those are more than half of all: amortised, each stale entry is copied once.
constexpr size_t kCompactMin = 64;

// Removes `slot` from an owner's list in O(1), fixing the position of the slot
// that moves into its place.
template <class Pool>
void leaveOwnerList(std::vector<uint32_t>& mine, Pool& pool, uint32_t slot) {
    const uint32_t i = pool[slot].ownerIndex;
    const uint32_t last = mine.back();
    mine[i] = last;
    pool[last].ownerIndex = i;
    mine.pop_back();
}
}  // namespace

Scheduler::Scheduler(Engine& engine) : engine_(engine) {}

Scheduler::~Scheduler() {
    seqs_.forEachLive([](SeqSlot& s) {
        if (s.handle) s.handle.destroy();
    });
}

void Scheduler::pushHeap(const Entry& e) {
    heap_.push_back(e);
    std::push_heap(heap_.begin(), heap_.end(), std::greater<Entry>());
}

Scheduler::Entry Scheduler::popHeap() {
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<Entry>());
    Entry e = heap_.back();
    heap_.pop_back();
    return e;
}

size_t Scheduler::queuedEntries() const {
    size_t n = heap_.size();
    for (auto& l : lanes_) n += l.entries.size();
    return n;
}

bool Scheduler::liveEntry(const Entry& e) const {
    if (e.isCall) return calls_.isLive(e.slot, e.gen);
    return seqs_.isLive(e.slot, e.gen) && seqs_[e.slot].state == State::WaitTime;
}

// ---- stale entries ----------------------------------------------------------------

void Scheduler::noteStale(int queue) {
    if (queue == kInHeap) {
        ++heapStale_;
        if (heapStale_ >= kCompactMin && heapStale_ * 2 > heap_.size()) compactHeap();
    } else if (queue >= 0) {
        Lane& lane = lanes_[static_cast<size_t>(queue)];
        ++lane.stale;
        if (lane.stale >= kCompactMin && lane.stale * 2 > lane.entries.size()) compactLane(lane);
    }
}

void Scheduler::compactHeap() {
    std::erase_if(heap_, [this](const Entry& e) { return !liveEntry(e); });
    std::make_heap(heap_.begin(), heap_.end(), std::greater<Entry>());
    heapStale_ = 0;
}

void Scheduler::compactLane(Lane& lane) {
    std::erase_if(lane.entries, [this](const Entry& e) { return !liveEntry(e); });  // keeps due order
    lane.stale = 0;
    lane.entries.shrink_to_fit();
}

// ---- sequences ----------------------------------------------------------------

void Scheduler::start(Script& owner, const SequenceInfo& decl, Sequence seq) {
    auto h = seq.release();
    if (!h) return;
    const uint32_t slot = seqs_.acquire();
    SeqSlot& s = seqs_[slot];
    s.handle = h;
    s.owner = &owner;
    s.decl = &decl;
    auto& mine = owner.schedule().sequences;
    s.ownerIndex = static_cast<uint32_t>(mine.size());
    mine.push_back(slot);
    h.promise().host = this;
    h.promise().slot = slot;
    resume(slot);
}

// Runs the sequence's next step inside the engine's failure boundary; a step
// that stops ends its sequence. Returns false when the sequence ended.
bool Scheduler::resume(uint32_t slot) {
    SeqSlot& s = seqs_[slot];
    s.state = State::Running;
    const auto h = s.handle;
    Script& owner = *s.owner;
    const char* site = s.decl->site.c_str();
    const bool ok = engine_.guard(owner, site, [h] {
        h.resume();
        if (h.promise().error) std::rethrow_exception(h.promise().error);
    });
    if (ok && !seqs_[slot].cancelled && !h.done()) return true;
    // It finished, stopped, or was stopped during the step (and so has already
    // left its owner's list).
    SeqSlot& after = seqs_[slot];
    if (!after.cancelled) leaveOwnerList(after.owner->schedule().sequences, seqs_, slot);
    seqs_.release(slot);
    h.destroy();
    return false;
}

void Scheduler::killSequence(uint32_t slot) {
    SeqSlot& s = seqs_[slot];
    if (s.cancelled) return;
    leaveOwnerList(s.owner->schedule().sequences, seqs_, slot);
    if (s.state == State::Running) {
        s.cancelled = true;  // it is on the stack; resume() frees it when the step returns
        return;
    }
    const bool queued = s.state == State::WaitTime;
    const auto h = s.handle;
    seqs_.release(slot);
    if (queued) noteStale(kInHeap);
    h.destroy();  // last: the frame's destructors may stop other sequences
}

void Scheduler::stop(Script& owner, const SequenceInfo& decl) {
    if (!owner.schedule_) return;
    const auto mine = owner.schedule_->sequences;  // killing reorders the list
    for (uint32_t slot : mine)
        if (seqs_.isLive(slot) && seqs_[slot].decl == &decl && seqs_[slot].owner == &owner) killSequence(slot);
}

void Scheduler::stopAll(Script& owner) {
    if (!owner.schedule_) return;
    const auto mine = owner.schedule_->sequences;
    for (uint32_t slot : mine)
        if (seqs_.isLive(slot) && seqs_[slot].owner == &owner) killSequence(slot);
}

int Scheduler::running(const Script& owner, const SequenceInfo& decl) const {
    if (!owner.schedule_) return 0;
    int n = 0;
    for (uint32_t slot : owner.schedule_->sequences) n += seqs_[slot].decl == &decl;
    return n;
}

void Scheduler::waitSeconds(uint32_t slot, double seconds) {
    SeqSlot& s = seqs_[slot];
    s.state = State::WaitTime;
    s.sinceFrame = frame_;
    pushHeap(Entry{now_ + std::max(0.0, seconds), seqCounter_++, frame_, slot, seqs_.gen(slot), false});
}

void Scheduler::waitFrame(uint32_t slot) {
    seqs_[slot].state = State::WaitFrame;
    seqs_[slot].sinceFrame = frame_;
    frameWaiters_.push_back({slot, seqs_.gen(slot)});
}

void Scheduler::waitUntil(uint32_t slot, std::function<bool()> condition) {
    seqs_[slot].state = State::WaitUntil;
    seqs_[slot].sinceFrame = frame_;
    seqs_[slot].condition = std::move(condition);
    untilWaiters_.push_back({slot, seqs_.gen(slot)});
}

// ---- repeating calls ------------------------------------------------------------

void Scheduler::invoke(Script& target, const MethodInfo& decl, double delay, double period) {
    const uint32_t slot = calls_.acquire();
    CallSlot& c = calls_[slot];
    c.target = &target;
    c.decl = &decl;
    c.period = period;
    auto& mine = target.schedule().invokes;
    c.ownerIndex = static_cast<uint32_t>(mine.size());
    mine.push_back(slot);
    c.queue = kInHeap;
    pushHeap(Entry{now_ + std::max(0.0, delay), seqCounter_++, frame_, slot, calls_.gen(slot), true});
}

void Scheduler::freeCall(uint32_t slot) {
    CallSlot& c = calls_[slot];
    leaveOwnerList(c.target->schedule().invokes, calls_, slot);
    const int queue = c.queue;
    calls_.release(slot);
    noteStale(queue);
}

void Scheduler::cancel(Script& target, const MethodInfo& decl) {
    if (!target.schedule_) return;
    const auto mine = target.schedule_->invokes;
    for (uint32_t slot : mine)
        if (calls_.isLive(slot) && calls_[slot].decl == &decl && calls_[slot].target == &target) freeCall(slot);
}

void Scheduler::cancelAll(Script& target) {
    if (!target.schedule_) return;
    const auto mine = target.schedule_->invokes;
    for (uint32_t slot : mine)
        if (calls_.isLive(slot) && calls_[slot].target == &target) freeCall(slot);
}

bool Scheduler::isInvoking(const Script& target, const MethodInfo& decl) const {
    if (!target.schedule_) return false;
    for (uint32_t slot : target.schedule_->invokes)
        if (calls_[slot].decl == &decl) return true;
    return false;
}

void Scheduler::pushLane(double period, const Entry& e) {
    int index = -1;
    for (size_t i = 0; i < lanes_.size() && index < 0; ++i)
        if (lanes_[i].period == period) index = static_cast<int>(i);
    // An empty lane is referenced by no call: reuse it for a new period.
    for (size_t i = 0; i < lanes_.size() && index < 0; ++i)
        if (lanes_[i].entries.empty()) {
            lanes_[i].period = period;
            lanes_[i].stale = 0;
            index = static_cast<int>(i);
        }
    if (index < 0) {
        index = static_cast<int>(lanes_.size());
        lanes_.push_back(Lane{period, {}, 0});
    }
    auto& q = lanes_[static_cast<size_t>(index)].entries;
    // Calls run in due order, so their next due times arrive in order; only
    // a call held back to the next frame can arrive a little early.
    if (q.empty() || !(e < q.back()))
        q.push_back(e);
    else
        q.insert(std::upper_bound(q.begin(), q.end(), e), e);
    calls_[e.slot].queue = index;
}

void Scheduler::runCall(const Entry& e) {
    CallSlot& c = calls_[e.slot];
    c.queue = kNotQueued;
    Script& target = *c.target;
    const MethodInfo& decl = *c.decl;
    const double period = c.period;
    const bool repeat = period > 0;
    if (!repeat) freeCall(e.slot);
    // A call that falls due while its script is disabled or its object inactive
    // is held: skipped, keeping its beat.
    if (target.isActiveAndEnabled()) engine_.guard(target, decl.site.c_str(), [&] { decl.call(target); });
    // The call may have cancelled itself (or its object may be gone).
    if (repeat && calls_.isLive(e.slot, e.gen) && calls_[e.slot].queue == kNotQueued)
        pushLane(period, Entry{e.due + period, seqCounter_++, 0, e.slot, e.gen, true});
}

// ---- the frame step ---------------------------------------------------------------

void Scheduler::tick() {
    // Time waits and calls, in due order, until the earliest is in the future.
    // Entries made in this frame wait for the next; a call's next due time is
    // not "made" in this sense: if it falls within the frame, it runs too.
    held_.clear();
    for (;;) {
        const Entry* next = heap_.empty() ? nullptr : &heap_.front();
        int from = kInHeap;
        for (size_t i = 0; i < lanes_.size(); ++i) {
            const auto& q = lanes_[i].entries;
            if (!q.empty() && (!next || q.front() < *next)) {
                next = &q.front();
                from = static_cast<int>(i);
            }
        }
        if (!next || next->due > now_ + kEpsilon) break;
        const Entry e = *next;
        if (from == kInHeap) {
            popHeap();
        } else {
            lanes_[static_cast<size_t>(from)].entries.pop_front();
        }
        if (!liveEntry(e)) {
            size_t& stale = from == kInHeap ? heapStale_ : lanes_[static_cast<size_t>(from)].stale;
            if (stale) --stale;
            continue;
        }
        if (e.frame != 0 && e.frame >= frame_) {
            held_.push_back(e);
            continue;
        }
        if (e.isCall)
            runCall(e);
        else
            resume(e.slot);
    }
    for (const Entry& e : held_) pushHeap(e);
    held_.clear();

    if (!frameWaiters_.empty()) {
        std::vector<Waiting> waiting;
        waiting.swap(frameWaiters_);
        for (const Waiting& w : waiting) {
            if (!seqs_.isLive(w.slot, w.gen) || seqs_[w.slot].state != State::WaitFrame) continue;
            if (seqs_[w.slot].sinceFrame >= frame_)
                frameWaiters_.push_back(w);
            else
                resume(w.slot);
        }
    }
    if (!untilWaiters_.empty()) {
        std::vector<Waiting> waiting;
        waiting.swap(untilWaiters_);
        for (const Waiting& w : waiting) {
            if (!seqs_.isLive(w.slot, w.gen) || seqs_[w.slot].state != State::WaitUntil) continue;
            if (seqs_[w.slot].sinceFrame >= frame_) {
                untilWaiters_.push_back(w);
                continue;
            }
            // The condition may start sequences (and so move the slots): call it
            // from here, not from inside the slot.
            auto condition = std::move(seqs_[w.slot].condition);
            bool ready = false;
            Script& owner = *seqs_[w.slot].owner;
            if (!engine_.guard(owner, seqs_[w.slot].decl->site.c_str(), [&] { ready = condition(); })) {
                if (seqs_.isLive(w.slot, w.gen)) killSequence(w.slot);
                continue;
            }
            if (!seqs_.isLive(w.slot, w.gen) || seqs_[w.slot].state != State::WaitUntil) continue;  // stopped meanwhile
            if (ready) {
                resume(w.slot);
            } else {
                seqs_[w.slot].condition = std::move(condition);
                untilWaiters_.push_back(w);
            }
        }
    }
}

}  // namespace tri
