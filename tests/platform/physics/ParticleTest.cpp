// Particle hits: while the effect plays, what its spray touches hears it, once
// per physics step.
#include "PhysicsFixture.h"

namespace tri::test {
namespace {

class ParticleTest : public PhysicsTest {
protected:
    GameObject* hero = nullptr;
    GameObject* effect = nullptr;
    ParticleSystem* ps = nullptr;
    Listener* emitterListener = nullptr;
    void SetUp() override {
        hero = &object("Hero", {0, 0, 0});
        box(*hero, {1, 2, 1});
        // The hero stands at the origin, so this height is the same whether read as local or
        // world. It puts the emitter inside the hero's own box, which spans y -1 to 1, so the hero
        // would be the first thing hit if the spray did not leave it out.
        effect = &object("Roar", {0, 0.5f, 0}, hero);  // the effect rides on the hero
        ps = &effect->addComponent<ParticleSystem>();
        ps->setLength(6);
        ps->setAngle(20);
        ps->setDuration(0.5f);
        ps->setLoop(false);
        emitterListener = &listen(*effect);
    }
};

TEST_F(ParticleTest, HitsWhatTheConeTouchesEveryStepUntilTheDurationEnds) {
    // The near face is at z = 3.5, within the length of 6 set in SetUp. Being a trigger does not
    // hide it from the spray.
    Listener& ahead = listen(staticBox("Walker", {0, 0.5f, 4}, {1, 2, 1}, true));
    Listener& behind = listen(staticBox("Behind", {0, 0.5f, -4}, {1, 2, 1}));
    Listener& aside = listen(staticBox("Aside", {5, 0.5f, 1}, {1, 2, 1}));
    Listener& self = listen(*hero);
    steps(40);  // 0.8 s: the 0.5 s run ends on its own
    EXPECT_EQ(ahead.particles, 25);  // 0.5 s of 0.02 s steps
    EXPECT_EQ(ahead.log.front(), "particle:Roar");
    // The emitter hears one hit per collider touched per step; with one target in the cone its
    // count equals the target's.
    EXPECT_EQ(emitterListener->particles, 25);
    EXPECT_EQ(emitterListener->log.front(), "particle:Walker");
    EXPECT_EQ(behind.particles + aside.particles + self.particles, 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleTest, StopsOnDeactivationAndPlaysAgainOnActivation) {
    Listener& ahead = listen(staticBox("Walker", {0, 0.5f, 3}, {1, 2, 1}));
    // All the steps below come to 14 × 0.02 = 0.28 s, less than the 0.5 s duration, so only
    // setActive and stop() can change the counts.
    ps->setLoop(true);
    steps(5);
    effect->setActive(false);
    steps(5);
    EXPECT_EQ(ahead.particles, 5);
    effect->setActive(true);  // plays on activation
    steps(2);
    EXPECT_EQ(ahead.particles, 7);
    ps->stop();
    steps(2);
    EXPECT_EQ(ahead.particles, 7);
}

TEST_F(ParticleTest, SphereShapeHitsAllAroundWithinItsRadius) {
    ps->setShape("Sphere");
    ps->setRadius(3);
    // Its near face is at z = -2, inside the radius but outside the forward cone. The far box
    // starts at z = 4.5, within the length of 6 yet beyond the radius of 3, so the radius alone
    // decides.
    Listener& behind = listen(staticBox("Behind", {0, 0.5f, -2.5f}, {1, 1, 1}));
    Listener& far = listen(staticBox("Far", {0, 0.5f, 5}, {1, 1, 1}));
    steps(3);
    EXPECT_EQ(behind.particles, 3);
    EXPECT_EQ(far.particles, 0);
}

}  // namespace
}  // namespace tri::test
