// The cost of a street: N path followers on the real engine and physics, half
// of them vehicles driving a loop of nodes round their block (AgentTraffic, a
// solid collider tagged "car", no body) and half pedestrians pacing their
// pavement (People with People2, a kinematic body and a trigger). Nothing is
// simulated for them: they move by their transforms, and physics follows.
//
// Each iteration runs one frame of exactly one physics step and, interleaved,
// the scripts' own arithmetic for the same agents on plain arrays (counter
// "arithmetic", ns per frame), so the machine's noise hits both alike. The
// benchmark's time is the frame alone; its time per item is per agent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "core/GameState.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "world/AgentTraffic.h"
#include "world/People.h"
#include "world/People2.h"

using namespace tri;
using namespace tri::game;

namespace {

constexpr float kCell = 20;      // metres between agents
constexpr float kBlock = 8;      // side of a vehicle's loop
constexpr double kFrame = 0.02;  // one physics step per frame

void buildStreet(Engine& e, int agents) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(agents))));
    for (int i = 0; i < agents; ++i) {
        const glm::vec3 cell{(i % side) * kCell, 0, (i / side) * kCell};
        if (i % 2 == 0) {
            GameObject& road = e.createObject("Road");
            auto& path = road.addComponent<PathTraffic>();
            for (glm::vec3 corner : {glm::vec3(0, 0, 0), glm::vec3(kBlock, 0, 0), glm::vec3(kBlock, 0, kBlock),
                                     glm::vec3(0, 0, kBlock)}) {
                GameObject& n = e.createObject("N", &road);
                n.transform().setPosition(cell + corner);
                path.nodes.push_back(&n);
            }
            GameObject& car = e.createObject("Car");
            car.setTag("car");
            car.transform().setPosition(cell + glm::vec3(0, 0, -2));
            car.addComponent<BoxCollider>().setSize({2, 1.5f, 4});
            auto& agent = car.addComponent<AgentTraffic>();
            agent.path = {&path, &path, &path};
        } else {
            GameObject& walker = e.createObject("Walker");
            walker.transform().setPosition(cell + glm::vec3(2, 1, 2));
            walker.transform().setEulerAngles({0, 90, 0});
            auto& body = walker.addComponent<Rigidbody>();
            body.setKinematic(true);
            body.setUseGravity(false);
            auto& capsule = walker.addComponent<CapsuleCollider>();
            capsule.setTrigger(true);
            walker.addComponent<People>().speed = 1.2f;
            walker.addComponent<People2>();
        }
    }
}

// The same per-frame arithmetic on plain data: vehicles heading for a node
// with the squared-distance test, the move and the slerp; walkers stepping
// forward and testing their two ends.
struct PlainVehicle {
    glm::vec3 position;
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 nodes[4];
    int node = 0;
};
struct PlainWalker {
    glm::vec3 position;
    glm::quat rotation;
    float start;
    bool turned = false;
};

struct PlainStreet {
    std::vector<std::unique_ptr<PlainVehicle>> vehicles;  // separately allocated, as components are
    std::vector<std::unique_ptr<PlainWalker>> walkers;

    explicit PlainStreet(int agents) {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(agents))));
        for (int i = 0; i < agents; ++i) {
            const glm::vec3 cell{(i % side) * kCell, 0, (i / side) * kCell};
            if (i % 2 == 0) {
                auto v = std::make_unique<PlainVehicle>();
                v->position = cell + glm::vec3(0, 0, -2);
                v->nodes[0] = cell;
                v->nodes[1] = cell + glm::vec3(kBlock, 0, 0);
                v->nodes[2] = cell + glm::vec3(kBlock, 0, kBlock);
                v->nodes[3] = cell + glm::vec3(0, 0, kBlock);
                vehicles.push_back(std::move(v));
            } else {
                auto w = std::make_unique<PlainWalker>();
                w->position = cell + glm::vec3(2, 1, 2);
                w->rotation = quatFromEuler({0, 90, 0});
                w->start = w->position.x;
                walkers.push_back(std::move(w));
            }
        }
    }

    void frame(float dt) {
        for (auto& v : vehicles) {
            const glm::vec3 to = v->nodes[v->node] - v->position;
            if (glm::dot(to, to) > 1) {
                const glm::vec3 d = glm::normalize(to);
                v->position += d * 5.0f * dt;
                v->rotation = glm::slerp(v->rotation, lookRotation(d), std::min(10 * dt, 1.0f));
            } else if (++v->node >= 4) {
                v->node = 0;
            }
        }
        for (auto& w : walkers) {
            w->position += w->rotation * glm::vec3(0, 0, 1.2f * dt);
            if (w->position.x >= w->start + 4.89f) {
                w->rotation = w->rotation * quatFromEuler({0, 179.9f, 0});
                w->turned = true;
            } else if (w->position.x <= w->start + 0.1f && w->turned) {
                w->rotation = w->rotation * quatFromEuler({0, 179.9f, 0});
            }
        }
        benchmark::DoNotOptimize(vehicles.data());
        benchmark::DoNotOptimize(walkers.data());
        benchmark::ClobberMemory();
    }
};

void BM_Street(benchmark::State& st) {
    const int agents = static_cast<int>(st.range(0));
    resetGameState();
    Engine engine;
    buildStreet(engine, agents);
    for (int i = 0; i < 10; ++i) engine.runFrame(kFrame);  // starts, colliders into the world, settle
    PlainStreet plain(agents);

    using Clock = std::chrono::steady_clock;
    double arithmeticNs = 0;
    for (auto _ : st) {
        const auto t0 = Clock::now();
        engine.runFrame(kFrame);
        const auto t1 = Clock::now();
        plain.frame(static_cast<float>(kFrame));
        const auto t2 = Clock::now();
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        arithmeticNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    st.counters["arithmetic"] = benchmark::Counter(arithmeticNs, benchmark::Counter::kAvgIterations);
    st.counters["stops"] = engine.stopCount();
    st.SetItemsProcessed(st.iterations() * agents);
}
BENCHMARK(BM_Street)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
