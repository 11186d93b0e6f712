// The engine: construction, the subsystems and the failure model's stop records.
#include "platform/engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/SceneBuilder.h"
#include "platform/io/FileRead.h"
#include "platform/prefs/Preferences.h"

namespace tri {

namespace {
Engine*& currentEngine() {
    static Engine* e = nullptr;
    return e;
}
}  // namespace

class EngineSceneContext final : public FieldContext {
public:
    EngineSceneContext(Engine& e, const std::shared_ptr<const SceneDoc>& doc) : engine_(e), doc_(doc) {}
    GameObject* resolveObject(std::string_view path) override { return engine_.findPath(path); }
    Template resolveTemplate(std::string_view name) override {
        if (!doc_) return {};
        SceneBuilder b(engine_, doc_, doc_->file, true);
        return b.resolveTemplate(name);
    }

private:
    Engine& engine_;
    const std::shared_ptr<const SceneDoc>& doc_;  // the engine's current scene document
};

size_t nextSubsystemSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

SubsystemRegistry& SubsystemRegistry::instance() {
    static SubsystemRegistry r;
    return r;
}

// ---- construction -------------------------------------------------------------------

Engine::Engine(EngineConfig config) : config_(std::move(config)), random_(config_.randomSeed) {
    currentEngine() = this;
    scheduler_ = std::make_unique<Scheduler>(*this);
    prefs_ = std::make_unique<Preferences>(config_.prefsDirectory);
    sceneContext_ = std::make_unique<EngineSceneContext>(*this, sceneDoc_);
    for (const auto& entry : SubsystemRegistry::instance().entries()) {
        subsystems_.push_back(entry.make(*this));
        if (entry.slot >= subsystemBySlot_.size()) subsystemBySlot_.resize(entry.slot + 1, nullptr);
        subsystemBySlot_[entry.slot] = subsystems_.back().get();
    }
    std::stable_sort(subsystems_.begin(), subsystems_.end(), [](auto& a, auto& b) { return a->order() < b->order(); });
    if (!config_.buildList.empty()) loadBuildList(config_.buildList);
}

Engine::~Engine() {
    abandonAsyncLoad();
    unloadScene();
    // One at a time, each leaving its slot first: a subsystem that asks for
    // another while it goes finds it or nothing, never a freed one.
    for (auto& s : subsystems_) {
        for (Subsystem*& p : subsystemBySlot_)
            if (p == s.get()) p = nullptr;
        s.reset();
    }
    subsystems_.clear();
    prefs_->flush();
    if (currentEngine() == this) currentEngine() = nullptr;
}

Engine* Engine::current() { return currentEngine(); }

void Engine::setTimeScale(float s) {
    if (!std::isfinite(s) || s < 0) s = 0;  // negative or NaN scales stop time rather than run it backwards
    time_.timeScale = s;
    // The rest of this frame's steps see the new scale: a handler that stops time
    // stops the movement and countdowns of the updates that follow it.
    if (!time_.inFixedStep) time_.deltaTime = frameGameTime();
}

float Engine::frameGameTime() const {
    return static_cast<float>(std::min(static_cast<double>(time_.unscaledDeltaTime), static_cast<double>(time_.maximumDeltaTime)) *
                              time_.timeScale);
}

// ---- failure model -----------------------------------------------------------------------

void Engine::recordStop(std::string_view typeName, std::string_view hook, std::string_view what) {
    std::string site;
    site.reserve(typeName.size() + hook.size() + what.size() + 4);
    site.append(typeName).append(".").append(hook).append(": ").append(what);
    auto [it, fresh] = stops_.try_emplace(site, 0);
    ++it->second;
    if (fresh) diagnostic("stopped " + site);
}

std::vector<StopRecord> Engine::stops() const {
    std::vector<StopRecord> v;
    for (auto& [k, n] : stops_) v.push_back({k, n});
    return v;
}

int Engine::stopCount() const {
    int n = 0;
    for (auto& [k, c] : stops_) n += c;
    return n;
}

}  // namespace tri
