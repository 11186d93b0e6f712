#pragma once
// Position, rotation and scale of a scene object, local to its parent.
//
// Conventions: metres; +x right, +y up, +z forward (left-handed). Euler angles
// are degrees applied in the order z, then x, then y. "Self" rotations multiply
// on the right. Look rotations point +z at the target with world up as hint.
#include <atomic>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tri {

class GameObject;

enum class Space { Self, World };

glm::quat quatFromEuler(const glm::vec3& degrees);
glm::vec3 eulerFromQuat(const glm::quat& q);  // each angle in [0, 360)
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});

// Sixty bytes, at most two cache lines: a frame that moves thousands of
// objects reads each transform and its parent's, and nothing else of either
// object, for their world poses. (Aligning it to a cache line would make every
// object an over-aligned allocation, which fragments the heap that scenes are
// built in and slows their loads more than it saves.)
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // Local (relative to the parent).
    const glm::vec3& localPosition() const { return localPos_; }
    const glm::quat& localRotation() const { return localRot_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p);
    void setLocalRotation(const glm::quat& q);
    void setLocalScale(const glm::vec3& s);
    glm::vec3 localEulerAngles() const { return eulerFromQuat(localRot_); }
    void setLocalEulerAngles(const glm::vec3& e) { setLocalRotation(quatFromEuler(e)); }

    // World.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void setPosition(const glm::vec3& p);
    void setRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const glm::vec3& e) { setRotation(quatFromEuler(e)); }
    glm::mat4 localToWorld() const;
    // World pose writes for a system that mirrors poses itself (the physics
    // write-back of moved bodies): they bump version() like any write but do not
    // tell the engine, so the writer is not handed its own writes back. Scripts
    // use setPosition/setRotation.
    void setPositionQuietly(const glm::vec3& p);
    void setRotationQuietly(const glm::quat& q);
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    void translate(const glm::vec3& d, Space space = Space::Self);
    void rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});

    // Points go through the chain one pose at a time (scale, rotate, move),
    // which is the world matrix applied to them without building it: a frame
    // that reads many positions of deep objects (minimap markers, held items)
    // pays a rotation per level, not a 4x4 product and inverse.
    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 transformDirection(const glm::vec3& d) const { return rotation() * d; }

    // Bumped on every write to this transform; systems that mirror poses (physics)
    // compare it, and the owning engine is told the first time in a frame.
    uint32_t version() const { return version_; }
    GameObject& gameObject() const { return owner_; }

    // Watched transforms: a cache of world poses that rarely move (a path's
    // nodes) marks the transforms they derive from with watch() — the
    // transform and every ancestor — and keeps watchEpoch() beside its values.
    // Any write to a watched transform, a new parent, or its end (the object
    // destroyed) steps the epoch, so an unchanged epoch proves that every
    // cached pose is still current and every watched object still alive,
    // without reading any of them. Marks are never cleared: a stale mark costs
    // a cache refresh, never a wrong pose. One epoch for the whole process;
    // the objects that move every frame are never watched, so it stays put.
    void watch();
    bool watched() const { return watched_; }
    static uint64_t watchEpoch() { return watchEpoch_.load(std::memory_order_relaxed); }

private:
    friend class GameObject;  // keeps parent_ with its own parent link
    struct Chain;
    // A local value (rotation, scale) composed from the root down to this one.
    template <class T, T Transform::*Local>
    T composedFromRoot() const;
    void changed();
    void setParentLink(Transform* p);
    void noteWatchedChange() {
        if (watched_) watchEpoch_.fetch_add(1, std::memory_order_relaxed);
    }
    static std::atomic<uint64_t> watchEpoch_;

    GameObject& owner_;
    Transform* parent_ = nullptr;  // the parent object's transform; world poses need only it
    glm::vec3 localPos_{0};
    glm::quat localRot_{1, 0, 0, 0};
    glm::vec3 localScale_{1};
    uint32_t version_ = 0;
    bool watched_ = false;  // in the padding after version_: the size stays 64
};

}  // namespace tri
