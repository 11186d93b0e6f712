// Engine core costs: update dispatch, waiting sequences, start/stop by name.
#include <benchmark/benchmark.h>

#include "platform/engine/Engine.h"

using namespace tri;

namespace {
// The trivial amount of work every benchmarked update does.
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

Sequence longWait() { co_await wait(1e9); }

class Waiter : public Script {
    TRI_TYPE(Waiter)
};
TRI_REGISTER(Waiter)

// A frame with N sequences waiting and none due, against the same frame with none.
void BM_WaitingSequences(benchmark::State& st) {
    Engine e;
    auto& w = e.createObject("W").addComponent<Waiter>();
    for (int i = 0; i < st.range(0); ++i) w.startSequence("Long", longWait());
    e.runFrame(0.001);
    for (auto _ : st) e.runFrame(0.001);
}
BENCHMARK(BM_WaitingSequences)->Arg(0)->Arg(100000);

// Start a sequence by name and stop every instance of that name.
void BM_StartStopByName(benchmark::State& st) {
    Engine e;
    auto& w = e.createObject("W").addComponent<Waiter>();
    for (auto _ : st) {
        w.startSequence("Long", longWait());
        w.stopSequence("Long");
    }
}
BENCHMARK(BM_StartStopByName);
}  // namespace

BENCHMARK_MAIN();
