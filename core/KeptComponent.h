#pragma once
// A component that a script asks an object for every frame, found once and
// kept. `require<T>()` walks the object's components with a dynamic_cast each,
// a few hundred instructions on an object with several components; a crowd of
// gunners asking for their clip player every frame pays that thousands of
// times over for the same answer.
//
// The kept component is the answer `require<T>()` would give for as long as it
// is alive, not being destroyed and on the object asked about: components are
// only ever added after those already there, and one on its way out stays so,
// so the first match of the walk cannot change while it lasts. Otherwise the
// object is asked again, and a missing component throws MissingReference as
// `require<T>()` does.
//
//   tri::game::KeptComponent<tri::Animation> clips_;
//   clips_.require(gameObject()).play(clips::shoott);
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace tri::game {

template <class T>
class KeptComponent {
public:
    T& require(const tri::GameObject& o) {
        if (T* t = kept_.get(); t && !t->destroyed() && &t->gameObject() == &o) return *t;
        T& found = o.require<T>();
        kept_ = &found;
        return found;
    }

private:
    tri::Ref<T> kept_;
};

}  // namespace tri::game
