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

bool Scheduler::liveEntry(const Entry& e) const {
    switch (e.kind) {
        case Kind::Call: return calls_.isLive(e.slot, e.gen);
        case Kind::Bucket: return buckets_.isLive(e.slot, e.gen);
        case Kind::Sequence: break;
    }
    return seqs_.isLive(e.slot, e.gen) && seqs_[e.slot].state == State::WaitTime;
}

// ---- stale entries ----------------------------------------------------------------

void Scheduler::noteStale(int queue) {
    if (queue == kInHeap) {
        ++heapStale_;
        if (heapStale_ >= kCompactMin && heapStale_ * 2 > heap_.size()) compactHeap();
        return;
    }
    if (queue < 0) return;
    const auto id = static_cast<uint32_t>(queue);
    Bucket& b = buckets_[id];
    ++b.stale;
    if (b.running) return;  // its run drops the stale calls as it goes
    if (b.stale == b.calls.size()) {
        // Nothing left to call: the bucket goes now, not when it next falls due
        // (which may be never), and its heap entry turns stale.
        buckets_.release(id);
        if (lastBucket_ == queue) lastBucket_ = -1;
        noteStale(kInHeap);
    } else if (b.stale >= kCompactMin && b.stale * 2 > b.calls.size()) {
        std::erase_if(b.calls, [this](const Waiting& w) { return !calls_.isLive(w.slot, w.gen); });
        b.stale = 0;
    }
}

void Scheduler::compactHeap() {
    std::erase_if(heap_, [this](const Entry& e) { return !liveEntry(e); });
    std::make_heap(heap_.begin(), heap_.end(), std::greater<Entry>());
    heapStale_ = 0;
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
    pushHeap(Entry{now_ + std::max(0.0, seconds), seqCounter_++, frame_, slot, seqs_.gen(slot), Kind::Sequence});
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
    pushHeap(Entry{now_ + std::max(0.0, delay), seqCounter_++, frame_, slot, calls_.gen(slot), Kind::Call});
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

// A call that ran at `due - period` moves on to `due`: it joins the bucket that
// the calls run just before it moved on to, or starts one.
void Scheduler::joinBucket(uint32_t call, double due, double period) {
    if (lastBucket_ >= 0) {
        Bucket& b = buckets_[static_cast<uint32_t>(lastBucket_)];
        if (b.due == due && b.period == period) {
            b.calls.push_back({call, calls_.gen(call)});
            calls_[call].queue = lastBucket_;
            return;
        }
    }
    const uint32_t id = buckets_.acquire();
    Bucket& b = buckets_[id];
    b.due = due;
    b.period = period;
    b.calls.push_back({call, calls_.gen(call)});
    lastBucket_ = static_cast<int>(id);
    calls_[call].queue = lastBucket_;
    pushHeap(Entry{due, seqCounter_++, 0, id, buckets_.gen(id), Kind::Bucket});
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
    // (not live) is held: skipped, keeping its beat.
    if (target.live_) engine_.guard(target, decl.site.c_str(), [&] { decl.call(target); });
    // The call may have cancelled itself (or its object may be gone).
    if (repeat && calls_.isLive(e.slot, e.gen) && calls_[e.slot].queue == kNotQueued)
        joinBucket(e.slot, e.due + period, period);
}

// Runs the bucket's calls in order, dropping the cancelled ones, and moves it
// on by its period. Calls may cancel any call, this bucket's included.
void Scheduler::runBucket(const Entry& e) {
    const uint32_t id = e.slot;
    const int self = static_cast<int>(id);
    size_t staleBefore = 0;
    {
        Bucket& b = buckets_[id];
        b.running = true;
        b.due = e.due + b.period;  // where its calls move on to
        staleBefore = b.stale;
    }
    lastBucket_ = self;
    // Nothing adds buckets or calls to one during a run (calls join buckets only
    // from first calls, which the run makes none of), so its list stays put.
    std::vector<Waiting>& list = buckets_[id].calls;
    const size_t n = list.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        const Waiting w = list[i];
        if (!calls_.isLive(w.slot, w.gen)) continue;
        list[kept++] = w;
        CallSlot& c = calls_[w.slot];
        Script& target = *c.target;
        if (target.live_) engine_.guard(target, c.decl->site.c_str(), [&] { c.decl->call(target); });
    }
    Bucket& b = buckets_[id];
    // The calls dropped on the way, then those cancelled during the run after
    // they were kept (only then is the list walked a second time).
    const bool cancelledDuringRun = b.stale > staleBefore;
    b.calls.erase(b.calls.begin() + static_cast<std::ptrdiff_t>(kept), b.calls.begin() + static_cast<std::ptrdiff_t>(n));
    if (cancelledDuringRun) std::erase_if(b.calls, [this](const Waiting& w) { return !calls_.isLive(w.slot, w.gen); });
    b.stale = 0;
    b.running = false;
    if (b.calls.empty()) {
        buckets_.release(id);
        if (lastBucket_ == self) lastBucket_ = -1;
        return;
    }
    pushHeap(Entry{b.due, seqCounter_++, 0, id, e.gen, Kind::Bucket});
}

// ---- the frame step ---------------------------------------------------------------

void Scheduler::tick() {
    // Time waits and calls, in due order, until the earliest is in the future.
    // Entries made in this frame wait for the next; a call's next due time is
    // not "made" in this sense: if it falls within the frame, it runs too.
    held_.clear();
    while (!heap_.empty() && heap_.front().due <= now_ + kEpsilon) {
        const Entry e = popHeap();
        if (!liveEntry(e)) {
            if (heapStale_) --heapStale_;
            continue;
        }
        if (e.frame != 0 && e.frame >= frame_) {
            held_.push_back(e);
            continue;
        }
        switch (e.kind) {
            case Kind::Sequence: resume(e.slot); break;
            case Kind::Call: runCall(e); break;
            case Kind::Bucket: runBucket(e); break;
        }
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
