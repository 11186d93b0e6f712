/*
 * Moves a capsule through the physics world by collide-and-slide, and describes that capsule to
 * the collider base. A move sweeps the shape from its current centre, stops short of each hit and
 * sends the remainder along the surface until it is spent or the slides run out. The contact flags
 * gathered on the way stay readable until the next accepted move.
 */
#include "platform/physics/CharacterController.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsWorld.h"

namespace tri {

TRI_REGISTER(CharacterController)

namespace {
// Normals steeper than this (cosine with world up) count as ground or ceiling.
constexpr float kFloorCos = 0.7f;
// Motion still left after the fourth hit is dropped.
constexpr int kMaxSlides = 4;
}  // namespace

void CharacterController::setRadius(float r) {
    if (!std::isfinite(r)) return;
    radius_ = r;
    shapeChanged();
}

void CharacterController::setHeight(float h) {
    if (!std::isfinite(h)) return;
    height_ = h;
    shapeChanged();
}

bool CharacterController::describeShape(const glm::vec3& scale, ShapeDesc& out, std::string& why) const {
    const float r = radius_ * std::max(scale.x, scale.z), h = height_ * scale.y;
    if (!(std::isfinite(r) && r > 0) || !std::isfinite(h) || h < 0) {
        why = "radius must be positive and height 0 or more, both finite";
        return false;
    }
    out.shape = Shape::Capsule;
    out.radius = r;
    out.height = h;
    out.axis = 1;
    return true;
}

int CharacterController::move(const glm::vec3& displacement) {
    Transform& t = transform();
    // Refused before the flags are cleared, so isGrounded() keeps its earlier answer.
    if (!finite(displacement)) {
        diagnostic("physics: CharacterController on '" + gameObject().path() + "': move needs a finite displacement; it is ignored");
        return flags_;
    }
    flags_ = None;
    ShapeDesc d;
    std::string why;
    const bool on = world_ && isActiveAndEnabled();
    if (on) world_->flush();  // colliders spawned this frame are in place
    if (!on || !inWorld() || !describeShape(glm::abs(t.lossyScale()), d, why)) {
        // The collider is off: a plain displacement through everything.
        t.setPosition(t.position() + displacement);
        return flags_;
    }
    // Bullet's capsule takes the length between the cap centres, not the total: height 2 and
    // radius 0.5 leave 1. At zero or less a sphere is swept instead.
    const float cyl = d.height - 2 * d.radius;
    btCapsuleShape capsule(d.radius, std::max(cyl, 0.0f));
    btSphereShape ball(d.radius);
    const btConvexShape& shape = cyl > 0 ? static_cast<const btConvexShape&>(capsule) : ball;

    const glm::vec3 origin = t.position();
    const glm::vec3 start = origin + t.rotation() * (glm::abs(t.lossyScale()) * center_);
    glm::vec3 centre = start;
    glm::vec3 rest = displacement;
    for (int i = 0; i < kMaxSlides; ++i) {
        const float len = glm::length(rest);
        if (len < 1e-6f) break;
        float fraction;
        glm::vec3 n;
        if (!world_->sweepCharacter(*this, shape, centre, centre + rest, fraction, n)) {
            centre += rest;
            break;
        }
        flags_ |= n.y > kFloorCos ? Below : n.y < -kFloorCos ? Above : Sides;
        // Stop a skin's width short of the obstacle, then slide what is left
        // along it.
        const float travel = std::max(0.0f, fraction * len - skinWidth_);
        centre += rest / len * travel;
        // A length of 1 hit at fraction 0.5 with skin 0.01 travels 0.49, yet 0.5 is left to slide:
        // the skin gap is not carried over.
        glm::vec3 left = rest * (1 - fraction);
        left -= n * glm::dot(left, n);
        rest = left;
    }
    // Only the centre's travel is added, so the collider's offset stays out of the object's
    // position.
    t.setPosition(origin + (centre - start));
    return flags_;
}

}  // namespace tri
