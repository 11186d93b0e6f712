#pragma once
// One level button of the lock display (`unlocksystem.level`): its lock overlay
// and the level number compared with "Level". In a scene file an entry is an
// object: {"locks": "Canvas/Levels/Lock3", "levelnum": 3}.
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

struct levels {
    Ref<GameObject> locks;  // the lock overlay of that level's button
    int levelnum = 0;       // the level's number

    // A missing lock names the list it came from.
    void setLabel(const char* l) { locks.setLabel(l); }
};

}  // namespace tri::game

namespace tri {

template <>
struct FieldCodec<game::levels> {
    static constexpr const char* kind = "levels";
    static void read(game::levels& v, const json& j, FieldContext& c);
    static json write(const game::levels& v, const FieldContext& c);
};

}  // namespace tri
