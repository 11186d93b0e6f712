// Vehicles on node paths and pedestrians who pace, fight back and die, on the
// real engine and physics in small scenes built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "combat/NewShoot1.h"
#include "control/LookAtt.h"
#include "core/Form.h"
#include "platform/anim/Animation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ParticleSystem.h"
#include "platform/physics/Rigidbody.h"
#include "tests/world/WorldFixture.h"
#include "world/AgentTraffic.h"
#include "world/People.h"
#include "world/People2.h"

using namespace tri;
using namespace tri::game;
using tri::test::World;

namespace {

// A path whose nodes stand at the given points.
PathTraffic& makePath(World& w, const char* name, const std::vector<glm::vec3>& points) {
    // The nodes are children of the path object, so moving that object moves them all. A node's
    // index in the list is the node number the vehicles use.
    GameObject& root = w.engine.createObject(name);
    auto& path = root.addComponent<PathTraffic>();
    for (size_t i = 0; i < points.size(); ++i) {
        GameObject& n = w.engine.createObject("N" + std::to_string(i), &root);
        n.transform().setPosition(points[i]);
        path.nodes.push_back(&n);
    }
    return path;
}

AgentTraffic& makeVehicle(World& w, const glm::vec3& at, std::vector<PathTraffic*> paths) {
    GameObject& car = w.engine.createObject("Car");
    car.transform().setPosition(at);
    auto& agent = car.addComponent<AgentTraffic>();
    // The list has one path for each form, in the order cat, robot, car. A vehicle may be given
    // fewer on purpose, to test a form without a path.
    for (PathTraffic* p : paths) agent.path.push_back(p);
    return agent;
}

glm::vec3 positionOf(const Component& c) { return c.gameObject().transform().position(); }

}  // namespace

