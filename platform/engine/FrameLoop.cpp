// The frame loop: time, the physics steps, starts and the per-frame hook lists.
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>

#include "platform/prefs/Preferences.h"

namespace tri {

namespace {
// Stands in a dispatch list's calls for every script that is not runnable
// there: its hooks are the empty ones of Script. Never freed, so no engine
// outlives it.
class IdleScript final : public Script {};
Script& idleScript() {
    static Script* const s = new IdleScript;
    return *s;
}
}  // namespace

bool Engine::runnable(const Script& s) { return s.live_ && s.started_; }

namespace {
// From how many calls on dispatch asks for the scripts ahead of the one it
// calls, and how far ahead it asks for a script, and for its object.
constexpr size_t kDispatchPrefetchFrom = 512, kDispatchScriptAhead = 8, kDispatchObjectAhead = 4;
}  // namespace

// ---- the frame ------------------------------------------------------------------------

void Engine::runFrame(double realDt) {
    if (!std::isfinite(realDt) || realDt < 0) realDt = 0;
    // 1. pending scene switch
    switchScene();

    time_.unscaledDeltaTime = static_cast<float>(realDt);
    time_.deltaTime = frameGameTime();
    time_.unscaledTime += realDt;
    time_.time += time_.deltaTime;
    time_.timeSinceLevelLoad += time_.deltaTime;
    ++time_.frameCount;
    scheduler_->setClock(time_.time, time_.frameCount);

    if (scriptsDirty_) sortScripts();
    // 2. starts
    runPendingStarts();
    // 3. input snapshot
    for (auto& s : subsystems_) s->beginFrame();
    // 4. physics steps
    fixedAccumulator_ += time_.deltaTime;
    while (fixedAccumulator_ + kTimeEpsilon >= time_.fixedDeltaTime && time_.fixedDeltaTime > 0) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        runFixedStep();
    }
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
    // 5. widget events
    for (auto& s : subsystems_) s->widgetEvents();
    // 6. update
    runPendingStarts();
    dispatch(FrameHook::Update, "update", [](Script* s) { s->update(); });
    // 7. sequences and repeating calls
    scheduler_->tick();
    // 8. lateUpdate
    dispatch(FrameHook::LateUpdate, "lateUpdate", [](Script* s) { s->lateUpdate(); });
    // 9. destruction, preferences, drawing
    processDestruction();
    compactScripts();
    prefs_->endFrame();
    for (auto& s : subsystems_) s->endFrame();
}

void Engine::runFixedStep() {
    time_.inFixedStep = true;
    time_.deltaTime = time_.fixedDeltaTime;
    runPendingStarts();
    dispatch(FrameHook::FixedUpdate, "fixedUpdate", [](Script* s) { s->fixedUpdate(); });
    for (auto& s : subsystems_) s->physicsStep(time_.fixedDeltaTime);
    time_.inFixedStep = false;
    time_.deltaTime = frameGameTime();  // a fixedUpdate may have changed the scale
}

void Engine::runFrames(int frames, double realDt) {
    for (int i = 0; i < frames; ++i) runFrame(realDt);
}

void Engine::runSeconds(double realSeconds, double realDt) {
    if (!(realDt > 0)) return;
    const long long frames = std::llround(realSeconds / realDt);
    for (long long i = 0; i < frames; ++i) runFrame(realDt);
}

void Engine::runPendingStarts() {
    while (!pendingStarts_.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(pendingStarts_);
        // start() follows the execution order too; ties keep the order they became
        // live. A batch where every order is the default is already in that order.
        if (startsNeedOrder_) {
            startsNeedOrder_ = false;
            std::stable_sort(batch.begin(), batch.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
                const Component* x = a.get();
                const Component* y = b.get();
                return (x ? x->type().executionOrder : 0) < (y ? y->type().executionOrder : 0);
            });
        }
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            c->startQueued_ = false;
            if (c->live_ && !c->started_ && !c->destroyed_) {
                c->started_ = true;
                if (c->isScript_) refreshCalls(static_cast<Script&>(*c));
                // A scene's worth of colliders and start-less scripts costs a flag each.
                if (c->type().hasStart) guard(*c, "start", [c] { c->start(); });
            }
        }
    }
}

template <class Fn>
void Engine::dispatch(FrameHook hook, const char* name, Fn&& fn) {
    // The walk is the plain loop over the calls, one virtual call each (a
    // script that may not run stands there as the idle script); scripts added
    // during the pass wait in incoming for the next one, so neither the array
    // nor its length needs reading again after each call. A throw leaves the
    // loop through the one try block, is counted, and the walk resumes after
    // the script that threw.
    HookList& list = hooks_[hookSlot(hook)];
    ++list.passes;
    Script* const* const calls = list.calls.data();
    const size_t n = list.calls.size();
    size_t i = 0;
    while (i < n) {
        try {
            // A street's thousands of scripts lie scattered, each a miss in
            // the cache, and so does each one's object: both are asked for a
            // few calls ahead (the script first, its object once the script is
            // in). A level's few hundred stay in the cache from frame to frame.
            if (n >= kDispatchPrefetchFrom) {
                for (; i < n; ++i) {
                    if (i + kDispatchScriptAhead < n) __builtin_prefetch(calls[i + kDispatchScriptAhead]);
                    if (i + kDispatchObjectAhead < n)
                        if (const GameObject* o = calls[i + kDispatchObjectAhead]->object_) __builtin_prefetch(&o->transform());
                    fn(calls[i]);
                }
            }
            for (; i < n; ++i) fn(calls[i]);
        } catch (...) {
            recordHookStop(list, i, name, std::current_exception());
            ++i;
        }
    }
    endPass(list);
}

