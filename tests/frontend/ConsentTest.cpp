// The consent dialog and its stored answer, across starts of the program.
#include <gtest/gtest.h>

#include "core/Names.h"
#include "frontend/ConsentScript.h"
#include "platform/engine/Log.h"
#include "tests/frontend/FrontendFixture.h"

using namespace tri;
using namespace tri::game;
using tri::test::FrontWorld;
using tri::test::PrefsDir;

namespace {

// What a player would notice, plus the two stored keys. Rows fill it by position, so the order of
// the fields must match the tables below. A paused game shows as time scale 0 together with paused
// sound.
struct Seen {
    bool dialog;
    float timeScale;
    bool soundPaused;
    int showConsent, setConsent;
};

Seen seen(FrontWorld& w) {
    return {w.active("Canvas/ConsentDialog"), w.engine.timeScale(), Audio::paused(),
            w.prefs().getInt(prefKeys::showConsent), w.prefs().getInt(prefKeys::setConsent)};
}

void expectSeen(FrontWorld& w, const Seen& want) {
    const Seen got = seen(w);
    EXPECT_EQ(got.dialog, want.dialog);
    EXPECT_EQ(got.timeScale, want.timeScale);
    EXPECT_EQ(got.soundPaused, want.soundPaused);
    EXPECT_EQ(got.showConsent, want.showConsent);
    EXPECT_EQ(got.setConsent, want.setConsent);
}

}  // namespace

// Showing the dialog and giving consent are stored apart. The privacy link sets only showConsent:
// the dialog stays up and the game paused, yet the next start doesn't ask again and still counts
// as no consent. Without an answer neither key is set, so the next start asks once more.
TEST(ConsentScript, AsksOnceAndRemembersTheAnswerAcrossStarts) {
    struct Case {
        const char* what;
        const char* answer;  // the button pressed in the first run, if any
        Seen afterAnswer;
        Seen nextStart;
        bool consentGiven;
    };
    const Case cases[] = {
        {"Yes", "Canvas/ConsentDialog/Yes", {false, 1, false, 1, 1}, {false, 1, false, 1, 1}, true},
        {"the privacy link, then quit", "Canvas/ConsentDialog/Privacy", {true, 0, true, 1, 0}, {false, 1, false, 1, 0}, false},
        {"no answer", nullptr, {true, 0, true, 0, 0}, {true, 0, true, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives outside the inner block so that the stored answers outlast the first world. That
        // world is gone before the second opens the same directory, which is what makes it a new
        // start.
        PrefsDir dir;
        {
            FrontWorld w(dir.path);
            w.load(scenes::MainMenu);
            expectSeen(w, {true, 0, true, 0, 0});  // first start
            // The function and the key of the same name run opposite ways: it answers true,
            // meaning ask, while the key is still 0.
            EXPECT_TRUE(ConsentScript::showConsent(w.prefs()));
            if (c.answer) w.click(c.answer);
            w.frames(1);
            expectSeen(w, c.afterAnswer);
        }
        FrontWorld w(dir.path);
        w.load(scenes::MainMenu);
        expectSeen(w, c.nextStart);
        EXPECT_EQ(ConsentScript::getuserconsent(w.prefs()), c.consentGiven);
    }
}

TEST(ConsentScript, TheDialogReopenedAfterConsentDoesNotPauseAndYesRewritesBothKeys) {
    FrontWorld w;
    w.prefs().setInt(prefKeys::showConsent, 1);
    w.prefs().setInt(prefKeys::setConsent, 0);  // dismissed by the policy link earlier
    w.load(scenes::MainMenu);
    w.click("Canvas/ShowConsent");
    w.frames(1);
    // Unlike on a first start, the dialog is up while time runs at 1 and the sound plays.
    expectSeen(w, {true, 1, false, 1, 0});
    w.click("Canvas/ConsentDialog/Yes");
    expectSeen(w, {false, 1, false, 1, 1});
}

TEST(ConsentScript, LogsTheStoredAnswerAndTheAdvertisingStart) {
    FrontWorld w;
    // Has to exist before the scene loads, or the lines logged during the load would be missed.
    LogCapture log;
    w.load(scenes::MainMenu);
    EXPECT_FALSE(log.hasDebug(logLines::ConsentAdsInitialising));
    w.click("Canvas/ConsentDialog/Yes");
    EXPECT_TRUE(log.hasDebug("Consent: Yes pressed Consent Given 1"));

    // Loading the scene again in the same world finds the consent stored by the click, so the
    // advertising line that was absent after the first load now appears.
    w.load(scenes::MainMenu);
    EXPECT_TRUE(log.hasDebug(logLines::ConsentAdsInitialising));
}

TEST(ConsentScript, ThePrivacyLinkOpensItsBuildSettingAndNothingWithoutOne) {
    struct Case {
        const char* address;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {nullptr, {"https://example.com/privacy"}},
        {"", {}},
        {"javascript:alert(1)", {}},
        {"https://example.com/p?q='a;b'$(x)", {"https://example.com/p?q='a;b'$(x)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address ? c.address : "the fixture's");
        FrontWorld w;
        // A null address keeps the fixture's setting, while an empty one replaces it and opens
        // nothing.
        if (c.address) services(w.engine).web().setAddress(WebPages::kPrivacyPolicy, c.address);
        w.load(scenes::MainMenu);
        w.click("Canvas/ConsentDialog/Privacy");
        EXPECT_EQ(services(w.engine).web().opened(), c.opened);
        // The key is stored and the dialog stays open even in the cases where no page was opened.
        EXPECT_EQ(w.prefs().getInt(prefKeys::showConsent), 1);
        EXPECT_TRUE(w.active("Canvas/ConsentDialog"));
    }
}

TEST(ConsentScript, WithoutItsDialogTheGameRunsUnpaused) {
    FrontWorld w;
    ASSERT_TRUE(w.engine.loadSceneJson(json::parse(R"({"objects": [{"name": "Consent", "components": [{"type": "ConsentScript"}]}]})"), "c"));
    w.frames(1);
    EXPECT_EQ(w.engine.timeScale(), 1.0f);
    EXPECT_FALSE(Audio::paused());
    EXPECT_EQ(w.engine.stopCount(), 1);
}
