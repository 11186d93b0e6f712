/*
 * Writes a window run as scenario text: the starting state, then inputs and frame times, and last
 * a set of expectations about the end. Calls go open(), begin(), then frame() before and
 * frameEnded() after each frame, and finish() at the close. Frame times wait in times_ so that
 * equal ones can be merged, and text waits in buffer_ until it is large enough to write. The file
 * has a temporary name until finish() has it complete on disk; the first write error is kept and
 * reported there.
 */
#include "app/window/Recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Globals.h"
#include "platform/audio/Audio.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"

namespace fs = std::filesystem;

namespace tri::app {
namespace {

constexpr double kMicro = 1e6;
constexpr size_t kBufferBytes = 64 * 1024;  // written out in pieces this big
constexpr size_t kRunAsAdvance = 2;         // this many frames of one time become `advance N frames`

// The game's kill counters, as the level controller and the fighters keep them.
const char* const kKillCounters[] = {"Genral.Enemycounter", "BasicAI2.counter", "EnemyPuch.counter", "EnmyLife.Counter"};

// Any number but 0 and 1 reads as middle, so eventLine() checks the range first.
const char* buttonName(int b) { return b == 0 ? "left" : b == 1 ? "right" : "middle"; }

const char* adModeLine(AdMode m) {
    switch (m) {
        case AdMode::Overlay: return "overlay";
        case AdMode::Watched: return "watched";
        case AdMode::Skipped: return "skipped";
        case AdMode::Failed: return "failed";
    }
    return "watched";
}

// The coordinates are floats widened to double, so 0.1f is written as 0.10000000149011612, which
// reads back to the same float.
std::string point(glm::vec2 p) { return numberText(p.x) + " " + numberText(p.y); }

// The highest finger number a scenario names.
constexpr int kMaxFinger = 63;

std::string prefLine(const std::string& verb, const std::string& key, const PrefValue& v) {
    // A float keeps a point, so the replay sets a float preference and not an int.
    std::string value = v.isFloat ? numberText(v.f) : std::to_string(v.i);
    if (v.isFloat && value.find_first_of(".e") == std::string::npos) value += ".0";
    return verb + " pref " + scenarioQuoted(key) + (verb == "set" ? " = " : " == ") + value;
}

}  // namespace

// Within the limits the time is rounded to whole microseconds: 0.0166667 becomes 0.016667. frame()
// returns this value as well as recording it, so that the live game can step by the very number in
// the file.
double recordedFrameTime(double seconds) {
    if (!(seconds >= kMinRecordedFrame)) return kMinRecordedFrame;  // NaN too
    if (seconds > kMaxRecordedFrame) return kMaxRecordedFrame;
    return std::round(seconds * kMicro) / kMicro;
}

std::string numberText(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "0";
}

std::string scenarioQuoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out + "\"";
}

// An empty result means that a scenario has no name for the event. The id is a finger, a button or
// a key depending on the kind, so each has its own range check.
std::string eventLine(const InputSource::Event& e) {
    using K = InputSource::Kind;
    const bool touch = e.kind == K::TouchBegan || e.kind == K::TouchMoved || e.kind == K::TouchEnded ||
                       e.kind == K::TouchEndedAt || e.kind == K::TouchCancelled;
    if (touch && (e.id < 0 || e.id > kMaxFinger)) return {};
    const std::string f = std::to_string(e.id);
    switch (e.kind) {
        case K::TouchBegan: return "touch " + f + " at " + point(e.pixel);
        case K::TouchMoved: return "move " + f + " to " + point(e.pixel);
        case K::TouchEnded: return "lift " + f;
        case K::TouchEndedAt: return "lift " + f + " at " + point(e.pixel);
        case K::TouchCancelled: return "cancel " + f;
        case K::MouseMove: return "mouse move to " + point(e.pixel);
        case K::MouseButton:
            if (e.id < 0 || e.id >= kMouseButtons) return {};
            return std::string("mouse ") + (e.down ? "down " : "up ") + buttonName(e.id);
        case K::Key:
            if (e.id < 0 || e.id >= static_cast<int>(Key::Count)) return {};
            return std::string("key ") + (e.down ? "down " : "up ") + std::string(keyName(static_cast<Key>(e.id)));
    }
    return {};
}

