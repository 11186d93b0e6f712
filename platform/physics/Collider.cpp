/*
 * Checks collider settings, turns them into scaled shape descriptions and reports changes to the
 * physics world. Enabling a collider finds its world and announces it there; later edits go
 * through shapeChanged(), which passes them on while the collider holds an id. Each
 * describeShape() validates the scaled size, because the size setters refuse only non-finite
 * numbers. Body and bounds queries read the collider's host, and fall back to the scene when it
 * has none.
 */
#include "platform/physics/Collider.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tri {

TRI_REGISTER(BoxCollider)
TRI_REGISTER(SphereCollider)
TRI_REGISTER(CapsuleCollider)

namespace {
bool positive(float x) { return std::isfinite(x) && x > 0; }
std::string num(float x) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(x));
    return b;
}
void refuse(const Component& c, const std::string& what) {
    diagnostic("physics: " + c.typeName() + " on '" + c.gameObject().path() + "': " + what + "; the value stays as it was");
}
}  // namespace

void Collider::describe(Describe<Collider>& d) {
    d.field("center", &Collider::center_);
    d.field("isTrigger", &Collider::isTrigger_);
}

void Collider::onEnable() {
    world_ = &PhysicsWorld::of(engine());
    world_->colliderEnabled(*this);
}

void Collider::onDisable() {
    if (world_) world_->colliderDisabled(*this);
}

// The count rises even while unregistered, so a comparison of counts still notices the edit.
// Clearing rejected_ lets a size that was turned down be tried again.
void Collider::shapeChanged() {
    ++shapeChanges_;
    rejected_ = false;
    if (world_ && id_) world_->colliderChanged(*this);
}

void Collider::setCenter(const glm::vec3& c) {
    if (!finite(c)) return refuse(*this, "the centre must be finite");
    center_ = c;
    shapeChanged();
}

void Collider::setTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    // Once hosted, the answer is the host's own body; the walk below serves colliders that have no
    // host.
    if (host_) return host_->body;
    if (dynamic_cast<const CharacterController*>(this)) return nullptr;
    // Walked whenever a collider is built (a squad coming up builds a dozen in
    // one frame, each looking at every component up to the scene's root), so
    // it gathers nothing: the lookup's own per-component test, in place.
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        for (const auto& comp : o->components())
            if (auto* rb = detail::componentAs<Rigidbody>(comp.get()); rb && !comp->destroyed() && rb->inWorld_)
                return rb;
    return nullptr;
}

const std::string& Collider::tag() const { return gameObject().tag(); }
int Collider::layer() const { return gameObject().layer(); }
bool Collider::inWorld() const { return host_ != nullptr; }

void Collider::bounds(glm::vec3& min, glm::vec3& max) const {
    if (!host_) {
        // Both corners collapse to the object's position, a box of zero size that ignores center_.
        min = max = transform().position();
        return;
    }
    const btCollisionObject& o = *host_->object;
    const btCollisionShape* s = o.getCollisionShape();
    btTransform t = o.getWorldTransform();
    if (s->isCompound()) {
        const auto* comp = static_cast<const btCompoundShape*>(s);
        if (child_ < comp->getNumChildShapes()) {
            // The host's pose applies first, then the child's local one; without this step the box
            // would enclose the whole compound.
            t = t * comp->getChildTransform(child_);
            s = comp->getChildShape(child_);
        }
    }
    btVector3 a, b;
    s->getAabb(t, a, b);
    min = toGlm(a);
    max = toGlm(b);
}

// ---- shapes ----------------------------------------------------------------------------

void BoxCollider::setSize(const glm::vec3& s) {
    if (!finite(s)) return refuse(*this, "the size must be finite");
    size_ = s;
    shapeChanged();
}

bool BoxCollider::describeShape(const glm::vec3& scale, ShapeDesc& out, std::string& why) const {
    const glm::vec3 s = size_ * scale;
    // Zero and negative sizes pass setSize() and are caught here, after scaling. Size (1, 2, 1) at
    // scale (2, 1, 1) becomes (2, 2, 1), so the half extents are (1, 1, 0.5).
    if (!positive(s.x) || !positive(s.y) || !positive(s.z)) {
        why = "size must be positive and finite (got " + num(s.x) + ", " + num(s.y) + ", " + num(s.z) + " after scale)";
        return false;
    }
    out.shape = Shape::Box;
    out.halfExtents = s * 0.5f;
    return true;
}

void SphereCollider::setRadius(float r) {
    if (!std::isfinite(r)) return refuse(*this, "the radius must be finite");
    radius_ = r;
    shapeChanged();
}

bool SphereCollider::describeShape(const glm::vec3& scale, ShapeDesc& out, std::string& why) const {
    // A sphere cannot stretch, so the largest scale wins: radius 0.5 at scale (1, 3, 2) gives 1.5.
    const float r = radius_ * std::max({scale.x, scale.y, scale.z});
    if (!positive(r)) {
        why = "radius must be positive and finite (got " + num(r) + " after scale)";
        return false;
    }
    out.shape = Shape::Sphere;
    out.radius = r;
    return true;
}

void CapsuleCollider::setRadius(float r) {
    if (!std::isfinite(r)) return refuse(*this, "the radius must be finite");
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    if (!std::isfinite(h)) return refuse(*this, "the height must be finite");
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
    if (axis < 0 || axis > 2) return refuse(*this, "the direction must be 0, 1 or 2");
    direction_ = axis;
    shapeChanged();
}

bool CapsuleCollider::describeShape(const glm::vec3& scale, ShapeDesc& out, std::string& why) const {
    // direction_ is also bound as a field in describe(), apart from setDirection()'s range check;
    // an out-of-range value falls back to y instead of indexing past the vector.
    const int axis = direction_ >= 0 && direction_ <= 2 ? direction_ : 1;
    const float along = scale[axis];
    // The modulo picks the two other axes. With direction 0, radius 0.5, height 2 and scale (3, 1,
    // 2), along is 3 and across is 2, giving radius 1 and height 6.
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float r = radius_ * across, h = height_ * along;
    if (!positive(r) || !std::isfinite(h) || h < 0) {
        why = "radius must be positive and height 0 or more, both finite (got radius " + num(r) + ", height " + num(h) +
              " after scale)";
        return false;
    }
    out.shape = Shape::Capsule;
    out.radius = r;
    out.height = h;
    out.axis = axis;
    return true;
}

}  // namespace tri
