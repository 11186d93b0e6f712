// Prefab files instanced by scene files: transforms and overrides per
// instance, references scoped to their own instance, nesting, and the errors
// (a cycle, a missing override target, a path out of the content folder).
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/engine/SceneBuilder.h"
#include "platform/io/FileRead.h"
#include "tests/platform/engine/EngineFixtures.h"

using namespace tri;
using tri::test::Recorder;
namespace fs = std::filesystem;

namespace {
// Loads scenes that instance prefab files, either by build index or from JSON written in the test,
// and checks the objects, references and diagnostics that result. Good scenes are read back
// through findPath and recorderAt; faulty ones go through loadInline, which hands back what the
// loader logged. Two tests drive loadSceneAsync frame by frame: one compares the outcome with a
// plain load through describeScene, the other expects a failure. Engines are local to the tests,
// so no scene carries over from one test to another.
const fs::path kContent = fs::path(TRIFORM_SOURCE_DIR) / "tests/fixtures/prefab";

// Throws instead of returning null, so a wrong path ends the test with that path in the message
// rather than with a null dereference. The reference is good only while the scene that holds the
// object stays loaded.
Recorder& recorderAt(Engine& e, const char* path) {
    GameObject* o = e.findPath(path);
    if (!o) throw std::runtime_error(std::string("no object ") + path);
    auto* r = o->getComponent<Recorder>();
    if (!r) throw std::runtime_error(std::string("no recorder on ") + path);
    return *r;
}

// Gives an empty reference a text of its own, so describeScene can print it and two scenes that
// both leave it empty still compare equal.
std::string pathOrNone(const GameObject* o) { return o ? o->path() : std::string("none"); }

// Every object of the scene with what the loader set on it, in scene order.
std::string describeScene(Engine& e) {
    std::ostringstream s;
    // An explicit stack walks the tree depth first. Roots and children are pushed in reverse so
    // that they pop in scene order: with roots A and B, B goes in first, so A and everything below
    // it is printed before B.
    std::vector<const GameObject*> stack;
    // Null entries in the root list are skipped here; children are pushed unchecked further down,
    // so the walk relies on child lists holding no nulls.
    for (auto it = e.roots().rbegin(); it != e.roots().rend(); ++it)
        if (*it) stack.push_back(*it);
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        const glm::vec3 p = o->transform().localPosition();
        s << o->path() << (o->activeSelf() ? "" : " inactive") << " at " << p.x << "," << p.y << "," << p.z;
        // References are printed as paths, not as pointers, because the texts of two engines are
        // compared and their objects have different addresses.
        if (auto* r = o->getComponent<Recorder>()) {
            s << " [" << r->label << " " << r->counter << " -> " << pathOrNone(r->target.get());
            for (const auto& i : r->items) s << " " << pathOrNone(i.get());
            s << "]";
        }
        s << "\n";
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    return s.str();
}

// Loads an inline scene as if it were the file scenes/<name> of the fixture
// content; returns the loader's diagnostics.
std::vector<std::string> loadInline(Engine& e, const char* text) {
    // Has to exist before the load starts, or the diagnostics of the load would be missed.
    LogCapture log;
    // This helper is for refused scenes only: a load that succeeds fails the calling test. The
    // path places the text in scenes/, so "../prefabs/hero.json" leads to the prefabs folder of
    // kContent, and its file name turns up in the diagnostics.
    EXPECT_FALSE(e.loadSceneJson(json::parse(text), "Inline", -1, (kContent / "scenes/inline.json").string()));
    return log.diagnostics();
}
}  // namespace

TEST(Prefabs, TwoInstancesTakeTheirOwnTransformsAndOverridesAndSeeTheirOwnParts) {
    Engine e({{}, kContent / "build.json"});
    ASSERT_TRUE(e.loadSceneNow(0));
    EXPECT_EQ(e.findPath("A")->transform().localPosition(), glm::vec3(1, 0, 0));
    EXPECT_EQ(e.findPath("B")->transform().localPosition(), glm::vec3(5, 0, 0));
    EXPECT_TRUE(e.findPath("A")->activeSelf());
    // B can be read although it is inactive, because findPath also reaches inactive objects.
    EXPECT_FALSE(e.findPath("B")->activeSelf());
    // The override reaches B's car only.
    EXPECT_EQ(recorderAt(e, "A/Forms/Car").counter, 5);
    EXPECT_EQ(recorderAt(e, "B/Forms/Car").counter, 1800);
    // "Hero/..." written in the prefab is each instance's own; "World/Beacon"
    // is not in the prefab and comes from the scene root.
    for (const char* root : {"A", "B"}) {
        SCOPED_TRACE(root);
        Recorder& hero = recorderAt(e, root);
        EXPECT_EQ(hero.target.get(), e.findPath(std::string(root) + "/Forms/Car"));
        // ASSERT rather than EXPECT, since the lines below index the list and would read past its
        // end if it were short.
        ASSERT_EQ(hero.items.size(), 2u);
        EXPECT_EQ(hero.items[0].get(), e.findPath(root));
        EXPECT_EQ(hero.items[1].get(), e.findPath("World/Beacon"));
        // The check above would also pass with null on both sides, if the beacon were missing from
        // the scene; this one rules that out.
        EXPECT_NE(hero.items[1].get(), nullptr);
    }
}

