// Spawning from a template's compiled plan: a copy is the object tree that
// building the template's JSON makes (objects, flags, poses, components,
// field values, references within the copy and into the scene), its scripts
// wake in the same order, fields changed on one copy stay on it, and a
// description that does not build fails every spawn with the builder's words.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/engine/SceneBuilder.h"
#include "tests/platform/engine/EngineFixtures.h"

using namespace tri;
using tri::test::journal;
using tri::test::Recorder;
namespace fs = std::filesystem;

namespace {
class Gun : public Script {
    TRI_TYPE(Gun)
public:
    Template shell;
    Ref<GameObject> holder;
    List<Template> spares;
    static void describe(Describe<Gun>& d) {
        d.field("shell", &Gun::shell);
        d.field("holder", &Gun::holder);
        d.field("spares", &Gun::spares);
    }
};
TRI_REGISTER(Gun)

// Writes a field's value with references named relative to one copy's root
// ("~/Tip"), so two copies compare equal when each refers to its own parts.
class RelativePaths final : public FieldContext {
public:
    explicit RelativePaths(const GameObject& root) : root_(root) {}
    GameObject* resolveObject(std::string_view) override { return nullptr; }
    Template resolveTemplate(std::string_view) override { return Template(); }
    std::string pathOf(const GameObject& o) const override {
        std::string rel;
        for (const GameObject* a = &o; a; a = a->parent()) {
            if (a == &root_) return "~" + rel;
            rel = "/" + a->name() + rel;
        }
        return o.path();
    }

private:
    const GameObject& root_;
};

// Everything a build sets on a tree, in build order.
std::string describeTree(const GameObject& root) {
    RelativePaths ctx(root);
    std::ostringstream s;
    std::vector<const GameObject*> stack{&root};
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        const Transform& t = o->transform();
        const glm::vec3 p = t.localPosition(), sc = t.localScale();
        const glm::quat r = t.localRotation();
        s << ctx.pathOf(*o) << " tag=" << o->tag() << " layer=" << o->layer() << " active=" << o->activeSelf() << " p=" << p.x << ","
          << p.y << "," << p.z << " r=" << r.w << "," << r.x << "," << r.y << "," << r.z << " s=" << sc.x << "," << sc.y << "," << sc.z
          << "\n";
        for (const auto& c : o->components()) {
            s << "  " << c->typeName() << " enabled=" << c->enabled();
            for (const FieldInfo& f : c->type().fields) s << " " << f.name << "=" << f.get(*c, ctx).dump();
            s << "\n";
        }
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    return s.str();
}

// The scene: a holder, a beacon the copies refer to, a gun holding the
// template, and the template itself: nested children, an inactive part, a
// disabled script, references to its own root and parts, to the scene, and
// template fields naming the scene's templates and one of its objects.
const char* kScene = R"({"objects": [
    {"name": "World", "children": [{"name": "Beacon", "tag": "Finish"}]},
    {"name": "Holder", "position": [3, 0, 0]},
    {"name": "Gun", "components": [{"type": "Gun", "shell": "Shell", "holder": "Holder"}]}],
  "templates": [
    {"name": "Shell", "tag": "Fire", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [0.5, 0.5, 0.5],
     "components": [
       {"type": "Recorder", "label": "shell", "target": "Shell/Tip/Glow", "items": ["Shell", "World/Beacon", null], "counter": 7, "speed": 2.5},
       {"type": "Recorder", "label": "off", "enabled": false, "target": "World"},
       {"type": "Gun", "shell": "Spark", "holder": "Shell/Tip", "spares": ["Shell", "World/Beacon"]}],
     "children": [
       {"name": "Tip", "position": [0, 0, 1], "components": [{"type": "Recorder", "label": "tip", "target": "Shell"}],
        "children": [{"name": "Glow", "active": false, "components": [{"type": "Recorder", "label": "glow"}]}]},
       {"name": "Tip", "tag": "Second"}]},
    {"name": "Spark", "components": [{"type": "Recorder", "label": "spark"}]}]})";

