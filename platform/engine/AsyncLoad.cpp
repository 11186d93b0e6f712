// Asynchronous scene loads: read and parse on a worker thread.
#include "platform/engine/Engine.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/engine/SceneBuilder.h"

namespace tri {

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

void Engine::abandonAsyncLoad() {
    if (pendingAsync_ && pendingAsync_->state_->worker.joinable()) pendingAsync_->state_->worker.join();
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
    AsyncLoad::State* raw = st.get();
    st->worker = std::thread([raw] {
        // Read in chunks so the progress bar moves on large scenes.
        std::string text;
        std::string error;
        std::ifstream in(raw->file, std::ios::binary | std::ios::ate);
        if (!in) {
            error = raw->file.string() + ": cannot open the scene file";
        } else {
            const auto size = static_cast<size_t>(in.tellg());
            in.seekg(0);
            text.resize(size);
            size_t got = 0;
            constexpr size_t kChunk = 64 * 1024;
            while (got < size && in) {
                const size_t n = std::min(kChunk, size - got);
                in.read(text.data() + got, static_cast<std::streamsize>(n));
                got += static_cast<size_t>(in.gcount());
                raw->progress = 0.6f * static_cast<float>(got) / static_cast<float>(std::max<size_t>(size, 1));
            }
        }
        std::shared_ptr<SceneDoc> doc;
        if (error.empty()) {
            try {
                doc = parseSceneDoc(json::parse(text), raw->file.string(), raw->name);
            } catch (const json::parse_error& e) {
                error = raw->file.string() + ": not valid JSON: " + e.what();
            } catch (const LoadError& e) {
                error = e.what();
            }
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

void Engine::advanceAsyncLoad() {
    std::shared_ptr<SceneDoc> doc;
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
}

}  // namespace tri
