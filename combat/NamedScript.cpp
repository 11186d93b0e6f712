/*
 * Finds a component by comparing registered type names in list order, passing over destroyed ones,
 * and throws when none matches.
 */
#include "combat/NamedScript.h"

#include <string>

namespace tri::game {

Component& requireNamed(const GameObject& o, std::string_view typeName) {
    for (const auto& c : o.components())
        if (!c->destroyed() && c->typeName() == typeName) return *c;
    throw MissingReference("no " + std::string(typeName) + " on '" + o.path() + "'");
}

}  // namespace tri::game
