// One physics step with N shells flying through 200 trigger volumes over a
// ground plane: through our layer (transform sync, contact bookkeeping,
// notifications to a script on every volume) and, in the same run, the same
// world stepped by Bullet alone.
//
// Layout: 20 lanes 3 m apart, 10 volumes (2 m boxes) per lane every 6 m along
// +z over 60 m. Shells fly at 15 m/s along their lane, 0.3 m per step, spread
// over 200 phases of the 60 m lap; after every step the phase that reached the
// end is put back to the start, so the world looks the same at every step.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {

constexpr int kLanes = 20;
constexpr int kVolumesPerLane = 10;
constexpr float kLaneGap = 3.0f;
constexpr float kVolumeGap = 6.0f;
constexpr float kVolumeSize = 2.0f;
constexpr float kShellRadius = 0.1f;
constexpr float kSpeed = 15.0f;
constexpr float kDt = 0.02f;
constexpr int kPhases = 200;
constexpr float kLap = kSpeed * kDt * kPhases;  // 60 m
constexpr float kHeight = 1.0f;
constexpr int kWarmUpSteps = kPhases;

glm::vec3 volumePosition(int i) {
    return {static_cast<float>(i % kLanes) * kLaneGap, kHeight, 3.0f + static_cast<float>(i / kLanes) * kVolumeGap};
}
// Each lane holds 16 paths through its volumes (4 across × 4 high, 0.4 m
// apart), filled in turn, so shells stay as far apart at 4000 as at 250 and
// the step measures bodies, not a crowd of shells touching each other.
constexpr int kPaths = 16;
// Shells on one path are 15 phases (4.5 m) apart; neighbouring paths and lanes
// are staggered.
int phaseOf(int i) {
    const int lane = i % kLanes, path = (i / kLanes) % kPaths, round = i / (kLanes * kPaths);
    return (round * 15 + path * 7 + lane * 3) % kPhases;
}
glm::vec3 shellStart(int i) {
    const int lane = i % kLanes, path = (i / kLanes) % kPaths, phase = phaseOf(i);
    const float dx = -0.6f + 0.4f * static_cast<float>(path % 4);
    const float dy = -0.6f + 0.4f * static_cast<float>(path / 4);
    return {static_cast<float>(lane) * kLaneGap + dx, kHeight + dy, static_cast<float>(phase) * kSpeed * kDt};
}

// After `step` steps, the phase whose shells just reached the end of the lap.
int wrappingPhase(long step) { return static_cast<int>((kPhases - step % kPhases) % kPhases); }

// The volume's script: counts what enters and leaves.
class VolumeCounter : public tri::Script {
    TRI_TYPE(VolumeCounter)
public:
    long enters = 0, exits = 0;
    void onTriggerEnter(tri::Collider&) override { ++enters; }
    void onTriggerExit(tri::Collider&) override { ++exits; }
};
TRI_REGISTER(VolumeCounter)

void BM_TriggerStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tri::Engine engine;
    tri::PhysicsWorld& world = tri::PhysicsWorld::of(engine);
    tri::GameObject& ground = engine.createObject("Ground");
    ground.transform().setPosition({30, -0.5f, 30});
    ground.addComponent<tri::BoxCollider>().setSize({100, 1, 100});
    std::vector<VolumeCounter*> counters;
    for (int i = 0; i < kLanes * kVolumesPerLane; ++i) {
        tri::GameObject& v = engine.createObject("Volume");
        v.transform().setPosition(volumePosition(i));
        auto& b = v.addComponent<tri::BoxCollider>();
        b.setSize(glm::vec3(kVolumeSize));
        b.setTrigger(true);
        counters.push_back(&v.addComponent<VolumeCounter>());
    }
    std::vector<std::vector<tri::GameObject*>> byPhase(kPhases);
    for (int i = 0; i < n; ++i) {
        tri::GameObject& s = engine.createObject("Shell");
        s.setTag("Fire");
        s.transform().setPosition(shellStart(i));
        auto& c = s.addComponent<tri::SphereCollider>();
        c.setRadius(kShellRadius);
        c.setTrigger(true);
        auto& rb = s.addComponent<tri::Rigidbody>();
        rb.setUseGravity(false);
        rb.setVelocity({0, 0, kSpeed});
        byPhase[static_cast<size_t>(phaseOf(i))].push_back(&s);
    }
    long step = 0;
    auto oneStep = [&] {
        world.physicsStep(kDt);
        ++step;
        for (tri::GameObject* s : byPhase[static_cast<size_t>(wrappingPhase(step))])
            s->transform().translate({0, 0, -kLap}, tri::Space::World);  // a script's teleport
    };
    for (int i = 0; i < kWarmUpSteps; ++i) oneStep();
    for (auto _ : state) oneStep();
    long enters = 0;
    for (auto* c : counters) enters += c->enters;
    benchmark::DoNotOptimize(enters);
    state.counters["enters_per_step"] = static_cast<double>(enters) / static_cast<double>(step);
    state.counters["pairs"] = world.bullet().getPairCache()->getNumOverlappingPairs();
    state.counters["manifolds"] = world.bullet().getDispatcher()->getNumManifolds();
    // Broadphase leaves in Bullet's moving and resting trees: both worlds should match.
    auto* bp = static_cast<btDbvtBroadphase*>(world.bullet().getBroadphase());
    state.counters["moving_leaves"] = bp->m_sets[0].m_leaves;
    state.counters["resting_leaves"] = bp->m_sets[1].m_leaves;
}

