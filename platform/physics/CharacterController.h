#pragma once
// The hero's character controller: an upright capsule moved by scripts with
// move(), which slides along solid colliders and never passes through them.
// Triggers never stop it but do see it (it enters and leaves trigger volumes).
// With the component disabled ("its collider switched off") move() is a plain
// displacement through everything and triggers no longer see it.
#include <glm/glm.hpp>

#include "platform/physics/Collider.h"

namespace tri {

class CharacterController : public Collider {
    TRI_TYPE(CharacterController)
public:
    static void describe(Describe<CharacterController>& d) {
        d.inherit<Collider>();
        d.field("radius", &CharacterController::radius_);
        d.field("height", &CharacterController::height_);
        d.field("skinWidth", &CharacterController::skinWidth_);
    }

    enum Flags : int { None = 0, Sides = 1, Above = 2, Below = 4 };

    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }  // total, caps included
    void setHeight(float h);
    // The capsule's centre, relative to the object's origin (center()/setCenter()
    // of Collider) — the jump lifts it from (0, 1, 0) to (0, 2, 0).

    // Moves by `displacement` (world space, metres): collide-and-slide against
    // solid colliders, up to four slides. Returns which sides touched something
    // (Flags). A non-finite displacement is refused with a diagnostic.
    int move(const glm::vec3& displacement);
    // Sides touched by the last move.
    int collisionFlags() const { return flags_; }
    bool isGrounded() const { return (flags_ & Below) != 0; }

protected:
    bool describeShape(const glm::vec3& scale, ShapeDesc& out, std::string& why) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float skinWidth_ = 0.01f;
    int flags_ = 0;
};

}  // namespace tri
