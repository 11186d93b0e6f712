/*
 * Resolves the target from the selected form before each aim.
 */
#include "control/LookAtt.h"

#include "core/Form.h"
#include "core/GameState.h"

namespace tri::game {

void LookAtt::chooseTarget() {
    // With no valid form, changer keeps its earlier index, which is still used below.
    if (const auto form = selectedForm()) state::LookAtt::changer = formIndex(*form);
    Player = target[state::LookAtt::changer];
}

void LookAtt::start() { chooseTarget(); }

void LookAtt::update() {
    chooseTarget();
    transform().lookAt(Player->transform().position());
}

TRI_REGISTER(LookAtt)

}  // namespace tri::game
