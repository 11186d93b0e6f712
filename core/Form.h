#pragma once
// The hero's three forms. The selected form is stored as its index
// (`state::MainmenuScript::DoziDoRurizINT`, 0 big cat, 1 robot, 2 car) because
// scenes, scenarios and the menus rely on those numbers; code names the form and
// converts only where it reads or writes the stored index or picks an entry of
// a per-form list of designer objects (one entry per form, in this order).
#include <optional>

#include "core/GameState.h"

namespace tri::game {

enum class Form { Cat = 0, Robot = 1, Car = 2 };

constexpr int kFormCount = 3;

// The stored index of a form, and its entry in a per-form list.
constexpr int formIndex(Form f) { return static_cast<int>(f); }

// The form a stored index selects; none for values that select no form.
constexpr std::optional<Form> formFromIndex(int index) {
    if (index < 0 || index >= kFormCount) return std::nullopt;
    return static_cast<Form>(index);
}

// The form the game has selected now, if the stored index names one.
inline std::optional<Form> selectedForm() { return formFromIndex(state::MainmenuScript::DoziDoRurizINT); }

inline void selectForm(Form f) { state::MainmenuScript::DoziDoRurizINT = formIndex(f); }

}  // namespace tri::game
