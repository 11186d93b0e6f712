// Scene loading and the object tree: a synchronous load with and without
// references by path, of prefab instances, the longest frame of an asynchronous load, delayed
// destruction, spawning among many roots.
//
// Every goal compares two measurements; the benchmarks of one group all run
// every member of the group in turn in each iteration (manual time, each
// reporting only its own), so the machine's noise hits both sides of a ratio.
#include "BenchClock.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneBuilder.h"

using namespace tri;
namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::secondsSince;
using bench::threadSeconds;
// The wall-clock longest frames of the asynchronous loads, summed, for the
// benchmark's "wall_ms" counter.
double asyncWallWorstSum = 0;
// TRIFORM_BENCH_TRACE set: every frame of an asynchronous load is printed.
const bool kTrace = std::getenv("TRIFORM_BENCH_TRACE") != nullptr;
int asyncLoads = 0;

// The script every benchmark object carries: a number and a reference.
class SceneMarker : public Script {
    TRI_TYPE(SceneMarker)
public:
    int value = 0;
    Ref<GameObject> target;
    static void describe(Describe<SceneMarker>& d) {
        d.field("value", &SceneMarker::value);
        d.field("target", &SceneMarker::target);
    }
};
TRI_REGISTER(SceneMarker)

// Objects in groups of kGroup children under one root each, so paths have two
// parts as in real scenes ("Canvas/PausePanel"); every object has a box
// collider and the marker script, and with refs the marker names another
// object by path.
constexpr int kGroup = 10;
std::string objectPath(int i) { return "G" + std::to_string(i / kGroup) + "/O" + std::to_string(i); }

std::string sceneText(int n, bool refs) {
    std::string s = R"({"objects": [)";
    for (int g = 0; g * kGroup < n; ++g) {
        s += (g ? "," : "") + std::string(R"({"name": "G)") + std::to_string(g) + R"(", "children": [)";
        for (int i = g * kGroup; i < std::min(n, (g + 1) * kGroup); ++i) {
            s += (i > g * kGroup ? "," : "") + std::string(R"({"name": "O)") + std::to_string(i) +
                 R"(", "position": [)" + std::to_string(i % 97) + ", 0, " + std::to_string(i / 97) +
                 R"(], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "SceneMarker", "value": )" +
                 std::to_string(i);
            if (refs) s += R"(, "target": ")" + objectPath((i * 7919 + 13) % n) + "\"";
            s += "}]}";
        }
        s += "]}";
    }
    return s + "]}";
}

