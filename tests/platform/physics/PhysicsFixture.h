/*
 * Gives each physics test its own engine, short helpers that fill it with objects, and a script
 * that records what the engine reports back. A test places an object, adds colliders or a body,
 * attaches the recording script through listen(), then runs steps() and reads the counters and the
 * log. The references the helpers return point into the engine's objects, so they must not be used
 * once those are destroyed.
 */
#pragma once
// A tiny world built in code: ground, boxes, shells, and a script that counts
// what the physics layer tells it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/CharacterMotor.h"
#include "platform/physics/HandBrakeControl.h"
#include "platform/physics/ParticleSystem.h"
#include "platform/physics/VehicleController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace tri::test {

// Counts notifications; `log` keeps "enter:Other" / "exit:Other" / "hit:Other" in order.
class Listener : public Script {
    TRI_TYPE(Listener)
public:
    // Nothing here resets these. A test that wants to know in which step something happened
    // compares the value before and after steps(1).
    int enters = 0, exits = 0, collisions = 0, particles = 0;
    // Entries are appended as each callback runs, so their order is the order of delivery.
    // Collisions are written as "collide:Other" and particle hits as "particle:Other".
    std::vector<std::string> log;
    Collision lastCollision;
    void onTriggerEnter(Collider& o) override {
        ++enters;
        log.push_back("enter:" + o.gameObject().name());
    }
    void onTriggerExit(Collider& o) override {
        ++exits;
        log.push_back("exit:" + o.gameObject().name());
    }
    void onCollisionEnter(const Collision& c) override {
        ++collisions;
        lastCollision = c;
        log.push_back("collide:" + c.gameObject().name());
    }
    void onParticleCollision(GameObject& o) override {
        ++particles;
        log.push_back("particle:" + o.name());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    Engine engine;
    // steps(n) advances n × 0.02 s: 50 steps are one second, and a shell at 60 m/s moves 1.2 m in
    // each.
    static constexpr double kFrame = 0.02;  // one physics step per frame

    PhysicsWorld& world() { return PhysicsWorld::of(engine); }

    GameObject& object(const std::string& name, const glm::vec3& pos, GameObject* parent = nullptr) {
        GameObject& o = engine.createObject(name, parent);
        o.transform().setPosition(pos);
        return o;
    }
    // The size is the full edge length, not half of it: a box 1 deep at z = 5 has its near face at
    // z = 4.5.
    BoxCollider& box(GameObject& o, const glm::vec3& size, bool trigger = false) {
        auto& b = o.addComponent<BoxCollider>();
        b.setSize(size);
        b.setTrigger(trigger);
        return b;
    }
    // It is static because no Rigidbody is added.
    GameObject& staticBox(const std::string& name, const glm::vec3& pos, const glm::vec3& size, bool trigger = false) {
        GameObject& o = object(name, pos);
        box(o, size, trigger);
        return o;
    }
    // A shell: a small trigger sphere on a body flying without gravity.
    GameObject& shell(const std::string& name, const glm::vec3& pos, const glm::vec3& velocity,
                      GameObject* parent = nullptr) {
        GameObject& o = object(name, pos, parent);
        auto& s = o.addComponent<SphereCollider>();
        // Contact begins 0.1 before the centre reaches a face, and tests that compute where a
        // shell first touches something subtract this radius.
        s.setRadius(0.1f);
        s.setTrigger(true);
        // The mass stays at the Rigidbody's default. Tests that fire a shell by force count on it
        // being 1: 3000 N for 0.02 s gives 60 m/s.
        auto& rb = o.addComponent<Rigidbody>();
        rb.setUseGravity(false);
        rb.setVelocity(velocity);
        return o;
    }
    Rigidbody& body(GameObject& o, float mass = 1, bool gravity = true) {
        auto& rb = o.addComponent<Rigidbody>();
        rb.setMass(mass);
        rb.setUseGravity(gravity);
        return rb;
    }
    Listener& listen(GameObject& o) { return o.addComponent<Listener>(); }
    void steps(int n) { engine.runFrames(n, kFrame); }
};

}  // namespace tri::test
