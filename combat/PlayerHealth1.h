#pragma once
// The hero's health as the car. Each "EnemyBullet" entering the car's volume
// is destroyed and takes `playerhealth` off the bar. In every frame the bar is
// exactly 0 the car is wrecked: its body frozen (kinematic), the minimap and
// driving controls hidden, the wreck effect shown, TankShooting.whengameover
// set, the cameras grey; time runs on. 4 s later "Over" refills the bar,
// releases the car, pauses all sound, shows the fail panel, clears
// whengameover and stops time. "Over" is started only while none runs (every
// run is alike and the first to finish ends the others).
//
// The designer provides the bar, `Vehcanvas`, `Failpanel`, `minimap`,
// `cardestroy`, `CAr` (with a Rigidbody), `cameras` (each with a
// GrayscaleEffect) and `playerhealth`. The bar is not refilled at start.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class PlayerHealth1 : public Script {
    TRI_TYPE(PlayerHealth1)
public:
    static constexpr double kOverSeconds = 4.0;

    // Designer-set.
    Ref<Image> PlayrHealth;
    Ref<GameObject> Vehcanvas;
    Ref<GameObject> Failpanel;
    Ref<GameObject> minimap;
    Ref<GameObject> cardestroy;
    Ref<GameObject> CAr;
    List<Ref<GameObject>> cameras;
    float playerhealth = 0;

    static void describe(Describe<PlayerHealth1>& d) {
        d.field("PlayrHealth", &PlayerHealth1::PlayrHealth);
        d.field("Vehcanvas", &PlayerHealth1::Vehcanvas);
        d.field("Failpanel", &PlayerHealth1::Failpanel);
        d.field("minimap", &PlayerHealth1::minimap);
        d.field("cardestroy", &PlayerHealth1::cardestroy);
        d.field("CAr", &PlayerHealth1::CAr);
        d.field("cameras", &PlayerHealth1::cameras);
        d.field("playerhealth", &PlayerHealth1::playerhealth);
        d.sequence("Over", &PlayerHealth1::Over);
    }

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    Sequence Over();
};

}  // namespace tri::game
