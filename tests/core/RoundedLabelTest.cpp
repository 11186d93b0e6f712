// A rounded label shows formatRounded of the last value after every call,
// however the value moves and whoever else writes the label.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/RoundedLabel.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

using namespace tri;

TEST(RoundedLabel, ShowsTheRoundedValueAfterEveryCall) {
    Engine e;
    Text& label = e.createObject("Label").addComponent<Text>();
    Text& other = e.createObject("Other").addComponent<Text>();
    game::RoundedLabel shown;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double value;
        std::string scribble;  // written into the label by someone else first ("" = nothing)
        bool toOther;          // shown on the other label
    } cases[] = {
        {"the first value is printed", 12.4, "", false},
        {"a value with the same whole number keeps the text", 11.6, "", false},
        {"half away from zero rounds up", 12.5, "", false},
        {"a text another script wrote is put right", 12.6, "hello", false},
        {"another label gets the text too", 13.2, "", true},
        {"back on the first label, which still shows 13", 13.0, "", false},
        {"minus zero and zero both show 0", -0.4, "", false},
        {"and the other side of zero", 0.3, "", false},
        {"a negative half rounds away from zero", -2.5, "", false},
        {"NaN is printed", nan, "", false},
        {"NaN again, after a scribble", nan, "x", false},
        {"a number after NaN", 7, "", false},
    };
    for (const Case& c : cases) {
        Text& target = c.toOther ? other : label;
        if (!c.scribble.empty()) target.setText(c.scribble);
        shown.show(target, c.value);
        EXPECT_EQ(target.text(), formatRounded(c.value)) << c.what;
    }
}