TEST(Prefabs, NestedPrefabsResolveWithinTheirInnermostInstance) {
    Engine e({{}, kContent / "build.json"});
    ASSERT_TRUE(e.loadSceneNow(1));
    EXPECT_EQ(e.findPath("Team")->transform().localPosition(), glm::vec3(0, 0, 10));
    // Team's own reference reaches down into a nested instance, while the loop below expects each
    // hero to find its own car and itself, not those of the first hero in the team.
    EXPECT_EQ(recorderAt(e, "Team").target.get(), e.findPath("Team/Lead/Forms/Car"));
    EXPECT_EQ(recorderAt(e, "Team/Lead").label, "lead");
    EXPECT_EQ(recorderAt(e, "Team/Wing").label, "hero");
    EXPECT_EQ(e.findPath("Team/Wing")->transform().localPosition(), glm::vec3(0, 0, 2));
    for (const char* hero : {"Team/Lead", "Team/Wing"}) {
        SCOPED_TRACE(hero);
        EXPECT_EQ(recorderAt(e, hero).target.get(), e.findPath(std::string(hero) + "/Forms/Car"));
        EXPECT_EQ(recorderAt(e, hero).items[0].get(), e.findPath(hero));
        EXPECT_EQ(recorderAt(e, hero).items[1].get(), e.findPath("World/Beacon"));
    }
}

TEST(Prefabs, TemplatesComeWithThePrefabAndMayNotCollide) {
    json twice;
    std::string error;
    ASSERT_TRUE(readJsonFile(kContent / "scenes/twice.json", fileLimits::kScene, twice, error)) << error;
    // Parsing needs no engine, so the templates can be inspected before anything is built from
    // them.
    auto doc = parseSceneDoc(twice, (kContent / "scenes/twice.json").string(), "Twice", kContent);
    ASSERT_EQ(doc->templates.count("Spark"), 1u);
    // value() gives "" for a missing key, so a lost tag shows up as a failed comparison.
    EXPECT_EQ(doc->templates.at("Spark")->object.value("tag", ""), "Fire");
    // A template may itself be an instance.
    twice["templates"] = json::parse(R"([{"name": "Clone", "prefab": "../prefabs/hero.json"}])");
    // The edited JSON is parsed under the same file path as before, so that "../prefabs/hero.json"
    // still resolves.
    doc = parseSceneDoc(twice, (kContent / "scenes/twice.json").string(), "Twice", kContent);
    ASSERT_EQ(doc->templates.count("Clone"), 1u);
    // The instance is already expanded after parsing: the template holds the prefab's children,
    // starting with Forms.
    EXPECT_EQ(doc->templates.at("Clone")->object["children"][0].value("name", ""), "Forms");
    Engine e({{}, kContent / "build.json"});
    // Nothing in this scene spawns a Spark. Instancing hero.json is enough to bring in its
    // template of that name, which then clashes with the scene's own.
    const auto diag = loadInline(e, R"({"objects": [{"name": "H", "prefab": "../prefabs/hero.json"}],
                                        "templates": [{"name": "Spark"}]})");
    ASSERT_EQ(diag.size(), 1u);
    EXPECT_NE(diag[0].find("prefabs/hero.json: template 'Spark' is also defined in"), std::string::npos) << diag[0];
}

