// The bobbing motion about the start position.
#include <numbers>

#include "level/GlowButton.h"
#include "tests/level/WidgetFixture.h"

using namespace tri;
using namespace tri::game;

namespace {

// Checks a component that swings its object along a vector on a sine of game time. Each case loads
// a parent and child, runs frames of a fixed fraction of π, and compares the child's world
// position with a value worked out by hand. The expected values imply a default swing of 2 units
// upwards that peaks after π seconds.
class GlowButtonTest : public test::WidgetScene {};

// Frames of π/10 s: ten of them are π seconds of game time since the load.
constexpr double kPiFrame = std::numbers::pi / 10.0;

TEST_F(GlowButtonTest, PositionFollowsTheSineAboutTheWorldStart) {
    struct Case {
        const char* what;
        json overrides;  // designer fields
        int frames;
        glm::vec3 expected;  // world position; the object starts at world (11, 5, 0)
    };
    const Case cases[] = {
        {"defaults, quarter swing up", json::object(), 10, {11, 7, 0}},
        {"defaults, back through the start", json::object(), 20, {11, 5, 0}},
        {"defaults, bottom of the swing", json::object(), 30, {11, 3, 0}},
        {"vector length scales the swing", {{"MoveVector", {2, 0, 0}}, {"MoveRange", 1.5}}, 10, {14, 5, 0}},
        {"faster", {{"MoveSpeed", 1.0}}, 5, {11, 7, 0}},
        {"move off", {{"Move", false}}, 10, {11, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json glow = {{"type", "GlowButton"}};
        // Merged over the bare type, so a field the case leaves out keeps the component's own
        // default.
        glow.update(c.overrides);
        load(json::array({{{"name", "Holder"},
                           {"position", {10, 0, 0}},
                           {"children", json::array({{{"name", "Glow"}, {"position", {1, 5, 0}}, {"components", json::array({glow})}}})}}}),
             2);
        engine.runFrames(c.frames, kPiFrame);
        const glm::vec3 p = object("Holder/Glow").transform().position();
        EXPECT_NEAR(p.x, c.expected.x, 1e-4);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4);
        EXPECT_NEAR(p.z, c.expected.z, 1e-4);
        // The parent's (10, 0, 0) plus the child's (1, 5, 0), so the start is kept in world space
        // and doesn't drift as the object moves.
        EXPECT_EQ(component<GlowButton>("Holder/Glow").startPosition, glm::vec3(11, 5, 0));
    }
}

}  // namespace
