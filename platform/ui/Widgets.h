#pragma once
// Screen widgets: images, text labels, sliders, the canvas that holds them,
// and 3D text labels in the world.
//
// Placement. A widget's rectangle is in normalised screen coordinates: x is a
// fraction of the screen width, y a fraction of the screen height, both from
// the bottom-left corner (0..1 across the screen). The object's world position
// x, y places the widget's pivot; `size` is its width and height in the same
// units; `pivot` says where in the rectangle the position lies ((0.5, 0.5): the
// centre, (0, 0): the bottom-left corner). The position's z only orders drawing.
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

// The screen canvas: the root under which widgets live. Disabling it (or
// deactivating its object) hides every widget below it.
class Canvas : public Component {
    TRI_TYPE(Canvas)
public:
    int sortingOrder = 0;
    static void describe(Describe<Canvas>& d) { d.field("sortingOrder", &Canvas::sortingOrder); }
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

    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }

    // The rectangle in normalised screen coordinates, from the object's world
    // position, `size` and `pivot`.
    ScreenRect rect() const;
    // The same rectangle in pixels of the current screen (origin bottom-left).
    ScreenRect pixelRect() const;
    glm::vec2 centrePixels() const { return pixelRect().centre(); }
    // Whether a screen point in pixels (origin bottom-left) lies on the
    // rectangle; points on its edge count as on it. Geometry only: it does not
    // look at the enabled or active flags.
    bool hitTest(glm::vec2 pixel) const;
    bool hitTest(glm::vec3 pixel) const { return hitTest(glm::vec2(pixel)); }

    // Drawn this frame: its object active, itself enabled, its canvas (if any)
    // enabled.
    bool visible() const;
    // The canvas this widget is drawn on, or nullptr when it has none.
    Canvas* canvas() const;

    static void describe(Describe<Widget>& d) {
        d.field("size", &Widget::size);
        d.field("pivot", &Widget::pivot);
        d.field("color", &Widget::color_);
        d.field("raycastTarget", &Widget::raycastTarget);
    }

private:
    Color color_ = colors::white;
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
