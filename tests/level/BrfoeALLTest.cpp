// The level intro: what happens 4 s after it starts (per scene) and the switch
// of play and intro objects 3 s later.
#include "combat/ShooterScript.h"
#include "level/BrfoeALL.h"
#include "platform/anim/Animation.h"
#include "tests/level/WidgetFixture.h"

using namespace tri;
using namespace tri::game;

namespace {

// One frame is 0.25 s, as 16 frames make 4 s. The frame in which the script starts does not count
// towards the wait, so each effect is checked one frame after its frame count.
class BrfoeALLTest : public test::WidgetScene {
protected:
    // In frames of kFrame from the frame the script starts in.
    static constexpr int kIntroFrames = 16;  // 4 s
    static constexpr int kOutroFrames = 12;  // 3 s

    // The start states make each switch visible: Hero and Hud begin inactive and must come on,
    // IntroCam begins active and must go off. IntroProp begins inactive, which shows whether the 4
    // s step brought it on.
    void loadIntro(int buildIndex) {
        const json lionClips = json::array({{{"name", "idle"}, {"length", 1}}, {{"name", "death"}, {"length", 2}, {"wrap", "clamp"}}});
        load(json::array({
                 {{"name", "Lion"}, {"components", json::array({{{"type", "Animation"}, {"clips", lionClips}, {"clip", "idle"}}})}},
                 {{"name", "Shooter"},
                  {"components", json::array({{{"type", "ShooterScript"},
                                               {"Bullet_Emitter", "Shooter/Emitter"},
                                               {"Bullet", "Round"},
                                               {"CAnvass", "Shooter/Flash"}}})},
                  {"children", json::array({{{"name", "Emitter"}}, {{"name", "Flash"}, {"active", false}}})}},
                 {{"name", "IntroCam"}},
                 {{"name", "IntroProp"}, {"active", false}},
                 {{"name", "Hero"}, {"active", false}},
                 {{"name", "Hud"}, {"active", false}},
                 {{"name", "Intro"},
                  {"components", json::array({{{"type", "BrfoeALL"},
                                               {"TrueObject", {"Hero", "Hud"}},
                                               {"FlseObject", {"IntroCam", "IntroProp"}},
                                               {"stopshott", "Shooter"},
                                               {"Lion", "Lion"}}})}},
             }),
             buildIndex,
             json::array({{{"name", "Round"},
                           {"components", json::array({{{"type", "SphereCollider"}, {"radius", 0.05}, {"isTrigger", true}},
                                                       {{"type", "Rigidbody"}, {"useGravity", false}}})}}}));
    }
    bool lionDies() { return component<Animation>("Lion").isPlaying("death"); }
    int shots() { return component<ShooterScript>("Shooter").shotsFired; }
};

TEST_F(BrfoeALLTest, AfterFourSecondsTheIntroEndsItsWayAndTheShooterStops) {
    struct Case {
        int buildIndex;
        bool lionDeath;
        bool introProp;
    };
    // The outcomes exclude each other: nine indices play the lion's death, 3 and 7 bring on
    // IntroProp, 1 and 12 do neither. The shooter must stop in every row.
    const Case cases[] = {
        {0, true, false},  {2, true, false},  {4, true, false},  {5, true, false},   {6, true, false},
        {8, true, false},  {9, true, false},  {10, true, false}, {11, true, false},  {3, false, true},
        {7, false, true},  {1, false, false}, {12, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buildIndex);
        loadIntro(c.buildIndex);
        engine.setTimeScale(0.0f);
        frames(1);  // both scripts start here
        EXPECT_EQ(engine.timeScale(), 1.0f);
        // With the start frame this makes 16 frames, 3.75 s after the start, so nothing may have
        // happened yet. The next frame reaches 4 s.
        frames(kIntroFrames - 1);
        EXPECT_FALSE(lionDies());
        EXPECT_FALSE(active("IntroProp"));
        EXPECT_TRUE(component<ShooterScript>("Shooter").isInvoking(&ShooterScript::Shoott));
        const int firedBefore = shots();
        // Without a shot before the stop, the equal counts at the end would prove nothing.
        EXPECT_GT(firedBefore, 0);

        frames(1);
        EXPECT_EQ(lionDies(), c.lionDeath);
        EXPECT_EQ(active("IntroProp"), c.introProp);
        EXPECT_FALSE(component<ShooterScript>("Shooter").isInvoking(&ShooterScript::Shoott));
        // Counted after the stop frame, so a shot in that same frame is allowed; the four frames
        // after it, 1 s, must add none.
        const int firedAtStop = shots();
        frames(4);
        EXPECT_EQ(shots(), firedAtStop);
    }
}

// One scene of each kind: 1 does nothing visible at 4 s, 3 brings on IntroProp, which must then go
// off again, and 6 plays the lion's death. After 28 frames the sequence still waits; frame 29 does
// the whole switch and ends it.
TEST_F(BrfoeALLTest, SevenSecondsAfterStartPlayObjectsReplaceIntroObjects) {
    for (int buildIndex : {1, 3, 6}) {
        SCOPED_TRACE(buildIndex);
        loadIntro(buildIndex);
        frames(kIntroFrames + kOutroFrames);
        EXPECT_FALSE(active("Hero"));
        EXPECT_TRUE(active("IntroCam"));
        EXPECT_EQ(component<BrfoeALL>("Intro").runningSequences(&BrfoeALL::StarAniammtion), 1);
        frames(1);
        EXPECT_TRUE(active("Hero"));
        EXPECT_TRUE(active("Hud"));
        EXPECT_FALSE(active("IntroCam"));
        EXPECT_FALSE(active("IntroProp"));
        EXPECT_EQ(component<BrfoeALL>("Intro").runningSequences(&BrfoeALL::StarAniammtion), 0);
    }
}

TEST_F(BrfoeALLTest, IntroMaySwitchOffItsOwnObject) {
    loadIntro(2);
    auto& intro = component<BrfoeALL>("Intro");
    // Added before the first frame. The intro's own object stands third of four, so the sequence
    // deactivates its own object in mid-list and must still reach Shooter.
    intro.FlseObject.push_back(Ref<GameObject>(object("Intro")));
    intro.FlseObject.push_back(Ref<GameObject>(object("Shooter")));  // entries after its own still go
    frames(kIntroFrames + kOutroFrames + 1);
    EXPECT_TRUE(active("Hero"));
    EXPECT_FALSE(active("Intro"));
    EXPECT_FALSE(active("Shooter"));
    EXPECT_EQ(intro.runningSequences(&BrfoeALL::StarAniammtion), 0);
    EXPECT_EQ(engine.stopCount(), 0);
}

// The first 16 frames leave the wait one frame short. The 56 frames at scale 0 would be 14 s of
// running time, yet add nothing; a single running frame then completes the 4 s.
TEST_F(BrfoeALLTest, StoppedTimeHoldsTheIntro) {
    loadIntro(2);
    frames(kIntroFrames);
    engine.setTimeScale(0.0f);
    frames(2 * (kIntroFrames + kOutroFrames));
    EXPECT_FALSE(lionDies());
    EXPECT_FALSE(active("Hero"));
    engine.setTimeScale(1.0f);
    frames(1);
    EXPECT_TRUE(lionDies());
}

}  // namespace
