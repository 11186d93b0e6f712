/*
 * Keeps an object's named animation clips, converts them from and to JSON, and runs their clocks.
 * Starting a clip through play ends whichever was running, and advance then moves the clock by the
 * time step times the clip's speed, with the wrap mode deciding what happens at the ends. Enabling
 * the component registers it with the AnimationSystem, if there is one, and disabling it takes it
 * off again. Some lookups accept an unknown name quietly, while those for length, speed and time
 * throw.
 */
#include "platform/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/engine/Engine.h"

namespace tri {

TRI_REGISTER(Animation)

namespace {

const char* wrapName(ClipWrap w) {
    switch (w) {
        case ClipWrap::Loop: return "loop";
        case ClipWrap::Once: return "once";
        case ClipWrap::Clamp: return "clamp";
    }
    return "loop";
}

}  // namespace

// Starts from a default clip, so optional keys left out take their defaults and nothing of the old
// value survives. Bad values and unknown keys throw, so a misspelt key is reported instead of
// ignored.
void FieldCodec<AnimationClip>::read(AnimationClip& v, const json& j, FieldContext&) {
    if (!j.is_object()) throw LoadError("expected a clip {\"name\": ..., \"length\": ...}");
    v = AnimationClip{};
    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
        throw LoadError("a clip needs a non-empty \"name\"");
    v.name = name->get<std::string>();
    auto length = j.find("length");
    // Written as !(length > 0) so that NaN is refused too.
    if (length == j.end() || !toFloat(*length, v.length) || !(v.length > 0))
        throw LoadError("clip '" + v.name + "' needs a \"length\" in seconds greater than 0");
    if (auto wrap = j.find("wrap"); wrap != j.end()) {
        // A wrap that is not a string becomes empty text, matches no mode and ends in the error
        // below.
        const std::string w = wrap->is_string() ? wrap->get<std::string>() : "";
        if (w == "loop")
            v.wrap = ClipWrap::Loop;
        else if (w == "once")
            v.wrap = ClipWrap::Once;
        else if (w == "clamp")
            v.wrap = ClipWrap::Clamp;
        else
            throw LoadError("clip '" + v.name + "': \"wrap\" must be \"loop\", \"once\" or \"clamp\"");
    }
    if (auto speed = j.find("speed"); speed != j.end()) {
        if (!toFloat(*speed, v.speed)) throw LoadError("clip '" + v.name + "': \"speed\" must be a number");
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "name" && it.key() != "length" && it.key() != "wrap" && it.key() != "speed")
            throw LoadError("clip '" + v.name + "': unknown key \"" + it.key() + "\"");
}

json FieldCodec<AnimationClip>::write(const AnimationClip& v, const FieldContext&) {
    return json{{"name", v.name}, {"length", v.length}, {"wrap", wrapName(v.wrap)}, {"speed", v.speed}};
}

AnimationClip* Animation::find(std::string_view name) {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

const AnimationClip* Animation::find(std::string_view name) const {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

// Throws with the clip's name and the object's path, so callers can use the result without a null
// test.
const AnimationClip& Animation::require(std::string_view name) const {
    if (const AnimationClip* c = find(name)) return *c;
    throw MissingReference("animation clip '" + std::string(name) + "' on '" + gameObject().path() + "'");
}

// An unknown name returns false and leaves the running clip alone. A clip already playing is not
// restarted, so calling this every frame neither holds it at time 0 nor raises timesStarted.
bool Animation::play(std::string_view name) {
    AnimationClip* c = find(name);
    if (!c) return false;
    if (c->playing) return true;
    for (auto& other : clips) {
        other.playing = false;
        other.time = 0;
    }
    c->playing = true;
    c->time = 0;
    ++c->timesStarted;
    return true;
}

void Animation::stop(std::string_view name) {
    if (AnimationClip* c = find(name)) {
        c->playing = false;
        c->time = 0;
    }
}

void Animation::stop() {
    for (auto& c : clips) {
        c.playing = false;
        c.time = 0;
    }
}

bool Animation::isPlaying(std::string_view name) const {
    const AnimationClip* c = find(name);
    return c && c->playing;
}

bool Animation::isPlaying() const {
    for (auto& c : clips)
        if (c.playing) return true;
    return false;
}

std::string_view Animation::playing() const {
    for (auto& c : clips)
        if (c.playing) return c.name;
    return {};
}

float Animation::clipLength(std::string_view name) const { return require(name).length; }
float Animation::speed(std::string_view name) const { return require(name).speed; }
double Animation::clipTime(std::string_view name) const { return require(name).time; }

void Animation::setSpeed(std::string_view name, float s) {
    // The cast only removes the const that require adds. NaN or infinity becomes 0, because
    // advance would otherwise carry it into the clip's time.
    const_cast<AnimationClip&>(require(name)).speed = std::isfinite(s) ? s : 0.0f;
}

int Animation::timesStarted(std::string_view name) const {
    const AnimationClip* c = find(name);
    return c ? c->timesStarted : 0;
}

void Animation::addClip(std::string name, float length, ClipWrap wrap) {
    // A known name is updated in place, keeping its speed, clock and playing state; a second entry
    // of that name would never be reached by find.
    if (AnimationClip* c = find(name)) {
        c->length = length;
        c->wrap = wrap;
        return;
    }
    AnimationClip c;
    c.name = std::move(name);
    c.length = length;
    c.wrap = wrap;
    clips.push_back(std::move(c));
}

void Animation::advance(double dt) {
    for (auto& c : clips) {
        if (!c.playing) continue;
        c.time += dt * c.speed;
        const double len = c.length;
        if (len <= 0) continue;
        switch (c.wrap) {
            case ClipWrap::Loop:
                // A negative speed plays backwards and wraps the other way.
                // Within the clip already (nearly every frame): fmod would give
                // the same value back, at the price of a library call.
                if (c.time >= 0 && c.time < len) break;
                // fmod keeps the sign of the time, hence the correction below: with length 2, a
                // time of 5 becomes 1, while -0.5 stays -0.5 and then becomes 1.5.
                c.time = std::fmod(c.time, len);
                if (c.time < 0) c.time += len;
                break;
            case ClipWrap::Once:
                // Passing either end finishes the clip, so this also covers negative speeds.
                if (c.time >= len || c.time < 0) {
                    c.playing = false;
                    c.time = 0;
                }
                break;
            case ClipWrap::Clamp:
                // The clip rests at the end it reached and still counts as playing until it is
                // stopped or another one starts.
                c.time = std::clamp(c.time, 0.0, len);
                break;
        }
    }
}

void Animation::onEnable() {
    if (auto* sys = engine().subsystem<AnimationSystem>()) sys->add(*this);
    if (playAutomatically && !clip.empty()) play(clip);
}

void Animation::onDisable() {
    // The clips keep their playing flags and times, so isPlaying can still return true while the
    // component is disabled.
    if (auto* sys = engine().subsystem<AnimationSystem>()) sys->remove(*this);
}

}  // namespace tri
