#pragma once
// The hero's laser: while its button is held the charge bar drains (0.01 a
// frame down to 0.01) and beam shots fire at most every `timerbetweenshots`
// while the bar is at 0.9 or more. Each shot draws the beam line from the laser
// along its forward axis for `range` metres and switches on the beam object
// (the laser's first child), whose tag hurts what it touches; the line goes off
// once timerbetweenshots × effetsdisplaytime (0.03 s) has passed. The beam is
// drawn, not traced: no hit test.
//
// Edge cases: a press drains the bar even when it is too low to fire (from 0.5
// the bar runs down to 0.01 without a shot). When the drain ends the beam
// object goes off, the bar refills and the held button fires nothing more until
// pressed again. A release stops the drain at once and hides the beam object.
//
// The designer provides the bar `filling`, a LineRenderer on this object and
// the beam object as its first child.
#include <glm/glm.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

// A half line: where a beam shot started and where it pointed.
struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1};
};

}  // namespace tri::game

namespace tri {
template <>
struct FieldCodec<game::Ray> {
    static constexpr const char* kind = "ray";
    static void read(game::Ray& v, const json& j, FieldContext& c);
    static json write(const game::Ray& v, const FieldContext& c);
};
}  // namespace tri

namespace tri::game {

class Laser : public Script {
    TRI_TYPE(Laser)
public:
    static constexpr int kBeamChild = 0;  // the beam object is the first child

    // Designer-set.
    float timerbetweenshots = 0.15f;  // least seconds between shots
    float range = 100;                // drawn beam length, metres
    float effetsdisplaytime = 0.2f;   // line shown for this fraction of timerbetweenshots
    Ref<Image> filling;               // the charge bar

    // Runtime.
    float timer = 0;             // seconds since the last shot
    Ray shootRay;                // the last shot
    Ref<LineRenderer> gunline;   // found when created
    bool ishooting = false;      // the button is held
    bool droping = false;        // the bar drains
    LayerMask shootableMask;     // "Shootable", prepared when created; no rule uses it

    static void describe(Describe<Laser>& d) {
        d.field("timerbetweenshots", &Laser::timerbetweenshots);
        d.field("range", &Laser::range);
        d.field("effetsdisplaytime", &Laser::effetsdisplaytime);
        d.field("filling", &Laser::filling);
        d.field("timer", &Laser::timer);
        d.field("shootRay", &Laser::shootRay);
        d.field("gunline", &Laser::gunline);
        d.field("ishooting", &Laser::ishooting);
        d.field("droping", &Laser::droping);
        d.field("shootableMask", &Laser::shootableMask);
        d.handler("StartShootgun", &Laser::StartShootgun);
        d.handler("StopShootgun", &Laser::StopShootgun);
    }

    void awake() override;
    void update() override;
    // Press and release handlers of the laser button.
    void StartShootgun();
    void StopShootgun();

private:
    GameObject& beam() const;
    void shoot();
};

}  // namespace tri::game
