#include "combat/BotNormalShooting.h"

#include <algorithm>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/Engine.h"
#include "platform/physics/Rigidbody.h"

namespace tri::game {

void BotNormalShooting::start() {
    shotInterval = engine().random().range(kShortestInterval, kLongestInterval);
    invokeRepeating(&BotNormalShooting::Shoot, kFirstShot, shotInterval);
}

void BotNormalShooting::update() {
    const glm::vec3 aim = player->transform().position();
    onRange = glm::distance(transform().position(), aim) < range;
    if (onRange) transform().lookAt(aim);

    Transform& body = myTransform->transform();
    const glm::vec3 goal = Targetplayer->transform().position();
    const glm::vec3 at = body.position();  // read once: nothing moves the body before the turn
    const float d2 = glm::distance(at, goal);
    const glm::quat wanted = lookRotation(goal - at);
    const auto turn = [&] {
        const float t = std::clamp(Rotationsped * deltaTime(), 0.0f, 1.0f);
        body.setRotation(glm::normalize(glm::slerp(body.rotation(), wanted, t)));
    };
    if (Range1 <= d2 && d2 <= Range2) {
        turn();
    } else if (stop < d2 && d2 <= Range1) {
        turn();
        body.translate(glm::vec3(0, 0, static_cast<float>(movespeed) * deltaTime()), Space::Self);
    } else if (d2 <= stop) {
        turn();
    }
}

void BotNormalShooting::Shoot() {
    if (!onRange) return;
    // From the gun itself: a copy at the template's own pose would leave every
    // robot's bullets starting from one fixed point of the world, wherever the
    // robot has walked.
    GameObject& bullet = engine().spawn(projectile, transform().position(), transform().rotation());
    bullet.require<Rigidbody>().addForce(bulletImpulse * transform().forward(), ForceMode::Impulse);
    engine().destroy(bullet, kBulletLifetime);
}

TRI_REGISTER(BotNormalShooting)

}  // namespace tri::game