Gun& gunOf(Engine& e) { return *e.findPath("Gun")->getComponent<Gun>(); }

// What building the template's own JSON makes, off-scene, as spawns did
// before they had a plan.
std::string builtFromJson(Engine& e, const json& scene, const Template& t) {
    auto doc = parseSceneDoc(scene, "<memory>", "fixture");
    SceneBuilder b(e, doc, t.data()->sourceFile, true);
    auto built = b.build(t.data()->object);
    return describeTree(*built.front());
}
}  // namespace

TEST(Spawn, ACopyIsWhatBuildingTheTemplateJsonMakes) {
    Engine e;
    const json scene = json::parse(kScene);
    ASSERT_TRUE(e.loadSceneJson(scene, "fixture"));
    Gun& gun = gunOf(e);
    const std::string expected = builtFromJson(e, scene, gun.shell);
    ASSERT_NE(expected.find("~/Tip/Glow"), std::string::npos) << "the fixture refers to its own parts:\n" << expected;
    for (int i = 0; i < 3; ++i) {
        GameObject& copy = e.spawn(gun.shell, glm::vec3(0), glm::quat(1, 0, 0, 0), nullptr);
        SCOPED_TRACE(i);
        // The pose given to spawn replaces the root's; the rest is the template's.
        copy.transform().setLocalPosition({1, 2, 3});
        copy.transform().setLocalRotation(quatFromEuler({0, 90, 0}));
        EXPECT_EQ(describeTree(copy), expected);
        auto* r = copy.getComponent<Recorder>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->target.get(), copy.findChild("Tip/Glow")) << "its own part, not another copy's";
        EXPECT_EQ(r->items[0].get(), &copy);
        EXPECT_EQ(r->items[1].get(), e.findPath("World/Beacon"));
        EXPECT_EQ(copy.getComponent<Gun>()->shell.name(), "Spark");
        EXPECT_STREQ(r->target.label(), "target") << "a reference keeps its field's name";
    }
}

TEST(Spawn, CopiesWakeInSceneOrderAndKeepTheirOwnChanges) {
    journal().clear();
    Engine e;
    json scene = json::parse(kScene);
    // The same description as a scene object: loading it wakes the scripts
    // in the order a spawn must.
    json loadOnly = {{"objects", json::array({scene["objects"][0], scene["templates"][0]})}, {"templates", scene["templates"]}};
    ASSERT_TRUE(e.loadSceneJson(loadOnly, "order"));
    const std::vector<std::string> loadOrder = journal();
    ASSERT_FALSE(loadOrder.empty());
    ASSERT_TRUE(e.loadSceneJson(scene, "fixture"));
    Gun& gun = gunOf(e);
    journal().clear();
    GameObject& a = e.spawn(gun.shell, glm::vec3(5, 0, 0), glm::quat(1, 0, 0, 0), e.findPath("Holder"));
    EXPECT_EQ(journal(), loadOrder);
    EXPECT_EQ(a.parent(), e.findPath("Holder"));
    EXPECT_NEAR(glm::distance(a.transform().position(), glm::vec3(5, 0, 0)), 0, 1e-5);

    // Fields a script sets on one copy after it is made are that copy's only.
    auto* ra = a.getComponent<Recorder>();
    ra->counter = 99;
    ra->label = "changed";
    ra->target = Ref<GameObject>(e.findPath("World"));
    ra->items.clear();
    a.findChild("Tip")->setTag("Moved");
    GameObject& b = e.spawn(gun.shell);
    auto* rb = b.getComponent<Recorder>();
    EXPECT_EQ(rb->counter, 7);
    EXPECT_EQ(rb->label, "shell");
    EXPECT_EQ(rb->target.get(), b.findChild("Tip/Glow"));
    EXPECT_EQ(rb->items.size(), 3u);
    EXPECT_EQ(b.findChild("Tip")->tag(), "Untagged");
    EXPECT_EQ(ra->counter, 99);
}

