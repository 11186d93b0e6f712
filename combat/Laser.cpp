/*
 * Turns button presses into timed shots through two flags that the press handler sets and either
 * the release handler or update clears. Each frame update moves the charge bar first, then
 * advances the timer and decides whether to shoot, so the decision uses this frame's charge. awake
 * has to run before both, since it finds the line renderer they use.
 */
#include "combat/Laser.h"

#include "combat/ChargeBar.h"
#include "core/Names.h"
#include "platform/physics/Physics.h"

namespace tri {

// A key left out keeps the value already in v, so a partial object changes just one vector.
void FieldCodec<game::Ray>::read(game::Ray& v, const json& j, FieldContext& c) {
    if (!j.is_object()) throw LoadError("expected {\"origin\": [x, y, z], \"direction\": [x, y, z]}");
    if (j.contains("origin")) FieldCodec<glm::vec3>::read(v.origin, j.at("origin"), c);
    if (j.contains("direction")) FieldCodec<glm::vec3>::read(v.direction, j.at("direction"), c);
}

json FieldCodec<game::Ray>::write(const game::Ray& v, const FieldContext& c) {
    return {{"origin", FieldCodec<glm::vec3>::write(v.origin, c)},
            {"direction", FieldCodec<glm::vec3>::write(v.direction, c)}};
}

}  // namespace tri

namespace tri::game {

GameObject& Laser::beam() const {
    const auto& kids = gameObject().children();
    if (kids.size() <= kBeamChild) throw MissingReference("the laser '" + gameObject().path() + "' has no beam child");
    return *kids[kBeamChild];
}

void Laser::awake() {
    shootableMask = Physics::getMask({layerNames::Shootable});
    gunline = &gameObject().require<LineRenderer>();
    gunline->setEnabled(false);
    filling->setFillAmount(1);
}

void Laser::StartShootgun() {
    ishooting = true;
    droping = true;
}

void Laser::StopShootgun() {
    ishooting = false;
    droping = false;
    beam().setActive(false);
}

void Laser::update() {
    chargeBar::colour(*filling);
    bool draining = false;
    if (droping) {
        draining = chargeBar::drain(*filling);
        if (!draining) droping = false;
    }
    if (!draining) {
        beam().setActive(false);
        chargeBar::refill(*filling);
        ishooting = false;
    }
    timer += deltaTime();
    if (timer >= timerbetweenshots && ishooting && filling->fillAmount() >= chargeBar::kReadyFill && droping) {
        beam().setActive(true);
        shoot();
    }
    // Tested after shoot has reset the timer to 0, so with a positive limit a fresh line survives
    // to a later frame.
    if (timer >= timerbetweenshots * effetsdisplaytime) gunline->setEnabled(false);
}

void Laser::shoot() {
    timer = 0;
    gunline->setEnabled(true);
    const glm::vec3 from = transform().position();
    gunline->setPosition(0, from);
    shootRay = {from, transform().forward()};
    // From (2, 1, 0) facing (0, 0, 1) with range 100, the end point is (2, 1, 100).
    gunline->setPosition(1, shootRay.origin + shootRay.direction * range);
}

TRI_REGISTER(Laser)

}  // namespace tri::game
