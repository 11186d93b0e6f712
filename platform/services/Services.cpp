#include "platform/services/Services.h"

#include <fstream>

#include "platform/engine/Log.h"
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
    ads_->settings().mode = headless ? AdMode::Watched : AdMode::Overlay;
}

bool Services::loadBuildSettings(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        diagnostic(file.string() + ": cannot read the build settings");
        return false;
    }
    try {
        const json doc = json::parse(in);
        if (auto links = doc.find("links"); links != doc.end()) web_.loadSettings(*links);
        return true;
    } catch (const std::exception& e) {
        diagnostic(file.string() + ": " + e.what());
        return false;
    }
}

void Services::quit() {
    if (!quitRequested_) log_.add("quit");
    quitRequested_ = true;
    engine_.prefs().flush();
}

void Services::beginFrame() { ads_->tick(engine_.time().unscaledDeltaTime); }

void Services::endFrame() { web_.reap(false); }

Services& services(Engine& engine) {
    Services* s = engine.subsystem<Services>();
    if (!s) throw MissingReference("the engine has no outside services");
    return *s;
}

}  // namespace tri
