#pragma once
// The hero's health on foot (robot or big cat). Each "EnemyBullet" entering
// the hero's volume shows the hit spark (0.5 s, "UUut"), is destroyed and takes
// `playerhealth` off the bar. In every frame the bar is exactly 0 the hero is
// dying: joystick, minimap and controls hidden, TankShooting.whengameover set,
// time at 0.3 (slow motion), "death" played (and "idle", "eat", "walk"
// stopped), the cameras grey. 0.7 s of game time after the first such frame
// (about 2.3 s of real time) "Over" refills the bar, pauses all sound, shows
// the fail panel and stops time; whengameover stays set.
//
// "Over" is started only while none runs: every run would wait the same 0.7 s
// and the first to finish refills the bar and ends the others, so one run does
// the game over once at the same moment.
//
// Edge cases: a bar at 0.05 hit for 0.1 ends at exactly 0 and dies at the next
// frame's test. Two bullets in one frame each hit. The first spark run to end
// hides the spark of every later hit too. After "Over" the bar shows full.
//
// The designer provides the bar, `robot` (clip player with "death", "idle",
// "eat", "walk"), `Controls`, `sparkparticle`, `Failpanel`, `minimap`,
// `Joystick`, `cameras` (each with a GrayscaleEffect) and `playerhealth`, and a
// trigger or solid collider on the hero.
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class PlayerHealth : public Script {
    TRI_TYPE(PlayerHealth)
public:
    static constexpr double kSparkSeconds = 0.5;
    static constexpr double kOverSeconds = 0.7;   // game time, at the dying slow motion
    static constexpr float kDyingTimeScale = 0.3f;

    // Designer-set.
    Ref<Image> PlayrHealth;        // the health bar
    Ref<GameObject> robot;         // the model with the death clip
    Ref<GameObject> Controls;
    Ref<GameObject> sparkparticle;
    Ref<GameObject> Failpanel;
    Ref<GameObject> minimap;
    Ref<GameObject> Joystick;
    List<Ref<GameObject>> cameras;  // each with a GrayscaleEffect
    float playerhealth = 0;         // damage per enemy bullet

    static void describe(Describe<PlayerHealth>& d) {
        d.field("PlayrHealth", &PlayerHealth::PlayrHealth);
        d.field("robot", &PlayerHealth::robot);
        d.field("Controls", &PlayerHealth::Controls);
        d.field("sparkparticle", &PlayerHealth::sparkparticle);
        d.field("Failpanel", &PlayerHealth::Failpanel);
        d.field("minimap", &PlayerHealth::minimap);
        d.field("Joystick", &PlayerHealth::Joystick);
        d.field("cameras", &PlayerHealth::cameras);
        d.field("playerhealth", &PlayerHealth::playerhealth);
        d.sequence("UUut", &PlayerHealth::UUut);
        d.sequence("Over", &PlayerHealth::Over);
    }

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    Sequence UUut();
    Sequence Over();
};

// Switches the grey effect of each camera, in list order.
void setGrayscale(List<Ref<GameObject>>& cameras, bool on);

}  // namespace tri::game
