/*
 * Searches the object's component list in order, afresh on each call.
 */
#include "world/ScriptByName.h"

#include "platform/engine/Ref.h"

namespace tri::game {

tri::Component& requireScriptNamed(const tri::GameObject& object, const char* typeName) {
    for (const auto& c : object.components())
        if (!c->destroyed() && c->typeName() == typeName) return *c;
    // Must not return, since no value follows it.
    tri::throwMissing(nullptr, typeName);
}

}  // namespace tri::game
