/*
 * Restores running time before touching the listed objects, which are hidden one by one.
 */
#include "frontend/StartScript.h"

#include "platform/engine/Engine.h"

namespace tri::game {

void StartScript::start() {
    engine().setTimeScale(1);
    for (auto& item : multipleitem) item->setActive(false);
}

TRI_REGISTER(StartScript)

}  // namespace tri::game
