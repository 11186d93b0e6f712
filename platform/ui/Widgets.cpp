#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/UiSystem.h"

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

void FieldCodec<ReferenceResolution>::read(ReferenceResolution& v, const json& j, FieldContext& c) {
    glm::vec2 p{0};
    FieldCodec<glm::vec2>::read(p, j, c);
    constexpr float kMax = ReferenceResolution::kMaxReferenceSide;
    if (!(p.x >= 1 && p.x <= kMax && p.y >= 1 && p.y <= kMax))
        throw LoadError("a reference resolution is [width, height] in pixels, each 1 to 16384");
    v.pixels = p;
}

float Canvas::scaleFor(glm::vec2 screenPixels) const {
    const glm::vec2 ratio = screenPixels / referenceResolution.pixels;
    return std::min(ratio.x, ratio.y);
}

namespace {
// The text size outside any canvas: fontSize is in pixels of a screen this tall.
constexpr float kBareTextReferenceHeight = 720;

// The rectangle on a screen of `screen` pixels, in the precision asked for. The
// widget's size in screen fractions is size × unit / screen; on a screen of the
// reference's shape unit / screen is exactly 1, so the rectangle is the plain
// fraction rectangle bit for bit.
template <class V>
void fractionRect(const Widget& w, glm::vec2 unit, glm::vec2 screen, V& lo, V& hi) {
    const V p(w.shownPosition());
    const V fraction = V(w.size) * (V(unit) / V(screen));
    lo = p - V(w.pivot) * fraction;
    hi = lo + fraction;
}
}  // namespace

glm::vec2 Widget::unitPixels() const {
    const glm::vec2 screen = input(*this).screenSize();
    const Canvas* c = canvas();
    return c && !stretch ? c->referenceResolution.pixels * c->scaleFor(screen) : screen;
}

float Widget::textScale() const {
    const glm::vec2 screen = input(*this).screenSize();
    const Canvas* c = canvas();
    return c ? c->scaleFor(screen) : screen.y / kBareTextReferenceHeight;
}

glm::vec2 Widget::shownPosition() const {
    const glm::vec3 p = gameObject().transform().position();
    const glm::vec2 at(p.x, p.y);
    const WidgetGroup* g = nearest(group_);
    if (!g || !g->enabled()) return at;
    const Canvas* c = canvas();
    const glm::vec2 screen = input(*this).screenSize();
    const glm::vec2 k = c ? c->referenceResolution.pixels * c->scaleFor(screen) / screen : glm::vec2(1);
    // Exactly the position where the layout is not scaled, not a rounding of it.
    return k == glm::vec2(1) ? at : g->anchor + (at - g->anchor) * k;
}

ScreenRect Widget::rect() const {
    ScreenRect r;
    fractionRect(*this, unitPixels(), input(*this).screenSize(), r.min, r.max);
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
    // the edge on it, for any screen up to many thousand pixels wide. The
    // rectangle is the one pixelRect() gives, from the same function.
    constexpr double kSlack = 1e-3;
    const glm::vec2 screen = input(*this).screenSize();
    glm::dvec2 lo, hi;
    fractionRect(*this, unitPixels(), screen, lo, hi);
    lo *= glm::dvec2(screen);
    hi *= glm::dvec2(screen);
    const glm::dvec2 q(pixel);
    return q.x >= std::min(lo.x, hi.x) - kSlack && q.x <= std::max(lo.x, hi.x) + kSlack &&
           q.y >= std::min(lo.y, hi.y) - kSlack && q.y <= std::max(lo.y, hi.y) + kSlack;
}

template <class T>
T* Widget::nearest(Nearest<T>& cache) const {
    const uint64_t version = engine().lookupVersion();
    if (cache.version == version) {
        // Nothing was added or moved since: the answer stands unless what it
        // found has gone (then one further up, or none, may answer now).
        if (cache.none) return nullptr;
        if (T* t = cache.found.get(); t && !t->destroyed()) return t;
    }
    T* t = gameObject().getComponentInParent<T>();
    cache.found = t;
    cache.none = t == nullptr;
    cache.version = version;
    return t;
}

Canvas* Widget::canvas() const { return nearest(canvas_); }

// Null only while an engine is being torn down, after its scene has gone.
void Widget::onEnable() {
    if (UiSystem* ui = engine().subsystem<UiSystem>()) ui->widgetLive(*this);
}
void Widget::onDisable() {
    if (UiSystem* ui = engine().subsystem<UiSystem>()) ui->widgetGone(*this);
}

bool Widget::visible() const {
    if (!isActiveAndEnabled()) return false;
    const Canvas* c = canvas();
    return !c || c->enabled();
}

TRI_REGISTER(Canvas)
TRI_REGISTER(WidgetGroup)
TRI_REGISTER(Image)
TRI_REGISTER(Text)
TRI_REGISTER(Slider)
TRI_REGISTER(Text3D)

}  // namespace tri