// The same scene as sceneText(n, false), each group an instance of one prefab
// file of kGroup objects at its own position, one field overridden per
// instance: the cost of instancing against building the objects as written.
std::string prefabText() {
    std::string s = R"({"objects": [{"name": "G", "children": [)";
    for (int i = 0; i < kGroup; ++i)
        s += (i ? "," : "") + std::string(R"({"name": "O)") + std::to_string(i) + R"(", "position": [)" + std::to_string(i) +
             R"(, 0, 0], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "SceneMarker", "value": )" +
             std::to_string(i) + "}]}";
    return s + "]}]}";
}
std::string prefabSceneText(int n) {
    std::string s = R"({"objects": [)";
    for (int g = 0; g * kGroup < n; ++g)
        s += (g ? "," : "") + std::string(R"({"name": "G)") + std::to_string(g) + R"(", "prefab": "group.json", "position": [)" +
             std::to_string(g % 97) + ", 0, " + std::to_string(g / 97) + R"(], "overrides": {"O3": {"SceneMarker.value": )" +
             std::to_string(g) + "}}}";
    return s + "]}";
}

// Scene files written once per process into a temporary folder, with a build
// list: 0 empty, then the named variants.
struct SceneFiles {
    fs::path dir;
    std::vector<std::string> names;
    SceneFiles() {
        dir = fs::temp_directory_path() / ("triform-bench-scene-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        add("empty", R"({"objects": []})");
        add("plain10000", sceneText(10000, false));
        add("refs10000", sceneText(10000, true));
        add("plain30000", sceneText(30000, false));
        std::ofstream(dir / "group.json") << prefabText();
        add("prefab10000", prefabSceneText(10000));
        std::string list = R"({"scenes": [)";
        for (size_t i = 0; i < names.size(); ++i)
            list += (i ? "," : "") + std::string(R"({"name": ")") + names[i] + R"(", "file": ")" + names[i] + ".json\"}";
        std::ofstream(dir / "build.json") << list << "]}";
    }
    ~SceneFiles() { fs::remove_all(dir); }
    void add(const std::string& name, const std::string& text) {
        std::ofstream(dir / (name + ".json")) << text;
        names.push_back(name);
    }
    int index(const std::string& name) const {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
    fs::path file(const std::string& name) const { return dir / (name + ".json"); }
};
const SceneFiles& files() {
    static SceneFiles f;
    return f;
}

// A group of measurements run in turn every iteration; `member` reports its own.
// Iteration counts are fixed: each iteration runs the whole group, so letting
// the library aim at a minimum time of the cheap member would run the costly
// one for minutes.
void runGroup(benchmark::State& st, const std::vector<std::function<double()>>& group, size_t member) {
    size_t turn = 0;
    for (auto _ : st) {
        double mine = 0;
        for (size_t k = 0; k < group.size(); ++k) {
            const size_t m = (turn + k) % group.size();  // the order rotates
            const double t = group[m]();
            if (m == member) mine = t;
        }
        ++turn;
        st.SetIterationTime(mine);
    }
}

// ---- loading ------------------------------------------------------------------------

struct Loader {
    Engine engine{{{}, files().dir / "build.json", 0}};
    // A synchronous load of a scene, the old (empty) scene unloaded first untimed.
    double syncLoad(const std::string& name) {
        engine.loadSceneFile(files().file("empty"));
        const double t0 = threadSeconds();
        if (!engine.loadSceneFile(files().file(name))) std::abort();
        return threadSeconds() - t0;
    }
    // The longest frame from the call that starts an asynchronous load until a
    // few frames after the switch (the first physics steps of the new scene).
    double asyncWorstFrame(const std::string& name) {
        engine.loadSceneFile(files().file("empty"));
        auto t0 = Clock::now();
        double c0 = threadSeconds();
        auto load = engine.loadSceneAsync(files().index(name));
        double worst = threadSeconds() - c0, wallWorst = secondsSince(t0);
        int after = 0;
        constexpr int kFramesAfter = 4;
        while (after < kFramesAfter) {
            if (load->failed()) std::abort();
            t0 = Clock::now();
            c0 = threadSeconds();
            engine.runFrame(1.0 / 60.0);
            worst = std::max(worst, threadSeconds() - c0);
            wallWorst = std::max(wallWorst, secondsSince(t0));
            if (kTrace) std::fprintf(stderr, "async %s: frame %.3f ms%s\n", name.c_str(), 1e3 * (threadSeconds() - c0), load->isDone() ? " (in)" : "");
            if (load->isDone()) ++after;
            else std::this_thread::sleep_for(std::chrono::microseconds(200));  // the rest of a real frame
        }
        asyncWallWorstSum += wallWorst;
        ++asyncLoads;
        return worst;
    }
};
// The benchmark worlds are never destroyed: at exit the engine's own statics
// (the component pools) may already be gone.
Loader& loader() {
    static auto* l = new Loader;
    return *l;
}

const std::vector<std::function<double()>>& loadGroup() {
    static const std::vector<std::function<double()>> g = {
        [] { return loader().syncLoad("plain10000"); },
        [] { return loader().syncLoad("refs10000"); },
        [] { return loader().syncLoad("plain30000"); },
        [] { return loader().asyncWorstFrame("refs10000"); },
        [] { return loader().syncLoad("prefab10000"); },
    };
    return g;
}

void BM_SceneLoad(benchmark::State& st, size_t member) { runGroup(st, loadGroup(), member); }
void BM_AsyncLoadWorstFrame(benchmark::State& st) {
    asyncWallWorstSum = 0;
    asyncLoads = 0;
    runGroup(st, loadGroup(), 3);
    if (asyncLoads > 0) st.counters["wall_ms"] = asyncWallWorstSum / asyncLoads * 1e3;
}

BENCHMARK_CAPTURE(BM_SceneLoad, plain/10000, 0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, refs/10000, 1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, plain/30000, 2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, prefab/10000, 4)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsyncLoadWorstFrame)->Name("BM_AsyncLoadWorstFrame/10000")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- delayed destruction ---------------------------------------------------------------

// One frame of an engine holding `pending` objects due for destruction an hour
// of game time from now, and 100 objects that do nothing.
struct DestroyWorld {
    Engine engine;
    explicit DestroyWorld(int pending) {
        for (int i = 0; i < 100; ++i) engine.createObject("Idle");
        for (int i = 0; i < pending; ++i) engine.destroy(engine.createObject("Doomed"), 3600.0 + i);
        engine.runFrame(0.001);
    }
    double frame() {
        const auto t0 = Clock::now();
        engine.runFrame(0.001);
        return secondsSince(t0);
    }
};
const std::vector<std::function<double()>>& destroyGroup() {
    static auto* none = new DestroyWorld(0);
    static auto* many = new DestroyWorld(100000);
    static const std::vector<std::function<double()>> g = {[] { return none->frame(); }, [] { return many->frame(); }};
    return g;
}
void BM_DelayedDestroy(benchmark::State& st) { runGroup(st, destroyGroup(), static_cast<size_t>(st.range(0) ? 1 : 0)); }
BENCHMARK(BM_DelayedDestroy)->Arg(0)->Arg(100000)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// ---- spawning among roots ----------------------------------------------------------------

// A frame that spawns 1,000 root copies of a small template and destroys the
// 1,000 of the frame before, among `others` root objects.
struct SpawnWorld {
    static constexpr int kPerFrame = 1000;
    Engine engine;
    Template shell;
    std::vector<GameObject*> last;
    explicit SpawnWorld(int others) {
        for (int i = 0; i < others; ++i) engine.createObject("Other" + std::to_string(i));
        json scene = json::parse(R"({"objects": [], "templates": [{"name": "Shell", "tag": "Fire",
            "components": [{"type": "SceneMarker", "value": 1}]}]})");
        auto doc = parseSceneDoc(scene, "<bench>", "bench");
        shell = Template(doc->templates.at("Shell"));
        frame();
    }
    double frame() {
        const auto t0 = Clock::now();
        for (GameObject* o : last) engine.destroy(*o);
        last.clear();
        for (int i = 0; i < kPerFrame; ++i) last.push_back(&engine.spawn(shell));
        engine.runFrame(0.001);
        return secondsSince(t0);
    }
};
const std::vector<std::function<double()>>& spawnGroup() {
    static auto* none = new SpawnWorld(0);
    static auto* many = new SpawnWorld(10000);
    static const std::vector<std::function<double()>> g = {[] { return none->frame(); }, [] { return many->frame(); }};
    return g;
}
void BM_SpawnDestroy(benchmark::State& st) { runGroup(st, spawnGroup(), static_cast<size_t>(st.range(0) ? 1 : 0)); }
BENCHMARK(BM_SpawnDestroy)->Name("BM_SpawnDestroy/roots")->Arg(0)->Arg(10000)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
