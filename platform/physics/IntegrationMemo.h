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
// the integration itself would have returned, bit for bit.
#include <LinearMath/btTransformUtil.h>

#include <cstring>

namespace tri {

class IntegrationMemo {
public:
    // What btTransformUtil::integrateTransform(cur, linear, angular, time, out)
    // writes in `out` (which must not be `cur`).
    void integrate(const btTransform& cur, const btVector3& linear, const btVector3& angular, btScalar time,
                   btTransform& out) {
        Key key;
        const btMatrix3x3& basis = cur.getBasis();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) key.v[r * 3 + c] = basis[r][c];
        key.v[9] = angular.x();
        key.v[10] = angular.y();
        key.v[11] = angular.z();
        key.v[12] = time;
        if (valid_ && std::memcmp(&key, &key_, sizeof key) == 0) {
            out.setOrigin(cur.getOrigin() + linear * time);
            out.setBasis(basis_);
            return;
        }
        btTransformUtil::integrateTransform(cur, linear, angular, time, out);
        key_ = key;
        basis_ = out.getBasis();
        valid_ = true;
    }

private:
    struct Key {
        btScalar v[13];
    };
    Key key_{};
    bool valid_ = false;
    btMatrix3x3 basis_ = btMatrix3x3::getIdentity();
};

}  // namespace tri
