#pragma once
// A standing blast: every frame, every collider within `radius` of this object
// whose own object has a rigid body gets an explosion push of strength `power`
// from here (upward modifier 3). A body with several colliders in range is
// pushed once per collider. The push is per frame, not per physics step, so it
// is stronger at higher frame rates.
#include <vector>

#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class ParticlDetec : public tri::Script {
    TRI_TYPE(ParticlDetec)
public:
    static constexpr float kUpwardsModifier = 3.0f;

    // ---- designer-set ----
    float radius = 5;   // metres
    float power = 10;   // strength of the push

    static void describe(tri::Describe<ParticlDetec>& d) {
        d.field("radius", &ParticlDetec::radius);
        d.field("power", &ParticlDetec::power);
    }

    void update() override;

private:
    // The colliders found this frame, kept so that asking every frame
    // allocates nothing once the list has grown.
    std::vector<tri::Collider*> hits_;
};

}  // namespace tri::game
