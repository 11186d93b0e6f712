// The outside services: rewarded videos and their handlers' lifetime, the web
// page opener's argument handling, analytics and quitting.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/Preferences.h"
#include "platform/services/Services.h"

namespace tri {

// A lock display in miniature: registers for rewards when it starts.
class RewardTarget : public Script {
    // Together with TRI_REGISTER below, this lets a scene name the script by type, as the menu
    // scene in the first test does.
    TRI_TYPE(RewardTarget)
public:
    // One list serves all instances in all engines and outlives each test, so it has to be cleared
    // before a test counts calls.
    static std::vector<std::string>& calls() {
        static std::vector<std::string> c;
        return c;
    }
    void start() override { enroll(); }
    // Passing *this ties the handler to its registrant. Nothing here unregisters, so the service
    // itself has to drop the handler when the registrant is destroyed.
    void enroll() {
        // The handler names its registrant from a copy, so a call after the
        // registrant is gone would still show up in calls().
        services(engine()).ads().onRewardedVideoWatched(*this, [name = gameObject().name()] { calls().push_back(name); });
    }
};
TRI_REGISTER(RewardTarget)

namespace {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { RewardTarget::calls().clear(); }
    Engine engine;
    // Members are initialised in declaration order, so this must stay below engine.
    Services& svc = services(engine);
    // The handler is registered by the time this returns, at the cost of one frame for everything
    // else in the engine. Call it before requesting a video, or that frame counts towards the
    // video too.
    RewardTarget& target(const char* name) {
        auto& t = engine.createObject(name).addComponent<RewardTarget>();
        engine.runFrame();  // start() registers
        return t;
    }
};

TEST_F(ServicesTest, CompletionAfterTheRegistrantWasDestroyedCallsNothing) {
    svc.ads().initialize(true);
    RewardTarget& gone = target("Gone");
    target("Stays");
    engine.destroy(gone.gameObject());
    // Destruction takes effect during a frame, so this one must run before the video is requested.
    engine.runFrame();
    svc.ads().showRewardedVideo(4);
    engine.runFrames(2);
    EXPECT_EQ(RewardTarget::calls(), std::vector<std::string>{"Stays"});
    EXPECT_EQ(svc.ads().handlerCount(), 1);

    // The lock display's scene unloads; a later video reaches nobody.
    const json menu = json::parse(R"({"objects": [{"name": "LockDisplay", "components": [{"type": "RewardTarget"}]}]})");
    const json level = json::parse(R"({"objects": [{"name": "Level"}]})");
    ASSERT_TRUE(engine.loadSceneJson(menu, "menu"));
    engine.runFrame();  // start() registers
    ASSERT_TRUE(engine.loadSceneJson(level, "level"));
    RewardTarget::calls().clear();
    svc.ads().showRewardedVideo(4);
    engine.runFrames(2);
    EXPECT_TRUE(RewardTarget::calls().empty());
    // Zero also covers "Stays", which the test created directly: loading a scene drops its
    // registration as well.
    EXPECT_EQ(svc.ads().handlerCount(), 0);
}

TEST_F(ServicesTest, OnlyAVideoWatchedToTheEndReachesTheHandlersOnce) {
    struct Case {
        AdMode mode;
        bool initialise;
        int calls;
        const char* logLine;
    } cases[] = {
        {AdMode::Watched, true, 1, "ads: watched placement=4"},
        {AdMode::Skipped, true, 0, "ads: skipped placement=4"},
        {AdMode::Failed, true, 0, "ads: failed placement=4"},
        {AdMode::Watched, false, 0, "ads: failed placement=4 (not initialised)"},
    };
    for (const Case& c : cases) {
        // A fresh engine per case keeps the initialisation and service log of one case out of the
        // next; the fourth case depends on ads that were not initialised.
        Engine e;
        Services& s = services(e);
        RewardTarget::calls().clear();
        e.createObject("LockDisplay").addComponent<RewardTarget>();
        e.runFrame();
        s.localAds().settings().mode = c.mode;
        if (c.initialise) s.ads().initialize(true);
        LogCapture log;
        s.ads().showRewardedVideo(4);
        EXPECT_TRUE(RewardTarget::calls().empty()) << "never inside the request";
        // The reward arrives in a later frame than the request. Running three frames also shows
        // that a watched video does not reward twice.
        e.runFrames(3);
        EXPECT_EQ(static_cast<int>(RewardTarget::calls().size()), c.calls) << c.logLine;
        EXPECT_TRUE(s.log().contains(c.logLine)) << c.logLine;
        // The comparison works both ways: the diagnostic must appear in the uninitialised case and
        // stay away in the others.
        EXPECT_EQ(log.hasDiagnosticContaining("not initialised"), !c.initialise);
    }
}

TEST_F(ServicesTest, OverlayFinishesOnRealTimeUnlessSkipped) {
    // Outside headless mode a video shows an overlay that counts down over several frames, instead
    // of completing without one.
    svc.setHeadless(false);
    svc.ads().initialize(true);
    target("LockDisplay");
    svc.localAds().settings().overlaySeconds = 3;
    engine.setTimeScale(0);  // the game behind may stand still; the overlay runs on

    svc.ads().showRewardedVideo(4);
    // 29 frames of 0.1 s use up 2.9 of the 3 seconds, which leaves 0.1 and no reward yet.
    engine.runFrames(29, 0.1);
    ASSERT_TRUE(svc.localAds().overlay().has_value());
    EXPECT_NEAR(svc.localAds().overlay()->remaining, 0.1, 1e-6);
    EXPECT_TRUE(RewardTarget::calls().empty());
    // One more frame should reach zero, but thirty steps of 0.1 need not add up to exactly 3 in
    // floating point, so a second one gives room.
    engine.runFrames(2, 0.1);
    EXPECT_FALSE(svc.localAds().overlay().has_value());
    EXPECT_EQ(RewardTarget::calls().size(), 1u);

    svc.ads().showRewardedVideo(4);
    engine.runFrames(10, 0.1);
    svc.localAds().skip();
    // Four more seconds pass, longer than the whole overlay, so a skipped video that was still
    // counting would have paid out by now.
    engine.runFrames(40, 0.1);
    EXPECT_EQ(RewardTarget::calls().size(), 1u) << "a skipped video rewards nothing";
}

TEST_F(ServicesTest, AFailingHandlerIsStoppedAndTheOthersStillRun) {
    svc.ads().initialize(true);
    RewardTarget& broken = target("Broken");
    // "Broken" now has two handlers: the one from start(), which records its name, and this one,
    // which throws between it and the handler of "Fine".
    svc.ads().onRewardedVideoWatched(broken, [] { throw MissingReference("locks"); });
    target("Fine");
    svc.ads().showRewardedVideo(4);
    engine.runFrame();
    EXPECT_EQ(RewardTarget::calls(), (std::vector<std::string>{"Broken", "Fine"}));
    EXPECT_EQ(engine.stopCount(), 1);
}

TEST_F(ServicesTest, AnalyticsAndAdInitialisationAreLogged) {
    svc.ads().initialize(true);
    svc.analytics().initialize();
    EXPECT_TRUE(svc.analytics().initialized());
    EXPECT_TRUE(svc.localAds().consent());
    // Comparing the whole log also fixes the order and rules out extra lines; consent=1 comes from
    // initialize(true).
    EXPECT_EQ(svc.log().lines(), (std::vector<std::string>{"ads: initialise consent=1", "analytics: initialise"}));
}

// ---- web pages -------------------------------------------------------------------

// A stand-in for xdg-open early on PATH that writes the arguments it received,
// each ended by a NUL byte, to a file beside itself.
class WebPagesTest : public ServicesTest {
protected:
    std::filesystem::path dir;
    std::string oldPath;

