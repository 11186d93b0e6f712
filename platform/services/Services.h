#pragma once
// The outside services of a run: advertising, analytics, web pages and quitting.
//
//   auto& s = tri::services(engine());
//   s.ads().initialize(true);
//   s.analytics().initialize();
//   s.web().open(tri::WebPages::kPrivacyPolicy);
//   s.quit();                       // YesExit
//
// One per engine, made with it, living across scene loads. Everything runs
// headless by default (nothing is shown, spawned or sent; the log records it);
// the window player calls setHeadless(false).
#include <filesystem>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalAdService.h"
#include "platform/services/ServiceLog.h"
#include "platform/services/WebPages.h"

namespace tri {

class Services final : public Subsystem {
public:
    explicit Services(Engine& engine);

    AdService& ads() { return *ads_; }
    LocalAdService& localAds() { return *ads_; }
    Analytics& analytics() { return *analytics_; }
    WebPages& web() { return web_; }
    ServiceLog& log() { return log_; }

    // Headless: web pages are recorded, not opened, and rewarded videos follow
    // the ad mode (default: watched). Interactive: pages open with xdg-open and
    // videos run the overlay.
    void setHeadless(bool headless);
    bool headless() const { return web_.headless; }

    // Reads the page addresses from a settings file's "links" object. False, with
    // a diagnostic naming the file, when the file is unreadable or malformed; a
    // file without "links" sets nothing.
    bool loadBuildSettings(const std::filesystem::path& file);

    // Ends the run cleanly: preferences are written at once, and the program loop
    // stops when it next reads quitRequested(). The frame in progress finishes.
    void quit();
    bool quitRequested() const { return quitRequested_; }

    // Subsystem
    void beginFrame() override;
    void endFrame() override;

private:
    Engine& engine_;
    ServiceLog log_;
    std::unique_ptr<LocalAdService> ads_;
    std::unique_ptr<LocalAnalytics> analytics_;
    WebPages web_;
    bool quitRequested_ = false;
};

// The services of an engine.
Services& services(Engine& engine);

}  // namespace tri
