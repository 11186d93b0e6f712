/*
 * Runs a level's intro: start switches the play objects off, then either waits behind the laser
 * panel or goes straight to playIntro, which starts the timed hand-over in movieclose.
 */
#include "level/Movie.h"

#include "core/Names.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"

namespace tri::game {

bool Movie::showsLaserPanel(int buildIndex) { return scenes::contains(scenes::LaserPanel, buildIndex); }

void Movie::start() {
    Input::of(engine()).setKeepAwake(true);
    for (auto& o : Arreay) o->setActive(false);
    if (showsLaserPanel(engine().sceneIndex())) {
        LaserPanel->setActive(true);
        engine().setTimeScale(0.0f);
        Audio::setPaused(true);
        // Without this return the intro would start at once and set time and sound running behind
        // the panel.
        return;
    }
    playIntro();
}

void Movie::OKLASER() {
    LaserPanel->setActive(false);
    playIntro();
}

void Movie::playIntro() {
    startSequence(&Movie::movieclose);
    engine().setTimeScale(1.0f);
    Audio::setPaused(false);
}

Sequence Movie::movieclose() {
    co_await wait(kIntroSeconds);
    engine().setTimeScale(1.0f);
    // No wait separates these steps, so the play objects come on in the same step as this camera
    // goes off.
    for (auto& o : Arreay) o->setActive(true);
    gameObject().require<AudioListener>().setEnabled(false);
    gameObject().require<Camera>().setEnabled(false);
}

TRI_REGISTER(Movie)

}  // namespace tri::game
