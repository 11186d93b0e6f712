#include "platform/ui/Widgets.h"

#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"

namespace tri {

void UnitFloat::set(float v) {
    if (std::isnan(v)) return;
    v_ = v < 0 ? 0.0f : v > 1 ? 1.0f : v;
}

void FieldCodec<UnitFloat>::read(UnitFloat& v, const json& j, FieldContext&) {
    if (!j.is_number()) throw LoadError("expected a number (kept within 0..1)");
    v.set(j.get<float>());
}

ScreenRect Widget::rect() const {
    const glm::vec3 p = gameObject().transform().position();
    ScreenRect r;
    r.min = glm::vec2(p.x, p.y) - pivot * size;
    r.max = r.min + size;
    return r;
}

ScreenRect Widget::pixelRect() const {
    const glm::vec2 screen = input(*this).screenSize();
    const ScreenRect r = rect();
    return {r.min * screen, r.max * screen};
}

bool Widget::hitTest(glm::vec2 pixel) const {
    // In double precision, so a point exactly on an edge of a rectangle given
    // in round fractions is not lost to float rounding.
    const glm::dvec2 screen = glm::dvec2(input(*this).screenSize());
    const ScreenRect r = rect();
    const glm::dvec2 lo = glm::dvec2(r.min) * screen;
    const glm::dvec2 hi = glm::dvec2(r.min + size) * screen;
    const glm::dvec2 p(pixel);
    return p.x >= std::min(lo.x, hi.x) && p.x <= std::max(lo.x, hi.x) && p.y >= std::min(lo.y, hi.y) &&
           p.y <= std::max(lo.y, hi.y);
}

Canvas* Widget::canvas() const { return gameObject().getComponentInParent<Canvas>(); }

bool Widget::visible() const {
    if (!isActiveAndEnabled()) return false;
    const Canvas* c = canvas();
    return !c || c->enabled();
}

TRI_REGISTER(Canvas)
TRI_REGISTER(Image)
TRI_REGISTER(Text)
TRI_REGISTER(Slider)
TRI_REGISTER(Text3D)

}  // namespace tri
