#pragma once
// Bullet moves a body by integrating its pose over a time with its velocities
// (btTransformUtil::integrateTransform) up to four times a step: the predicted
// pose, the pose a continuous-collision check would use, the new pose, and the
// pose handed to the motion state. The rotation half of it (matrix to
// quaternion, a sine or a Taylor term, a cosine, a product, a normalisation,
// quaternion back to matrix) is most of the cost, and depends on nothing but
// the basis, the angular velocity and the time. A round in flight or a body
// resting with no spin asks it the same question every step; the answer is
// kept, keyed by those inputs to the bit, so a repeated question returns what
// the integration itself would have returned, bit for bit. The same holds for
// a body's damping and its inertia in world space (below).
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btTransformUtil.h>

#include <cstring>

namespace tri {

// A basis's nine numbers, row by row, at the front of a memo's key.
inline void putBasis(const btMatrix3x3& basis, btScalar* key) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) key[r * 3 + c] = basis[r][c];
}

// One kept answer of a function of N numbers, found again only when the same
// N numbers are asked about, compared to the bit.
template <int N, class V>
class ExactMemo {
public:
    using Key = btScalar[N];
    ExactMemo() = default;
    explicit ExactMemo(const V& start) : value_(start) {}
    const V* find(const Key& key) const { return valid_ && std::memcmp(key, key_, sizeof key_) == 0 ? &value_ : nullptr; }
    // The same as find(key) for a key of a basis's nine numbers, row by row,
    // and N - 9 more at `rest`: read where they lie instead of copied first.
    const V* findBasisAnd(const btMatrix3x3& basis, const btScalar* rest) const {
        static_assert(N > 9);
        if (!valid_ || !holds(0, &basis[0].x(), 3) || !holds(3, &basis[1].x(), 3) || !holds(6, &basis[2].x(), 3) ||
            !holds(9, rest, N - 9))
            return nullptr;
        return &value_;
    }
    // keep() for such a key: the basis and the N - 9 numbers at `rest`.
    const V& keepBasisAnd(const btMatrix3x3& basis, const btScalar* rest, const V& value) {
        static_assert(N > 9);
        Key key;
        putBasis(basis, key);
        std::memcpy(key + 9, rest, sizeof(btScalar) * (N - 9));
        return keep(key, value);
    }
    const V& keep(const Key& key, const V& value) {
        std::memcpy(key_, key, sizeof key_);
        value_ = value;
        valid_ = true;
        return value_;
    }

private:
    // Whether the key's n numbers from `at` on are those at `xs`.
    bool holds(int at, const btScalar* xs, int n) const {
        return std::memcmp(key_ + at, xs, sizeof(btScalar) * static_cast<size_t>(n)) == 0;
    }

    Key key_{};
    V value_;  // read only once kept
    bool valid_ = false;
};

class IntegrationMemo {
public:
    // What btTransformUtil::integrateTransform(cur, linear, angular, time, out)
    // writes in `out` (which must not be `cur`).
    void integrate(const btTransform& cur, const btVector3& linear, const btVector3& angular, btScalar time,
                   btTransform& out) {
        const btScalar rest[4] = {angular.x(), angular.y(), angular.z(), time};
        if (const btMatrix3x3* basis = basis_.findBasisAnd(cur.getBasis(), rest)) {
            out.setOrigin(cur.getOrigin() + linear * time);
            out.setBasis(*basis);
            return;
        }
        btTransformUtil::integrateTransform(cur, linear, angular, time, out);
        basis_.keepBasisAnd(cur.getBasis(), rest, out.getBasis());
    }

private:
    ExactMemo<13, btMatrix3x3> basis_{btMatrix3x3::getIdentity()};
};

// Bullet's damping scales a body's velocities every step by one minus its
// damping to the power of the step's time: two powf calls per awake body per
// step, for factors that change only when the damping or the step does (and
// are exactly 1 for a body without damping). They are kept, keyed by those.
class DampingMemo {
public:
    // Whether the body can be damped through the memo: Bullet's additional
    // damping (for ragdolls; set only when a body is made) is Bullet's to do.
    static bool suits(const btRigidBody& b);

    // What b.applyDamping(timeStep) does, for a body that suits().
    void apply(btRigidBody& b, btScalar timeStep) {
        const btScalar key[3] = {b.getLinearDamping(), b.getAngularDamping(), timeStep};
        const Factors* f = factors_.find(key);
        if (!f) f = &factors_.keep(key, {btPow(btScalar(1) - key[0], timeStep), btPow(btScalar(1) - key[1], timeStep)});
        // Scaled in place, as Bullet does.
        const_cast<btVector3&>(b.getLinearVelocity()) *= f->linear;
        const_cast<btVector3&>(b.getAngularVelocity()) *= f->angular;
    }

private:
    struct Factors {
        btScalar linear = 1, angular = 1;
    };
    ExactMemo<3, Factors> factors_;
};

// Bullet works a body's inverse inertia in world space out again after every
// move (basis, scaled by the local inverse inertia, times the basis
// transposed). A body that did not turn asks the same question as last step.
class InertiaMemo {
public:
    // What b.updateInertiaTensor() leaves in b's inverse inertia in world space.
    void update(btRigidBody& b) {
        const btVector3& local = b.getInvInertiaDiagLocal();
        if (const btMatrix3x3* tensor = tensor_.findBasisAnd(b.getWorldTransform().getBasis(), &local.x())) {
            const_cast<btMatrix3x3&>(b.getInvInertiaTensorWorld()) = *tensor;
            return;
        }
        b.updateInertiaTensor();
        tensor_.keepBasisAnd(b.getWorldTransform().getBasis(), &local.x(), b.getInvInertiaTensorWorld());
    }

private:
    ExactMemo<12, btMatrix3x3> tensor_{btMatrix3x3::getIdentity()};
};

}  // namespace tri
