#include "platform/window/WidgetPainter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <imgui.h>

#include "platform/input/Input.h"
#include "platform/physics/DrivingControl.h"
#include "platform/physics/VehicleController.h"
#include "platform/physics/HandBrakeControl.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace tri::window {
namespace {

constexpr float kButtonNamePixels = 13;     // in fontSize points, scaled as a label's
constexpr float kMinLabelPixels = 9;
constexpr float kDisabledButtonAlpha = 0.5f;
constexpr float kSliderTrackShade = 0.25f;  // the empty part of a slider, against its colour
constexpr float kOutlineShade = 0.55f;      // an image's outline, against its colour
constexpr float kPressedShade = 0.6f;       // a held button's fill, against its colour
constexpr float kPressedRim = 3;            // pixels of the bright rim round a held button
constexpr float kKnobRingAlpha = 0.35f;     // the ring where a knob rests, against its alpha
// A 3D label's character height in metres per unit of characterSize, for the
// default font size.
constexpr float kText3DMetres = 0.1f;
constexpr int kText3DDefaultFontSize = 13;

ImU32 toImColour(const Color& c, float alphaScale = 1) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, std::clamp(c.w * alphaScale, 0.0f, 1.0f)));
}

Color shade(const Color& c, float f) { return {c.x * f, c.y * f, c.z * f, c.w}; }

// Black or white, whichever reads on that colour.
Color contrast(const Color& c) {
    const float luma = 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
    return luma > 0.55f ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
}

Color greyed(const Color& c, float ramp) {
    const float g = std::clamp(0.299f * c.x + 0.587f * c.y + 0.114f * c.z + ramp, 0.0f, 1.0f);
    return {g, g, g, c.w};
}

// The widget's rectangle in ImGui's coordinates (origin top-left, y down).
struct DrawRect {
    ImVec2 min, max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
};

// ImGui's units per engine pixel (1 unless the window's drawable is larger
// than its size in points).
ImVec2 displayPerPixel(const Engine& engine) {
    const ImGuiIO& io = ImGui::GetIO();
    const glm::vec2 screen = Input::of(engine).screenSize();
    return {io.DisplaySize.x / screen.x, io.DisplaySize.y / screen.y};
}

// The same rectangle the hit test uses (Widget::pixelRect), flipped to y down.
DrawRect toDrawRect(const Widget& w) {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 k = displayPerPixel(w.engine());
    const ScreenRect r = w.pixelRect();
    const float H = io.DisplaySize.y;
    return {{r.min.x * k.x, H - r.max.y * k.y}, {r.max.x * k.x, H - r.min.y * k.y}};
}

// A label's height in ImGui units for `points` of fontSize on this widget's canvas.
float textPixels(const Widget& w, float points) {
    return std::max(kMinLabelPixels, points * w.textScale() * displayPerPixel(w.engine()).y);
}

void centredText(ImDrawList& dl, ImFont* font, float pixels, ImVec2 centre, ImU32 colour, const std::string& text) {
    if (text.empty()) return;
    ImFont* f = font ? font : ImGui::GetFont();
    const ImVec2 size = f->CalcTextSizeA(pixels, 1e9f, 0, text.c_str());
    dl.AddText(f, pixels, ImVec2(std::round(centre.x - size.x / 2), std::round(centre.y - size.y / 2)), colour, text.c_str());
}

// Unlabelled: no Text of its own or on a child, so the player sees a bare rectangle.
bool hasLabel(const GameObject& o) { return o.getComponentInChildren<Text>() != nullptr; }

// Held: a pointer is down on it (and it is the top widget there), or it is a
// pedal or hand-brake control whose pressed flag is on.
bool isHeld(const Engine& engine, const Image& img, const WidgetPaintStyle& style) {
    const GameObject& o = img.gameObject();
    if (const auto* d = o.getComponent<DrivingControl>(); d && d->pressed()) return true;
    if (const auto* h = o.getComponent<HandBrakeControl>(); h && h->pressed()) return true;
    if (!o.getComponent<Button>() && !o.getComponent<DrivingControl>() && !o.getComponent<HandBrakeControl>()) return false;
    for (glm::vec2 p : style.pointers)
        if (UiSystem::of(engine).widgetAt(p) == &img) return true;
    return false;
}

bool isKnob(const Image& img, const WidgetPaintStyle& style) {
    for (const auto& c : img.gameObject().components())
        for (const std::string& s : style.knobScripts)
            if (c->typeName() == s) return true;
    return false;
}

// The knob: a disc at the image, and a faint ring where it rests (where it
// stood when the last finger went down; a knob springs back there).
void paintKnob(ImDrawList& dl, const Image& img, std::map<const GameObject*, ImVec2>& rests) {
    const DrawRect r = toDrawRect(img);
    const float radius = std::min(r.width(), r.height()) / 2;
    const ImVec2 rest = rests.try_emplace(&img.gameObject(), r.centre()).first->second;
    const Color c = img.color();
    dl.AddCircle(rest, radius * 1.35f, toImColour(c, kKnobRingAlpha), 48, 3);
    dl.AddCircleFilled(r.centre(), radius, toImColour(c), 48);
    dl.AddCircle(r.centre(), radius, toImColour(shade(c, kOutlineShade)), 48, 2);
}

