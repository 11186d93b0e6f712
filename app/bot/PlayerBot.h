#pragma once
// The player bot: plays the game through the same input a person gives it —
// taps on buttons and panels, a finger held on the fire button, a drag of the
// on-screen knob — and decides from what the scene shows: which widgets are up
// and where on screen, where the hero, the enemies and the buildings are. It
// never calls a script, sets a field or moves an object.
//
// Its plan, frame by frame:
//   * front end: the consent dialog's Yes, Play, the big cat, the level's
//     button (a lock over it is a failure: the level is not open);
//   * any level panel: the briefing's OK, each tip's Continue, Next on the
//     complete panel, Restart on the fail panel, Resume on the pause panel;
//   * in a level, once the intro camera hands over: the change to the robot,
//     then towards the nearest living enemy (or the getaway car) along a path
//     on the level's navigation mesh, and, once it stands in range facing it
//     with a clear line, shooting mode and the fire button held until it
//     falls; shooting off again to walk to the next one.
//
// The driver is a subsystem that runs before the input snapshot of every frame,
// so the same bot plays headless or in the window.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/bot/NavMesh.h"
#include "platform/engine/Engine.h"

namespace tri {
class Widget;
}

namespace tri::bot {

class Timeline;

struct LevelResult {
    int level = 0;
    double gameSeconds = 0;  // from the level's load to its complete panel
    int kills = 0;
    int restarts = 0;
    bool completed = false;
};

class PlayerBot {
public:
    // Plays `levels` (1..10) in order, starting wherever the game is (the intro).
    PlayerBot(Engine& engine, std::vector<int> levels, Timeline& timeline, NavMeshCache& meshes);

    // Decides and feeds this frame's input (before the input snapshot).
    void beforeFrame();
    // Reads what the frame did (after it).
    void afterFrame();
    // A scene was built (also the same level again, after a restart).
    void sceneLoaded();

    // Every level completed and the menu back.
    bool done() const { return done_; }
    // Why the bot gave up (a locked level, a button that never came), or empty.
    const std::string& failure() const { return failure_; }
    const std::vector<LevelResult>& results() const { return results_; }
    // The level being played, 0 outside.
    int currentLevel() const;
    int livingEnemies() const { return lastEnemies_; }

    // Game seconds a level may take before the bot gives up.
    static constexpr double kLevelTimeLimit = 600;

private:
    enum class Form { None, Lion, Robot, Car };
    struct Target {
        glm::vec3 position{0};
        std::string path;
        bool counts = true;  // of the completion row (an armed robot near by does not count)
    };

    void playFrontEnd();
    bool handlePanels();
    void playLevel();

    // Input through the screen.
    bool pressable(const std::string& path, bool needsButton = true) const;
    void holdPedal(int finger, const std::string& path);  // "" lets go
    void releasePedals();
    void drive(const std::string& hero, const glm::vec3& at, const glm::vec3& forward, const glm::vec3& goal);
    bool tap(const std::string& path);
    void holdFire(const std::string& path);
    void releaseFire();
    void steer(const std::string& knobPath, float angleDegrees, bool backwards = false);
    void releaseKnob();
    void releaseAll() {
        releaseKnob();
        releaseFire();
        releasePedals();
    }

    // The screen's widgets in draw order, taken once per decision (before the
    // frame) and once per reading (after it): nothing on screen changes in
    // between, and a level's canvases hold thousands of components.
    const std::vector<Widget*>& drawOrder() const;
    Form currentForm() const;
    std::string formName(Form f) const;
    // The completion row's enemies still up, nearest first; with `threatsToo`
    // also the armed robots near enough to fire at the hero.
    std::vector<Target> livingEnemies(const glm::vec3& from, bool threatsToo) const;

    Engine& engine_;
    std::vector<int> levels_;
    size_t next_ = 0;  // index into levels_ of the level being won
    Timeline& timeline_;
    NavMeshCache& meshes_;
    std::shared_ptr<NavMesh> mesh_;
    int meshScene_ = -1;

    int cooldown_ = 0;  // frames to wait after a tap for the screen to answer
    bool knobHeld_ = false;
    int knobFrames_ = 0;  // frames since the finger went down on the knob
    std::string knobPath_;
    glm::vec2 knobRest_{0};
    bool fireHeld_ = false;
    std::string firingAt_;  // the target the held fire was aimed at
    std::map<int, std::string> pedals_;  // finger -> the driving control it holds
    bool tappedThisFrame_ = false;
    bool fingersDownLastFrame_ = false;
    int idleFrames_ = 0;  // frames in a row in which the bot had no finger down
    std::vector<glm::vec3> path_;
    double pathTime_ = -1;
    glm::vec3 stuckFrom_{0};
    double stuckSince_ = 0;
    double backUntil_ = -1;

    std::string trackedPath_;  // the target whose motion is followed
    glm::vec3 trackedPosition_{0};
    glm::vec3 trackedVelocity_{0};
    double trackedTime_ = -1;

    int sceneSeen_ = -1;
    double levelStart_ = 0;
    int startedLevel_ = 0;  // the level levelStart_ belongs to
    double clearedAt_ = -1;  // game time at which no enemy was left, -1 while some are
    int levelKills_ = 0;
    int restarts_ = 0;
    bool levelWon_ = false;
    int lastEnemies_ = 0;
    bool done_ = false;
    std::string failure_;
    std::vector<LevelResult> results_;
    mutable std::vector<Widget*> drawOrder_;
    mutable bool drawOrderTaken_ = false;
};

// Attaches a bot to an engine: its decisions run before each frame's input
// snapshot and its reading after the frame, headless or in the window.
void attachBot(Engine& engine, PlayerBot* bot);

}  // namespace tri::bot
