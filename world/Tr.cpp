#include "world/Tr.h"

namespace tri::game {

TRI_REGISTER(Tr)

}  // namespace tri::game
