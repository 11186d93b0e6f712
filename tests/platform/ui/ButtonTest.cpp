/*
 * Feeds simulated touches, mouse input and by-path actions to the widgets and compares the handler
 * calls they cause with an expected sequence. Input is queued first and takes effect in
 * engine.runFrame(), where UiProbe scripts append entries such as "brake.down" or "menu.Take 9" to
 * the shared calls() list. That list carries over between steps, so it is cleared wherever a new
 * sequence is to be compared. Scene loading is covered too, both for bindings that work and for
 * those the loader must refuse with a diagnostic.
 */
#include "platform/engine/Log.h"
#include "UiFixture.h"

namespace uitest {
namespace {

using ButtonTest = UiTest;
using Calls = std::vector<std::string>;

TEST_F(ButtonTest, PressGoesToTheTopmostOfTwoOverlappingButtons) {
    // A spans x 0.2..0.6, B spans x 0.4..0.8; both cover y 0.4..0.6.
    struct Case {
        // arrange changes the finished pair before the tap, and expect names the one click handler
        // that may run; an empty string means that none may.
        const char* what;
        std::function<void(tri::Button& a, tri::Button& b)> arrange;
        const char* expect;
    };
    const Case cases[] = {
        {"later in scene order is on top", [](auto&, auto&) {}, "B.Hit"},
        {"nearer z is on top", [](tri::Button& a, auto&) { a.transform().setPosition({0.4f, 0.5f, -1}); }, "A.Hit"},
        {"higher canvas sorting order is on top",
         [](tri::Button& a, tri::Button&) {
             // A moves under a canvas with sorting order 1 while B stays outside it, so A wins
             // although B comes later in the scene.
             tri::GameObject& c = a.engine().createObject("Overlay");
             c.addComponent<tri::Canvas>().sortingOrder = 1;
             a.gameObject().setParent(&c);
         },
         "A.Hit"},
        {"a disabled image catches nothing",
         [](auto&, tri::Button& b) { b.gameObject().getComponent<tri::Image>()->setEnabled(false); }, "A.Hit"},
        {"an image that is no pointer target lets it through",
         [](auto&, tri::Button& b) { b.gameObject().getComponent<tri::Image>()->raycastTarget = false; }, "A.Hit"},
        {"a non-interactable button on top still blocks", [](auto&, tri::Button& b) { b.interactable = false; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls().clear();
        // Each case gets its own engine, since the arrangements move, disable or reparent widgets
        // and would otherwise leak into the next case.
        tri::Engine e;
        tri::Input::of(e).source().setScreenSize(kW, kH);
        auto make = [&](const char* name, float cx) -> tri::Button& {
            tri::GameObject& o = e.createObject(name);
            o.transform().setPosition({cx, 0.5f, 0});
            // Positions are centres and sizes are full extents, both as fractions of the screen: A
            // at 0.4 with width 0.4 spans 0.2 to 0.6.
            o.addComponent<tri::Image>().size = {0.4f, 0.2f};
            o.addComponent<UiProbe>().id = name;
            auto& b = o.addComponent<tri::Button>();
            b.bind(tri::ButtonEvent::Click, o, "Hit");
            return b;
        };
        tri::Button& a = make("A", 0.4f);
        tri::Button& b = make("B", 0.6f);
        c.arrange(a, b);
        tri::Input::of(e).source().tap(0, px(0.5f, 0.5f));  // in the overlap
        e.runFrame();
        // The probes also record pointer hooks, so the list is filtered for click handlers. got
        // holds the last one, and the count below catches a second.
        std::string got;
        for (auto& s : calls())
            if (s.ends_with(".Hit")) got = s;
        EXPECT_EQ(got, c.expect);
        EXPECT_LE(std::count_if(calls().begin(), calls().end(), [](auto& s) { return s.ends_with(".Hit"); }), 1)
            << "only one button takes the press";
    }
}

TEST_F(ButtonTest, OneArgumentHandlersReceiveTheirBoundValue) {
    // The bindings cover three kinds of argument: a number, an object path, which reaches Sender
    // as the object "Run", and a string. Level7 leaves out the component and Level9 names it; both
    // must find the same handler.
    const tri::json scene = tri::json::parse(R"({"objects": [
      {"name": "Menu", "components": [{"type": "UiProbe", "id": "menu"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Level7", "position": [0.2, 0.5, 0], "components": [{"type": "Image", "size": [0.1, 0.1]},
          {"type": "Button", "onClick": [{"target": "Menu", "handler": "Take", "arg": 7}]}]},
        {"name": "Level9", "position": [0.4, 0.5, 0], "components": [{"type": "Image", "size": [0.1, 0.1]},
          {"type": "Button", "onClick": [{"target": "Menu", "component": "UiProbe", "handler": "Take", "arg": 9}]}]},
        {"name": "Run", "position": [0.6, 0.5, 0], "components": [{"type": "Image", "size": [0.1, 0.1]},
          {"type": "Button", "onPress": [{"target": "Menu", "handler": "Sender", "arg": "Canvas/Run"}],
                             "onRelease": [{"target": "Menu", "handler": "Named", "arg": "up"}]}]}]}]})");
    ASSERT_TRUE(engine.loadSceneJson(scene, "menu"));
    // Level9 is tapped before Level7, so the expected order follows the taps and not the scene. A
    // frame per tap keeps the calls apart.
    for (const char* path : {"Canvas/Level9", "Canvas/Level7", "Canvas/Run"}) {
        in.source().tap(1, *ui.centrePixels(path));
        engine.runFrame();
    }
    EXPECT_EQ(calls(), (Calls{"menu.Take 9", "menu.Take 7", "menu.Sender Run", "menu.Named up"}));
    EXPECT_EQ(engine.stopCount(), 0);
}

TEST_F(ButtonTest, LoaderRefusesBindingsThatCannotWork) {
    const struct {
        // binding is the JSON of a single onClick entry, and error is the part of the diagnostic
        // that must explain why it was refused.
        const char* binding;
        const char* error;
    } cases[] = {
        {R"({"target": "Menu", "handler": "Nope"})", "object 'Menu' has no handler 'Nope'"},
        {R"({"target": "Menu", "handler": "Take"})", "handler 'Take' needs one argument (int)"},
        {R"({"target": "Menu", "handler": "Hit", "arg": 3})", "handler 'Hit' takes no argument"},
        {R"({"target": "Menu", "component": "Image", "handler": "Hit"})", "no component 'Image' with a handler 'Hit'"},
        {R"({"target": "Nowhere", "handler": "Hit"})", "no object at path 'Nowhere'"},
        {R"({"target": "Menu", "handle": "Hit"})", "unknown key 'handle'"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.binding);
        tri::json scene = tri::json::parse(R"({"objects": [{"name": "Menu", "components": [{"type": "UiProbe"}]},
            {"name": "Btn", "components": [{"type": "Image"}, {"type": "Button"}]}]})");
        // Index 1 is "Btn" and its component 1 is the Button; onClick takes a list even for one
        // binding.
        scene["objects"][1]["components"][1]["onClick"] = tri::json::array({tri::json::parse(c.binding)});
        tri::LogCapture log;
        EXPECT_FALSE(engine.loadSceneJson(scene, "bad"));
        // The diagnostic must say both where the binding stands and what is wrong with it, so the
        // two parts are checked separately.
        EXPECT_TRUE(log.hasDiagnosticContaining("'Btn', component 'Button', field 'onClick'")) << log.diagnostics().at(0);
        EXPECT_TRUE(log.hasDiagnosticContaining(c.error)) << log.diagnostics().at(0);
    }
}

