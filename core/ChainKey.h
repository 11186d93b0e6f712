#pragma once
// The local values of a transform and of every ancestor up to the root, kept
// to tell whether a world pose worked out from them last time would come out
// the same now. World poses are pure arithmetic on those values, so the same
// values bit for bit (the same depth, each link's position, rotation and
// scale) give the same bits again, whatever objects hold them.
//
// A minimap marker above a fighter that stands still works out the same
// point every frame, through its parent's chain both ways; with a key it
// writes the kept answer instead (the write itself still happens, so the
// object is told it moved as before).
//
//   if (key_.unchanged(transform())) { transform().setLocalPosition(kept_); return; }
//   ... work it out, then kept_ = transform().localPosition();
#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace tri::game {

class ChainKey {
public:
    // Whether the chain from `t` up holds what it held at the last call; when
    // it does not (or at the first call), it is recorded for the next. A chain
    // deeper than the key holds is never unchanged.
    bool unchanged(const tri::Transform& t) {
        bool same = depth_ >= 0;
        int n = 0;
        for (const tri::GameObject* o = &t.gameObject(); o; o = o->parent(), ++n) {
            if (n == kLinks) {
                depth_ = -1;
                return false;
            }
            const tri::Transform& l = o->transform();
            Link now{l.localPosition(), l.localRotation(), l.localScale()};
            if (n >= depth_ || std::memcmp(&now, &links_[n], sizeof now) != 0) {
                same = false;
                links_[n] = now;
            }
        }
        same = same && n == depth_;
        depth_ = n;
        return same;
    }

private:
    static constexpr int kLinks = 6;
    struct Link {
        glm::vec3 pos;
        glm::quat rot;
        glm::vec3 scale;
    };
    static_assert(sizeof(Link) == 40, "compared as bytes: no padding");
    Link links_[kLinks]{};
    int depth_ = -1;  // links recorded; -1: none, or too deep
};

}  // namespace tri::game
