/*
 * Counts a level down by frame time and ends it when the value drops below zero.
 */
#include "level/Timer.h"

#include "platform/engine/Engine.h"

namespace tri::game {

void Timer::update() {
    Text->setColor(colors::white);
    shown_.show(*Text, timer);  // the value before this frame's decrement
    if (timer >= 0) timer -= deltaTime();
    // Overrides the white set above; exactly 10 stays white.
    if (timer < kRedBelowSeconds) Text->setColor(colors::red);
    // With 0.01 left and a 0.02 frame, timer reaches -0.01 and is put back to 0.
    if (timer < 0) {
        gameoverpanel->setActive(true);
        Text->setEnabled(false);
        timer = 0;
        engine().setTimeScale(0.0f);
    }
}

void Timer::Resettimre() {
    timer = 0;
    engine().setTimeScale(0.0f);
}

TRI_REGISTER(Timer)

}  // namespace tri::game
