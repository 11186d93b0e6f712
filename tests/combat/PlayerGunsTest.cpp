// The player's guns: the two shell streams and the game-over flag, the charge
// bar gun, the intro's self-firing gun, the laser, missiles and exploding shells.
#include "combat/Laser.h"
#include "combat/MisselScript.h"
#include "combat/Shoot.h"
#include "combat/ShooterScript.h"
#include "combat/TankShooting.h"
#include "core/Form.h"
#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "tests/combat/CombatFixture.h"

using namespace tri;
using namespace tri::game;

namespace tri::test {
namespace {

// Drives each player weapon through a small scene built from JSON and checks what it leaves there:
// shells under a holder, lit objects, bar fill and flags. Each fixture describes its scene, loads
// it and runs one frame so the components have started, and only then do the tests press buttons
// by calling the component's methods. Time moves only through frames and seconds, 0.02 s a frame
// unless a test passes its own step, so due times can be bracketed closely. Game-over and shooting
// mode are shared state, set after the load.
class GunScene : public CombatScene {
protected:
    // The gun refers to the other objects by name or path, so renaming one here means changing its
    // reference too. The Indicator starts inactive, so a lit one must come from a running stream.
    // The Muzzle is a separate child so that a test can turn it without turning the gun.
    void loadTank() {
        load(json::array({
                 emptyObject("BulletsPrefabs"),
                 emptyObject("Indicator", false),
                 {{"name", "Robot"}, {"components", json::array({clipPlayer({"shoteer", "shootidle"})})}},
                 {{"name", "Gun"},
                  {"components", json::array({{{"type", "TankShooting"},
                                               {"CharacterAnim", "Robot"},
                                               {"m_Shell", "Shell"},
                                               {"m_FireTransform", "Gun/Muzzle"},
                                               {"canvassound", "Indicator"}}})},
                  {"children", json::array({emptyObject("Muzzle", true, {0, 1, 0})})}},
             }),
             json::array({shellTemplate("Shell", "Fire")}));
        frames(1);
    }
    // Looks the gun up on each call, so a test that reloads the scene in a loop gets the gun of
    // the current scene.
    TankShooting& tank() { return component<TankShooting>("Gun"); }
    int shells() { return childCount("BulletsPrefabs"); }
};

TEST_F(GunScene, FireAfterGameOverStartsNothing) {
    loadTank();
    state::TankShooting::whengameover = true;
    tank().Fire();
    tank().Fire2();
    EXPECT_FALSE(tank().isInvoking(&TankShooting::Firing));
    EXPECT_FALSE(tank().isInvoking(&TankShooting::Firing2));
    seconds(1);
    EXPECT_EQ(shells(), 0);
    EXPECT_FALSE(active("Indicator"));
}

TEST_F(GunScene, AStreamRunningAtGameOverFiresNothingMoreAndHoldsTheIndicatorOff) {
    loadTank();
    tank().Fire();
    // Shells are due every 0.1 s, so stopping halfway between two due times gives exactly five
    // (0.1 to 0.5 s) with no doubt about the last one.
    seconds(0.55);
    const int fired = shells();
    EXPECT_EQ(fired, 5);
    state::TankShooting::whengameover = true;
    seconds(1);
    EXPECT_EQ(shells(), fired);
    // The repeating call stays scheduled after game over. It is the flag, tested on each call,
    // that holds back the shell, so an active schedule does not mean the gun is firing.
    EXPECT_TRUE(tank().isInvoking(&TankShooting::Firing));
    EXPECT_FALSE(active("Indicator"));
}

TEST_F(GunScene, BothStreamsFireTwentyShellsASecondAtAnyFrameRateAndOneReleaseStopsBoth) {
    // The last two steps are longer than the 0.1 s shell interval, so one frame must fire several
    // shells to keep the rate. The count then depends on where the last frame ends: six frames of
    // 0.3 s reach 1.8 s and give 2 x 18 = 36 shells, seven reach 2.1 s and give 42, both within
    // the tolerance of 6.
    const double frameTimes[] = {1.0 / 60, 0.02, 1.0 / 7, 0.3};
    for (double dt : frameTimes) {
        SCOPED_TRACE(dt);
        loadTank();
        tank().Fire();
        tank().Fire2();
        engine.runSeconds(2.05, dt);
        // Shells are due at 0.1, 0.2, ... 2.0 s of game time on each stream.
        EXPECT_NEAR(shells(), 40, dt > 0.1 ? 6 : 0);
        const int atRelease = shells();
        tank().Fireee();
        EXPECT_FALSE(active("Indicator"));
        engine.runSeconds(1, dt);
        EXPECT_EQ(shells(), atRelease);
        EXPECT_FALSE(tank().isInvoking(&TankShooting::Firing));
        EXPECT_FALSE(tank().isInvoking(&TankShooting::FlashLabel2));
    }
}

TEST_F(GunScene, ShellsLeaveTheMuzzleAtTheLaunchSpeedAlongItsForwardAxis) {
    loadTank();
    object("Gun/Muzzle").transform().setEulerAngles({0, 90, 0});  // forward is +x
    tank().Fire();
    // Just past the first due time of 0.1 s and well before the second at 0.2 s, so exactly one
    // shell exists to measure.
    seconds(0.11);
    ASSERT_EQ(shells(), 1);
    const Rigidbody& shell = object("BulletsPrefabs").children()[0]->require<Rigidbody>();
    EXPECT_NEAR(shell.velocity().x, 15, 1e-3f);
    EXPECT_NEAR(shell.velocity().z, 0, 1e-3f);
    EXPECT_EQ(tank().m_CurrentLaunchForce, 15);
}

TEST_F(GunScene, TheSecondButtonAndTheReleasePlayTheRobotsClipsOnlyInShootingMode) {
    struct Case {
        Form form;
        bool shooting;
        bool clips;
    };
    // Clips need both the Robot form and shooting mode; dropping either one silences them. Shells
    // depend on neither, which is why every case still expects two.
    const Case cases[] = {{Form::Robot, true, true}, {Form::Robot, false, false}, {Form::Cat, true, false},
                          {Form::Car, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(formIndex(c.form));
        loadTank();
        selectForm(c.form);
        state::Genral::shoterbool = c.shooting;
        tank().Fire2();
        EXPECT_EQ(component<Animation>("Robot").isPlaying("shoteer"), c.clips);
        seconds(0.25);
        EXPECT_EQ(shells(), 2);
        tank().Fireee();
        EXPECT_EQ(component<Animation>("Robot").isPlaying("shootidle"), c.clips);
    }
}

TEST_F(GunScene, TheIndicatorBlinksEveryTenthOfASecondWhileAStreamRuns) {
    loadTank();
    tank().Fire();
    std::vector<bool> seen;
    for (int i = 0; i < 4; ++i) {
        // Each sample is one blink period after the last, so a steady blinker must read on, off,
        // on, off. A stuck light or a doubled toggle would break the alternation.
        seconds(0.1);
        seen.push_back(active("Indicator"));
    }
    // The outer parentheses stop the preprocessor from splitting the braced list at its commas
    // into extra macro arguments.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

// ---- the charge-bar gun -----------------------------------------------------------

class ChargeGun : public CombatScene {
protected:
    // Also called directly by a test to get a fresh scene, with an empty holder, for each of its
    // cases.
    void SetUp() override {
        load(json::array({emptyObject("BulletsPrefabs"), bar("Charge"),
                          {{"name", "Gun"},
                           {"components", json::array({{{"type", "Shoot"},
                                                        {"filling", "Charge"},
                                                        {"m_Shell", "Shell"},
                                                        {"m_FireTransform", "Gun"}}})}}}),
             json::array({shellTemplate("Shell", "Fire")}));
        frames(1);
    }
};

TEST_F(ChargeGun, RefusesBelowNineTenthsAndFiresFromThemDrainingAtOnce) {
    struct Case {
        float fill;
        int shells;        // after the first press
        int afterRepress;  // after a second press in the next frame
    };
    // The threshold is inclusive and each frame of draining takes 0.01. From 0.9 the first press
    // fires and the bar falls to 0.89, so the second is refused; from 1.0 it falls to 0.99 and the
    // second fires too. From 0.899 nothing fires and the bar gains 0.0005, which at 0.8995 is
    // still too little.
    for (const Case& c : {Case{0.899f, 0, 0}, Case{0.9f, 1, 1}, Case{1.0f, 1, 2}}) {
        SCOPED_TRACE(c.fill);
        SetUp();
        setFill("Charge", c.fill);
        component<Shoot>("Gun").Firing();
        EXPECT_EQ(childCount("BulletsPrefabs"), c.shells);
        EXPECT_EQ(component<Shoot>("Gun").droping, c.shells > 0);
        frames(1);
        EXPECT_NEAR(fill("Charge"), c.shells ? c.fill - 0.01f : c.fill + 0.0005f, 1e-5f);
        component<Shoot>("Gun").Firing();  // refused once the drain took the bar below 0.9
        EXPECT_EQ(childCount("BulletsPrefabs"), c.afterRepress);
    }
}

TEST_F(ChargeGun, TheDrainEndsAtOneHundredthAndTheBarRefillsSlowly) {
    component<Shoot>("Gun").Firing();
    // A full bar losing 0.01 a frame stands near 0.02 after 98 frames and reaches 0.01 at about
    // the 99th. The check after 100 leaves a frame for rounding in the repeated subtraction.
    frames(98);
    EXPECT_TRUE(component<Shoot>("Gun").droping);
    frames(2);
    EXPECT_FALSE(component<Shoot>("Gun").droping);
    const float low = fill("Charge");
    // The limit is the floor of 0.01 plus one refill step of 0.0005, because the bar may already
    // have begun to refill in the last frame.
    EXPECT_LE(low, 0.0105f);
    frames(100);
    EXPECT_NEAR(fill("Charge"), low + 100 * 0.0005f, 1e-4f);
    EXPECT_EQ(component<Image>("Charge").color(), colors::white);
}

// ---- the intro's self-firing gun -----------------------------------------------

TEST_F(CombatScene, TheIntroShooterFiresARealBulletEveryFifthOfASecondWithItsFlashOnInThatFrame) {
    load(json::array({emptyObject("Emitter", true, {0, 1, 0}), emptyObject("Flash", false),
                      {{"name", "Shooter"},
                       {"components", json::array({{{"type", "ShooterScript"},
                                                    {"Bullet_Emitter", "Emitter"},
                                                    {"Bullet", "Round"},
                                                    {"CAnvass", "Flash"},
                                                    {"Bullet_Forward_Force", 50}}})}}}),
         json::array({shellTemplate("Round", "Fire")}));
    // Counts by tag over the whole scene, since this scene has no holder whose children could be
    // counted.
    auto rounds = [&] { return static_cast<int>(engine.findWithTag("Fire").size()); };
    frames(1);
    // The first shot comes about 2 s after the start and the rest 0.2 s apart. Stopping at 1.95 s
    // shows the delay, and the one-second window that follows holds the five shots from 2.0 to 2.8
    // s.
    seconds(1.95);
    EXPECT_EQ(rounds(), 0);
    int shotFrames = 0;
    for (int i = 0; i < 50; ++i) {  // 1 s
        // Comparing counts finds a shot only while no bullet disappears in the same frame. That
        // holds here because bullets live 2 s and the window lasts 1 s.
        const int before = rounds();
        frames(1);
        if (rounds() > before) {
            ++shotFrames;
            EXPECT_TRUE(active("Flash"));
        }
    }
    EXPECT_EQ(shotFrames, 5);
    frames(1);
    // Pushed once along the shooter's forward axis (+z): 50 N for one step on 1 kg.
    GameObject* round = engine.findWithTag("Fire").back();
    // This comes to 1 m/s. A force applied again in later steps would give a higher speed.
    EXPECT_NEAR(round->require<Rigidbody>().velocity().z, 50 * 0.02f, 1e-3f);
    // Each bullet lives 2 s: about ten at a time.
    seconds(3);
    EXPECT_NEAR(rounds(), 10, 1);
    component<ShooterScript>("Shooter").cancelInvoke();
    // Longer than the 2 s a bullet lives, so even one fired just before the cancel is gone.
    seconds(2.1);
    EXPECT_EQ(rounds(), 0);
    EXPECT_FALSE(active("Flash"));
}

// ---- laser ------------------------------------------------------------------------

class LaserScene : public CombatScene {
protected:
    void SetUp() override {
        load(json::array({bar("Charge"),
                          {{"name", "Laser"},
                           {"components", json::array({{{"type", "LineRenderer"}},
                                                       {{"type", "Laser"}, {"filling", "Charge"}}})},
                           {"children", json::array({emptyObject("Beam", false)})}}}));
        frames(1, 1.0 / 60);
    }
    Laser& laser() { return component<Laser>("Laser"); }
    bool lineOn() { return component<LineRenderer>("Laser").enabled(); }
};

TEST_F(LaserScene, APressFromHalfABarDrainsItWithoutAShot) {
    setFill("Charge", 0.5f);
    laser().StartShootgun();
    int lineFrames = 0;
    for (int i = 0; i < 60; ++i) {
        frames(1, 1.0 / 60);
        // Adds one for a frame in which either the line or the beam object shows, so a zero total
        // proves that neither flickered on between presses and checks.
        lineFrames += lineOn() || active("Laser/Beam");
    }
    EXPECT_EQ(lineFrames, 0);
    EXPECT_LE(fill("Charge"), 0.0105f + 0.0005f);
    EXPECT_FALSE(laser().droping);
    EXPECT_FALSE(laser().ishooting);
}

TEST_F(LaserScene, AShotShowsTheBeamAndItsLineGoesOffOnceThreeHundredthsOfASecondHavePassed) {
    frames(12, 1.0 / 60);  // 0.2 s since the laser started: more than the time between shots
    laser().StartShootgun();
    frames(1, 1.0 / 60);  // full bar, timer long past: fires at once
    EXPECT_TRUE(lineOn());
    EXPECT_TRUE(active("Laser/Beam"));
    EXPECT_EQ(component<LineRenderer>("Laser").getPosition(1), glm::vec3(0, 0, 100));
    // The line lasts 0.03 s, which falls between the first frame after the shot (0.0167 s) and the
    // second (0.0333 s). The beam object is not on that timer and stays lit until StopShootgun.
    frames(1, 1.0 / 60);  // 0.0167 s since the shot
    EXPECT_TRUE(lineOn());
    frames(1, 1.0 / 60);  // 0.033 s
    EXPECT_FALSE(lineOn());
    EXPECT_TRUE(active("Laser/Beam"));
    laser().StopShootgun();
    EXPECT_FALSE(active("Laser/Beam"));
    const float stopped = fill("Charge");
    // One frame is enough to show that stopping ends the drain as well: the bar already gains a
    // refill step.
    frames(1, 1.0 / 60);
    EXPECT_NEAR(fill("Charge"), stopped + 0.0005f, 1e-5f);
}

// ---- missiles and exploding shells ------------------------------------------------

class MissileScene : public CombatScene {
protected:
    // The missile flies along +z from the origin towards a box whose near face is at 5 - 0.5 =
    // 4.5. Its own half length is 0.5, so they touch when its centre is near 4.0, after about 0.4
    // s at speed 10. Only the target's tag differs between the tests.
    void loadMissile(const std::string& targetTag) {
        load(json::array({
            {{"name", "Missile"},
             {"components", json::array({{{"type", "BoxCollider"}, {"size", {0.2, 0.2, 1}}},
                                         {{"type", "MeshRenderer"}},
                                         {{"type", "MisselScript"},
                                          {"speed", 10},
                                          {"explosion", "Missile/Boom"},
                                          {"missleparticle", "Missile/Trail"}}})},
             {"children", json::array({emptyObject("Boom", false), emptyObject("Trail")})}},
            {{"name", "Target"},
             {"tag", targetTag},
             {"position", {0, 0, 5}},
             {"components", json::array({{{"type", "BoxCollider"}, {"size", {4, 4, 1}}}})}},
        }));
        frames(1);
    }
};

TEST_F(MissileScene, OnAnEnemyBodyItStopsWithoutExploding) {
    loadMissile("enemy");
    seconds(1);
    const float z = object("Missile").transform().position().z;
    EXPECT_TRUE(component<MisselScript>("Missile").stop);
    EXPECT_LT(z, 4.6f);
    EXPECT_FALSE(active("Missile/Trail"));
    EXPECT_FALSE(active("Missile/Boom"));
    // Well past the 3.3 s after which an exploded missile is removed, so this shows that no
    // removal was scheduled and that the missile stays where it stopped.
    seconds(5);
    EXPECT_TRUE(exists("Missile"));
    EXPECT_TRUE(component<MeshRenderer>("Missile").enabled());
    EXPECT_EQ(object("Missile").transform().position().z, z);
}

TEST_F(MissileScene, OnAWallItExplodesAndIsGoneThreePointThreeSecondsLater) {
    loadMissile("Untagged");
    // Stops on the very frame of the hit, so the waits below are measured from it: present at 3.25
    // s, gone by 3.35 s. The limit of 100 frames keeps a missile that never hits from hanging the
    // test.
    for (int i = 0; i < 100 && !component<MisselScript>("Missile").stop; ++i) frames(1);
    EXPECT_TRUE(active("Missile/Boom"));
    EXPECT_FALSE(component<MeshRenderer>("Missile").enabled());
    seconds(3.25);
    EXPECT_TRUE(exists("Missile"));
    seconds(0.1);
    EXPECT_FALSE(exists("Missile"));
}

class ShellScene : public CombatScene {
protected:
    // The mask names the layers the blast may push. Crate and Barrel share one layer, but only the
    // Crate has the tag that makes a touch destroy it; the Barrel stands 2 units aside to feel the
    // push alone. Neither has gravity, so any speed the Barrel gains comes from the blast.
    void loadShell(json mask) {
        load(json::array({
                 {{"name", "Effect"}, {"components", json::array({{{"type", "ParticleSystem"}, {"duration", 1.5}}})}},
                 {{"name", "Sound"}, {"components", json::array({{{"type", "AudioSource"}, {"playOnAwake", false}}})}},
                 {{"name", "Crate"},
                  {"tag", "Cool"},
                  {"layer", "Shootable"},
                  {"position", {0, 0, 5}},
                  {"components", json::array({{{"type", "BoxCollider"}}, {{"type", "Rigidbody"}, {"useGravity", false}}})}},
                 {{"name", "Barrel"},
                  {"layer", "Shootable"},
                  {"position", {2, 0, 5}},
                  {"components", json::array({{{"type", "BoxCollider"}}, {{"type", "Rigidbody"}, {"useGravity", false}}})}},
             }),
             json::array({{{"name", "Shell"},
                           {"tag", "Fire"},
                           {"components", json::array({{{"type", "SphereCollider"}, {"radius", 0.1}, {"isTrigger", true}},
                                                       {{"type", "Rigidbody"}, {"useGravity", false}},
                                                       {{"type", "ShellExplosion"},
                                                        {"m_TankMask", mask},
                                                        {"m_ExplosionParticles", "Effect"},
                                                        {"m_ShootingAudio", "Sound"}}})}}}));
        frames(1);
        shell = &engine.spawn(engine.sceneContext().resolveTemplate("Shell"), {0, 0, 0}, glm::quat(1, 0, 0, 0));
        shell->require<Rigidbody>().setVelocity({0, 0, 60});  // 1.2 m a step: faster than the crate is thick
        // Confirms that the spawned shell goes by this name; otherwise the later checks that it no
        // longer exists would pass without proving anything.
        EXPECT_TRUE(exists("Shell"));
    }
    GameObject* shell = nullptr;
};

TEST_F(ShellScene, AShellTouchingACoolObjectDestroysItAndItselfInOneStepAndPushesWhatIsNear) {
    loadShell(json::array({"Shootable"}));
    int stepsTaken = 0;
    // The shell covers 3.6 units in three steps and 4.8 in four, so it meets the Crate's near face
    // at 4.5 around the fourth. Leaving the loop on that frame lets the next check prove that the
    // shell went in the same step.
    while (exists("Crate") && stepsTaken < 20) {
        frames(1);
        ++stepsTaken;
    }
    EXPECT_LT(stepsTaken, 20);
    EXPECT_FALSE(exists("Shell"));
    EXPECT_TRUE(component<AudioSource>("Sound").isPlaying());
    frames(1);  // the blast's force acts over the next step
    EXPECT_GT(component<Rigidbody>("Barrel").velocity().x, 0);  // pushed away from the blast
    // With the frame above, this is 1.42 s after the hit, short of the effect's 1.5 s duration;
    // the next wait brings it to 1.62 s. The effect therefore outlives the shell that set it off.
    seconds(1.4);
    EXPECT_TRUE(exists("Effect"));
    seconds(0.2);
    EXPECT_FALSE(exists("Effect"));
}

TEST_F(ShellScene, AShellWithAnEmptyMaskPushesNothingAndStillGoes) {
    loadShell(json::array());
    seconds(0.5);
    EXPECT_FALSE(exists("Shell"));
    EXPECT_FALSE(exists("Crate"));
    // Exact equality is fair because nothing else in the scene acts on the Barrel. The mask limits
    // only the push; destroying the Crate and the shell does not depend on it.
    EXPECT_EQ(component<Rigidbody>("Barrel").velocity(), glm::vec3(0));
}

}  // namespace
}  // namespace tri::test
