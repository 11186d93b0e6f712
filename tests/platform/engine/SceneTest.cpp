// Scene files, the build list, switching and asynchronous loads.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/prefs/Preferences.h"
#include "tests/platform/engine/EngineFixtures.h"

using namespace tri;
using tri::test::Recorder;
namespace fs = std::filesystem;

namespace {
// Takes scenes from text to running objects and checks what is built, what is refused and when a
// switch happens. BuildDir writes a menu, a level and a build list into a temporary folder; tests
// replace the level or add a bad file, load by path, index or name, and read the result back
// through find, findPath and the Recorder component. Requested and asynchronous loads take effect
// inside runFrame, so those tests run frames before they look. The journal is reached through a
// free function and not through an engine, so tests that read it clear it first.
const char* kMenu = R"({
  "objects": [
    {"name": "Canvas", "children": [
      {"name": "PausePanel", "active": false},
      {"name": "Label", "tag": "Player", "layer": "Shootable", "position": [1, 2, 3]}
    ]},
    {"name": "Controller", "components": [
      {"type": "Recorder", "label": "menu", "target": "Canvas/PausePanel",
       "items": ["Canvas/Label", null], "counter": 4, "speed": 0.5}
    ]}
  ],
  "templates": [
    {"name": "Shell", "tag": "Fire", "components": [{"type": "Recorder", "label": "shell"}]}
  ]
})";

// Gives a test its own folder, kept apart from other processes by the process id and from other
// tests by the name: process 4711 with "switch" gets triform-scenes-4711-switch. The folder is
// cleared when an object is constructed on it, not when one goes away.
struct BuildDir {
    fs::path dir;
    explicit BuildDir(const char* name) {
        dir = fs::temp_directory_path() / ("triform-scenes-" + std::to_string(::getpid()) + "-" + name);
        // The same name is used again by tests that build a folder per case, so files of the round
        // before have to go first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        write("menu.json", kMenu);
        write("level.json", R"({"objects": [{"name": "LevelRoot", "components": [{"type": "Recorder", "label": "level"}]}]})");
        // Names and indices are deliberately out of step: two entries share menu.json, so only
        // index or name tells them apart, and the level is called "1" but sits at index 2, so a
        // lookup by name cannot pass for a lookup by index.
        write("build.json", R"({"scenes": [{"name": "Intro", "file": "menu.json"}, {"name": "Menu", "file": "menu.json"},
                                           {"name": "1", "file": "level.json"}]})");
    }
    // Replaces the file if it is there. The temporary stream is closed at the end of the
    // statement, so the text can be read by the next one.
    void write(const char* f, const std::string& text) const { std::ofstream(dir / f) << text; }
};
}  // namespace

TEST(Scenes, LoaderFillsFieldsAndResolvesReferencesByPath) {
    BuildDir b("fields");
    Engine e;
    ASSERT_TRUE(e.loadSceneFile(b.dir / "menu.json"));
    GameObject* ctrl = e.find("Controller");
    ASSERT_NE(ctrl, nullptr);
    auto* r = ctrl->getComponent<Recorder>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->label, "menu");
    EXPECT_EQ(r->counter, 4);
    EXPECT_FLOAT_EQ(r->speed, 0.5f);
    // PausePanel is inactive, so resolving a reference must not skip inactive objects as find
    // does.
    EXPECT_EQ(r->target.get(), e.findPath("Canvas/PausePanel"));
    ASSERT_EQ(r->items.size(), 2u);
    // find takes a path as well as a bare name.
    EXPECT_EQ(r->items[0].get(), e.find("Canvas/Label"));
    // A null in the file keeps its place in the list as an empty reference, which is why the size
    // above is 2 and not 1.
    EXPECT_FALSE(r->items[1].alive());
    GameObject* label = e.find("Label");
    EXPECT_EQ(label->tag(), "Player");
    // The file gives the layer by name, "Shootable"; the object reports it as a number.
    EXPECT_EQ(label->layer(), 8);
    // This is the world position. It equals the one in the file because the parent, Canvas, is
    // given no position there.
    EXPECT_EQ(label->transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(e.find("PausePanel"), nullptr);  // find sees active objects only
    EXPECT_NE(e.findPath("Canvas/PausePanel"), nullptr);
    // Fields read back by name, as scenarios and diagnostics do.
    FieldContext& ctx = e.sceneContext();
    // Read by name, a reference comes back as the path of its object, the same form a scene file
    // uses.
    EXPECT_EQ(r->type().field("target")->get(*r, ctx), "Canvas/PausePanel");
    r->type().field("counter")->set(*r, 9, ctx);
    EXPECT_EQ(r->counter, 9);
}

