// Plays a scenario on a headless engine: set-up, scene loads, frames, player
// input, direct writes into the game, and checks.
#include "app/scenario/Runner.h"
#include "app/scenario/Writes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "core/Globals.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/io/FileRead.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace fs = std::filesystem;

namespace tri::scenario {

namespace {

// An action that cannot be done (no such object, a refused load): the file
// stops there, since what follows would test nothing.
struct ActionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string inQuotes(std::string_view s) { return quotedText(s); }

// A fresh directory under the system's temporary directory ($TMPDIR), removed
// with it. Throws ActionError, saying why, when none can be made.
class TempDir {
public:
    // If this throws, the destructor doesn't run, which is right because no directory exists yet
    // to remove. Both failures arrive as ActionError, so play() reports them and stops the file.
    TempDir() {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec) throw ActionError("no temporary directory for the preferences: " + ec.message() + " (check TMPDIR)");
        // mkdtemp needs a template ending in six X characters and overwrites them in place with a
        // unique suffix. So the name is built in a writable string, and path_ takes it only after
        // the call has succeeded.
        std::string tmpl = (base / "triform-scenario-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw ActionError("cannot make a temporary preference directory in " + base.string() + ": " + std::strerror(errno) +
                              " (check TMPDIR)");
        path_ = tmpl;
    }
    // The error_code overload keeps remove_all from throwing out of a destructor. A directory that
    // can't be removed is left behind without a report.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Each object owns one directory on disk. A copy would remove the same directory a second
    // time, while the other object might still be using it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The current directory wins over the source tree, which is tried only in builds that define
// TRIFORM_SOURCE_DIR. An empty path means no list was found. startEngine() then starts without
// one, and scenes can still be loaded by file.
fs::path defaultBuildList() {
    std::error_code ec;
    const fs::path local = fs::path("content") / "build.json";
    if (fs::exists(local, ec)) return local;
#ifdef TRIFORM_SOURCE_DIR
    const fs::path source = fs::path(TRIFORM_SOURCE_DIR) / "content" / "build.json";
    if (fs::exists(source, ec)) return source;
#endif
    return {};
}

// Frames of `frameTime` that make `seconds`; ActionError beyond kMaxFrames
// (a tiny frame time or a huge span would otherwise hang the run).
long long framesFor(double seconds, double frameTime, const char* what) {
    const double frames = seconds / frameTime;
    // The test is negated so that NaN is refused too: 0 seconds at a frame time of 0 gives NaN,
    // and NaN <= kMaxFrames is false. An infinite quotient fails the same way. The check must come
    // before llround, whose result is unspecified for values that don't fit a long long.
    if (!(frames <= static_cast<double>(kMaxFrames))) {
        std::ostringstream m;
        m << what << " of " << seconds << " seconds at a frame time of " << frameTime << " s is more than " << kMaxFrames
          << " frames";
        throw ActionError(m.str());
    }
    // Rounds to the nearest whole frame, halves away from zero. At a frame time of 0.25 s, 1.1
    // seconds is 4.4 and gives 4 frames, while 0.625 seconds is 2.5 and gives 3. A span under half
    // a frame gives 0.
    return std::llround(frames);
}

// NaN is close to nothing, not even to another NaN, because the comparison is then false. Two
// equal infinities also differ here, since their difference is NaN.
bool numbersClose(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

bool compareNumbers(double actual, double expected, CompareOp op, double tol) {
    switch (op) {
        case CompareOp::Eq: return numbersClose(actual, expected, tol);
        case CompareOp::Ne: return !numbersClose(actual, expected, tol);
        case CompareOp::Lt: return actual < expected;
        case CompareOp::Le: return actual <= expected + tol;
        case CompareOp::Gt: return actual > expected;
        case CompareOp::Ge: return actual >= expected - tol;
    }
    return false;
}

// Equality of two values, numbers (also inside lists) within the tolerance.
bool valuesEqual(const json& a, const json& e, double tol) {
    // Both sides are compared as doubles, so an integer 3 equals 3.0.
    if (a.is_number() && e.is_number()) return numbersClose(a.get<double>(), e.get<double>(), tol);
    if (a.is_array() && e.is_array()) {
        // Lists of different lengths are unequal whatever they hold. Otherwise the elements are
        // compared pairwise by recursion, so [1, [2, 3]] gets the tolerance at every depth.
        if (a.size() != e.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!valuesEqual(a[i], e[i], tol)) return false;
        return true;
    }
    // Strings, booleans, null and values of differing kinds must match exactly; the tolerance
    // plays no part.
    return a == e;
}

const char* opText(CompareOp op) {
    switch (op) {
        case CompareOp::Eq: return "==";
        case CompareOp::Ne: return "!=";
        case CompareOp::Lt: return "<";
        case CompareOp::Le: return "<=";
        case CompareOp::Gt: return ">";
        case CompareOp::Ge: return ">=";
    }
    return "?";
}

// Three numbers of a `set position|rotation|velocity` line, each within float range.
glm::vec3 vec3Of(const json& v) {
    // The indexing doesn't check the length, so the caller must pass a list with at least three
    // elements.
    glm::vec3 out{};
    for (int i = 0; i < 3; ++i)
        if (!toFloat(v[static_cast<size_t>(i)], out[i])) throw ActionError(formatValue(v) + " is beyond float range");
    return out;
}
json vecJson(const glm::vec3& v) { return json::array({v.x, v.y, v.z}); }
json vecJson(const glm::vec4& v) { return json::array({v.x, v.y, v.z, v.w}); }

// Plays one scenario once. execute() carries out commands in file order against engine_, and
// read() and holds() look at the result. Two kinds of trouble are kept apart: fail() throws and
// ends the file, while a check that doesn't hold is counted and the play goes on. Choices such as
// platform, screen and seed are stored here as well as applied, because a restart builds a new
// engine that must receive them again.
class Run {
public:
    Run(const Scenario& s, const RunOptions& o, std::ostream& out) : scn_(s), opts_(o), out_(out) {}

    // Exceptions derived from std::exception that arise while starting or playing become a
    // reported line plus `stopped`, so the clean-up below still runs. A scenario with no commands
    // passes if the engine starts, since nothing has failed or stopped.
    FileResult play() {
        FileResult res;
        // Globals and audio state belong to the whole process, not to an engine. They are reset
        // here and again at the end so that one scenario file can't influence the next.
        Globals::instance().resetAll();
        Audio::reset();
        try {
            prefsDir_.emplace();
            size_t i = 0;
            // A leading preference file is copied before the engine exists, so the engine finds it
            // in place when it starts. The loop below then begins at 1; execute() refuses this
            // command anywhere else.
            if (!scn_.commands.empty() && scn_.commands[0].kind == CommandKind::PrefsFrom) {
                current_ = &scn_.commands[0];
                copyPrefsFrom(scn_.commands[0].path);
                i = 1;
            }
            current_ = nullptr;
            startEngine();
            for (; i < scn_.commands.size(); ++i) {
                current_ = &scn_.commands[i];
                execute(*current_);
            }
        } catch (const ActionError& e) {
            report(current_ ? current_->line : 0, std::string("error: ") + e.what());
            res.stopped = true;
        } catch (const std::exception& e) {
            report(current_ ? current_->line : 0, std::string("error: ") + e.what());
            res.stopped = true;
        }
        // The engine goes first because closing it writes the preferences, which needs the
        // directory that prefsDir_ removes further down. The globals are cleared only once no
        // engine is left to use them.
        engine_.reset();
        Globals::instance().resetAll();
        Audio::reset();
        prefsDir_.reset();
        res.heldChecks = held_;
        res.failedChecks = failures_;
        // Both conditions count: a file can stop without a failed check, and can run to its end
        // with some checks failed.
        res.passed = failures_ == 0 && !res.stopped;
        if (!res.passed || opts_.verbose) {
            const auto& diags = log_.diagnostics();
            // quotedDiagnostics_ counts from 1, with 0 meaning that none was quoted. If the third
            // diagnostic was already part of an error message, it is 3, and index 2 is skipped
            // here.
            for (size_t i = 0; i < diags.size(); ++i)
                if (i + 1 != quotedDiagnostics_) out_ << "    engine: " << diags[i] << "\n";
        }
        if (opts_.verbose)
            for (const auto& d : log_.debugLines()) out_ << "    log: " << d << "\n";
        return res;
    }

private:
    // ---- reporting ----
    void report(int line, const std::string& msg) { out_ << scn_.file << ":" << line << ": " << msg << "\n"; }
    // Being [[noreturn]], it lets component(), field() and similar functions end in a call to it
    // without returning a value.
    [[noreturn]] void fail(const std::string& msg) { throw ActionError(msg); }

    // ---- paths ----
    // A relative path is looked up next to the scenario file first, then from
    // the current directory.
    fs::path resolveFile(const std::string& p) const {
        const fs::path path(p);
        if (path.is_absolute()) return path;
        // For a scenario "levels/a.scn", the path "p.json" is tried as "levels/p.json" first.
        const fs::path besides = fs::path(scn_.file).parent_path() / path;
        std::error_code ec;
        if (fs::exists(besides, ec)) return besides;
        // Returned even if nothing exists there; the caller's own read or load then fails and
        // names the path.
        return path;
    }

    // ---- the engine ----
    void copyPrefsFrom(const std::string& file) {
        // The text is read in full, within the size limit, before anything is written.
        const fs::path src = resolveFile(file);
        std::string text, error;
        if (!readRegularFile(src, fileLimits::kPreferences, text, error)) fail("cannot use the preference file: " + error);
        fs::path dst;
        {
            // The temporary Preferences object is there only to tell the file name it uses in this
            // directory. Its scope ends before the copy is written, so nothing it does on closing
            // can touch the copied text.
            Preferences probe(prefsDir_->path());
            dst = probe.filePath();
        }
        std::ofstream out(dst, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the test matters: buffered text may reach the disk only now, and a full
        // disk would otherwise go unnoticed.
        out.close();
        if (!out) fail("cannot copy the preference file to " + inQuotes(dst.string()) + ": " + std::strerror(errno));
    }

    // Used for the first start and for each restart. The engine must exist before the steps below,
    // since they all act on it. Settings the scenario never chose are empty and leave the engine
    // as it was built; without a seed, 0 is used so that runs repeat.
    void startEngine() {
        engine_ = std::make_unique<Engine>(EngineConfig{prefsDir_->path(), {}, seed_.value_or(0), /*reproducibleLoads=*/true});
        // A list already in use wins, then the one from the run options, then the default. After a
        // successful first start buildList_ is set, so a restart takes the same list again without
        // a new search.
        const fs::path build = buildList_.empty() ? (opts_.buildList.empty() ? defaultBuildList() : opts_.buildList) : buildList_;
        if (!build.empty()) useBuildList(build);
        if (platform_) Input::of(*engine_).setPlatform(*platform_);
        if (screen_) Input::of(*engine_).source().setScreenSize(screen_->first, screen_->second);
        if (adMode_) {
            services(*engine_).localAds().settings().mode = *adMode_;
            // In overlay mode the game is left to initialise the service itself, so only the other
            // modes do it here.
            if (*adMode_ != AdMode::Overlay) services(*engine_).ads().initialize(true);
        }
        // Touches belong to the input of the engine that has just been replaced. After a restart a
        // finger must be put down again before it can move or lift.
        fingers_.clear();
    }

    void useBuildList(const fs::path& file) {
        // The engine reads the list itself; a folder, a device or a huge file is refused here first.
        std::string text, error;
        if (!readRegularFile(file, fileLimits::kBuildList, text, error)) fail("cannot use the build list: " + error);
        if (!engine_->loadBuildList(file)) fail("cannot use the build list " + inQuotes(file.string()) + lastDiagnostic());
        // Its web-page addresses too, so a scenario can press a link button.
        services(*engine_).loadBuildSettings(file);
        // Remembered only once the engine has accepted the list, and read again by startEngine()
        // after a restart.
        buildList_ = file;
        buildBase_ = file.parent_path();
    }

    // The engine's latest diagnostic, quoted in an error (and then not repeated
    // in the list of diagnostics printed under a failed file).
    std::string lastDiagnostic() {
        if (log_.diagnostics().empty()) return {};
        quotedDiagnostics_ = log_.diagnostics().size();
        return ": " + log_.diagnostics().back();
    }

    Engine& engine() { return *engine_; }
    // Looked up at each call because a restart replaces the engine; a reference kept across it
    // would refer to the old one's input.
    InputSource& feed() { return Input::of(*engine_).source(); }

    // Finds an object or stops the file, so callers never handle null. Some callers ignore the
    // result and want only the check, which gives a missing object this clearer message before the
    // UI is asked about it.
    GameObject& object(const std::string& path) {
        GameObject* o = engine_->findPath(path);
        if (!o) fail("no object at " + inQuotes(path) + sceneHint());
        return *o;
    }
    std::string sceneHint() const {
        if (engine_->sceneName().empty() && engine_->roots().empty()) return " (no scene is loaded)";
        return " in scene " + inQuotes(engine_->sceneName());
    }

    Component& component(GameObject& o, const std::string& type) {
        std::string have;
        for (auto& c : o.components()) {
            // Destroyed components can still be in the list. They must be neither matched nor
            // named in the error. When an object carries the same type twice, the first live one
            // is taken, and the name must match exactly.
            if (c->destroyed()) continue;
            if (c->typeName() == type) return *c;
            have += (have.empty() ? "" : ", ") + c->typeName();
        }
        fail("object " + inQuotes(o.path()) + " has no " + type + (have.empty() ? " (it has no components)" : " (it has: " + have + ")"));
    }

    static std::string names(const std::vector<std::string>& v) {
        std::string s;
        for (auto& n : v) s += (s.empty() ? "" : ", ") + n;
        return s.empty() ? "none" : s;
    }

    const FieldInfo& field(Component& c, const std::string& name) {
        if (const FieldInfo* f = c.type().field(name)) return *f;
        std::vector<std::string> all;
        for (auto& f : c.type().fields) all.push_back(f.name);
        fail(c.typeName() + " has no field '" + name + "' (its fields: " + names(all) + ")");
    }

    glm::vec2 centreOf(const std::string& path) {
        // Checked first so that a missing object and an object without a widget give different
        // errors.
        object(path);
        auto p = UiSystem::of(*engine_).centrePixels(path);
        if (!p) fail("object " + inQuotes(path) + " has no widget to touch");
        return *p;
    }

    // ---- commands ----
    void execute(const Command& c) {
        switch (c.kind) {
            // play() consumes this command when it is the first one, so reaching it here means it
            // stands later, when the engine has already started with its preferences.
            case CommandKind::PrefsFrom: fail("'prefs FILE' must come first");
            case CommandKind::Build: useBuildList(resolveFile(c.path)); break;
            case CommandKind::Platform:
                // Names other than "phone" select the desktop.
                platform_ = c.name == "phone" ? PlatformKind::Phone : PlatformKind::Desktop;
                Input::of(*engine_).setPlatform(*platform_);
                break;
            case CommandKind::Screen:
                screen_ = {static_cast<int>(c.count), static_cast<int>(c.count2)};
                feed().setScreenSize(screen_->first, screen_->second);
                break;
            case CommandKind::Seed:
                // Stored as well as applied: after a restart the new engine starts from this seed
                // again and doesn't continue the old sequence.
                seed_ = static_cast<uint64_t>(c.count);
                engine_->random().seed(*seed_);
                break;
            case CommandKind::Ads:
                // A name that isn't recognised counts as Watched.
                adMode_ = adModeFromName(c.name).value_or(AdMode::Watched);
                services(*engine_).localAds().settings().mode = *adMode_;
                // The window's overlay, as a recorded run had it: the game initialises the service itself.
                if (*adMode_ == AdMode::Overlay) break;
                // As the intro scene does at start-up, so a scenario that begins in a
                // level can still be granted a rewarded video.
                if (!services(*engine_).ads().initialized()) services(*engine_).ads().initialize(true);
                break;
            case CommandKind::SkipAd:
                if (!services(*engine_).localAds().overlay()) fail("no rewarded video is showing (its overlay needs 'ads overlay')");
                services(*engine_).localAds().skip();
                break;
            // Used by the later advance commands and by drag, and kept over a restart. A command
            // that lists its own frame times ignores it.
            case CommandKind::FrameTime: frameTime_ = c.x; break;
            case CommandKind::Restart:
                // The reset can't be left to the assignment in startEngine(), which builds the new
                // engine before it releases the old one. The new engine would then start before
                // the old one had saved. prefsDir_ stays, so saved preferences survive a restart
                // while globals and audio start afresh.
                engine_.reset();  // flushes the preferences, as quitting does
                Globals::instance().resetAll();
                Audio::reset();
                startEngine();
                break;
            case CommandKind::LoadIndex: loadIndex(static_cast<int>(c.count)); break;
            case CommandKind::LoadName: {
                // The name is turned into an index so that loads by name and by number share
                // loadIndex() and its errors.
                const int i = engine_->buildIndexOf(c.path);
                if (i < 0) fail("no scene named " + inQuotes(c.path) + " in the build list" + buildListHint());
                loadIndex(i);
                break;
            }
            case CommandKind::LoadFile: {
                const fs::path f = resolveFile(c.path);
                if (!engine_->loadSceneFile(f)) fail("cannot load " + inQuotes(f.string()) + lastDiagnostic());
                break;
            }
            case CommandKind::AdvanceFrames: engine_->runFrames(static_cast<int>(c.count), frameTime_); break;
            case CommandKind::AdvanceSeconds: {
                // At a frame time of 0.25 s, advancing 2 seconds runs 8 frames. The count is fixed
                // before the first frame, so nothing the game does while running can change it.
                const long long frames = framesFor(c.x, frameTime_, "advance");
                for (long long i = 0; i < frames; ++i) engine_->runFrame(frameTime_);
                break;
            }
            case CommandKind::AdvanceUntil: advanceUntil(c); break;
            case CommandKind::Frames:
                // Each frame gets its own length from the list, which allows an uneven rhythm to
                // be replayed. frameTime_ is unchanged afterwards.
                for (const double t : c.times) engine_->runFrame(t);
                break;
            case CommandKind::SetField: {
                Component& comp = component(object(c.path), c.component);
                std::string why;
                if (!writeField(*engine_, comp, field(comp, c.name), c.value, why)) fail(why);
                break;
            }
            case CommandKind::SetGlobal: {
                const GlobalInfo* g = Globals::instance().find(c.path);
                if (!g) fail("no global " + c.path + globalHint(c.path));
                std::string why;
                if (!writeGlobal(*g, c.value, why)) fail(why);
                break;
            }
            case CommandKind::SetPref: {
                std::string why;
                if (!writePref(engine_->prefs(), c.path, c.value, why)) fail(why);
                break;
            }
            // Should the value not be a boolean, get<bool>() throws, and play() reports it and
            // stops the file.
            case CommandKind::SetActive: object(c.path).setActive(c.value.get<bool>()); break;
            case CommandKind::SetEnabled: component(object(c.path), c.component).setEnabled(c.value.get<bool>()); break;
            case CommandKind::SetTimeScale: {
                std::string why;
                if (!writeTimeScale(*engine_, c.value, why)) fail(why);
                break;
            }
            case CommandKind::SetSoundPaused: Audio::setPaused(c.value.get<bool>()); break;
            case CommandKind::SetFill: {
                GameObject& o = object(c.path);
                auto* img = o.getComponent<Image>();
                if (!img) fail("object " + inQuotes(c.path) + " has no Image");
                const double d = c.value.get<double>();
                // Clamped before it is narrowed, because a double beyond float range has no
                // defined float value. 1e300 becomes 2 and -5 becomes -1, while 1.5 passes
                // unchanged, so a scenario can still hand over amounts outside 0 to 1. NaN is
                // passed on as it is.
                img->setFillAmount(std::isnan(d) ? d : static_cast<float>(std::clamp(d, -1.0, 2.0)));
                break;
            }
            case CommandKind::SetText: {
                GameObject& o = object(c.path);
                // An object with both kinds of label has only its Text changed.
                if (auto* t = o.getComponent<Text>()) t->setText(c.value.get<std::string>());
                else if (auto* t3 = o.getComponent<Text3D>()) t3->setText(c.value.get<std::string>());
                else fail("object " + inQuotes(c.path) + " has no text label");
                break;
            }
            case CommandKind::SetPosition: object(c.path).transform().setPosition(vec3Of(c.value)); break;
            case CommandKind::SetRotation: object(c.path).transform().setEulerAngles(vec3Of(c.value)); break;
            case CommandKind::SetVelocity: {
                GameObject& o = object(c.path);
                auto* body = o.getComponent<Rigidbody>();
                if (!body) fail("object " + inQuotes(c.path) + " has no Rigidbody");
                body->setVelocity(vec3Of(c.value));
                break;
            }
            case CommandKind::PlayClip: {
                GameObject& o = object(c.path);
                auto* a = o.getComponent<Animation>();
                if (!a) fail("object " + inQuotes(c.path) + " has no Animation");
                if (!a->play(c.name)) {
                    std::vector<std::string> all;
                    for (auto& clip : a->clips) all.push_back(clip.name);
                    fail("the Animation of " + inQuotes(c.path) + " has no clip " + inQuotes(c.name) + " (its clips: " + names(all) + ")");
                }
                break;
            }
            case CommandKind::Call: call(c); break;
            case CommandKind::Click:
            case CommandKind::Press:
            case CommandKind::Release: {
                // Only the existence check is wanted here; the UI calls below take the path. If
                // the UI refuses the action, its reason is added to the error and the file stops.
                object(c.path);
                std::string err;
                auto& ui = UiSystem::of(*engine_);
                const bool ok = c.kind == CommandKind::Click ? ui.click(c.path, &err)
                              : c.kind == CommandKind::Press ? ui.press(c.path, &err)
                                                             : ui.release(c.path, &err);
                if (!ok) fail("cannot " + std::string(c.kind == CommandKind::Click ? "click" : c.kind == CommandKind::Press ? "press" : "release") + " " + inQuotes(c.path) + ": " + err);
                break;
            }
            case CommandKind::TouchAt: touch(c.finger, {c.x, c.y}); break;
            case CommandKind::TouchOn: touch(c.finger, centreOf(c.path)); break;
            case CommandKind::MoveTo: moveFinger(c.finger, {c.x, c.y}); break;
            // Relative to the finger's last recorded point: from (100, 50), a move by (20, -10)
            // ends at (120, 40). It fails if the finger isn't down.
            case CommandKind::MoveBy: moveFinger(c.finger, fingerAt(c.finger) + glm::vec2(c.x, c.y)); break;
            case CommandKind::MoveOnto: moveFinger(c.finger, centreOf(c.path)); break;
            case CommandKind::Lift:
            case CommandKind::LiftAt:
            case CommandKind::Cancel:
                // Called for its check alone: a finger that isn't down stops the file before
                // anything is sent to the input.
                fingerAt(c.finger);
                if (c.kind == CommandKind::Lift) feed().touchEnded(c.finger);
                else if (c.kind == CommandKind::LiftAt) feed().touchEnded(c.finger, glm::vec2(c.x, c.y));
                else feed().touchCancelled(c.finger);
                // Forgotten in all three cases, so a later move of this finger fails until it
                // touches again.
                fingers_.erase(c.finger);
                break;
            // A tap takes an unused finger number, so it can't disturb a finger the scenario is
            // holding. It isn't entered in fingers_, and there is nothing to lift afterwards.
            case CommandKind::TapAt: feed().tap(freeFinger(), {c.x, c.y}); break;
            case CommandKind::TapOn: feed().tap(freeFinger(), centreOf(c.path)); break;
            case CommandKind::Drag: {
                // The offset is a fraction of the screen, not pixels. On a 1000 by 500 screen, a
                // drag by (0.1, 0.2) from a centre at (300, 200) ends at (400, 300). The finger
                // stays down, so the scenario must lift it.
                const glm::vec2 start = centreOf(c.path);
                const glm::vec2 screen = Input::of(*engine_).screenSize();
                touch(c.finger, start);
                engine_->runFrame(frameTime_);  // the knob sees the finger go down before it moves
                moveFinger(c.finger, start + glm::vec2(c.x, c.y) * screen);
                break;
            }
            case CommandKind::MouseMoveTo: feed().mouseMoved({c.x, c.y}); break;
            case CommandKind::MouseMoveOnto: feed().mouseMoved(centreOf(c.path)); break;
            // For mouse commands the `finger` field carries the button number.
            case CommandKind::MouseDown: feed().mouseButton(c.finger, true); break;
            case CommandKind::MouseUp: feed().mouseButton(c.finger, false); break;
            case CommandKind::KeyDown:
            case CommandKind::KeyUp: {
                const auto k = keyFromName(c.name);
                if (!k) fail("no key named " + inQuotes(c.name));
                feed().key(*k, c.kind == CommandKind::KeyDown);
                break;
            }
            case CommandKind::Expect: {
                std::string why;
                // A failed check is counted and reported, but the file plays on, so one run can
                // show several failures.
                if (!holds(c.check, &why)) {
                    ++failures_;
                    report(c.line, "expect " + c.check.text + ": " + why);
                } else {
                    ++held_;
                }
                break;
            }
        }
    }

    std::string buildListHint() const {
        if (engine_->buildList().empty()) return " (there is no build list; give one with 'build FILE')";
        std::string s;
        for (size_t i = 0; i < engine_->buildList().size(); ++i)
            s += (s.empty() ? "" : ", ") + std::to_string(i) + " " + inQuotes(engine_->buildList()[i].name);
        return " (it has: " + s + ")";
    }

    std::string globalHint(const std::string& name) const {
        // The dot is kept in the prefix so that only names of the same class match: for
        // "Score.total" the prefix is "Score.", which takes "Score.best" but not "Scores.best".
        // The dot is dropped again in the message.
        const std::string cls = name.substr(0, name.find('.') + 1);
        std::vector<std::string> near;
        for (auto* g : Globals::instance().all())
            if (g->name.rfind(cls, 0) == 0) near.push_back(g->name);
        return near.empty() ? "" : " (" + cls.substr(0, cls.size() - 1) + " has: " + names(near) + ")";
    }

    void loadIndex(int i) {
        const auto& list = engine_->buildList();
        if (i < 0 || static_cast<size_t>(i) >= list.size()) fail("no scene with build index " + std::to_string(i) + buildListHint());
        // The same load a scene switch does, made at once so the next line sees it.
        if (!engine_->loadSceneNow(i)) fail("cannot load scene " + std::to_string(i) + " " + inQuotes(list[static_cast<size_t>(i)].name) + lastDiagnostic());
    }

    // Handlers are searched first. A plain method is tried only when no handler has the name and
    // the command gives no value, so a value meant for a method ends in the "no handler" error.
    void call(const Command& c) {
        Component& comp = component(object(c.path), c.component);
        const HandlerInfo* h = comp.type().handler(c.name);
        if (!h) {
            if (const MethodInfo* m = comp.type().method(c.name); m && !c.hasValue) {
                engine_->guard(comp, m->name.c_str(), [&] { m->call(comp); });
                return;
            }
            std::vector<std::string> all;
            for (auto& x : comp.type().handlers) all.push_back(x.name);
            fail(c.component + " has no handler '" + c.name + "' (its handlers: " + names(all) + ")");
        }
        // An empty argKind means the handler takes no argument. Both mismatches are refused before
        // the call, so a handler runs only with the number of arguments it declares.
        if (h->argKind.empty() && c.hasValue) fail(c.component + "." + c.name + " takes no argument");
        if (!h->argKind.empty() && !c.hasValue) fail(c.component + "." + c.name + " takes one argument (" + h->argKind + ")");
        FieldContext& ctx = engine_->sceneContext();
        try {
            h->call(comp, c.value, ctx);
        } catch (const LoadError& e) {
            fail(c.component + "." + c.name + " cannot take " + formatValue(c.value) + ": " + e.what());
        } catch (const std::exception& e) {
            // The handler itself stopped: the failure model counts it, as for a button.
            engine_->recordStop(comp.typeName(), c.name, e.what());
        }
    }

    // ---- fingers ----
    void touch(int f, glm::vec2 p) {
        feed().touchBegan(f, p);
        // Kept so that relative moves have a starting point. Touching with a finger that is
        // already recorded replaces its point.
        fingers_[f] = p;
    }
    void moveFinger(int f, glm::vec2 p) {
        // Fails before the input sees a move from a finger that was never put down.
        fingerAt(f);
        feed().touchMoved(f, p);
        fingers_[f] = p;
    }
    glm::vec2 fingerAt(int f) {
        auto it = fingers_.find(f);
        if (it == fingers_.end()) fail("finger " + std::to_string(f) + " is not down (touch it first)");
        return it->second;
    }
    // Gives the lowest number in neither list: with 0 and 2 held, it gives 1. The input is asked
    // as well because taps aren't recorded in fingers_, and one may still be down there.
    int freeFinger() const {
        int f = 0;
        while (fingers_.count(f) || Input::of(*engine_).source().fingerDown(f)) ++f;
        return f;
    }

    // ---- checks ----
    void advanceUntil(const Command& c) {
        // A limit in seconds allows at least one frame: 0.01 s at a frame time of 0.25 s rounds to
        // 0 and is raised to 1. A limit given in frames is taken as it is, so 0 frames leaves just
        // the check below.
        const long long frames = c.limitInFrames ? static_cast<long long>(c.limit) : std::max(1LL, framesFor(c.limit, frameTime_, "a limit"));
        std::string why;
        // Tested before the first frame, so a condition that already holds costs no game time.
        // After that it is tested after each frame, and the game stops at the first frame where it
        // holds. `why` keeps the latest reason for the report.
        if (holds(c.check, &why)) return void(++held_);
        for (long long i = 0; i < frames; ++i) {
            engine_->runFrame(frameTime_);
            if (holds(c.check, &why)) return void(++held_);
        }
        // Running out of time is a failed check, not a stop; the following commands still run,
        // from the moment the limit was reached.
        ++failures_;
        std::ostringstream limit;
        limit << c.limit << (c.limitInFrames ? " frames" : " seconds");
        report(c.line, "advance until " + c.check.text + ": still not so after " + limit.str() + ": " + why);
    }

    // The value a probe reads now; throws ActionError when there is nothing to read.
    json read(const Probe& p) {
        switch (p.kind) {
            case ProbeKind::Active: return object(p.path).activeInHierarchy();
            case ProbeKind::Enabled:
                // With a component named, its own enabled flag is read; without one, the state of
                // the object's widget.
                if (!p.component.empty()) return component(object(p.path), p.component).enabled();
                return widget(p.path).enabled;
            case ProbeKind::Visible: return widget(p.path).visible;
            case ProbeKind::Interactable: return widget(p.path).interactable;
            case ProbeKind::Text: {
                auto w = widget(p.path);
                if (!w.text) fail("object " + inQuotes(p.path) + " has no text label");
                return *w.text;
            }
            case ProbeKind::Fill: {
                auto w = widget(p.path);
                if (!w.fill) fail("object " + inQuotes(p.path) + " has no Image");
                return *w.fill;
            }
            case ProbeKind::Value: {
                auto w = widget(p.path);
                if (!w.value) fail("object " + inQuotes(p.path) + " has no Slider");
                return *w.value;
            }
            case ProbeKind::Colour: return vecJson(widget(p.path).color);
            case ProbeKind::Field: {
                Component& comp = component(object(p.path), p.component);
                FieldContext& ctx = engine_->sceneContext();
                return field(comp, p.name).get(comp, ctx);
            }
            case ProbeKind::Global: {
                const GlobalInfo* g = Globals::instance().find(p.path);
                if (!g) fail("no global " + p.path + globalHint(p.path));
                return g->get();
            }
            case ProbeKind::Pref: {
                const Preferences& prefs = engine_->prefs();
                // NaN as the default tells "no float under this key" apart from a stored 0. Only
                // then is the key read as an integer.
                const float f = prefs.getFloat(p.path, NAN);
                if (!std::isnan(f)) return f;
                return prefs.getInt(p.path, 0);  // a key never written reads 0
            }
            case ProbeKind::TimeScale: return engine_->timeScale();
            case ProbeKind::SoundPaused: return Audio::paused();
            case ProbeKind::SceneIndex: return engine_->sceneIndex();
            case ProbeKind::SceneName: return engine_->sceneName();
            case ProbeKind::Clip: {
                GameObject& o = object(p.path);
                auto* a = o.getComponent<Animation>();
                if (!a) fail("object " + inQuotes(p.path) + " has no Animation");
                return std::string(a->playing());
            }
            case ProbeKind::Flag: {
                GameObject& o = object(p.path);
                auto* a = o.getComponent<Animator>();
                if (!a) fail("object " + inQuotes(p.path) + " has no Animator");
                return a->getBool(p.name);
            }
            case ProbeKind::Position: return vecJson(object(p.path).transform().position());
            case ProbeKind::CountTag: return static_cast<int>(engine_->findWithTag(p.path).size());
            case ProbeKind::CountName: {
                int n = 0;
                engine_->forEachObject([&](GameObject& o) {
                    // Objects that are inactive, themselves or through a parent, are not counted.
                    if (o.activeInHierarchy() && o.name() == p.path) ++n;
                });
                return n;
            }
            case ProbeKind::Logged: return log_.hasDebug(p.path);
            case ProbeKind::Service: return services(*engine_).log().contains(p.path);
            case ProbeKind::Stops: return p.component.empty() ? engine_->stopCount() : scriptStops(p);
            case ProbeKind::Running: return scheduledOn(p, true);
            case ProbeKind::Invoking: return scheduledOn(p, false);
        }
        // Reached only by a kind outside the enum; null then equals nothing but an expected null.
        return nullptr;
    }

    Script& script(const Probe& p) {
        Component& comp = component(object(p.path), p.component);
        auto* s = dynamic_cast<Script*>(&comp);
        if (!s) fail(p.component + " on " + inQuotes(p.path) + " is not a script");
        return *s;
    }

    // What the scheduler holds for one script, asked by name: instances of a
    // timed sequence, or whether a repeating call is pending.
    json scheduledOn(const Probe& p, bool sequence) {
        // The object and its script must exist, but a sequence or method the script doesn't
        // declare is no error: it reads as 0 running or as not pending. A misspelt name therefore
        // looks the same as an idle one.
        const Script& s = script(p);
        if (sequence) {
            const SequenceInfo* decl = s.type().sequence(p.name);
            return decl ? s.runningDeclared(*decl) : 0;
        }
        const MethodInfo* decl = s.type().method(p.name);
        return decl && s.isInvokingDeclared(*decl);
    }

    // The engine counts stops per script type and hook: every stop of this
    // type, on whichever object.
    int scriptStops(const Probe& p) {
        // Called for its check alone: the named object must carry this script, although the count
        // below isn't limited to that object.
        script(p);
        // The dot keeps "Door" from also counting "DoorKey". With records "Door.Start" counted
        // once and "Door.Update" counted twice, the sum is 3.
        const std::string prefix = p.component + ".";
        int n = 0;
        for (const StopRecord& r : engine_->stops())
            if (r.site.rfind(prefix, 0) == 0) n += r.count;
        return n;
    }

    WidgetState widget(const std::string& path) {
        // Checked first so that a missing object is reported before its widget state is requested.
        object(path);
        auto s = UiSystem::of(*engine_).state(path);
        if (!s) fail("no object at " + inQuotes(path) + sceneHint());
        return *s;
    }

    // Whether the check holds now; `why` says what was found when it does not.
    bool holds(const Check& c, std::string* why) {
        json actual;
        try {
            // Anything that can't be read makes the check fail instead of stopping the file. That
            // lets advanceUntil() wait for an object that doesn't exist yet. It also means a "!="
            // check on a missing object fails.
            actual = read(c.probe);
        } catch (const ActionError& e) {
            *why = e.what();
            return false;
        }
        const double tol = c.tolerance.value_or(kDefaultTolerance);
        bool ok = false;
        // Equality works for all kinds of value. The orderings need a number; for text, a boolean
        // or a list, `ok` stays false and the check fails.
        if (c.op == CompareOp::Eq || c.op == CompareOp::Ne) {
            const bool eq = valuesEqual(actual, c.expected, tol);
            ok = c.op == CompareOp::Eq ? eq : !eq;
        } else if (actual.is_number()) {
            ok = compareNumbers(actual.get<double>(), c.expected.get<double>(), c.op, tol);
        }
        if (!ok) {
            // The operator is shown except for equality, and the tolerance only when the check
            // gave one. A failed "<" reads like "expected < 5, actual 7", a failed equality like
            // "expected 5 within 0.1, actual 4".
            std::string exp = opText(c.op) + std::string(" ") + formatValue(c.expected);
            if (c.op == CompareOp::Eq) exp = formatValue(c.expected);
            if (c.tolerance) exp += " within " + formatValue(*c.tolerance);
            *why = "expected " + exp + ", actual " + formatValue(actual);
        }
        return ok;
    }

    // The scenario, options and stream are references and must outlive this object. current_ also
    // points into the scenario's command list, which must not change during play.
    const Scenario& scn_;
    const RunOptions& opts_;
    std::ostream& out_;
    LogCapture log_;
    std::optional<TempDir> prefsDir_;  // made when the file starts playing
    // Declared after log_ and prefsDir_, so even without the explicit resets in play() the engine
    // would be destroyed before the directory and the log it was run with.
    std::unique_ptr<Engine> engine_;
    fs::path buildList_;
    fs::path buildBase_;
    // These four are empty until the scenario sets them, which startEngine() reads as "leave the
    // engine's own default", or 0 for the seed.
    std::optional<uint64_t> seed_;
    std::optional<PlatformKind> platform_;
    std::optional<std::pair<int, int>> screen_;
    std::optional<AdMode> adMode_;
    // The last point of each finger the scenario has put down and not yet lifted or cancelled.
    std::map<int, glm::vec2> fingers_;
    double frameTime_ = kDefaultFrameTime;
    // Counts checks that did not hold; an error that stops the file isn't included.
    int failures_ = 0;
    int held_ = 0;
    size_t quotedDiagnostics_ = 0;  // 1 + index of the diagnostic an error quoted
    // The command whose line an error is reported with; null while none is being carried out.
    const Command* current_ = nullptr;
};

}  // namespace

// A new Run for each call means that counters, held fingers and remembered settings never pass
// from one scenario to the next.
FileResult runScenario(const Scenario& scenario, const RunOptions& options, std::ostream& out) {
    Run run(scenario, options, out);
    return run.play();
}

}  // namespace tri::scenario
