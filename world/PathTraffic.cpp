#include "world/PathTraffic.h"

namespace tri::game {

TRI_REGISTER(PathTraffic)

}  // namespace tri::game