TEST(Scenes, LoaderErrorsNameFileObjectComponentAndFieldAndBuildNothing) {
    struct Case {
        const char* scene;
        const char* expected;
    };
    // Both -1e300 and 1e39 are valid doubles but lie beyond a float's range of about 3.4e38, so
    // the loader has to check before it narrows them. The last text breaks off inside the array,
    // so it fails in the parser, before there is any object to name.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "speed": "fast"}]}]})",
         "object 'A', component 'Recorder', field 'speed': expected a number"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Recorder", "target": "Nowhere"}]}]}]})",
         "object 'A/B', component 'Recorder', field 'target': no object at path 'Nowhere'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "spede": 1}]}]})",
         "field 'spede': no such field"},
        {R"({"objects": [{"name": "A", "components": [{"type": "NoSuchScript"}]}]})",
         "component 'NoSuchScript': no component or script of that type"},
        {R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})", "object 'A': unknown key 'positon'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "speed": -1e300}]}]})",
         "field 'speed': expected a number within float range"},
        {R"({"objects": [{"name": "A", "position": [0, 1e39, 0]}]})", "position: expected numbers within float range"},
        {R"({"objects": [{"name": "A"}, )", "not valid JSON"},
    };
    for (const Case& c : cases) {
        BuildDir b("errors");
        b.write("bad.json", c.scene);
        Engine e;
        ASSERT_TRUE(e.loadSceneFile(b.dir / "menu.json"));
        // Starts after the good load, so the count below is that of the bad file alone.
        LogCapture cap;
        EXPECT_FALSE(e.loadSceneFile(b.dir / "bad.json"));
        ASSERT_EQ(cap.diagnostics().size(), 1u) << c.scene;
        EXPECT_NE(cap.diagnostics()[0].find(c.expected), std::string::npos) << cap.diagnostics()[0];
        EXPECT_NE(cap.diagnostics()[0].find("bad.json"), std::string::npos);
        EXPECT_NE(e.find("Controller"), nullptr) << "the current scene stays";
        // Every case names its root A, a name that menu.json does not use, so finding one would
        // mean part of the bad file was built.
        EXPECT_EQ(e.find("A"), nullptr) << "nothing of the bad file is built";
    }
}

