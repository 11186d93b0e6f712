#include "platform/engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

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
constexpr double kEpsilon = 1e-6;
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

SubsystemRegistry& SubsystemRegistry::instance() {
    static SubsystemRegistry r;
    return r;
}

// ---- asynchronous loads -----------------------------------------------------------

struct AsyncLoad::State {
    int buildIndex = -1;
    std::string name;
    std::filesystem::path file;
    std::atomic<float> progress{0};
    std::atomic<bool> parsed{false};
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::shared_ptr<SceneDoc> doc;  // guarded by mutex until parsed
    std::string error;
    std::thread worker;
    ~State() {
        if (worker.joinable()) worker.join();
    }
};

float AsyncLoad::progress() const { return state_ ? state_->progress.load() : 0.0f; }
bool AsyncLoad::isDone() const { return state_ && state_->done.load(); }
bool AsyncLoad::failed() const { return state_ && state_->failed.load(); }

// ---- construction -------------------------------------------------------------------

Engine::Engine(EngineConfig config) : config_(std::move(config)), random_(config_.randomSeed) {
    currentEngine() = this;
    scheduler_ = std::make_unique<Scheduler>([this](Script& s, const char* where, std::string_view what) {
        recordStop(s.typeName(), where, what);
    });
    prefs_ = std::make_unique<Preferences>(config_.prefsDirectory);
    sceneContext_ = std::make_unique<EngineSceneContext>(*this, sceneDoc_);
    for (auto& f : SubsystemRegistry::instance().factories()) subsystems_.push_back(f(*this));
    std::stable_sort(subsystems_.begin(), subsystems_.end(), [](auto& a, auto& b) { return a->order() < b->order(); });
    if (!config_.buildList.empty()) loadBuildList(config_.buildList);
}

Engine::~Engine() {
    if (pendingAsync_ && pendingAsync_->state_->worker.joinable()) pendingAsync_->state_->worker.join();
    unloadScene();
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
    while (fixedAccumulator_ + kEpsilon >= time_.fixedDeltaTime && time_.fixedDeltaTime > 0) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        runFixedStep();
    }
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
    // 5. widget events
    for (auto& s : subsystems_) s->widgetEvents();
    // 6. update
    runPendingStarts();
    dispatch(1, "update", [](Script* s) { s->update(); });
    // 7. sequences and repeating calls
    scheduler_->tick();
    // 8. lateUpdate
    dispatch(2, "lateUpdate", [](Script* s) { s->lateUpdate(); });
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
    dispatch(0, "fixedUpdate", [](Script* s) { s->fixedUpdate(); });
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
        // start() follows the execution order too; ties keep the order they became live.
        std::stable_sort(batch.begin(), batch.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
            const Component* x = a.get();
            const Component* y = b.get();
            return (x ? x->type().executionOrder : 0) < (y ? y->type().executionOrder : 0);
        });
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            c->startQueued_ = false;
            if (c->live_ && !c->started_ && !c->destroyed_) {
                c->started_ = true;
                guard(*c, "start", [c] { c->start(); });
            }
        }
    }
}

template <class Fn>
void Engine::dispatch(int hook, const char* name, Fn&& fn) {
    // Scripts added during the pass wait for the next one.
    auto& items = hooks_[hook].items;
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        Script* s = items[i];
        if (s && s->live_ && s->started_) guard(*s, name, [&] { fn(s); });
    }
}

void Engine::sortScripts() {
    for (int h = 0; h < 3; ++h) {
        auto& items = hooks_[h].items;
        std::stable_sort(items.begin(), items.end(), [](Script* a, Script* b) {
            const int oa = a ? a->type().executionOrder : 0, ob = b ? b->type().executionOrder : 0;
            return oa < ob;
        });
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]) items[i]->hookIndex_[h] = static_cast<uint32_t>(i + 1);
    }
    scriptsDirty_ = false;
}

void Engine::compactScripts() {
    for (int h = 0; h < 3; ++h) {
        auto& list = hooks_[h];
        if (list.removed == 0) continue;
        list.items.erase(std::remove(list.items.begin(), list.items.end(), nullptr), list.items.end());
        for (size_t i = 0; i < list.items.size(); ++i) list.items[i]->hookIndex_[h] = static_cast<uint32_t>(i + 1);
        list.removed = 0;
    }
}