// Node positions are kept between frames: every way a path can change after
// it was read must still show in the next read.
TEST(PathTraffic, ANodeReadsWhereItIsNowAfterAnyChange) {
    struct Case {
        const char* change;
        // This is a plain function pointer, so the lambdas in the table cannot capture anything
        // and get the world and the path as arguments.
        void (*apply)(World&, PathTraffic&);
        glm::vec3 expected;  // node 1, after the change
    };
    const Case cases[] = {
        {"nothing", [](World&, PathTraffic&) {}, {10, 0, 0}},
        {"the node moved", [](World&, PathTraffic& p) { p.nodes[1]->transform().setPosition({3, 0, 4}); }, {3, 0, 4}},
        {"its parent moved",
         [](World&, PathTraffic& p) { p.gameObject().transform().setPosition({0, 5, 0}); }, {10, 5, 0}},
        {"a new, moved parent",
         [](World& w, PathTraffic& p) {
             GameObject& holder = w.engine.createObject("Holder");
             holder.transform().setPosition({0, 0, 7});
             // Passing false keeps the node's local position, so (10, 0, 0) under a holder at (0,
             // 0, 7) ends up at (10, 0, 7).
             p.nodes[1]->setParent(&holder, false);
         },
         {10, 0, 7}},
        {"another object in the list",
         [](World& w, PathTraffic& p) {
             GameObject& other = w.engine.createObject("Other");
             other.transform().setPosition({-1, 2, -3});
             // The old node stays where it was and only the list entry changes, so a position kept
             // by index alone would be out of date.
             p.nodes[1] = &other;
         },
         {-1, 2, -3}},
        {"moved by physics' quiet write-back",
         [](World&, PathTraffic& p) { p.nodes[1]->transform().setPositionQuietly({1, 1, 1}); }, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        World w;
        PathTraffic& p = makePath(w, "Path", {{0, 0, 0}, {10, 0, 0}});
        // This read must come before the change. It makes the path keep a position, and without it
        // there would be nothing stale to catch.
        EXPECT_EQ(p.GetNodePos(1), glm::vec3(10, 0, 0));
        c.apply(w, p);
        const glm::vec3 now = p.GetNodePos(1);
        EXPECT_NEAR(glm::distance(now, c.expected), 0, 1e-5f) << c.change;
    }
}

TEST(PathTraffic, AGoneOrUnsetNodeIsAMissingReferenceAfterItWasRead) {
    World w;
    PathTraffic& p = makePath(w, "Path", {{0, 0, 0}, {10, 0, 0}});
    // Both nodes are read first, so the failures below show that a kept position is not handed out
    // for a node that has gone.
    EXPECT_EQ(p.GetNodePos(0), glm::vec3(0, 0, 0));
    EXPECT_EQ(p.GetNodePos(1), glm::vec3(10, 0, 0));
    w.engine.destroy(*p.nodes[1]);
    // A frame runs after the destroy call so that the node is really gone when it is read.
    w.engine.runFrame(World::kFrame);
    EXPECT_THROW(p.GetNodePos(1), MissingReference);
    // Losing one node leaves the others readable.
    EXPECT_EQ(p.GetNodePos(0), glm::vec3(0, 0, 0));
    p.nodes[0] = nullptr;
    EXPECT_THROW(p.GetNodePos(0), MissingReference);
    // An index past the end of the list raises the same error as a missing node.
    EXPECT_THROW(p.GetNodePos(2), MissingReference);
}

TEST(AgentTraffic, ANodeIsReachedWithinTheSquaredReachDistance) {
    struct Case {
        float distance, reachDistance;
        bool switches;
    };
    const Case cases[] = {
        {1.5f, 1, false},  // 2.25 > 1
        {0.9f, 1, true},   // 0.81 <= 1
        {2.0f, 4, true},   // compared squared: 4 <= 4
        {2.1f, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " m, reachDistance " << c.reachDistance);
        World w;
        // Node 1 lies 50 m off, so at most one switch can happen in the single frame of this test.
        PathTraffic& p = makePath(w, "Path", {{0, 0, 0}, {0, 0, 50}});
        // The same path is given for all three forms, which makes the selected form irrelevant.
        AgentTraffic& car = makeVehicle(w, {0, 0, -c.distance}, {&p, &p, &p});
        car.reachDistance = c.reachDistance;
        w.frames(1);
        EXPECT_EQ(car.currentNodeID, c.switches ? 1 : 0);
        // On the frame it reaches a node it stands still.
        const float moved = positionOf(car).z + c.distance;
        // A car that has not reached the node drives 5 m/s for 1/60 s, about 0.083 m. On the frame
        // of a switch it does not move.
        EXPECT_NEAR(moved, c.switches ? 0.0f : 5.0f / 60.0f, 1e-4f);
    }
}

TEST(AgentTraffic, DrivesTheClosedPathStraightAtEachNodeAndTurnsTowardsIt) {
    World w;
    PathTraffic& p = makePath(w, "Path", {{0, 0, 10}, {10, 0, 10}, {10, 0, 0}});
    AgentTraffic& car = makeVehicle(w, {0, 0, 0}, {&p, &p, &p});
    std::vector<int> visited;
    // The limit of 20 s is well above the 5.6 s the round should take, so it matters only when the
    // car gets stuck.
    for (int i = 0; i < 60 * 20 && visited.size() < 3; ++i) {
        const int before = car.currentNodeID;
        const glm::vec3 at = positionOf(car);
        w.frames(1);
        if (car.currentNodeID != before) {
            // The number recorded is that of the node it heads for next, so reaching nodes 0, 1
            // and 2 reads as 1, 2, 0.
            visited.push_back(car.currentNodeID);
            EXPECT_EQ(positionOf(car), at) << "stands still on the frame it reaches node " << before;
        }
    }
    // Nodes 0, 1 and 2 reached (each about 1 m short: 9 + 10 + 9 m at 5 m/s),
    // then on to node 0 again.
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 0}));
    EXPECT_NEAR(w.engine.time().time, 28.0 / 5, 0.2);
    // Heading back for node 0, diagonally, it soon faces it.
    w.run(1);
    const glm::vec3 fwd = car.transform().forward();
    // From near (10, 0, 1) the way to node 0 at (0, 0, 10) is about (-0.74, 0, 0.67), within 0.05
    // of the exact diagonal.
    EXPECT_NEAR(fwd.x, -std::sqrt(0.5f), 0.05f);
    EXPECT_NEAR(fwd.z, std::sqrt(0.5f), 0.05f);
}

