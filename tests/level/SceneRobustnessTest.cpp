// Any value of the wrong kind anywhere in a real level file is refused with a
// diagnostic naming it, and never crashes the loader or half-builds the scene.
#include <gtest/gtest.h>

#include <fstream>

#include "core/GameState.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using namespace tri;
using namespace tri::game;

namespace {
json readLevel() {
    std::ifstream in(std::string(TRIFORM_SOURCE_DIR) + "/tests/fixtures/level/level.json");
    return json::parse(in);
}

// Every component field in the document, as JSON pointers.
void collectFields(const json& objects, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
    for (size_t i = 0; i < objects.size(); ++i) {
        const json& o = objects[i];
        const json::json_pointer me = at / i;
        if (o.contains("components"))
            for (size_t c = 0; c < o["components"].size(); ++c)
                for (auto& [k, v] : o["components"][c].items())
                    if (k != "type") out.push_back(me / "components" / c / k);
        if (o.contains("children")) collectFields(o["children"], me / "children", out);
    }
}
}  // namespace

TEST(SceneRobustness, EveryFieldWithAValueOfTheWrongKindIsRefusedCleanly) {
    const json level = readLevel();
    std::vector<json::json_pointer> fields;
    collectFields(level["objects"], json::json_pointer("/objects"), fields);
    ASSERT_GT(fields.size(), 50u);
    const json wrong[] = {json::object(), json::array({json::object()}), "Nowhere/At/All", -1e300, json(nullptr)};
    int refused = 0, loaded = 0;
    for (const auto& f : fields) {
        for (const json& w : wrong) {
            json doc = level;
            doc[f] = w;
            game::resetGameState();
            Audio::reset();
            LogCapture cap;
            Engine e;
            const bool ok = e.loadSceneJson(doc, "1", 2, "level.json");
            if (ok) {
                ++loaded;  // some fields take these (a null reference, a name string)
                e.runFrames(3);
            } else {
                ++refused;
                ASSERT_FALSE(cap.diagnostics().empty());
                EXPECT_NE(cap.diagnostics().back().find("field '" + f.back() + "'"), std::string::npos)
                    << f.to_string() << " = " << w.dump() << ": " << cap.diagnostics().back();
                EXPECT_TRUE(e.roots().empty()) << "nothing of a refused file is built";
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}
