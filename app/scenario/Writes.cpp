/*
 * Turns JSON values into writes on a component field, a global, a preference or the time scale.
 * Each function returns true once the value is handed over; otherwise it fills `error` with a
 * reason and returns false, and on success `error` keeps its old text.
 */
#include "app/scenario/Writes.h"

#include <cstdint>

#include "app/scenario/Scenario.h"

namespace tri::scenario {

bool writeField(Engine& engine, Component& comp, const FieldInfo& field, const nlohmann::json& value, std::string& error) {
    try {
        field.set(comp, value, engine.sceneContext());
    } catch (const std::exception& e) {
        error = comp.typeName() + "." + field.name + " (" + field.kind + ") cannot take " + formatValue(value) + ": " + e.what();
        return false;
    }
    // Runs outside the try, after the value is stored: a stop in the hook is left to the guard and
    // the write still returns true.
    engine.guard(comp, "onFieldsChanged", [&comp] { comp.onFieldsChanged(); });
    return true;
}

bool writeGlobal(const GlobalInfo& g, const nlohmann::json& value, std::string& error) {
    // The setter alone decides whether the value fits; `kind` only picks the wording of the
    // refusal.
    if (g.set(value)) return true;
    error = "the global " + g.name + " is " +
            (g.kind == "int" ? "a whole number" : g.kind == "bool" ? "true or false" : "a number") + ", not " + formatValue(value);
    return false;
}

bool writePref(Preferences& prefs, const std::string& key, const nlohmann::json& value, std::string& error) {
    if (!value.is_number()) {
        error = "a preference is a number, not " + formatValue(value);
        return false;
    }
    // The JSON type decides, not the size: 3 is stored as an int, 3.0 as a float.
    if (value.is_number_integer()) {
        // Unsigned values are compared unsigned, since 18446744073709551615 read as long long
        // would become -1 and pass the range test.
        if (value.is_number_unsigned() ? value.get<unsigned long long>() > INT32_MAX
                                       : value.get<long long>() < INT32_MIN || value.get<long long>() > INT32_MAX) {
            error = "a whole-number preference fits in 32 bits";
            return false;
        }
        prefs.setInt(key, static_cast<int>(value.get<long long>()));
        return true;
    }
    float f = 0;
    if (!toFloat(value, f)) {
        error = "a float preference must be within float range";
        return false;
    }
    prefs.setFloat(key, f);
    return true;
}

bool writeTimeScale(Engine& engine, const nlohmann::json& value, std::string& error) {
    float f = 0;
    if (!value.is_number() || !toFloat(value, f)) {
        error = "the time scale must be a number within float range";
        return false;
    }
    engine.setTimeScale(f);
    return true;
}

}  // namespace tri::scenario
