#include "app/bot/PlayerBot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/bot/Panels.h"
#include "app/bot/Timeline.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TypeInfo.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiSystem.h"

namespace tri::bot {
namespace {

constexpr int kTapFinger = 7;
constexpr int kKnobFinger = 0;
constexpr int kFireFinger = 1;
constexpr int kPedalFinger = 2;
constexpr int kSteerFinger = 3;
constexpr float kCarHysteresis = 15.0f;     // metres beyond the guns' range before the car is worth a change
constexpr float kCarWaypointReached = 4.0f;
constexpr float kCarSteerDeadband = 5.0f;   // degrees
constexpr int kFramesAfterTap = 12;     // the screen answers a tap within a few frames
constexpr int kMenuIndex = 1;           // the build index Next and Menu load
// Metres at which the bot fires from where it stands. The robot's shells fly
// on until they hit something, so the reach is the aim's: a 1.2 m wide enemy
// at 60 m is a degree either side. Firing from afar also keeps the hero out of
// the walk volumes of fighters already down (whose trigger would still look
// for its fallen fighter), and of the armed robots' 25 m.
constexpr float kFireRange = 60.0f;
constexpr double kClearedGiveUpSeconds = 90;  // no enemy up for this long and no complete panel: something else is wanted (a chase shows its squad some 40 s in)
constexpr float kShellSpeed = 30.0f;    // metres a second: the robot gun's launch force on a unit shell
constexpr float kAimSlack = 0.5f;       // metres off the line of fire still a hit, far off
constexpr float kAimSlackNear = 1.2f;   // and near by, where an enemy walking up sways across the line
constexpr float kNearMetres = 20.0f;
constexpr float kMinAimDegrees = 0.4f;  // the knob turns the robot finer than this
constexpr float kWaypointReached = 1.5f;
constexpr double kReplanSeconds = 0.5;
constexpr double kStuckSeconds = 3.0;
constexpr float kStuckMetres = 0.5f;
constexpr double kBackUpSeconds = 1.0;
constexpr float kKnobReach = 0.2f;      // the drag's length in screen fractions; the knob clamps it to its travel
constexpr int kKnobSettleFrames = 3;       // frames a finger rests on the knob before it drags (a physics step is 1.2 frames)
constexpr int kKnobAnswerFrames = 10;      // frames of drag after which a knob still at rest has not taken the finger
constexpr int kIdleFramesBeforeGrab = 4;    // frames with no finger down: a physics step surely saw none
constexpr double kIntroWaitSeconds = 12.0;  // the intro camera's hand-over is due after 6 s
constexpr float kMaxSteerDegrees = 80.0f;
constexpr float kSteerGain = 3.0f;      // drag angle per degree of heading error

// On a panel with several buttons, the one that goes on playing. "Menu" and
// "Skip" (a rewarded video that skips the level) are never chosen.
constexpr const char* kPanelButtonPreference[] = {"Resume", "Next", "Restart", "Retry", "Continue", "Ok"};
constexpr const char* kPanelButtonsNeverPressed[] = {"Menu", "Skip"};
constexpr float kThreatRange = 30.0f;  // metres: an armed robot this near is fought (its own range is 25 m)
constexpr float kCarDistance = kFireRange + kCarHysteresis;  // a target farther than this is driven to

bool isLevelName(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() < 3; }

// Degrees to turn right to face `to` from `forward`, on the ground plane.
float headingError(const glm::vec3& forward, const glm::vec3& to) {
    return glm::degrees(std::atan2(forward.z * to.x - forward.x * to.z, forward.x * to.x + forward.z * to.z));
}

}  // namespace

PlayerBot::PlayerBot(Engine& engine, std::vector<int> levels, Timeline& timeline, NavMeshCache& meshes)
    : engine_(engine), levels_(std::move(levels)), timeline_(timeline), meshes_(meshes) {}

int PlayerBot::currentLevel() const {
    if (!isLevelName(engine_.sceneName()) || engine_.sceneIndex() < 2) return 0;
    return std::stoi(engine_.sceneName());
}

// ---- the screen ----

bool PlayerBot::pressable(const std::string& path, bool needsButton) const {
    const UiSystem& ui = UiSystem::of(engine_);
    const auto st = ui.state(path);
    if (!st || !st->visible || (needsButton && !st->interactable)) return false;
    const auto at = ui.centrePixels(path);
    if (!at) return false;
    // Only what a finger would reach: the widget on top there must be this one
    // (or a part of it), not a panel or a lock over it.
    const Widget* top = nullptr;  // as UiSystem::widgetAt, on the order taken once this phase
    const std::vector<Widget*>& order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend() && !top; ++it)
        if ((*it)->raycastTarget && (*it)->hitTest(*at)) top = *it;
    const GameObject* target = engine_.findPath(path);

