#pragma once
// A particle effect as far as the game's rules see it: a duration, play and
// stop, and particle hits.
//
// The particles themselves are not simulated. While the system plays, its spray
// is a volume swept once per physics step — a cone from the object along its
// forward axis (`length` long, `angle` degrees from the axis) or a sphere of
// `radius` around it — and every object with a collider in that volume on the
// `collidesWith` layers gets one particle hit per step: onParticleCollision on
// its scripts (with the effect's object) and on the effect's scripts (with the
// hit object). The effect never hits its own object, its parents or its children.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/TypeInfo.h"
#include "platform/physics/PhysicsTypes.h"

namespace tri {

class PhysicsWorld;

class ParticleSystem : public Component {
    TRI_TYPE(ParticleSystem)
public:
    static void describe(Describe<ParticleSystem>& d) {
        d.field("duration", &ParticleSystem::duration_);
        d.field("loop", &ParticleSystem::loop_);
        d.field("playOnAwake", &ParticleSystem::playOnAwake_);
        d.field("shape", &ParticleSystem::shape_);
        d.field("radius", &ParticleSystem::radius_);
        d.field("angle", &ParticleSystem::angle_);
        d.field("length", &ParticleSystem::length_);
        d.field("collidesWith", &ParticleSystem::collidesWith_);
    }

    // Seconds of game time one run lasts; a system that does not loop stops
    // by itself after it. Explosions are destroyed after it.
    float duration() const { return duration_; }
    void setDuration(float s);
    bool loop() const { return loop_; }
    void setLoop(bool on) { loop_ = on; }

    void play();   // from the start
    void stop();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }  // seconds into the current run

    // "Cone" or "Sphere"; anything else is reported and read as "Cone".
    const std::string& shape() const { return shape_; }
    void setShape(std::string s) { shape_ = std::move(s); }
    float radius() const { return radius_; }
    float angle() const { return angle_; }
    float length() const { return length_; }
    void setRadius(float r) { radius_ = r; }
    void setAngle(float degrees) { angle_ = degrees; }
    void setLength(float l) { length_ = l; }
    LayerMask collidesWith() const { return collidesWith_; }
    void setCollidesWith(LayerMask m) { collidesWith_ = m; }

    void onEnable() override;   // plays when playOnAwake
    void onDisable() override;  // stops

private:
    friend class PhysicsWorld;
    float duration_ = 5;
    bool loop_ = true;
    bool playOnAwake_ = true;
    std::string shape_ = "Cone";
    float radius_ = 1;
    float angle_ = 25;
    float length_ = 5;
    LayerMask collidesWith_{};

    PhysicsWorld* world_ = nullptr;
    bool playing_ = false;
    float time_ = 0;
};

}  // namespace tri