void paintImage(ImDrawList& dl, const Engine& engine, const Image& img, const WidgetPaintStyle& style) {
    const DrawRect r = toDrawRect(img);
    const Button* button = img.gameObject().getComponent<Button>();
    const float alpha = button && !button->interactable ? kDisabledButtonAlpha : 1.0f;
    const bool held = isHeld(engine, img, style);
    const Color c = held ? shade(img.color(), kPressedShade) : img.color();
    const float fill = img.fillAmount();
    if (fill > 0) dl.AddRectFilled(r.min, ImVec2(r.min.x + r.width() * fill, r.max.y), toImColour(c, alpha));
    if (held)
        dl.AddRect(r.min, r.max, IM_COL32(255, 255, 255, 230), 0, 0, kPressedRim);
    else if (c.w > 0.05f)
        dl.AddRect(r.min, r.max, toImColour(shade(c, kOutlineShade), alpha));
    const bool pressable = button || img.gameObject().getComponent<DrivingControl>() || img.gameObject().getComponent<HandBrakeControl>();
    if (style.nameButtons && pressable && c.w > 0.05f && !hasLabel(img.gameObject())) {
        const float px = textPixels(img, kButtonNamePixels);
        centredText(dl, style.font, px, r.centre(), toImColour(contrast(c), alpha), img.gameObject().name());
    }
}

void paintSlider(ImDrawList& dl, const Slider& s) {
    const DrawRect r = toDrawRect(s);
    const Color c = s.color();
    dl.AddRectFilled(r.min, r.max, toImColour(shade(c, kSliderTrackShade)));
    if (s.value() > 0) dl.AddRectFilled(r.min, ImVec2(r.min.x + r.width() * s.value(), r.max.y), toImColour(c));
}

void paintText(ImDrawList& dl, const Text& t, const WidgetPaintStyle& style) {
    const float px = textPixels(t, static_cast<float>(t.fontSize));
    centredText(dl, style.font, px, toDrawRect(t).centre(), toImColour(t.color()), t.text());
}

// 3D labels face the camera: drawn flat on the screen where their object is seen.
void paintText3D(ImDrawList& dl, const Engine& engine, const WidgetPaintStyle& style) {
    const std::vector<Camera*> cams = camerasInDrawOrder(engine);
    if (cams.empty()) return;
    const Camera& cam = *cams.front();
    // Labels are in the world, so the camera's grey effect turns them grey too.
    const GrayscaleEffect* grey = cam.gameObject().getComponent<GrayscaleEffect>();
    const bool isGrey = grey && grey->isActiveAndEnabled();
    const ImGuiIO& io = ImGui::GetIO();
    const float pixelsPerMetreAtOne = io.DisplaySize.y / (2 * std::tan(glm::radians(cam.fieldOfView) / 2));
    for (const Text3D* t : engine.findAll<Text3D>()) {
        if (!t->isActiveAndEnabled() || t->text().empty()) continue;
        const glm::vec3 v = cam.worldToViewport(t->gameObject().transform().position());
        if (v.z < cam.nearClipPlane || v.z > cam.farClipPlane) continue;
        const int fontSize = t->fontSize > 0 ? t->fontSize : kText3DDefaultFontSize;
        const float metres = kText3DMetres * t->characterSize * static_cast<float>(fontSize) / kText3DDefaultFontSize;
        const float px = std::clamp(metres / v.z * pixelsPerMetreAtOne, kMinLabelPixels, 96.0f);
        centredText(dl, style.font, px, ImVec2(v.x * io.DisplaySize.x, (1 - v.y) * io.DisplaySize.y), toImColour(isGrey ? greyed(t->color(), grey->rampOffset) : t->color()), t->text());
    }
}

}  // namespace

void paintWidgets(const Engine& engine, const WidgetPaintStyle& style) {
    // Where each knob rests: where it stands while no finger is down.
    static std::map<const GameObject*, ImVec2> rests;
    if (style.pointers.empty()) rests.clear();

    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    paintText3D(dl, engine, style);
    for (const Widget* w : UiSystem::of(engine).drawOrder()) {
        if (const auto* img = dynamic_cast<const Image*>(w))
            isKnob(*img, style) ? paintKnob(dl, *img, rests) : paintImage(dl, engine, *img, style);
        else if (const auto* s = dynamic_cast<const Slider*>(w))
            paintSlider(dl, *s);
        else if (const auto* t = dynamic_cast<const Text*>(w))
            paintText(dl, *t, style);
    }
}

}  // namespace tri::window