// Merges the waiting times into few lines. With current_ at 0.02, the times 0.016, 0.02, 0.02,
// 0.02 give "frames 0.016" and "advance 3 frames"; two frames of 0.016 would give "frametime
// 0.016" and "advance 2 frames". Exact comparison works because the times were rounded beforehand.
std::vector<std::string> FrameTimeLines::take() {
    std::vector<std::string> out;
    std::vector<double> lone;
    auto flushLone = [&] {
        for (size_t i = 0; i < lone.size(); i += kFramesPerLine) {
            std::string l = "frames";
            for (size_t k = i; k < std::min(lone.size(), i + kFramesPerLine); ++k) l += " " + numberText(lone[k]);
            out.push_back(std::move(l));
        }
        lone.clear();
    };
    for (size_t i = 0; i < pending_.size();) {
        size_t j = i;
        while (j < pending_.size() && pending_[j] == pending_[i]) ++j;
        const size_t run = j - i;
        if (run >= kRunAsAdvance || pending_[i] == current_) {
            // The lone times came earlier, so they must be written before this run.
            flushLone();
            if (pending_[i] != current_) {
                current_ = pending_[i];
                out.push_back("frametime " + numberText(current_));
            }
            out.push_back("advance " + std::to_string(run) + (run == 1 ? " frame" : " frames"));
        } else {
            lone.insert(lone.end(), pending_.begin() + static_cast<long>(i), pending_.begin() + static_cast<long>(j));
        }
        i = j;
    }
    flushLone();
    // current_ is kept, so a later batch at the same time needs no new frametime line.
    pending_.clear();
    return out;
}

