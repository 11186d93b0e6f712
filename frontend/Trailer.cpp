/*
 * Asks both services to start, then leaves the change to the menu to a timed sequence, so neither
 * request waits for the intro to end.
 */
#include "frontend/Trailer.h"

#include "core/Names.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/services/Services.h"

namespace tri::game {

void Trailer::start() {
    Services& s = services(engine());
    s.ads().initialize(kAdsConsent);
    s.analytics().initialize();
    startSequence(&Trailer::traileroff);
    // Nothing in this script switches this off again.
    input(engine()).setKeepAwake(true);
}

Sequence Trailer::traileroff() {
    co_await wait(kIntroSeconds);
    engine().loadScene(scenes::MainMenu);
    stopSequence(&Trailer::traileroff);
}

TRI_REGISTER(Trailer)

}  // namespace tri::game
