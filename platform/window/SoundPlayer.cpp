#include "platform/window/SoundPlayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/VehicleController.h"

namespace tri::window {
namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.2831853f;
constexpr float kMasterVolume = 0.5f;
// The engine's hum: its fundamental at a standstill and how much it rises per
// km/h, capped where a real engine would change gear.
constexpr float kEngineIdleHz = 38;
constexpr float kEngineHzPerKmh = 1.6f;
constexpr float kEngineMaxHz = 190;
constexpr float kPitchGlide = 0.002f;  // per sample, towards the target pitch

float seconds(size_t samples) { return static_cast<float>(samples) / kRate; }

// ---- the sounds, made once ---------------------------------------------------

std::vector<float> makeClick() {
    std::vector<float> s(static_cast<size_t>(0.045f * kRate));
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = seconds(i);
        s[i] = 0.6f * std::sin(kTwoPi * 1800 * t) * std::exp(-t * 140) + 0.3f * std::sin(kTwoPi * 900 * t) * std::exp(-t * 60);
    }
    return s;
}

std::vector<float> makeShot(std::mt19937& rng) {
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> s(static_cast<size_t>(0.3f * kRate));
    float low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = seconds(i);
        low += 0.35f * (noise(rng) - low);  // a gentle low-pass: a crack, not a hiss
        s[i] = (0.9f * low * std::exp(-t * 22) + 0.5f * std::sin(kTwoPi * 110 * t) * std::exp(-t * 30));
    }
    return s;
}

std::vector<float> makeExplosion(std::mt19937& rng) {
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> s(static_cast<size_t>(1.4f * kRate));
    float low = 0, lower = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = seconds(i);
        low += 0.08f * (noise(rng) - low);
        lower += 0.02f * (low - lower);
        const float attack = std::min(1.0f, t * 200);
        s[i] = attack * (2.5f * low + 6.0f * lower) * std::exp(-t * 3.2f);
    }
    return s;
}

std::vector<float> makeRoar(std::mt19937& rng) {
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> s(static_cast<size_t>(1.3f * kRate));
    float phase = 0, rough = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = seconds(i);
        const float hz = 95 + 45 * std::sin(kTwoPi * 0.45f * t) + 6 * std::sin(kTwoPi * 23 * t);
        phase += hz / kRate;
        phase -= std::floor(phase);
        rough += 0.2f * (noise(rng) - rough);
        const float saw = 2 * phase - 1;
        const float env = std::min(1.0f, t * 8) * std::exp(-std::max(0.0f, t - 0.5f) * 3.5f);
        s[i] = env * (0.5f * saw + 0.45f * rough * (1 + saw));
    }
    return s;
}

// Two soft thuds a second apart in half a second: a loop of steps.
std::vector<float> makeFootsteps(std::mt19937& rng) {
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> s(static_cast<size_t>(0.5f * kRate));
    float low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = std::fmod(seconds(i), 0.25f);
        low += 0.15f * (noise(rng) - low);
        s[i] = (1.6f * low + 0.4f * std::sin(kTwoPi * 70 * t)) * std::exp(-t * 45);
    }
    return s;
}

}  // namespace

SoundKind soundKindOf(std::string_view clip, std::string_view objectPath) {
    static const std::vector<std::pair<const char*, SoundKind>> words = {
        {"click", SoundKind::Click},   {"button", SoundKind::Click},       {"shoot", SoundKind::Shot},
        {"shot", SoundKind::Shot},     {"gun", SoundKind::Shot},           {"fire", SoundKind::Shot},
        {"explo", SoundKind::Explosion}, {"shell", SoundKind::Explosion},  {"blast", SoundKind::Explosion},
        {"roar", SoundKind::Roar},     {"lion", SoundKind::Roar},          {"foot", SoundKind::Footsteps},
        {"step", SoundKind::Footsteps}, {"run", SoundKind::Footsteps},     {"walk", SoundKind::Footsteps},
        {"engine", SoundKind::Engine}, {"motor", SoundKind::Engine},       {"car", SoundKind::Engine},
    };
    // The word found last wins: the end of a path is the object's own name
    // ("Hero/Lion/FastRun" runs, it does not roar).
    for (std::string_view name : {clip, objectPath}) {
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        size_t bestAt = 0;
        const SoundKind* best = nullptr;
        for (const auto& [word, kind] : words)
            if (const size_t at = lower.rfind(word); at != std::string::npos && (!best || at >= bestAt)) {
                bestAt = at;
                best = &kind;
            }
        if (best) return *best;
    }
    return SoundKind::Click;
}

// Voices by object path: the audio thread mixes them, the game thread starts,
// stops and re-pitches them under the device lock.
struct SoundPlayer::Mixer {
    struct Voice {
        SoundKind kind = SoundKind::Click;
        size_t at = 0;
        bool loop = false;
        float volume = 1;
        float pitch = kEngineIdleHz, targetPitch = kEngineIdleHz;  // the engine only
        float phase = 0;
    };
    std::array<std::vector<float>, 6> sounds;
    std::map<std::string, Voice> voices;
    bool paused = false;

