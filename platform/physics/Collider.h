#pragma once
// Colliders: box, sphere and capsule shapes attached to scene objects.
//
// A collider takes its object's pose, scale and layer. Colliders under an
// object with a Rigidbody (on the same object or a parent, nearest wins) move
// with that body; the others are static until a script moves their object,
// after which they follow every transform write before the next physics step.
// Several colliders per object are allowed. See docs/physics.md for which
// pairs report trigger and collision notifications.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class PhysicsWorld;
class Rigidbody;
struct Host;

class Collider : public Component {
public:
    static void describe(Describe<Collider>& d);

    // Offset of the shape from the object's origin, in the object's local frame.
    const glm::vec3& center() const { return center_; }
    void setCenter(const glm::vec3& c);
    // A trigger reports enter and leave and never pushes anything.
    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool on);

    // The rigid body this collider moves with (nearest enabled Rigidbody on the
    // object or its parents), or nullptr.
    Rigidbody* attachedRigidbody() const;
    const std::string& tag() const;
    int layer() const;
    // World-space bounds of the shape as the physics world holds it; a collider
    // that is not in the world (disabled, rejected) gives a box at its object.
    void bounds(glm::vec3& min, glm::vec3& max) const;
    // True when the collider is part of the physics world (enabled, active and
    // with a valid size).
    bool inWorld() const;

    void onEnable() override;
    void onDisable() override;
    void onFieldsChanged() override { shapeChanged(); }

protected:
    friend class PhysicsWorld;
    // Shape kind and local size after the object's scale: the world builds the
    // Bullet shape from this.
    enum class Shape { Box, Sphere, Capsule };
    struct ShapeDesc {
        Shape shape = Shape::Box;
        glm::vec3 halfExtents{0.5f};  // Box
        float radius = 0.5f;          // Sphere, Capsule
        float height = 2.0f;          // Capsule: total height, caps included
        int axis = 1;                 // Capsule: 0 x, 1 y, 2 z
    };
    // Fills `out` for a world scale; returns false with `why` when the size is
    // not positive and finite.
    virtual bool describeShape(const glm::vec3& scale, ShapeDesc& out, std::string& why) const = 0;
    void shapeChanged();

    glm::vec3 center_{0};
    bool isTrigger_ = false;
    PhysicsWorld* world_ = nullptr;

private:
    // World bookkeeping.
    uint32_t id_ = 0;          // 0 = not registered
    uint32_t shapeChanges_ = 0;  // counts shapeChanged(): an unchanged count is an unchanged shape
    uint64_t serial_ = 0;      // registration order: the stable order of queries
    Host* host_ = nullptr;     // the Bullet object that carries the shape
    int child_ = 0;            // index in the host
    bool rejected_ = false;    // bad size: reported once, kept out until changed
    std::vector<uint64_t> pairs_;  // keys of the contact pairs this collider is in
};

class BoxCollider : public Collider {
    TRI_TYPE(BoxCollider)
public:
    static void describe(Describe<BoxCollider>& d) {
        d.inherit<Collider>();
        d.field("size", &BoxCollider::size_);
    }
    const glm::vec3& size() const { return size_; }
    void setSize(const glm::vec3& s);

protected:
    bool describeShape(const glm::vec3& scale, ShapeDesc& out, std::string& why) const override;

private:
    glm::vec3 size_{1};
};

class SphereCollider : public Collider {
    TRI_TYPE(SphereCollider)
public:
    static void describe(Describe<SphereCollider>& d) {
        d.inherit<Collider>();
        d.field("radius", &SphereCollider::radius_);
    }
    float radius() const { return radius_; }
    void setRadius(float r);

protected:
    bool describeShape(const glm::vec3& scale, ShapeDesc& out, std::string& why) const override;

private:
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
    TRI_TYPE(CapsuleCollider)
public:
    static void describe(Describe<CapsuleCollider>& d) {
        d.inherit<Collider>();
        d.field("radius", &CapsuleCollider::radius_);
        d.field("height", &CapsuleCollider::height_);
        d.field("direction", &CapsuleCollider::direction_);
    }
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }
    void setRadius(float r);
    void setHeight(float h);
    // Axis of the capsule in the object's frame: 0 x, 1 y, 2 z.
    void setDirection(int axis);

protected:
    bool describeShape(const glm::vec3& scale, ShapeDesc& out, std::string& why) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;  // total, caps included; less than 2 × radius makes a sphere
    int direction_ = 1;
};

}  // namespace tri
