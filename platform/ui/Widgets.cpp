#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"

namespace tri {

void UnitFloat::set(float v) {
    if (std::isnan(v)) return;
    v_ = v < 0 ? 0.0f : v > 1 ? 1.0f : v;
}

void FieldCodec<UnitFloat>::read(UnitFloat& v, const json& j, FieldContext&) {
    if (!j.is_number()) throw LoadError("expected a number (kept within 0..1)");
    // Clamp in double first: a huge value is 1, not an undefined conversion.
    const double d = j.get<double>();
    v.set(std::isnan(d) ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(std::clamp(d, 0.0, 1.0)));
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
    // Positions and sizes are single-precision fractions, so an edge given as
    // 0.3 of the screen lands a few millionths of a pixel off 0.3 × height.
    // Working in double with a thousandth of a pixel of slack keeps points on
    // the edge on it, for any screen up to many thousand pixels wide.
    constexpr double kSlack = 1e-3;
    const glm::dvec2 screen = glm::dvec2(input(*this).screenSize());
    const glm::dvec3 p = glm::dvec3(gameObject().transform().position());
    const glm::dvec2 lo = (glm::dvec2(p.x, p.y) - glm::dvec2(pivot) * glm::dvec2(size)) * screen;
    const glm::dvec2 hi = lo + glm::dvec2(size) * screen;
    const glm::dvec2 q(pixel);
    return q.x >= std::min(lo.x, hi.x) - kSlack && q.x <= std::max(lo.x, hi.x) + kSlack &&
           q.y >= std::min(lo.y, hi.y) - kSlack && q.y <= std::max(lo.y, hi.y) + kSlack;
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
