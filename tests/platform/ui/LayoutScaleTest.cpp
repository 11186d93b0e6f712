// A canvas's layout scales uniformly with the screen: positions stay screen
// fractions, sizes and text follow s = min(W / refW, H / refH).
#include "platform/engine/Log.h"
#include "UiFixture.h"

namespace uitest {
namespace {

using LayoutScaleTest = UiTest;

struct Rect {
    float x0, y0, x1, y1;
};

// A button 0.1 × 0.2 of the 1280 × 720 reference (128 × 144 reference pixels)
// centred at (0.9, 0.1) of the screen, bottom-right as a phone's actions are.
TEST_F(LayoutScaleTest, PixelRectangleHitTestAndTextFollowTheSmallerRatio) {
    tri::GameObject& root = engine.createObject("Canvas");
    root.addComponent<tri::Canvas>();
    tri::Image& img = image("Fire", {0.9f, 0.1f}, {0.1f, 0.2f}, &root);
    img.gameObject().addComponent<tri::Text>().fontSize = 20;
    const tri::Text& label = *img.gameObject().getComponent<tri::Text>();

    const struct {
        int w, h;
        Rect px;      // expected pixels, origin bottom-left
        float text;   // pixels per fontSize point
    } cases[] = {
        {1280, 720, {1088, 0, 1216, 144}, 1},           // the reference: nothing scales
        {720, 1280, {612, 87.5f, 684, 168.5f}, 0.5625f}, // portrait: the width limits, 72 × 81
        {1920, 1080, {1632, 0, 1824, 216}, 1.5f},       // larger, same shape
        {640, 360, {544, 0, 608, 72}, 0.5f},            // smaller, same shape
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        in.source().setScreenSize(c.w, c.h);
        const tri::ScreenRect r = img.pixelRect();
        EXPECT_NEAR(r.min.x, c.px.x0, 1e-3f);
        EXPECT_NEAR(r.min.y, c.px.y0, 1e-3f);
        EXPECT_NEAR(r.max.x, c.px.x1, 1e-3f);
        EXPECT_NEAR(r.max.y, c.px.y1, 1e-3f);
        EXPECT_NEAR((r.max.x - r.min.x) / (r.max.y - r.min.y), 128.0f / 144.0f, 1e-5f) << "its shape is kept";
        EXPECT_FLOAT_EQ(label.textScale(), c.text);

        // The hit test uses the same rectangle: on each edge is on, half a pixel out is off.
        const float cy = (c.px.y0 + c.px.y1) / 2, cx = (c.px.x0 + c.px.x1) / 2;
        EXPECT_TRUE(img.hitTest(glm::vec2(c.px.x1, cy)));
        EXPECT_FALSE(img.hitTest(glm::vec2(c.px.x1 + 0.5f, cy)));
        EXPECT_TRUE(img.hitTest(glm::vec2(c.px.x0, cy)));
        EXPECT_FALSE(img.hitTest(glm::vec2(c.px.x0 - 0.5f, cy)));
        EXPECT_TRUE(img.hitTest(glm::vec2(cx, c.px.y1)));
        EXPECT_FALSE(img.hitTest(glm::vec2(cx, c.px.y1 + 0.5f)));
        EXPECT_EQ(ui.widgetAt(img.centrePixels()), &img);
        EXPECT_EQ(ui.widgetAt(glm::vec2(c.px.x0 - 1, cy)), nullptr);
    }
}

TEST_F(LayoutScaleTest, ReferenceResolutionIsACanvasFieldAndOutsideACanvasNothingScales) {
    ASSERT_TRUE(engine.loadSceneJson(tri::json::parse(R"({"objects": [
      {"name": "Tall", "components": [{"type": "Canvas", "referenceResolution": [720, 1280]}], "children": [
        {"name": "Icon", "position": [0.5, 0.5, 0], "components": [{"type": "Image", "size": [0.1, 0.1]}]}]},
      {"name": "Bare", "position": [0.5, 0.5, 0], "components": [{"type": "Image", "size": [0.1, 0.1]}]}]})"),
                                     "layout"));
    in.source().setScreenSize(720, 1280);
    const tri::Widget& icon = *engine.findPath("Tall/Icon")->getComponent<tri::Image>();
    const tri::Widget& bare = *engine.findPath("Bare")->getComponent<tri::Image>();
    EXPECT_FLOAT_EQ(icon.pixelRect().max.x - icon.pixelRect().min.x, 72);
    EXPECT_FLOAT_EQ(icon.pixelRect().max.y - icon.pixelRect().min.y, 128) << "at its own reference";
    in.source().setScreenSize(1280, 720);
    EXPECT_FLOAT_EQ(icon.pixelRect().max.x - icon.pixelRect().min.x, 72 * 0.5625f);
    EXPECT_FLOAT_EQ(icon.pixelRect().max.y - icon.pixelRect().min.y, 72);
    EXPECT_FLOAT_EQ(bare.pixelRect().max.x - bare.pixelRect().min.x, 128) << "plain screen fractions";
    EXPECT_FLOAT_EQ(bare.textScale(), 1);