    for (const GameObject* o = top ? &top->gameObject() : nullptr; o; o = o->parent())
        if (o == target) return true;
    return false;
}

bool PlayerBot::tap(const std::string& path) {
    if (cooldown_ > 0 || !pressable(path)) return false;
    Input::of(engine_).source().tap(kTapFinger, *UiSystem::of(engine_).centrePixels(path));
    timeline_.note(engine_, "bot taps " + path);
    cooldown_ = kFramesAfterTap;
    tappedThisFrame_ = true;
    return true;
}

void PlayerBot::holdFire(const std::string& path) {
    if (fireHeld_ || !pressable(path)) return;
    Input::of(engine_).source().touchBegan(kFireFinger, *UiSystem::of(engine_).centrePixels(path));
    fireHeld_ = true;
    timeline_.note(engine_, "bot holds " + path);
}

void PlayerBot::releaseFire() {
    if (!fireHeld_) return;
    Input::of(engine_).source().touchEnded(kFireFinger);
    fireHeld_ = false;
    timeline_.note(engine_, "bot lets go of the fire button");
}

void PlayerBot::steer(const std::string& knobPath, float angle, bool backwards) {
    InputSource& feed = Input::of(engine_).source();
    if (knobHeld_ && knobPath != knobPath_) releaseKnob();
    if (!knobHeld_) {
        // The knobs let go only once they see no finger at all; grabbing one
        // before that would find it still "held" by the last finger.
        if (idleFrames_ < kIdleFramesBeforeGrab) return;
        const auto at = UiSystem::of(engine_).centrePixels(knobPath);
        if (!at) return;
        knobRest_ = *at;
        knobPath_ = knobPath;
        feed.touchBegan(kKnobFinger, knobRest_);
        knobHeld_ = true;
        knobFrames_ = 0;
        return;
    }
    // The knob takes a finger resting on it at its own physics step, which
    // not every frame has: the finger stays put until a step surely came.
    if (++knobFrames_ <= kKnobSettleFrames) {
        feed.touchMoved(kKnobFinger, knobRest_);
        return;
    }
    // A knob that never followed the drag did not take the finger: lift it
    // and put it down again.
    if (knobFrames_ > kKnobSettleFrames + kKnobAnswerFrames) {
        const GameObject* knob = engine_.findPath(knobPath_);
        const auto centre = UiSystem::of(engine_).centrePixels(knobPath_);
        if (knob && centre && glm::distance(*centre, knobRest_) < 1.0f) {
            releaseKnob();
            return;
        }
    }
    const glm::vec2 screen = Input::of(engine_).screenSize();
    const float a = glm::radians(std::clamp(angle, -kMaxSteerDegrees, kMaxSteerDegrees));
    // Up the screen walks forward; the sideways part turns. Down backs away.
    const glm::vec2 dir = backwards ? glm::vec2(0, -1) : glm::vec2(std::sin(a), std::cos(a));
    feed.touchMoved(kKnobFinger, knobRest_ + dir * kKnobReach * screen);
}

void PlayerBot::holdPedal(int finger, const std::string& path) {
    auto& held = pedals_[finger];
    if (held == path) return;
    InputSource& feed = Input::of(engine_).source();
    if (!held.empty()) {
        feed.touchEnded(finger);
        held.clear();
    }
    // The car's pedals and steer buttons are press-and-hold widgets, not Buttons.
    if (path.empty() || !pressable(path, false)) return;
    feed.touchBegan(finger, *UiSystem::of(engine_).centrePixels(path));
    held = path;
}

void PlayerBot::releasePedals() {
    for (auto& [finger, path] : pedals_)
        if (!path.empty()) holdPedal(finger, "");
}

