#pragma once
// The registry of the global game state (core/GameState.h): every global is
// added by name ("Genral.Enemycounter") with the value it holds at program
// start, from one place (core/GameState.cpp):
//
//   namespace tri::game::state { TRI_GLOBAL(Genral, Enemycounter) }
//
// The registry restores all of them at once (tests start from it as from a new
// process), and lets scenarios and diagnostics read and set them by name.
#include <functional>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tri {

struct GlobalInfo {
    std::string name;  // "Class.field"
    std::string kind;  // "bool", "int", "float"
    std::function<nlohmann::json()> get;
    std::function<bool(const nlohmann::json&)> set;  // false when the value has the wrong type
    std::function<void()> reset;                     // back to the program-start value
};

class Globals {
public:
    static Globals& instance();
    void add(GlobalInfo g);
    const GlobalInfo* find(std::string_view name) const;
    std::vector<const GlobalInfo*> all() const;
    // Every global back to its program-start value.
    void resetAll();

private:
    std::vector<GlobalInfo> globals_;
};

template <class T>
struct GlobalRegistrar {
    GlobalRegistrar(const char* name, T* p) {
        static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float>,
                      "globals are bool, int or float");
        const T initial = *p;  // constant-initialised before any dynamic initialiser runs
        GlobalInfo g;
        g.name = name;
        g.kind = std::is_same_v<T, bool> ? "bool" : std::is_same_v<T, int> ? "int" : "float";
        g.get = [p] { return nlohmann::json(*p); };
        g.set = [p](const nlohmann::json& j) {
            if constexpr (std::is_same_v<T, bool>) {
                if (!j.is_boolean()) return false;
            } else if constexpr (std::is_same_v<T, int>) {
                if (!j.is_number_integer()) return false;
            } else {
                if (!j.is_number()) return false;
            }
            *p = j.get<T>();
            return true;
        };
        g.reset = [p, initial] { *p = initial; };
        Globals::instance().add(std::move(g));
    }
};

}  // namespace tri

#define TRI_GLOBAL(Class, field)                                                                      \
    [[maybe_unused]] static ::tri::GlobalRegistrar<std::remove_cvref_t<decltype(Class::field)>> \
        tri_global_##Class##_##field(#Class "." #field, &Class::field);
