/*
 * Press handlers register repeating calls that end in fireShell or blink, and the release handler
 * cancels them. Both streams share one muzzle, launch speed and indicator. The shared whengameover
 * flag is tested again inside each call, so running streams go quiet without being cancelled.
 */
#include "combat/TankShooting.h"
#include "combat/Holders.h"

#include "core/Form.h"
#include "core/GameState.h"
#include "core/Names.h"
#include "platform/engine/Engine.h"

namespace tri::game {

void TankShooting::start() {
    // The flag lives outside this object, so a true value left from earlier would otherwise refuse
    // every press.
    state::TankShooting::whengameover = false;
    Bulletss = findHolder(engine(), holders::BulletsPrefabs);
}

void TankShooting::onEnable() { m_CurrentLaunchForce = m_MinLaunchForce; }

void TankShooting::update() {
    // Needed because blink returns early once the flag is set and could leave the indicator lit.
    if (state::TankShooting::whengameover) canvassound->setActive(false);
}

bool TankShooting::robotInShootingMode() const {
    return state::MainmenuScript::DoziDoRurizINT == formIndex(Form::Robot) && state::Genral::shoterbool;
}

void TankShooting::Fire() {
    if (state::TankShooting::whengameover) return;
    invokeRepeating(&TankShooting::Firing, kShotDelay, kShotPeriod);
    invokeRepeating(&TankShooting::FlashLabel, kShotDelay, kShotPeriod);
}

void TankShooting::Fire2() {
    if (state::TankShooting::whengameover) return;
    if (robotInShootingMode()) CharacterAnim->play(clips::shoteer);
    invokeRepeating(&TankShooting::Firing2, kShotDelay, kShotPeriod);
    invokeRepeating(&TankShooting::FlashLabel2, kShotDelay, kShotPeriod);
}

void TankShooting::Fireee() {
    if (robotInShootingMode()) CharacterAnim->play(clips::shootidle);
    // Cancels all four calls, so no record of which button was pressed is needed.
    cancelInvoke(&TankShooting::Firing);
    cancelInvoke(&TankShooting::FlashLabel);
    cancelInvoke(&TankShooting::Firing2);
    cancelInvoke(&TankShooting::FlashLabel2);
    canvassound->setActive(false);
}

void TankShooting::Firing() { fireShell(); }
void TankShooting::Firing2() { fireShell(); }
void TankShooting::FlashLabel() { blink(); }
void TankShooting::FlashLabel2() { blink(); }

void TankShooting::fireShell() {
    if (state::TankShooting::whengameover) return;
    const Transform& muzzle = m_FireTransform->transform();
    GameObject& shell = engine().spawn(m_Shell, muzzle.position(), muzzle.rotation());
    shellInstance = &shell.require<Rigidbody>();
    shellInstance->setVelocity(m_CurrentLaunchForce * muzzle.forward());
    // Reloaded after the launch: if m_MinLaunchForce changes from 15 to 20 between shots, the next
    // shell still leaves at 15 and the one after at 20.
    m_CurrentLaunchForce = m_MinLaunchForce;
    shell.setParent(&*Bulletss);
}

void TankShooting::blink() {
    if (state::TankShooting::whengameover) return;
    canvassound->setActive(!canvassound->activeInHierarchy());
}

TRI_REGISTER(TankShooting)

}  // namespace tri::game