TEST(AgentTraffic, FollowsThePathOfTheSelectedForm) {
    struct Case {
        int nodeBefore;
        int pathNodes;     // of the robot's path
        int nodeAfter;     // the robot path's node it heads for
    };
    const Case cases[] = {
        {5, 8, 5},  // the index is kept across the change
        {5, 3, 0},  // past the new path's end: node 0 of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "node " << c.nodeBefore << " of " << c.pathNodes);
        World w;
        std::vector<glm::vec3> cat, robot;
        // The cat's nodes lie far along +z and the robot's far along +x, so the direction of one
        // step tells which path is followed, and no node is reached during the test.
        for (int i = 0; i < 8; ++i) cat.push_back({0, 0, 100.0f + i});
        for (int i = 0; i < c.pathNodes; ++i) robot.push_back({100.0f + i, 0, 0});
        PathTraffic& catPath = makePath(w, "CatPath", cat);
        PathTraffic& robotPath = makePath(w, "RobotPath", robot);
        AgentTraffic& car = makeVehicle(w, {0, 0, 0}, {&catPath, &robotPath, &catPath});
        // The index is set by hand, as if the car had already passed the first nodes of the cat's
        // path.
        car.currentNodeID = c.nodeBefore;
        w.frames(1);
        EXPECT_GT(positionOf(car).z, 0.0f);
        // The form changes between two frames, and the very next frame must already use the other
        // path.
        selectForm(Form::Robot);
        const glm::vec3 before = positionOf(car);
        w.frames(1);
        EXPECT_EQ(car.currentNodeID, c.nodeAfter);
        const glm::vec3 step = positionOf(car) - before;
        const glm::vec3 toNode = robotPath.GetNodePos(c.nodeAfter) - before;
        // The dot product of two unit vectors is 1 when they point the same way, so this compares
        // directions and ignores the length of the step.
        EXPECT_NEAR(glm::dot(glm::normalize(step), glm::normalize(toNode)), 1, 1e-4f);
        EXPECT_EQ(w.engine.stopCount(), 0);
    }
}

TEST(AgentTraffic, WithoutAPathForTheFormItStandsStill) {
    World w;
    PathTraffic& p = makePath(w, "Path", {{0, 0, 10}});
    PathTraffic& empty = makePath(w, "Empty", {});
    AgentTraffic& shortList = makeVehicle(w, {0, 0, 0}, {&p});
    // The car form takes the third path. The first vehicle's list is too short to have one, and
    // this vehicle's third path has no nodes.
    AgentTraffic& noNodes = makeVehicle(w, {5, 0, 0}, {&p, &p, &empty});
    selectForm(Form::Car);
    w.frames(10);
    EXPECT_EQ(positionOf(shortList), glm::vec3(0, 0, 0));
    EXPECT_EQ(positionOf(noNodes), glm::vec3(5, 0, 0));
    EXPECT_GT(w.engine.stopCount(), 0);  // reported, so the designer finds it
    // Back in the cat's form the first vehicle drives again, so the reported stops have not
    // switched its script off for good.
    selectForm(Form::Cat);
    w.frames(1);
    EXPECT_GT(positionOf(shortList).z, 0.0f);
}

