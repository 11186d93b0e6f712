// The shipped game as a player meets it: each level played by the player bot
// headless, each level's load (synchronous, and the longest frame behind the
// loading bar), a completion waiting behind a long pause, a crowd of
// pedestrians, traffic and gunners, and the game's memory (per object, over ten
// minutes of play, and the peak of a whole demo run of `triform`).
//
// Most goals are budgets (60 s of play under 30 ms of wall time) or ratios of
// two measures taken in the same iterations (the completing frame against the
// ordinary frames around it); each benchmark reports them as counters.
#include "BenchClock.h"
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) ((void)(name))
#endif

#include "app/FreshDataDir.h"
#include "app/Launch.h"
#include "app/bot/NavMesh.h"
#include "app/bot/PlayerBot.h"
#include "app/bot/Timeline.h"
#include "core/GameState.h"
#include "core/KeptComponent.h"
#include "core/Names.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/io/FileRead.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

using namespace tri;
using namespace tri::game;
namespace fs = std::filesystem;

extern char** environ;

namespace {

using bench::Clock;
using bench::secondsSince;
using bench::threadSeconds;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kLevels = 10;
constexpr int kMinuteFrames = 3600;  // a minute at 60 frames per second
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

// A switch's number from the environment: unset, the fallback; a value that is
// not a number from lo to hi (written whole, nothing after it) is refused with
// a line naming it, and the fallback holds.
double envNumber(const char* name, double lo, double hi, double fallback) {
    const char* text = std::getenv(name);
    if (!text) return fallback;
    double v = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, v);
    if (ec != std::errc{} || ptr != end || ptr == text || !std::isfinite(v) || v < lo || v > hi) {
        std::fprintf(stderr, "%s: a number from %g to %g, not \"%s\"; using %g\n", name, lo, hi, text, fallback);
        return fallback;
    }
    return v;
}

// Tracing switches (docs/architecture.md "Benchmarks"), read once.
const bool kTrace = std::getenv("TRIFORM_BENCH_TRACE") != nullptr;
// TRIFORM_BENCH_TRACE_US=N: with the trace, the frames of a level's minute longer than N µs (default 1000).
const double kTraceSeconds = 1e-6 * envNumber("TRIFORM_BENCH_TRACE_US", 0, 1e9, 1000);
// TRIFORM_BENCH_PAIRS=N: Bullet's contact pairs every N frames (0: never).
const int kPairsEvery = static_cast<int>(envNumber("TRIFORM_BENCH_PAIRS", 0, 1e6, 0));
// TRIFORM_BENCH_CALLGRIND=1: under `valgrind --tool=callgrind --collect-atstart=no`,
// BM_CompletePattern collects its frames after the resume only and dumps four
// kinds of them apart: the completing frame ("completing"), the first three after
// the resume ("ordinary"), the same frame as the completing one in the run
// without the completion ("without") and the completing frame with the
// preferences in memory ("completing in memory").
const bool kCallgrindFrames = std::getenv("TRIFORM_BENCH_CALLGRIND") != nullptr;
// BM_Crowd collects 60 frames (a second of game time: every clip and gun
// cycle in it) run after its timed ones, and nothing else of the run.
// TRIFORM_BENCH_CALLGRIND_FRAME=N: with the same valgrind options,
// BM_LevelSimulation collects frame N of each level's minute alone and dumps it
// ("level frame"), the bot's work in it included.
const int kCallgrindFrame = static_cast<int>(envNumber("TRIFORM_BENCH_CALLGRIND_FRAME", -1, 1e6, -1));

fs::path contentDir() { return fs::path(TRIFORM_SOURCE_DIR) / "content"; }
int buildIndexOfLevel(int level) { return level + 1; }  // 0 the intro, 1 the menu

// The benchmarks' own diagnostics stay quiet; failure-model stops are counted
// by the engine and reported.
struct QuietLogs {
    QuietLogs() {
        setDebugLogSink([](std::string_view) {});
        setDiagnosticSink([](std::string_view) {});
    }
};
const QuietLogs quiet;

// A stream that writes nowhere: the bot's timeline.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};
std::ostream& nullOut() {
    static NullBuffer b;
    static std::ostream s(&b);
    return s;
}

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

