/*
 * Plays out rewarded videos locally: a request becomes either an overlay that counts down or an
 * outcome queued for the next tick(). Both paths, and skip(), end in finish(), which logs the
 * result and, for a watched video only, calls the handlers through the engine's guard. Watched
 * outcomes arise only in tick(), so handlers never run inside showRewardedVideo(). initialize()
 * must come first, or the request fails.
 */
#include "platform/services/LocalAdService.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/ServiceLog.h"

namespace tri {

const char* toString(AdOutcome o) {
    switch (o) {
        case AdOutcome::Watched: return "watched";
        case AdOutcome::Skipped: return "skipped";
        case AdOutcome::Failed: return "failed";
    }
    return "?";
}

std::optional<AdMode> adModeFromName(std::string_view name) {
    if (name == "overlay") return AdMode::Overlay;
    if (name == "watched") return AdMode::Watched;
    if (name == "skipped") return AdMode::Skipped;
    if (name == "failed") return AdMode::Failed;
    return std::nullopt;
}

void LocalAdService::initialize(bool consent) {
    initialized_ = true;
    consent_ = consent;
    log_.add(std::string("ads: initialise consent=") + (consent ? "1" : "0"));
}

void LocalAdService::showRewardedVideo(int placement) {
    log_.add("ads: show placement=" + std::to_string(placement));
    if (!initialized_) {
        diagnostic("ads: rewarded video " + std::to_string(placement) +
                   " failed: the advertising service was not initialised (the intro scene initialises it)");
        // Fails within this call instead of being queued; no handler runs, since only a watched
        // video reaches them.
        finish(placement, AdOutcome::Failed, "not initialised");
        return;
    }
    if (overlay_) {
        // One video at a time; a second request while one shows is dropped, as
        // the button under the overlay cannot be reached anyway.
        log_.add("ads: ignored placement=" + std::to_string(placement) + " (a video is showing)");
        return;
    }
    switch (settings_.mode) {
        case AdMode::Overlay: overlay_ = Overlay{placement, settings_.overlaySeconds}; break;
        case AdMode::Watched: pending_.push_back({placement, AdOutcome::Watched}); break;
        case AdMode::Skipped: pending_.push_back({placement, AdOutcome::Skipped}); break;
        case AdMode::Failed: pending_.push_back({placement, AdOutcome::Failed}); break;
    }
}

void LocalAdService::onRewardedVideoWatched(Component& owner, std::function<void()> handler) {
    // Dropping the registrations of destroyed owners here keeps the list from growing across
    // scenes. Duplicates are kept: an owner that registers twice is called twice per video.
    std::erase_if(handlers_, [](const Registration& r) { return !r.owner.alive(); });
    handlers_.push_back({Ref<Component>(owner), std::move(handler)});
}

void LocalAdService::removeHandlers(const Component& owner) {
    std::erase_if(handlers_, [&owner](const Registration& r) { return !r.owner.alive() || r.owner.get() == &owner; });
}

int LocalAdService::handlerCount() const {
    // Destroyed owners stay in the list until the next clean-up, so its size alone could be too
    // high.
    return static_cast<int>(std::count_if(handlers_.begin(), handlers_.end(), [](const Registration& r) { return r.owner.alive(); }));
}

void LocalAdService::skip() {
    if (!overlay_) return;
    const int placement = overlay_->placement;
    overlay_.reset();
    finish(placement, AdOutcome::Skipped);
}

void LocalAdService::tick(double dt) {
    if (overlay_) {
        overlay_->remaining -= dt;
        if (overlay_->remaining <= 0) {
            const int placement = overlay_->placement;
            // Cleared before finish(), because a handler may ask for the next video at once, and a
            // request made while an overlay is set is dropped. The placement is copied first, as
            // reset() destroys it.
            overlay_.reset();
            finish(placement, AdOutcome::Watched);
        }
    }
    if (!pending_.empty()) {
        // The queue is emptied before any outcome is delivered: a handler that asks for another
        // video appends to pending_, which must not change under the loop. That new request is
        // answered on the next tick.
        auto due = std::move(pending_);
        pending_.clear();
        for (const auto& p : due) finish(p.placement, p.outcome);
    }
}

void LocalAdService::finish(int placement, AdOutcome outcome, const char* reason) {
    std::string line = std::string("ads: ") + toString(outcome) + " placement=" + std::to_string(placement);
    if (reason) line += std::string(" (") + reason + ")";
    log_.add(std::move(line));
    if (outcome == AdOutcome::Watched) {
        // Counted before delivery, so a handler reading watchedCount() finds this video included.
        ++watched_;
        deliverWatched();
    }
}

void LocalAdService::deliverWatched() {
    // A handler may register or remove handlers; work on a copy of this moment's list.
    std::erase_if(handlers_, [](const Registration& r) { return !r.owner.alive(); });
    // A handler registered during the round is first called for the next watched video.
    const auto now = handlers_;
    for (const auto& r : now) {
        Component* owner = r.owner.get();
        if (!owner) continue;  // destroyed by an earlier handler of this round
        engine_.guard(*owner, "rewardedVideoWatched", r.handler);
    }
}

}  // namespace tri
