// Props and effects: the waypoint mover, the standing blast and the timed
// removal, on the real engine and physics.
#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/ParticleSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"
#include "tests/world/WorldFixture.h"
#include "world/Destroyy.h"
#include "world/MoveOn.h"
#include "world/ParticlDetec.h"

using namespace tri;
using namespace tri::game;
using tri::test::World;

namespace {

MoveOn& makeMover(World& w, const glm::vec3& at, const std::vector<glm::vec3>& waypoints, float speed) {
    // The waypoints are visited in the order of the list. An empty list gives a path without
    // waypoints, which one of the tests below relies on.
    GameObject& path = w.engine.createObject("Path");
    auto& tr = path.addComponent<Tr>();
    for (const glm::vec3& p : waypoints) {
        GameObject& n = w.engine.createObject("W", &path);
        n.transform().setPosition(p);
        tr.path_objs.push_back(&n);
    }
    GameObject& prop = w.engine.createObject("Prop");
    prop.transform().setPosition(at);
    auto& mover = prop.addComponent<MoveOn>();
    mover.pathtofollow = &tr;
    mover.speed = speed;
    return mover;
}

glm::vec3 positionOf(const Component& c) { return c.gameObject().transform().position(); }

}  // namespace

TEST(MoveOn, ReachesEachWaypointWithinOneMetreAndGoesRound) {
    World w;
    MoveOn& m = makeMover(w, {0, 0, -3}, {{0, 0, 0}, {4, 0, 0}}, 2);
    EXPECT_EQ(m.reachdistance, 1.0f);
    EXPECT_EQ(m.rotationspeed, 5.0f);
    // From 3 m away, 1 s at 2 m/s leaves 1 m, right at the reach distance. The tolerance is a
    // little more than one frame's travel of 0.033 m.
    w.run(1);
    EXPECT_NEAR(glm::length(positionOf(m)), 1.0f, 0.05f);
    // The first frame that starts within 1 m switches to waypoint 1.
    int frames = 0;
    while (m.currentwaypointid == 0 && frames < 60) {
        // The distance is taken before the frame runs, because the switch depends on where the
        // mover stands when the frame starts.
        const float before = glm::length(positionOf(m));
        w.frames(1);
        ++frames;
        if (m.currentwaypointid == 1) EXPECT_LE(before, 1.0f);
        else EXPECT_GT(before, 1.0f);
    }
    EXPECT_EQ(m.currentwaypointid, 1);
    // After the last waypoint it heads for the first.
    for (int i = 0; i < 60 * 5 && m.currentwaypointid == 1; ++i) w.frames(1);
    EXPECT_EQ(m.currentwaypointid, 0);
    // The frame that switches may still move the mover, so one frame's travel, 2/60 m, is added to
    // the reach distance.
    EXPECT_LE(glm::distance(positionOf(m), glm::vec3(4, 0, 0)), 1.0f + 2.0f / 60);
}

TEST(MoveOn, NeverOvershootsAndKeepsItsRotationStandingOnTheWaypoint) {
    struct Case {
        float distance, speed;
    };
    // A frame's step is 1.67 m for 0.5 m to go, exactly 1 m for 2 m to go, and 0.017 m for 0.01 m
    // to go. The first and last would pass the waypoint if the step were not cut to the distance
    // left.
    const Case cases[] = {{0.5f, 100}, {2.0f, 60}, {0.01f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " m at " << c.speed);
        World w;
        MoveOn& m = makeMover(w, {0, 0, c.distance}, {{0, 0, 0}, {0, 0, 50}}, c.speed);
        // No distance is below 0, so the waypoint never counts as reached and the mover has to
        // deal with standing right on it.
        m.reachdistance = -1;  // stay on waypoint 0
        m.transform().setEulerAngles({0, 90, 0});
        for (int i = 0; i < 10; ++i) {
            w.frames(1);
            EXPECT_GE(positionOf(m).z, 0.0f) << "past the waypoint";
        }
        EXPECT_EQ(positionOf(m), glm::vec3(0, 0, 0));
        // On the waypoint the direction to it has no length. Normalising it would give NaN, so the
        // rotation must stay exactly as it was.
        const glm::quat r = m.transform().rotation();
        w.frames(3);
        EXPECT_EQ(m.transform().rotation(), r);
        EXPECT_FALSE(std::isnan(r.w));
    }
}

TEST(MoveOn, WithAnEmptyPathOrAnIndexBeyondItStandsStill) {
    struct Case {
        std::vector<glm::vec3> waypoints;
        int index;
    };
    // The cases are an empty path, an index one past the end, one far past it and a negative one.
    const Case cases[] = {{{}, 0}, {{{0, 0, 5}}, 1}, {{{0, 0, 5}}, 7}, {{{0, 0, 5}}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.waypoints.size() << " waypoints, index " << c.index);
        World w;
        MoveOn& m = makeMover(w, {1, 0, 0}, c.waypoints, 2);
        m.currentwaypointid = c.index;
        // At 2 m/s these 30 frames would carry a moving prop 1 m, so standing still is a real
        // result.
        w.frames(30);
        EXPECT_EQ(positionOf(m), glm::vec3(1, 0, 0));
    }
}

