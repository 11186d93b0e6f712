// Colliders of a scene loaded asynchronously: built ahead of the switch, in the
// world from the new scene's first step exactly as a synchronous load puts them.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "PhysicsFixture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace tri::test {
namespace {

namespace fs = std::filesystem;

// Widens the box on its object in awake, before the box is enabled (it comes
// after this script on the object).
class Widener : public Script {
    TRI_TYPE(Widener)
public:
    void awake() override { gameObject().getComponent<BoxCollider>()->setSize({6, 1, 1}); }
};
TRI_REGISTER(Widener)

// Lifts its object 5 m in awake, after the box before it on the object is enabled.
class Mover : public Script {
    TRI_TYPE(Mover)
public:
    void awake() override { transform().setPosition(transform().position() + glm::vec3(0, 5, 0)); }
};
TRI_REGISTER(Mover)

// In awake, after the boxes before it are enabled: asks what is at the second.
class Prober : public Script {
    TRI_TYPE(Prober)
public:
    size_t found = 0;
    void awake() override {
        found = Physics::overlapSphere(engine(), {40, 0, 0}, 0.2f, LayerMask{}, QueryTriggers::Ignore).size();
    }
};
TRI_REGISTER(Prober)

// In awake, after the box before it is enabled: turns that box off.
class Closer : public Script {
    TRI_TYPE(Closer)
public:
    void awake() override { engine().findPath("Third")->getComponent<BoxCollider>()->setEnabled(false); }
};
TRI_REGISTER(Closer)

// A build list: 0 an empty scene, 1 the level below, 2 a big flat level, 3 a
// box widened in awake beside one moved in awake, 4 boxes probed and turned
// off from awakes, 5 a trigger zone on a floor, neither ever moved, 6 a row
// of plain objects.
// The level: a character standing inside a trigger gate (the character first,
// so it is added before the gate), a wall, a crate moved in awake and a box
// that starts disabled.
struct AsyncDir {
    static constexpr int kRow = 400;  // objects in the row scene
    fs::path dir = fs::temp_directory_path() / ("triform-async-physics-" + std::to_string(::getpid()));
    AsyncDir() {
        fs::create_directories(dir);
        write("empty.json", R"({"objects": []})");
        write("level.json", R"({"objects": [
            {"name": "Hero", "position": [0, 1, 0], "components": [{"type": "CharacterController"}]},
            {"name": "Gate", "position": [0, 1, 0], "components": [
                {"type": "BoxCollider", "size": [4, 4, 4], "isTrigger": true}, {"type": "Listener"}]},
            {"name": "Wall", "position": [10, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 3, 8]}]},
            {"name": "Off", "position": [-10, 0, 0], "components": [{"type": "BoxCollider", "enabled": false}]}
        ]})");
        std::string big = R"({"objects": [)";
        for (int i = 0; i < 3000; ++i)
            big += (i ? "," : "") + std::string(R"({"name": "B)") + std::to_string(i) + R"(", "position": [)" +
                   std::to_string(i % 50) + ", 0, " + std::to_string(i / 50) +
                   R"(], "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]})";
        write("big.json", big + "]}");
        write("changed.json", R"({"objects": [
            {"name": "Wide", "position": [30, 0, 0], "components": [{"type": "Widener"}, {"type": "BoxCollider"}]},
            {"name": "Moved", "position": [0, 0, 30], "components": [{"type": "BoxCollider"}, {"type": "Mover"}]}
        ]})");
        write("probed.json", R"({"objects": [
            {"name": "First", "position": [20, 0, 0], "components": [{"type": "BoxCollider"}]},
            {"name": "Second", "position": [40, 0, 0], "components": [{"type": "BoxCollider"}]},
            {"name": "Probe", "components": [{"type": "Prober"}]},
            {"name": "Third", "position": [60, 0, 0], "components": [{"type": "BoxCollider"}]},
            {"name": "Close", "components": [{"type": "Closer"}]}
        ]})");
        write("still.json", R"({"objects": [
            {"name": "Zone", "position": [0, 0, 0], "components": [
                {"type": "BoxCollider", "size": [4, 4, 4], "isTrigger": true}, {"type": "Listener"}]},
            {"name": "Yard", "children": [
                {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]}]}
        ]})");
        std::string row = R"({"objects": [)";
        for (int i = 0; i < kRow; ++i)
            row += (i ? "," : "") + std::string(R"({"name": "W)") + std::to_string(i) + R"(", "position": [)" +
                   std::to_string(i) + ", 0, 0]}";
        write("row.json", row + "]}");
        write("build.json", R"({"scenes": [{"name": "empty", "file": "empty.json"},
            {"name": "level", "file": "level.json"}, {"name": "big", "file": "big.json"},
            {"name": "changed", "file": "changed.json"}, {"name": "probed", "file": "probed.json"},
            {"name": "still", "file": "still.json"}, {"name": "row", "file": "row.json"}]})");
    }
    ~AsyncDir() { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
};