    void mix(float* out, int count) {
        std::fill(out, out + count, 0.0f);
        if (paused) return;
        for (auto it = voices.begin(); it != voices.end();) {
            Voice& v = it->second;
            bool done = false;
            for (int i = 0; i < count && !done; ++i) {
                if (v.kind == SoundKind::Engine) {
                    v.pitch += (v.targetPitch - v.pitch) * kPitchGlide;
                    v.phase += v.pitch / kRate;
                    v.phase -= std::floor(v.phase);
                    // A buzzy pulse and its octave below: an engine, not a flute.
                    const float p = v.phase;
                    const float pulse = p < 0.3f ? 1.0f : -0.43f;
                    const float sub = std::sin(kTwoPi * p * 0.5f);
                    out[i] += 0.22f * v.volume * (0.6f * pulse + 0.4f * sub);
                    continue;
                }
                const std::vector<float>& s = sounds[static_cast<size_t>(v.kind)];
                if (v.at >= s.size()) {
                    if (!v.loop || s.empty()) {
                        done = true;
                        break;
                    }
                    v.at = 0;
                }
                out[i] += v.volume * s[v.at++];
            }
            it = done ? voices.erase(it) : std::next(it);
        }
        for (int i = 0; i < count; ++i) out[i] = std::clamp(out[i] * kMasterVolume, -1.0f, 1.0f);
    }
};

namespace {

void callback(void* user, Uint8* stream, int bytes) {
    static_cast<SoundPlayer::Mixer*>(user)->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

// Sends the process's error stream to /dev/null until restored.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() { restore(); }
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

private:
    int saved_ = -1;
};

// The speed in km/h of the car (or any body) the object rides on.
float speedUnder(const GameObject* o) {
    for (; o; o = o->parent()) {
        if (const auto* v = o->getComponent<VehicleController>()) return std::abs(v->speed());
        if (const auto* b = o->getComponent<Rigidbody>()) return glm::length(b->velocity()) * 3.6f;
    }
    return 0;
}

}  // namespace

SoundPlayer::SoundPlayer() : mixer_(std::make_unique<Mixer>()) {
    std::mt19937 rng(17);  // the same sounds every run
    mixer_->sounds[static_cast<size_t>(SoundKind::Click)] = makeClick();
    mixer_->sounds[static_cast<size_t>(SoundKind::Shot)] = makeShot(rng);
    mixer_->sounds[static_cast<size_t>(SoundKind::Explosion)] = makeExplosion(rng);
    mixer_->sounds[static_cast<size_t>(SoundKind::Roar)] = makeRoar(rng);
    mixer_->sounds[static_cast<size_t>(SoundKind::Footsteps)] = makeFootsteps(rng);
}

SoundPlayer::~SoundPlayer() { close(); }

void SoundPlayer::close() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundPlayer::open() {
    // The sound libraries SDL tries print their own complaints when there is
    // no device; the player says it once, below.
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        quiet.restore();
        diagnostic(std::string("window: no sound (") + SDL_GetError() + "); playing silent");
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = callback;
    want.userdata = mixer_.get();
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    quiet.restore();
    if (!device_) {
        diagnostic(std::string("window: no audio device (") + SDL_GetError() + "); playing silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mixer_->paused = Audio::paused();
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SoundPlayer::onEvent(const Engine& engine, const SoundEvent& e) {
    if (!device_) return;
    SDL_LockAudioDevice(device_);
    switch (e.kind) {
    case SoundEvent::Kind::Play: {
        Mixer::Voice v;
        v.kind = soundKindOf(e.clip, e.object);
        if (const GameObject* o = engine.findPath(e.object))
            if (const auto* src = o->getComponent<AudioSource>()) {
                v.loop = src->loop;
                v.volume = std::clamp(src->volume, 0.0f, 1.0f);
            }
        mixer_->voices[e.object] = v;
        break;
    }
    case SoundEvent::Kind::Stop:
        // A loop ends with its source; a one-shot rings out (they are short,
        // and a button's sound object is often switched off the frame after
        // it clicked).
        if (auto it = mixer_->voices.find(e.object); it != mixer_->voices.end() && it->second.loop) mixer_->voices.erase(it);
        break;
    case SoundEvent::Kind::Pause: mixer_->paused = true; break;
    case SoundEvent::Kind::Resume: mixer_->paused = false; break;
    }
    SDL_UnlockAudioDevice(device_);
}

void SoundPlayer::update(const Engine& engine) {
    if (!device_) return;
    std::vector<std::pair<std::string, float>> pitches;
    {
        // Read the cars' speeds outside the lock; the audio thread only waits
        // for the short write below.
        SDL_LockAudioDevice(device_);
        for (const auto& [path, v] : mixer_->voices)
            if (v.kind == SoundKind::Engine) pitches.push_back({path, 0});
        SDL_UnlockAudioDevice(device_);
    }
    for (auto& [path, hz] : pitches)
        hz = std::min(kEngineMaxHz, kEngineIdleHz + kEngineHzPerKmh * speedUnder(engine.findPath(path)));
    SDL_LockAudioDevice(device_);
    mixer_->paused = Audio::paused();
    for (const auto& [path, hz] : pitches)
        if (auto it = mixer_->voices.find(path); it != mixer_->voices.end()) it->second.targetPitch = hz;
    SDL_UnlockAudioDevice(device_);
}

}  // namespace tri::window
