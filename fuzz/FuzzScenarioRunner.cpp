// Scenarios that parse, played on the fixture build list from the source
// tree (run from there). Commands that name files other than the scenario
// fixtures are left out (the file readers have their own target) and waits
// are capped, so every input plays in a bounded time.
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "app/scenario/Runner.h"
#include "platform/engine/Log.h"

namespace {
using namespace tri::scenario;
constexpr long long kMaxFrames = 240;
constexpr double kMaxSeconds = 4.0;
constexpr const char* kFixtures = "tests/fixtures/scenario/";

bool bounded(const Command& c) {
    switch (c.kind) {
        case CommandKind::Build:
        case CommandKind::PrefsFrom:
            return false;
        case CommandKind::LoadFile:
            return c.path.rfind(kFixtures, 0) == 0 && c.path.find("..") == std::string::npos;
        case CommandKind::AdvanceFrames:
            return c.count >= 0 && c.count <= kMaxFrames;
        case CommandKind::AdvanceSeconds:
            return c.x >= 0 && c.x <= kMaxSeconds;
        case CommandKind::AdvanceUntil:
            return c.limitInFrames ? c.limit <= static_cast<double>(kMaxFrames) : c.limit <= kMaxSeconds;
        case CommandKind::Frames:
            return c.times.size() <= static_cast<size_t>(kMaxFrames);
        case CommandKind::FrameTime:
            return c.x >= 1.0 / 240.0;  // so a few seconds stay a few hundred frames
        case CommandKind::Screen:
            return c.count <= 8192 && c.count2 <= 8192;
        default:
            return true;
    }
}

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;  // a scenario, not a novel
    const auto parsed = parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.scn");
    if (!parsed.ok() || parsed.scenario.commands.size() > 64) return -1;
    for (const Command& c : parsed.scenario.commands)
        if (!bounded(c)) return -1;
    RunOptions options;
    options.buildList = TRIFORM_SOURCE_DIR "/tests/fixtures/scenario/build.json";
    NullBuffer sink;
    std::ostream out(&sink);
    tri::LogCapture quiet;
    (void)runScenario(parsed.scenario, options, out);
    return 0;
}
