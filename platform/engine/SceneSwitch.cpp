// Switching scenes: queued loads, building off-scene, unloading the old scene.
#include "platform/engine/Engine.h"

#include <cstdlib>

#include "platform/engine/Log.h"
#include "platform/engine/SceneBuilder.h"
#include "platform/prefs/Preferences.h"

namespace tri {

namespace {
// A request this large is served from the allocator's large-block lists.
constexpr size_t kLargeRequest = 4096;

// glibc keeps small freed blocks in per-size lists and merges them all the
// next time anyone asks for a large block: after a scene's worth of frees,
// that merge takes a millisecond, in whatever frame next wants a large block
// (the first build slice of the next asynchronous load, a level's first
// frames). Asking for one where the scene was freed puts the merge in the
// unload, which is paying for those frees already.
void mergeFreedBlocks() {
    void* volatile block = std::malloc(kLargeRequest);  // volatile: the pair is not optimised away
    std::free(block);
}
}  // namespace

bool Engine::queueSceneSwitch(int buildIndex) {
    if (!checkBuildIndex(buildIndex)) return false;
    pendingIndex_ = buildIndex;
    dropAsyncLoad();
    return true;
}

bool Engine::loadScene(int buildIndex) { return queueSceneSwitch(buildIndex); }

bool Engine::loadSceneNow(int buildIndex) {
    if (!checkBuildIndex(buildIndex)) return false;
    pendingIndex_ = -1;
    dropAsyncLoad();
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

void Engine::switchScene() {
    if (pendingAsync_) {
        advanceAsyncLoad();
        return;
    }
    if (pendingIndex_ < 0) return;
    const int index = pendingIndex_;
    pendingIndex_ = -1;
    loadSceneFile(buildBase_ / build_[static_cast<size_t>(index)].file, index);
}

bool Engine::installScene(std::shared_ptr<SceneDoc> doc, int buildIndex) {
    // Build everything first: a bad file builds nothing and the current scene stays.
    std::vector<std::unique_ptr<GameObject>> built;
    try {
        SceneBuilder b(*this, doc, doc->file, false);
        built = b.build(doc->objects);
    } catch (const LoadError& e) {
        diagnostic(std::string(e.what()) + "; the current scene stays");
        return false;
    }
    activateScene(std::move(doc), buildIndex, built, transformRound_);  // no step ran while it built
    return true;
}

void Engine::activateScene(std::shared_ptr<SceneDoc> doc, int buildIndex, std::vector<std::unique_ptr<GameObject>>& built,
                           uint16_t builtIn) {
    unloadScene();
    // What building wrote (each object's first pose) moved nothing: colliders
    // are built where their objects stand. Leaving it noted would make the
    // first flush take every static collider under a built object for one a
    // script moves, and build it moving from then on. An old scene's unload
    // forgets its own notes; after an empty one nothing else has.
    changedTransforms_.clear();
    nextTransformRound();
    // The count of rounds came round since the build began (the old scene's
    // steps while an asynchronous load built off-scene, or the two rounds just
    // taken): that cleared the marks of the scene's objects only, and a built
    // object's mark would read as noted when the count reaches it again (that
    // move lost to physics).
    if (transformRound_ < builtIn)
        for (auto& o : built) o->transformNotedIn_ = 0;
    sceneName_ = doc->name;
    sceneDoc_ = std::move(doc);  // the old scene's document goes here
    mergeFreedBlocks();
    sceneIndex_ = buildIndex;
    time_.timeSinceLevelLoad = 0;
    attachBuilt(built, nullptr);
    for (auto& s : subsystems_) s->sceneLoaded();
}

bool Engine::loadSceneFile(const std::filesystem::path& file, int buildIndex) {
    std::string name = file.stem().string();
    if (buildIndex >= 0 && static_cast<size_t>(buildIndex) < build_.size()) name = build_[static_cast<size_t>(buildIndex)].name;
    std::shared_ptr<SceneDoc> doc;
    try {
        doc = readSceneFile(file, name, buildBase_);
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
        doc = parseSceneDoc(j, std::string(sourceFile), std::string(name), buildBase_);
    } catch (const LoadError& e) {
        diagnostic(std::string(e.what()) + "; the current scene stays");
        return false;
    }
    return installScene(doc, buildIndex);
}

void Engine::unloadScene() {
    if (objects_.empty()) return;
    // Handed to the preference writer, not waited for: the file is on disk
    // within the writer's few milliseconds, and before any normal exit.
    prefs_->writeSoon();
    for (auto& s : subsystems_) s->sceneUnloading();
    // Hooks for everything first, then free it all at once.
    closeRootGaps();
    const auto roots = roots_;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) tearDown(**it);
    for (auto& o : objects_) {
        o->children_.clear();
        o->components_.clear();
    }
    objects_.clear();
    roots_.clear();
    rootGaps_ = 0;
    pendingDestroy_.clear();
    pendingStarts_.clear();
    changedTransforms_.clear();
    nextTransformRound();
    compactScripts();
}

}  // namespace tri
