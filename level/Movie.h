#pragma once
// The intro camera: it shows the level for six seconds of game time with the
// play objects (`Arreay`) switched off, then switches them on and turns its own
// camera and audio listener off for good, so the play objects' camera and
// listener take over. In the laser levels a laser instruction panel comes first,
// with time and sound stopped until its OK button (`OKLASER`).
//
// The object carrying Movie needs a Camera and an AudioListener.
#include "core/Names.h"
#include "core/StartOrder.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri::game {

class Movie : public Script {
    TRI_TYPE(Movie)
public:
    static constexpr double kIntroSeconds = 6.0;  // game time the intro camera shows the level

    // Designer-set.
    Ref<GameObject> LaserPanel;     // the laser instruction panel
    List<Ref<GameObject>> Arreay;   // play objects, off while the intro camera shows

    static void describe(Describe<Movie>& d) {
        d.order(startOrder::kMovie);  // core/StartOrder.h
        d.field("LaserPanel", &Movie::LaserPanel);
        d.field("Arreay", &Movie::Arreay);
        d.handler("OKLASER", &Movie::OKLASER);
        d.sequence("movieclose", &Movie::movieclose);
    }

    void start() override;
    // OK button of the laser panel.
    void OKLASER();
    Sequence movieclose();

    // The scenes whose intro starts with the laser panel.
    static bool showsLaserPanel(int buildIndex);

private:
    void playIntro();
};

}  // namespace tri::game
