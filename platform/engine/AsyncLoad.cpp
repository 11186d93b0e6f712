// Asynchronous scene loads: read and parse on a worker thread, then build on
// the game thread a slice per frame, then switch in one frame.
#include "platform/engine/Engine.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/io/FileRead.h"
#include "platform/engine/SceneBuilder.h"

namespace tri {

namespace {
// Progress: reading the file, then parsed, then built (the switch makes it 1).
constexpr float kReadProgress = 0.3f;
constexpr float kParsedProgress = 0.4f;
constexpr float kBuiltProgress = 0.95f;
}  // namespace

// ---- asynchronous loads -----------------------------------------------------------

struct AsyncLoad::State {
    int buildIndex = -1;
    std::string name;
    std::filesystem::path file;
    std::filesystem::path contentRoot;  // prefab files stay inside it
    std::atomic<float> progress{0};
    std::atomic<bool> parsed{false};
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::shared_ptr<SceneDoc> doc;  // guarded by mutex until parsed
    std::string error;
    std::thread worker;
    uint16_t buildRound = 0;  // the engine's transform round when the build began
    ~State() {
        if (worker.joinable()) worker.join();
    }
};

void Engine::abandonAsyncLoad() {
    if (pendingAsync_ && pendingAsync_->state_->worker.joinable()) pendingAsync_->state_->worker.join();
    dropAsyncLoad();
}

float AsyncLoad::progress() const { return state_ ? state_->progress.load() : 0.0f; }
bool AsyncLoad::isDone() const { return state_ && state_->done.load(); }
bool AsyncLoad::failed() const { return state_ && state_->failed.load(); }

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(int buildIndex) {
    auto load = std::make_shared<AsyncLoad>();
    load->state_ = std::make_shared<AsyncLoad::State>();
    auto st = load->state_;
    if (!checkBuildIndex(buildIndex)) {
        st->failed = true;
        return load;
    }
    st->buildIndex = buildIndex;
    st->name = build_[static_cast<size_t>(buildIndex)].name;
    st->file = buildBase_ / build_[static_cast<size_t>(buildIndex)].file;
    st->contentRoot = buildBase_;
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
                raw->progress = kReadProgress;
                if (parseJsonText(text, raw->file.string(), parsed, error))
                    doc = parseSceneDoc(std::move(parsed), raw->file.string(), raw->name, raw->contentRoot);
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
        raw->progress = kParsedProgress;
        raw->parsed = true;
    });
    dropAsyncLoad();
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

void Engine::dropAsyncLoad() {
    // Subsystems undo their preparation while the objects it was for still exist.
    if (!asyncBuilt_.empty() || asyncReady_)
        for (auto& s : subsystems_) s->preparedSceneDropped();
    asyncReady_ = false;
    asyncBuilt_.clear();
    pendingAsync_.reset();
    asyncBuilder_.reset();  // what was built off-scene goes with it
    asyncDoc_.reset();
}

// Runs at the start of every frame while a load is pending. The old scene plays
// on until the last step: the objects are built off-scene, a slice of them per
// frame within kAsyncBuildBudget, then the subsystems prepare for them in
// slices of the same budget (the physics world builds their colliders), and
// only then, in a frame of its own, does the complete build replace the scene.
void Engine::advanceAsyncLoad() {
    const auto deadline = config_.reproducibleLoads ? SceneBuilder::Clock::time_point::max()
                                                    : SceneBuilder::Clock::now() + kAsyncBuildBudget;
    auto st = pendingAsync_->state_;
    if (asyncReady_) {
        auto objects = std::move(asyncBuilt_);
        auto doc = asyncDoc_;
        asyncBuilt_.clear();
        asyncReady_ = false;  // prepared for these objects: the switch takes them as they are
        dropAsyncLoad();
        activateScene(std::move(doc), st->buildIndex, objects, st->buildRound);
        st->progress = 1.0f;
        st->done = true;
        return;
    }
    if (!asyncBuilt_.empty()) {
        for (auto& s : subsystems_)
            if (!s->prepareScene(asyncBuilt_, deadline)) return;
        asyncReady_ = true;
        return;
    }
    if (!asyncBuilder_) {
        if (!st->parsed && !config_.reproducibleLoads) return;  // still reading; the old scene plays on
        if (st->worker.joinable()) st->worker.join();
        std::shared_ptr<SceneDoc> doc;
        std::string error;
        {
            std::lock_guard lock(st->mutex);
            doc = st->doc;
            error = st->error;
        }
        if (!doc) {
            diagnostic(error + "; the current scene stays");
            st->failed = true;
            dropAsyncLoad();
            return;
        }
        doc->name = st->name;  // the build list names the scene
        asyncDoc_ = doc;
        asyncBuilder_ = std::make_unique<SceneBuilder>(*this, doc, doc->file, false);
        asyncBuilder_->begin(doc->objects, doc->objectCount);
        st->buildRound = transformRound_;
    }
    bool built = false;
    try {
        built = asyncBuilder_->step(deadline);
    } catch (const LoadError& e) {
        diagnostic(std::string(e.what()) + "; the current scene stays");
        st->failed = true;
        dropAsyncLoad();
        return;
    }
    st->progress = kParsedProgress + (kBuiltProgress - kParsedProgress) * asyncBuilder_->progress();
    if (!built) return;
    asyncBuilt_ = asyncBuilder_->take();
    asyncBuilder_.reset();
    // An empty scene has nothing to prepare.
    if (asyncBuilt_.empty()) asyncReady_ = true;
}

}  // namespace tri
