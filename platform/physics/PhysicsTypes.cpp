/*
 * Parses scene-file layer masks, throwing LoadError on bad input, and answers a collision's object
 * and tag through its other collider.
 */
#include "platform/physics/PhysicsTypes.h"

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"

namespace tri {

void FieldCodec<LayerMask>::read(LayerMask& v, const json& j, FieldContext&) {
    if (j.is_number_integer()) {
        // Read wide so the range test precedes the narrowing: a cast -1 would become 0xffffffff,
        // every bit set.
        const long long n = j.get<long long>();
        if (n < 0 || n > 0xffffffffLL) throw LoadError("a layer mask number must be within 0..4294967295");
        v.value = static_cast<uint32_t>(n);
        return;
    }
    if (!j.is_array()) throw LoadError("expected a layer mask: a number or a list of layer names");
    // Gathered locally, so a bad name midway leaves v untouched; an empty list gives 0.
    uint32_t m = 0;
    for (const json& n : j) {
        if (!n.is_string()) throw LoadError("expected a layer name in the layer mask");
        const int l = layerFromName(n.get<std::string>());
        if (l < 0) throw LoadError("unknown layer '" + n.get<std::string>() + "' in the layer mask");
        m |= 1u << l;
    }
    v.value = m;
}

// Both accessors dereference other unchecked, so it must be set.
GameObject& Collision::gameObject() const { return other->gameObject(); }
const std::string& Collision::tag() const { return other->gameObject().tag(); }

}  // namespace tri
