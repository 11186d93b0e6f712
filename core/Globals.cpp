/*
 * Holds the registered globals in a vector searched by name.
 */
#include "core/Globals.h"

#include <algorithm>

namespace tri {

// Built on first use, so registrars running during static initialisation find it ready.
Globals& Globals::instance() {
    static Globals g;
    return g;
}

void Globals::add(GlobalInfo g) {
    // The first registration of a name wins.
    if (find(g.name)) return;
    globals_.push_back(std::move(g));
}

const GlobalInfo* Globals::find(std::string_view name) const {
    for (auto& g : globals_)
        if (g.name == name) return &g;
    return nullptr;
}

// The pointers go stale once add() grows the vector.
std::vector<const GlobalInfo*> Globals::all() const {
    std::vector<const GlobalInfo*> v;
    for (auto& g : globals_) v.push_back(&g);
    std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return v;
}

void Globals::resetAll() {
    for (auto& g : globals_) g.reset();
}

}  // namespace tri
