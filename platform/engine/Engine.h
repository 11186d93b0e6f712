#pragma once
// The engine: owns the scene's objects, runs the frame loop, keeps time, loads
// scenes, and hosts the subsystems (physics, input, widgets, ...).
//
// Frame order (runFrame):
//   1. pending scene switch (unload the old scene, build the new one)
//   2. start() of scripts about to get their first step
//   3. Subsystem::beginFrame — the input snapshot
//   4. physics steps of fixedDeltaTime game time: fixedUpdate, then
//      Subsystem::physicsStep (world step and its notifications)
//   5. Subsystem::widgetEvents — press, release, click -> handlers
//   6. update() of every live script, whatever the time scale
//   7. due sequences and repeating calls
//   8. lateUpdate()
//   9. deferred destruction, preferences written, Subsystem::endFrame (drawing)
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/Script.h"
#include "platform/engine/Template.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class Preferences;
class Engine;
struct SceneDoc;
class AsyncLoad;
class SceneBuilder;

struct TimeState {
    double time = 0;               // game time since the engine started
    double unscaledTime = 0;       // real time since the engine started
    double timeSinceLevelLoad = 0; // game time since the scene loaded
    float deltaTime = 0;           // this frame's game time = real × scale
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;  // one physics step of game time
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;  // a longer real frame is cut to this
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

// An engine facility with hooks in the frame loop. Subsystems register a
// factory with TRI_SUBSYSTEM and every Engine makes one of each.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void beginFrame() {}           // step 3
    virtual void physicsStep(float) {}     // step 4, after fixedUpdate
    virtual void widgetEvents() {}         // step 5
    virtual void endFrame() {}             // step 9
    virtual void sceneUnloading() {}       // before the old scene's objects go
    virtual void sceneLoaded() {}          // after the new scene is built
    // An asynchronous load whose objects are built, off-scene, before its
    // switch: the subsystem may get ready for them a slice per frame until
    // `deadline`, returning true once ready (nothing of it may be seen yet).
    // The switch waits until every subsystem is ready.
    virtual bool prepareScene(const std::vector<std::unique_ptr<GameObject>>& /*built*/,
                              std::chrono::steady_clock::time_point /*deadline*/) {
        return true;
    }
    virtual void preparedSceneDropped() {}  // that load failed or was replaced: undo what prepareScene did
    virtual int order() const { return 0; }  // lower first
};

// Every subsystem type has a slot number, handed out the first time the type
// is named (registration or lookup), so Engine::subsystem<T>() is an index,
// not a search.
size_t nextSubsystemSlot();
template <class T>
size_t subsystemSlot() {
    static const size_t slot = nextSubsystemSlot();
    return slot;
}

class SubsystemRegistry {
public:
    using Factory = std::function<std::unique_ptr<Subsystem>(Engine&)>;
    struct Entry {
        size_t slot;
        Factory make;
    };
    static SubsystemRegistry& instance();
    void add(size_t slot, Factory f) { entries_.push_back({slot, std::move(f)}); }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

#define TRI_SUBSYSTEM(T)                                                                                  \
    [[maybe_unused]] static const bool tri_subsystem_##T = (::tri::SubsystemRegistry::instance().add(    \
        ::tri::subsystemSlot<T>(),                                                                        \
        [](::tri::Engine& e) -> std::unique_ptr<::tri::Subsystem> { return std::make_unique<T>(e); }), true);

// One entry of the build list.
struct BuildEntry {
    std::string name;
    std::filesystem::path file;
};

struct EngineConfig {
    std::filesystem::path prefsDirectory;  // empty: preferences in memory only
    std::filesystem::path buildList;       // content/build.json; empty: none
    uint64_t randomSeed = 0;               // the same seed plays the same game
    // Asynchronous loads advance by frames instead of by the clock: the game
    // thread waits for the worker's read, builds in one frame, prepares in the
    // next and switches in the one after, so a headless run (scenarios, the
    // headless player) plays the same frames on any machine, loaded or not.
    bool reproducibleLoads = false;
};

