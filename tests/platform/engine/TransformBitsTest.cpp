// World poses read and written through short cuts (a frame that neither turns
// nor scales, chains written out for their depth) come out to the bit as the full step
// for every link, from the root down, gives them: scripts compare and store
// these values, and the game replays the same from the same start.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"

using namespace tri;

namespace {

// The same bits, a NaN matching any NaN: which NaN an operation on two of
// them gives back (its sign, its payload) follows the order the compiler puts
// the operands in, which an optimised build chooses freely; a NaN stays one.
bool sameBits(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(const glm::vec3& a, const glm::vec3& b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }
bool sameBits(const glm::quat& a, const glm::quat& b) {
    return sameBits(a.w, b.w) && sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

// The chain from the root down to t.
std::vector<const Transform*> rootFirst(const Transform& t) {
    std::vector<const Transform*> chain;
    for (const GameObject* o = &t.gameObject(); o; o = o->parent()) chain.insert(chain.begin(), &o->transform());
    return chain;
}

glm::vec3 fullInverse(const Transform& t, glm::vec3 p) {
    for (const Transform* l : rootFirst(t))
        p = (glm::inverse(l->localRotation()) * (p - l->localPosition())) / l->localScale();
    return p;
}

glm::vec3 fullForward(const Transform& t, glm::vec3 p) {
    for (const GameObject* o = &t.gameObject(); o; o = o->parent()) {
        const Transform& l = o->transform();
        p = l.localPosition() + l.localRotation() * (l.localScale() * p);
    }
    return p;
}

glm::quat fullRotation(const Transform& t) {
    const std::vector<const Transform*> chain = rootFirst(t);
    glm::quat r = chain[0]->localRotation();
    for (size_t i = 1; i < chain.size(); ++i) r = r * chain[i]->localRotation();
    return r;
}

}  // namespace

TEST(TransformBits, PointsStepsAndRotationsMatchTheFullStepsBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Coordinates that take every way through a plain frame: ordinary
    // values, both zeros, values that cancel to a zero, the non-finite.
    const float coords[] = {0.0f, -0.0f, 1.0f, -2.5f, 3.2f, 1e-30f, 1e30f, inf, -inf, nan};
    std::mt19937 rng(18), stepRng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto coord = [&] { return coords[pick(static_cast<int>(std::size(coords)))]; };

    Engine e;
    int plainLinks = 0, checked = 0;
    for (int chainCase = 0; chainCase < 200; ++chainCase) {
        // A chain of one to five links, each plain (with either sign on its
        // zero vector part), turned, or scaled.
        const int depth = 1 + pick(5);
        GameObject* o = nullptr;
        for (int d = 0; d < depth; ++d) {
            o = &e.createObject("L", o);
            Transform& t = o->transform();
            t.setLocalPosition(pick(3) == 0 ? glm::vec3(coord(), coord(), coord())
                                            : glm::vec3(pick(5) - 2.0f, pick(7) * 0.5f, 0.0f));
            switch (pick(4)) {
                case 0: t.setLocalRotation(glm::quat(1, -0.0f, -0.0f, -0.0f)); ++plainLinks; break;
                case 1: t.setLocalRotation(glm::quat(glm::vec3(0.3f * pick(9), 0.7f * pick(5), 0))); break;
                case 2: t.setLocalScale({2, 0.5f, 1}); break;
                default: ++plainLinks; break;
            }
        }
        Transform& t = o->transform();
        ASSERT_TRUE(sameBits(t.rotation(), fullRotation(t))) << "chain " << chainCase << ", depth " << depth;
        for (int k = 0; k < 20; ++k) {
            // Points on the links' own coordinates too, so offsets of zero
            // (and of a negative zero) come up.
            const glm::vec3& at = t.localPosition();
            const glm::vec3 p = pick(2) == 0 ? glm::vec3(coord(), coord(), coord())
                                             : glm::vec3(pick(2) ? at.x : coord(), coord(), pick(2) ? at.z : -0.0f);
            const glm::vec3 got = t.inverseTransformPoint(p), want = fullInverse(t, p);
            ASSERT_TRUE(sameBits(got, want)) << "chain " << chainCase << ", depth " << depth << ", point " << p.x << " "
                                             << p.y << " " << p.z << ": " << got.x << " " << got.y << " " << got.z
                                             << " against " << want.x << " " << want.y << " " << want.z;
            // The same point out of the frame into the world.
            const glm::vec3 out = t.transformPoint(p), wantOut = fullForward(t, p);
            ASSERT_TRUE(sameBits(out, wantOut)) << "chain " << chainCase << ", depth " << depth << ", point out " << p.x
                                                << " " << p.y << " " << p.z;
            // A step along the object's own axes (a pedestrian's walk): out
            // through the parents, the step turned by the world rotation, back
            // in from the root down.
            if (k % 4 == 0) {
                const float side = coords[stepRng() % std::size(coords)];  // drawn apart: the cases above stay as they were
                const glm::vec3 step = stepRng() % 2 ? glm::vec3(0, 0, 0.02f) : glm::vec3(side, 0.5f, -0.0f);
                const GameObject* parent = o->parent();
                glm::vec3 w = parent ? fullForward(parent->transform(), t.localPosition()) : t.localPosition();
                w = w + fullRotation(t) * step;
                const glm::vec3 wantStep = parent ? fullInverse(parent->transform(), w) : w;
                const glm::vec3 before = t.localPosition();
                t.translate(step, Space::Self);
                ASSERT_TRUE(sameBits(t.localPosition(), wantStep)) << "chain " << chainCase << ", depth " << depth << ", step";
                t.setLocalPosition(before);  // the chain stays as the cases above drew it
            }
            ++checked;
        }
    }
    EXPECT_GT(plainLinks, 200);  // the short cut was taken often
    EXPECT_EQ(checked, 4000);
}
