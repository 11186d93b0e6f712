// The camera rigs and screen aids: orbit, follow, per-form look-at, look-at,
// position copy, the minimap square and the off-screen marker.
#include <cmath>

#include "ControlFixture.h"
#include "control/CameraClass.h"
#include "control/CameraFollow.h"
#include "control/Folz.h"
#include "control/LookAtt.h"
#include "control/Lohh.h"
#include "control/OFFSCreen.h"
#include "control/StayInside2.h"
#include "platform/render/Camera.h"

using namespace tri;
using namespace tri::game;

namespace tri::test {
namespace {

// Places plain objects in an empty engine, adds camera or marker scripts, steps 0.02 s frames and
// compares the resulting transforms with values worked out by hand. RigWorld resets the shared
// game state before its engine is built, since several scripts pick their target or camera by
// state::MainmenuScript::DoziDoRurizINT, which the tests set before stepping. The first frame also
// runs a script's start, so tests that depend on a starting offset or rest position step once
// before moving anything.
struct RigWorld {
    static constexpr double kFrame = 0.02;
    Engine engine{reset()};
    GameObject& at(const std::string& name, glm::vec3 pos, GameObject* parent = nullptr) {
        GameObject& o = engine.createObject(name, parent);
        o.transform().setPosition(pos);
        return o;
    }
    void frame(int n = 1) { engine.runFrames(n, kFrame); }
    static EngineConfig reset() {
        resetGameState();
        return {};
    }
};

// How far the object's forward is from pointing at `p` (1 - cosine).
float aimError(const GameObject& o, glm::vec3 p) {
    // The result is 0 when aimed, 1 at a right angle and 2 when facing away. The 1e-5 limit used
    // below allows about a quarter of a degree; p must differ from the object's position or the
    // normalised vector is undefined.
    return 1 - glm::dot(o.transform().forward(), glm::normalize(p - o.transform().position()));
}

TEST(CameraClass, CirclesTheTargetAtItsStartHeightDriftingOutward) {
    RigWorld w;
    GameObject& target = w.at("Target", {3, 0, 4});
    GameObject& cam = w.at("Cam", {0, 0, 0});
    auto& rig = cam.addComponent<CameraClass>();
    rig.target.push_back(Ref<GameObject>(&target));
    w.frame();  // start, then the first look and slide
    const float slide = 10 * static_cast<float>(RigWorld::kFrame);
    // The start moves the camera, created 5 m away, to 7 m out and 2 m up. Each frame's 0.2 m
    // slide runs at right angles to the radius, so r grows by Pythagoras: sqrt(49 + 0.04) is about
    // 7.0029.
    float r = 7;
    r = std::sqrt(r * r + slide * slide);
    for (int i = 0; i < 100; ++i) {
        const glm::vec3 off = cam.transform().position() - target.transform().position();
        ASSERT_NEAR(off.y, 2, 1e-4f);
        ASSERT_NEAR(std::hypot(off.x, off.z), r, 1e-3f) << "frame " << i;
        r = std::sqrt(r * r + slide * slide);
        w.frame();
    }
    EXPECT_GT(r, 7.1f);
}

TEST(CameraFollow, KeepsTheStartOffsetAndItsOwnRotation) {
    RigWorld w;
    GameObject& player = w.at("Player", {1, 0, 1});
    GameObject& cam = w.at("Cam", {1, 5, -6});
    cam.transform().setEulerAngles({20, 0, 0});
    const glm::quat facing = cam.transform().rotation();
    cam.addComponent<CameraFollow>().player = &player;
    // This frame fixes the offset, (1, 5, -6) minus (1, 0, 1) = (0, 5, -7); added to the player's
    // later (10, 1, 30) it gives (10, 6, 23), and the player's turn plays no part.
    w.frame();
    player.transform().setPosition({10, 1, 30});
    player.transform().setEulerAngles({0, 120, 0});
    w.frame();
    EXPECT_EQ(cam.transform().position(), glm::vec3(10, 6, 23));
    EXPECT_EQ(cam.transform().rotation(), facing);
}

TEST(LookAtt, AimsAtTheSelectedFormsTargetAndKeepsTheLastValidOne) {
    RigWorld w;
    GameObject& cam = w.at("Cam", {0, 3, 0});
    auto& look = cam.addComponent<LookAtt>();
    const glm::vec3 spots[] = {{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}};
    for (int i = 0; i < 3; ++i) look.target.push_back(Ref<GameObject>(&w.at("Form" + std::to_string(i), spots[i])));
    struct Case {
        int form;
        int changer;
        int aimedAt;
    };
    // One world runs the whole list, so order matters: 3 and -1 lie outside the three targets and
    // must keep the 2 chosen just before them.
    const Case cases[] = {{0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {2, 2, 2}, {3, 2, 2}, {-1, 2, 2}, {0, 0, 0}};
    for (const Case& c : cases) {
        state::MainmenuScript::DoziDoRurizINT = c.form;
        w.frame();
        EXPECT_EQ(state::LookAtt::changer, c.changer) << "form " << c.form;
        EXPECT_LT(aimError(cam, spots[c.aimedAt]), 1e-5f) << "form " << c.form;
    }
    EXPECT_TRUE(w.engine.stops().empty());
}

TEST(Lohh, LooksAtItsTargetAndFolzCopiesOnlyThePosition) {
    RigWorld w;
    GameObject& target = w.at("Target", {4, 1, 9});
    target.transform().setEulerAngles({0, 45, 0});
    GameObject& looker = w.at("Looker", {0, 0, 0});
    looker.addComponent<Lohh>().target = &target;
    GameObject& copier = w.at("Copier", {0, 0, 0});
    copier.addComponent<Folz>().Target = &target;
    w.frame();
    // Moving the target after the first frame shows that both scripts read it again rather than
    // once at start.
    target.transform().setPosition({-3, 2, 5});
    w.frame();
    EXPECT_LT(aimError(looker, {-3, 2, 5}), 1e-5f);
    EXPECT_EQ(copier.transform().position(), glm::vec3(-3, 2, 5));
    EXPECT_EQ(copier.transform().rotation(), glm::quat(1, 0, 0, 0));
}

TEST(StayInside2, FollowsItsParentAndStaysInsideTheMinimapSquare) {
    struct Case {
        const char* name;
        float size;
        glm::vec3 expected;
    };
    // Parent at (9, 0, -7), marker height 3, the form's minimap camera at (1, 50, 2).
    const Case cases[] = {
        {"size 0 holds it at the camera's x and z", 0, {1, 3, 2}},
        {"size 4 clamps both sides", 4, {5, 3, -2}},
        {"size 20 leaves it on its parent", 20, {9, 3, -7}},
        // Crossed bounds: below the lower bound goes to it, else above the upper to that.
        {"a negative size is clamped lower bound first", -1, {0, 3, 3}},
    };
    // Size 4 allows x from -3 to 5 and z from -2 to 6, so (9, -7) becomes (5, -2). Size -1 gives x
    // a lower bound of 2 and an upper of 0: 9 is not below 2 but is above 0, giving 0, while z's
    // -7 is below its lower bound of 3 and goes to 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigWorld w;
        // Form 1 selects Cam1; Cam0 sits far off, so reading the wrong entry would give a
        // different position.
        state::MainmenuScript::DoziDoRurizINT = 1;
        GameObject& parent = w.at("Parent", {9, 0, -7});
        GameObject& marker = w.at("Marker", {9, 3, -7}, &parent);
        auto& stay = marker.addComponent<StayInside2>();
        stay.MinimapCam.push_back(Ref<GameObject>(&w.at("Cam0", {100, 50, 100})));
        stay.MinimapCam.push_back(Ref<GameObject>(&w.at("Cam1", {1, 50, 2})));
        stay.MinimapSize = c.size;
        w.frame();
        EXPECT_EQ(marker.transform().position(), c.expected);
    }
}

TEST(OFFSCreen, PinsToTheViewEdgeBeyond200MetresAndRestsAboveItsParentWithin) {
    struct Case {
        float distance;
        bool pinned;
    };
    const Case cases[] = {{200, false}, {200.01f, true}, {150, false}, {5000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        RigWorld w;
        state::MainmenuScript::DoziDoRurizINT = 2;
        GameObject& playerMarker = w.at("PlayerMarker", {0, 0, 0});
        GameObject& camObject = w.at("Cam", {0, 10, -10});
        Camera& cam = camObject.addComponent<Camera>();
        GameObject& parent = w.at("Distant", {30, 0, 30});
        GameObject& marker = w.at("Marker", {0, 0, 0}, &parent);
        auto& off = marker.addComponent<OFFSCreen>();
        for (int i = 0; i < 3; ++i) {
            off.cam.push_back(Ref<Camera>(&cam));
            off.target.push_back(Ref<GameObject>(&playerMarker));
        }
        w.frame();  // start: near, rests above its parent
        // The marker itself is moved, not its parent, which stays about 42 m from the player
        // marker: the distance that counts is the marker's own. Exactly 200 is still near and
        // 200.01 is not.
        marker.transform().setPosition({c.distance, 0, 0});
        w.frame();
        EXPECT_EQ(off.PlayerQuad.get(), &playerMarker);
        if (c.pinned) {
            const glm::vec3 v = cam.worldToViewport(marker.transform().position());
            EXPECT_NEAR(v.x, 1, 1e-4f);  // on the right edge, the marked object's side
            EXPECT_GE(v.y, -1e-4f);
            EXPECT_LE(v.y, 1 + 1e-4f);
            EXPECT_NEAR(v.z, 1, 1e-3f);  // a metre in front of the camera
        } else {
            EXPECT_EQ(marker.transform().localPosition(), glm::vec3(0, 46, 0));
        }
    }
}

}  // namespace
}  // namespace tri::test
