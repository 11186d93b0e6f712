// One physics step with N shells flying through 200 trigger volumes over a
// ground plane: through our layer (transform sync, contact bookkeeping,
// notifications to a script on every volume) and, step for step in turns with
// it, the same world stepped by Bullet alone.
//
// Layout: 20 lanes 3 m apart, 10 volumes (2 m boxes) per lane every 6 m along
// +z over 60 m. Shells fly at 15 m/s along their lane, 0.3 m per step, spread
// over 200 phases of the 60 m lap; after every step the phase that reached the
// end is put back to the start, so the world looks the same at every step.
#include <benchmark/benchmark.h>

#include <chrono>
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

// The scene through our layer: ground, volumes with a counting script, shells
// on bodies; a script's teleport puts each lap's shells back to the start.
struct LayerRun {
    tri::Engine engine;
    tri::PhysicsWorld& world = tri::PhysicsWorld::of(engine);
    std::vector<VolumeCounter*> counters;
    std::vector<std::vector<tri::GameObject*>> byPhase = std::vector<std::vector<tri::GameObject*>>(kPhases);
    long step = 0;

    explicit LayerRun(int n) {
        tri::GameObject& ground = engine.createObject("Ground");
        ground.transform().setPosition({30, -0.5f, 30});
        ground.addComponent<tri::BoxCollider>().setSize({100, 1, 100});
        for (int i = 0; i < kLanes * kVolumesPerLane; ++i) {
            tri::GameObject& v = engine.createObject("Volume");
            v.transform().setPosition(volumePosition(i));
            auto& b = v.addComponent<tri::BoxCollider>();
            b.setSize(glm::vec3(kVolumeSize));
            b.setTrigger(true);
            counters.push_back(&v.addComponent<VolumeCounter>());
        }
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
    }
    void oneStep() {
        world.physicsStep(kDt);
        ++step;
        for (tri::GameObject* s : byPhase[static_cast<size_t>(wrappingPhase(step))])
            s->transform().translate({0, 0, -kLap}, tri::Space::World);  // a script's teleport
    }
    long enters() const {
        long sum = 0;
        for (auto* c : counters) sum += c->enters;
        return sum;
    }
};

// The same world built straight in Bullet: what Bullet alone costs.
struct BulletRun {
    tri::BulletWorld bw;
    btDiscreteDynamicsWorld& world = bw.world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btSphereShape sphere{kShellRadius};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::vector<btRigidBody*>> byPhase = std::vector<std::vector<btRigidBody*>>(kPhases);
    long step = 0;

    explicit BulletRun(int n) {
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
        btVector3 inertia(0, 0, 0);
        sphere.calculateLocalInertia(1, inertia);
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
    }
    BulletRun(const BulletRun&) = delete;
    BulletRun& operator=(const BulletRun&) = delete;
    ~BulletRun() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void oneStep() {
        world.stepSimulation(kDt, 0);
        ++step;
        for (btRigidBody* b : byPhase[static_cast<size_t>(wrappingPhase(step))]) {
            btTransform t = b->getWorldTransform();
            t.getOrigin() -= btVector3(0, 0, kLap);
            b->setWorldTransform(t);
            b->setInterpolationWorldTransform(t);
            world.updateSingleAabb(b);
        }
    }
};

template <class F>
double secondsOf(F&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration steps both worlds once, in turns (which goes first alternates),
// so a burst of load from elsewhere on the machine lands on both alike. The
// benchmark's time is our step; the counter "bullet_step" (µs, per iteration)
// is Bullet alone, measured in the same iterations.
void BM_TriggerStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    LayerRun ours(n);
    BulletRun alone(n);
    for (int i = 0; i < kWarmUpSteps; ++i) {
        ours.oneStep();
        alone.oneStep();
    }
    double bulletSeconds = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double oursSeconds;
        if (oursFirst) {
            oursSeconds = secondsOf([&] { ours.oneStep(); });
            bulletSeconds += secondsOf([&] { alone.oneStep(); });
        } else {
            bulletSeconds += secondsOf([&] { alone.oneStep(); });
            oursSeconds = secondsOf([&] { ours.oneStep(); });
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(oursSeconds);
    }
    const long enters = ours.enters();
    benchmark::DoNotOptimize(enters);
    state.counters["bullet_step"] = benchmark::Counter(bulletSeconds * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["enters_per_step"] = static_cast<double>(enters) / static_cast<double>(ours.step);
    // Pairs, manifolds and broadphase leaves in Bullet's moving and resting
    // trees: both worlds should match.
    btDiscreteDynamicsWorld& w = ours.world.bullet();
    state.counters["pairs"] = w.getPairCache()->getNumOverlappingPairs();
    state.counters["bullet_pairs"] = alone.world.getPairCache()->getNumOverlappingPairs();
    state.counters["manifolds"] = w.getDispatcher()->getNumManifolds();
    state.counters["bullet_manifolds"] = alone.world.getDispatcher()->getNumManifolds();
    auto* bp = static_cast<btDbvtBroadphase*>(w.getBroadphase());
    state.counters["moving_leaves"] = bp->m_sets[0].m_leaves;
    state.counters["bullet_moving_leaves"] = alone.bw.broadphase.m_sets[0].m_leaves;
    state.counters["resting_leaves"] = bp->m_sets[1].m_leaves;
    state.counters["bullet_resting_leaves"] = alone.bw.broadphase.m_sets[1].m_leaves;
}

}  // namespace

BENCHMARK(BM_TriggerStep)->Arg(250)->Arg(1000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The growth goal compares sizes, which run one after the other; their
// repetitions run in one shuffled order, so a spell of load from elsewhere on
// the machine spreads over all sizes instead of landing on whichever ran during
// it. A flag given on the command line still wins (it comes later).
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