TEST(MoveOn, EachParticleHitHopsShovesAndLeavesAHiddenCubeForHalfASecond) {
    World w;
    // With speed 0 and the waypoint at its own position the mover adds no motion, and with gravity
    // off too, what moves the body comes from the particle hit.
    MoveOn& m = makeMover(w, {0, 0, 0}, {{0, 0, 0}}, 0);
    auto& body = m.gameObject().addComponent<Rigidbody>();
    body.setUseGravity(false);
    m.gameObject().addComponent<BoxCollider>();
    GameObject& fx = w.engine.createObject("Spray");
    fx.transform().setPosition({0, 0, -2});
    auto& spray = fx.addComponent<ParticleSystem>();  // a cone along +z, 5 m long
    w.frames(2);  // the first physics step, one particle hit
    // Stopping the spray before the next physics step keeps it to one hit, and so to one cube.
    spray.stop();
    const auto cubes = [&] {
        int n = 0;
        w.engine.forEachObject([&](GameObject& o) { n += o.name() == "Cube"; });
        return n;
    };
    EXPECT_EQ(cubes(), 1);
    const GameObject& cube = *w.engine.find("Cube");
    // One hit lifts the object by the hop speed times one physics step of 0.02 s.
    EXPECT_NEAR(positionOf(m).y, MoveOn::kHopSpeed * 0.02f, 1e-3f);
    EXPECT_NEAR(cube.transform().position().y, positionOf(m).y - 0.3f, 1e-3f);
    // The cube is unseen but solid: its renderer is off while its collider stays on and is no
    // trigger.
    EXPECT_FALSE(cube.getComponent<MeshRenderer>()->enabled());
    EXPECT_TRUE(cube.getComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(cube.getComponent<BoxCollider>()->isTrigger());
    // The shove is a force, so it turns into velocity in the physics step after the hit, which
    // these two frames include.
    w.frames(2);
    EXPECT_NEAR(body.velocity().z, MoveOn::kShove * 0.02f, 0.01f);  // one step of force, 1 kg
    // The two frames above have already used some of the cube's half second, so another 0.5 s
    // takes it past its end.
    w.run(0.5);
    EXPECT_EQ(cubes(), 0);
}

TEST(ParticlDetec, PushesBodiesWithinItsRadiusOnly) {
    struct Case {
        float gap;  // from the blast to the near face of a 1 m box
        bool pushed;
    };
    const Case cases[] = {{4, true}, {6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        World w;
        GameObject& blast = w.engine.createObject("Blast");
        auto& det = blast.addComponent<ParticlDetec>();
        EXPECT_EQ(det.radius, 5.0f);
        EXPECT_EQ(det.power, 10.0f);
        GameObject& crate = w.engine.createObject("Crate");
        // The box is 1 m wide, so its centre goes half a metre beyond the gap. A gap of 4 puts the
        // near face inside the radius of 5, and a gap of 6 puts the whole box outside.
        crate.transform().setPosition({c.gap + 0.5f, 0, 0});
        crate.addComponent<BoxCollider>();
        auto& body = crate.addComponent<Rigidbody>();
        // Without gravity a box out of reach keeps a velocity of exactly 0.
        body.setUseGravity(false);
        w.frames(3);
        if (c.pushed)
            EXPECT_GT(body.velocity().x, 0.0f);
        else
            EXPECT_EQ(body.velocity(), glm::vec3(0));
    }
}

TEST(Destroyy, GoesAtItsTimeOrShortlyAfterItsFirstCollision) {
    struct Case {
        double collideAt, goneAt;
    };
    // A collision at 1.0 s brings the removal forward to 1.3 s. One at 4.9 s would mean 5.2 s, so
    // the timer of 5 s comes first. A negative time stands for no collision.
    const Case cases[] = {{1.0, 1.3}, {4.9, 5.0}, {-1, 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collideAt);
        World w;
        GameObject& wall = w.engine.createObject("Wall");
        // The wall is 1 m thick, so its near face is at z = 0.6, a short way from the rock, which
        // starts at the origin.
        wall.transform().setPosition({0, 0, 1.1f});
        wall.addComponent<BoxCollider>().setSize({4, 4, 1});
        GameObject& rock = w.engine.createObject("Rock");
        rock.addComponent<SphereCollider>();
        auto& body = rock.addComponent<Rigidbody>();
        body.setUseGravity(false);
        rock.addComponent<Destroyy>().timer = 5;
        const auto time = [&] { return w.engine.time().time; };
        while (c.collideAt > 0 && time() < c.collideAt - 0.03) w.frames(1);
        if (c.collideAt > 0) body.setVelocity({0, 0, 5});  // touches the wall within a step
        while (time() < c.goneAt - 0.06) w.frames(1);
        // The rock must still be there shortly before its time and be gone shortly after, so a
        // removal that comes too early fails as well as one that comes too late.
        EXPECT_NE(w.engine.findPath("Rock"), nullptr) << "at " << time();
        while (time() < c.goneAt + 0.03) w.frames(1);
        EXPECT_EQ(w.engine.findPath("Rock"), nullptr) << "at " << time();
    }
}
