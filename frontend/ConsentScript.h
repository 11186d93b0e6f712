#pragma once
// The consent dialog: asks once, records the answer, and holds the game still
// while it is open.
//
// At start the dialog opens exactly when "showConsent" is 0 (never dealt with):
// then the sound is paused and time stops until `Yes`. Otherwise the game runs
// (time scale 1, sound on). `Yes` closes the dialog, lets the game run, stores 1
// under "showConsent" and "setConsent" and logs
// "Consent: Yes pressed Consent Given 1". The privacy link stores 1 under
// "showConsent" only and opens the build settings' "privacyPolicy" page: the
// dialog stays open and the game paused until `Yes`, and later starts do not
// open it. `ShowConsentDialog` opens it again without pausing. Nothing writes 0
// back.
//
// The answer is not passed to the advertising service (the intro initialises it
// with consent in any case).
//
// What the designer must provide: `dialog`, bound to `Yes` and
// `openPrivacyPolicy`. Without it the start hook stops before pausing, so the
// game runs without a dialog.
#include "core/StartOrder.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Script.h"
#include "platform/engine/TypeInfo.h"

namespace tri {
class Preferences;
}

namespace tri::game {

class ConsentScript : public Script {
    TRI_TYPE(ConsentScript)
public:
    static constexpr int kDealtWith = 1;  // "showConsent" once answered or the policy opened
    static constexpr int kGiven = 1;      // "setConsent" once the player agreed

    // Designer-set.
    Ref<GameObject> dialog;

    static void describe(Describe<ConsentScript>& d) {
        d.order(startOrder::kConsent);  // core/StartOrder.h
        d.field("dialog", &ConsentScript::dialog);
        d.handler("Yes", &ConsentScript::Yes);
        d.handler("openPrivacyPolicy", &ConsentScript::openPrivacyPolicy);
        d.handler("ShowConsentDialog", &ConsentScript::ShowConsentDialog);
    }

    // Class-wide queries of the store. True while the dialog has not been dealt with.
    static bool showConsent(const Preferences& prefs);
    // True once the player agreed.
    static bool getuserconsent(const Preferences& prefs);

    void start() override;

    void Yes();
    void openPrivacyPolicy();
    void ShowConsentDialog();
};

}  // namespace tri::game