size_t liveObjects(const Engine& e) {
    size_t n = 0;
    e.forEachObject([&](GameObject&) { ++n; });
    return n;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Time inside Bullet's world step: its internal tick callbacks bracket each
// simulation substep (collision detection, the solver, integration).
struct BulletTimer {
    static inline Clock::time_point started;
    static inline double seconds = 0;
    static void pre(btDynamicsWorld*, btScalar) { started = Clock::now(); }
    static void post(btDynamicsWorld*, btScalar) { seconds += secondsSince(started); }
    static void attach(Engine& e) {
        btDiscreteDynamicsWorld& w = PhysicsWorld::of(e).bullet();
        w.setInternalTickCallback(&BulletTimer::pre, nullptr, true);
        w.setInternalTickCallback(&BulletTimer::post, nullptr, false);
    }
};

// Time in the player bot (its decisions before the frame's input snapshot and
// its reading after the frame): two subsystems ordered just before and just
// after the bot's driver (order -200) bracket it, so the game's own cost can be
// told apart from the bot that plays it.
// The bot's share of a frame by both clocks. The thread clock is read inside
// the bot's wall-clock span, so reading it is never counted as the game's time.
struct BotClock {
    static inline Clock::time_point started;
    static inline double threadStarted = 0;
    static inline double seconds = 0;
    static inline double threadSeconds = 0;
    static void start() {
        started = Clock::now();
        threadStarted = bench::threadSeconds();
    }
    static void stop() {
        threadSeconds += bench::threadSeconds() - threadStarted;
        seconds += secondsSince(started);
    }
};
class BotClockStart final : public Subsystem {
public:
    explicit BotClockStart(Engine&) {}
    void beginFrame() override { BotClock::start(); }
    void endFrame() override { BotClock::start(); }
    int order() const override { return -201; }
};
class BotClockStop final : public Subsystem {
public:
    explicit BotClockStop(Engine&) {}
    void beginFrame() override { BotClock::stop(); }
    void endFrame() override { BotClock::stop(); }
    int order() const override { return -199; }
};
TRI_SUBSYSTEM(BotClockStart)
TRI_SUBSYSTEM(BotClockStop)

// A fresh install of the game with the bot playing one level from the intro.
// The navigation meshes are kept across runs (the bot builds one per level
// the first time it needs it; building is the bot's work, not the game's).
bot::NavMeshCache& meshCache() {
    static auto* c = new bot::NavMeshCache;
    return *c;
}

struct BotGame {
    fs::path prefs;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<bot::Timeline> timeline;
    std::unique_ptr<bot::PlayerBot> player;
    int level;

    explicit BotGame(int lvl) : level(lvl) {
        resetGameState();
        std::string t = (fs::temp_directory_path() / "triform-bench-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        prefs = t;
        EngineConfig cfg;
        // TRIFORM_BENCH_PREFS_IN_MEMORY=1: no preference file, to tell its writes
        // (flushed to disk at the end of the frame that changed them) from the rest.
        if (!std::getenv("TRIFORM_BENCH_PREFS_IN_MEMORY")) cfg.prefsDirectory = prefs;
        cfg.reproducibleLoads = true;
        cfg.randomSeed = 1;
        engine = std::make_unique<Engine>(cfg);
        Input::of(*engine).setPlatform(PlatformKind::Phone);
        Input::of(*engine).source().setScreenSize(kScreenWidth, kScreenHeight);
        if (!app::launch(*engine, {"", ""})) std::abort();
        BulletTimer::attach(*engine);
        timeline = std::make_unique<bot::Timeline>(nullOut(), false);
        player = std::make_unique<bot::PlayerBot>(*engine, std::vector<int>{level}, *timeline, meshCache());
        bot::attachBot(*engine, player.get());
    }
    ~BotGame() {
        bot::attachBot(*engine, nullptr);
        player.reset();
        engine.reset();
        std::error_code ec;
        fs::remove_all(prefs, ec);
    }
    // Plays the intro and the menu until the level's scene is in.
    void reachLevel() {
        for (int f = 0; f < 200 * 60 && engine->sceneIndex() != buildIndexOfLevel(level); ++f) engine->runFrame(kFrame);
        if (engine->sceneIndex() != buildIndexOfLevel(level)) std::abort();
    }
    bool inLevel() const { return engine->sceneIndex() == buildIndexOfLevel(level) && !player->done(); }
};

// ---- 1. a level played by the bot ----------------------------------------------

// Every pair Bullet's narrow phase keeps (a manifold), for a look at what the
// world step spends its time on.
void printPairs(Engine& e) {
    PhysicsWorld& w = PhysicsWorld::of(e);
    btDispatcher* d = w.bullet().getDispatcher();
    auto name = [&](const btCollisionObject* o) {
        Collider* c = w.colliderOf(o, -1);
        return (c ? c->gameObject().path() : std::string("?")) + "[" + o->getCollisionShape()->getName() + " " +
               std::to_string(o->getActivationState()) +
               (o->isStaticObject() ? " static" : "") + (o->isKinematicObject() ? " kin" : "") + "]";
    };
    std::fprintf(stderr, "%d manifolds, %d collision objects\n", d->getNumManifolds(), w.bullet().getNumCollisionObjects());
    for (int i = 0; i < d->getNumManifolds(); ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        std::fprintf(stderr, "  %s - %s: %d points\n", name(m->getBody0()).c_str(), name(m->getBody1()).c_str(),
                     m->getNumContacts());
    }
}

struct PlayStats {
    double wall = 0, game = 0, bullet = 0, bot = 0;
    std::vector<double> frames;
    // Each frame's cost by the game thread's own clock: a frame the system took
    // the processor from reads long by the wall clock, not by this one.
    std::vector<double> threadFrames;
};

// The level's first 60 s of game time (time stopped behind a panel does not
// count), or until the bot leaves it (completed and back at the menu). A frame's
// time is the game's: the bot's own work in it is taken out.
PlayStats playFirstMinute(BotGame& g) {
    PlayStats s;
    s.frames.reserve(4 * kMinuteFrames);
    s.threadFrames.reserve(4 * kMinuteFrames);
    const double start = g.engine->time().time;
    BulletTimer::seconds = 0;
    auto stamp = [](const char* what) {  // for `perf report --time` over the timed frames alone
        if (std::getenv("TRIFORM_BENCH_TRACE"))
            std::fprintf(stderr, "%s %.6f\n", what, std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
    };
    stamp("window from");
    for (int f = 0; f < 10 * kMinuteFrames && g.inLevel() && g.engine->time().time - start < 60; ++f) {
        const double bot0 = BotClock::seconds, botThread0 = BotClock::threadSeconds;
        if (f == kCallgrindFrame) {
            CALLGRIND_ZERO_STATS;
            CALLGRIND_TOGGLE_COLLECT;
        }
        const double c0 = threadSeconds();
        const auto t0 = Clock::now();
        g.engine->runFrame(kFrame);
        const double w = secondsSince(t0);
        const double c = threadSeconds() - c0;
        if (f == kCallgrindFrame) {
            CALLGRIND_TOGGLE_COLLECT;
            CALLGRIND_DUMP_STATS_AT("level frame");
        }
        const double bot = BotClock::seconds - bot0;
        const double t = w - bot;  // the game's own frame
        s.bot += bot;
        if (!g.inLevel()) break;  // the frame that left the level builds the menu: not play
        s.frames.push_back(t);
        s.threadFrames.push_back(c - (BotClock::threadSeconds - botThread0));
        s.wall += t;
        if (kPairsEvery > 0 && f % kPairsEvery == 0) printPairs(*g.engine);
        if (kTrace && t > kTraceSeconds)
            std::fprintf(stderr, "level %d frame %d (game %.2f s): %.3f ms, ended at %.6f\n", g.level, f,
                         g.engine->time().time - start, 1e3 * t,
                         std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
        // The same by the game thread's own clock, the one the hitch goal reads.
        if (kTrace && s.threadFrames.back() > kTraceSeconds)
            std::fprintf(stderr, "level %d frame %d (game %.2f s): %.3f ms by the thread clock\n", g.level, f,
                         g.engine->time().time - start, 1e3 * s.threadFrames.back());
    }
    stamp("window to");
    s.game = g.engine->time().time - start;
    s.bullet = BulletTimer::seconds;

    return s;
}

void BM_LevelSimulation(benchmark::State& st) {
    const int level = static_cast<int>(st.range(0));
    {
        BotGame warm(level);  // the bot's mesh of this level, built untimed
        warm.reachLevel();
        playFirstMinute(warm);
    }
    double wall = 0, game = 0, bullet = 0, bot = 0, spike = 0, wallSpike = 0, med = 0, stops = 0, frames = 0, stuck = 0;
    for (auto _ : st) {
        st.PauseTiming();
        BotGame g(level);
        g.reachLevel();
        st.ResumeTiming();
        const PlayStats s = playFirstMinute(g);
        st.PauseTiming();
        st.SetIterationTime(s.wall);
        wall += s.wall;
        game += s.game;
        bullet += s.bullet;
        bot += s.bot;
        if (s.game < 60 && g.inLevel()) stuck = 1;
        const double m = median(s.frames);
        med += m;
        wallSpike = std::max(wallSpike, m > 0 ? *std::max_element(s.frames.begin(), s.frames.end()) / m : 0.0);
        const double tm = median(s.threadFrames);
        spike = std::max(spike, tm > 0 ? *std::max_element(s.threadFrames.begin(), s.threadFrames.end()) / tm : 0.0);
        stops = std::max<double>(stops, g.engine->stopCount());
        if (std::getenv("TRIFORM_BENCH_TRACE"))
            for (const StopRecord& r : g.engine->stops()) std::fprintf(stderr, "stop %dx %s\n", r.count, r.site.c_str());
        frames += static_cast<double>(s.frames.size());
        st.ResumeTiming();
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["game_s"] = game / n;
    // Wall time for 60 s of game time, in ms (goal: under 30), measured when the
    // level's minute ran, or the bot completed the level sooner. A bot held up
    // (time stopped behind a panel it does not answer) measures nothing.
    st.counters["stuck"] = stuck;
    if (!stuck && game > 0) {
        st.counters["real_time_factor"] = game / wall;
        st.counters["ms_per_60s"] = 1e3 * wall / game * 60;
    }
    st.counters["bullet_share"] = wall > 0 ? bullet / wall : 0;
    st.counters["bot_ms"] = 1e3 * bot / n;  // not in the game's time
    st.counters["median_frame_us"] = 1e6 * med / n;
    // The hitch measure: the slowest frame against the median by the game
    // thread's clock, so what it reads is the game's own work in that frame (a
    // build, an allocation storm), not the moment the machine ran something
    // else; at a median of a few microseconds one such moment is 20 medians.
    // By the wall clock too, for the record.
    st.counters["worst_over_median"] = spike;
    st.counters["worst_over_median_wall"] = wallSpike;
    st.counters["frames"] = frames / n;
    st.counters["stops"] = stops;
}
BENCHMARK(BM_LevelSimulation)->DenseRange(1, kLevels)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- 2. level loads ----------------------------------------------------------------

// An engine holding the build list, loading each level from an empty scene.
struct LevelLoader {
    std::unique_ptr<Engine> engine;
    fs::path empty;
    LevelLoader() {
        EngineConfig cfg;
        cfg.randomSeed = 1;
        engine = std::make_unique<Engine>(cfg);
        if (!engine->loadBuildList(contentDir() / "build.json")) std::abort();
        empty = fs::temp_directory_path() / ("triform-bench-empty-" + std::to_string(::getpid()) + ".json");
        std::ofstream(empty) << R"({"objects": []})";
    }
    void clear() {
        if (!engine->loadSceneFile(empty)) std::abort();
        engine->runFrame(kFrame);
    }
    // Both measures are the game thread's own processor time (as in
    // bench_scene): by the wall clock, the longest of forty short frames is the
    // one the system happened to give another process, and on a shared machine
    // the ratio measured the machine's load more than the engine's.
    double syncLoad(int level) {
        clear();
        const double t0 = threadSeconds();
        if (!engine->loadSceneNow(buildIndexOfLevel(level))) std::abort();
        return threadSeconds() - t0;
    }
    // From the call that starts the load until a few frames after the switch
    // (the level's scripts start and its first physics steps run).
    double asyncWorstFrame(int level) {
        clear();
        double t0 = threadSeconds();
        auto load = engine->loadSceneAsync(buildIndexOfLevel(level));
        double worst = threadSeconds() - t0;
        constexpr int kFramesAfter = 4;
        for (int after = 0; after < kFramesAfter;) {
            if (!load || load->failed()) std::abort();
            t0 = threadSeconds();
            engine->runFrame(kFrame);
            const double frame = threadSeconds() - t0;
            worst = std::max(worst, frame);
            if (kTrace) std::fprintf(stderr, "async level %d: frame %.3f ms%s\n", level, 1e3 * frame, load->isDone() ? " (in)" : "");
            if (load->isDone()) ++after;
            else std::this_thread::sleep_for(std::chrono::microseconds(500));  // the rest of a real frame
        }
        return worst;
    }
};
LevelLoader& loader() {
    static auto* l = new LevelLoader;  // never destroyed: see bench_scene
    return *l;
}

// The two measures of one level taken in turn every iteration, the order
// alternating, so the machine's noise hits both.
void BM_SceneLoad(benchmark::State& st) {
    const int level = static_cast<int>(st.range(0));
    double async = 0;
    int turn = 0;
    for (auto _ : st) {
        double sync;
        if (turn++ % 2) {
            sync = loader().syncLoad(level);
            async += loader().asyncWorstFrame(level);
        } else {
            async += loader().asyncWorstFrame(level);
            sync = loader().syncLoad(level);
        }
        st.SetIterationTime(sync);
    }
    st.counters["async_worst_frame_ms"] = benchmark::Counter(1e3 * async, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SceneLoad)->DenseRange(1, kLevels)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AsyncLoadWorstFrame(benchmark::State& st) {
    const int level = static_cast<int>(st.range(0));
    double sync = 0;
    int turn = 0;
    for (auto _ : st) {
        double async;
        if (turn++ % 2) {
            sync += loader().syncLoad(level);
            async = loader().asyncWorstFrame(level);
        } else {
            async = loader().asyncWorstFrame(level);
            sync += loader().syncLoad(level);
        }
        st.SetIterationTime(async);
    }
    st.counters["sync_load_ms"] = benchmark::Counter(1e3 * sync, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AsyncLoadWorstFrame)->DenseRange(1, kLevels)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// ---- 3. a completion waiting behind a long pause -----------------------------------

// Level 1 behind the pause, time stopped for 10 minutes of real time at 60
// frames per second, then resumed. With `matching`, its completion row matches
// (the kills of its row counted) before the pause, and the frames run until the
// one that completes it (3 s of game time later); without, the same number of
// frames run and nothing completes. The run with the row matching also checks
// that the pause keeps the heap and the live objects flat.
struct CompletionRun {
    std::vector<double> frames;  // each frame after the resume, the completing one last
    bool completed = false;
    double heapGrowth = 0, objectGrowth = 0;
};

CompletionRun runCompletion(bool matching, size_t frameCount, bool prefsFile = true) {
    constexpr int kLevel = 1;
    const scenes::CompletionRow row = scenes::CompletionTable[0];
    CompletionRun r;
    resetGameState();
    // A preference file, as the game has: the completion raises the open
    // level, and its frame hands the change to the file's writer.
    // TRIFORM_BENCH_PREFS_IN_MEMORY=1 keeps them in memory.
    const app::FreshDataDir prefs("triform-bench");  // outlives the engine, which writes on its way out
    if (prefs.path().empty()) std::abort();
    EngineConfig cfg;
    cfg.randomSeed = 1;
    if (prefsFile && !std::getenv("TRIFORM_BENCH_PREFS_IN_MEMORY")) cfg.prefsDirectory = prefs.path();
    Engine engine(cfg);
    if (!engine.loadBuildList(contentDir() / "build.json") || !engine.loadSceneNow(buildIndexOfLevel(kLevel))) std::abort();
    engine.setTimeScale(1);
    engine.runFrames(60);
    if (matching) {
        state::BasicAI2::counter = row.basicAI2Kills;
        state::EnemyPuch::counter = row.enemyPuchKills;
    }
    engine.setTimeScale(0);
    engine.runFrames(60);
    const size_t heap0 = heapInUse(), objects0 = liveObjects(engine);
    engine.runFrames(10 * kMinuteFrames);
    r.heapGrowth = static_cast<double>(heapInUse()) / static_cast<double>(heap0);
    r.objectGrowth = static_cast<double>(liveObjects(engine)) / static_cast<double>(objects0);
    engine.setTimeScale(1);
    GameObject* panel = engine.findPath("Panels/Complete");
    if (!panel) std::abort();
    r.frames.reserve(frameCount);
    for (size_t f = 0; f < frameCount; ++f) {
        if (kCallgrindFrames) {
            CALLGRIND_ZERO_STATS;
            CALLGRIND_TOGGLE_COLLECT;
        }
        const auto t0 = Clock::now();
        engine.runFrame(kFrame);
        r.frames.push_back(secondsSince(t0));
        if (kCallgrindFrames) {
            CALLGRIND_TOGGLE_COLLECT;
            if (matching && panel->activeInHierarchy()) CALLGRIND_DUMP_STATS_AT(prefsFile ? "completing" : "completing in memory");
            else if (matching && prefsFile && f < 3) CALLGRIND_DUMP_STATS_AT("ordinary");
            else if (f + 1 == frameCount) CALLGRIND_DUMP_STATS_AT("without");
        }
        if (panel->activeInHierarchy()) {
            r.completed = true;
            break;
        }
    }
    return r;
}

// The frame that completes the level against the median of the ordinary frames
// that ran before it (the goal), and against the same frame of the same level
// without the completion: what the completion itself adds to its frame. A third
// run completes with the preferences in memory: the difference is what handing
// the change to the file's writer costs the frame (mostly the writer's wake-up,
// see docs/architecture.md "The preference writer").
void BM_CompletePattern(benchmark::State& st) {
    constexpr size_t kMaxFrames = 10 * 60;
    double ratio = 0, heapGrowth = 0, objectGrowth = 0, completing = 0, ordinary = 0, same = 0, sameRatio = 0;
    double inMemory = 0;
    for (auto _ : st) {
        st.PauseTiming();
        const CompletionRun with = runCompletion(true, kMaxFrames);
        if (!with.completed) std::abort();  // never completed
        const CompletionRun without = runCompletion(false, with.frames.size());
        if (without.completed || without.frames.size() != with.frames.size()) std::abort();
        const CompletionRun memory = runCompletion(true, kMaxFrames, false);
        if (!memory.completed || memory.frames.size() != with.frames.size()) std::abort();
        inMemory += memory.frames.back();
        heapGrowth = std::max(heapGrowth, with.heapGrowth);
        objectGrowth = std::max(objectGrowth, with.objectGrowth);
        const double done = with.frames.back();
        const double m = median(std::vector<double>(with.frames.begin(), with.frames.end() - 1));
        completing += done;
        ordinary += m;
        ratio += done / m;
        same += without.frames.back();
        sameRatio += done / without.frames.back();
        st.SetIterationTime(done);
        st.ResumeTiming();
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["completing_frame_us"] = 1e6 * completing / n;
    st.counters["ordinary_frame_us"] = 1e6 * ordinary / n;
    st.counters["completing_over_ordinary"] = ratio / n;
    // The same frame without the completion: in level 1 a shot is fired every
    // 0.2 s of game time, so the completing frame (4 s after the start) is
    // always one that spawns a bullet as well.
    st.counters["same_frame_without_us"] = 1e6 * same / n;
    st.counters["completing_over_same_frame"] = sameRatio / n;
    st.counters["completing_in_memory_us"] = 1e6 * inMemory / n;
    st.counters["prefs_handover_us"] = 1e6 * (completing - inMemory) / n;
    st.counters["heap_after_pause_ratio"] = heapGrowth;
    st.counters["objects_after_pause_ratio"] = objectGrowth;
}
BENCHMARK(BM_CompletePattern)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// ---- 4. a crowd ------------------------------------------------------------------------

// Level 6 (a street level) with N pedestrians, N/4 traffic cars on their block
// loops and N/10 sentry posts, each firing at a mark in front of it.
std::string crowdScene(int n) {
    json level;
    std::string error;
    if (!readJsonFile(contentDir() / "levels/6.json", fileLimits::kScene, level, error)) std::abort();
    json& objects = level["objects"];
    // Each instance named apart: references inside a prefab are paths, which
    // must lead to the instance's own objects.
    int serial = 0;
    auto instance = [&serial](const std::string& prefab, glm::vec3 at, float yaw) {
        return json{{"name", "Crowd" + std::to_string(serial++)}, {"prefab", "../prefabs/" + prefab + ".json"},
                    {"position", {at.x, at.y, at.z}}, {"rotation", {0, yaw, 0}}};
    };
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (int i = 0; i < n; ++i)  // a grid of pavements 8 m apart, away from the hero
        objects.push_back(instance("pedestrian", {-400 + 8.0f * (i % side), 0, 300 + 8.0f * (i / side)}, 0));
    const int cars = n / 4, carSide = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cars))));
    for (int i = 0; i < cars; ++i)  // each on its own 16 x 20 m block
        objects.push_back(instance("traffic_car", {400 + 30.0f * (i % carSide), 0, 300 + 30.0f * (i / carSide)}, 0));
    // Each post aims at a mark of its own 20 m in front of it, so the rounds of
    // a thousand posts fly apart instead of meeting in one point; a post fires
    // while its mark is in range, that is always.
    const int posts = n / 10, postSide = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(1, posts)))));
    for (int i = 0; i < posts; ++i) {
        const glm::vec3 at{-400 + 40.0f * (i % postSide), 0, -300 - 40.0f * (i / postSide)};
        const std::string mark = "Mark" + std::to_string(i);
        objects.push_back(json{{"name", mark}, {"position", {at.x, 1.5f, at.z + 20}}});
        const json targets = {mark, mark, mark};
        json g = instance("armed_gunner", at, 0);
        g["overrides"] = {{"TowerGun", {{"LookAtt.target", targets}, {"NewShoot.target", targets}}},
                          {"Gunman/Rifle", {{"LookAtt.target", targets}, {"NewShoot1.target", targets}}}};
        objects.push_back(std::move(g));
    }
    return level.dump();
}

