// The holder a gun finds when it starts is the one a search by name finds,
// however the scene changed since the last gun looked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "combat/Holders.h"
#include "platform/engine/Engine.h"

namespace tri::test {
namespace {

using game::findHolder;

constexpr const char* kName = "EnemyBullet";

struct HolderCase {
    const char* what;
    // Changes the scene after a first lookup found `first`; returns what a
    // search by name should find now (nullptr for nothing).
    std::function<GameObject*(Engine&, GameObject& first)> change;
};

const HolderCase kCases[] = {
    {"unchanged", [](Engine&, GameObject& first) { return &first; }},
    {"destroyed, another made",
     [](Engine& e, GameObject& first) {
         e.destroy(first);
         e.runFrame(0.02);
         return &e.createObject(kName);
     }},
    {"destroyed, none left",
     [](Engine& e, GameObject& first) -> GameObject* {
         e.destroy(first);
         e.runFrame(0.02);
         return nullptr;
     }},
    {"deactivated, a second one active",
     [](Engine& e, GameObject& first) {
         GameObject& second = e.createObject(kName);
         first.setActive(false);
         return &second;
     }},
    {"renamed",
     [](Engine&, GameObject& first) -> GameObject* {
         first.setName("Elsewhere");
         return nullptr;
     }},
};

TEST(Holders, AHolderFoundBeforeIsHandedOutOnlyWhileASearchWouldStillFindIt) {
    for (const HolderCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Engine e;
        GameObject& first = e.createObject(kName);
        e.createObject("Other");
        ASSERT_EQ(findHolder(e, kName), &first);
        GameObject* expected = c.change(e, first);
        EXPECT_EQ(findHolder(e, kName), expected);
        EXPECT_EQ(findHolder(e, kName), e.find(kName));
    }
}

TEST(Holders, EachEngineGetsItsOwnHolder) {
    Engine a, b;
    GameObject& inA = a.createObject(kName);
    GameObject& inB = b.createObject(kName);
    EXPECT_EQ(findHolder(a, kName), &inA);
    EXPECT_EQ(findHolder(b, kName), &inB);
    EXPECT_EQ(findHolder(a, kName), &inA);
    EXPECT_EQ(findHolder(a, "BulletsPrefabs"), nullptr);
}

}  // namespace
}  // namespace tri::test
