// `triform soak`.
#include "app/FreshDataDir.h"
#include "app/monkey/Soak.h"

#include <CLI/CLI.hpp>

#include "app/Headless.h"
#include "app/OptionChecks.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <unistd.h>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's own allocator keeps the count (its runtime defines it; GCC
// ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "app/Launch.h"
#include "app/bot/PlayerBot.h"
#include "app/bot/Timeline.h"
#include "core/Globals.h"
#include "core/Names.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"

namespace fs = std::filesystem;

namespace tri::app {
namespace {

constexpr double kWarmUpSeconds = 60;     // the first minute of the level is not held to the rule
constexpr double kLoadSettled = 0.5;      // game seconds after a load before its reading: staged colliders handed over
constexpr double kSampleEvery = 5;        // game seconds between readings while the level plays
constexpr double kGrowthAllowed = 0.01;   // 1 %
constexpr size_t kHeapAllowance = kSoakHeapAllowance;
// While a level plays, the rounds in flight come and go with the fight (each
// lives at most a few seconds): a reading taken in a hot moment of the fight may
// hold this many more than the first minute's busiest reading without a leak.
constexpr size_t kRoundsInFlight = 16;
// The heap is judged over the second half of a run of at least this much game
// time: the physics world's per-object table (one entry for every tracking slot
// that ever carried a collider) fills to its high-water mark over the first ten
// minutes or so (level 10: 300 KiB, then 4 KiB in the last 19 minutes of 30), so
// a shorter run cannot tell that fill from a leak.
constexpr double kHeapJudgedFrom = 10 * 60;
// Frames per game second the run may take in all before it counts as stuck
// (slow motion runs at 0.2), and frames in a row in which game time may stand
// still: the bot closes every panel it knows within a fraction of a second, so
// 20 s of frames with time stopped is a screen it does not get past.
constexpr double kFramesPerGameSecond = 60 * 8;
constexpr long long kStillFrames = 20 * 60;

// A reading of the game's memory. The sound record (Audio::log, kept for
// tests and the window's sound, at most Audio::kLogCapacity events) fills up
// over the first minutes of play by design; it is emptied before each reading
// so that what is measured is the game's own memory.
SoakSample reading(const Engine& e, double since);

size_t countObjects(const Engine& e) {
    size_t n = 0;
    e.forEachObject([&](GameObject&) { ++n; });
    return n;
}

std::string mib(size_t bytes) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << static_cast<double>(bytes) / (1024.0 * 1024.0) << " MiB";
    return s.str();
}

std::string at(double seconds) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(0) << seconds << " s";
    return s.str();
}

SoakSample reading(const Engine& e, double since) {
    Audio::clearLog();
    return {since, countObjects(e), heapInUse()};
}

bool grew(size_t from, size_t to, size_t allowance = 0) {
    return static_cast<double>(to) > static_cast<double>(from) * (1 + kGrowthAllowed) + static_cast<double>(allowance);
}

}  // namespace

size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // Chunks in the arenas plus the large blocks glibc maps on their own.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

std::string soakGrowth(const std::vector<SoakSample>& loads, const std::vector<SoakSample>& playing, double warmUp, double heapFrom) {
    std::string out;
    const auto add = [&](const std::string& s) { out += (out.empty() ? "" : "; ") + s; };
    const SoakSample* base = nullptr;
    for (const SoakSample& s : loads) {
        if (s.gameSeconds < warmUp) continue;
        if (!base) {
            base = &s;
            continue;
        }
        if (grew(base->objects, s.objects)) {
            add("the level's objects at its load rose from " + std::to_string(base->objects) + " to " + std::to_string(s.objects) + " at " + at(s.gameSeconds));
            break;
        }
    }
    const SoakSample* heapBase = nullptr;
    for (const SoakSample& s : loads) {
        if (s.gameSeconds < heapFrom) continue;
        if (!heapBase) {
            heapBase = &s;
            continue;
        }
        if (grew(heapBase->heapBytes, s.heapBytes, kHeapAllowance)) {
            add("the heap at the level's load rose from " + mib(heapBase->heapBytes) + " at " + at(heapBase->gameSeconds) + " to " + mib(s.heapBytes) +
                " at " + at(s.gameSeconds));
            break;
        }
    }
    size_t firstMinute = 0;
    for (const SoakSample& s : playing)
        if (s.gameSeconds < warmUp) firstMinute = std::max(firstMinute, s.objects);
    if (firstMinute > 0)
        for (const SoakSample& s : playing)
            if (s.gameSeconds >= warmUp && grew(firstMinute, s.objects, kRoundsInFlight)) {
                add("the live objects rose from " + std::to_string(firstMinute) + " (the most in the first minute) to " + std::to_string(s.objects) +
                    " at " + at(s.gameSeconds));
                break;
            }
    return out;
}