struct Crowd {
    std::unique_ptr<Engine> engine;
    explicit Crowd(int n) {
        EngineConfig cfg;
        cfg.randomSeed = 1;
        engine = std::make_unique<Engine>(cfg);
        if (!engine->loadBuildList(contentDir() / "build.json")) std::abort();
        const json doc = json::parse(crowdScene(n));
        if (!engine->loadSceneJson(doc, "6", buildIndexOfLevel(6), (contentDir() / "levels/crowd.json").string()))
            std::abort();
        engine->setTimeScale(1);
        for (int i = 0; i < 120; ++i) {  // past the briefing: time runs, the guns find the hero
            engine->runFrame(kFrame);
            engine->setTimeScale(1);
        }
    }
};

constexpr int kCrowdCallgrindFrames = 60;

void BM_Crowd(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    resetGameState();
    Crowd crowd(n);
    Engine& e = *crowd.engine;
    BulletTimer::attach(e);
    BulletTimer::seconds = 0;
    double wall = 0;
    if (std::getenv("TRIFORM_BENCH_TRACE"))
        std::fprintf(stderr, "window from %.6f\n", std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
    for (auto _ : st) {
        const auto t0 = Clock::now();
        e.runFrame(kFrame);
        const double t = secondsSince(t0);
        e.setTimeScale(1);  // a panel the fire brought up (the hero's death) does not stop the crowd
        wall += t;
        st.SetIterationTime(t);
    }
    // A second of the crowd's frames after the timed ones, collected alone, in
    // the first run of the benchmark only (Google Benchmark runs it again to
    // find its iteration count).
    static bool collected = false;
    if (kCallgrindFrames && !collected) {
        collected = true;
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < kCrowdCallgrindFrames; ++i) {
            e.runFrame(kFrame);
            e.setTimeScale(1);
        }
        CALLGRIND_TOGGLE_COLLECT;
    }
    if (std::getenv("TRIFORM_BENCH_PAIRS")) printPairs(e);
    st.counters["bullet_share"] = wall > 0 ? BulletTimer::seconds / wall : 0;
    st.counters["objects"] = static_cast<double>(liveObjects(e));
    st.counters["stops"] = e.stopCount();
    st.SetItemsProcessed(st.iterations() * (n + n / 4 + n / 10));
}
BENCHMARK(BM_Crowd)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->MinTime(0.5)->Unit(benchmark::kMillisecond);

