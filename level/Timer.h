#pragma once
// A level countdown: the label shows the whole seconds left, white from the
// start value down to 10 and red below; when the time runs out the game-over
// panel comes up, the label is hidden and time stops.
//
// Once run out the countdown stands at 0 (frame time is 0 at time scale 0); if
// something sets the time scale back to 1 it runs out again on the next frame.
#include "core/RoundedLabel.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"
#include "platform/ui/Widgets.h"

namespace tri::game {

class Timer : public Script {
    TRI_TYPE(Timer)
public:
    static constexpr float kRedBelowSeconds = 10.0f;  // the label turns red under this

    // Designer-set.
    float timer = 0;                // seconds left
    Ref<tri::Text> Text;            // shows the seconds left
    Ref<GameObject> gameoverpanel;  // shown when the time runs out

    static void describe(Describe<Timer>& d) {
        d.field("timer", &Timer::timer);
        d.field("Text", &Timer::Text);
        d.field("gameoverpanel", &Timer::gameoverpanel);
        d.handler("Resettimre", &Timer::Resettimre);
    }

    void update() override;
    // Empties the countdown and stops time; it runs out on the first frame
    // after the time scale returns to 1.
    void Resettimre();

private:
    RoundedLabel shown_;  // the seconds left, printed again only when they change
};

}  // namespace tri::game