// A path follower with a kinematic body is moved by its transform alone:
// gravity and the body it pushes aside do not take it off its path.
TEST(AgentTraffic, AKinematicBodyFollowsThePathExactly) {
    World w;
    // Both nodes have the height of the car, so a change of y could only come from physics.
    PathTraffic& p = makePath(w, "Path", {{0, 1, 20}, {0, 1, -20}});
    AgentTraffic& car = makeVehicle(w, {0, 1, 0}, {&p, &p, &p});
    auto& body = car.gameObject().addComponent<Rigidbody>();
    body.setKinematic(true);
    car.gameObject().addComponent<BoxCollider>().setSize({2, 1.5f, 4});
    GameObject& crate = w.engine.createObject("Crate");
    // The crate stands in the car's way. The car's box is 4 m long, so its front is at z = 2 and
    // meets the crate early in the drive.
    crate.transform().setPosition({0, 1, 6});
    crate.addComponent<BoxCollider>();
    crate.addComponent<Rigidbody>().setUseGravity(false);
    w.run(2);
    // Two seconds at 5 m/s make 10 m, which shows that the crate did not slow the car down.
    EXPECT_NEAR(positionOf(car).z, 10.0f, 0.1f);
    EXPECT_FLOAT_EQ(positionOf(car).y, 1.0f);
    EXPECT_FLOAT_EQ(positionOf(car).x, 0.0f);
    EXPECT_GT(crate.transform().position().z, 6.5f);  // pushed out of the way
}

TEST(People, PacesBetweenItsStartAndAlmostFiveUnitsOn) {
    World w;
    GameObject& walker = w.engine.createObject("Walker");
    walker.transform().setPosition({2, 0, 0});
    walker.transform().setEulerAngles({0, 90, 0});  // facing +x
    auto& people = walker.addComponent<People>();
    people.speed = 1;
    std::vector<double> turns;
    glm::vec3 facing = walker.transform().forward();
    // Sixteen seconds hold three turns, at about 4.9, 9.7 and 14.5 s; a fourth would come after 19
    // s.
    for (int i = 0; i < 60 * 16; ++i) {
        w.frames(1);
        const glm::vec3 now = walker.transform().forward();
        // A negative dot product means the walker faces the opposite way from the frame before,
        // which counts as one turn.
        if (glm::dot(now, facing) < 0) turns.push_back(w.engine.time().time);
        facing = now;
    }
    // newcal holds the x at which the walker started.
    EXPECT_FLOAT_EQ(people.newcal, 2.0f);
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_NEAR(turns[0], 4.89, 0.03);
    // After three turns it is on its way back to the start, and xyz is true on that leg.
    EXPECT_TRUE(people.xyz);
    EXPECT_NEAR(turns[1] - turns[0], 4.79, 0.03);  // back within 0.1 of the start
    EXPECT_NEAR(turns[2] - turns[1], 4.79, 0.03);
}

