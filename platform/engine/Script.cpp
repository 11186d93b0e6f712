#include "platform/engine/Script.h"

#include "platform/engine/Engine.h"

namespace tri {

void Script::startSequence(std::string_view name, Sequence seq) { engine().scheduler().start(*this, name, std::move(seq)); }

void Script::startSequence(std::string_view name) {
    const SequenceInfo* s = type().sequence(name);
    if (!s) throw MissingReference("no sequence named '" + std::string(name) + "' on " + typeName());
    startSequence(name, s->make(*this));
}

void Script::stopSequence(std::string_view name) { engine().scheduler().stop(*this, name); }
void Script::stopAllSequences() { engine().scheduler().stopAll(*this); }
int Script::runningSequences(std::string_view name) const { return engine().scheduler().running(*this, name); }

void Script::invoke(std::string_view method, double delay) { engine().scheduler().invoke(*this, method, delay, -1); }
void Script::invokeRepeating(std::string_view method, double delay, double period) {
    engine().scheduler().invoke(*this, method, delay, period);
}
void Script::cancelInvoke(std::string_view method) { engine().scheduler().cancel(*this, method); }
void Script::cancelInvoke() { engine().scheduler().cancelAll(*this); }
bool Script::isInvoking(std::string_view method) const { return engine().scheduler().isInvoking(*this, method); }

const TimeState& Script::time() const { return engine().time(); }
float Script::deltaTime() const { return engine().time().deltaTime; }

}  // namespace tri
