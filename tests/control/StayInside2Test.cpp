// A minimap marker that keeps its last answers writes, pass by pass, the very
// bits the passes work out afresh, while its fighter stands, walks, turns and
// is handed to another parent, and while the camera and the size change.
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "control/StayInside2.h"
#include "core/ChainKey.h"
#include "core/GameState.h"
#include "platform/engine/Engine.h"

using namespace tri;
using namespace tri::game;

namespace tri::test {
namespace {

// Compares bytes, not values: 0 and -0 differ here although == calls them equal, and a NaN matches
// a NaN with the same bits.
bool sameBits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Tests lo first and accepts lo > hi, which a negative MinimapSize produces and std::clamp doesn't
// allow. With centre 0 and size -2 the bounds are 2 and -2: 0 becomes 2, and 3 becomes -2.
float clampInto(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

TEST(ChainKey, IsUnchangedOnlyForTheSameValuesBitForBitAtTheSameDepth) {
    Engine e;
    GameObject& root = e.createObject("Root");
    GameObject& mid = e.createObject("Mid", &root);
    GameObject& leaf = e.createObject("Leaf", &mid);
    GameObject& other = e.createObject("Other");
    ChainKey key;
    // unchanged() records as well as compares, so a first call answers false and an immediate
    // second one true. The loop below relies on the same pair of answers after each change.
    EXPECT_FALSE(key.unchanged(leaf.transform()));  // nothing recorded yet
    EXPECT_TRUE(key.unchanged(leaf.transform()));
    struct Change {
        const char* what;
        void (*apply)(GameObject& root, GameObject& mid, GameObject& leaf, GameObject& other);
    };
    // The changes build on one another, so their order counts. The negative zero differs from the
    // position the first entry set only in the sign of x, and the last three entries take the leaf
    // from depth three to two, to one and back to three.
    const Change changes[] = {
        {"the leaf moved", [](GameObject&, GameObject&, GameObject& l, GameObject&) { l.transform().setLocalPosition({0, 1, 0}); }},
        {"the root turned", [](GameObject& r, GameObject&, GameObject&, GameObject&) { r.transform().setEulerAngles({0, 30, 0}); }},
        {"the middle scaled", [](GameObject&, GameObject& m, GameObject&, GameObject&) { m.transform().setLocalScale({2, 2, 2}); }},
        {"a zero turned negative", [](GameObject&, GameObject&, GameObject& l, GameObject&) { l.transform().setLocalPosition({-0.0f, 1, 0}); }},
        {"the leaf went under a root of its own",
         [](GameObject&, GameObject&, GameObject& l, GameObject& o) { l.setParent(&o, false); }},
        {"the leaf became a root, its own values kept",
         [](GameObject&, GameObject&, GameObject& l, GameObject&) { l.setParent(nullptr, false); }},
        {"it went back under the chain it left",
         [](GameObject&, GameObject& m, GameObject& l, GameObject&) { l.setParent(&m, false); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(root, mid, leaf, other);
        EXPECT_FALSE(key.unchanged(leaf.transform()));
        EXPECT_TRUE(key.unchanged(leaf.transform()));
    }
}

TEST(StayInside2, KeptAnswersAreTheBitsThePassesWorkOut) {
    resetGameState();
    state::MainmenuScript::DoziDoRurizINT = 0;
    Engine e;
    GameObject& fighter = e.createObject("Fighter");
    GameObject& body = e.createObject("Body", &fighter);
    GameObject& spare = e.createObject("Spare");
    GameObject& marker = e.createObject("Marker", &body);
    GameObject& cam = e.createObject("Cam");
    fighter.transform().setPosition({9, 0, -7});
    fighter.transform().setEulerAngles({0, 40, 0});
    body.transform().setLocalPosition({0, 1, 0});
    marker.transform().setLocalPosition({0, 3.2f, 0});
    cam.transform().setPosition({1, 50, 2});
    auto& stay = marker.addComponent<StayInside2>();
    stay.MinimapCam.push_back(Ref<GameObject>(&cam));
    stay.MinimapSize = 6;

    // A fixed seed repeats the same sequence of steps on each run with the same standard library,
    // so a frame number in a failure message can be found again.
    std::mt19937 rng(8);
    auto u = [&] { return std::uniform_real_distribution<float>(-1, 1)(rng); };
    int kept = 0;
    for (int frame = 0; frame < 600; ++frame) {
        // Mostly standing still (where answers are kept), now and then a step,
        // a turn, another parent, a camera move or a new size.
        switch (rng() % 12) {
            case 0: fighter.transform().translate({u(), 0, u()}); break;
            case 1: fighter.transform().rotate({0, 20 * u(), 0}); break;
            case 2: body.transform().setLocalPosition({0.1f * u(), 1, 0}); break;
            case 3: marker.setParent(marker.parent() == &body ? &spare : &body, true); break;
            case 4: cam.transform().setPosition({5 * u(), 50, 5 * u()}); break;
            // The size can come out negative, which swaps the clamp's bounds; clampInto handles
            // that case.
            case 5: stay.MinimapSize = 8 * u(); break;
            default: break;
        }
        Transform& own = marker.transform();
        // Looked up anew in each frame, because the switch above may have changed the parent.
        const Transform& up = marker.parent()->transform();

        // The expected follow is the parent's position at the marker's own height, in the parent's
        // space. It must be worked out before update(), which overwrites the position it is read
        // from.
        glm::vec3 temp = up.position();
        temp.y = own.position().y;
        const glm::vec3 followed = up.inverseTransformPoint(temp);
        const glm::vec3 before = own.localPosition();
        const uint32_t version = own.version();
        stay.update();
        ASSERT_TRUE(sameBits(own.localPosition(), followed)) << "frame " << frame << ", follow";
        ASSERT_TRUE(sameBits(stay.TempV3, temp)) << "frame " << frame;
        // Even a pass whose answer was kept has to write it: the version rises by exactly one for
        // update() and by one more for lateUpdate().
        ASSERT_EQ(own.version(), version + 1) << "frame " << frame << ": the pass writes";

        // The clamp starts from where update() left the marker and limits only x and z. With the
        // starting values, camera x 1 and size 6 allow -5 to 7, so a marker at 9 goes to 7; on z,
        // -4 to 8 brings -7 to -4.
        const glm::vec3 c = cam.transform().position();
        glm::vec3 p = own.position();
        p.x = clampInto(p.x, c.x - stay.MinimapSize, c.x + stay.MinimapSize);
        p.z = clampInto(p.z, c.z - stay.MinimapSize, c.z + stay.MinimapSize);
        const glm::vec3 clamped = up.inverseTransformPoint(p);
        stay.lateUpdate();
        ASSERT_TRUE(sameBits(own.localPosition(), clamped)) << "frame " << frame << ", clamp";
        ASSERT_EQ(own.version(), version + 2) << "frame " << frame;
        // Counts the frames that end on the bits they began with, although both passes wrote in
        // between. Six of the twelve draws change nothing, so about 300 of the 600 frames are
        // expected to count, well over the 200 asked for below.
        if (sameBits(before, own.localPosition())) ++kept;
    }
    EXPECT_GT(kept, 200);  // many frames stood still: the kept answers were used
}

}  // namespace
}  // namespace tri::test
