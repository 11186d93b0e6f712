#pragma once
// Small combat scenes built in code on the real engine and physics: fighters
// with health bars and trigger volumes, guns with muzzles and shell templates,
// the holders shells and bullets join. Frames of 0.02 s are one physics step
// each unless a test picks another frame time.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Widgets.h"
#include "tests/support/CodeScene.h"

namespace tri::test {

class CombatScene : public CodeScene {
protected:
    static constexpr double kStep = 0.02;

    void load(json objects, json templates = json::array(), int buildIndex = -1) {
        loadObjects(std::move(objects), std::move(templates), "combat", buildIndex);
    }
    bool exists(const std::string& path) { return engine.findPath(path) != nullptr; }
    float fill(const std::string& path) { return component<Image>(path).fillAmount(); }
    void setFill(const std::string& path, float f) { component<Image>(path).setFillAmount(f); }
    int childCount(const std::string& path) { return static_cast<int>(object(path).children().size()); }
    void frames(int n, double dt = kStep) { engine.runFrames(n, dt); }
    void seconds(double s, double dt = kStep) { engine.runSeconds(s, dt); }
};

// ---- scene pieces -----------------------------------------------------------------

inline json clipPlayer(std::initializer_list<const char*> names) {
    json clips = json::array();
    for (const char* n : names) clips.push_back({{"name", n}, {"length", 1}});
    return {{"type", "Animation"}, {"clips", clips}, {"playAutomatically", false}};
}

inline json bar(const std::string& name, float f = 1) {
    return {{"name", name}, {"components", json::array({{{"type", "Image"}, {"fillAmount", f}}})}};
}

inline json emptyObject(const std::string& name, bool active = true, json position = {0, 0, 0}) {
    return {{"name", name}, {"active", active}, {"position", position}};
}

// A flying trigger sphere, tagged: the player's shells ("Fire"), enemy bullets
// ("EnemyBullet"), army bullets ("Bullet").
inline json shellTemplate(const std::string& name, const std::string& tag, float radius = 0.1f) {
    return {{"name", name},
            {"tag", tag},
            {"components", json::array({{{"type", "SphereCollider"}, {"radius", radius}, {"isTrigger", true}},
                                        {{"type", "Rigidbody"}, {"useGravity", false}}})}};
}

// A fighter's path follower on a path of one node where the fighter stands
// (pathStop), so it stays put: the fighters only switch it on and off.
inline json pathFollower(const std::string& path, bool enabled = true) {
    return {{"type", "AgentTraffic"}, {"path", {path, path, path}}, {"enabled", enabled}};
}
inline json pathStop(const std::string& name, json position) {
    return {{"name", name},
            {"components", json::array({{{"type", "PathTraffic"}, {"nodes", {name + "/Node"}}}})},
            {"children", json::array({emptyObject("Node", true, std::move(position))})}};
}

// A fighter's look-at, turning it to `target` whatever the form.
inline json lookAtScript(const std::string& target, bool enabled = true) {
    return {{"type", "LookAtt"}, {"target", {target, target, target}}, {"enabled", enabled}};
}

// A tagged object with a trigger box, standing still until something moves it.
inline json taggedVolume(const std::string& name, const std::string& tag, json position, json size = {1, 1, 1}) {
    return {{"name", name},
            {"tag", tag},
            {"position", position},
            {"components", json::array({{{"type", "BoxCollider"}, {"size", size}, {"isTrigger", true}}})}};
}

}  // namespace tri::test
