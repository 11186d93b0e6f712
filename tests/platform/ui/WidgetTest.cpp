/*
 * Exercises single widgets through the engine: value clamping, hit rectangles, creation from scene
 * files, visibility, and the canvas or group a widget answers to. Most tests build widgets with
 * the fixture's helpers and query them directly, while the scene test loads JSON and reads the
 * results back by object path. Screen size is shared state that SetUp resets, so a test may change
 * it freely. Where something is destroyed, a frame is run before the results are checked.
 */
#include <cmath>
#include <limits>

#include "platform/engine/Log.h"
#include "UiFixture.h"

namespace uitest {
namespace {

using WidgetTest = UiTest;

TEST_F(WidgetTest, FillIsClampedOnEveryWrite) {
    tri::Image& bar = image("Bar", {0.5f, 0.5f}, {0.2f, 0.05f});
    const struct {
        float write;
        float expect;
    } cases[] = {{0.3f, 0.3f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}, {-std::numeric_limits<float>::infinity(), 0.0f}};
    for (auto& c : cases) {
        bar.setFillAmount(c.write);
        EXPECT_EQ(bar.fillAmount(), c.expect) << "after writing " << c.write;
    }
    // A value other than 0 or 1 is set first, so a NaN that was clamped to either end would show
    // up.
    bar.setFillAmount(0.25f);
    bar.setFillAmount(std::nanf(""));
    EXPECT_EQ(bar.fillAmount(), 0.25f) << "a NaN write keeps the bar as it was";

    // Writes by field name (scene files, scenarios) clamp too.
    const tri::FieldInfo* f = bar.type().field("fillAmount");
    ASSERT_NE(f, nullptr);
    tri::FieldContext& ctx = engine.sceneContext();
    // Goes through the described field instead of calling setFillAmount, so the limits have to
    // hold on this path as well.
    f->set(bar, 3.0, ctx);
    EXPECT_EQ(bar.fillAmount(), 1.0f);
    f->set(bar, -3.0, ctx);
    EXPECT_EQ(bar.fillAmount(), 0.0f);
}

TEST_F(WidgetTest, OvershootingHitLeavesExactlyZeroForTheDeathTest) {
    tri::Image& health = image("Health", {0.5f, 0.9f}, {0.3f, 0.02f});
    health.setFillAmount(1);
    const float damage = 0.3f;
    int hits = 0;
    // The exact comparison with 0 works only because the setter clamps: the fill goes 1, 0.7, 0.4,
    // 0.1, and then -0.2 is stored as 0. The limit of 10 hits ends the loop if zero is never
    // reached.
    while (health.fillAmount() != 0 && hits < 10) {
        health.setFillAmount(health.fillAmount() - damage);
        ++hits;
    }
    EXPECT_EQ(hits, 4) << "1 - 0.3 - 0.3 - 0.3 leaves 0.1; the fourth hit overshoots";
    EXPECT_TRUE(health.fillAmount() == 0.0f);

    // The slider's value keeps to 0..1 the same way.
    tri::Slider& s = engine.createObject("Progress").addComponent<tri::Slider>();
    // The quotient is about 0.5 and lies in range, so it is kept; 1.2 below is cut to 1.
    s.setValue(0.45f / 0.9f);
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    s.setValue(1.2f);
    EXPECT_EQ(s.value(), 1.0f);
}

TEST_F(WidgetTest, HitTestInsideOnTheEdgeAndOutside) {
    // Centre (0.5, 0.5), size (0.5, 0.4): pixels x 250..750, y 150..350.
    tri::Image& knob = image("Knob", {0.5f, 0.5f}, {0.5f, 0.4f});
    const struct {
        glm::vec2 p;
        bool hit;
        const char* what;
    } cases[] = {
        {{500, 250}, true, "centre"},
        {{251, 349}, true, "just inside a corner"},
        {{250, 250}, true, "left edge"},
        {{750, 250}, true, "right edge"},
        {{500, 150}, true, "bottom edge"},
        {{500, 350}, true, "top edge"},
        {{750, 350}, true, "top-right corner"},
        {{249.5f, 250}, false, "just left"},
        {{750.5f, 250}, false, "just right"},
        {{500, 149.5f}, false, "just below"},
        {{500, 351}, false, "just above"},
        {{0, 0}, false, "screen corner"},
    };
    // The edges count as inside on all four sides, so x 250 and x 750 both hit while half a pixel
    // further out misses.
    for (auto& c : cases) EXPECT_EQ(knob.hitTest(c.p), c.hit) << c.what;

    // The rectangle follows the object, as a dragged knob moves.
    knob.gameObject().transform().setPosition({0.2f, 0.5f, 0});
    // The centre is now at x 200 with a half width of 250, so the rectangle spans -50 to 450: 100
    // is inside and the old centre, 500, is not.
    EXPECT_TRUE(knob.hitTest(glm::vec2(100, 250)));
    EXPECT_FALSE(knob.hitTest(glm::vec2(500, 250)));
    // A bottom-left pivot puts the position at the rectangle's corner.
    knob.pivot = {0, 0};
    // The rectangle now runs from (200, 250) to (700, 450), so x 200 is its left edge and 199 is
    // just outside.
    EXPECT_TRUE(knob.hitTest(glm::vec2(200, 250)));
    EXPECT_FALSE(knob.hitTest(glm::vec2(199, 250)));
    // Pixels follow the screen size.
    in.source().setScreenSize(2000, 1000);
    // At 2000 × 1000 the rectangle runs from (400, 500) to (1400, 900). The point (300, 400) was
    // inside it at the old size, and (400, 500) is the new corner.
    EXPECT_FALSE(knob.hitTest(glm::vec2(300, 400)));
    EXPECT_TRUE(knob.hitTest(glm::vec2(400, 500)));
}

TEST_F(WidgetTest, SceneFileCreatesWidgetsByTypeNameAndNamesBadFields) {
    const tri::json scene = tri::json::parse(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas", "sortingOrder": 2}], "children": [
        {"name": "Health", "position": [0.5, 0.9, 0],
         "components": [{"type": "Image", "size": [0.3, 0.02], "fillAmount": 7, "color": [0, 1, 0, 1]}]},
        {"name": "Kills", "components": [{"type": "Text", "text": "0", "fontSize": 30}]},
        {"name": "Bar", "components": [{"type": "Slider", "value": 0.25}]}]},
      {"name": "Enemy", "components": [{"type": "Text3D", "text": "100", "characterSize": 0.2}]}]})");
    ASSERT_TRUE(engine.loadSceneJson(scene, "widgets"));
    auto health = ui.state("Canvas/Health");
    // Stops the test here if the path gives no state, because the lines below dereference it.
    ASSERT_TRUE(health);
    EXPECT_EQ(health->fill, 1.0f) << "a scene value above 1 is clamped";
    EXPECT_EQ(health->color, tri::colors::green);
    EXPECT_EQ(ui.state("Canvas/Kills")->text, "0");
    EXPECT_EQ(ui.state("Canvas/Bar")->value, 0.25f);
    EXPECT_EQ(ui.state("Enemy")->text, "100");
    EXPECT_EQ(engine.findPath("Canvas/Health")->getComponent<tri::Image>()->canvas()->sortingOrder, 2);

    // Must exist before the bad load so that it captures the diagnostic. The colour has two
    // numbers, where the scene above gives four.
    tri::LogCapture log;
    const tri::json bad = tri::json::parse(R"({"objects": [{"name": "Panel", "components": [{"type": "Image", "color": [1, 0]}]}]})");
    EXPECT_FALSE(engine.loadSceneJson(bad, "bad"));
    EXPECT_TRUE(log.hasDiagnosticContaining("'Panel', component 'Image', field 'color'"));
}