    void SetUp() override {
        ServicesTest::SetUp();
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array.
        char tmpl[] = "/tmp/triform-web-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        {
            // The inner block closes the stream, so the script is complete on disk before it is
            // made executable and run.
            std::ofstream f(dir / "xdg-open");
            // The script writes to a temporary name and renames it at the end, so a reader finds
            // either no args file or a whole one. NUL can end an argument because no argument can
            // contain it.
            f << "#!/bin/sh\n"
                 "out=\"$(dirname \"$0\")/args\"\n"
                 ": > \"$out.tmp\"\n"
                 "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
                 "mv \"$out.tmp\" \"$out\"\n";
        }
        std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
        svc.setHeadless(false);
    }
    // PATH belongs to the whole process, so without this later tests would keep searching a
    // deleted directory.
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        std::filesystem::remove_all(dir);
    }
    // The arguments the opener received, or none when it never ran.
    std::vector<std::string> received() {
        // The opener is a separate process, so it has to be reaped before its file is read.
        svc.web().reap(true);
        std::ifstream f(dir / "args", std::ios::binary);
        std::vector<std::string> args;
        if (!f) return args;
        std::string a;
        while (std::getline(f, a, '\0')) args.push_back(a);
        // Removed so that the next call cannot mistake this run's arguments for its own.
        std::filesystem::remove(dir / "args");
        return args;
    }
};