// Runs frames until the load is done (or failed); one physics step per frame.
void finish(Engine& e, AsyncLoad& load) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!load.isDone() && !load.failed() && std::chrono::steady_clock::now() < deadline) e.runFrame(0.02);
}

TEST(AsyncPhysics, AsyncLoadedCollidersAreInTheWorldAsASynchronousLoadPutsThem) {
    AsyncDir d;
    // The same scene loaded synchronously: what the first step sees.
    Engine sync({{}, d.dir / "build.json", 0});
    ASSERT_TRUE(sync.loadSceneNow(1));
    sync.runFrame(0.02);
    auto& syncWorld = PhysicsWorld::of(sync);
    const size_t hosts = syncWorld.hostCount();
    const int objects = syncWorld.bullet().getNumCollisionObjects();
    EXPECT_EQ(hosts, 3u);  // the character, the gate, the wall
    ASSERT_EQ(sync.findPath("Gate")->getComponent<Listener>()->enters, 1);

    Engine e({{}, d.dir / "build.json", 0});
    ASSERT_TRUE(e.loadSceneNow(0));
    auto load = e.loadSceneAsync(1);
    auto& world = PhysicsWorld::of(e);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!load->isDone() && !load->failed() && std::chrono::steady_clock::now() < deadline) {
        e.runFrame(0.02);
        if (load->isDone()) break;
        // Nothing of the new scene is counted or found before the switch.
        EXPECT_EQ(world.hostCount(), 0u);
        EXPECT_TRUE(world.overlapSphere({0, 1, 0}, 5, LayerMask{}, QueryTriggers::Include).empty());
    }
    ASSERT_TRUE(load->isDone());
    // The switch frame ran the first step: the gate told of the character.
    Listener* gate = e.findPath("Gate")->getComponent<Listener>();
    EXPECT_EQ(gate->enters, 1);
    EXPECT_EQ(gate->log, std::vector<std::string>{"enter:Hero"});
    EXPECT_EQ(world.hostCount(), hosts);
    EXPECT_EQ(world.bullet().getNumCollisionObjects(), objects);
    EXPECT_EQ(world.overlapSphere({10, 0, 0}, 0.5f, LayerMask{}, QueryTriggers::Ignore).size(), 1u);
    EXPECT_TRUE(world.overlapSphere({-10, 0, 0}, 0.5f, LayerMask{}, QueryTriggers::Include).empty());
    e.runFrames(3, 0.02);
    EXPECT_EQ(gate->enters, 1);
    EXPECT_EQ(gate->exits, 0);
}

TEST(AsyncPhysics, ACollidersChangedWhileItsSceneComesUpIsInTheWorldAsChanged) {
    AsyncDir d;
    Engine e({{}, d.dir / "build.json", 0});
    ASSERT_TRUE(e.loadSceneNow(0));
    auto load = e.loadSceneAsync(3);
    finish(e, *load);
    ASSERT_TRUE(load->isDone());
    auto& world = PhysicsWorld::of(e);
    EXPECT_EQ(world.hostCount(), 2u);
    // The widened box reaches 3 m either side, not the half metre it was built with.
    EXPECT_EQ(world.overlapSphere({32.5f, 0, 0}, 0.2f, LayerMask{}, QueryTriggers::Ignore).size(), 1u);
    // The box moved after it was enabled is where it was moved to.
    EXPECT_TRUE(world.overlapSphere({0, 0, 30}, 0.2f, LayerMask{}, QueryTriggers::Ignore).empty());
    EXPECT_EQ(world.overlapSphere({0, 5, 30}, 0.2f, LayerMask{}, QueryTriggers::Ignore).size(), 1u);
}

TEST(AsyncPhysics, CollidersJustSwitchedInAreFoundAndTurnedOffFromAwakes) {
    AsyncDir d;
    Engine e({{}, d.dir / "build.json", 0});
    ASSERT_TRUE(e.loadSceneNow(0));
    auto load = e.loadSceneAsync(4);
    finish(e, *load);
    ASSERT_TRUE(load->isDone());
    EXPECT_EQ(e.findPath("Probe")->getComponent<Prober>()->found, 1u);
    auto& world = PhysicsWorld::of(e);
    EXPECT_EQ(world.hostCount(), 2u);
    EXPECT_EQ(world.bullet().getNumCollisionObjects(), 2);
    EXPECT_EQ(world.overlapSphere({20, 0, 0}, 0.2f, LayerMask{}, QueryTriggers::Ignore).size(), 1u);
    EXPECT_TRUE(world.overlapSphere({60, 0, 0}, 0.2f, LayerMask{}, QueryTriggers::Ignore).empty());
}

