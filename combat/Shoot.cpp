/*
 * Drives the gun from one shared bar: update drains or refills it, Firing reads its level to
 * accept a press, and droping carries the shot over to the next update.
 */
#include "combat/Shoot.h"
#include "combat/Holders.h"

#include "combat/ChargeBar.h"
#include "core/Names.h"
#include "platform/engine/Engine.h"

namespace tri::game {

void Shoot::start() {
    filling->setFillAmount(1);
    Bulletss = findHolder(engine(), holders::BulletsPrefabs);
}

void Shoot::update() {
    chargeBar::colour(*filling);
    if (droping) {
        // While drain returns true the refill is skipped; once it returns false, refilling starts
        // in the same frame.
        if (chargeBar::drain(*filling)) return;
        droping = false;
    }
    chargeBar::refill(*filling);
}

void Shoot::Firing() {
    if (filling->fillAmount() < chargeBar::kReadyFill) return;
    droping = true;
    const Transform& muzzle = m_FireTransform->transform();
    GameObject& shell = engine().spawn(m_Shell, muzzle.position(), muzzle.rotation());
    shellInstance = &shell.require<Rigidbody>();
    shellInstance->setVelocity(m_MinLaunchForce * muzzle.forward());
    shell.setParent(&*Bulletss);
}

TRI_REGISTER(Shoot)

}  // namespace tri::game
