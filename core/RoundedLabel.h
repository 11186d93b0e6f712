#pragma once
// A label that shows a value rounded to a whole number (formatRounded), set
// every frame by its script: a countdown, an enemy's health. Printing the
// number costs a thousand or more instructions, and the whole number changes
// about once a second, so the text is made again only when the whole number
// differs from the one last shown or the label no longer shows that text
// (another script wrote it, or the script points at another label). Either
// way the label ends the call showing exactly formatRounded(v).
//
//   tri::game::RoundedLabel shown_;
//   shown_.show(*Text, timer);
#include <cmath>
#include <limits>
#include <string>

#include "platform/ui/NumberFormat.h"

namespace tri::game {

class RoundedLabel {
public:
    template <class Label>  // tri::Text, tri::Text3D: text() and setText()
    void show(Label& label, double v) {
        const double whole = tri::roundHalfAwayFromZero(v);
        // The text depends on the whole number only (0 and -0 both show "0");
        // NaN never equals itself and is printed each time.
        if (whole == whole_ && label.text() == text_) return;
        text_ = tri::formatRounded(v);
        whole_ = whole;
        label.setText(text_);
    }

private:
    double whole_ = std::numeric_limits<double>::quiet_NaN();  // nothing shown yet
    std::string text_;
};

}  // namespace tri::game
