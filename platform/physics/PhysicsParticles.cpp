// Particle systems that play sweep their volume each step; what it touches
// gets one particle hit per step.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ParticleSystem.h"
#include "platform/physics/PhysicsInternal.h"

namespace tri {

using namespace physics_internal;

// ---- particles --------------------------------------------------------------------------

static bool related(const GameObject& a, const GameObject& b) {
    // True for the object itself, its ancestors and its descendants; siblings under one parent are
    // not related, so they can still be hit.
    return isAncestorOrSelf(&a, &b) || isAncestorOrSelf(&b, &a);
}

void PhysicsWorld::stepParticles(float dt) {
    // Iterates over a copy, so a change to playing_ during the loop cannot invalidate the
    // iteration; the flag is checked again for each system.
    const auto list = playing_;
    for (ParticleSystem* ps : list) {
        if (!ps->playing_) continue;
        GameObject& e = ps->gameObject();
        bool ok;
        const btTransform pose = framePose(e, ok);
        std::unique_ptr<btConvexShape> shape;
        btTransform at = pose;
        if (ps->shape_ == "Sphere") {
            if (ps->radius_ > 0 && std::isfinite(ps->radius_)) shape = std::make_unique<btSphereShape>(ps->radius_);
        } else if (ps->length_ > 0 && std::isfinite(ps->length_) && ps->angle_ > 0 && ps->angle_ < 90) {
            // Bullet's cone has its apex at +z/2; turn it so the apex sits on the
            // emitter and the cone opens along the emitter's forward axis.
            const float baseRadius = ps->length_ * std::tan(glm::radians(ps->angle_));
            shape = std::make_unique<btConeShapeZ>(baseRadius, ps->length_);
            // With length 4, the apex at z = 2 turns to -2 and shifts to 0, while the base goes
            // from -2 to 2 to 4.
            at = pose * btTransform(btQuaternion(btVector3(1, 0, 0), SIMD_PI), btVector3(0, 0, ps->length_ / 2));
        }
        // Without a usable pose or shape the system hits nothing this step, yet its clock below
        // still advances.
        if (ok && shape) {
            btCollisionObject probe;
            probe.setCollisionShape(shape.get());
            probe.setWorldTransform(at);
            std::vector<GameObject*> hits;
            contactQuery(probe, ps->collidesWith_, QueryTriggers::Include, [&](Collider& c) {
                GameObject& t = c.gameObject();
                // An object with several colliders or contact points can be reported repeatedly;
                // the search keeps it to one hit per emitter.
                if (related(e, t) || std::find(hits.begin(), hits.end(), &t) != hits.end()) return;
                hits.push_back(&t);
            });
            // Only queued here: scripts hear of it in dispatchParticleHits.
            for (GameObject* t : hits) particleHits_.push_back({Ref<GameObject>(&e), Ref<GameObject>(t)});
        }
        ps->time_ += dt;
        if (ps->time_ >= ps->duration_) {
            // The remainder carries over: duration 1 and time 1.25 continue at 0.25. A looping
            // system of zero duration stops instead, avoiding fmod by zero.
            if (ps->loop_ && ps->duration_ > 0)
                ps->time_ = std::fmod(ps->time_, ps->duration_);
            else
                ps->stop();
        }
    }
}

void PhysicsWorld::dispatchParticleHits() {
    // Taking the list first lets hooks queue new hits without disturbing this loop.
    const auto hits = std::move(particleHits_);
    particleHits_.clear();
    for (const ParticleHit& h : hits) {
        GameObject* e = h.emitter.get();
        GameObject* t = h.hit.get();
        if (!e || !t) continue;
        forEachLiveScript(*t, [&](Script& s) { engine_.guard(s, "onParticleCollision", [&] { s.onParticleCollision(*e); }); });
        forEachLiveScript(*e, [&](Script& s) { engine_.guard(s, "onParticleCollision", [&] { s.onParticleCollision(*t); }); });
    }
}

}  // namespace tri