// ---- 5. memory ---------------------------------------------------------------------------

// Heap bytes per scene object with a transform and no component.
void BM_ObjectBytes(benchmark::State& st) {
    constexpr int kObjects = 100000;
    double perObject = 0;
    for (auto _ : st) {
        Engine engine;
        engine.runFrame(kFrame);
        const size_t before = heapInUse();
        for (int i = 0; i < kObjects; ++i) engine.createObject("O");
        engine.runFrame(kFrame);
        perObject = static_cast<double>(heapInUse() - before) / kObjects;
    }
    st.counters["bytes_per_object"] = perObject;
}
BENCHMARK(BM_ObjectBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// A level played by the bot for 10 minutes of game time (36,000 frames at 60
// per second), again and again as a player replays it: each time the bot
// completes it, it goes on through the menu to the same level. The live
// objects and the heap in use are read at the level's loads, where a scene
// holds no round in flight: those just after the first minute against those
// just before the tenth. The sound record (kept for tests and the window,
// a bounded list that fills over the first minutes by design) is emptied
// before each reading, as the soak does: what is read is the game's memory.
void BM_LevelMemory(benchmark::State& st) {
    const int level = static_cast<int>(st.range(0));
    constexpr int kReplays = 200;  // more than ten minutes' worth
    constexpr double kFirstMinute = 60, kTenMinutes = 600;
    double heapRatio = 0, objectRatio = 0, loads = 0;
    for (auto _ : st) {
        BotGame g(level);
        g.player = std::make_unique<bot::PlayerBot>(*g.engine, std::vector<int>(kReplays, level), *g.timeline, meshCache());
        bot::attachBot(*g.engine, g.player.get());
        g.reachLevel();
        const double start = g.engine->time().time;
        // The most of the first two loads after the first minute against the
        // most of the last two: some levels' loads alternate between two heap
        // levels (level 3: 70 KB apart, each flat over the ten minutes).
        std::vector<std::pair<size_t, size_t>> readings;  // heap, objects
        readings.reserve(1024);
        int lastScene = g.engine->sceneIndex();
        double lastSinceLoad = g.engine->time().timeSinceLevelLoad;
        while (g.engine->time().time - start < kTenMinutes && !g.player->done() && g.player->failure().empty()) {
            g.engine->runFrame(kFrame);
            const TimeState& t = g.engine->time();
            const bool loaded = g.engine->sceneIndex() != lastScene || t.timeSinceLevelLoad < lastSinceLoad;
            lastScene = g.engine->sceneIndex();
            lastSinceLoad = t.timeSinceLevelLoad;
            if (!loaded || lastScene != buildIndexOfLevel(level) || t.time - start < kFirstMinute) continue;
            Audio::clearLog();
            const size_t heap = heapInUse(), objects = liveObjects(*g.engine);
            if (kTrace)
                std::fprintf(stderr, "level %d load at %.0f s: %zu objects, heap %zu bytes\n", level, t.time - start, objects, heap);
            if (readings.size() < readings.capacity()) readings.emplace_back(heap, objects);
        }
        loads = static_cast<double>(readings.size());
        size_t heap1 = 0, objects1 = 0, heap10 = 0, objects10 = 0;
        for (size_t i = 0; i < readings.size(); ++i) {
            if (i < 2) {
                heap1 = std::max(heap1, readings[i].first);
                objects1 = std::max(objects1, readings[i].second);
            }
            if (i + 2 >= readings.size()) {
                heap10 = std::max(heap10, readings[i].first);
                objects10 = std::max(objects10, readings[i].second);
            }
        }
        heapRatio = heap1 ? static_cast<double>(heap10) / static_cast<double>(heap1) : 0;
        objectRatio = objects1 ? static_cast<double>(objects10) / static_cast<double>(objects1) : 0;
    }
    st.counters["heap_10min_over_1min"] = heapRatio;
    st.counters["objects_10min_over_1min"] = objectRatio;
    st.counters["loads_read"] = loads;  // 0: the level was never loaded again after its first minute
}
BENCHMARK(BM_LevelMemory)->DenseRange(1, kLevels)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peak resident memory of `triform demo --all` (the ten levels in order).
// GNU time runs it and reads the child's resource usage: a child spawned from
// this process straight away would report this process's own high-water mark,
// which the kernel carries over into the program it starts.
void BM_DemoPeakMemory(benchmark::State& st) {
    double peakMiB = 0, exitCode = 0;
    const fs::path out = fs::temp_directory_path() / ("triform-bench-rss-" + std::to_string(::getpid()));
    for (auto _ : st) {
        std::vector<std::string> args = {"/usr/bin/time", "-q", "-f", "%M %x", "-o", out.string(),
                                         TRIFORM_PROGRAM, "demo", "--all", "--no-progress"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        int status = 0;
        if (rc != 0 || waitpid(pid, &status, 0) != pid) {
            st.SkipWithError("cannot run /usr/bin/time");
            return;
        }
        double kib = 0;
        std::ifstream in(out);
        in >> kib >> exitCode;
        peakMiB = kib / 1024.0;
    }
    std::error_code ec;
    fs::remove(out, ec);
    if (peakMiB > 0) st.counters["peak_rss_mib"] = peakMiB;
    st.counters["exit_code"] = exitCode;  // 0 once the bot completes all ten
}
BENCHMARK(BM_DemoPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- component lookups ----

namespace {
// An object as the game's enemies have them: several components, the one asked
// for every frame among the last.
#define TRI_BENCH_LOOKUP_FILLER(N)            \
    class LookupFiller##N : public Component { \
        TRI_TYPE(LookupFiller##N)            \
    };                                 \
    TRI_REGISTER(LookupFiller##N)
TRI_BENCH_LOOKUP_FILLER(1)
TRI_BENCH_LOOKUP_FILLER(2)
TRI_BENCH_LOOKUP_FILLER(3)
TRI_BENCH_LOOKUP_FILLER(4)
TRI_BENCH_LOOKUP_FILLER(5)
#undef TRI_BENCH_LOOKUP_FILLER
class LookupWanted : public Component {
    TRI_TYPE(LookupWanted)
public:
    int state = 1;
};
TRI_REGISTER(LookupWanted)

// Nanoseconds of the game thread's clock that f takes.
template <class F>
double lookupNs(F&& f) {
    const double t0 = bench::threadSeconds();
    f();
    return (bench::threadSeconds() - t0) * 1e9;
}

// Keeps the work of a lookup from being optimised away.
void spin(int& x) {
    x = x * 1664525 + 1013904223;
    benchmark::DoNotOptimize(x);
}

// The walk as it was written before lookups kept their answers per type.
template <class T>
T* castWalk(const GameObject& o) {
    for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) return t;
    return nullptr;
}
}  // namespace

// N objects of six components each, the one asked for fifth; every object is
// asked once per pass, by require<T>(), by a KeptComponent, and by the
// dynamic_cast walk, in turn in every iteration. Counters: "require", "kept",
// "cast_walk", ns per pass.
void BM_ComponentLookup(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Engine e;
    std::vector<GameObject*> objects;
    for (int i = 0; i < n; ++i) {
        GameObject& o = e.createObject("Enemy");
        o.addComponent<LookupFiller1>();
        o.addComponent<LookupFiller2>();
        o.addComponent<LookupFiller3>();
        o.addComponent<LookupFiller4>();
        o.addComponent<LookupWanted>();
        o.addComponent<LookupFiller5>();
        objects.push_back(&o);
    }
    std::vector<game::KeptComponent<LookupWanted>> kept(objects.size());
    auto byRequire = [&] {
        for (GameObject* o : objects) spin(o->require<LookupWanted>().state);
    };
    auto byKept = [&] {
        for (size_t i = 0; i < objects.size(); ++i) spin(kept[i].require(*objects[i]).state);
    };
    auto byCast = [&] {
        for (GameObject* o : objects) spin(castWalk<LookupWanted>(*o)->state);
    };
    double requireNs = 0, keptNs = 0, castNs = 0;
    for (auto _ : st) {
        byRequire();
        requireNs += lookupNs(byRequire);
        byKept();
        keptNs += lookupNs(byKept);
        byCast();
        castNs += lookupNs(byCast);
    }
    st.counters["require"] = benchmark::Counter(requireNs, benchmark::Counter::kAvgIterations);
    st.counters["kept"] = benchmark::Counter(keptNs, benchmark::Counter::kAvgIterations);
    st.counters["cast_walk"] = benchmark::Counter(castNs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ComponentLookup)->Arg(1000);

BENCHMARK_MAIN();