void BM_BulletStepOnly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tri::BulletWorld bw;
    btDiscreteDynamicsWorld& world = bw.world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    auto addStatic = [&](const glm::vec3& pos, const glm::vec3& size, bool trigger) {
        auto& shape = shapes.emplace_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        auto& o = objects.emplace_back(std::make_unique<btCollisionObject>());
        o->setCollisionShape(shape.get());
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(pos.x, pos.y, pos.z)));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        world.addCollisionObject(o.get(), tri::kStaticGroup, tri::kMovingGroup);
        o->setActivationState(ISLAND_SLEEPING);
    };
    addStatic({30, -0.5f, 30}, {100, 1, 100}, false);
    for (int i = 0; i < kLanes * kVolumesPerLane; ++i) addStatic(volumePosition(i), glm::vec3(kVolumeSize), true);
    btSphereShape sphere(kShellRadius);
    btVector3 inertia(0, 0, 0);
    sphere.calculateLocalInertia(1, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::vector<btRigidBody*>> byPhase(kPhases);
    for (int i = 0; i < n; ++i) {
        btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &sphere, inertia);
        ci.m_angularDamping = 0.05f;
        const glm::vec3 p = shellStart(i);
        ci.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
        auto& b = bodies.emplace_back(std::make_unique<btRigidBody>(ci));
        b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addRigidBody(b.get(), tri::kMovingGroup, tri::kAllGroups);
        b->setGravity(btVector3(0, 0, 0));
        b->setLinearVelocity(btVector3(0, 0, kSpeed));
        byPhase[static_cast<size_t>(phaseOf(i))].push_back(b.get());
    }
    long step = 0;
    auto oneStep = [&] {
        world.stepSimulation(kDt, 0);
        ++step;
        for (btRigidBody* b : byPhase[static_cast<size_t>(wrappingPhase(step))]) {
            btTransform t = b->getWorldTransform();
            t.getOrigin() -= btVector3(0, 0, kLap);
            b->setWorldTransform(t);
            b->setInterpolationWorldTransform(t);
            world.updateSingleAabb(b);
        }
    };
    for (int i = 0; i < kWarmUpSteps; ++i) oneStep();
    for (auto _ : state) oneStep();
    state.counters["pairs"] = world.getPairCache()->getNumOverlappingPairs();
    state.counters["manifolds"] = world.getDispatcher()->getNumManifolds();
    state.counters["moving_leaves"] = bw.broadphase.m_sets[0].m_leaves;
    state.counters["resting_leaves"] = bw.broadphase.m_sets[1].m_leaves;
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& o : objects) world.removeCollisionObject(o.get());
}

}  // namespace

BENCHMARK(BM_BulletStepOnly)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriggerStep)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The goals divide our step by Bullet's, and our growth by Bullet's growth, so
// the repetitions of every size of both run in one shuffled order: a burst of
// load from elsewhere on the machine then lands on both sides alike instead of
// on whichever happened to run during it. A flag given on the command line
// still wins (it comes later).
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
