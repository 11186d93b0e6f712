// Test fixtures only: tiny scripts that the scenario fixture scenes under
// tests/fixtures/scenario/ use to exercise the engine through the scenario
// runner (a timed sequence, a countdown in game time, button handlers, a
// preference carried across a scene switch). They are linked into the test
// programs and the test build of the program (triform_test), never into the
// shipped `triform`, so no game scene can use them.
#include <cmath>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Script.h"
#include "platform/input/Input.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

// Counts `seconds` of game time down on a label, whole seconds rounded up, and
// shows `finished` at zero. Its Pause/Resume handlers set the time scale and
// the sound pause.
class FixtureCountdown : public Script {
    TRI_TYPE(FixtureCountdown)
public:
    float seconds = 10;
    Ref<Text> label;
    Ref<GameObject> finished;

    static void describe(Describe<FixtureCountdown>& d) {
        d.field("seconds", &FixtureCountdown::seconds);
        d.field("label", &FixtureCountdown::label);
        d.field("finished", &FixtureCountdown::finished);
        d.handler("Pause", &FixtureCountdown::Pause);
        d.handler("Resume", &FixtureCountdown::Resume);
    }

    void update() override {
        if (seconds > 0) {
            seconds -= deltaTime();
            if (seconds <= 0) {
                seconds = 0;
                finished->setActive(true);
            }
        }
        label->setText(std::to_string(static_cast<int>(std::ceil(seconds))));
    }
    void Pause() {
        engine().setTimeScale(0);
        Audio::setPaused(true);
    }
    void Resume() {
        engine().setTimeScale(1);
        Audio::setPaused(false);
    }
};
TRI_REGISTER(FixtureCountdown)

// Writes "ready", then after `step` seconds "set", then after another `step` "go".
class FixtureSequence : public Script {
    TRI_TYPE(FixtureSequence)
public:
    float step = 1;
    Ref<Text> label;

    static void describe(Describe<FixtureSequence>& d) {
        d.field("step", &FixtureSequence::step);
        d.field("label", &FixtureSequence::label);
        d.sequence("Show", &FixtureSequence::Show);
    }

    void start() override { startSequence(&FixtureSequence::Show); }

    Sequence Show() {
        label->setText("ready");
        co_await wait(step);
        label->setText("set");
        co_await wait(step);
        label->setText("go");
    }
};
TRI_REGISTER(FixtureSequence)

// Button handlers: Hit counts presses onto a label and writes the debug log
// line "FixtureHit"; Say shows its bound text; SaveAndLoad stores `hits` under
// the preference `key` and switches to the scene with the bound build index.
class FixtureButtonTarget : public Script {
    TRI_TYPE(FixtureButtonTarget)
public:
    int hits = 0;
    std::string key = "score";
    Ref<Text> label;

    static void describe(Describe<FixtureButtonTarget>& d) {
        d.field("hits", &FixtureButtonTarget::hits);
        d.field("key", &FixtureButtonTarget::key);
        d.field("label", &FixtureButtonTarget::label);
        d.handler("Hit", &FixtureButtonTarget::Hit);
        d.handler("Say", &FixtureButtonTarget::Say);
        d.handler("SaveAndLoad", &FixtureButtonTarget::SaveAndLoad);
    }

    void Hit() {
        ++hits;
        debugLog("FixtureHit");
        label->setText(std::to_string(hits));
    }
    void Say(std::string text) { label->setText(std::move(text)); }
    void SaveAndLoad(int buildIndex) {
        engine().prefs().setInt(key, hits);
        engine().loadScene(buildIndex);
    }
};
TRI_REGISTER(FixtureButtonTarget)

// Shows the integer preference `key` on a label when the scene starts.
class FixturePrefShow : public Script {
    TRI_TYPE(FixturePrefShow)
public:
    std::string key = "score";
    Ref<Text> label;

    static void describe(Describe<FixturePrefShow>& d) {
        d.field("key", &FixturePrefShow::key);
        d.field("label", &FixturePrefShow::label);
    }

    void start() override { label->setText(std::to_string(engine().prefs().getInt(key))); }
};
TRI_REGISTER(FixturePrefShow)

// Shows what the input snapshot holds on a label, every frame:
// "phone 1000x500 touches=1 Z=0 back=0 mouse=0".
class FixtureInputEcho : public Script {
    TRI_TYPE(FixtureInputEcho)
public:
    Ref<Text> label;

    static void describe(Describe<FixtureInputEcho>& d) { d.field("label", &FixtureInputEcho::label); }

    void update() override {
        const Input& in = input(*this);
        label->setText(std::string(in.isPhone() ? "phone " : "desktop ") + std::to_string(in.screenWidth()) + "x" +
                       std::to_string(in.screenHeight()) + " touches=" + std::to_string(in.touchCount()) +
                       " Z=" + (in.key(Key::Z) ? "1" : "0") + " back=" + (in.backKeyDown() ? "1" : "0") +
                       " mouse=" + (in.mouseButton(0) ? "1" : "0"));
    }
};
TRI_REGISTER(FixtureInputEcho)

}  // namespace tri::game
