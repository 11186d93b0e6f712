#pragma once
// Bullet's sequential-impulse solver with its body conversion made cheaper for
// the bodies that do the same every step. Each awake dynamic body going into a
// solve gets a gyroscopic correction (one Newton step on its spin in body
// space: a matrix-to-quaternion, two rotations, a 3x3 solve), whether or not a
// contact touches it. It depends on nothing but the body's inertia, spin,
// rotation and the step's time, so it is kept per body, keyed by those inputs
// to the bit: a round in flight, or a body that does not turn, reuses the
// answer the correction itself gave last step. Everything else is Bullet's, in
// Bullet's order.
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <vector>

#include "platform/physics/IntegrationMemo.h"

namespace tri {

class BodySolver final : public btSequentialImpulseConstraintSolver {
protected:
    void convertBodies(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info) override {
        for (int i = 0; i < numBodies; ++i) bodies[i]->setCompanionId(-1);
        // Emptied as Bullet's resize(0) does (the solver body's destructor is
        // trivial), without the default element GCC then warns about.
        m_kinematicBodyUniqueIdToSolverBodyTable.resizeNoInitialize(0);
        m_tmpSolverBodyPool.reserve(numBodies + 1);
        m_tmpSolverBodyPool.resizeNoInitialize(0);
        for (int i = 0; i < numBodies; ++i) {
            const int id = getOrInitSolverBody(*bodies[i], info.m_timeStep);
            btRigidBody* body = btRigidBody::upcast(bodies[i]);
            if (!body || !body->getInvMass()) continue;
            btSolverBody& solverBody = m_tmpSolverBodyPool[id];
            const int flags = body->getFlags();
            if (flags & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT) {
                const btVector3 f = body->computeGyroscopicForceExplicit(info.m_maxGyroscopicForce);
                solverBody.m_externalTorqueImpulse -= f * body->getInvInertiaTensorWorld() * info.m_timeStep;
            }
            if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD)
                solverBody.m_externalTorqueImpulse += body->computeGyroscopicImpulseImplicit_World(info.m_timeStep);
            if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY)
                solverBody.m_externalTorqueImpulse += implicitBody(*body, info.m_timeStep);
        }
    }

private:
    // body->computeGyroscopicImpulseImplicit_Body(step), through the body's
    // memo (found by the slot the dynamics world gave it).
    btVector3 implicitBody(const btRigidBody& body, btScalar step) {
        const int slot = body.getUserIndex3();
        if (slot < 0) return body.computeGyroscopicImpulseImplicit_Body(step);
        if (static_cast<size_t>(slot) >= memos_.size()) memos_.resize(static_cast<size_t>(slot) + 1);
        ExactMemo<16, btVector3>& m = memos_[static_cast<size_t>(slot)];
        const btMatrix3x3& basis = body.getWorldTransform().getBasis();
        const btVector3& w = body.getAngularVelocity();
        const btVector3& inertia = body.getInvInertiaDiagLocal();
        const btScalar rest[7] = {w.x(), w.y(), w.z(), inertia.x(), inertia.y(), inertia.z(), step};
        if (const btVector3* impulse = m.findBasisAnd(basis, rest)) return *impulse;
        return m.keepBasisAnd(basis, rest, body.computeGyroscopicImpulseImplicit_Body(step));
    }

    std::vector<ExactMemo<16, btVector3>> memos_;
};

}  // namespace tri