namespace {

// These pointers refer to objects owned by the world. They are good as long as the world lives and
// the pedestrian has not been removed, so after its death look it up by path.
struct Pedestrian {
    GameObject* object;
    People2* script;
    LookAtt* lookAt;
    NewShoot1* gun;
    People* walk;
};

// A pedestrian on its own, with the hero it turns to and shoots at once shot
// (20 m away, within its gun's range) and the bullet its gun fires.
Pedestrian makePedestrian(World& w) {
    const json bullet = {{"name", "EnemyShot"},
                         {"tag", "EnemyBullet"},
                         {"components", json::array({{{"type", "SphereCollider"}, {"radius", 0.1}, {"isTrigger", true}},
                                                     {{"type", "Rigidbody"}, {"useGravity", false}}})}};
    // The scene is loaded first because the gun below needs the EnemyShot template from it.
    EXPECT_TRUE(w.engine.loadSceneJson(
        json{{"objects", json::array({{{"name", "EnemyBullet"}}})}, {"templates", json::array({bullet})}}, "street"));
    GameObject& hero = w.engine.createObject("Hero");
    hero.transform().setPosition({0, 1, -20});
    GameObject& o = w.engine.createObject("Pedestrian");
    o.transform().setPosition({0, 1, 0});
    auto& body = o.addComponent<Rigidbody>();
    // Without gravity the pedestrian stays at its height in a scene that has no ground.
    body.setUseGravity(false);
    auto& trigger = o.addComponent<CapsuleCollider>();
    // As a trigger it notices the bullets without being knocked away by them.
    trigger.setTrigger(true);
    auto& clips = o.addComponent<Animation>();
    clips.addClip("shoott", 1);
    clips.addClip("die", 1, ClipWrap::Once);
    auto& walk = o.addComponent<People>();
    // A speed of 0 keeps it on the spot, so each volley finds it at the origin, while the walking
    // script still counts as enabled.
    walk.speed = 0;
    clips.addClip("idle", 1);
    auto& look = o.addComponent<LookAtt>();
    // There is one target for each form. All are the hero, so the selected form plays no part.
    look.target = {&hero, &hero, &hero};
    // Turning to the hero and the gun both start switched off; the tests check that a shot
    // switches them on.
    look.setEnabled(false);
    GameObject& muzzle = w.engine.createObject("Muzzle", &o);
    GameObject& flash = w.engine.createObject("Flash", &muzzle);
    flash.setActive(false);
    auto& gun = o.addComponent<NewShoot1>();
    gun.target = {&hero, &hero, &hero};
    gun.shootPosition = &muzzle;
    gun.ExplotionPostion = &flash;
    gun.prefabBullet = w.engine.sceneContext().resolveTemplate("EnemyShot");
    gun.shootForce = 100;
    gun.setEnabled(false);
    // This script is added last, when the parts it switches on and off are already on the object.
    auto& p = o.addComponent<People2>();
    return {&o, &p, &look, &gun, &walk};
}

// `count` bullets (trigger bodies tagged "Fire") fired together at the
// pedestrian, so they enter its trigger in the same physics step.
std::vector<GameObject*> fire(World& w, int count) {
    std::vector<GameObject*> bullets;
    for (int i = 0; i < count; ++i) {
        GameObject& b = w.engine.createObject("Bullet");
        b.setTag("Fire");
        // A sideways spacing of 0.05 m keeps the bullets apart while even twelve of them span just
        // 0.55 m. From z = -3 at 30 m/s they arrive within 0.1 s.
        b.transform().setPosition({0.05f * i, 1, -3});
        auto& body = b.addComponent<Rigidbody>();
        body.setUseGravity(false);
        body.setVelocity({0, 0, 30});
        // Bullets are triggers as well, so they pass through and can be counted without pushing
        // anything.
        b.addComponent<SphereCollider>().setTrigger(true);
        bullets.push_back(&b);
    }
    return bullets;
}

void shoot(World& w, int count) {
    const std::vector<GameObject*> bullets = fire(w, count);
    // In 0.25 s the bullets fly 7.5 m, from z = -3 to 4.5, right through the pedestrian.
    w.run(0.25);
    // Spent bullets are removed, and a frame is run for it, so that they cannot meddle with the
    // next volley.
    for (GameObject* b : bullets) w.engine.destroy(*b);
    w.frames(1);
}

}  // namespace

TEST(People2, ShotItFightsBackAndTenBulletsKillIt) {
    struct Case {
        std::vector<int> volleys;  // bullets per volley
        bool dies;
    };
    // Nine hits leave it alive and ten kill it. The last two cases jump past ten, from 9 to 11 and
    // from 0 to 12, so a test for exactly ten would miss them.
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, false},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, true},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, true},  // 9 -> 11 between two frames
        {{12}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volleys.size() << " volleys");
        World w;
        Pedestrian p = makePedestrian(w);
        // One frame lets the scripts start, and the check after it shows that an unhurt pedestrian
        // still walks.
        w.frames(1);
        EXPECT_TRUE(p.walk->enabled());
        int fired = 0;
        for (int n : c.volleys) {
            shoot(w, n);
            fired += n;
        }
        // Hits beyond the tenth are counted too, so the counter equals the number of bullets
        // fired.
        EXPECT_EQ(p.script->counter, fired);
        EXPECT_EQ(p.script->abc, c.dies);
        // The first shot ends the walking for good, whether the pedestrian goes on to fight or
        // dies.
        EXPECT_FALSE(p.walk->enabled());
        // A living pedestrian turns to the hero and shoots; death switches both off again.
        EXPECT_EQ(p.lookAt->enabled(), !c.dies);
        EXPECT_EQ(p.gun->enabled(), !c.dies);
        // This can still be read after a death because the last volley takes about 0.3 s and the
        // body stays for 2.7 s.
        EXPECT_EQ(p.object->getComponent<Animation>()->playing(), c.dies ? "die" : "shoott");
        EXPECT_EQ(p.object->getComponent<Rigidbody>()->isKinematic(), c.dies);
        EXPECT_EQ(w.engine.stopCount(), 0);
    }
}

