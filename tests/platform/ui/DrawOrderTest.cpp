// The draw order kept from the live widgets is the order a walk of the whole
// scene gives, through every kind of change: activation, enabling, parent
// changes, sorting order, z, canvases, widgets added, spawns and destroys.
#include <random>

#include "UiFixture.h"

namespace uitest {
namespace {

using DrawOrderTest = UiTest;

// The scene file fills badge through its described name, which gives the test a spawnable template
// without building one in code.
class Emitter : public tri::Script {
    TRI_TYPE(Emitter)
public:
    tri::Template badge;
    static void describe(tri::Describe<Emitter>& d) { d.field("badge", &Emitter::badge); }
};
TRI_REGISTER(Emitter)

// Every visible widget of a depth-first walk of the scene, ordered by canvas
// sorting order, then higher z first, then scene order.
std::vector<tri::Widget*> walkedOrder(const tri::Engine& e) {
    struct Entry {
        int sorting;
        float z;
        size_t order;
        tri::Widget* w;
    };
    std::vector<Entry> list;
    size_t order = 0;
    e.forEachObject([&](tri::GameObject& o) {
        for (tri::Widget* w : o.getComponents<tri::Widget>()) {
            // Counted before the visibility check, so hidden widgets leave gaps in the numbering;
            // only the relative order matters. Two widgets on one object also get different
            // numbers.
            ++order;
            if (!w->visible()) continue;
            const tri::Canvas* c = w->canvas();
            list.push_back({c ? c->sortingOrder : 0, o.transform().position().z, order, w});
        }
    });
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        // z is negated so that ascending order puts the higher z first: with equal sorting, z 1
        // gives -1 and precedes z 0. The walk number is unique, so no two entries tie and the
        // unstable std::sort has one possible result.
        return std::tuple(a.sorting, -a.z, a.order) < std::tuple(b.sorting, -b.z, b.order);
    });
    std::vector<tri::Widget*> out;
    for (const Entry& x : list) out.push_back(x.w);
    return out;
}

std::string names(const std::vector<tri::Widget*>& v) {
    std::string s;
    for (const tri::Widget* w : v) s += w->gameObject().path() + " ";
    return s;
}
}  // namespace

