#include "platform/engine/Transform.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace tri {

glm::quat quatFromEuler(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;  // z first, then x, then y
}

static float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

glm::vec3 eulerFromQuat(const glm::quat& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row]. R = Ry * Rx * Rz.
    const float r12 = m[2][1], r02 = m[2][0], r22 = m[2][2];
    const float r10 = m[0][1], r11 = m[1][1], r20 = m[0][2], r00 = m[0][0];
    const float sx = glm::clamp(-r12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(r02, r22);
        z = std::atan2(r10, r11);
    } else {  // gimbal lock: put everything in y
        y = std::atan2(-r20, r00);
        z = 0;
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float len = glm::length(forward);
    if (!(len > 1e-6f)) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = forward / len;
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0, 0, 1), f);  // looking straight up or down
    if (glm::length(r) < 1e-6f) r = glm::vec3(1, 0, 0);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

std::atomic<uint64_t> Transform::watchEpoch_{0};

// A transform and its ancestors, nearest first, for the poses that are built
// from the root down (rotation, scale, the inverse of a point). A loop over
// them does the same arithmetic in the same order as a recursion up the chain,
// so the results are the same to the bit, without a call per level. A chain
// deeper than the array goes on by recursion from `rest`, the first ancestor
// not in it.
struct Transform::Chain {
    static constexpr int kLinks = 16;
    const Transform* link[kLinks];
    int n = 0;
    const Transform* rest = nullptr;

    explicit Chain(const Transform& from) {
        const Transform* t = &from;
        for (; t && n < kLinks; t = t->parent_) link[n++] = t;
        rest = t;
    }
};

Transform::~Transform() { noteWatchedChange(); }

// The whole chain each time: a watched transform may have been given a new,
// unwatched parent since it was marked.
void Transform::watch() {
    for (Transform* t = this; t; t = t->parent_) t->watched_ = true;
}

void Transform::setParentLink(Transform* p) {
    if (p == parent_) return;
    noteWatchedChange();
    parent_ = p;
}

void Transform::changed() {
    ++version_;
    noteWatchedChange();
    owner_.engine().noteTransformChanged(owner_);
}

void Transform::setLocalPosition(const glm::vec3& p) {
    localPos_ = p;
    changed();
}
void Transform::setLocalRotation(const glm::quat& q) {
    localRot_ = glm::normalize(q);
    changed();
}
void Transform::setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    changed();
}

glm::mat4 Transform::localToWorld() const {
    glm::mat4 m = glm::translate(glm::mat4(1), localPos_) * glm::mat4_cast(localRot_) * glm::scale(glm::mat4(1), localScale_);
    if (const Transform* p = parent_) m = p->localToWorld() * m;
    return m;
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    glm::vec3 q = p;
    for (const Transform* t = this; t; t = t->parent_) q = t->localPos_ + t->localRot_ * (t->localScale_ * q);
    return q;
}

namespace {

// A local frame that neither turns nor scales (most children: a marker above
// its body, a part on its car).
bool plainFrame(const glm::quat& r, const glm::vec3& s) {
    return r.w == 1 && r.x == 0 && r.y == 0 && r.z == 0 && s.x == 1 && s.y == 1 && s.z == 1;
}

// Whether an offset comes through such a frame's full step unchanged: the
// rotation adds a zero to each coordinate (its vector part is zero, and so is
// every product with it) and the scale divides by one, which leaves every
// finite value as it is but a negative zero, which may come out positive.
// Told from the bits (exponent not all ones, not the sign alone), without a
// branch: it is asked on every such frame of every inverse point.
inline bool keepsOffset(const glm::vec3& d) {
    auto plain = [](float v) {
        const uint32_t b = std::bit_cast<uint32_t>(v);
        return unsigned((b & 0x7f800000u) != 0x7f800000u) & unsigned(b != 0x80000000u);
    };
    return (plain(d.x) & plain(d.y) & plain(d.z)) != 0;
}

}  // namespace

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    // Into one transform's frame from its parent's; through a plain frame
    // without its rotation and division, to the same bits.
    auto intoLocal = [](const Transform& t, const glm::vec3& q) {
        const glm::vec3 d = q - t.localPos_;
        if (plainFrame(t.localRot_, t.localScale_) && keepsOffset(d)) return d;
        return (glm::inverse(t.localRot_) * d) / t.localScale_;
    };
    // A root, or an object under one (a marker's parent, a pedestrian in its
    // prefab): the chain's steps written out, without gathering it.
    const Transform* par = parent_;
    if (!par) return intoLocal(*this, p);
    if (!par->parent_) return intoLocal(*this, intoLocal(*par, p));
    Chain c(*this);
    glm::vec3 q = c.rest ? c.rest->inverseTransformPoint(p) : p;
    for (int i = c.n - 1; i >= 0; --i) q = intoLocal(*c.link[i], q);
    return q;
}

