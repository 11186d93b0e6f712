#pragma once
// A game script: a component with per-frame hooks, physics and pointer
// notifications, timed sequences and repeating calls.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/FrameHook.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Sequence.h"

namespace tri {

class Collider;   // platform/physics
struct Collision; // platform/physics
struct TimeState;

class Script : public Component {
public:
    static constexpr bool kIsScript = true;
    using ScriptBase = Script;

    // Per-frame hooks (frame order: fixedUpdate per physics step, update, then
    // due sequences and repeating calls, then lateUpdate).
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}

    // Physics notifications, delivered after the physics step to the scripts on
    // both objects; `other` is the other object's collider.
    virtual void onTriggerEnter(Collider& other) { (void)other; }
    virtual void onTriggerExit(Collider& other) { (void)other; }
    virtual void onCollisionEnter(const Collision& c) { (void)c; }
    virtual void onParticleCollision(GameObject& other) { (void)other; }

    // The pointer went down on / came up from this script's own widget.
    virtual void onPointerDown() {}
    virtual void onPointerUp() {}

    // ---- timed sequences (by name on this script) ----
    // Starts `seq` under `name`, running its first steps at once. Starting a name
    // that is already running starts a second instance.
    void startSequence(std::string_view name, Sequence seq);
    // Starts the sequence declared under `name` with Describe::sequence.
    void startSequence(std::string_view name);
    // Stops every running instance of that name on this script.
    void stopSequence(std::string_view name);
    void stopAllSequences();
    int runningSequences(std::string_view name) const;

    // ---- repeating calls (method by name, declared with Describe::method/handler) ----
    void invoke(std::string_view method, double delay);
    void invokeRepeating(std::string_view method, double delay, double period);
    void cancelInvoke(std::string_view method);
    void cancelInvoke();
    bool isInvoking(std::string_view method) const;

    // ---- conveniences ----
    const TimeState& time() const;
    float deltaTime() const;

private:
    friend class Engine;
    friend class Scheduler;
    // Scheduler slots of running sequences and pending calls; made on first use
    // so that the many scripts that never schedule stay small.
    struct Schedule {
        std::vector<uint32_t> sequences, invokes;
    };
    std::unique_ptr<Schedule> schedule_;
    Schedule& schedule() {
        if (!schedule_) schedule_ = std::make_unique<Schedule>();
        return *schedule_;
    }
    bool listed_ = false;
    uint32_t hookIndex_[kFrameHookCount] = {};  // 1 + position in the engine's list of each FrameHook; 0 if absent
};

}  // namespace tri
