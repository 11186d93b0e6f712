#pragma once
// Puts a scene in order when it starts: time runs again (a level left behind a
// stopped panel would otherwise arrive frozen) and every object of
// `multipleitem` is hidden, in list order.
//
// A missing entry stops the hiding there; the entries before it stay hidden and
// the time scale is already 1.
#include "core/StartOrder.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class StartScript : public Script {
    TRI_TYPE(StartScript)
public:
    // Designer-set: the objects hidden when the scene starts.
    List<Ref<GameObject>> multipleitem;

    static void describe(Describe<StartScript>& d) {
        d.order(startOrder::kClearTime);  // core/StartOrder.h
        d.field("multipleitem", &StartScript::multipleitem);
    }

    void start() override;
};

}  // namespace tri::game