glm::vec3 Transform::position() const {
    if (const Transform* p = parent_) return p->transformPoint(localPos_);
    return localPos_;
}

template <class T, T Transform::*Local>
T Transform::composedFromRoot() const {
    Chain c(*this);
    const Transform& top = *c.link[c.n - 1];
    T v = c.rest ? c.rest->composedFromRoot<T, Local>() * (top.*Local) : top.*Local;
    for (int i = c.n - 2; i >= 0; --i) v = v * (c.link[i]->*Local);
    return v;
}

// An object under a root (a pedestrian in its prefab's frame, a car's body)
// is the common case: its parent's value times its own, the chain's fold
// for two links, without gathering the chain.
glm::quat Transform::rotation() const {
    const Transform* p = parent_;
    if (!p) return localRot_;
    if (!p->parent_) return p->localRot_ * localRot_;
    // Two levels down (a car's part, a fighter's marker): the fold for three links.
    if (const Transform* g = p->parent_; !g->parent_) return (g->localRot_ * p->localRot_) * localRot_;
    return composedFromRoot<glm::quat, &Transform::localRot_>();
}

glm::vec3 Transform::lossyScale() const {
    const Transform* p = parent_;
    if (!p) return localScale_;
    if (!p->parent_) return p->localScale_ * localScale_;
    return composedFromRoot<glm::vec3, &Transform::localScale_>();
}

void Transform::setPosition(const glm::vec3& p) {
    if (const Transform* par = parent_)
        setLocalPosition(par->inverseTransformPoint(p));
    else
        setLocalPosition(p);
}

void Transform::setRotation(const glm::quat& q) {
    if (const Transform* par = parent_)
        setLocalRotation(glm::inverse(par->rotation()) * q);
    else
        setLocalRotation(q);
}

void Transform::setPositionQuietly(const glm::vec3& p) {
    const Transform* par = parent_;
    localPos_ = par ? par->inverseTransformPoint(p) : p;
    ++version_;
    noteWatchedChange();
}

void Transform::setRotationQuietly(const glm::quat& q) {
    const Transform* par = parent_;
    localRot_ = glm::normalize(par ? glm::inverse(par->rotation()) * q : q);
    ++version_;
    noteWatchedChange();
}

// setPosition(position() + rotation() * d) with the chain walked once: the
// same steps as those three calls, in their order (a crowd of pedestrians
// walks this way every frame).
void Transform::translate(const glm::vec3& d, Space space) {
    const Chain c(*this);
    if (c.rest) {
        setPosition(position() + (space == Space::Self ? rotation() * d : d));
        return;
    }
    glm::vec3 p = localPos_;  // to the world, through the parents, nearest first
    for (int i = 1; i < c.n; ++i) {
        const Transform& t = *c.link[i];
        p = t.localPos_ + t.localRot_ * (t.localScale_ * p);
    }
    if (space == Space::Self) {
        glm::quat r = c.link[c.n - 1]->localRot_;  // the world rotation, from the root down
        for (int i = c.n - 2; i >= 0; --i) r = r * c.link[i]->localRot_;
        p = p + r * d;
    } else {
        p = p + d;
    }
    for (int i = c.n - 1; i >= 1; --i) {  // back into the parent's frame, from the root down
        const Transform& t = *c.link[i];
        p = (glm::inverse(t.localRot_) * (p - t.localPos_)) / t.localScale_;
    }
    setLocalPosition(p);
}

void Transform::rotate(const glm::vec3& e, Space space) {
    const glm::quat q = quatFromEuler(e);
    if (space == Space::Self)
        setLocalRotation(localRot_ * q);
    else
        setRotation(q * rotation());
}

void Transform::rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    const glm::vec3 d = target - position();
    if (glm::length(d) < 1e-6f) return;
    setRotation(lookRotation(d, worldUp));
}

}  // namespace tri
