// Test-only stand-ins for the path follower and the look-at script that other
// parts of the game provide: the fighters only switch them on and off by their
// registered names, which is all these record.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::test {

class AgentTraffic : public Script {
    TRI_TYPE(AgentTraffic)
};
TRI_REGISTER(AgentTraffic)

class LookAtt : public Script {
    TRI_TYPE(LookAtt)
};
TRI_REGISTER(LookAtt)

}  // namespace tri::test