void PlayerBot::releaseKnob() {
    if (!knobHeld_) return;
    Input::of(engine_).source().touchEnded(kKnobFinger);
    knobHeld_ = false;
}

// ---- reading the scene ----

const std::vector<Widget*>& PlayerBot::drawOrder() const {
    if (!drawOrderTaken_) {
        drawOrder_ = UiSystem::of(engine_).drawOrder();
        drawOrderTaken_ = true;
    }
    return drawOrder_;
}

PlayerBot::Form PlayerBot::currentForm() const {
    auto on = [&](const char* p) {
        const GameObject* o = engine_.findPath(p);
        return o && o->activeInHierarchy();
    };
    if (on("Hero/Robot/Body")) return Form::Robot;
    if (on("Hero/Car/Body")) return Form::Car;
    if (on("Hero/Lion/Body")) return Form::Lion;
    return Form::None;
}

std::string PlayerBot::formName(Form f) const {
    switch (f) {
    case Form::Lion: return "Lion";
    case Form::Robot: return "Robot";
    case Form::Car: return "Car";
    default: return "";
    }
}

std::vector<PlayerBot::Target> PlayerBot::livingEnemies(const glm::vec3& from, bool threatsToo) const {
    // The enemies that win a level are the fighters and punchers of its
    // completion row (what carries a `BasicAI2` or an `EnemyPuch`); a fallen
    // one is destroyed by its own script. An armed robot (`EnmyLife`) counts
    // for nothing, so it is fought only once it is near enough to fire.
    // The getaway car is no target: shooting it down ends the level without
    // opening the next one. Traffic, pedestrians, the robbers, the army's
    // targets and the sentry post (which cannot fall) are never targets.
    // The types are looked up once by name: a level has thousands of
    // components, and this runs twice a frame.
    static const TypeInfo* const kRowTypes[] = {TypeRegistry::instance().find("BasicAI2"),
                                                TypeRegistry::instance().find("EnemyPuch")};
    static const TypeInfo* const kArmedType = TypeRegistry::instance().find("EnmyLife");
    std::vector<Target> out;
    engine_.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy() || o.isDestroyed()) return;
        bool row = false, armed = false;
        for (auto& c : o.components()) {
            const TypeInfo* t = &c->type();
            row = row || t == kRowTypes[0] || t == kRowTypes[1];  // never null: an unknown type matches nothing
            armed = armed || t == kArmedType;
        }
        if (!row && !(armed && threatsToo)) return;
        const glm::vec3 at = o.transform().position();
        if (!row && glm::distance(glm::vec2(at.x, at.z), glm::vec2(from.x, from.z)) > kThreatRange) return;
        out.push_back({at, o.path(), row});
    });
    std::sort(out.begin(), out.end(), [&](const Target& a, const Target& b) {
        return glm::distance(a.position, from) < glm::distance(b.position, from);
    });
    return out;
}

// ---- the car ----

void PlayerBot::drive(const std::string& hero, const glm::vec3& at, const glm::vec3& forward, const glm::vec3& goalPoint) {
    releaseKnob();
    releaseFire();
    glm::vec3 goal = goalPoint;
    const double now = engine_.time().time;
    if (mesh_->ready()) {
        if (path_.empty() || now - pathTime_ > kReplanSeconds) {
            path_ = mesh_->findPath(at, goalPoint);
            pathTime_ = now;
        }
        while (path_.size() > 1 && glm::distance(glm::vec2(path_.front().x, path_.front().z), glm::vec2(at.x, at.z)) < kCarWaypointReached)
            path_.erase(path_.begin());
        if (!path_.empty()) goal = path_.front();
    }
    const float err = headingError(forward, goal - at);
    const std::string canvas = hero + "/Canvas/";
    holdPedal(kPedalFinger, canvas + "Accelerator");
    holdPedal(kSteerFinger, std::abs(err) < kCarSteerDeadband ? "" : canvas + (err > 0 ? "SteerRight" : "SteerLeft"));
}

// ---- the plan ----

