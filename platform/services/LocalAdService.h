#pragma once
// The local advertising service. A rewarded video is a short overlay the window
// draws ("Rewarded video — 3 s — Skip"): it counts down in real time, so a game
// stopped at time scale 0 does not hold it, and finishes as watched unless the
// player skips it. Headless runs show nothing; the `mode` setting says what
// every video does.
#include <optional>
#include <string_view>

#include "platform/services/AdService.h"

namespace tri {

class Engine;
class ServiceLog;

enum class AdMode : uint8_t {
    Overlay,  // interactive: the overlay runs `overlaySeconds` unless skipped
    Watched,  // headless: every video is watched to the end, next frame
    Skipped,  // headless: every video is skipped
    Failed,   // headless: every video fails to load
};

// "overlay", "watched", "skipped", "failed" (scenario files, the command line).
std::optional<AdMode> adModeFromName(std::string_view name);

struct AdSettings {
    AdMode mode = AdMode::Watched;
    double overlaySeconds = 5;
};

class LocalAdService final : public AdService {
public:
    LocalAdService(Engine& engine, ServiceLog& log) : engine_(engine), log_(log) {}

    AdSettings& settings() { return settings_; }

    void initialize(bool consent) override;
    bool initialized() const override { return initialized_; }
    bool consent() const { return consent_; }
    void showRewardedVideo(int placement) override;
    void onRewardedVideoWatched(Component& owner, std::function<void()> handler) override;
    void removeHandlers(const Component& owner) override;
    int handlerCount() const override;

    // The overlay on screen, if any: its placement and the seconds it has left.
    struct Overlay {
        int placement = 0;
        double remaining = 0;
    };
    std::optional<Overlay> overlay() const { return overlay_; }
    // The player closes the overlay before the end: no reward.
    void skip();

    // Called by the services at the start of each frame with the real frame time:
    // counts the overlay down and delivers outcomes that are due.
    void tick(double unscaledDeltaTime);

    int watchedCount() const { return watched_; }

private:
    void finish(int placement, AdOutcome outcome, const char* reason = nullptr);
    void deliverWatched();

    struct Registration {
        Ref<Component> owner;
        std::function<void()> handler;
    };
    struct Pending {
        int placement;
        AdOutcome outcome;
    };

    Engine& engine_;
    ServiceLog& log_;
    AdSettings settings_;
    bool initialized_ = false;
    bool consent_ = false;
    std::vector<Registration> handlers_;
    std::optional<Overlay> overlay_;
    std::vector<Pending> pending_;  // headless outcomes, delivered next frame
    int watched_ = 0;
};

}  // namespace tri