TEST(People2, ADyingPedestrianIsGone2Point7SecondsLaterWhateverHitsItMeanwhile) {
    enum class Killer { Bullets, Car, Particles };
    for (Killer k : {Killer::Bullets, Killer::Car, Killer::Particles}) {
        SCOPED_TRACE(static_cast<int>(k));
        World w;
        Pedestrian p = makePedestrian(w);
        w.frames(1);
        GameObject* killer = nullptr;
        if (k == Killer::Bullets) {
            // Nine hits bring it to the edge, and the tenth is fired separately so that the loop
            // stops on the very frame of the death. That keeps the time measured below exact.
            shoot(w, 9);
            fire(w, 1);
            for (int i = 0; i < 60 && !p.script->abc; ++i) w.frames(1);
        } else if (k == Killer::Car) {
            // A vehicle on its path drives through the pedestrian.
            GameObject& path = w.engine.createObject("Road");
            auto& road = path.addComponent<PathTraffic>();
            // The car starts at z = -6, crosses the pedestrian on its way to z = 10 and then turns
            // back, so it drives through the dying pedestrian once more.
            for (float z : {10.0f, -10.0f}) {
                GameObject& n = w.engine.createObject("N", &path);
                n.transform().setPosition({0, 1, z});
                road.nodes.push_back(&n);
            }
            GameObject& car = w.engine.createObject("Car");
            // The tag marks the vehicle for whatever it touches.
            car.setTag("car");
            car.transform().setPosition({0, 1, -6});
            car.addComponent<BoxCollider>().setSize({2, 1.5f, 4});
            auto& agent = car.addComponent<AgentTraffic>();
            agent.path = {&road, &road, &road};
            agent.speed = 10;
            killer = &car;
            for (int i = 0; i < 120 && !p.script->abc; ++i) w.frames(1);
        } else {
            GameObject& blast = w.engine.createObject("Blast");
            // The emitter is 1 m to the side with a radius of 2 m, so the pedestrian stands inside
            // the spray from the start.
            blast.transform().setPosition({1, 1, 0});
            auto& fx = blast.addComponent<ParticleSystem>();
            fx.setShape("Sphere");
            fx.setRadius(2);
            killer = &blast;
            w.frames(3);
        }
        // The rest measures time from the death, so without one the test stops here.
        ASSERT_TRUE(p.script->abc);
        const double died = w.engine.time().time;
        // Hits while dying change nothing but the count.
        const int count = p.script->counter;
        shoot(w, 1);
        EXPECT_EQ(p.script->counter, count + 1);
        // Further hits must not start a second removal: one run of Del is going, and it keeps its
        // original time.
        EXPECT_EQ(p.script->runningSequences(&People2::Del), 1);
        // A hit on a living pedestrian would switch this on, but a dying one must not turn to the
        // hero again.
        EXPECT_FALSE(p.lookAt->enabled());
        // The time already spent on the extra shot is taken off, so this stops 0.05 s before the
        // removal, and the 0.1 s that follows ends 0.05 s after it.
        w.run(2.7 - (w.engine.time().time - died) - 0.05);
        EXPECT_NE(w.engine.findPath("Pedestrian"), nullptr);
        w.run(0.1);
        EXPECT_EQ(w.engine.findPath("Pedestrian"), nullptr);
        (void)killer;
        EXPECT_EQ(w.engine.stopCount(), 0);
    }
}