void Engine::removeScript(Script& s) {
    for (int h = 0; h < 3; ++h) {
        uint32_t& idx = s.hookIndex_[h];
        auto& list = hooks_[h];
        if (idx > 0 && idx <= list.items.size() && list.items[idx - 1] == &s) {
            list.items[idx - 1] = nullptr;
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
            for (int h = 0; h < 3; ++h)
                if (wants[h]) {
                    hooks_[h].items.push_back(&s);
                    s.hookIndex_[h] = static_cast<uint32_t>(hooks_[h].items.size());
                }
            if (t.executionOrder != 0) scriptsDirty_ = true;
        }
    }
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStarts_.emplace_back(&c);
    }
    guard(c, "onEnable", [&c] { c.onEnable(); });
}

void Engine::componentStoppedLive(Component& c) {
    c.live_ = false;
    guard(c, "onDisable", [&c] { c.onDisable(); });
    // Deactivating the object (not just disabling the script) ends its sequences.
    if (c.isScript_ && !c.gameObject().activeInHierarchy()) scheduler_->stopAll(static_cast<Script&>(c));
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

// ---- objects -------------------------------------------------------------------------------

void Engine::noteTransformChanged(GameObject& o) {
    if (o.transformNoted_) return;
    o.transformNoted_ = true;
    changedTransforms_.emplace_back(&o);
}

void Engine::takeChangedTransforms(std::vector<GameObject*>& out) {
    out.clear();
    for (auto& r : changedTransforms_)
        if (GameObject* o = r.get()) {
            o->transformNoted_ = false;
            out.push_back(o);
        }
    changedTransforms_.clear();
}

void Engine::adoptRoot(GameObject& o) { roots_.push_back(&o); }
void Engine::dropRoot(GameObject& o) { roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end()); }

void Engine::attachBuilt(std::vector<std::unique_ptr<GameObject>>& built, GameObject* parent) {
    std::vector<GameObject*> newRoots;
    for (auto& o : built) {
        o->inScene_ = true;
        if (!o->parent_) newRoots.push_back(o.get());
        o->ownerIndex_ = objects_.size();
        objects_.push_back(std::move(o));
    }
    built.clear();
    for (GameObject* r : newRoots) {
        if (parent) {
            r->parent_ = parent;
            parent->children_.push_back(r);
        } else {
            roots_.push_back(r);
        }
    }
    for (GameObject* r : newRoots) {
        const bool parentActive = !r->parent_ || r->parent_->activeInHierarchy_;
        if (r->activeSelf_ && parentActive) r->propagateActive(true);
    }
}

GameObject& Engine::createObject(std::string name, GameObject* parent, bool active) {
    auto o = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *o;
    ref.activeSelf_ = active;
    std::vector<std::unique_ptr<GameObject>> v;
    v.push_back(std::move(o));
    attachBuilt(v, parent);
    return ref;
}

std::vector<std::unique_ptr<GameObject>> Engine::buildTemplate(const Template& t) {
    if (!t.valid()) throwMissing(t.label(), "template");
    SceneBuilder b(*this, sceneDoc_, t.data()->sourceFile, true);
    try {
        return b.build(t.data()->object);
    } catch (const LoadError& e) {
        throw MissingReference(std::string("template '") + t.name() + "' cannot be built: " + e.what());
    }
}

GameObject& Engine::spawn(const Template& t) {
    auto built = buildTemplate(t);
    GameObject& root = *built.front();
    attachBuilt(built, nullptr);
    return root;
}

GameObject& Engine::spawn(const Template& t, const glm::vec3& position, const glm::quat& rotation, GameObject* parent) {
    auto built = buildTemplate(t);
    GameObject& root = *built.front();
    // Place before activation so awake/onEnable see the final pose; the parent's
    // transform turns the world pose into the local one.
    root.parent_ = parent;
    root.transform_.setPosition(position);
    root.transform_.setRotation(rotation);
    root.parent_ = nullptr;
    attachBuilt(built, parent);
    return root;
}