TEST(Prefabs, BadInstancesAreRefusedNamingFileObjectAndWhatIsWrong) {
    struct Case {
        const char* scene;
        std::vector<const char*> expected;  // all in the one diagnostic
    };
    // Each scene holds one fault, because the loop expects exactly one diagnostic. The expected
    // parts are searched for one by one, so neither their order nor the text between them matters.
    // The last scene also supplies World/Beacon, which hero.json refers to, so that the bad
    // counter is its only fault.
    const Case cases[] = {
        {R"({"objects": [{"name": "Loop", "prefab": "../prefabs/cycle_a.json"}]})",
         {"inline.json: object 'Loop'", "prefabs/cycle_a.json -> prefabs/cycle_b.json -> prefabs/cycle_a.json"}},
        {R"({"objects": [{"name": "H", "prefab": "../prefabs/hero.json", "overrides": {"Forms/Boat": {"Recorder.counter": 1}}}]})",
         {"object 'H'", "override of 'Forms/Boat'", "no object at that path in prefab 'prefabs/hero.json'"}},
        {R"({"objects": [{"name": "H", "prefab": "../prefabs/hero.json", "overrides": {"Forms/Car": {"Recorder.horsepower": 1}}}]})",
         {"object 'H'", "override of 'Forms/Car', component 'Recorder', field 'horsepower': no such field"}},
        {R"({"objects": [{"name": "H", "prefab": "../prefabs/hero.json", "overrides": {"Forms": {"Recorder.counter": 1}}}]})",
         {"override of 'Forms', component 'Recorder'", "no such component"}},
        {R"({"objects": [{"name": "H", "prefab": "../../outside.json"}]})", {"object 'H'", "'../../outside.json'", "outside the content folder"}},
        {R"({"objects": [{"name": "H", "prefab": "/etc/hostname"}]})", {"object 'H'", "an absolute path"}},
        {R"({"objects": [{"name": "G", "children": [{"name": "H", "prefab": "../prefabs/none.json"}]}]})", {"object 'G/H'", "none.json"}},
        {R"({"objects": [{"name": "H", "prefab": "../prefabs/hero.json", "tag": "Player"}]})", {"object 'H'", "unknown key 'tag'"}},
        {R"({"objects": [{"name": "H", "$prefab": {}}]})", {"object 'H'", "unknown key '$prefab'"}},
        // A bad value in an override is found by the build, inside the instance.
        {R"({"objects": [{"name": "World", "children": [{"name": "Beacon"}]},
                         {"name": "H", "prefab": "../prefabs/hero.json", "overrides": {"Forms/Car": {"Recorder.counter": "many"}}}]})",
         {"object 'H/Forms/Car' (of prefab 'prefabs/hero.json'), component 'Recorder', field 'counter'"}},
    };
    Engine e({{}, kContent / "build.json"});
    // Loaded once, before the loop: every refused load has to leave this scene in place, so all
    // cases run against the same engine.
    ASSERT_TRUE(e.loadSceneNow(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const auto diag = loadInline(e, c.scene);
        ASSERT_EQ(diag.size(), 1u);
        for (const char* part : c.expected) EXPECT_NE(diag[0].find(part), std::string::npos) << diag[0];
        EXPECT_NE(e.findPath("A/Forms/Car"), nullptr);  // the scene that was playing stays
    }
}

TEST(Prefabs, ASceneOfPrefabsLoadedAsynchronouslyIsTheSceneLoadedAtOnce) {
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        Engine sync({{}, kContent / "build.json"});
        ASSERT_TRUE(sync.loadSceneNow(index));
        Engine async({{}, kContent / "build.json"});
        auto load = async.loadSceneAsync(index);
        // Bounds the loop, so a load that never finishes fails the ASSERT below instead of hanging
        // the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!load->isDone() && !load->failed() && std::chrono::steady_clock::now() < deadline) {
            async.runFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(load->isDone());
        const std::string expected = describeScene(sync);
        // Guards against two empty descriptions passing as equal.
        EXPECT_NE(expected.find("Forms/Car"), std::string::npos);
        EXPECT_EQ(describeScene(async), expected);
    }
}

TEST(Prefabs, AnAsynchronousLoadOfACycleFailsAndTheSceneStays) {
    Engine e({{}, kContent / "build.json"});
    ASSERT_TRUE(e.loadSceneNow(0));
    // Created after the good load, so it holds messages from the asynchronous one only.
    LogCapture log;
    auto load = e.loadSceneAsync(2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop does not look at isDone: if the cycle were accepted, it would run to the deadline
    // and the check on failed() would then report it.
    while (!load->failed() && std::chrono::steady_clock::now() < deadline) {
        e.runFrame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(load->failed());
    EXPECT_TRUE(log.hasDiagnosticContaining("prefabs/cycle_a.json -> prefabs/cycle_b.json -> prefabs/cycle_a.json"));
    EXPECT_EQ(e.sceneIndex(), 0);
}