// Building a scene writes every object's first pose; that is no move. A scene
// switched in after an empty one (which has nothing to unload) keeps its
// still colliders static: the trigger zone never reports the floor it lies on.
// Time stands still while it loads (as behind a panel): no step of the old
// scene takes the build's writes before the switch.
TEST(AsyncPhysics, StillCollidersOfASceneLoadedAfterAnEmptyOneStayStatic) {
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        AsyncDir d;
        Engine e({{}, d.dir / "build.json", 0});
        ASSERT_TRUE(e.loadSceneNow(0));
        e.runFrame(0.02);
        e.setTimeScale(0);
        if (async) {
            auto load = e.loadSceneAsync(5);
            finish(e, *load);
            ASSERT_TRUE(load->isDone());
        } else {
            ASSERT_TRUE(e.loadSceneNow(5));
        }
        e.setTimeScale(1);
        e.runFrames(3, 0.02);
        const btCollisionObjectArray& objects = PhysicsWorld::of(e).bullet().getCollisionObjectArray();
        ASSERT_EQ(objects.size(), 2);
        for (int i = 0; i < objects.size(); ++i) {
            EXPECT_TRUE(objects[i]->isStaticObject());
            EXPECT_FALSE(objects[i]->isKinematicObject());
        }
        EXPECT_EQ(e.findPath("Zone")->getComponent<Listener>()->enters, 0);
    }
}

// The engine counts rounds of changed transforms in 16 bits; when the count
// comes round it clears the marks of the scene's objects, not of objects still
// being built for the next scene. Objects built (in one round) before the count
// came round are each noted on their first move after the switch, whichever
// round that falls in: one object moved per round, from a little before the
// build's round comes again to well after it.
TEST(AsyncPhysics, ObjectsBuiltAsTheRoundCountComesRoundAreNotedOnTheirFirstMove) {
    AsyncDir d;
    EngineConfig cfg;
    cfg.buildList = d.dir / "build.json";
    cfg.reproducibleLoads = true;  // built in one frame, switched in two frames later
    Engine e(cfg);
    ASSERT_TRUE(e.loadSceneNow(0));
    std::vector<GameObject*> changed;
    for (int i = 0; i < 1000; ++i) e.takeChangedTransforms(changed);
    auto load = e.loadSceneAsync(6);
    e.runFrame(0.02);  // read and built
    ASSERT_FALSE(load->isDone());
    constexpr int kFull = 65535;  // rounds in one turn of the count
    for (int i = 0; i < kFull - AsyncDir::kRow / 2; ++i) e.takeChangedTransforms(changed);
    finish(e, *load);
    ASSERT_TRUE(load->isDone());
    int missed = 0;
    for (int i = 0; i < AsyncDir::kRow; ++i) {
        GameObject* w = e.findPath("W" + std::to_string(i));
        ASSERT_NE(w, nullptr);
        w->transform().setPosition({static_cast<float>(i), 1, 0});
        e.takeChangedTransforms(changed);
        if (std::find(changed.begin(), changed.end(), w) == changed.end()) ++missed;
    }
    EXPECT_EQ(missed, 0);
}

TEST(AsyncPhysics, AReplacedAsyncLoadLeavesNoBulletObjectBehind) {
    AsyncDir d;
    Engine e({{}, d.dir / "build.json", 0});
    ASSERT_TRUE(e.loadSceneNow(1));
    e.runFrame(0.02);
    auto& world = PhysicsWorld::of(e);
    const size_t hosts = world.hostCount();
    const int objects = world.bullet().getNumCollisionObjects();
    auto load = e.loadSceneAsync(2);
    // Frames until the big level's colliders are being built ahead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (world.bullet().getNumCollisionObjects() == objects && !load->isDone() &&
           std::chrono::steady_clock::now() < deadline)
        e.runFrame(0.02);
    ASSERT_FALSE(load->isDone());
    ASSERT_GT(world.bullet().getNumCollisionObjects(), objects);
    EXPECT_EQ(world.hostCount(), hosts);
    EXPECT_EQ(e.findPath("Gate")->getComponent<Listener>()->enters, 1);

    auto other = e.loadSceneAsync(0);  // replaces the pending load
    EXPECT_EQ(world.bullet().getNumCollisionObjects(), objects);
    EXPECT_EQ(world.hostCount(), hosts);
    finish(e, *other);
    ASSERT_TRUE(other->isDone());
    EXPECT_EQ(world.bullet().getNumCollisionObjects(), 0);
    EXPECT_EQ(world.hostCount(), 0u);
}

}  // namespace
}  // namespace tri::test