void PlayerBot::beforeFrame() {
    drawOrderTaken_ = false;  // the screen as this frame starts
    if (done_ || !failure_.empty()) return;
    idleFrames_ = fingersDownLastFrame_ ? 0 : idleFrames_ + 1;
    if (cooldown_ > 0) --cooldown_;
    if (engine_.sceneIndex() != sceneSeen_) {
        releaseAll();
        sceneSeen_ = engine_.sceneIndex();
        path_.clear();
        cooldown_ = kFramesAfterTap;  // a person looks before pressing
        clearedAt_ = -1;
        if (currentLevel() > 0 && currentLevel() != startedLevel_) {
            // A restart of the same level goes on counting its time.
            levelStart_ = engine_.time().time;
            startedLevel_ = currentLevel();
            levelWon_ = false;
        }
    }
    if (currentLevel() > 0) {
        if (handlePanels()) return;
        playLevel();
    } else {
        playFrontEnd();
    }
}

void PlayerBot::sceneLoaded() {
    sceneSeen_ = -2;  // a level played again keeps its build index: still a new start
    timeline_.sceneLoaded();
}

void PlayerBot::afterFrame() {
    drawOrderTaken_ = false;  // the screen as the frame left it
    fingersDownLastFrame_ = knobHeld_ || fireHeld_ || tappedThisFrame_ ||
                            std::any_of(pedals_.begin(), pedals_.end(), [](const auto& p) { return !p.second.empty(); });
    tappedThisFrame_ = false;
    const int level = currentLevel();
    lastEnemies_ = level > 0 ? static_cast<int>(livingEnemies({0, 0, 0}, false).size()) : 0;
    timeline_.observe(engine_, level, lastEnemies_, panelsShown(drawOrder()));
    if (level > 0 && !levelWon_ && next_ < levels_.size() && level == levels_[next_]) {
        if (timeline_.kills() > levelKills_) levelKills_ = timeline_.kills();
        const GameObject* complete = engine_.findPath("Panels/Complete");
        if (complete && complete->activeInHierarchy()) {
            levelWon_ = true;
            results_.push_back({level, engine_.time().time - levelStart_, levelKills_, restarts_, true});
            timeline_.note(engine_, "level " + std::to_string(level) + " complete");
        } else if (lastEnemies_ == 0 && clearedAt_ < 0) {
            clearedAt_ = engine_.time().time;
        } else if (lastEnemies_ > 0) {
            clearedAt_ = -1;
        }
        if (!levelWon_ && failure_.empty() && clearedAt_ >= 0 && engine_.time().time - clearedAt_ > kClearedGiveUpSeconds) {
            results_.push_back({level, engine_.time().time - levelStart_, levelKills_, restarts_, false});
            failure_ = "level " + std::to_string(level) + ": no enemy left, but no complete panel " +
                       std::to_string(static_cast<int>(kClearedGiveUpSeconds)) + " s later";
        } else if (!levelWon_ && failure_.empty() && engine_.time().time - levelStart_ > kLevelTimeLimit) {
            results_.push_back({level, engine_.time().time - levelStart_, levelKills_, restarts_, false});
            failure_ = "level " + std::to_string(level) + " not complete after " + std::to_string(static_cast<int>(kLevelTimeLimit)) + " s of game time";
        }
    }
    if (!levelWon_ && level == 0) levelKills_ = 0;
    if (engine_.sceneIndex() == kMenuIndex && next_ < levels_.size() && !results_.empty() &&
        results_.size() == next_ + 1 && results_.back().level == levels_[next_]) {
        ++next_;
        startedLevel_ = 0;
        restarts_ = 0;
        levelKills_ = 0;
        if (next_ == levels_.size()) {
            done_ = true;
            releaseAll();
            timeline_.note(engine_, "back at the menu: the bot is done");
        }
    }
}

void PlayerBot::playFrontEnd() {
    if (engine_.sceneIndex() != kMenuIndex || next_ >= levels_.size()) return;  // the intro plays by itself
    if (tap("Canvas/ConsentDialog/Yes")) return;
    const auto visible = [&](const char* p) {
        const GameObject* o = engine_.findPath(p);
        return o && o->activeInHierarchy();
    };
    if (visible("Canvas/Loadingpanel") || visible("Canvas/fazoolLoading")) return;
    const int level = levels_[next_];
    const std::string button = "Canvas/SelectLevel/Level" + std::to_string(level);
    if (visible("Canvas/SelectLevel")) {
        if (cooldown_ > 0) return;
        const GameObject* lock = engine_.findPath("Canvas/SelectLevel/Locks/Lock" + std::to_string(level));
        if (lock && lock->activeInHierarchy()) {
            failure_ = "level " + std::to_string(level) + " is locked on the level choice";
            return;
        }
        if (!engine_.findPath(button)) failure_ = "the menu has no button " + button;
        tap(button);
        return;
    }
    if (tap("Canvas/SelectAnimal/Lion")) return;
    tap("Canvas/Startpanel/Play");
}

