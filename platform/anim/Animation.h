#pragma once
// The legacy clip player: a model's named clips with their lengths, played one
// at a time by name.
//
//   auto& anim = player1->require<tri::Animation>("Animation");
//   anim.play("walk");          // already playing: goes on, no rewind
//   anim.stop();                // every clip
//   co_await tri::wait(anim.clipLength("Jump"));
//
// Clips are designer data (name, length in seconds, wrap mode, speed); there is
// no pose, only the clock of each clip, so tests, scenarios and the window can
// ask what plays and how far it is. Playing a clip stops every other clip of the
// component (one layer). A clip name that matches nothing plays nothing; asking
// for the length or the speed of such a clip is a missing reference (the
// failure model stops the step). Clips advance with game time, after
// lateUpdate, while the component is enabled on an active object.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

// What a clip does when its clock reaches its length.
enum class ClipWrap : uint8_t {
    Loop,   // starts over (idle, walk, run)
    Once,   // stops: no longer playing, clock back to 0 (punches, jumps)
    Clamp,  // holds the last frame and counts as playing (death)
};

// One clip of a model, as the scene declares it:
//   {"name": "Jump", "length": 1.2, "wrap": "once", "speed": 1}
// "wrap" (default "loop") and "speed" (default 1) may be left out.
struct AnimationClip {
    std::string name;
    float length = 1;
    ClipWrap wrap = ClipWrap::Loop;
    float speed = 1;

    // Run-time state.
    bool playing = false;
    double time = 0;       // seconds into the clip
    int timesStarted = 0;  // how often a play() started it from rest
};

template <>
struct FieldCodec<AnimationClip> {
    static constexpr const char* kind = "clip";
    static void read(AnimationClip& v, const json& j, FieldContext&);
    static json write(const AnimationClip& v, const FieldContext&);
};

class Animation : public Component {
    TRI_TYPE(Animation)
public:
    // Designer data.
    List<AnimationClip> clips;
    std::string clip;               // the default clip
    bool playAutomatically = true;  // play `clip` each time the component becomes live

    static void describe(Describe<Animation>& d) {
        d.field("clips", &Animation::clips);
        d.field("clip", &Animation::clip);
        d.field("playAutomatically", &Animation::playAutomatically);
    }

    // Plays the named clip. A clip already playing goes on without rewinding;
    // otherwise every other clip stops and this one starts from 0. Returns false
    // (and changes nothing) when there is no clip of that name.
    bool play(std::string_view name);
    // Plays the default clip.
    bool play() { return play(clip); }
    // Stops the named clip (nothing when there is none) / every clip. A stopped
    // clip's clock goes back to 0.
    void stop(std::string_view name);
    void stop();

    bool isPlaying(std::string_view name) const;
    bool isPlaying() const;  // any clip
    // The clip that plays (empty when none).
    std::string_view playing() const;

    // Length in seconds at speed 1; playback speed (a multiplier of game time).
    // An unknown name throws MissingReference.
    float clipLength(std::string_view name) const;
    float speed(std::string_view name) const;
    void setSpeed(std::string_view name, float speed);
    // Seconds into the named clip; unknown name throws MissingReference.
    double clipTime(std::string_view name) const;
    // How often play() started the clip from rest (a play that found it already
    // playing does not count).
    int timesStarted(std::string_view name) const;

    bool hasClip(std::string_view name) const { return find(name) != nullptr; }
    // Adds a clip (or replaces the declaration of one with that name).
    void addClip(std::string name, float length, ClipWrap wrap = ClipWrap::Loop);

    // Advances every playing clip by `dt` seconds of game time. Called by the
    // animation system after lateUpdate; tests may call it directly.
    void advance(double dt);

    void onEnable() override;
    void onDisable() override;

private:
    AnimationClip* find(std::string_view name);
    const AnimationClip* find(std::string_view name) const;
    const AnimationClip& require(std::string_view name) const;
};

}  // namespace tri