TEST_F(WidgetTest, HiddenCanvasOrDisabledImageIsNotVisible) {
    tri::GameObject& root = engine.createObject("Canvas");
    auto& canvas = root.addComponent<tri::Canvas>();
    tri::Image& img = image("Icon", {0.5f, 0.5f}, {0.1f, 0.1f}, &root);
    EXPECT_TRUE(img.visible());
    // The image itself stays enabled, so only the canvas above it can hide it.
    canvas.setEnabled(false);
    EXPECT_FALSE(img.visible());
    // Turned on again so that the next check fails visibility through the image alone.
    canvas.setEnabled(true);
    img.setEnabled(false);
    EXPECT_FALSE(img.visible());
    EXPECT_TRUE(img.hitTest(px(0.5f, 0.5f))) << "the hit test itself is geometry only";
}

// The canvas and layout group a widget answers to follow the scene as it
// changes: one added above it, one destroyed, the widget moved under another.
TEST_F(WidgetTest, CanvasAndGroupFollowAddsDestructionAndReparenting) {
    tri::GameObject& outer = engine.createObject("Outer");
    auto& outerCanvas = outer.addComponent<tri::Canvas>();
    outerCanvas.sortingOrder = 1;
    tri::GameObject& panel = engine.createObject("Panel", &outer);
    tri::Image& img = image("Icon", {0.5f, 0.5f}, {0.1f, 0.1f}, &panel);
    EXPECT_EQ(img.canvas(), &outerCanvas);
    EXPECT_EQ(img.shownPosition(), glm::vec2(0.5f, 0.5f));

    auto& inner = panel.addComponent<tri::Canvas>();
    EXPECT_EQ(img.canvas(), &inner) << "a canvas added nearer is found at once";
    auto& group = panel.addComponent<tri::WidgetGroup>();
    // The icon sits at the screen centre, and a group anchored there would leave it in place at
    // any scale. Anchoring at a corner makes the scaling move it.
    group.anchor = {0, 0};
    // The scale is min(2000 / 1280, 500 / 720), about 0.69, so the layout is about 889 pixels wide
    // on a 2000 pixel screen.
    in.source().setScreenSize(2 * kW, kH);  // not the reference's shape: the group scales
    const glm::vec2 grouped = img.shownPosition();
    EXPECT_NE(grouped, glm::vec2(0.5f, 0.5f)) << "a group added above lays the widget out";

    engine.destroy(inner);
    engine.destroy(group);
    // The destroyed canvas and group are looked for only after this frame; inner and group must
    // not be used from here on.
    engine.runFrame(1.0 / 60);
    EXPECT_EQ(img.canvas(), &outerCanvas) << "with the nearer canvas gone the outer one answers";
    EXPECT_EQ(img.shownPosition(), glm::vec2(0.5f, 0.5f)) << "with the group gone nothing is laid out";

    tri::GameObject& elsewhere = engine.createObject("Elsewhere");
    // Elsewhere has no canvas yet, so the outer one must stop answering even though it still
    // exists.
    img.gameObject().setParent(&elsewhere, false);
    EXPECT_EQ(img.canvas(), nullptr) << "moved out from under every canvas";
    auto& late = elsewhere.addComponent<tri::Canvas>();
    EXPECT_EQ(img.canvas(), &late);
    // Takes the icon, now its child, along with it, so the last check uses a new image under
    // Outer.
    engine.destroy(elsewhere);
    engine.runFrame(1.0 / 60);
    tri::GameObject& again = engine.createObject("Again", &outer);
    tri::Image& fresh = image("Fresh", {0.5f, 0.5f}, {0.1f, 0.1f}, &again);
    EXPECT_EQ(fresh.canvas(), &outerCanvas);
}

}  // namespace
}  // namespace uitest
