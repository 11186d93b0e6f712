// The character controller: collide-and-slide against solid colliders,
// through triggers, and through everything with its collider off.
#include "PhysicsFixture.h"

namespace tri::test {
namespace {

class CharacterTest : public PhysicsTest {
protected:
    GameObject* hero = nullptr;
    CharacterController* cc = nullptr;
    void SetUp() override {
        // A wall whose face is at x = 1, long along z.
        staticBox("Wall", {1.25f, 1, 0}, {0.5f, 4, 40});
        hero = &object("Hero", {0, 0, 0});
        cc = &hero->addComponent<CharacterController>();
        cc->setRadius(0.5f);
        cc->setHeight(2);
        cc->setCenter({0, 1, 0});
        steps(1);
    }
    void moveFor(const glm::vec3& perFrame, int frames) {
        for (int i = 0; i < frames; ++i) {
            cc->move(perFrame);
            steps(1);
        }
    }
};

TEST_F(CharacterTest, IsStoppedByAWall) {
    moveFor({0.3f, 0, 0}, 20);
    const glm::vec3 p = hero->transform().position();
    EXPECT_LE(p.x, 0.5f + 1e-3f);  // radius 0.5 short of the face
    EXPECT_GT(p.x, 0.45f);
    EXPECT_TRUE(cc->collisionFlags() & CharacterController::Sides);
}

TEST_F(CharacterTest, SlidesAlongAWall) {
    moveFor({0.2f, 0, 0.2f}, 20);  // 4 m along +x and +z, into the wall at 45°
    const glm::vec3 p = hero->transform().position();
    EXPECT_LE(p.x, 0.5f + 1e-3f);
    EXPECT_NEAR(p.z, 4, 0.15f);  // keeps its motion along the wall
    EXPECT_NEAR(p.y, 0, 1e-4f);
}

TEST_F(CharacterTest, PassesThroughWithItsColliderOff) {
    cc->setEnabled(false);
    moveFor({0.3f, 0, 0}, 10);
    EXPECT_NEAR(hero->transform().position().x, 3, 1e-4f);
}

TEST_F(CharacterTest, PassesThroughTriggersAndTheySeeIt) {
    Listener& gate = listen(staticBox("Gate", {0, 1, 3}, {4, 2, 0.5f}, true));
    moveFor({0, 0, 0.25f}, 24);  // 6 m along +z
    EXPECT_NEAR(hero->transform().position().z, 6, 1e-3f);
    EXPECT_EQ(gate.log, (std::vector<std::string>{"enter:Hero", "exit:Hero"}));
}

TEST_F(CharacterTest, LandsOnTheGroundWhenMovedDown) {
    staticBox("Ground", {0, -0.5f, 0}, {10, 1, 10});
    hero->transform().setPosition({-2, 1, 0});
    moveFor({0, -0.2f, 0}, 10);
    EXPECT_NEAR(hero->transform().position().y, 0, 0.02f);
    EXPECT_TRUE(cc->isGrounded());
}

// Raising the capsule's centre lifts it over a low obstacle.
TEST_F(CharacterTest, RaisedCentreClearsALowBar) {
    staticBox("Bar", {-2, 0.4f, 2}, {4, 0.8f, 0.5f});
    hero->transform().setPosition({-2, 0, 0});
    cc->setCenter({0, 2, 0});
    moveFor({0, 0, 0.25f}, 16);
    EXPECT_NEAR(hero->transform().position().z, 4, 1e-3f);
    cc->setCenter({0, 1, 0});
    moveFor({0, 0, -0.25f}, 16);
    EXPECT_GT(hero->transform().position().z, 2.25f + 0.5f - 0.02f);  // stopped by the bar again
    EXPECT_LT(hero->transform().position().z, 2.25f + 0.5f + 0.02f);
    EXPECT_NEAR(hero->transform().position().y, 0, 1e-4f);
}

}  // namespace
}  // namespace tri::test
