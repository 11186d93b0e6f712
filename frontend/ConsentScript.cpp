/*
 * Ties the running of the game to two stored integers. `start` reads the first to choose between
 * holding the game and letting it run. `Yes` releases the hold and writes both, while the privacy
 * link writes only the first, so "dealt with" does not imply "agreed".
 */
#include "frontend/ConsentScript.h"

#include <string>

#include "core/Names.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"

namespace tri::game {

bool ConsentScript::showConsent(const Preferences& prefs) { return prefs.getInt(prefKeys::showConsent, 0) == 0; }

bool ConsentScript::getuserconsent(const Preferences& prefs) { return prefs.getInt(prefKeys::setConsent, 0) != 0; }

void ConsentScript::start() {
    const bool show = showConsent(engine().prefs());
    dialog->setActive(show);
    if (show) {
        Audio::setPaused(true);
        engine().setTimeScale(0);
    } else {
        debugLog(logLines::ConsentAdsInitialising);
        // Set even though no dialog opens, so a pause or a time scale of 0 from before does not
        // carry over.
        Audio::setPaused(false);
        engine().setTimeScale(1);
    }
}

void ConsentScript::Yes() {
    engine().setTimeScale(1);
    Audio::setPaused(false);
    dialog->setActive(false);
    Preferences& prefs = engine().prefs();
    prefs.setInt(prefKeys::showConsent, kDealtWith);
    prefs.setInt(prefKeys::setConsent, kGiven);
    // Reads the value back, so the log shows what the store returns, not the constant.
    debugLog(std::string(logLines::ConsentGivenPrefix) + std::to_string(prefs.getInt(prefKeys::setConsent, 0)));
}

void ConsentScript::openPrivacyPolicy() {
    engine().prefs().setInt(prefKeys::showConsent, kDealtWith);
    services(engine()).web().open(WebPages::kPrivacyPolicy);
}

void ConsentScript::ShowConsentDialog() { dialog->setActive(true); }

TRI_REGISTER(ConsentScript)

}  // namespace tri::game