// A per-site count of failure-model stops, "Genral.update: missing reference 'PausePanel'".
struct StopRecord {
    std::string site;
    int count = 0;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The most recently constructed engine still alive (scripts use their own
    // engine(); this is for free functions and tools).
    static Engine* current();

    // ---- frames ----
    void runFrame(double realDeltaTime = 1.0 / 60.0);
    void runFrames(int frames, double realDeltaTime = 1.0 / 60.0);
    void runSeconds(double realSeconds, double realDeltaTime = 1.0 / 60.0);

    // ---- time ----
    const TimeState& time() const { return time_; }
    float timeScale() const { return time_.timeScale; }
    void setTimeScale(float s);

    // ---- objects ----
    // A new, empty object in the current scene (parent nullptr = root). It is
    // active at once unless `active` is false; awake/onEnable of components added
    // later run inside addComponent.
    GameObject& createObject(std::string name, GameObject* parent = nullptr, bool active = true);
    // A copy of a template, placed at a world pose and parented. Throws
    // MissingReference when the template is unset.
    GameObject& spawn(const Template& t, const glm::vec3& position, const glm::quat& rotation, GameObject* parent = nullptr);
    GameObject& spawn(const Template& t);
    // Destroy at the end of this frame, or after `delay` seconds of game time.
    void destroy(GameObject& o, double delay = 0);
    void destroy(Component& c, double delay = 0);
    // First active object with that name, or that path from the root ("A/B").
    GameObject* find(std::string_view nameOrPath) const;
    // Any object, active or not, by path from the root.
    GameObject* findPath(std::string_view path) const;
    std::vector<GameObject*> findWithTag(std::string_view tag) const;
    const std::vector<GameObject*>& roots() const {
        closeRootGaps();
        return roots_;
    }
    // Every object in scene order (depth first).
    void forEachObject(const std::function<void(GameObject&)>& fn) const;
    template <class T>
    std::vector<T*> findAll() const {
        std::vector<T*> out;
        forEachObject([&](GameObject& o) { for (T* t : o.getComponents<T>()) out.push_back(t); });
        return out;
    }

    // ---- scenes ----
    const std::vector<BuildEntry>& buildList() const { return build_; }
    void setBuildList(std::vector<BuildEntry> list, std::filesystem::path baseDir = {});
    bool loadBuildList(const std::filesystem::path& file);  // diagnostics on failure
    // Switch at the start of the next frame. A build index or name that does not
    // exist is refused with one diagnostic and the current scene stays.
    bool loadScene(int buildIndex);
    bool loadScene(std::string_view name);
    std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    // Loads a scene file now (fixtures, tools). Returns false (and reports) on error;
    // a bad file builds nothing and the current scene stays.
    bool loadSceneFile(const std::filesystem::path& file, int buildIndex = -1);
    bool loadSceneJson(const json& doc, std::string_view name, int buildIndex = -1, std::string_view sourceFile = "<memory>");
    int sceneIndex() const { return sceneIndex_; }
    const std::string& sceneName() const { return sceneName_; }
    int buildIndexOf(std::string_view name) const;
    // Builds the scene of that build index now rather than at the next frame
    // (tools and scenarios); false, with a diagnostic, when it cannot.
    bool loadSceneNow(int buildIndex);
    // The folder the build list's file names are relative to.
    const std::filesystem::path& buildBase() const { return buildBase_; }

    // Resolves field values and handler arguments that name things in the loaded
    // scene: object paths (active or not) and the scene's templates.
    FieldContext& sceneContext() { return *sceneContext_; }

    // ---- facilities ----
    Scheduler& scheduler() { return *scheduler_; }
    Random& random() { return random_; }
    Preferences& prefs() { return *prefs_; }
    // The engine's subsystem of type T (registered with TRI_SUBSYSTEM), or nullptr.
    template <class T>
    T* subsystem() const {
        const size_t slot = subsystemSlot<T>();
        return slot < subsystemBySlot_.size() ? static_cast<T*>(subsystemBySlot_[slot]) : nullptr;
    }

    // ---- failure model ----
    // Runs fn; a MissingReference (or any exception) stops it there and is counted
    // against "Class.hook: what". Returns false when it stopped.
    template <class F>
    bool guard(Component& c, const char* hook, F&& fn) {
        try {
            fn();
            return true;
        } catch (const std::exception& e) {
            recordStop(c.typeName(), hook, e.what());
        } catch (...) {
            recordStop(c.typeName(), hook, "unknown failure");
        }
        return false;
    }
    void recordStop(std::string_view typeName, std::string_view hook, std::string_view what);
    std::vector<StopRecord> stops() const;
    int stopCount() const;

    // ---- for engine internals and subsystems ----
    void noteTransformChanged(GameObject& o);
    // Objects whose transform was written since the last call (each once),
    // into a list the caller keeps (cleared first), so no step allocates.
    void takeChangedTransforms(std::vector<GameObject*>& out);
    void componentBecameLive(Component& c);   // onEnable bookkeeping
    void componentStoppedLive(Component& c);
    void adoptRoot(GameObject& o);
    void dropRoot(GameObject& o);
    // Counts reparentings (GameObject::setParent), the one change that moves
    // objects already in the scene within its order: a cache of an order of
    // objects (the widgets' draw order) compares it to know it still holds.
    uint64_t reparentCount() const { return reparents_; }
    // Counts what can change which component an upward lookup finds first
    // (GameObject::getComponentInParent) for an object already in the scene:
    // a reparenting, or a component added to an object in the scene (spawned
    // and loaded copies get theirs off-scene, before any lookup can see them).
    // A component going away is not counted: a cache of a lookup holds a
    // checked reference to what it found and sees that by itself.
    uint64_t lookupVersion() const { return reparents_ + sceneComponentAdds_; }

private:
    friend class GameObject;
    friend class SceneBuilder;
    friend class AsyncLoad;

    static constexpr double kTimeEpsilon = 1e-6;  // game-time comparisons: due, a whole physics step

    void abandonAsyncLoad();  // waits for the worker of a pending load
    void advanceAsyncLoad();  // this frame's step of a pending asynchronous load
    void dropAsyncLoad();     // forgets the pending asynchronous load and its partial build
    // The switch itself: the old scene goes, the built objects become the scene.
    // builtIn: the transform round when the objects' build began.
    void activateScene(std::shared_ptr<SceneDoc> doc, int buildIndex, std::vector<std::unique_ptr<GameObject>>& built,
                       uint16_t builtIn);
    void runPendingStarts();
    float frameGameTime() const;  // this frame's real time, capped, times the scale
    void switchScene();
    bool installScene(std::shared_ptr<SceneDoc> doc, int buildIndex);
    void unloadScene();
    void destroyNow(GameObject& o);
    std::vector<GameObject*> tearDown(GameObject& o);  // hooks and flags, no freeing
    void destroyComponentNow(Component& c);
    void retire(Component& c);
    std::vector<std::unique_ptr<GameObject>> buildTemplate(const Template& t);
    void processDestruction();
    bool queueSceneSwitch(int buildIndex);
    // True when the build list has that index; otherwise one diagnostic.
    bool checkBuildIndex(int buildIndex) const;
    void sortScripts();
    void compactScripts();
    void removeScript(Script& s);
    // Calls fn on every live, started script in the hook's list. One that throws
    // stops there, is counted against "Class.name", and the pass goes on with
    // the next script.
    struct HookList;
    template <class Fn>
    void dispatch(FrameHook hook, const char* name, Fn&& fn);
    // Counts the failure that stopped entry i of a pass, as guard does.
    void recordHookStop(const HookList& list, size_t i, const char* hook, std::exception_ptr failure);
    void endPass(HookList& list);
    void attachBuilt(std::vector<std::unique_ptr<GameObject>>& built, GameObject* parent);
    void runFixedStep();
    GameObject* resolveName(std::string_view nameOrPath, bool activeOnly) const;

    EngineConfig config_;
    TimeState time_;
    Random random_;
    double fixedAccumulator_ = 0;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<FieldContext> sceneContext_;
    std::unique_ptr<Preferences> prefs_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;  // in order()
    std::vector<Subsystem*> subsystemBySlot_;              // by subsystemSlot<T>()

    std::vector<std::unique_ptr<GameObject>> objects_;  // owner of every object
    // Scene order of the roots; nullptr where one left (see dropRoot).
    mutable std::vector<GameObject*> roots_;
    mutable size_t rootGaps_ = 0;
    void closeRootGaps() const;
    // Scripts that override a per-frame hook, in dispatch order; nullptr where one
    // was removed (compacted at the end of the frame). While a pass walks items,
    // the list neither grows nor moves: scripts that become live join incoming,
    // appended when the pass ends, so the pass holds on to the array and its
    // length. A script's hookIndex_ counts on past items into incoming, which is
    // its place once appended.
    //
    // calls is what a pass walks, entry for entry beside items: the script while
    // it is live and started, otherwise a script whose hooks do nothing. Keeping
    // it up to date when a script starts, becomes live or stops being live makes
    // each step of a pass a plain virtual call, with no test of the script's flags.
    struct HookList {
        std::vector<Script*> items;
        std::vector<Script*> calls;
        std::vector<Script*> incoming;
        size_t removed = 0;  // nullptr entries in items and incoming
        int passes = 0;      // passes under way over items (a frame run from a hook nests)
    };
    // Points the script's entries in calls at it or at the idle script, as it is
    // runnable (live and started) or not.
    void refreshCalls(Script& s);
    static bool runnable(const Script& s);
    static void rebuildCalls(HookList& list);
    HookList hooks_[kFrameHookCount];  // by FrameHook
    bool scriptsDirty_ = false;
    std::vector<Ref<Component>> pendingStarts_;
    // The children still to visit of each object an activation is inside,
    // one part per level (see GameObject::propagateActive).
    std::vector<GameObject*> activationKids_;
    bool startsNeedOrder_ = false;  // a queued start has an execution order other than the default
    std::vector<Ref<GameObject>> changedTransforms_;
    uint16_t transformRound_ = 1;  // see takeChangedTransforms
    void nextTransformRound();
    uint64_t reparents_ = 0;
    uint64_t sceneComponentAdds_ = 0;  // see lookupVersion
    struct PendingDestroy {
        double due;
        uint64_t order;  // ties on due time keep the order they were asked for
        Ref<GameObject> object;
        Ref<Component> component;
        static bool later(const PendingDestroy& a, const PendingDestroy& b);
    };
    void queueDestroy(PendingDestroy p);
    std::vector<PendingDestroy> pendingDestroy_;  // a heap, soonest due at the front
    uint64_t nextDestroyOrder_ = 0;

    std::vector<BuildEntry> build_;
    std::filesystem::path buildBase_;
    int sceneIndex_ = -1;
    std::string sceneName_;
    std::shared_ptr<const SceneDoc> sceneDoc_;
    int pendingIndex_ = -1;
    std::shared_ptr<AsyncLoad> pendingAsync_;
    std::unique_ptr<SceneBuilder> asyncBuilder_;  // the pending load's build, off-scene
    std::shared_ptr<SceneDoc> asyncDoc_;
    std::vector<std::unique_ptr<GameObject>> asyncBuilt_;  // the pending load's objects once built
    bool asyncReady_ = false;  // every subsystem is prepared: the next frame switches
    // Game-thread time an asynchronous load may take per frame before the switch.
    // A shipped level builds in 1.5 to 3 ms: a slice of a tenth of a millisecond
    // keeps every frame behind the loading bar under a tenth of that (a level
    // takes some 20 to 30 frames to build and prepare), and a 10,000-object
    // scene still builds in a few seconds.
    static constexpr std::chrono::microseconds kAsyncBuildBudget{100};

    std::map<std::string, int, std::less<>> stops_;
};

// Progress of an asynchronous scene load: the file is read and parsed on a
// worker thread, the objects are built on the game thread at the start of the
// frame after parsing finished.
class AsyncLoad {
public:
    float progress() const;  // 0..1
    bool isDone() const;     // the new scene is the current one
    bool failed() const;

private:
    friend class Engine;
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tri
