#include "combat/Holders.h"

#include <array>
#include <string>

#include "platform/engine/Ref.h"

namespace tri::game {

namespace {

// The holders are few (the player's shells, the enemies' bullets): one entry
// per name, a short list searched in order.
struct KnownHolder {
    std::string name;
    Ref<GameObject> object;
};
constexpr size_t kKnownHolders = 4;

bool stillFound(const GameObject* o, const Engine& engine, std::string_view name) {
    return o && &o->engine() == &engine && o->activeInHierarchy() && !o->isDestroyed() && o->name() == name;
}

}  // namespace

GameObject* findHolder(Engine& engine, std::string_view name) {
    thread_local std::array<KnownHolder, kKnownHolders> known;
    thread_local size_t nextEntry = 0;
    KnownHolder* entry = nullptr;
    for (KnownHolder& k : known)
        if (k.name == name) entry = &k;
    if (entry) {
        if (GameObject* o = entry->object.get(); stillFound(o, engine, name)) return o;
    } else {
        entry = &known[nextEntry];
        nextEntry = (nextEntry + 1) % kKnownHolders;
        entry->name = name;
    }
    GameObject* found = engine.find(name);
    entry->object = found;
    return found;
}

}  // namespace tri::game