TEST(Scenes, SwitchByIndexOrNameHappensNextFrameAndKeepsTimeScaleAndPreferences) {
    BuildDir b("switch");
    const fs::path prefsDir = b.dir / "prefs";
    Engine e({prefsDir, b.dir / "build.json"});
    // This only requests the switch; the frame that follows carries it out.
    ASSERT_TRUE(e.loadScene(1));
    e.runFrame();
    EXPECT_EQ(e.sceneIndex(), 1);
    EXPECT_EQ(e.sceneName(), "Menu");
    e.setTimeScale(0.3f);
    e.prefs().setInt("Level", 2);
    // A string is looked up by name, so this asks for the entry named "1" at index 2, not for
    // index 1, which is already current.
    ASSERT_TRUE(e.loadScene("1"));
    EXPECT_NE(e.find("Controller"), nullptr);  // not before the next frame
    e.runFrame();
    EXPECT_EQ(e.sceneIndex(), 2);
    EXPECT_EQ(e.find("Controller"), nullptr);
    EXPECT_NE(e.find("LevelRoot"), nullptr);
    // The time scale and the preferences belong to the engine, not to the scene, so the switch
    // leaves them alone.
    EXPECT_FLOAT_EQ(e.timeScale(), 0.3f);
    EXPECT_EQ(e.prefs().getInt("Level"), 2);
    // Handed to the preference writer on the switch; on disk once it has written.
    for (int ms = 0; ms < 5000 && !fs::exists(prefsDir / "prefs.json"); ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above also ends when its 5000 rounds are used up, so the file has to be checked
    // once more.
    EXPECT_TRUE(fs::exists(prefsDir / "prefs.json"));
}

TEST(Scenes, UnknownIndexOrNameIsRefusedAndTheSceneStays) {
    BuildDir b("refuse");
    Engine e({{}, b.dir / "build.json"});
    e.loadScene(2);
    e.runFrame();
    LogCapture cap;
    // The list has indices 0 to 2, so 3 is just past the end and -1 just before the start. "11"
    // begins with the existing name "1" and must not match it in part.
    EXPECT_FALSE(e.loadScene(3));
    EXPECT_FALSE(e.loadScene(-1));
    EXPECT_FALSE(e.loadScene("11"));
    // An accepted request would show only after a frame, so one is run before checking that the
    // scene stayed.
    e.runFrame();
    EXPECT_EQ(e.sceneIndex(), 2);
    EXPECT_NE(e.find("LevelRoot"), nullptr);
    EXPECT_EQ(cap.diagnostics().size(), 3u);
}

TEST(Scenes, UnloadEndsSequencesAndCallsOfTheOldScene) {
    BuildDir b("unload");
    Engine e({{}, b.dir / "build.json"});
    e.loadScene(1);
    e.runFrame();
    // Points into the scene that is about to go, so it must not be used after the switch below.
    auto* r = e.find("Controller")->getComponent<Recorder>();
    r->startSequence(&Recorder::Count);
    // First due after 0.1 s, well within the 3 s run after the switch, so a call left behind would
    // have its chance to fire.
    r->invokeRepeating(&Recorder::Bump, 0.1, 0.1);
    e.loadScene(2);
    e.runFrame();
    EXPECT_EQ(e.scheduler().waitingSequences(), 0u);
    e.runSeconds(3);  // nothing of the old scene is resumed or called
}

TEST(Scenes, AsyncLoadReportsProgressAndSwitchesOnce) {
    BuildDir b("async");
    // A large scene so reading takes a moment.
    std::string big = R"({"objects": [)";
    // The raw strings break off inside a JSON string, so the number lands within the quotes and
    // the names run from "O0" to "O2999". A comma goes before each entry but the first.
    for (int i = 0; i < 3000; ++i) big += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + R"(", "position": [1, 2, 3]})";
    big += "]}";
    b.write("level.json", big);
    Engine e({{}, b.dir / "build.json"});
    e.loadScene(1);
    e.runFrame();
    auto load = e.loadSceneAsync(2);
    // Below any valid progress, so the first comparison in the loop holds.
    float last = -1;
    int frames = 0, switches = 0;
    int lastIndex = e.sceneIndex();
    // Frames go on while the worker reads; give a slow (sanitised) build time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!load->isDone() && std::chrono::steady_clock::now() < deadline) {
        const float p = load->progress();
        // Progress may stand still between frames but must not go back.
        EXPECT_GE(p, last);
        EXPECT_LE(p, 1.0f);
        last = p;
        e.runFrame();
        if (e.sceneIndex() != lastIndex) ++switches;
        lastIndex = e.sceneIndex();
        ++frames;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(load->isDone());
    EXPECT_GT(frames, 0);  // the old scene played on while the file was read
    EXPECT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(e.sceneIndex(), 2);
    e.runFrames(5);
    EXPECT_EQ(switches, 1);
    // The last object in the file is there, so the scene was built to its end.
    EXPECT_NE(e.find("O2999"), nullptr);
}

