#pragma once
// Screen widgets: images, text labels, sliders, the canvas that holds them,
// and 3D text labels in the world.
//
// Placement. The object's world position x, y places the widget's pivot in
// normalised screen coordinates: x a fraction of the screen width, y of its
// height, both from the bottom-left corner (0..1 across the screen), so a
// widget anchored near an edge or a corner stays there on any screen. `pivot`
// says where in the rectangle the position lies ((0.5, 0.5): the centre,
// (0, 0): the bottom-left corner). The position's z only orders drawing.
//
// Size. On a canvas, `size` is in fractions of the canvas's reference
// resolution (designed at 1280 × 720 by default) and the whole layout scales
// uniformly with the screen: a widget is size × reference × s pixels, and text
// fontSize × s, with s = min(W / refW, H / refH). The smaller ratio keeps every
// widget as wide and as tall, against the screen, as it was designed or
// smaller, so a layout that fits at the reference fits (and keeps its squares
// square) at any size, in either orientation; on a screen of the reference's
// shape s is exactly W / refW and nothing differs from plain fractions. A
// widget outside any canvas is not scaled: its size is a fraction of the
// screen per axis, and its text is in pixels of a 720-pixel-tall screen.
// Neither is a widget with `stretch` set (a full-screen background): its size
// is in screen fractions per axis, its text scaled as its canvas's.
//
// Groups. A panel is several widgets placed around one point (a backdrop, a
// title, a row of buttons). Under a WidgetGroup their offsets from the group's
// anchor scale with the layout as their sizes do, so the panel shrinks as one
// piece and its title and buttons stay on its backdrop; widgets outside any
// group keep their own anchors (a button near a corner stays near it).
//
// Drawing order, and so which widget is on top under a pointer: widgets under
// a canvas with a higher `sortingOrder` are drawn later; then a smaller world z
// is nearer the viewer (+z points into the screen); then later in scene order
// (depth first, children after their parent) is drawn later.
//
// Scene-file fields common to every widget: "size" [w, h], "pivot" [x, y],
// "color" [r, g, b, a] (0..1), "raycastTarget" (whether it catches pointer
// presses; text labels default to false so a label never hides its button).
// The component's own enabled flag shows or hides it: a disabled widget is not
// drawn and catches no pointer.
#include <string>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

using Color = glm::vec4;  // r, g, b, a in 0..1

namespace colors {
inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color black{0, 0, 0, 1};
inline constexpr Color red{1, 0, 0, 1};
inline constexpr Color green{0, 1, 0, 1};
inline constexpr Color blue{0, 0, 1, 1};
inline constexpr Color yellow{1, 1, 0, 1};
inline constexpr Color clear{0, 0, 0, 0};
}  // namespace colors

// A float that stays within 0..1: every write clamps, from code, scene files
// and scenarios alike. A NaN write leaves the value as it was.
class UnitFloat {
public:
    constexpr UnitFloat() = default;
    explicit UnitFloat(float v) { set(v); }
    float get() const { return v_; }
    void set(float v);

private:
    float v_ = 1;
};

template <>
struct FieldCodec<UnitFloat> {
    static constexpr const char* kind = "float";
    static void read(UnitFloat& v, const json& j, FieldContext&);
    static json write(const UnitFloat& v, const FieldContext&) { return v.get(); }
};

// A canvas's reference resolution: the screen, in pixels, its layout was made
// for. Both sides stay within 1..kMaxReferenceSide; a scene file or scenario
// writing anything else is refused, naming the field.
struct ReferenceResolution {
    static constexpr float kMaxReferenceSide = 16384;
    glm::vec2 pixels{1280, 720};
};

template <>
struct FieldCodec<ReferenceResolution> {
    static constexpr const char* kind = "vec2";
    static void read(ReferenceResolution& v, const json& j, FieldContext& c);
    static json write(const ReferenceResolution& v, const FieldContext& c) {
        return FieldCodec<glm::vec2>::write(v.pixels, c);
    }
};

// The screen canvas: the root under which widgets live. Disabling it (or
// deactivating its object) hides every widget below it. Its reference
// resolution scales the sizes and text of every widget below it (see the top
// of this file).
class Canvas : public Component {
    TRI_TYPE(Canvas)
public:
    int sortingOrder = 0;
    ReferenceResolution referenceResolution;

    // s: the uniform scale from reference pixels to pixels of a screen of this
    // size (min of the two ratios; 1 at the reference itself).
    float scaleFor(glm::vec2 screenPixels) const;

    static void describe(Describe<Canvas>& d) {
        d.field("sortingOrder", &Canvas::sortingOrder);
        d.field("referenceResolution", &Canvas::referenceResolution);
    }
};

// Lays the widgets below it out as one piece around `anchor` (screen
// fractions; default the screen's centre): a widget placed at p is shown at
// anchor + (p - anchor) × its layout's scale on each axis, so on a screen of
// the reference's shape exactly at p. Positions as scripts and scenarios see
// them do not change; only where the widget is drawn and hit. The nearest
// group above a widget (or on its own object) counts, while it is enabled.
class WidgetGroup : public Component {
    TRI_TYPE(WidgetGroup)
public:
    glm::vec2 anchor{0.5f, 0.5f};
    static void describe(Describe<WidgetGroup>& d) { d.field("anchor", &WidgetGroup::anchor); }
};