bool PlayerBot::handlePanels() {
    // Whatever panel is up, topmost first: its one button is tapped, or of
    // several the one that goes on playing. A panel whose buttons a finger
    // cannot reach (another drawn over them) is passed by.
    for (const GameObject* panel : panelsShown(drawOrder())) {
        std::vector<const GameObject*> buttons;
        for (const GameObject* c : panel->children()) {
            if (!c->getComponent<Button>()) continue;
            const auto never = std::find(std::begin(kPanelButtonsNeverPressed), std::end(kPanelButtonsNeverPressed), c->name());
            if (never == std::end(kPanelButtonsNeverPressed) && pressable(c->path())) buttons.push_back(c);
        }
        if (buttons.empty()) continue;
        const GameObject* pick = buttons.front();
        for (const char* name : kPanelButtonPreference) {
            const auto b = std::find_if(buttons.begin(), buttons.end(), [&](const GameObject* c) { return c->name() == name; });
            if (b != buttons.end()) {
                pick = *b;
                break;
            }
        }
        releaseAll();
        if (tap(pick->path()) && (pick->name() == "Restart" || pick->name() == "Retry")) ++restarts_;
        return true;
    }
    return false;
}

void PlayerBot::playLevel() {
    if (levelWon_) return;
    // The intro camera shows the district first; the hero waits for it (a
    // while at most: a level whose intro never hands over is still played).
    if (const GameObject* intro = engine_.findPath("IntroCamera")) {
        const Camera* cam = intro->getComponent<Camera>();
        if (cam && cam->enabled() && intro->activeInHierarchy() && engine_.time().time - levelStart_ < kIntroWaitSeconds) return;
    }
    const Form form = currentForm();
    if (form == Form::None) return;
    const std::string hero = "Hero/" + formName(form);
    const GameObject* body = engine_.findPath(hero + "/Body");
    if (!body) return;
    const glm::vec3 at = body->transform().position();
    const glm::vec3 forward = body->transform().forward();
    if (!mesh_ || meshScene_ != engine_.sceneIndex()) {
        const std::string key = engine_.sceneIndex() >= 0 && static_cast<size_t>(engine_.sceneIndex()) < engine_.buildList().size()
                                    ? engine_.buildList()[static_cast<size_t>(engine_.sceneIndex())].file.string()
                                    : engine_.sceneName();
        const int before = meshes_.builds();
        mesh_ = meshes_.forScene(key, engine_, at.y);
        meshScene_ = engine_.sceneIndex();
        if (meshes_.builds() != before)
            timeline_.note(engine_, mesh_->ready() ? "navigation mesh built: " + std::to_string(mesh_->polygonCount()) + " polygons"
                                                   : "no navigation mesh (" + mesh_->error() + "): walking straight");
    }
    const double now = engine_.time().time;
    const auto enemies = livingEnemies(at, true);
    if (enemies.empty()) {
        releaseAll();
        return;
    }
    Target target = enemies.front();
    // A moving target (the getaway car) is led by the shells' flight time.
    if (target.path == trackedPath_ && now > trackedTime_) {
        const glm::vec3 v = (target.position - trackedPosition_) / static_cast<float>(now - trackedTime_);
        trackedVelocity_ = glm::mix(trackedVelocity_, v, 0.3f);
    } else if (target.path != trackedPath_) {
        trackedVelocity_ = glm::vec3(0);
    }
    if (now > trackedTime_ || target.path != trackedPath_) {
        trackedPath_ = target.path;
        trackedPosition_ = target.position;
        trackedTime_ = now;
    }
    target.position += trackedVelocity_ * (glm::distance(target.position, at) / kShellSpeed);
    const glm::vec3 to = target.position - at;
    const float dist = glm::length(glm::vec2(to.x, to.z));
    const float err = headingError(forward, to);
    const bool clear = !mesh_->ready() || mesh_->clearLine(at, target.position);
    // The robot fights; the car closes in on a target far out of range.
    const Form wanted = dist > kCarDistance || (form == Form::Car && dist > kFireRange) ? Form::Car : Form::Robot;
    const bool shooting = [&] {
        const GameObject* o = engine_.findPath(hero + "/Canvas/ShootingControls");
        return o && o->activeInHierarchy();
    }();
    if (form != wanted) {
        releaseAll();
        // Shooting mode off first, as a player leaves it before a change.
        tap(shooting ? hero + "/Canvas/ShootingControls/ShootOff" : hero + "/Canvas/" + (wanted == Form::Car ? "ToCar" : "ToRobot"));
        return;
    }
    if (form == Form::Car) {
        drive(hero, at, forward, target.position);
        return;
    }
    const float slack = dist < kNearMetres ? kAimSlackNear : kAimSlack;
    const float cone = std::max(kMinAimDegrees, glm::degrees(std::atan2(slack, std::max(dist, 0.1f))));
    if (std::getenv("TRIFORM_BOT_TRACE") && engine_.time().frameCount % 30 == 0)
        std::fprintf(stderr, "bot t=%.1f at (%.1f, %.1f) fwd (%.2f, %.2f) target %s (%.1f, %.1f) dist %.1f err %.1f clear %d path %zu shooting %d knob %d idle %d\n", now, at.x,
                     at.z, forward.x, forward.z, target.path.c_str(), target.position.x, target.position.z, dist, err, clear, path_.size(), shooting, knobHeld_, idleFrames_);

    // Once firing, a target drifting a little off the line is still fired at
    // (switching modes for every sway would never let the guns work); the next
    // target is aimed at afresh.
    const bool firingAtIt = shooting && fireHeld_ && firingAt_ == target.path;
    if (dist < kFireRange && clear && std::abs(err) < (firingAtIt ? 2 * cone : cone)) {
        releaseKnob();
        if (!shooting) {
            tap(hero + "/Canvas/NormalControls/ShootOn");
            return;
        }
        holdFire(hero + "/Canvas/ShootingControls/Fire");
        firingAt_ = target.path;
        stuckSince_ = now;
        stuckFrom_ = at;
        return;
    }
    if (fireHeld_) {
        releaseFire();
        return;
    }
    if (shooting) {
        tap(hero + "/Canvas/ShootingControls/ShootOff");
        return;
    }
    // Walk: along the mesh path, or straight at the target once in the clear.
    glm::vec3 goal = target.position;
    if (!(dist < kFireRange && clear) && mesh_->ready()) {
        if (path_.empty() || now - pathTime_ > kReplanSeconds) {
            path_ = mesh_->findPath(at, target.position);
            pathTime_ = now;
        }
        while (path_.size() > 1 && glm::distance(glm::vec2(path_.front().x, path_.front().z), glm::vec2(at.x, at.z)) < kWaypointReached)
            path_.erase(path_.begin());
        if (!path_.empty()) goal = path_.front();
    }
    if (now < backUntil_) {
        steer(hero + "/Canvas/Joystick", 0, true);
        return;
    }
    if (glm::distance(at, stuckFrom_) > kStuckMetres) {
        stuckFrom_ = at;
        stuckSince_ = now;
    } else if (now - stuckSince_ > kStuckSeconds) {
        backUntil_ = now + kBackUpSeconds;
        stuckSince_ = now + kBackUpSeconds;
        path_.clear();
    }
    steer(hero + "/Canvas/Joystick", headingError(forward, goal - at) * kSteerGain);
}

// ---- the driver ----

namespace {

class BotDriver final : public Subsystem {
public:
    explicit BotDriver(Engine&) {}
    void beginFrame() override {
        if (bot) bot->beforeFrame();
    }
    void endFrame() override {
        if (bot) bot->afterFrame();
    }
    void sceneLoaded() override {
        if (bot) bot->sceneLoaded();
    }
    // Before the input snapshot, so what the bot feeds is seen this frame.
    int order() const override { return -200; }
    PlayerBot* bot = nullptr;
};
TRI_SUBSYSTEM(BotDriver)

}  // namespace

void attachBot(Engine& engine, PlayerBot* bot) {
    if (BotDriver* d = engine.subsystem<BotDriver>()) d->bot = bot;
}

}  // namespace tri::bot