void Engine::destroy(GameObject& o, double delay) {
    if (o.destroyPending_) return;
    pendingDestroy_.push_back({time_.time + std::max(0.0, std::isfinite(delay) ? delay : 0.0), Ref<GameObject>(&o), {}});
}

void Engine::destroy(Component& c, double delay) {
    if (c.destroyed_) return;
    pendingDestroy_.push_back({time_.time + std::max(0.0, std::isfinite(delay) ? delay : 0.0), {}, Ref<Component>(&c)});
}

void Engine::processDestruction() {
    if (pendingDestroy_.empty()) return;
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> rest;
    for (auto& p : pendingDestroy_) (p.due <= time_.time + kEpsilon ? due : rest).push_back(std::move(p));
    pendingDestroy_ = std::move(rest);
    for (auto& p : due) {
        if (GameObject* o = p.object.get())
            destroyNow(*o);
        else if (Component* c = p.component.get())
            destroyComponentNow(*c);
    }
}

// onDisable and onDestroy, then its sequences and calls end and it leaves the
// dispatch lists; the memory is freed by the caller.
void Engine::retire(Component& c) {
    if (c.live_) componentStoppedLive(c);
    if (c.awoken_) guard(c, "onDestroy", [&c] { c.onDestroy(); });
    c.destroyed_ = true;
    if (c.isScript_) {
        auto& s = static_cast<Script&>(c);
        scheduler_->stopAll(s);
        scheduler_->cancelAll(s);
        removeScript(s);
    }
}

void Engine::destroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    retire(c);
    auto& v = c.object_->components_;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == &c) {
            v.erase(it);
            break;
        }
}

std::vector<GameObject*> Engine::tearDown(GameObject& o) {
    if (o.destroyPending_) return {};
    if (o.activeInHierarchy_) o.propagateActive(false);
    // Mark the subtree, then tear it down children first.
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
        GameObject* x = stack.back();
        stack.pop_back();
        subtree.push_back(x);
        x->destroyPending_ = true;
        for (GameObject* c : x->children_) stack.push_back(c);
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* x = *it;
        for (size_t i = x->components_.size(); i-- > 0;) {
            Component& c = *x->components_[i];
            if (!c.destroyed_) retire(c);
        }
    }
    return subtree;
}

void Engine::destroyNow(GameObject& o) {
    if (o.destroyPending_) return;
    std::vector<GameObject*> subtree = tearDown(o);
    if (o.parent_) {
        auto& v = o.parent_->children_;
        v.erase(std::remove(v.begin(), v.end(), &o), v.end());
        o.parent_ = nullptr;
    } else {
        dropRoot(o);
    }
    // Free the memory: objects_ owns them.
    for (GameObject* x : subtree) {
        x->children_.clear();
        x->components_.clear();
    }
    // objects_ is only ownership (scene order lives in roots and children): swap-remove.
    for (GameObject* x : subtree) {
        const size_t i = x->ownerIndex_;
        if (i >= objects_.size() || objects_[i].get() != x) continue;
        if (i + 1 != objects_.size()) {
            std::swap(objects_[i], objects_.back());
            objects_[i]->ownerIndex_ = i;
        }
        objects_.pop_back();
    }
}

GameObject* Engine::resolveName(std::string_view nameOrPath, bool activeOnly) const {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.find('/') != std::string_view::npos) {
        const size_t slash = nameOrPath.find('/');
        const std::string_view head = nameOrPath.substr(0, slash);
        for (GameObject* r : roots_)
            if (r->name() == head && !r->destroyPending_)
                if (GameObject* o = r->findChild(nameOrPath.substr(slash + 1)))
                    if (!activeOnly || o->activeInHierarchy()) return o;
        return nullptr;
    }
    GameObject* found = nullptr;
    forEachObject([&](GameObject& o) {
        if (!found && o.name() == nameOrPath && (!activeOnly || o.activeInHierarchy())) found = &o;
    });
    return found;
}

GameObject* Engine::find(std::string_view nameOrPath) const { return resolveName(nameOrPath, true); }