namespace {
// A scene of `n` roots, each with a recorder that names the next object; the
// last object's recorder gets `lastField` too.
std::string bigScene(int n, const std::string& lastField = "") {
    std::string s = R"({"objects": [)";
    // Object i names object (i + 1) % n: with n = 3, O0 names O1, O1 names O2 and O2 names O0. All
    // references but the last point forward, to objects that come later in the file.
    for (int i = 0; i < n; ++i) {
        // lastField is pasted in as raw JSON after the target, so it has to bring its own leading
        // comma, as in: , "speed": "fast".
        s += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + R"(", "components": [{"type": "Recorder", "label": "new", "target": "O)" +
             std::to_string((i + 1) % n) + "\"" + (i == n - 1 ? lastField : "") + "}]}";
    }
    return s + "]}";
}
}  // namespace

TEST(Scenes, AsyncLoadBuildsOverFramesAndNothingOfItIsSeenBeforeTheSwitch) {
    BuildDir b("async-frames");
    constexpr int kObjects = 6000;  // several frames' worth of building
    b.write("level.json", bigScene(kObjects));
    Engine e({{}, b.dir / "build.json"});
    ASSERT_TRUE(e.loadSceneNow(1));
    // Drops the lines of earlier loads and tests, so that any "new." line found below comes from
    // this load.
    tri::test::journal().clear();
    auto load = e.loadSceneAsync(2);
    int buildingFrames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!load->isDone() && !load->failed() && std::chrono::steady_clock::now() < deadline) {
        const float before = load->progress();
        e.runFrame();
        // The frame that finishes the load has also switched scenes, so the checks below, which
        // expect the old one, no longer apply.
        if (load->isDone()) break;
        EXPECT_GE(load->progress(), before);
        // Counts the frames in which progress moved, starting from 0.4; movement below that does
        // not count towards building.
        if (load->progress() > before && before >= 0.4f) ++buildingFrames;
        // The old scene plays on, whole; nothing of the new one exists yet.
        EXPECT_EQ(e.sceneIndex(), 1);
        EXPECT_NE(e.find("Controller"), nullptr);
        EXPECT_EQ(e.findPath("O0"), nullptr);
        // rfind with position 0 matches only at the start of the line, so this is a test for a
        // prefix. bigScene labels its recorders "new", so a line such as "new.awake" would mean a
        // script of the new scene had already run.
        for (const std::string& line : tri::test::journal()) ASSERT_NE(line.rfind("new.", 0), 0u) << line;
    }
    ASSERT_TRUE(load->isDone());
    EXPECT_GE(buildingFrames, 2) << "the build is spread over frames";
    EXPECT_EQ(e.sceneIndex(), 2);
    EXPECT_EQ(e.find("Controller"), nullptr);
    GameObject* last = e.findPath("O" + std::to_string(kObjects - 1));
    ASSERT_NE(last, nullptr);
    // The last reference wraps round to the first object: (5999 + 1) % 6000 is 0.
    EXPECT_EQ(last->getComponent<Recorder>()->target.get(), e.findPath("O0"));
}

TEST(Scenes, AsyncLoadWithAnErrorAtTheEndBuildsNothingAndTheSceneStays) {
    BuildDir b("async-error");
    // The fault sits in the last of 3000 objects, so all those before it are good and the loader
    // has to discard them.
    b.write("level.json", bigScene(3000, R"(, "speed": "fast")"));
    Engine e({{}, b.dir / "build.json"});
    ASSERT_TRUE(e.loadSceneNow(1));
    // Compared after the failure, to show that no root was added or lost, whatever its name.
    const size_t roots = e.roots().size();
    tri::test::journal().clear();
    LogCapture cap;
    auto load = e.loadSceneAsync(2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!load->failed() && !load->isDone() && std::chrono::steady_clock::now() < deadline) e.runFrame();
    ASSERT_TRUE(load->failed());
    ASSERT_EQ(cap.diagnostics().size(), 1u);
    EXPECT_NE(cap.diagnostics()[0].find("object 'O2999', component 'Recorder', field 'speed'"), std::string::npos)
        << cap.diagnostics()[0];
    EXPECT_EQ(e.sceneIndex(), 1);
    EXPECT_EQ(e.roots().size(), roots);
    EXPECT_EQ(e.findPath("O0"), nullptr);
    for (const std::string& line : tri::test::journal()) EXPECT_NE(line.rfind("new.", 0), 0u) << line;
}

TEST(Scenes, APathNamesTheFirstObjectInSceneOrder) {
    Engine e;
    ASSERT_TRUE(e.loadSceneJson(json::parse(R"({"objects": [
        {"name": "A", "children": [{"name": "X", "tag": "first"}]},
        {"name": "A", "children": [{"name": "X", "tag": "second"}, {"name": "Y"}]},
        {"name": "C", "components": [{"type": "Recorder", "target": "A/X", "items": ["A/Y", "A"]}]}
    ]})"), "paths"));
    auto* r = e.find("C")->getComponent<Recorder>();
    ASSERT_NE(r->target.get(), nullptr);
    // Both objects named A have a child X, so only the tag tells which one was taken.
    EXPECT_EQ(r->target->tag(), "first");
    ASSERT_EQ(r->items.size(), 2u);
    // The first A has no Y, so the search has to go on to the next A instead of giving up at the
    // first match of a path's beginning.
    EXPECT_EQ(r->items[0].get(), e.roots()[1]->children()[1]) << "A/Y is under the second A";
    EXPECT_EQ(r->items[1].get(), e.roots()[0]);
}

namespace {
// A script that takes a template and a holder from scene data: describe makes both settable by
// name, and fire hands them to the engine.
class Spawner : public Script {
    TRI_TYPE(Spawner)
public:
    Template shell;
    Ref<GameObject> holder;
    static void describe(Describe<Spawner>& d) {
        d.field("shell", &Spawner::shell);
        d.field("holder", &Spawner::holder);
    }
    // The copy appears at this object's world position and rotation. The holder only becomes its
    // parent and does not shift it: in the test the holder is at x = 5 and the gun at x = 10, and
    // the copy is expected at 10.
    GameObject& fire() { return engine().spawn(shell, transform().position(), transform().rotation(), holder.get()); }
};
// Makes "type": "Spawner" known to the loader; a type it does not know is refused, as the
// NoSuchScript case shows.
TRI_REGISTER(Spawner)
}  // namespace

TEST(Scenes, TemplatesSpawnCopiesAtAWorldPoseUnderAHolder) {
    Engine e;
    const json doc = json::parse(R"({"objects": [
        {"name": "BulletsPrefabs", "position": [5, 0, 0]},
        {"name": "Gun", "position": [10, 1, 0], "rotation": [0, 90, 0],
         "components": [{"type": "Spawner", "shell": "Shell", "holder": "BulletsPrefabs"}]}],
      "templates": [{"name": "Shell", "tag": "Fire", "components": [{"type": "Recorder", "label": "shell"}],
                     "children": [{"name": "Tip", "position": [0, 0, 1]}]}]})");
    ASSERT_TRUE(e.loadSceneJson(doc, "fixture"));
    auto* gun = e.find("Gun")->getComponent<Spawner>();
    tri::test::journal().clear();
    GameObject& a = gun->fire();
    GameObject& b = gun->fire();
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.tag(), "Fire");
    EXPECT_EQ(a.parent(), e.find("BulletsPrefabs"));
    EXPECT_NEAR(glm::distance(a.transform().position(), glm::vec3(10, 1, 0)), 0, 1e-4);
    // The child keeps its local offset: 1 m along the gun's forward (+x after 90° about y).
    EXPECT_NEAR(glm::distance(a.findChild("Tip")->transform().position(), glm::vec3(11, 1, 0)), 0, 1e-4);
    // Each copy has run awake and onEnable by the time fire returns, so the first copy's lines are
    // complete before the second's begin.
    EXPECT_EQ(tri::test::journal(), (std::vector<std::string>{"shell.awake", "shell.onEnable", "shell.awake", "shell.onEnable"}));
    gun->shell = Template();
    // The new template is empty, and the label is the name the exception reports for it.
    gun->shell.setLabel("shell");
    try {
        gun->fire();
        FAIL();
    } catch (const MissingReference& m) {
        EXPECT_STREQ(m.what(), "missing reference 'shell'");
    }
}

// Headless runs load by frames, not by the clock: however large the scene and
// however busy the machine, the switch comes on the same frame.
TEST(Scenes, ReproducibleAsyncLoadsSwitchOnTheSameFrameWhateverTheSceneSize) {
    for (const int objects : {10, 6000}) {
        BuildDir b("async-reproducible");
        b.write("level.json", bigScene(objects));
        EngineConfig cfg;
        cfg.buildList = b.dir / "build.json";
        cfg.reproducibleLoads = true;
        Engine e(cfg);
        ASSERT_TRUE(e.loadSceneNow(1));
        auto load = e.loadSceneAsync(2);
        int frames = 0;
        // The cap turns a load that never ends into a wrong frame count instead of a hang.
        while (!load->isDone() && frames < 100) {
            EXPECT_EQ(e.sceneIndex(), 1) << "the old scene plays on until the switch";
            e.runFrame();
            ++frames;
        }
        // The same count is required for 10 and for 6000 objects, so the build must not be cut
        // into slices by size or time here.
        EXPECT_EQ(frames, 3) << objects << " objects: read and built, prepared, switched";
        EXPECT_EQ(e.sceneIndex(), 2);
        EXPECT_NE(e.find("O" + std::to_string(objects - 1)), nullptr);
    }
}
