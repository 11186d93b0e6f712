#pragma once
// Removes its object `timer` seconds after it starts, or 0.3 s after its first
// collision with another body if that comes sooner; whichever comes first
// removes it.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class Destroyy : public tri::Script {
    TRI_TYPE(Destroyy)
public:
    static constexpr float kAfterCollision = 0.3f;  // seconds

    // ---- designer-set ----
    float timer = 0;  // seconds of life

    static void describe(tri::Describe<Destroyy>& d) { d.field("timer", &Destroyy::timer); }

    void start() override;
    void onCollisionEnter(const tri::Collision& c) override;
};

}  // namespace tri::game