void Engine::recordHookStop(const HookList& list, size_t i, const char* hook, std::exception_ptr failure) {
    // A script whose own hook unloaded the scene has left its entry (and its
    // memory); its stop is counted without a class.
    const Script* s = list.items[i];
    const std::string_view type = s ? std::string_view(s->typeName()) : std::string_view("(destroyed)");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        recordStop(type, hook, e.what());
    } catch (...) {
        recordStop(type, hook, "unknown failure");
    }
}

void Engine::endPass(HookList& list) {
    if (--list.passes > 0 || list.incoming.empty()) return;
    list.items.insert(list.items.end(), list.incoming.begin(), list.incoming.end());
    for (Script* s : list.incoming) list.calls.push_back(s && runnable(*s) ? s : &idleScript());
    list.incoming.clear();
}

void Engine::rebuildCalls(HookList& list) {
    list.calls.resize(list.items.size());
    for (size_t i = 0; i < list.items.size(); ++i) {
        Script* s = list.items[i];
        list.calls[i] = s && runnable(*s) ? s : &idleScript();
    }
}

void Engine::refreshCalls(Script& s) {
    Script* const target = runnable(s) ? &s : &idleScript();
    for (size_t h = 0; h < kFrameHookCount; ++h) {
        const uint32_t idx = s.hookIndex_[h];
        HookList& list = hooks_[h];
        // One still waiting in incoming gets its call when it is appended.
        if (idx != 0 && idx <= list.items.size() && list.items[idx - 1] == &s) list.calls[idx - 1] = target;
    }
}

void Engine::sortScripts() {
    // Not while a pass walks a list (a frame run from inside a hook): next frame.
    for (const auto& list : hooks_)
        if (list.passes > 0) return;
    for (size_t h = 0; h < kFrameHookCount; ++h) {
        auto& items = hooks_[h].items;
        std::stable_sort(items.begin(), items.end(), [](Script* a, Script* b) {
            const int oa = a ? a->type().executionOrder : 0, ob = b ? b->type().executionOrder : 0;
            return oa < ob;
        });
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]) items[i]->hookIndex_[h] = static_cast<uint32_t>(i + 1);
        rebuildCalls(hooks_[h]);
    }
    scriptsDirty_ = false;
}

void Engine::compactScripts() {
    for (size_t h = 0; h < kFrameHookCount; ++h) {
        auto& list = hooks_[h];
        // A scene unloaded from inside a hook leaves its gaps to the frame's end.
        if (list.removed == 0 || list.passes > 0) continue;
        list.items.erase(std::remove(list.items.begin(), list.items.end(), nullptr), list.items.end());
        for (size_t i = 0; i < list.items.size(); ++i) list.items[i]->hookIndex_[h] = static_cast<uint32_t>(i + 1);
        rebuildCalls(list);
        list.removed = 0;
    }
}

void Engine::removeScript(Script& s) {
    for (size_t h = 0; h < kFrameHookCount; ++h) {
        uint32_t& idx = s.hookIndex_[h];
        auto& list = hooks_[h];
        const size_t n = list.items.size();
        Script** entry = nullptr;
        if (idx == 0) {
        } else if (idx <= n) {
            entry = &list.items[idx - 1];
        } else if (idx - n <= list.incoming.size()) {
            entry = &list.incoming[idx - n - 1];
        }
        if (entry && *entry == &s) {
            *entry = nullptr;
            if (idx <= n) list.calls[idx - 1] = &idleScript();
            ++list.removed;
        }
        idx = 0;
    }
}

// ---- liveness ------------------------------------------------------------------------------

void Engine::componentBecameLive(Component& c) {
    c.live_ = true;
    if (c.isScript_) {
        auto& s = static_cast<Script&>(c);
        if (!s.listed_) {
            s.listed_ = true;
            const TypeInfo& t = s.type();
            const bool wants[3] = {t.hasFixedUpdate, t.hasUpdate, t.hasLateUpdate};
            for (size_t h = 0; h < kFrameHookCount; ++h)
                if (wants[h]) {
                    HookList& list = hooks_[h];
                    if (list.passes > 0) {
                        list.incoming.push_back(&s);
                    } else {
                        list.items.push_back(&s);
                        list.calls.push_back(runnable(s) ? &s : &idleScript());
                    }
                    s.hookIndex_[h] = static_cast<uint32_t>(list.items.size() + list.incoming.size());
                }
            if (t.executionOrder != 0) scriptsDirty_ = true;
        } else if (s.started_) {
            refreshCalls(s);
        }
    }
    const TypeInfo& type = c.type();
    if (!c.started_ && !type.hasStart && !type.hasFixedUpdate && !type.hasUpdate && !type.hasLateUpdate) {
        // Nothing to start and no frame hook to hold back until then (a
        // collider, a passive script): started at once, without a queue entry
        // for every one of a scene's thousands to be visited again.
        c.started_ = true;
    } else if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStarts_.emplace_back(&c);
        if (c.type().executionOrder != 0) startsNeedOrder_ = true;
    }
    guard(c, "onEnable", [&c] { c.onEnable(); });
}

void Engine::componentStoppedLive(Component& c) {
    c.live_ = false;
    if (c.isScript_) refreshCalls(static_cast<Script&>(c));
    guard(c, "onDisable", [&c] { c.onDisable(); });
}

}  // namespace tri
