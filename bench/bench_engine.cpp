// Engine core costs: update dispatch, repeating calls, waiting sequences,
// start/stop by name, and the memory that stopped waits leave behind.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstddef>

#include "platform/engine/Engine.h"

using namespace tri;

namespace {
// The trivial amount of work every benchmarked update or call does.
struct Work {
    static inline volatile int sink = 0;
    static void run(int& x) {
        x = x * 1664525 + 1013904223;
        sink = x;
    }
};

class Spinner : public Script {
    TRI_TYPE(Spinner)
public:
    int state = 1;
    void update() override { Work::run(state); }
};
TRI_REGISTER(Spinner)

class Caller : public Script {
    TRI_TYPE(Caller)
public:
    int state = 1;
    void Tick() { Work::run(state); }
    static void describe(Describe<Caller>& d) { d.method("Tick", &Caller::Tick); }
};
TRI_REGISTER(Caller)

class Waiter : public Script {
    TRI_TYPE(Waiter)
public:
    Sequence Long() { co_await wait(1e9); }
    static void describe(Describe<Waiter>& d) { d.sequence("Long", &Waiter::Long); }
};
TRI_REGISTER(Waiter)

// A frame time that float and double both hold exactly, so a period of one
// frame stays one frame for any number of frames.
constexpr double kFrame = 1.0 / 64.0;

using Clock = std::chrono::steady_clock;
template <class F>
double timeNs(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

}  // namespace

// The baseline is a real virtual call, as the engine makes one: this file is
// built without devirtualisation, or the compiler would inline the single
// override into the loop and compare the engine against no call at all.
struct Plain {
    virtual ~Plain() = default;
    virtual void update() = 0;
};
struct PlainSpinner : Plain {
    int state = 1;
    void update() override { Work::run(state); }
};
// The same call on objects laid out as the engine's script: a header as large
// as the script base, then the state, so that an update reads the same bytes
// at the same places; allocated from the same pools. Only the dispatch differs.
struct SizedSpinner : Plain {
    unsigned char header[sizeof(Script) - sizeof(Plain)] = {};
    int state = 1;
    void update() override { Work::run(state); }
    static void* operator new(std::size_t size) { return Component::operator new(size); }
    static void operator delete(void* p, std::size_t size) noexcept { Component::operator delete(p, size); }
};
static_assert(sizeof(SizedSpinner) == sizeof(Spinner));

namespace {

// Scripts in update order live far apart in memory in a real scene; the
// baseline gets the same: each object allocated on its own.
void BM_VirtualCallBaseline(benchmark::State& st) {
    std::vector<std::unique_ptr<Plain>> v;
    for (int i = 0; i < st.range(0); ++i) v.push_back(std::make_unique<PlainSpinner>());
    for (auto _ : st)
        for (auto& p : v) p->update();
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_VirtualCallBaseline)->Arg(10000);

// One frame through the engine's loop with N enabled scripts. The frame time
// is below one physics step so only update/lateUpdate dispatch is measured.
void BM_UpdateDispatch(benchmark::State& st) {
    Engine e;
    for (int i = 0; i < st.range(0); ++i) e.createObject("S").addComponent<Spinner>();
    e.runFrame(0.001);  // starts
    for (auto _ : st) {
        e.runFrame(0.0);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_UpdateDispatch)->Arg(0)->Arg(10000);

// The engine's update dispatch and the plain virtual calls, timed in turn in
// every iteration so that the machine's noise hits both alike. Each side runs
// once untimed first, so that neither pays for the other having filled the
// caches (as the two measured apart would not). Counters: "engine" and
// "baseline", nanoseconds per frame of N scripts.
void BM_DispatchVsVirtual(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Engine e;
    for (int i = 0; i < n; ++i) e.createObject("S").addComponent<Spinner>();
    e.runFrame(0.001);
    std::vector<std::unique_ptr<Plain>> v;
    for (int i = 0; i < n; ++i) v.push_back(std::make_unique<SizedSpinner>());
    double engineNs = 0, baselineNs = 0;
    auto baseline = [&] {
        for (auto& p : v) p->update();
    };
    for (auto _ : st) {
        e.runFrame(0.0);
        engineNs += timeNs([&] { e.runFrame(0.0); });
        baseline();
        baselineNs += timeNs(baseline);
    }
    st.counters["engine"] = benchmark::Counter(engineNs, benchmark::Counter::kAvgIterations);
    st.counters["baseline"] = benchmark::Counter(baselineNs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DispatchVsVirtual)->Arg(10000);

// N repeating calls due in every frame, against a frame that dispatches N
// updates, interleaved; both frames are of the same length, so they make the
// same physics steps. Counters: "calls" and "updates", ns per frame.
void BM_RepeatingCalls(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Engine calls;
    for (int i = 0; i < n; ++i) calls.createObject("C").addComponent<Caller>().invokeRepeating(&Caller::Tick, kFrame, kFrame);
    calls.runFrame(kFrame);
    Engine updates;
    for (int i = 0; i < n; ++i) updates.createObject("S").addComponent<Spinner>();
    updates.runFrame(0.001);
    double callsNs = 0, updatesNs = 0;
    for (auto _ : st) {
        callsNs += timeNs([&] { calls.runFrame(kFrame); });
        updatesNs += timeNs([&] { updates.runFrame(kFrame); });
    }
    st.counters["calls"] = benchmark::Counter(callsNs, benchmark::Counter::kAvgIterations);
    st.counters["updates"] = benchmark::Counter(updatesNs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RepeatingCalls)->Arg(10000);

// A frame with N sequences waiting and none due, against the same frame with none.
void BM_WaitingSequences(benchmark::State& st) {
    Engine e;
    auto& w = e.createObject("W").addComponent<Waiter>();
    for (int i = 0; i < st.range(0); ++i) w.startSequence(&Waiter::Long);
    e.runFrame(0.001);
    for (auto _ : st) e.runFrame(0.001);
}
BENCHMARK(BM_WaitingSequences)->Arg(0)->Arg(100000);

// The same two frames, interleaved in batches so that the machine's noise hits
// both. Counters: "waiting" and "none", ns per frame.
void BM_WaitingVsNone(benchmark::State& st) {
    constexpr int kBatch = 64;
    Engine none;
    none.createObject("W").addComponent<Waiter>();
    none.runFrame(0.001);
    Engine waiting;
    auto& w = waiting.createObject("W").addComponent<Waiter>();
    for (int i = 0; i < st.range(0); ++i) w.startSequence(&Waiter::Long);
    waiting.runFrame(0.001);
    double waitingNs = 0, noneNs = 0;
    for (auto _ : st) {
        waitingNs += timeNs([&] {
            for (int i = 0; i < kBatch; ++i) waiting.runFrame(0.001);
        });
        noneNs += timeNs([&] {
            for (int i = 0; i < kBatch; ++i) none.runFrame(0.001);
        });
    }
    st.counters["waiting"] = benchmark::Counter(waitingNs / kBatch, benchmark::Counter::kAvgIterations);
    st.counters["none"] = benchmark::Counter(noneNs / kBatch, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WaitingVsNone)->Arg(100000);

// Start a sequence by name and stop every instance of that name.
void BM_StartStopByName(benchmark::State& st) {
    Engine e;
    auto& w = e.createObject("W").addComponent<Waiter>();
    for (auto _ : st) {
        w.startSequence(&Waiter::Long);
        w.stopSequence(&Waiter::Long);
    }
}
BENCHMARK(BM_StartStopByName);

// Start N sequences of one name on one script, then stop them all by that
// name: the cost per sequence should not grow with N.
void BM_StopAllByName(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Engine e;
    auto& w = e.createObject("W").addComponent<Waiter>();
    for (auto _ : st) {
        for (int i = 0; i < n; ++i) w.startSequence(&Waiter::Long);
        w.stopSequence(&Waiter::Long);
    }
    st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_StopAllByName)->Arg(100)->Arg(10000);

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A million start/stop pairs of a long wait and a million invoke/cancel pairs:
// what is stopped or cancelled must leave nothing behind. Counters: the
// process's heap in use after the first 1,000 pairs and its peak over all.
void BM_StartStopMemory(benchmark::State& st) {
    constexpr int kPairs = 1'000'000;
    constexpr int kFirst = 1'000;
    for (auto _ : st) {
        Engine e;
        auto& w = e.createObject("W").addComponent<Waiter>();
        auto& c = e.createObject("C").addComponent<Caller>();
        size_t first = 0, peak = 0;
        for (int i = 1; i <= kPairs; ++i) {
            w.startSequence(&Waiter::Long);
            w.stopSequence(&Waiter::Long);
            c.invokeRepeating(&Caller::Tick, 1e9, 1e9);
            c.cancelInvoke(&Caller::Tick);
            if (i % 64 == 0) e.runFrame(kFrame);
            if (i % kFirst == 0) {
                const size_t now = heapInUse();
                if (i == kFirst) first = now;
                peak = std::max(peak, now);
            }
        }
        st.counters["first1000_bytes"] = static_cast<double>(first);
        st.counters["peak_bytes"] = static_cast<double>(peak);
    }
}
BENCHMARK(BM_StartStopMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