TEST_F(ButtonTest, PressReleaseAndClickFollowThePointer) {
    tri::Button& brake = button("Brake", {0.3f, 0.3f}, {0.2f, 0.2f}, "brake");
    // A label on the button is not a pointer target, and an icon that is passes its press on.
    image("Icon", {0.3f, 0.3f}, {0.05f, 0.05f}, &brake.gameObject());
    auto& src = in.source();
    const glm::vec2 on = px(0.3f, 0.3f), off = px(0.9f, 0.9f);
    struct Case {
        const char* what;
        std::function<void()> gesture;
        Calls expect;
    };
    // The cases share one engine, so each gesture has to end its touch or mouse press before the
    // next begins. A click needs the press and the lift on the button, while a release follows
    // wherever the pointer goes up.
    const Case cases[] = {
        {"tap", [&] { src.tap(0, on); engine.runFrame(); }, {"brake.down", "brake.up", "brake.Hit"}},
        {"hold, then lift",
         [&] {
             src.touchBegan(0, on);
             engine.runFrame();
             // The marker separates the frames: nothing may be recorded after it until the finger
             // lifts, so holding does not repeat the press.
             calls().push_back("|");
             engine.runFrame();
             src.touchEnded(0);
             engine.runFrame();
         },
         {"brake.down", "|", "brake.up", "brake.Hit"}},
        {"slide off before lifting: release, no click",
         [&] {
             src.touchBegan(0, on);
             engine.runFrame();
             src.touchEnded(0, off);
             engine.runFrame();
         },
         {"brake.down", "brake.up"}},
        {"cancelled: release, no click",
         [&] {
             src.touchBegan(0, on);
             engine.runFrame();
             // The touch is still over the button here, so it is the cancellation, not the
             // position, that prevents the click.
             src.touchCancelled(0);
             engine.runFrame();
         },
         {"brake.down", "brake.up"}},
        {"down off the button, lift on it: nothing", [&] {
             src.touchBegan(0, off);
             engine.runFrame();
             src.touchEnded(0, on);
             engine.runFrame();
         }, {}},
        {"mouse click",
         [&] {
             // The pointer must be moved first, because the button events carry no position of
             // their own.
             src.mouseMoved(on);
             src.mouseButton(0, true);
             engine.runFrame();
             src.mouseButton(0, false);
             engine.runFrame();
         },
         {"brake.down", "brake.up", "brake.Hit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls().clear();
        c.gesture();
        EXPECT_EQ(calls(), c.expect);
    }
}

TEST_F(ButtonTest, TwoFingersHoldTwoButtons) {
    button("Left", {0.2f, 0.2f}, {0.1f, 0.1f}, "left");
    button("Right", {0.8f, 0.2f}, {0.1f, 0.1f}, "right");
    auto& src = in.source();
    // Touches 5 and 6 are lifted in the opposite order to their start, so each release has to be
    // matched to its button by touch id.
    src.touchBegan(5, px(0.2f, 0.2f));
    src.touchBegan(6, px(0.8f, 0.2f));
    engine.runFrame();
    src.touchEnded(6);
    engine.runFrame();
    src.touchEnded(5);
    engine.runFrame();
    EXPECT_EQ(calls(), (Calls{"left.down", "right.down", "right.up", "right.Hit", "left.up", "left.Hit"}));
}

TEST_F(ButtonTest, ScriptsOnAPlainImageGetThePointerHooks) {
    // A brake pedal: an image with a script and no Button, held and let go.
    tri::Image& pedal = image("Pedal", {0.8f, 0.2f}, {0.1f, 0.2f});
    pedal.gameObject().addComponent<UiProbe>().id = "pedal";
    // The label covers the same area as its parent and has no script, so the press reaches the
    // pedal only if it is passed up.
    tri::Image& label = image("Label", {0.8f, 0.2f}, {0.1f, 0.2f}, &pedal.gameObject());
    (void)label;
    in.source().touchBegan(2, px(0.8f, 0.2f));
    engine.runFrame();
    EXPECT_EQ(calls(), (Calls{"pedal.down"})) << "the child image passes the press to its parent's script";
    in.source().touchEnded(2, px(0.1f, 0.9f));
    engine.runFrame();
    EXPECT_EQ(calls(), (Calls{"pedal.down", "pedal.up"})) << "released wherever the finger lifts";
}

TEST_F(ButtonTest, AStoppedHandlerIsCountedAndTheNextBindingStillRuns) {
    tri::Button& b = button("Fire", {0.5f, 0.5f}, {0.2f, 0.2f}, "gun");
    // Clearing drops the click binding made by the button() helper; otherwise its Hit would be
    // recorded as well.
    b.onClick.clear();
    b.bind(tri::ButtonEvent::Click, b.gameObject(), "Broken");
    b.bind(tri::ButtonEvent::Click, b.gameObject(), "Hit");
    tri::GameObject& gone = engine.createObject("Gone");
    gone.addComponent<UiProbe>();
    // The target must still exist when it is bound. It is destroyed afterwards, so the click meets
    // a binding whose object is gone.
    b.bind(tri::ButtonEvent::Click, gone, "Hit");
    engine.destroy(gone);
    engine.runFrame();  // Gone is destroyed at the end of this frame

    in.source().tap(0, px(0.5f, 0.5f));
    engine.runFrame();
    EXPECT_EQ(calls(), (Calls{"gun.down", "gun.up", "gun.Broken", "gun.Hit"}));
    // One stop comes from Broken, which records its call before it stops, and the other from the
    // binding to the destroyed object.
    EXPECT_EQ(engine.stopCount(), 2);
    bool brokenCounted = false;
    // Stops are searched by the start of their site, so the check depends neither on their order
    // nor on what follows the handler's name.
    for (auto& s : engine.stops()) brokenCounted |= s.site.starts_with("UiProbe.Broken");
    EXPECT_TRUE(brokenCounted);
}

TEST_F(ButtonTest, ByPathActionsArriveAtTheNextWidgetStepAndRefuseWhatAPlayerCannotPress) {
    tri::Button& pause = button("Pause", {0.9f, 0.9f}, {0.1f, 0.1f}, "pause");
    // The next three buttons each fail a different condition for a player's press: an inactive
    // object, a button that is not interactable, and a disabled image.
    tri::Button& hidden = button("Hidden", {0.1f, 0.9f}, {0.1f, 0.1f}, "hidden");
    hidden.gameObject().setActive(false);
    tri::Button& locked = button("Locked", {0.5f, 0.9f}, {0.1f, 0.1f}, "locked");
    locked.interactable = false;
    tri::Button& dark = button("Dark", {0.5f, 0.1f}, {0.1f, 0.1f}, "dark");
    dark.gameObject().getComponent<tri::Image>()->setEnabled(false);

    std::string why;
    // A true result means that the click was accepted, not that it has run; the handlers follow in
    // the next frame.
    EXPECT_TRUE(ui.click("Pause", &why)) << why;
    EXPECT_TRUE(calls().empty()) << "nothing runs before the frame";
    engine.runFrame();
    EXPECT_EQ(calls(), (Calls{"pause.down", "pause.up", "pause.Hit"}));

    const struct {
        const char* path;
        const char* error;
    } refused[] = {{"Nowhere", "no object"}, {"Hidden", "not active"}, {"Locked", "not interactable"}, {"Dark", "hidden"}};
    for (auto& r : refused) {
        EXPECT_FALSE(ui.click(r.path, &why)) << r.path;
        EXPECT_NE(why.find(r.error), std::string::npos) << why;
    }
    calls().clear();
    // An extra frame shows that the refused clicks left nothing queued.
    engine.runFrame();
    EXPECT_TRUE(calls().empty());

    // Pressing by path and releasing later, as a held fire button.
    ASSERT_TRUE(ui.press("Pause"));
    engine.runFrame();
    ASSERT_TRUE(ui.release("Pause"));
    engine.runFrame();
    EXPECT_EQ(calls(), (Calls{"pause.down", "pause.up"}));

    const auto s = ui.state("Locked");
    ASSERT_TRUE(s);
    // A locked button still counts as active and visible, so a caller has to read interactable to
    // know that it refuses presses.
    EXPECT_TRUE(s->active && s->visible);
    EXPECT_FALSE(s->interactable);
    EXPECT_EQ(ui.state("Pause")->fill, 1.0f);
    EXPECT_EQ(*ui.centrePixels("Pause"), px(0.9f, 0.9f));
    (void)pause;
}

}  // namespace
}  // namespace uitest