SoakResult runSoak(const SoakOptions& o, std::ostream& out) {
    SoakResult res;
    FreshDataDir data("triform-soak");
    if (data.path().empty()) {
        res.fault = "cannot make a temporary data directory";
        return res;
    }
    {
        // Every level open, as after the tenth is won.
        Preferences prefs(data.path());
        prefs.setInt(prefKeys::Level, kLevels);
        prefs.flush();
    }
    Globals::instance().resetAll();
    Audio::reset();
    EngineConfig cfg;
    cfg.prefsDirectory = data.path();
    cfg.reproducibleLoads = true;
    cfg.randomSeed = static_cast<uint64_t>(o.game.seed);
    Engine engine(cfg);
    applyGameOptions(engine, o.game);
    Input::of(engine).source().setScreenSize(kScreenWidth, kScreenHeight);
    if (!launch(engine, {o.game.build, ""})) {
        res.fault = "the game did not start";
        return res;
    }
    const int levelScene = o.level + 1;
    if (static_cast<size_t>(levelScene) >= engine.buildList().size()) {
        res.fault = "level " + std::to_string(o.level) + " is not in the build list";
        return res;
    }
    out << "triform soak: the bot plays level " << o.level << " for " << o.minutes << " minutes of game time, seed " << o.game.seed << std::endl;

    std::ostream quiet(nullptr);  // the bot's timeline: not needed here
    bot::Timeline timeline(quiet, false);
    bot::NavMeshCache meshes;
    std::unique_ptr<bot::PlayerBot> player;
    const auto newBot = [&] {
        bot::attachBot(engine, nullptr);
        player = std::make_unique<bot::PlayerBot>(engine, std::vector<int>{o.level}, timeline, meshes);
        bot::attachBot(engine, player.get());
    };
    newBot();

    const double span = o.minutes * 60;
    // Room for every reading up front: the readings must not grow the heap they measure.
    const size_t readings = static_cast<size_t>(span / kSampleEvery) + 16;
    res.loads.reserve(readings);
    res.playing.reserve(readings);
    const long long frameLimit = std::llround((span + 120) * kFramesPerGameSecond);
    double firstLoad = -1;      // game time of the level's first load
    double nextSample = 0;
    double lastSinceLoad = 0;
    bool loadPending = false;
    int lastScene = engine.sceneIndex();
    long long f = 0;
    long long still = 0;  // frames in a row with no game time
    for (; f < frameLimit && still < kStillFrames; ++f) {
        const double before = engine.time().time;
        engine.runFrame(kFrame);
        const TimeState& t = engine.time();
        still = t.time > before ? 0 : still + 1;
        const bool loaded = engine.sceneIndex() != lastScene || t.timeSinceLevelLoad < lastSinceLoad;
        lastScene = engine.sceneIndex();
        lastSinceLoad = t.timeSinceLevelLoad;
        if (engine.sceneIndex() == levelScene) {
            if (firstLoad < 0) {
                firstLoad = t.time;
                nextSample = 0;
            }
            const double since = t.time - firstLoad;
            if (loaded) loadPending = true;
            if (loadPending && t.timeSinceLevelLoad >= kLoadSettled && res.loads.size() < res.loads.capacity()) {
                loadPending = false;
                res.loads.push_back(reading(engine, since));
                if (o.readings) out << "  load at " << at(since) << ": " << res.loads.back().objects << " objects, heap " << res.loads.back().heapBytes << " bytes\n";
            }
            if (since >= nextSample) {
                res.playing.push_back(reading(engine, since));
                nextSample = since + kSampleEvery;
            }
            if (since >= span) break;
        }
        if (player->done() || !player->failure().empty()) {
            if (player->done()) ++res.completions;
            else ++res.giveUps;
            newBot();
        }
    }
    bot::attachBot(engine, nullptr);
    res.gameSeconds = firstLoad < 0 ? 0 : engine.time().time - firstLoad;
    res.stops = engine.stopCount();

    if (firstLoad < 0) res.fault = "the bot never reached level " + std::to_string(o.level);
    else if (res.gameSeconds < span) {
        res.fault = "game time stood still: " + at(res.gameSeconds) + " of play in " + std::to_string(f) + " frames";
        res.botStuck = true;
    }
    if (res.stops > 0) {
        std::string sites;
        for (const StopRecord& s : engine.stops()) sites += (sites.empty() ? "" : "; ") + std::to_string(s.count) + "x " + s.site;
        res.fault += (res.fault.empty() ? "" : "; ") + std::string("failure-model stops: ") + sites;
    }
    const double heapFrom = span >= kHeapJudgedFrom ? span / 2 : std::numeric_limits<double>::infinity();
    const std::string growth = soakGrowth(res.loads, res.playing, kWarmUpSeconds, heapFrom);
    res.grew = growth;
    if (!growth.empty()) res.fault += (res.fault.empty() ? "" : "; ") + growth;

    // The readings: at the first minute and at the end.
    const auto reading = [&](const std::vector<SoakSample>& v, const char* what) {
        const SoakSample* first = nullptr;
        for (const SoakSample& s : v)
            if (s.gameSeconds >= kWarmUpSeconds) {
                first = &s;
                break;
            }
        if (!first || v.empty()) {
            out << "  " << what << ": no reading after the first minute\n";
            return;
        }
        const SoakSample& last = v.back();
        size_t most = 0;
        for (const SoakSample& s : v)
            if (s.gameSeconds >= kWarmUpSeconds) most = std::max(most, s.objects);
        out << "  " << what << ": at " << at(first->gameSeconds) << " " << first->objects << " objects, heap " << mib(first->heapBytes) << "; at "
            << at(last.gameSeconds) << " " << last.objects << " objects, heap " << mib(last.heapBytes) << "; most objects after the first minute "
            << most << " (" << v.size() << " readings)\n";
    };
    out << "triform soak: level " << o.level << ": " << at(res.gameSeconds) << " of game time in " << f << " frames, " << res.completions
        << " completions, " << res.giveUps << " times the bot gave up, " << res.stops << " failure-model stops\n";
    reading(res.loads, "at each load");
    reading(res.playing, "while playing");
    if (!std::isfinite(heapFrom)) out << "  (the heap is judged only over the second half of a soak of 10 minutes or more)\n";
    out << "triform soak: level " << o.level << ": " << (res.fault.empty() ? "flat, no stop" : "FAULT: " + res.fault) << '\n';
    if (res.botStuck && res.stops == 0 && growth.empty())
        out << "triform soak: the bot does not get through level " << o.level << " (time stopped behind a screen it does not close): not soaked\n";
    Globals::instance().resetAll();
    Audio::reset();
    return res;
}

void addSoakCommand(CLI::App& app) {
    auto o = std::make_shared<SoakOptions>();
    auto* cmd = app.add_subcommand("soak", "the bot plays a level again and again for a span of game time; live objects and heap must stay flat");
    addGameOptions(*cmd, o->game, "a fresh temporary one with every level open");
    cmd->add_option("--level", o->level, "the level, 1 to 10")->check(CLI::Range(1, kLevels));
    cmd->add_option("--minutes", o->minutes, "minutes of game time in the level, more than 1 (the first is the warm-up) and at most 600")
        ->check(numberFromTo(1.0, 600.0, "MINUTES"));
    cmd->add_flag("--readings", o->readings, "print the objects and the heap at every load of the level");
    cmd->callback([o] {
        const SoakResult r = runSoak(*o, std::cout);
        if (r.botStuck && r.stops == 0 && r.grew.empty()) throw CLI::RuntimeError(kSoakBotStuck);
        if (!r.fault.empty()) throw CLI::RuntimeError(1);
    });
}

}  // namespace tri::app
