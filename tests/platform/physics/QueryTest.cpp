// Overlap and ray queries, layer masks as designer fields.
#include "PhysicsFixture.h"
#include "platform/engine/Log.h"

namespace tri::test {
namespace {

// One mask to query with and the names it must find, in the order the objects are created rather
// than by distance. The layer names are views, so they must refer to text that outlives the case,
// as string literals do.
struct MaskCase {
    const char* name;
    std::vector<std::string_view> layers;
    std::vector<std::string> expected;
};

class OverlapMask : public PhysicsTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(OverlapMask, FindsEveryColliderOnTheMaskInStableOrder) {
    // Created in this order; three on "Shootable", one trigger among them.
    struct Placed {
        const char* name;
        int layer;
        bool trigger;
        glm::vec3 pos;
    };
    // A sphere of radius 5 at the origin reaches all but Far, whose nearest face is at x = 8.5.
    // Far shares the tanks' layer, so distance alone keeps it out. Wall is nearer than TankA (1.5
    // against 2.5) but is created later, so the "Both" case tells creation order from nearest
    // first.
    for (const Placed& s : {Placed{"TankA", layers::Shootable, false, {3, 0, 0}}, Placed{"Wall", layers::Default, false, {0, 0, 2}},
                          Placed{"TankB", layers::Shootable, true, {-2, 0, 0}}, Placed{"Far", layers::Shootable, false, {9, 0, 0}},
                          Placed{"TankC", layers::Shootable, false, {0, 0, -4}}}) {
        GameObject& o = staticBox(s.name, s.pos, {1, 1, 1}, s.trigger);
        // The layer is set after the collider exists and no step runs before the query, so the
        // query must see the change at once.
        o.setLayer(s.layer);
    }
    // Starting from zero makes the mask match only the layers added below. Each name gives a bit
    // index: Shootable is 8 and Default is 0, so "Both" becomes 256 + 1 = 257.
    LayerMask mask{0};
    for (auto l : GetParam().layers) mask.value |= 1u << layerFromName(l);
    std::vector<std::string> found;
    for (Collider* c : Physics::overlapSphere(engine, {0, 0, 0}, 5, mask)) found.push_back(c->gameObject().name());
    EXPECT_EQ(found, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Masks, OverlapMask,
                         ::testing::Values(MaskCase{"Shootable", {"Shootable"}, {"TankA", "TankB", "TankC"}},
                                           MaskCase{"Default", {"Default"}, {"Wall"}},
                                           MaskCase{"Both", {"Shootable", "Default"}, {"TankA", "Wall", "TankB", "TankC"}},
                                           MaskCase{"Water", {"Water"}, {}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, OverlapCanLeaveTriggersOut) {
    staticBox("Solid", {1, 0, 0}, {1, 1, 1});
    staticBox("Volume", {-1, 0, 0}, {1, 1, 1}, true);
    // Both boxes start 0.5 from the centre, well inside the radius, so only the trigger flag
    // separates them. Without the last argument triggers are found too, as TankB is in the mask
    // cases.
    const auto found = Physics::overlapSphere(engine, {0, 0, 0}, 2, {}, QueryTriggers::Ignore);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->gameObject().name(), "Solid");
}

// A body with two colliders on children far apart: the query names the one it
// touches, not the body's first.
TEST_F(PhysicsTest, OverlapNamesTheColliderOfACompoundBody) {
    GameObject& truck = object("Truck", {0, 0, 0});
    // The body sits on the parent, which has no collider of its own; both boxes are on children.
    // With gravity off, the step below does not let the truck fall.
    body(truck, 100, false);
    box(object("Cab", {0, 0, 3}, &truck), {2, 2, 2});
    box(object("Trailer", {0, 0, -3}, &truck), {2, 2, 2});
    steps(1);
    // The sphere reaches from z = -6.5 to -3.5. Trailer spans -4 to -2 and is touched; Cab spans 2
    // to 4 and is not.
    const auto found = Physics::overlapSphere(engine, {0, 0, -5}, 1.5f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->gameObject().name(), "Trailer");
    EXPECT_EQ(found[0]->attachedRigidbody(), truck.getComponent<Rigidbody>());
}

TEST_F(PhysicsTest, RaycastHitsTheNearestOnTheMask) {
    // Its near face is at z = 1.5, ahead of everything else, so it would be the hit if triggers
    // counted.
    staticBox("Volume", {0, 0, 2}, {2, 2, 1}, true);  // triggers are ignored by default
    GameObject& near = staticBox("Near", {0, 0, 5}, {2, 2, 1});
    near.setLayer(layers::Water);
    staticBox("Wall", {0, 0, 10}, {2, 2, 1});
    auto hit = Physics::raycast(engine, {0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Near");
    // The centre at 5 less half the depth of 1. The normal points back along the ray, hence -1.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1, 1e-3f);
    // Near is on Water, so the ray passes through it and reaches Wall. 100 is the greatest
    // distance.
    hit = Physics::raycast(engine, {0, 0, 0}, {0, 0, 1}, 100, LayerMask::of({"Default"}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Wall");
    // The ray ends at 3, short of Near's face at 4.5.
    EXPECT_FALSE(Physics::raycast(engine, {0, 0, 0}, {0, 0, 1}, 3));
}

TEST_F(PhysicsTest, QueriesRefuseNonFiniteInput) {
    LogCapture capture;
    // The crate lies inside the sphere asked for below, so an empty answer comes from refusing the
    // input, not from an empty world.
    staticBox("Crate", {0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(Physics::overlapSphere(engine, {NAN, 0, 0}, 5).empty());
    // A zero direction cannot be normalised, so it is refused like NaN. Each refused query logs
    // one diagnostic, which makes the two counted next.
    EXPECT_FALSE(Physics::raycast(engine, {0, 0, -5}, {0, 0, 0}));
    EXPECT_EQ(capture.diagnostics().size(), 2u);
}

class MaskHolder : public Script {
    TRI_TYPE(MaskHolder)
public:
    LayerMask m_TankMask{};
    // The string is the key that scene JSON uses for the field; the type is looked up by its
    // registered name.
    static void describe(Describe<MaskHolder>& d) { d.field("m_TankMask", &MaskHolder::m_TankMask); }
};
TRI_REGISTER(MaskHolder)

struct MaskFieldCase {
    const char* name;
    json value;
    uint32_t expected;
};

TEST_F(PhysicsTest, LayerMaskFieldReadsNamesOrNumbers) {
    // The empty case spells out json::array() because bare braces would give null, not an empty
    // list.
    const std::vector<MaskFieldCase> cases = {{"names", json::array({"Shootable", "Default"}), (1u << 8) | 1u},
                                              {"number", 256, 1u << 8},
                                              {"empty", json::array(), 0}};
    for (const auto& c : cases) {
        const json doc = {{"objects", {{{"name", "Shell"}, {"components", {{{"type", "MaskHolder"}, {"m_TankMask", c.value}}}}}}}};
        ASSERT_TRUE(engine.loadSceneJson(doc, c.name)) << c.name;
        // Every case names its object "Shell" and shares one engine, so this holds only if find()
        // reaches the object from the latest load.
        EXPECT_EQ(engine.find("Shell")->getComponent<MaskHolder>()->m_TankMask.value, c.expected) << c.name;
    }
    // The capture starts after the good loads, so what it holds comes from the misspelt name
    // alone. That name must fail the whole load, not just drop out of the mask.
    LogCapture capture;
    const json bad = {{"objects", {{{"name", "Shell"}, {"components", {{{"type", "MaskHolder"}, {"m_TankMask", {"Shotable"}}}}}}}}};
    EXPECT_FALSE(engine.loadSceneJson(bad, "bad"));
    EXPECT_TRUE(capture.hasDiagnosticContaining("unknown layer 'Shotable'"));
}

// Every physics component is created by its type name with its designer fields.
TEST_F(PhysicsTest, ComponentsLoadFromSceneFilesByTypeName) {
    // The JSON library reads a braced list as an object when each element is a pair that starts
    // with a string, and as an array otherwise. A component list therefore needs its own braces
    // around the component's, even with a single entry, as for HandBrake.
    const json doc = {
        {"objects",
         {{{"name", "Car"},
           {"components",
            {{{"type", "BoxCollider"}, {"size", {2, 1, 4}}, {"center", {0, 0.5, 0}}},
             {{"type", "Rigidbody"}, {"mass", 1200}, {"isKinematic", true}},
             {{"type", "VehicleController"}, {"maxSteerAngle", 25}}}}},
          {{"name", "Hero"},
           {"components",
            {{{"type", "CharacterController"}, {"radius", 0.4}, {"height", 1.8}, {"center", {0, 1, 0}}},
             {{"type", "CharacterMotor"}, {"inputJump", true}},
             {{"type", "CapsuleCollider"}, {"isTrigger", true}, {"direction", 2}}}}},
          {{"name", "Blast"},
           {"components",
            {{{"type", "SphereCollider"}, {"radius", 5}, {"isTrigger", true}},
             {{"type", "ParticleSystem"}, {"duration", 1.5}, {"loop", false}, {"shape", "Sphere"}}}}},
          {{"name", "HandBrake"}, {"components", {{{"type", "HandBrakeControl"}, {"pressed", true}, {"vehicle", "Car"}}}}}}}};
    ASSERT_TRUE(engine.loadSceneJson(doc, "fixture"));
    GameObject& car = *engine.find("Car");
    EXPECT_EQ(car.getComponent<BoxCollider>()->size(), glm::vec3(2, 1, 4));
    EXPECT_EQ(car.getComponent<Rigidbody>()->mass(), 1200);
    EXPECT_TRUE(car.getComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(car.getComponent<VehicleController>()->maxSteerAngle, 25);
    EXPECT_TRUE(engine.find("Hero")->getComponent<CharacterMotor>()->inputJump);
    EXPECT_EQ(engine.find("Hero")->getComponent<CharacterController>()->center(), glm::vec3(0, 1, 0));
    EXPECT_EQ(engine.find("Hero")->getComponent<CapsuleCollider>()->direction(), 2);
    EXPECT_EQ(engine.find("Blast")->getComponent<ParticleSystem>()->duration(), 1.5f);
    auto* hb = engine.find("HandBrake")->getComponent<HandBrakeControl>();
    EXPECT_TRUE(hb->pressed());
    // The scene gives only the object's name, "Car"; the reference resolves to the
    // VehicleController on that object.
    EXPECT_EQ(hb->vehicle.get(), car.getComponent<VehicleController>());
    steps(1);
    EXPECT_TRUE(car.getComponent<BoxCollider>()->inWorld());
}

}  // namespace
}  // namespace tri::test

namespace tri::test {
// A size written by name (a scenario, a tool) reaches the physics world once the
// component hears its fields changed.
TEST_F(PhysicsTest, FieldsWrittenByNameReachTheWorld) {
    GameObject& o = object("Ball", {4, 0, 0});
    auto& sphere = o.addComponent<SphereCollider>();
    steps(1);
    // The query reaches x = 1 and the ball is centred at x = 4, so it stays out of reach while its
    // default radius is below 3.
    EXPECT_TRUE(Physics::overlapSphere(engine, {0, 0, 0}, 1).empty());
    // Writing through the field description bypasses setRadius, so onFieldsChanged() must follow.
    // At 3.5 the ball spans x from 0.5 to 7.5 and overlaps the query sphere.
    sphere.type().field("radius")->set(sphere, 3.5, engine.sceneContext());
    sphere.onFieldsChanged();
    steps(1);
    EXPECT_EQ(Physics::overlapSphere(engine, {0, 0, 0}, 1).size(), 1u);
}
}  // namespace tri::test
