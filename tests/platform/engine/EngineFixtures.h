#pragma once
// Small scripts that record what the engine does to them.
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace tri::test {

// Every hook appends "<name>.<hook>" to one shared journal.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Recorder : public Script {
    TRI_TYPE(Recorder)
public:
    std::string label = "r";
    Ref<GameObject> target;
    List<Ref<GameObject>> items;
    int counter = 0;
    float speed = 1;

    static void describe(Describe<Recorder>& d) {
        d.field("label", &Recorder::label);
        d.field("target", &Recorder::target);
        d.field("items", &Recorder::items);
        d.field("counter", &Recorder::counter);
        d.field("speed", &Recorder::speed);
        d.handler("Bump", &Recorder::Bump);
        d.handler("Add", &Recorder::Add);
        d.sequence("Count", &Recorder::Count);
    }

    void awake() override { log("awake"); }
    void onEnable() override { log("onEnable"); }
    void start() override { log("start"); }
    void update() override { log("update"); }
    void lateUpdate() override { log("lateUpdate"); }
    void fixedUpdate() override { log("fixedUpdate"); }
    void onDisable() override { log("onDisable"); }
    void onDestroy() override { log("onDestroy"); }

    void Bump() { ++counter; }
    void Add(int n) { counter += n; }

    // Counts 1, 2, 3 with a second of game time between.
    Sequence Count() {
        counter = 1;
        co_await wait(1.0);
        counter = 2;
        co_await wait(1.0);
        counter = 3;
    }

    void log(const char* hook) { journal().push_back(label + "." + hook); }
};

// A script whose journal only records per-frame hooks when asked.
class Quiet : public Script {
    TRI_TYPE(Quiet)
public:
    int calls = 0;
    static void describe(Describe<Quiet>& d) { d.method("Tick", &Quiet::Tick); }
    void Tick() { ++calls; }
};

}  // namespace tri::test