GameObject* Engine::findPath(std::string_view path) const {
    if (path.find('/') == std::string_view::npos) {
        for (GameObject* r : roots_)
            if (r->name() == path && !r->destroyPending_) return r;
        return nullptr;
    }
    return resolveName(path, false);
}

std::vector<GameObject*> Engine::findWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachObject([&](GameObject& o) {
        if (o.activeInHierarchy() && o.tag() == tag) out.push_back(&o);
    });
    return out;
}

void Engine::forEachObject(const std::function<void(GameObject&)>& fn) const {
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->destroyPending_) continue;
        fn(*o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
}

// ---- scenes --------------------------------------------------------------------------------

void Engine::setBuildList(std::vector<BuildEntry> list, std::filesystem::path baseDir) {
    build_ = std::move(list);
    buildBase_ = std::move(baseDir);
}

bool Engine::loadBuildList(const std::filesystem::path& file) {
    json doc;
    if (std::string error; !readJsonFile(file, fileLimits::kBuildList, doc, error)) {
        diagnostic(error);
        return false;
    }
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        diagnostic(file.string() + ": a build list is {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}");
        return false;
    }
    std::vector<BuildEntry> list;
    for (size_t i = 0; i < doc["scenes"].size(); ++i) {
        const json& e = doc["scenes"][i];
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") || !e["file"].is_string()) {
            diagnostic(file.string() + ": scene " + std::to_string(i) + " needs a \"name\" and a \"file\"");
            return false;
        }
        list.push_back({e["name"].get<std::string>(), e["file"].get<std::string>()});
    }
    setBuildList(std::move(list), file.parent_path());
    return true;
}

int Engine::buildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name) return static_cast<int>(i);
    return -1;
}

bool Engine::queueSceneSwitch(int buildIndex) {
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= build_.size()) {
        diagnostic("no scene with build index " + std::to_string(buildIndex) + " in the build list; the current scene stays");
        return false;
    }
    pendingIndex_ = buildIndex;
    pendingAsync_.reset();
    return true;
}

bool Engine::loadScene(int buildIndex) { return queueSceneSwitch(buildIndex); }

bool Engine::loadSceneNow(int buildIndex) {
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= build_.size()) {
        diagnostic("no scene with build index " + std::to_string(buildIndex) + " in the build list; the current scene stays");
        return false;
    }
    pendingIndex_ = -1;
    pendingAsync_.reset();
    return loadSceneFile(buildBase_ / build_[static_cast<size_t>(buildIndex)].file, buildIndex);
}

