/*
 * Ties the outside services to the engine's frame: the start of a frame advances the ads, the end
 * collects finished web page openers. The ad and analytics services hold references to log_, so it
 * must stay declared before them.
 */
#include "platform/services/Services.h"

#include <stdexcept>

#include "platform/engine/Log.h"
#include "platform/io/FileRead.h"
#include "platform/prefs/Preferences.h"

namespace tri {

TRI_SUBSYSTEM(Services)

Services::Services(Engine& engine)
    : engine_(engine),
      ads_(std::make_unique<LocalAdService>(engine, log_)),
      analytics_(std::make_unique<LocalAnalytics>(log_)),
      web_(log_) {}

void Services::setHeadless(bool headless) {
    web_.headless = headless;
    // Replaces any ad mode set earlier, so a scenario's own choice has to be made after this call.
    ads_->settings().mode = headless ? AdMode::Watched : AdMode::Overlay;
}

bool Services::loadBuildSettings(const std::filesystem::path& file) {
    json doc;
    if (std::string error; !readJsonFile(file, fileLimits::kBuildList, doc, error)) {
        diagnostic(error + "; no build settings");
        return false;
    }
    try {
        if (!doc.is_object()) throw std::runtime_error("the build settings are a JSON object");
        if (auto links = doc.find("links"); links != doc.end()) web_.loadSettings(*links);
        return true;
    } catch (const std::exception& e) {
        diagnostic(file.string() + ": " + e.what());
        return false;
    }
}

void Services::quit() {
    // Repeated calls log one line but flush the preferences each time.
    if (!quitRequested_) log_.add("quit");
    quitRequested_ = true;
    engine_.prefs().flush();
}

// Unscaled time lets a video run on while the game is paused.
void Services::beginFrame() { ads_->tick(engine_.time().unscaledDeltaTime); }

// False means no waiting: openers still running are left for a later frame.
void Services::endFrame() { web_.reap(false); }

Services& services(Engine& engine) {
    Services* s = engine.subsystem<Services>();
    if (!s) throw MissingReference("the engine has no outside services");
    return *s;
}

}  // namespace tri
