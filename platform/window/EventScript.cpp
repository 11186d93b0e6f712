/*
 * Turns a text script into SDL events tagged with frame numbers and replays them on SDL's event
 * queue. Loading reads the text from a file and hands it to the parser, which checks each line,
 * appends its event to a shared list and, after the last line, sorts that list by frame. The
 * per-frame push relies on that order to find its events by binary search, so a script has to be
 * parsed successfully before frames are played.
 */
#include "platform/window/EventScript.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/io/FileRead.h"

namespace tri::window {
namespace {

constexpr long long kMaxFrame = 1000000;     // as many frames as one window run plays
constexpr int kMaxCoordinate = 1 << 16;      // window coordinates, far beyond any screen
constexpr size_t kMaxScriptBytes = 1u << 20;

// Returns 0 for an unknown name. SDL numbers its buttons from 1, so the parser can use 0 as its
// failure test.
Uint8 buttonOf(const std::string& s) {
    return s == "left" ? SDL_BUTTON_LEFT : s == "right" ? SDL_BUTTON_RIGHT : s == "middle" ? SDL_BUTTON_MIDDLE : 0;
}

}  // namespace

bool EventScript::load(const std::filesystem::path& file, std::string& error) {
    std::string text;
    if (!readRegularFile(file, kMaxScriptBytes, text, error)) return false;
    return parse(text, file.string(), error);
}

// Adds to events_ without clearing it first. It stops at the first bad line, before the sort, and
// the events of the lines above stay in the list.
bool EventScript::parse(const std::string& text, const std::string& name, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        Scripted s;
        std::string device, action;
        if (!(words >> s.frame)) {
            // No frame number could be read: a line left blank, or emptied by cutting its #
            // comment, is skipped, and other text is an error. \r counts as blank so that files
            // with Windows line ends pass.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            error = name + ":" + std::to_string(lineNo) + ": a line starts with its frame number";
            return false;
        }
        // Always returns false, so a check can fill in the error and leave parse() in one
        // statement.
        auto bad = [&](const std::string& what) {
            error = name + ":" + std::to_string(lineNo) + ": " + what;
            return false;
        };
        if (s.frame < 1 || s.frame > kMaxFrame) return bad("frames run from 1 to " + std::to_string(kMaxFrame));
        words >> device;
        SDL_Event& e = s.event;
        if (device == "close") {
            e.type = SDL_QUIT;
        } else if (device == "mouse") {
            words >> action;
            if (action == "move") {
                int x = 0, y = 0;
                if (!(words >> x >> y) || std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate)
                    return bad("expected 'mouse move X Y' in window coordinates");
                e.type = SDL_MOUSEMOTION;
                e.motion.x = x;
                e.motion.y = y;
            } else if (action == "down" || action == "up") {
                std::string b;
                words >> b;
                if (!buttonOf(b)) return bad("expected left, right or middle after 'mouse " + action + "'");
                e.type = action == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.button = buttonOf(b);
                e.button.state = action == "down" ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                // The pointer's place: the last move's.
                for (auto it = events_.rbegin(); it != events_.rend(); ++it)
                    if (it->event.type == SDL_MOUSEMOTION) {
                        // The search runs back through the lines read so far, in text order, since
                        // sorting comes later. After "10 mouse move 640 360", the line "11 mouse
                        // down left" gets 640, 360.
                        e.button.x = it->event.motion.x;
                        e.button.y = it->event.motion.y;
                        break;
                    }
            } else {
                return bad("expected 'mouse move', 'mouse down' or 'mouse up'");
            }
        } else if (device == "key") {
            std::string keyName;
            words >> action >> keyName;
            if (action != "down" && action != "up") return bad("expected 'key down NAME' or 'key up NAME'");
            const SDL_Keycode k = SDL_GetKeyFromName(keyName.c_str());
            if (k == SDLK_UNKNOWN) return bad("no key named '" + keyName + "'");
            e.type = action == "down" ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = action == "down" ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = k;
            e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
        } else if (device == "finger") {
            long long id = 0;
            float x = 0, y = 0;
            words >> action;
            // The range test is written as a negation so that a NaN, which fails every comparison,
            // is refused too. Both ends are accepted.
            if (!(words >> id >> x >> y) || id < 0 || !(x >= 0 && x <= 1 && y >= 0 && y <= 1))
                return bad("expected 'finger down|move|up ID X Y' with X and Y from 0 to 1");
            if (action != "down" && action != "move" && action != "up") return bad("expected 'finger down', 'move' or 'up'");
            e.type = action == "down" ? SDL_FINGERDOWN : action == "move" ? SDL_FINGERMOTION : SDL_FINGERUP;
            e.tfinger.touchId = 1;
            e.tfinger.fingerId = static_cast<SDL_FingerID>(id);
            e.tfinger.x = x;
            e.tfinger.y = y;
            e.tfinger.pressure = action == "up" ? 0.f : 1.f;
        } else {
            return bad("expected mouse, key, finger or close after the frame number");
        }
        std::string extra;
        if (words >> extra) return bad("unexpected '" + extra + "'");
        events_.push_back(s);
    }
    // The sort must be stable: a move and a press written for the same frame have to reach the
    // queue in the order of their lines.
    std::stable_sort(events_.begin(), events_.end(), [](const Scripted& a, const Scripted& b) { return a.frame < b.frame; });
    return true;
}

void EventScript::pushFrame(long long frame, SDL_Window* window) const {
    // Finds the first event at or after this frame. With events at frames 10, 12 and 12, frame 12
    // pushes the last two, and frame 11 stops at once because the event found belongs to 12.
    auto it = std::lower_bound(events_.begin(), events_.end(), frame,
                               [](const Scripted& s, long long f) { return s.frame < f; });
    for (; it != events_.end() && it->frame == frame; ++it) {
        // A copy, because SDL_PushEvent takes a non-const pointer and this method is const.
        SDL_Event e = it->event;
        if (window && e.type == SDL_MOUSEMOTION) SDL_WarpMouseInWindow(window, e.motion.x, e.motion.y);
        SDL_PushEvent(&e);
    }
}

}  // namespace tri::window