TEST_F(WebPagesTest, AddressWithQuotesOrSemicolonsReachesXdgOpenAsOneArgumentUnchanged) {
    // If a shell expanded the second address, it would create a file named pwned in the working
    // directory, which the last check looks for. The third must keep its capitals and its %20.
    const std::string addresses[] = {
        R"(https://example.com/app?id="triform";reboot)",
        R"(http://example.com/it's;$(touch${IFS}pwned)`id`&x=1|y>z)",
        "HTTPS://Example.com/a%20b#frag",
    };
    for (const std::string& a : addresses) {
        svc.web().setAddress(WebPages::kStorePage, a);
        ASSERT_TRUE(svc.web().open(WebPages::kStorePage)) << a;
        EXPECT_EQ(received(), std::vector<std::string>{a});
    }
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(WebPagesTest, AnythingButHttpAndHttpsIsRefusedAndNothingRuns) {
    const std::string addresses[] = {
        "file:///etc/passwd", "FILE:///home", "javascript:alert(1)", "ftp://example.com/x",
        "http://", "https:///path", "https://exa mple.com", "https://example.com/\n--new-window",
        "/usr/bin/xterm", "-h", "",
    };
    for (const std::string& a : addresses) {
        LogCapture log;
        EXPECT_FALSE(svc.web().openAddress(a)) << a;
        EXPECT_TRUE(received().empty()) << a;
        EXPECT_TRUE(log.hasDiagnosticContaining("only http and https")) << a;
        // The refused address is quoted with escapes: a newline in it starts no line of its own.
        for (const std::string& d : log.diagnostics()) EXPECT_EQ(d.find('\n'), std::string::npos) << d;
    }
    EXPECT_TRUE(svc.web().opened().empty());
}

TEST_F(WebPagesTest, AddressesComeFromTheBuildSettingsAndHeadlessOnlyRecords) {
    const auto settings = dir / "build.json";
    // The temporary stream closes at the end of the statement, so the file is written before the
    // settings are loaded.
    std::ofstream(settings) << R"({"scenes": [], "links": {"privacyPolicy": "https://example.com/privacy"}})";
    ASSERT_TRUE(svc.loadBuildSettings(settings));
    svc.setHeadless(true);
    EXPECT_TRUE(svc.web().open(WebPages::kPrivacyPolicy));
    EXPECT_TRUE(received().empty()) << "headless: nothing is started";
    EXPECT_EQ(svc.web().opened(), std::vector<std::string>{"https://example.com/privacy"});

    LogCapture log;
    // The settings give no address for this page, so opening it fails and the diagnostic names the
    // missing key.
    EXPECT_FALSE(svc.web().open(WebPages::kMakerListing));
    EXPECT_TRUE(log.hasDiagnosticContaining("'makerListing'"));
    std::ofstream(settings) << R"({"links": {"storePage": 7}})";
    EXPECT_FALSE(svc.loadBuildSettings(settings));
    EXPECT_TRUE(log.hasDiagnosticContaining("storePage"));
}

TEST(QuitTest, QuitWritesPreferencesAtOnceAndRaisesTheFlag) {
    char tmpl[] = "/tmp/triform-quit-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    {
        Engine engine(EngineConfig{dir, {}});
        Services& svc = services(engine);
        engine.prefs().setInt("Level", 7);
        EXPECT_FALSE(svc.quitRequested());
        svc.quit();
        EXPECT_TRUE(svc.quitRequested());
        // Read while the engine is still alive, so the value on disk must come from quit() and not
        // from the engine's destructor.
        Preferences reread(dir);  // what a next run would read
        EXPECT_EQ(reread.getInt("Level"), 7);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tri
