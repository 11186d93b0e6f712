/*
 * Finds out what a frame changed by comparing the engine's state with what the previous observe()
 * call remembered, and writes a stamped line for each difference it reports. A scene load clears
 * the panel, card and kill memory, so that check has to run before the others. All event lines go
 * through line(), which wipes the progress line first so that the two don't mix on a terminal.
 */
#include "app/bot/Timeline.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "app/bot/Panels.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/UiSystem.h"

namespace tri::bot {
namespace {

constexpr int kProgressEveryFrames = 15;
// Where panels live: the level's panel canvas and the menu's canvas.
constexpr const char* kPanelRoots[] = {"Panels", "Canvas"};
constexpr const char* kKillText = "HUD/KillText";

// A briefing says what the level wants: its text goes with it.
std::string textOf(const Engine& engine, const std::string& panel) {
    // The text is looked up under the child name "Text"; a panel without one, or with an empty
    // one, is logged by its path alone.
    if (auto st = UiSystem::of(engine).state(panel + "/Text"); st && st->text && !st->text->empty()) return ": \"" + *st->text + "\"";
    return "";
}

// The length test keeps size() - 3 from wrapping on short names, and makes a name that is just
// "Tip" count as a panel.
bool isTip(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, "Tip") == 0; }

}  // namespace

Timeline::Timeline(std::ostream& out, bool progress) : out_(out), progress_(progress) {}

void Timeline::endProgress() {
    if (progressShown_) std::cerr << "\r\033[K" << std::flush;
    progressShown_ = false;
}

void Timeline::line(const Engine& engine, const std::string& what) {
    endProgress();
    std::ostringstream s;
    // The width applies to the time alone: 12.5 is written as "[   12.50 s] ", so the events line
    // up.
    s << "[" << std::fixed << std::setprecision(2) << std::setw(8) << engine.time().time << " s] " << what;
    out_ << s.str() << '\n' << std::flush;
}

void Timeline::note(const Engine& engine, const std::string& what) { line(engine, what); }

void Timeline::observe(const Engine& engine, int level, int enemies, const std::vector<const GameObject*>& panels) {
    ++frames_;
    if (engine.sceneIndex() != scene_ || sceneFresh_) {
        sceneFresh_ = false;
        scene_ = engine.sceneIndex();
        // Without this, a panel left up in the earlier scene would hide the showing of one with
        // the same path in the new scene.
        panels_.clear();
        cards_.clear();
        kills_ = 0;
        line(engine, "scene " + std::to_string(scene_) + " \"" + engine.sceneName() + "\" loaded");
    }
    for (const char* root : kPanelRoots) {
        const GameObject* r = engine.findPath(root);
        if (!r) continue;
        for (const GameObject* p : r->children()) {
            // A panel has a backdrop or a button; a lone label or a sound is not one.
            if (!p->getComponentInChildren<Image>(true)) continue;
            const std::string key = std::string(root) + "/" + p->name();
            const bool up = p->activeInHierarchy();
            // emplace leaves a known entry as it was, so it->second still holds last frame's
            // state: a panel is logged when first seen up or on going from hidden to up, not while
            // it stays up.
            auto [it, fresh] = panels_.emplace(key, up);
            if ((fresh && up) || (!fresh && up && !it->second)) {
                line(engine, (isTip(p->name()) ? "tip " : "panel ") + key + " shown" + textOf(engine, key));
            }
            it->second = up;
        }
    }
    // Panels of the level's own canvases (the laser briefing, the chase and
    // fight briefings, the time-up panel), found by their card.
    std::map<std::string, bool> cards;
    for (const GameObject* p : panels) {
        const GameObject* parent = p->parent();
        // Children of the two roots were handled above and would be logged twice.
        if (!parent || std::any_of(std::begin(kPanelRoots), std::end(kPanelRoots), [&](const char* r) { return parent->path() == r; })) continue;
        cards[p->path()] = true;
    }
    for (auto& [key, up] : cards)
        if (!cards_[key]) line(engine, "panel " + key + " shown" + textOf(engine, key));
    // Replacing the whole map forgets cards that are gone, so one that comes back is logged again.
    cards_ = std::move(cards);
    if (engine.timeScale() != timeScale_) {
        // The first reading is only a baseline, as -1 means none was taken yet.
        if (timeScale_ >= 0) {
            std::ostringstream s;
            s << "time scale " << timeScale_ << " -> " << engine.timeScale();
            line(engine, s.str());
        }
        timeScale_ = engine.timeScale();
    }
    if (auto st = UiSystem::of(engine).state(kKillText); st && st->text) {
        int k = 0;
        // Text that doesn't start with a number keeps the old count. A jump from 2 to 5 writes
        // just "kill 5", and a drop is taken over silently.
        if (std::sscanf(st->text->c_str(), "%d", &k) == 1 && k != kills_) {
            if (k > kills_) line(engine, "kill " + std::to_string(k));
            kills_ = k;
        }
    }
    const int lv = const_cast<Engine&>(engine).prefs().getInt("Level");
    if (lv != levelPref_) {
        if (levelPref_ >= 0) line(engine, "progress written: \"Level\" = " + std::to_string(lv));
        levelPref_ = lv;
    }
    if (engine.stopCount() != stops_) {
        stops_ = engine.stopCount();
        std::string sites;
        // Lists the sites of all the stops the engine holds, not only the new ones.
        for (const StopRecord& r : engine.stops()) sites += (sites.empty() ? "" : ", ") + r.site;
        line(engine, "failure-model stops: " + std::to_string(stops_) + " (" + sites + ")");
    }
    if (progress_ && frames_ % kProgressEveryFrames == 0) {
        std::ostringstream s;
        s << "\r\033[K  " << (level > 0 ? "level " + std::to_string(level) : "scene \"" + engine.sceneName() + "\"") << "  "
          << std::fixed << std::setprecision(1) << engine.time().time << " s game time";
        if (level > 0) s << "  enemies " << enemies << "  kills " << kills_;
        std::cerr << s.str() << std::flush;
        progressShown_ = true;
    }
}

}  // namespace tri::bot
