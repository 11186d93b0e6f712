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
#include "platform/engine/TypeInfo.h"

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

    // ---- timed sequences ----
    // Named in code by their member, declared in describe() with
    // Describe::sequence: `startSequence(&Genral::Complete)`. Arguments after the
    // member are passed to it.
    //
    // Starting runs the sequence's first steps at once, up to its first wait;
    // starting one that is already running starts a second instance. Stopping
    // ends every running instance of it on this script. A member that was never
    // declared throws MissingReference when started, and stops nothing.
    template <class T, class... P, class... A>
    void startSequence(Sequence (T::*fn)(P...), A&&... args) {
        const SequenceInfo& decl = declaredSequence(MemberKey::of(fn));
        startDeclared(decl, (self<T>().*fn)(std::forward<A>(args)...));
    }
    template <class T, class... P>
    void stopSequence(Sequence (T::*fn)(P...)) {
        if (const SequenceInfo* decl = type().sequence(MemberKey::of(fn))) stopDeclared(*decl);
    }
    template <class T, class... P>
    int runningSequences(Sequence (T::*fn)(P...)) const {
        const SequenceInfo* decl = type().sequence(MemberKey::of(fn));
        return decl ? runningDeclared(*decl) : 0;
    }
    void stopAllSequences();
    // Starts a sequence by the name it was declared under (scene data); throws
    // MissingReference when there is none or it takes arguments.
    void startSequenceNamed(std::string_view name);

    // ---- repeating calls ----
    // Methods declared with Describe::method or handler, named by their member:
    // `invokeRepeating(&ShooterScript::Shoott, 0.5, 0.1)` calls Shoott after 0.5 s
    // of game time, then at every 0.1 s after that. Another script may start and
    // cancel them on this one. An undeclared member throws MissingReference.
    template <class T>
    void invoke(void (T::*fn)(), double delay) {
        invokeDeclared(declaredMethod(MemberKey::of(fn)), delay, -1);
    }
    template <class T>
    void invokeRepeating(void (T::*fn)(), double delay, double period) {
        invokeDeclared(declaredMethod(MemberKey::of(fn)), delay, period);
    }
    template <class T>
    void cancelInvoke(void (T::*fn)()) {
        if (const MethodInfo* decl = type().method(MemberKey::of(fn))) cancelDeclared(*decl);
    }
    void cancelInvoke();
    template <class T>
    bool isInvoking(void (T::*fn)()) const {
        const MethodInfo* decl = type().method(MemberKey::of(fn));
        return decl && isInvokingDeclared(*decl);
    }

    // The same, by declaration (engine internals, tools).
    void startDeclared(const SequenceInfo& decl, Sequence seq);
    void stopDeclared(const SequenceInfo& decl);
    int runningDeclared(const SequenceInfo& decl) const;
    void invokeDeclared(const MethodInfo& decl, double delay, double period);
    void cancelDeclared(const MethodInfo& decl);
    bool isInvokingDeclared(const MethodInfo& decl) const;

    // ---- conveniences ----
    const TimeState& time() const;
    float deltaTime() const;

private:
    friend class Engine;
    friend class Scheduler;
    const SequenceInfo& declaredSequence(const MemberKey& key) const;
    const MethodInfo& declaredMethod(const MemberKey& key) const;
    // This script as its class T; a member of another class is a fault of the caller.
    template <class T>
    T& self() {
        T* t = dynamic_cast<T*>(this);
        if (!t) throw MissingReference("a member of " + std::string(T::staticTypeName()) + " on " + typeName());
        return *t;
    }

    // Scheduler slots of running sequences and pending calls; made on first use
    // so that the many scripts that never schedule stay small. Each slot knows
    // its position here, so leaving the list is a swap with the last.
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
