/*
 * Converts one entry between its JSON object and the struct, handing the single values to the
 * codecs of their own types where these can fail.
 */
#include "frontend/levels.h"

namespace tri {

void FieldCodec<game::levels>::read(game::levels& v, const json& j, FieldContext& c) {
    if (!j.is_object()) throw LoadError("expected an entry {\"locks\": path, \"levelnum\": number}");
    // Keys may come in any order, and an absent one leaves its field unchanged. An unknown key is
    // refused, so a misspelling is not silently ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "locks") {
            try {
                FieldCodec<Ref<GameObject>>::read(v.locks, *it, c);
            } catch (const LoadError& e) {
                // Adds the key's name, so the message tells which half of the entry was wrong.
                throw LoadError(std::string("locks: ") + e.what());
            }
        } else if (it.key() == "levelnum") {
            try {
                FieldCodec<int>::read(v.levelnum, *it, c);
            } catch (const LoadError& e) {
                throw LoadError(std::string("levelnum: ") + e.what());
            }
        } else {
            throw LoadError("unknown key '" + it.key() + "' (an entry has \"locks\" and \"levelnum\")");
        }
    }
}

json FieldCodec<game::levels>::write(const game::levels& v, const FieldContext& c) {
    return json{{"locks", FieldCodec<Ref<GameObject>>::write(v.locks, c)}, {"levelnum", v.levelnum}};
}

}  // namespace tri
