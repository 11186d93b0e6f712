#pragma once
// Bobs its object back and forth along a direction about the position it had
// when the script started: position = start + MoveVector × MoveRange × sin(t × MoveSpeed),
// t being the seconds of game time since the scene loaded. With the defaults the
// object swings 2 m below and above its start, once every 4π ≈ 12.57 s.
#include <glm/glm.hpp>

#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class GlowButton : public Script {
    TRI_TYPE(GlowButton)
public:
    // Designer-set.
    bool Move = true;                        // bobbing on
    glm::vec3 MoveVector{0.0f, 1.0f, 0.0f};  // direction (world); its length scales the swing
    float MoveRange = 2.0f;                  // amplitude in metres (times |MoveVector|)
    float MoveSpeed = 0.5f;                  // radians per second of game time

    // Set when the script starts: the script whose object moves (this one), and
    // the centre of the bobbing (the object's world position then).
    Ref<GlowButton> bounceObject;
    glm::vec3 startPosition{0.0f};

    static void describe(Describe<GlowButton>& d) {
        d.field("Move", &GlowButton::Move);
        d.field("MoveVector", &GlowButton::MoveVector);
        d.field("MoveRange", &GlowButton::MoveRange);
        d.field("MoveSpeed", &GlowButton::MoveSpeed);
        d.field("bounceObject", &GlowButton::bounceObject);
        d.field("startPosition", &GlowButton::startPosition);
    }

    void start() override;
    void update() override;
};

}  // namespace tri::game
