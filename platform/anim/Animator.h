#pragma once
// The animator: a model's boolean flags by name, which its state machine reads.
//
//   Enemy->setBool("death", true);
//   Enemy->setBool("idle", false);
//
// The state machine itself is model content the window may draw; the engine
// keeps the flags and names the state they select, so tests and scenarios can
// see what plays: the flag set true most recently that is still true, else the
// designer's `defaultState`.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/TypeInfo.h"

namespace tri {

class Animator : public Component {
    TRI_TYPE(Animator)
public:
    // Designer data: the flags the model declares (all start false) and the state
    // shown while no flag is set. A flag that is not declared is created by its
    // first setBool, so an undeclared list accepts every name.
    List<std::string> parameters;
    List<std::string> initiallyTrue;
    std::string defaultState = "idle";

    static void describe(Describe<Animator>& d) {
        d.field("parameters", &Animator::parameters);
        d.field("initiallyTrue", &Animator::initiallyTrue);
        d.field("defaultState", &Animator::defaultState);
    }

    void setBool(std::string_view name, bool value);
    // False for a flag never declared nor set.
    bool getBool(std::string_view name) const;
    bool hasParameter(std::string_view name) const;

    // The state the flags select (see above).
    std::string_view state() const;
    // How many setBool calls changed a flag's value.
    int changes() const { return changes_; }

    void awake() override;

private:
    struct Flag {
        std::string name;
        bool value = false;
        uint64_t setAt = 0;  // order of the last change to true
    };
    Flag* find(std::string_view name);
    const Flag* find(std::string_view name) const;

    std::vector<Flag> flags_;
    uint64_t clock_ = 0;
    int changes_ = 0;
    bool declared_ = false;
};

}  // namespace tri
