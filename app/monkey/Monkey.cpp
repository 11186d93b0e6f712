// `triform monkey`.
#include "app/FreshDataDir.h"
#include "app/monkey/Monkey.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "app/Launch.h"
#include "app/Limits.h"
#include "app/Headless.h"
#include "app/OptionChecks.h"
#include "app/monkey/InputScript.h"
#include "app/monkey/MonkeyPlayer.h"
#include "app/window/Recorder.h"
#include "core/Globals.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/io/FileRead.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace tri::app {
namespace {

// The time scales the game's scripts set: play, the two slow-motion moments, stopped.
constexpr float kTimeScales[] = {0.0f, 0.2f, 0.3f, 1.0f};
// Leaves room for rounding in a computed scale, yet is far below the 0.1 between the two closest
// entries, so a value can match only one of them.
constexpr float kTimeScaleTolerance = 1e-6f;

// The build list the game starts from, as launch() finds it, made absolute so
// the scenario plays from anywhere.
fs::path buildListOf(const std::string& given) {
    // The overloads that take ec report failure through it instead of throwing, so a path that
    // cannot be looked up simply counts as absent.
    std::error_code ec;
    fs::path p = given;
    if (p.empty()) {
        p = "content/build.json";
        // Only the default falls back to the source tree; a path given by the user is kept as it
        // is, even when no such file exists.
        if (!fs::exists(p, ec)) p = fs::path(TRIFORM_SOURCE_DIR) / "content/build.json";
    }
    const fs::path abs = fs::absolute(p, ec);
    // If the path cannot be made absolute the relative one is used, and the scenario then depends
    // on the folder it is played from.
    return ec ? p : abs;
}

// Ends the process when one frame runs past the limit: a frame that never
// returns cannot be reported by the loop that called it.
class Watchdog {
public:
    // A limit of 0 starts no thread, and frameStarts() and frameEnds() are then plain stores
    // nobody reads. The thread starts in the body, after the mutex, condition variable and flag it
    // uses have been built.
    Watchdog(double seconds, std::string whatToSay) : limit_(seconds), say_(std::move(whatToSay)) {
        if (seconds > 0) thread_ = std::thread([this] { watch(); });
    }
    ~Watchdog() {
        {
            // quit_ changes under the mutex that watch() holds while testing it, so the wake-up
            // cannot fall between its test and its sleep. The join is needed because destroying a
            // joinable std::thread terminates the process.
            std::lock_guard lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // inFrame_ is set last: a watcher that sees it true then reads this frame's start time or a
    // later one. Set first, it could pair the new frame with an old start time and report a hang
    // that did not happen.
    void frameStarts(long long frame) {
        frame_.store(frame);
        since_.store(Clock::now().time_since_epoch().count());
        inFrame_.store(true);
    }
    void frameEnds() { inFrame_.store(false); }

private:
    void watch() {
        std::unique_lock lock(m_);
        // wait_for gives false on each timeout, which runs the body about four times a second, and
        // true once quit_ is set, which ends the loop. With a limit of 30 s a hang is therefore
        // noticed some 30 to 30.25 s into the frame.
        while (!cv_.wait_for(lock, std::chrono::milliseconds(250), [this] { return quit_; })) {
            if (!inFrame_.load()) continue;
            const double took = std::chrono::duration<double>(Clock::now().time_since_epoch() - Clock::duration(since_.load())).count();
            if (took > limit_) {
                std::cerr << "triform monkey: FAULT: frame " << frame_.load() << " has run for " << took << " s of wall time (a hang); "
                          << say_ << std::endl;
                // The game thread is still inside the frame, so the process leaves without running
                // destructors or exit handlers beneath it. No scenario is saved on this path,
                // which is why say_ carries a command that repeats the run.
                _exit(1);
            }
        }
    }

    double limit_;
    std::string say_;
    std::atomic<long long> frame_{0};
    // A start time as a raw tick count, since the atomic needs a plain number; watch() turns it
    // back into a Clock::duration.
    std::atomic<Clock::rep> since_{0};
    std::atomic<bool> inFrame_{false};
    std::mutex m_;
    std::condition_variable cv_;
    bool quit_ = false;
    std::thread thread_;
};

// Names the platform and video mode only when they differ from "phone" and "watched". Seed 7, 500
// frames on desktop gives "--seed 7 --frames 500 --platform desktop --record FILE.scn".
std::string replayHint(const MonkeyOptions& o, long long frames) {
    return "replay it with: triform monkey --seed " + std::to_string(o.game.seed) + " --frames " + std::to_string(frames) +
           (o.game.platform == "phone" ? "" : " --platform " + o.game.platform) + (o.game.video == "watched" ? "" : " --video " + o.game.video) +
           " --record FILE.scn, then: triform run FILE.scn";
}

// One run from start to summary, good for a single play(): the result, the script and the player's
// counts build up and are not cleared. The engine is replaced at each restart, while the player,
// script and data directory last for the whole run.
class MonkeyRun {
public:
    MonkeyRun(const MonkeyOptions& o, std::ostream& out) : o_(o), out_(out), monkey_(static_cast<uint64_t>(o.game.seed)) {}

    MonkeyResult play() {
        if (o_.game.prefs.empty() && fresh_.path().empty()) {
            res_.fault = "cannot make a temporary data directory for a fresh install";
            out_ << "triform monkey: " << res_.fault << '\n';
            return res_;
        }
        const fs::path build = buildListOf(o_.game.build);
        out_ << "triform monkey: seed " << o_.game.seed << ", " << o_.frames << " frames from " << (o_.game.prefs.empty() ? "a fresh install" : "the data in " + o_.game.prefs) << ", " << o_.game.platform
             << ", videos " << o_.game.video << "; " << replayHint(o_, o_.frames) << std::endl;
        const AdMode ads = adModeFromName(o_.game.video).value_or(AdMode::Watched);
        // Must come before start(), which appends the starting preferences and the first scene
        // load to the same script.
        script_.setUp(build, static_cast<uint64_t>(o_.game.seed), o_.game.platform == "desktop" ? PlatformKind::Desktop : PlatformKind::Phone,
                      kScreenWidth, kScreenHeight, ads);
        if (!start(build)) {
            res_.fault = "the game did not start";
            out_ << "triform monkey: " << res_.fault << '\n';
            return res_;
        }
        // Created after the first start, so loading the game is not timed; later restarts happen
        // between frames and are not timed either.
        Watchdog watchdog(o_.hangSeconds, replayHint(o_, o_.frames));
        for (long long f = 0; f < o_.frames && res_.fault.empty(); ++f) {
            monkey_.beforeFrame(*engine_);
            // The events are copied into the script after the player has queued them and before
            // runFrame() sees them. Recording at any other point would tie them to the wrong frame
            // in the replay.
            script_.input(Input::of(*engine_).source().pending());
            script_.frame();
            const auto t0 = Clock::now();
            watchdog.frameStarts(f);
            engine_->runFrame(kFrame);
            watchdog.frameEnds();
            ++res_.frames;
            const double took = std::chrono::duration<double>(Clock::now() - t0).count();
            // Catches a slow frame that did return before the watchdog's next look. No replay
            // check goes with it, because wall time differs from one playback to the next.
            if (o_.hangSeconds > 0 && took > o_.hangSeconds)
                fault("frame took " + std::to_string(took) + " s of wall time (a hang)", "");
            check();
            if (res_.fault.empty() && services(*engine_).quitRequested()) {
                // The exit dialog quit the game: a person starts it again.
                script_.restart();
                // Counted before start(), which writes the starting preferences into the script
                // only while this is 0.
                ++res_.restarts;
                if (!start(build)) fault("the game did not start again after a quit", "");
            }
        }
        if (!o_.record.empty()) {
            // A run with a fault already has its closing lines from fault(), so the passing checks
            // are added only to one without.
            if (res_.fault.empty()) {
                script_.line("");
                script_.line("# The run ended with no fault:");
                script_.line("expect stops == 0");
                script_.line("expect scene index == " + std::to_string(engine_->sceneIndex()));
            }
            save(o_.record);
        } else if (!res_.fault.empty()) {
            // Without --record only a failing run leaves a file. Its name depends on the seed
            // alone, so repeating a seed in the same folder uses the same name.
            const fs::path dir = o_.keep.empty() ? fs::temp_directory_path() : fs::path(o_.keep);
            save(dir / ("monkey-seed-" + std::to_string(o_.game.seed) + ".scn"));
        }
        // Reads the scene and the build list from the engine, so it has to run before the reset
        // below.
        summary();
        engine_.reset();
        Globals::instance().resetAll();
        Audio::reset();
        return res_;
    }

private:
    // Serves the first start and each restart alike. The old engine must be gone before the new
    // one is built on the same directory, so that the new one reads the preferences just flushed.
    bool start(const fs::path& build) {
        engine_.reset();  // flushes the preferences, as quitting does
        Globals::instance().resetAll();
        Audio::reset();
        monkey_.restarted();
        EngineConfig cfg;
        cfg.prefsDirectory = o_.game.prefs.empty() ? fresh_.path() : fs::path(o_.game.prefs);
        cfg.reproducibleLoads = true;  // the same frames on any machine, so the scenario replays them
        cfg.randomSeed = static_cast<uint64_t>(o_.game.seed);
        engine_ = std::make_unique<Engine>(cfg);
        applyGameOptions(*engine_, o_.game);
        Input::of(*engine_).source().setScreenSize(kScreenWidth, kScreenHeight);
        // As the scenario's `ads skipped` or `ads failed` line does.
        if (o_.game.video != "watched") services(*engine_).ads().initialize(true);
        // The baseline for check(), taken before launch(), so a write made while the first scene
        // loads is still verified after the next frame.
        prefWrites_ = engine_->prefs().writeCount();
        if (res_.restarts == 0) script_.startsFrom(engine_->prefs().values());
        script_.launched();
        if (!launch(*engine_, {build.string(), ""})) return false;
        // Noted here as well as in check(), since the first frame may already move on to another
        // scene.
        res_.scenes.insert(engine_->sceneIndex());
        return true;
    }

    // Runs after each frame and stops at the first rule broken. The replay line passed to fault()
    // states what ought to hold, so playback fails at it for as long as the fault is there: a
    // scale of 0.5 gives "expect timescale != 0.500000".
    void check() {
        Engine& e = *engine_;
        res_.scenes.insert(e.sceneIndex());
        if (!isGameTimeScale(e.timeScale())) {
            const std::string s = std::to_string(e.timeScale());
            fault("the time scale is " + s + ", not one of 0, 0.2, 0.3, 1", "expect timescale != " + s);
            return;
        }
        if (e.stopCount() > 0) {
            std::string sites;
            for (const StopRecord& s : e.stops()) sites += (sites.empty() ? "" : "; ") + s.site;
            fault("a failure-model stop: " + sites, "expect stops == 0");
            return;
        }
        Preferences& p = e.prefs();
        // Compares counts, not contents: if the count goes from 3 to 5 within one frame, the file
        // is read once, as only its last state is on disk.
        if (p.writeCount() != prefWrites_) {
            prefWrites_ = p.writeCount();
            ++res_.prefWrites;
            checkPrefsFile(p);
        }
    }

    // The file just written must read back, through the store's own reader, to
    // the values the game holds.
    void checkPrefsFile(const Preferences& p) {
        if (p.hasUnwrittenChanges()) return;  // set again since: the next write is checked
        std::string text, error;
        PrefMap read;
        // Parsing runs only on text that was read, and both steps put their reason in the same
        // error string.
        if (!readRegularFile(p.filePath(), fileLimits::kPreferences, text, error) || !parsePrefsText(text, read, error)) {
            fault("the preference file does not read back: " + error, restartCheck(p));
            return;
        }
        // Compares the whole maps, so a missing or extra key is a fault just as a changed value
        // is.
        if (read != p.values()) fault("the preference file holds other values than the game", restartCheck(p));
    }

    // A replay's check of the file: after a restart the game must read the values it had.
    static std::string restartCheck(const Preferences& p) {
        // Built from the values in memory, not from the file. One "restart" line is followed by an
        // expectation for each preference; an integer held at 3 ends its line with "== 3".
        std::string lines = "restart";
        for (const auto& [key, v] : p.values())
            lines += "\nexpect pref " + scenarioQuoted(key) + " == " + (v.isFloat ? numberText(v.f) : std::to_string(v.i));
        return lines;
    }

    // Setting res_.fault is what ends the loop in play(). The number printed includes the frame at
    // fault, because play() counts a frame before checking it: a fault in the very first one reads
    // "after frame 1".
    void fault(const std::string& what, const std::string& replayCheck) {
        res_.fault = what;
        out_ << "triform monkey: FAULT after frame " << res_.frames << " in scene " << engine_->sceneIndex() << " \"" << engine_->sceneName()
             << "\": " << what << '\n';
        script_.line("");
        script_.line("# The monkey (seed " + std::to_string(o_.game.seed) + ") found after this frame: " + what);
        if (!replayCheck.empty()) script_.line(replayCheck);
    }

    // A scenario that cannot be written is only reported; the run's verdict stays as it was and
    // res_.scenario stays empty.
    void save(const fs::path& file) {
        std::string error;
        if (script_.save(file, error)) {
            res_.scenario = file;
            out_ << "triform monkey: the input is in " << file.string() << (res_.fault.empty() ? "" : "; replay it with: triform run " + file.string())
                 << '\n';
        } else {
            out_ << "triform monkey: " << error << '\n';
        }
    }

    void summary() {
        std::string names;
        for (int i : res_.scenes) {
            // An index outside the build list is shown as a bare number instead of being looked
            // up.
            const std::string n = i >= 0 && static_cast<size_t>(i) < engine_->buildList().size() ? engine_->buildList()[i].name : std::to_string(i);
            names += (names.empty() ? "" : ", ") + n;
        }
        out_ << "triform monkey: seed " << o_.game.seed << ": " << res_.frames << " frames, " << monkey_.taps() << " taps, " << monkey_.drags()
             << " drags, " << monkey_.keys() << " keys, " << res_.restarts << " restarts, " << res_.prefWrites
             << " preference files read back; scenes " << names << " (" << res_.scenes.size() << " of " << engine_->buildList().size()
             << "); " << (res_.fault.empty() ? "no fault" : "FAULT: " + res_.fault) << '\n';
    }

    const MonkeyOptions& o_;
    std::ostream& out_;
    // Declared before engine_, and members are destroyed in reverse order, so an engine left over
    // from an early return goes before its data directory.
    FreshDataDir fresh_{"triform-monkey"};
    MonkeyPlayer monkey_;
    InputScript script_;
    std::unique_ptr<Engine> engine_;
    // The store's own write count when last looked at, reset for each engine; res_.prefWrites is
    // the tally for the whole run.
    int prefWrites_ = 0;
    MonkeyResult res_;
};

}  // namespace

// NaN compares false with every entry, so it is rejected like any other foreign value.
bool isGameTimeScale(float s) {
    for (float v : kTimeScales)
        if (std::fabs(s - v) <= kTimeScaleTolerance) return true;
    return false;
}

MonkeyResult playMonkey(const MonkeyOptions& o, std::ostream& out) { return MonkeyRun(o, out).play(); }

// The parser keeps references to the option fields and runs the callback after this function has
// returned; the shared pointer captured by the callback keeps them alive until then.
void addMonkeyCommand(CLI::App& app) {
    auto o = std::make_shared<MonkeyOptions>();
    auto* cmd = app.add_subcommand("monkey", "a seeded random player plays from a fresh install; any fault is printed with a scenario that replays it");
    addGameOptions(*cmd, o->game, "a fresh temporary one: a first start");
    cmd->add_option("--frames", o->frames, "frames to play, 1 to 1000000")->check(CLI::Range(1LL, kMaxFrames));
    cmd->add_option("--hang-seconds", o->hangSeconds, "wall time one frame may take before it counts as a hang (0: no limit)")
        ->check(numberFromTo(0.0, 3600.0, "SECONDS"));
    cmd->add_option("--record", o->record, "write the input as a scenario to this file, fault or not");
    cmd->add_option("--keep", o->keep, "folder for the scenario of a failing run (default: the temporary folder)");
    cmd->callback([o] {
        const MonkeyResult r = playMonkey(*o, std::cout);
        // The number becomes the exit code of the process, so a script that runs the command can
        // tell a fault from a normal end.
        if (!r.fault.empty()) throw CLI::RuntimeError(1);
    });
}

}  // namespace tri::app
