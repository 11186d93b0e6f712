#pragma once
// The intro scene's script. When it starts it initialises the advertising
// service (consent flag true: the consent dialog's answer is not passed on) and
// the analytics service, starts the intro's clock and keeps the screen awake.
// After 13 seconds of game time it loads the menu scene (build index 1), never
// earlier: the wait counts game time, so it stands still at time scale 0.
//
// The designer provides nothing: the script has no fields. What the intro shows
// during its 13 seconds is the scene's own business.
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class Trailer : public Script {
    TRI_TYPE(Trailer)
public:
    static constexpr double kIntroSeconds = 13.0;
    static constexpr bool kAdsConsent = true;  // the service is always told yes

    static void describe(Describe<Trailer>& d) { d.sequence("traileroff", &Trailer::traileroff); }

    void start() override;

    // Waits out the intro, then loads the menu.
    Sequence traileroff();
};

}  // namespace tri::game