TEST(Spawn, ACopyOfAPrefabTemplateSeesItsOwnParts) {
    const fs::path content = fs::path(TRIFORM_SOURCE_DIR) / "tests/fixtures/prefab";
    Engine e({{}, content / "build.json"});
    const json scene = json::parse(R"({"objects": [
        {"name": "World", "children": [{"name": "Beacon"}]},
        {"name": "Gun", "components": [{"type": "Gun", "shell": "Clone"}]}],
      "templates": [{"name": "Clone", "prefab": "../prefabs/hero.json", "position": [0, 0, 4],
                     "overrides": {"Forms/Car": {"Recorder.counter": 11}}}]})");
    const std::string file = (content / "scenes/inline.json").string();
    ASSERT_TRUE(e.loadSceneJson(scene, "Inline", -1, file));
    const Template& t = gunOf(e).shell;
    auto doc = parseSceneDoc(scene, file, "Inline", content);
    SceneBuilder b(e, doc, t.data()->sourceFile, true);
    const std::string expected = describeTree(*b.build(t.data()->object).front());
    for (int i = 0; i < 2; ++i) {
        GameObject& copy = e.spawn(t);
        EXPECT_EQ(describeTree(copy), expected);
        auto* hero = copy.getComponent<Recorder>();
        EXPECT_EQ(hero->target.get(), copy.findChild("Forms/Car")) << "\"Hero/Forms/Car\" is the copy's own car";
        EXPECT_EQ(hero->items[0].get(), &copy);
        EXPECT_EQ(hero->items[1].get(), e.findPath("World/Beacon"));
        EXPECT_EQ(copy.findChild("Forms/Car")->getComponent<Recorder>()->counter, 11);
    }
}

TEST(Spawn, ATemplateThatDoesNotBuildFailsEverySpawnAsItsBuildWould) {
    struct Case {
        const char* why;
        const char* shell;  // the template
        const char* says;   // part of the message
    };
    const Case cases[] = {
        {"unknown key", R"({"name": "Shell", "colour": 1})", "object 'Shell': unknown key 'colour'"},
        {"unknown type", R"({"name": "Shell", "children": [{"name": "T", "components": [{"type": "Nope"}]}]})",
         "object 'Shell/T', component 'Nope': no component or script of that type"},
        {"a bad value before an unknown field", R"({"name": "Shell", "components": [{"type": "Recorder", "counter": "x"}, {"type": "Recorder", "nope": 1}]})",
         "component 'Recorder', field 'counter'"},
        {"unknown field", R"({"name": "Shell", "components": [{"type": "Recorder", "nope": 1}]})", "field 'nope': no such field"},
        {"a path to nothing", R"({"name": "Shell", "components": [{"type": "Recorder", "target": "Shell/Gone"}]})",
         "no object at path 'Shell/Gone'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Engine e;
        json scene = json::parse(R"({"objects": [{"name": "Gun", "components": [{"type": "Gun", "shell": "Shell"}]}]})");
        scene["templates"] = json::array({json::parse(c.shell)});
        ASSERT_TRUE(e.loadSceneJson(scene, "fixture"));
        const Template& t = gunOf(e).shell;
        std::string built;
        try {
            builtFromJson(e, scene, t);
            FAIL() << "the fixture builds";
        } catch (const LoadError& err) {
            built = std::string("template 'Shell' cannot be built: ") + err.what();
        }
        EXPECT_NE(built.find(c.says), std::string::npos) << built;
        const size_t roots = e.roots().size();
        for (int i = 0; i < 2; ++i) {
            try {
                e.spawn(t);
                ADD_FAILURE() << "spawned";
            } catch (const MissingReference& m) {
                EXPECT_EQ(std::string(m.what()), built);
            }
        }
        EXPECT_EQ(e.roots().size(), roots) << "nothing of a failed spawn is attached";
    }
}