TEST_F(DrawOrderTest, TheKeptOrderIsTheWalkedOrderThroughEveryKindOfChange) {
    ASSERT_TRUE(engine.loadSceneJson(tri::json::parse(R"({"objects": [
        {"name": "Spawner", "components": [{"type": "Emitter", "badge": "Badge"}]}],
      "templates": [{"name": "Badge", "components": [{"type": "Image"}],
                     "children": [{"name": "Label", "position": [0, 0, 1], "components": [{"type": "Text"}, {"type": "Image"}]}]}]})"),
                                     "draw order"));
    const tri::Template badge = engine.findPath("Spawner")->getComponent<Emitter>()->badge;
    std::vector<tri::Ref<tri::GameObject>> objects;
    for (int c = 0; c < 3; ++c) {
        tri::GameObject& canvas = engine.createObject("Canvas" + std::to_string(c));
        // Canvases 0 and 2 share sorting order 0 and canvas 1 gets 1, so Canvas1's widgets come
        // last although it was created second. Between the two tied canvases z decides: W1 and W3
        // of both precede W0 and W2 of either.
        canvas.addComponent<tri::Canvas>().sortingOrder = c % 2;
        objects.emplace_back(&canvas);
        for (int i = 0; i < 4; ++i) {
            tri::Image& img = image(("W" + std::to_string(i)).c_str(), {0.5f, 0.5f}, {0.5f, 0.5f}, &canvas, static_cast<float>(i % 2));
            objects.emplace_back(&img.gameObject());
            if (i == 1) objects.emplace_back(&image("Inner", {0.5f, 0.5f}, {0.2f, 0.2f}, &img.gameObject()).gameObject());
        }
    }
    objects.emplace_back(&engine.createObject("Empty"));
    ASSERT_EQ(ui.drawOrder(), walkedOrder(engine));

    // The fixed seed repeats the same sequence of changes on each run with the same standard
    // library.
    std::mt19937 rng(18);
    auto pick = [&]() -> tri::GameObject* {
        // Destroyed objects stay in the list as references that yield null, so a draw may need
        // repeating. After 20 misses the result is null and the caller skips the step.
        for (int tries = 0; tries < 20; ++tries)
            if (tri::GameObject* o = objects[std::uniform_int_distribution<size_t>(0, objects.size() - 1)(rng)].get()) return o;
        return nullptr;
    };
    const char* kinds[] = {"activate", "enable", "reparent", "sorting", "z", "canvas", "add", "spawn", "destroy", "root"};
    int changes[std::size(kinds)] = {};
    int busySteps = 0;  // with three or more widgets drawn
    for (int step = 0; step < 400; ++step) {
        const size_t kind = std::uniform_int_distribution<size_t>(0, std::size(kinds) - 1)(rng);
        tri::GameObject* o = pick();
        tri::GameObject* other = pick();
        if (!o || !other) continue;
        switch (kind) {
        case 0: o->setActive(!o->activeSelf()); break;
        case 1:
            if (auto* w = o->getComponent<tri::Widget>()) w->setEnabled(!w->enabled());
            break;
        // The two picks are independent, so other can be o itself or lie below it.
        case 2: o->setParent(other); break;
        case 3:
            // The search goes up the hierarchy, so picking a widget can reorder the whole canvas
            // above it. The range includes -1, which sorts ahead of the 0 given to widgets without
            // a canvas.
            if (auto* c = o->getComponentInParent<tri::Canvas>()) c->sortingOrder = std::uniform_int_distribution<int>(-1, 2)(rng);
            break;
        // Only four z values, so ties are common and scene order has to settle them. x and y go to
        // the centre too, which piles widgets up under the point tested below.
        case 4: o->transform().setPosition({0.5f, 0.5f, static_cast<float>(std::uniform_int_distribution<int>(-1, 2)(rng))}); break;
        case 5:
            if (auto* c = o->getComponent<tri::Canvas>()) c->setEnabled(!c->enabled());
            break;
        case 6: o->addComponent<tri::Image>(); break;
        case 7: objects.emplace_back(&engine.spawn(badge, glm::vec3(0.5f), glm::quat(1, 0, 0, 0), other)); break;
        case 8:  // leaves only, so the scene does not empty out
            if (o->children().empty()) engine.destroy(*o);
            // This is the one kind of change that runs a frame; after the others the kept order is
            // compared straight away.
            engine.runFrame(0.01f);
            break;
        case 9: o->setParent(nullptr); break;
        }
        // Counts attempts: a step counts even if the picked object had no component to change.
        ++changes[kind];
        SCOPED_TRACE(std::string("step ") + std::to_string(step) + ": " + kinds[kind]);
        const auto walked = walkedOrder(engine);
        if (walked.size() >= 3) ++busySteps;
        // Paths come first because they make a failure readable. The pointers are compared as
        // well, since widgets on the same object share a path.
        ASSERT_EQ(names(ui.drawOrder()), names(walked));
        ASSERT_EQ(ui.drawOrder(), walked);
        const glm::vec2 centre = px(0.5f, 0.5f);
        tri::Widget* top = nullptr;
        // The last widget drawn is on top, so the walk runs backwards and stops at the first
        // raycast target under the point.
        for (auto it = walked.rbegin(); it != walked.rend() && !top; ++it)
            if ((*it)->raycastTarget && (*it)->hitTest(centre)) top = *it;
        ASSERT_EQ(ui.widgetAt(centre), top);
    }
    // 400 steps over ten kinds give about 40 each, so more than 10 leaves room for chance and
    // skipped steps.
    for (size_t k = 0; k < std::size(kinds); ++k) EXPECT_GT(changes[k], 10) << kinds[k] << " was hardly tried";
    EXPECT_GT(busySteps, 200) << "the order was mostly of several widgets";
}

}  // namespace uitest
