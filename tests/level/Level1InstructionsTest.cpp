// The start-of-level instruction panel: time stopped behind it, the text per
// scene, and play from its OK button.
#include "level/Level1Instructions.h"
#include "platform/ui/Button.h"
#include "tests/level/WidgetFixture.h"

using namespace tri;
using namespace tri::game;

namespace {

// Drives the instruction panel through a small scene loaded under different build indexes. The
// script's first frame stops time, shows the panel, hides the minimap and robot canvas, and picks
// the text by build index. A click on the OK button, bound to the script's handler, must undo all
// of that except the text.
class Level1InstructionsTest : public test::WidgetScene {
protected:
    // Differs from every text the script sets, so finding it on the label proves the script left
    // the label alone.
    static constexpr const char* kSceneText = "Reach the harbour";

    // The panel starts inactive and the other two objects active, the reverse of what the first
    // frame must produce, so the checks can't pass on the loaded state alone. Nothing has run when
    // this returns: the caller still has to drive a frame.
    void loadPanel(int buildIndex) {
        load(json::array({
                 {{"name", "Panel"},
                  {"active", false},
                  {"children", json::array({{{"name", "Text"}, {"components", json::array({{{"type", "Text"}, {"text", kSceneText}}})}},
                                            {{"name", "Ok"}, {"components", json::array({{{"type", "Image"}}, {{"type", "Button"}}})}}})}},
                 {{"name", "RobotCanvas"}},
                 {{"name", "Minimap"}},
                 {{"name", "Instructions"},
                  {"components", json::array({{{"type", "Level1Instructions"},
                                               {"InstructionPanel", "Panel"},
                                               {"Robotcanvas", "RobotCanvas"},
                                               {"minimap", "Minimap"},
                                               {"InstructiuonText", "Panel/Text"}}})}},
             }),
             buildIndex);
    }
};

TEST_F(Level1InstructionsTest, PanelStopsTimeAndSetsTheTextOfItsScene) {
    struct Case {
        int buildIndex;
        std::string text;
    };
    // Indexes 1 to 3 and 10 to 12 get their own text. 4, 9 and 13 sit just outside those ranges
    // and pin their edges.
    const Case cases[] = {
        {1, " Eliminate the Enemy Robots "},  {2, " Eliminate the Enemy Robots "},  {3, " Eliminate the Enemy Robots "},
        {4, kSceneText},                      {5, kSceneText},                      {9, kSceneText},
        {10, " Shoot down the Enemy Robots "}, {11, " Shoot down the Enemy Robots "}, {12, " Shoot down the Enemy Robots "},
        {13, kSceneText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buildIndex);
        loadPanel(c.buildIndex);
        // The same engine serves each case and the previous one left time at 0, so without this
        // the check below could pass on a leftover value.
        engine.setTimeScale(1.0f);
        frames(1);
        EXPECT_EQ(engine.timeScale(), 0.0f);
        EXPECT_TRUE(active("Panel"));
        EXPECT_FALSE(active("Minimap"));
        EXPECT_FALSE(active("RobotCanvas"));
        EXPECT_EQ(component<Text>("Panel/Text").text(), c.text);
    }
}

TEST_F(Level1InstructionsTest, OkButtonStartsPlay) {
    loadPanel(5);
    auto& ok = component<Button>("Panel/Ok");
    ok.bind(ButtonEvent::Click, object("Instructions"), "OkBtn");
    frames(3);
    // One handler is bound, so one call is expected, and it must work while time is stopped.
    EXPECT_EQ(ok.fire(ButtonEvent::Click), 1);
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_FALSE(active("Panel"));
    EXPECT_TRUE(active("Minimap"));
    EXPECT_TRUE(active("RobotCanvas"));
}

}  // namespace