bool Engine::loadScene(std::string_view name) {
    const int i = buildIndexOf(name);
    if (i < 0) {
        diagnostic("no scene named '" + std::string(name) + "' in the build list; the current scene stays");
        return false;
    }
    return queueSceneSwitch(i);
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(int buildIndex) {
    auto load = std::make_shared<AsyncLoad>();
    load->state_ = std::make_shared<AsyncLoad::State>();
    auto st = load->state_;
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= build_.size()) {
        diagnostic("no scene with build index " + std::to_string(buildIndex) + " in the build list; the current scene stays");
        st->failed = true;
        return load;
    }
    st->buildIndex = buildIndex;
    st->name = build_[static_cast<size_t>(buildIndex)].name;
    st->file = buildBase_ / build_[static_cast<size_t>(buildIndex)].file;
    AsyncLoad::State* raw = st.get();
    st->worker = std::thread([raw] {
        // Nothing thrown here may leave the thread (that would end the game):
        // every failure becomes the load's error.
        std::string text;
        std::string error;
        std::shared_ptr<SceneDoc> doc;
        try {
            json parsed;
            if (readRegularFile(raw->file, fileLimits::kScene, text, error)) {
                raw->progress = 0.6f;
                if (parseJsonText(text, raw->file.string(), parsed, error))
                    doc = parseSceneDoc(std::move(parsed), raw->file.string(), raw->name);
            }
        } catch (const LoadError& e) {
            error = e.what();  // names the file already
        } catch (const std::exception& e) {
            error = raw->file.string() + ": " + e.what();
        } catch (...) {
            error = raw->file.string() + ": cannot be loaded";
        }
        {
            std::lock_guard lock(raw->mutex);
            raw->doc = std::move(doc);
            raw->error = std::move(error);
        }
        raw->progress = 0.9f;
        raw->parsed = true;
    });
    pendingAsync_ = load;
    pendingIndex_ = -1;
    return load;
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(std::string_view name) {
    const int i = buildIndexOf(name);
    if (i < 0) {
        diagnostic("no scene named '" + std::string(name) + "' in the build list; the current scene stays");
        auto load = std::make_shared<AsyncLoad>();
        load->state_ = std::make_shared<AsyncLoad::State>();
        load->state_->failed = true;
        return load;
    }
    return loadSceneAsync(i);
}

void Engine::switchScene() {
    std::shared_ptr<SceneDoc> doc;
    int index = -1;
    if (pendingAsync_) {
        auto st = pendingAsync_->state_;
        if (!st->parsed) return;  // still reading; the old scene plays on
        if (st->worker.joinable()) st->worker.join();
        std::string error;
        {
            std::lock_guard lock(st->mutex);
            doc = st->doc;
            error = st->error;
        }
        auto load = pendingAsync_;
        pendingAsync_.reset();
        if (!doc) {
            diagnostic(error + "; the current scene stays");
            st->failed = true;
            return;
        }
        doc->name = st->name;  // the build list names the scene
        if (installScene(doc, st->buildIndex)) {
            st->progress = 1.0f;
            st->done = true;
        } else {
            st->failed = true;
        }
        return;
    }
    if (pendingIndex_ < 0) return;
    index = pendingIndex_;
    pendingIndex_ = -1;
    loadSceneFile(buildBase_ / build_[static_cast<size_t>(index)].file, index);
}

bool Engine::installScene(std::shared_ptr<SceneDoc> doc, int buildIndex) {
    // Build everything first: a bad file builds nothing and the current scene stays.
    try {
        SceneBuilder b(*this, doc, doc->file, false);
        auto built = b.build(doc->objects);
        unloadScene();
        sceneDoc_ = doc;
        sceneIndex_ = buildIndex;
        sceneName_ = doc->name;
        time_.timeSinceLevelLoad = 0;
        attachBuilt(built, nullptr);
        for (auto& s : subsystems_) s->sceneLoaded();
        return true;
    } catch (const LoadError& e) {
        diagnostic(std::string(e.what()) + "; the current scene stays");
        return false;
    }
}

bool Engine::loadSceneFile(const std::filesystem::path& file, int buildIndex) {
    std::string name = file.stem().string();
    if (buildIndex >= 0 && static_cast<size_t>(buildIndex) < build_.size()) name = build_[static_cast<size_t>(buildIndex)].name;
    std::shared_ptr<SceneDoc> doc;
    try {
        doc = readSceneFile(file, name);
    } catch (const LoadError& e) {
        diagnostic(std::string(e.what()) + "; the current scene stays");
        return false;
    }
    if (buildIndex >= 0) doc->name = name;  // the build list names the scene
    return installScene(doc, buildIndex);
}

bool Engine::loadSceneJson(const json& j, std::string_view name, int buildIndex, std::string_view sourceFile) {
    std::shared_ptr<SceneDoc> doc;
    try {
        doc = parseSceneDoc(j, std::string(sourceFile), std::string(name));
    } catch (const LoadError& e) {
        diagnostic(std::string(e.what()) + "; the current scene stays");
        return false;
    }
    return installScene(doc, buildIndex);
}

void Engine::unloadScene() {
    if (roots_.empty() && objects_.empty()) return;
    prefs_->flush();
    for (auto& s : subsystems_) s->sceneUnloading();
    // Hooks for everything first, then free it all at once.
    const auto roots = roots_;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) tearDown(**it);
    for (auto& o : objects_) {
        o->children_.clear();
        o->components_.clear();
    }
    objects_.clear();
    roots_.clear();
    pendingDestroy_.clear();
    pendingStarts_.clear();
    changedTransforms_.clear();
    compactScripts();
}

}  // namespace tri