// A rectangle in normalised screen coordinates (see the top of this file).
struct ScreenRect {
    glm::vec2 min{0};
    glm::vec2 max{0};
    glm::vec2 centre() const { return (min + max) * 0.5f; }
};

// Base of every screen widget.
class Widget : public Component {
public:
    glm::vec2 size{0.1f, 0.1f};
    glm::vec2 pivot{0.5f, 0.5f};
    bool raycastTarget = true;
    // Sized in fractions of the screen per axis even on a canvas, as a
    // full-screen background or shade must be to cover any screen.
    bool stretch = false;

    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }

    // The rectangle in normalised screen coordinates, from the object's world
    // position, `size` scaled by its canvas, and `pivot`.
    ScreenRect rect() const;
    // The same rectangle in pixels of the current screen (origin bottom-left):
    // what the window draws and what hitTest() tests.
    ScreenRect pixelRect() const;
    glm::vec2 centrePixels() const { return pixelRect().centre(); }
    // Whether a screen point in pixels (origin bottom-left) lies on the
    // rectangle; points on its edge count as on it. Geometry only: it does not
    // look at the enabled or active flags.
    bool hitTest(glm::vec2 pixel) const;
    // Pixels of the current screen per unit of `size` on each axis: the
    // canvas's reference × s, or the screen itself outside any canvas or for
    // a stretched widget. A knob
    // measures its travel in these units, so it scales with the knob.
    glm::vec2 unitPixels() const;
    // Pixels of the current screen per point of a text's fontSize.
    float textScale() const;
    // Where the pivot is shown, in screen fractions: the object's position, or
    // under a WidgetGroup its place in the scaled group.
    glm::vec2 shownPosition() const;
    bool hitTest(glm::vec3 pixel) const { return hitTest(glm::vec2(pixel)); }

    // Drawn this frame: its object active, itself enabled, its canvas (if any)
    // enabled.
    bool visible() const;
    // The canvas this widget is drawn on, or nullptr when it has none.
    Canvas* canvas() const;

    // A live widget is one of its UiSystem's (which keeps the draw order).
    void onEnable() final;
    void onDisable() final;

    static void describe(Describe<Widget>& d) {
        d.field("size", &Widget::size);
        d.field("pivot", &Widget::pivot);
        d.field("color", &Widget::color_);
        d.field("raycastTarget", &Widget::raycastTarget);
        d.field("stretch", &Widget::stretch);
    }

private:
    // The nearest canvas and layout group above the widget (or on its own
    // object), looked up once: a hit test or the draw order asks for them
    // several times per widget, and a walk up the parents casting every
    // component made one touch of the screen cost as much as a frame. Held
    // while the engine's lookupVersion() stands and what was found lives.
    template <class T>
    struct Nearest {
        Ref<T> found;
        bool none = false;  // the lookup found nothing
        uint64_t version = ~uint64_t{0};
    };
    template <class T>
    T* nearest(Nearest<T>& cache) const;
    mutable Nearest<Canvas> canvas_;
    mutable Nearest<WidgetGroup> group_;
    Color color_ = colors::white;
    // Its place in its UiSystem's live list while live: going live and
    // leaving cost a store, no lookup or allocation of an index's own.
    friend class UiSystem;
    static constexpr size_t kNotListed = ~size_t{0};
    size_t liveSlot_ = kNotListed;
};

// An image; its fill amount (a health or charge bar) is clamped to 0..1 on
// every write, so a hit that would take it below 0 leaves exactly 0.
class Image : public Widget {
    TRI_TYPE(Image)
public:
    std::string sprite;  // the picture's name, for the window

    float fillAmount() const { return fill_.get(); }
    void setFillAmount(float f) { fill_.set(f); }

    static void describe(Describe<Image>& d) {
        d.inherit<Widget>();
        d.field("fillAmount", &Image::fill_);
        d.field("sprite", &Image::sprite);
    }

private:
    UnitFloat fill_;
};

// A text label on the screen.
class Text : public Widget {
    TRI_TYPE(Text)
public:
    Text() { raycastTarget = false; }
    int fontSize = 14;

    const std::string& text() const { return text_; }
    void setText(std::string s) { text_ = std::move(s); }

    static void describe(Describe<Text>& d) {
        d.inherit<Widget>();
        d.field("text", &Text::text_);
        d.field("fontSize", &Text::fontSize);
    }

private:
    std::string text_;
};

// A slider (a progress bar); its value is clamped to 0..1 on every write.
class Slider : public Widget {
    TRI_TYPE(Slider)
public:
    Slider() { value_.set(0); }
    float value() const { return value_.get(); }
    void setValue(float v) { value_.set(v); }

    static void describe(Describe<Slider>& d) {
        d.inherit<Widget>();
        d.field("value", &Slider::value_);
    }

private:
    UnitFloat value_;
};

// A text label placed in the world (a health number over an enemy). It faces
// the camera when drawn; it is not a screen widget and catches no pointer.
class Text3D : public Component {
    TRI_TYPE(Text3D)
public:
    float characterSize = 1;
    int fontSize = 0;

    const std::string& text() const { return text_; }
    void setText(std::string s) { text_ = std::move(s); }
    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }

    static void describe(Describe<Text3D>& d) {
        d.field("text", &Text3D::text_);
        d.field("color", &Text3D::color_);
        d.field("characterSize", &Text3D::characterSize);
        d.field("fontSize", &Text3D::fontSize);
    }

private:
    std::string text_;
    Color color_ = colors::white;
};

}  // namespace tri
