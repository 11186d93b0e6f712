// Perspective cameras: world <-> viewport conversions, the marker pin to the
// view's edge, aspect from the screen; renderers' flags and line points.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"

namespace tri {
namespace {

// fov is the full vertical angle in degrees: with 90 the edge test below expects the top of the
// view at y = depth, since tan(45°) = 1.
struct Pose {
    glm::vec3 position;
    glm::vec3 euler;
    float fov;
};

class CameraTest : public ::testing::Test {
protected:
    Engine engine;
    // Repeated calls add more objects named "Cam" to the same engine, so callers must keep the
    // returned reference rather than look a camera up by path.
    Camera& makeCamera(const Pose& p) {
        GameObject& o = engine.createObject("Cam");
        o.transform().setPosition(p.position);
        o.transform().setEulerAngles(p.euler);
        auto& cam = o.addComponent<Camera>();
        cam.fieldOfView = p.fov;
        return cam;
    }
};

const Pose kPoses[] = {
    {{0, 0, 0}, {0, 0, 0}, 60},
    {{12, 46, -300}, {35, 0, 0}, 60},
    {{-5, 3, 8}, {10, 200, 15}, 40},
    {{1000, -2, 7}, {-80, 33, 0}, 90},
};

TEST_F(CameraTest, WorldToViewportToWorldReturnsThePoint) {
    // Depths run from 0.5 to 900 and include -20, behind the camera, so the conversion must keep
    // the sign of the depth to be reversible.
    const glm::vec3 points[] = {{0, 0, 10}, {3, -2, 50}, {-250, 40, 900}, {5, 5, -20}, {0.1f, 0.2f, 0.5f}};
    for (const Pose& pose : kPoses) {
        Camera& cam = makeCamera(pose);
        for (const glm::vec3& local : points) {
            // Express each point relative to the camera so that it has a real depth.
            const glm::vec3 world = cam.transform().transformPoint(local);
            const glm::vec3 back = cam.viewportToWorld(cam.worldToViewport(world));
            // Float error grows with the coordinates, so the tolerance does too: a point 999 units
            // from the origin is allowed 0.1.
            const float tol = 1e-4f * (1 + glm::length(world));
            EXPECT_NEAR(back.x, world.x, tol) << "fov " << pose.fov << " point " << local.x << "," << local.y << "," << local.z;
            EXPECT_NEAR(back.y, world.y, tol);
            EXPECT_NEAR(back.z, world.z, tol);
            EXPECT_NEAR(cam.worldToViewport(world).z, local.z, 1e-3f) << "z is the depth in front of the camera";
        }
    }
}

TEST_F(CameraTest, ViewportEdgesFollowFieldOfViewAndScreenAspect) {
    // At depth 10 the view is then 40 wide and 20 high. The last case, x = 10, gives (10 + 20) /
    // 40 = 0.75.
    Input::of(engine).source().setScreenSize(1000, 500);  // aspect 2
    Camera& cam = makeCamera({{0, 0, 0}, {0, 0, 0}, 90});  // tan(45°) = 1
    struct Case {
        glm::vec3 world;
        glm::vec3 viewport;
    } cases[] = {
        {{0, 0, 10}, {0.5f, 0.5f, 10}},  // straight ahead: the centre
        {{0, 10, 10}, {0.5f, 1, 10}},    // top edge: y = depth × tan(fov/2)
        {{-20, 0, 10}, {0, 0.5f, 10}},   // left edge: x = depth × tan(fov/2) × aspect
        {{20, -10, 10}, {1, 0, 10}},     // bottom-right corner
        {{10, 0, 10}, {0.75f, 0.5f, 10}},
    };
    for (const Case& c : cases) {
        const glm::vec3 v = cam.worldToViewport(c.world);
        EXPECT_NEAR(v.x, c.viewport.x, 1e-5f);
        EXPECT_NEAR(v.y, c.viewport.y, 1e-5f);
        EXPECT_NEAR(v.z, c.viewport.z, 1e-5f);
    }
    // Half the width at depth 10 shrinks from 20 to 10, so x = -10 moves from viewport 0.25 to the
    // left edge at 0.
    cam.aspectOverride = 1;
    EXPECT_NEAR(cam.worldToViewport({-10, 0, 10}).x, 0, 1e-5f) << "a designer aspect overrides the screen";
}

// A far marker is pinned by clamping its viewport point to 0..1 and converting
// back: it must land on the view's edge, on the marked object's side, at most
// one metre in front of the camera.
TEST_F(CameraTest, ClampedViewportPointLandsOnTheViewEdgeWithinOneMetre) {
    Camera& cam = makeCamera({{10, 20, -30}, {15, 40, 0}, 60});
    struct Case {
        glm::vec3 local;  // the far object, in the camera's frame
        int axis;         // 0: lands on a left/right edge, 1: bottom/top
        float edge;       // 0 or 1
    } cases[] = {
        {{900, 0, 300}, 0, 1},
        {{-900, 50, 250}, 0, 0},
        {{10, 700, 220}, 1, 1},
        {{0, -800, 400}, 1, 0},
    };
    for (const Case& c : cases) {
        const glm::vec3 far = cam.transform().transformPoint(c.local);
        // The clamp covers z as well as x and y, so a depth of 300 becomes 1 and the point
        // converts back close to the camera. For the first case x clamps to 1 while y stays 0.5.
        const glm::vec3 pinned = cam.viewportToWorld(glm::clamp(cam.worldToViewport(far), 0.0f, 1.0f));
        const glm::vec3 v = cam.worldToViewport(pinned);
        EXPECT_NEAR(v[c.axis], c.edge, 1e-4f) << "local x " << c.local.x;
        // The other coordinate may lie inside the view, so it gets a range. In the second case
        // half the height is 250 × tan(30°), about 144, and y = 50 lands near 0.67.
        EXPECT_GE(v[1 - c.axis], -1e-4f);
        EXPECT_LE(v[1 - c.axis], 1 + 1e-4f);
        EXPECT_GT(v.z, 0);
        EXPECT_LE(v.z, 1 + 1e-5f);
        // At depth 1 a corner is sqrt(1 + 0.33 + 0.33 × aspect²) away, so a bound of 2 holds for
        // aspects up to about 2.8.
        EXPECT_LE(glm::distance(pinned, cam.transform().position()), 2.0f);
    }
}

TEST_F(CameraTest, PointOnTheCameraPlaneStaysFinite) {
    Camera& cam = makeCamera({{0, 0, 0}, {0, 0, 0}, 60});
    // Dividing by a depth of 0 would make x infinite and y, as 0 / 0, not a number. The returned z
    // must still be exactly 0.
    const glm::vec3 v = cam.worldToViewport({5, 0, 0});
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
    EXPECT_GT(v.x, 1) << "reported outside the view, on its side";
    EXPECT_EQ(v.z, 0);
}

TEST_F(CameraTest, WindowDrawsEnabledCamerasByDepth) {
    Camera& intro = makeCamera({{0, 0, 0}, {0, 0, 0}, 60});
    Camera& play = makeCamera({{0, 0, 0}, {0, 0, 0}, 60});
    Camera& minimap = makeCamera({{0, 0, 0}, {0, 0, 0}, 60});
    // intro keeps its default depth, which the expected order places between -1 and 2. Creation
    // order differs from that order, so sorting must do the work.
    play.depth = -1;
    minimap.depth = 2;
    EXPECT_EQ(camerasInDrawOrder(engine), (std::vector<Camera*>{&play, &intro, &minimap}));
    intro.setEnabled(false);  // the intro camera hands over
    minimap.gameObject().setActive(false);
    EXPECT_EQ(camerasInDrawOrder(engine), std::vector<Camera*>{&play});
}

TEST_F(CameraTest, LinePointsAreCheckedAndRenderersFollowTheirFlags) {
    GameObject& o = engine.createObject("Laser");
    o.transform().setPosition({1, 2, 3});
    auto& line = o.addComponent<LineRenderer>();
    auto& mesh = o.addComponent<MeshRenderer>();
    line.setPosition(0, {1, 2, 3});
    line.setPosition(1, {1, 2, 103});
    EXPECT_EQ(line.getPosition(1), glm::vec3(1, 2, 103));
    // The line has two points here, so index 2 is one past the end and must throw rather than grow
    // the line.
    EXPECT_THROW(line.setPosition(2, {}), MissingReference);
    EXPECT_THROW((void)line.getPosition(-1), MissingReference);
    // Points now count as local to the object, whose position is added: (1, 2, 3) + (1, 2, 3) =
    // (2, 4, 6).
    line.useWorldSpace = false;
    EXPECT_EQ(line.worldPosition(0), glm::vec3(2, 4, 6));

    // Disabling one renderer must leave its sibling on the same object visible; deactivating the
    // object hides the mesh although its own flag is still on.
    line.setEnabled(false);
    EXPECT_FALSE(line.visible());
    EXPECT_TRUE(mesh.visible());
    o.setActive(false);
    EXPECT_FALSE(mesh.visible()) << "an inactive object draws nothing";
}

TEST_F(CameraTest, SceneFileCreatesCameraEffectAndRenderersByTypeName) {
    const json scene = json::parse(R"({"objects": [
        {"name": "Cam", "components": [
            {"type": "Camera", "fieldOfView": 45, "nearClipPlane": 0.1, "aspect": 1.5},
            {"type": "GrayscaleEffect", "enabled": false},
            {"type": "AudioListener"}]},
        {"name": "Cube", "components": [{"type": "MeshRenderer", "shape": "sphere", "color": [1, 0, 0, 1]}]},
        {"name": "Beam", "components": [{"type": "LineRenderer", "width": 0.2, "end": [0, 0, 100]}]}
    ]})");
    ASSERT_TRUE(engine.loadSceneJson(scene, "media"));
    GameObject* cam = engine.findPath("Cam");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->getComponent<Camera>()->fieldOfView, 45);
    EXPECT_EQ(cam->getComponent<Camera>()->aspect(), 1.5f);
    EXPECT_FALSE(cam->getComponent<GrayscaleEffect>()->enabled());
    EXPECT_EQ(engine.findPath("Cube")->getComponent<MeshRenderer>()->shape, MeshShape::Sphere);
    // The scene gives just "end", which has to arrive as point 1.
    EXPECT_EQ(engine.findPath("Beam")->getComponent<LineRenderer>()->getPosition(1), glm::vec3(0, 0, 100));

    const json bad = json::parse(R"({"objects": [{"name": "Cube", "components": [{"type": "MeshRenderer", "shape": "teapot"}]}]})");
    LogCapture log;
    EXPECT_FALSE(engine.loadSceneJson(bad, "bad"));
    EXPECT_TRUE(log.hasDiagnosticContaining("object 'Cube', component 'MeshRenderer', field 'shape'"));
}

}  // namespace
}  // namespace tri