    for (const char* bad : {"[0, 720]", "[1280, -1]", "[1280]", "[20000, 720]"}) {
        tri::LogCapture log;
        const std::string scene =
            std::string(R"({"objects": [{"name": "C", "components": [{"type": "Canvas", "referenceResolution": )") + bad + "}]}]}";
        EXPECT_FALSE(engine.loadSceneJson(tri::json::parse(scene), "bad")) << bad;
        EXPECT_TRUE(log.hasDiagnosticContaining("'C', component 'Canvas', field 'referenceResolution'")) << bad;
    }
}

TEST_F(LayoutScaleTest, GroupScalesAsOnePieceAndStretchedBackdropCoversTheScreen) {
    tri::GameObject& root = engine.createObject("Canvas");
    root.addComponent<tri::Canvas>();
    tri::GameObject& panel = engine.createObject("Panel", &root);
    panel.addComponent<tri::WidgetGroup>();
    tri::Image& title = image("Title", {0.5f, 0.8f}, {0.4f, 0.1f}, &panel);
    tri::Image& shade = image("Shade", {0.5f, 0.5f}, {1, 1}, &panel);
    shade.stretch = true;
    tri::Image& corner = image("Pause", {0.95f, 0.9f}, {0.05f, 0.1f}, &root);

    in.source().setScreenSize(1280, 720);
    EXPECT_EQ(title.shownPosition(), glm::vec2(0.5f, 0.8f)) << "exactly where it is placed at the reference";

    in.source().setScreenSize(720, 1280);
    // The layout unit is 720 × 405 pixels: the title's offset from the centre,
    // 0.3 of the reference's height, is 0.3 × 405 pixels.
    const glm::vec2 c = title.centrePixels();
    EXPECT_NEAR(c.x, 360, 1e-3f);
    EXPECT_NEAR(c.y, 640 + 0.3f * 405, 1e-2f);
    EXPECT_TRUE(title.hitTest(c));
    EXPECT_FALSE(title.hitTest(glm::vec2(360, 0.8f * 1280))) << "not where an unscaled offset would put it";
    EXPECT_EQ(title.gameObject().transform().position().y, 0.8f) << "scripts see the position they set";
    // Outside the group a widget keeps its own anchor.
    EXPECT_NEAR(corner.centrePixels().y, 0.9f * 1280, 1e-2f);
    // The stretched shade is the whole screen on any shape.
    const tri::ScreenRect s = shade.pixelRect();
    EXPECT_NEAR(s.min.x, 0, 1e-3f);
    EXPECT_NEAR(s.min.y, 0, 1e-3f);
    EXPECT_NEAR(s.max.x, 720, 1e-3f);
    EXPECT_NEAR(s.max.y, 1280, 1e-3f);
    EXPECT_FLOAT_EQ(shade.textScale(), 0.5625f) << "its text scales as its canvas's";

    panel.getComponent<tri::WidgetGroup>()->setEnabled(false);
    EXPECT_NEAR(title.centrePixels().y, 0.8f * 1280, 1e-2f) << "a disabled group lays nothing out";
}

}  // namespace
}  // namespace uitest
