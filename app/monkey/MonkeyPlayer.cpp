/*
 * Feeds an engine random touches, keys and mouse input, one call per frame. beforeFrame() first
 * ages whatever is held, then, unless a pause is running, may start one new action. startAction()
 * picks it by weight; an action that lasts leaves a frame count in fingers_, heldKeys_ or
 * mouseFrames_, which advanceHeld() counts down to the release. All choices draw from the one
 * generator, so adding, dropping or reordering a single draw changes all the later input of a
 * given seed.
 */
#include "app/monkey/MonkeyPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

namespace tri::app {
namespace {

// How often a new action starts on a frame with no pause: about one every
// five frames, so several fingers, keys and pauses overlap.
constexpr double kActionChance = 0.2;
// The share of widget taps that go to a button (the rest: any widget that
// takes pointers, such as a knob's pad or a panel's backdrop).
constexpr double kButtonShare = 0.75;
// At 60 frames a second these limits are 2 s for a hold, 1.5 s for a drag or a key and 4 s for a
// pause.
constexpr int kLongestHold = 120;   // frames
constexpr int kLongestDrag = 90;    // frames
constexpr int kLongestPause = 240;  // frames
constexpr int kLongestKey = 90;     // frames
constexpr float kLongestStep = 24;  // pixels a drag moves per frame

// The mix of actions, in parts of the whole.
enum class Action { WidgetTap, WidgetHold, Drag, RandomTap, Key, Mouse, Pause, Count };
// In the order of Action, and adding up to 100, so each weight reads as a percentage. The
// assertion below catches a missing entry but not a swapped one.
constexpr int kWeights[] = {40, 10, 16, 10, 12, 6, 6};
static_assert(std::size(kWeights) == static_cast<size_t>(Action::Count));

}  // namespace

// The seed is mixed with a fixed value, as the run gives the same seed to the engine's own random
// numbers.
MonkeyPlayer::MonkeyPlayer(uint64_t seed) : rng_(seed ^ 0x6d6f6e6b6579ULL) {}

// The standard leaves the distributions' algorithm to the library, so a seed repeats its input
// only with the same standard library.
int MonkeyPlayer::range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
bool MonkeyPlayer::chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

glm::vec2 MonkeyPlayer::clampToScreen(const Engine& engine, glm::vec2 p) const {
    const glm::vec2 size = Input::of(engine).screenSize();
    // Rounds before clamping, as rounding can leave the screen: at a width of 100, 99.6 becomes
    // 100 and then 99.
    return glm::clamp(glm::round(p), glm::vec2(0), size - 1.0f);
}

glm::vec2 MonkeyPlayer::randomPoint(const Engine& engine) {
    const Input& in = Input::of(engine);
    // Braces fix the order of evaluation, so x is always drawn before y.
    return {static_cast<float>(range(0, in.screenWidth() - 1)), static_cast<float>(range(0, in.screenHeight() - 1))};
}

int MonkeyPlayer::freeFinger() const {
    for (int i = 0; i < kFingers; ++i)
        if (!fingers_[i].down) return i;
    return -1;
}

// Leaves `at` untouched when it returns false; callers then take a random point.
bool MonkeyPlayer::pickWidget(Engine& engine, glm::vec2& at) {
    const UiSystem& ui = UiSystem::of(engine);
    std::vector<Widget*> all, buttons;
    for (Widget* w : ui.drawOrder()) {
        if (!w->raycastTarget) continue;
        all.push_back(w);
        // A button a finger reaches: it is the topmost widget at its centre (or a part of it).
        const Button* b = w->gameObject().getComponentInParent<Button>();
        if (!b || !b->acceptsPointer()) continue;
        // A button hidden under something else stays in `all` only, so it can still be picked, but
        // less often.
        const Widget* top = ui.widgetAt(w->centrePixels());
        if (top && top->gameObject().getComponentInParent<Button>() == b) buttons.push_back(w);
    }
    // `all` holds the buttons too, so their real share is above three quarters. With no button in
    // reach, no draw is made.
    const std::vector<Widget*>& from = (!buttons.empty() && chance(kButtonShare)) ? buttons : all;
    if (from.empty()) return false;
    const Widget* w = from[static_cast<size_t>(range(0, static_cast<int>(from.size()) - 1))];
    const ScreenRect r = w->pixelRect();
    // Mostly the middle, sometimes anywhere on it (an edge, a corner).
    glm::vec2 p = r.centre();
    if (chance(0.3)) p = {std::uniform_real_distribution<float>(r.min.x, r.max.x)(rng_), std::uniform_real_distribution<float>(r.min.y, r.max.y)(rng_)};
    at = clampToScreen(engine, p);
    return true;
}

// Feeds no releases, since the new engine never saw the presses. The generator and the counts
// carry on, so the input after a restart does not repeat the start of the run.
void MonkeyPlayer::restarted() {
    fingers_ = {};
    heldKeys_.clear();
    mouseFrames_ = 0;
    pause_ = 0;
}

void MonkeyPlayer::advanceHeld(Engine& engine) {
    InputSource& feed = Input::of(engine).source();
    for (int i = 0; i < kFingers; ++i) {
        Finger& f = fingers_[i];
        if (!f.down) continue;
        // A count of 1 comes up on the next call, so a press and its release never fall in the
        // same frame.
        if (--f.frames <= 0) {
            f.down = false;
            if (f.cancel) feed.touchCancelled(i);
            else feed.touchEnded(i);
            continue;
        }
        if (f.step != glm::vec2(0)) {
            const glm::vec2 next = clampToScreen(engine, f.at + f.step);
            // A drag pushed against the screen's edge stays down but sends no move until it ends.
            if (next != f.at) {
                f.at = next;
                feed.touchMoved(i, f.at);
            }
        }
    }
    for (auto it = heldKeys_.begin(); it != heldKeys_.end();) {
        if (--it->frames <= 0) {
            feed.key(it->key, false);
            it = heldKeys_.erase(it);
        } else {
            ++it;
        }
    }
    // The first test keeps a button that is up from counting below 0, so the release is sent once.
    if (mouseFrames_ > 0 && --mouseFrames_ == 0) feed.mouseButton(0, false);
}

void MonkeyPlayer::startAction(Engine& engine) {
    InputSource& feed = Input::of(engine).source();
    int total = 0;
    for (int w : kWeights) total += w;
    // Each weight is taken off until the roll fits: 55 less 40 is 15, less 10 is 5, which is under
    // 16, so a drag. The roll is below the total, so the loop cannot run past the table.
    int roll = range(0, total - 1);
    int a = 0;
    while (roll >= kWeights[a]) roll -= kWeights[a++];
    const Action action = static_cast<Action>(a);
    const int finger = freeFinger();
    glm::vec2 at{0};
    switch (action) {
        case Action::WidgetTap:
        case Action::RandomTap:
            if (finger < 0) return;
            if (action == Action::RandomTap || !pickWidget(engine, at)) at = randomPoint(engine);
            feed.tap(finger, at);
            ++taps_;
            return;
        case Action::WidgetHold:
        case Action::Drag: {
            if (finger < 0) return;
            // A hold aims at a widget each time, a drag in seven cases of ten.
            const bool fromWidget = action == Action::WidgetHold || chance(0.7);
            if (!fromWidget || !pickWidget(engine, at)) at = randomPoint(engine);
            Finger& f = fingers_[finger];
            f.down = true;
            f.at = at;
            f.cancel = chance(0.1);
            f.frames = range(1, action == Action::Drag ? kLongestDrag : kLongestHold);
            f.step = glm::vec2(0);
            if (action == Action::Drag) {
                const float angle = std::uniform_real_distribution<float>(0, 6.2831853f)(rng_);
                const float speed = static_cast<float>(range(1, static_cast<int>(kLongestStep)));
                // Rounded so that positions stay whole pixels: 10 pixels at 30 degrees gives (9,
                // 5). Even at speed 1 one part rounds to 1, so a drag always has a step.
                f.step = glm::round(glm::vec2(std::cos(angle), std::sin(angle)) * speed);
                ++drags_;
            } else {
                ++taps_;
            }
            feed.touchBegan(finger, at);
            return;
        }
        case Action::Key: {
            // The back key is rarer than the rest: it opens exit dialogs and panels.
            const Key k = chance(0.1) ? kBackKey : static_cast<Key>(range(1, static_cast<int>(Key::Count) - 1));
            // A key already down is left alone; a second entry would let the shorter count release
            // it while the other still ran.
            for (const HeldKey& h : heldKeys_)
                if (h.key == k) return;
            feed.key(k, true);
            heldKeys_.push_back({k, range(1, kLongestKey)});
            ++keys_;
            return;
        }
        case Action::Mouse:
            if (!pickWidget(engine, at)) at = randomPoint(engine);
            feed.mouseMoved(at);
            // If the button is already down, this only moves the pointer, which makes a mouse
            // drag; the time to its release is not extended.
            if (mouseFrames_ == 0) {
                feed.mouseButton(0, true);
                mouseFrames_ = range(1, kLongestHold);
            }
            return;
        case Action::Pause: pause_ = range(1, kLongestPause); return;
        case Action::Count: return;
    }
}

void MonkeyPlayer::beforeFrame(Engine& engine) {
    // Comes before the pause test, so held fingers and keys move on and come up during a pause,
    // and before startAction(), so a new touch is not moved in the frame it begins.
    advanceHeld(engine);
    if (pause_ > 0) {
        --pause_;
        return;
    }
    if (chance(kActionChance)) startAction(engine);
}

}  // namespace tri::app