// Does its work only when finish() has not closed the file. The file is not renamed here, so an
// older recording under the final name stays untouched.
Recorder::~Recorder() {
    if (fd_ < 0) return;
    // A run that never played a frame (its scene did not load, no window
    // opened) leaves nothing; one that played and then went wrong keeps what
    // it had, under the temporary name.
    if (frames_ > 0) {
        flushTimes();
        flushBuffer();
    }
    ::close(fd_);
    if (frames_ == 0) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

bool Recorder::open(const fs::path& file, std::string& error) {
    file_ = file;
    // The temporary file lies beside the final one, since rename() can't cross file systems.
    // mkstemp() fills in the X characters in place.
    std::string tmpl = file.string() + ".tmp-XXXXXX";
    fd_ = ::mkstemp(tmpl.data());
    if (fd_ < 0) {
        error = "cannot record to " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    temp_ = tmpl;
    // mkstemp makes the file for its owner alone; a recording is an ordinary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    return true;
}

void Recorder::line(const std::string& text) {
    buffer_ += text;
    buffer_ += '\n';
    if (buffer_.size() >= kBufferBytes) flushBuffer();
}

void Recorder::flushBuffer() {
    // After a failed write later text is dropped, so the buffer can't grow for the rest of the
    // run.
    if (fd_ < 0 || !error_.empty()) {
        buffer_.clear();
        return;
    }
    size_t done = 0;
    while (done < buffer_.size()) {
        // write() may take only part of the data or be interrupted by a signal, so the loop goes
        // on from `done`.
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = std::string("cannot write ") + temp_.string() + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<size_t>(n);
    }
    written_ += done;
    buffer_.clear();
}

void Recorder::flushTimes() {
    for (const std::string& l : times_.take()) line(l);
}

void Recorder::begin(Engine& engine, const fs::path& buildList, uint64_t seed) {
    line("# A window run recorded by `triform window --record`; `triform run` plays it back headless.");
    line("build " + scenarioQuoted(buildList.string()));
    line("seed " + std::to_string(seed));
    // The run started from these preferences; a replay starts from none.
    for (const auto& [key, value] : engine.prefs().values()) line(prefLine("set", key, value));
}

void Recorder::sceneLoaded(int buildIndex) { line("load scene " + std::to_string(buildIndex)); }

double Recorder::frame(Engine& engine, double realSeconds) {
    Input& in = Input::of(engine);
    const std::pair<int, int> screen{in.screenWidth(), in.screenHeight()};
    const auto& events = in.source().pending();
    LocalAdService& ads = services(engine).localAds();
    // An overlay that was up after the last frame and is gone now was closed between the two,
    // which the replay must do too.
    const bool skipped = overlayAfterFrame_ && !ads.overlay();
    const AdMode adMode = ads.settings().mode;
    // Frames already played must stand before any line written below. A new kind of line here
    // needs its condition added to this test, or it would land ahead of those frames.
    if (in.platform() != platform_ || screen != screen_ || !events.empty() || skipped || adMode != adMode_) flushTimes();
    if (adMode != adMode_) {
        adMode_ = adMode;
        line(std::string("ads ") + adModeLine(adMode));
    }
    if (skipped) line("skip ad");
    if (in.platform() != platform_) {
        platform_ = in.platform();
        line(std::string("platform ") + (in.isPhone() ? "phone" : "desktop"));
    }
    if (screen != screen_) {
        screen_ = screen;
        line("screen " + std::to_string(screen.first) + " " + std::to_string(screen.second));
    }
    // Inputs are written before the frame's time is added, so in the file they precede the frame
    // that sees them.
    for (const InputSource::Event& e : events) {
        const std::string l = eventLine(e);
        line(l.empty() ? "# an input a scenario cannot name was left out here" : l);
    }
    const double dt = recordedFrameTime(realSeconds);
    times_.add(dt);
    ++frames_;
    return dt;
}

void Recorder::frameEnded(Engine& engine) { overlayAfterFrame_ = services(engine).localAds().overlay().has_value(); }

// Flushing first puts the edit after the frames that ran before it.
void Recorder::note(const std::string& text) {
    flushTimes();
    line(text);
}

bool Recorder::finish(Engine& engine, std::string& error) {
    flushTimes();
    line("");
    line("# As the window closed:");
    line("expect scene index == " + std::to_string(engine.sceneIndex()));
    line("expect scene name == " + scenarioQuoted(engine.sceneName()));
    line("expect timescale == " + numberText(engine.timeScale()));
    line(Audio::paused() ? "expect sound paused" : "expect not sound paused");
    // A counter that isn't among the globals gets no expectation.
    for (const char* name : kKillCounters)
        if (const GlobalInfo* g = Globals::instance().find(name)) line("expect global " + g->name + " == " + g->get().dump());
    for (const auto& [key, value] : engine.prefs().values()) line(prefLine("expect", key, value));
    flushBuffer();
    // The order is flush, fsync, close, rename: the final name appears only once the contents are
    // on disk. Each step keeps an earlier error rather than replacing it.
    if (error_.empty() && ::fsync(fd_) != 0) error_ = "cannot write " + temp_.string() + ": " + std::strerror(errno);
    if (::close(fd_) != 0 && error_.empty()) error_ = "cannot write " + temp_.string() + ": " + std::strerror(errno);
    // Tells the destructor that nothing is left to close or remove.
    fd_ = -1;
    if (error_.empty() && std::rename(temp_.c_str(), file_.c_str()) != 0)
        error_ = "cannot move the recording to " + file_.string() + ": " + std::strerror(errno);
    if (!error_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
        error = error_;
        return false;
    }
    // The directory's entry too, so the finished file survives a crash of the machine.
    const fs::path dir = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    // The recording is already in place, so failing to open the directory doesn't make finish()
    // fail.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace tri::app
