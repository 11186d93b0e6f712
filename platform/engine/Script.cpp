/*
 * Passes a script's requests for sequences and repeating calls to the engine's scheduler, with the
 * script itself as owner. The scheduler tells declarations apart by address, so the references
 * found in the script's type must be handed on uncopied.
 */
#include "platform/engine/Script.h"

#include "platform/engine/Engine.h"

namespace tri {

const SequenceInfo& Script::declaredSequence(const MemberKey& key) const {
    const SequenceInfo* s = type().sequence(key);
    if (!s) throw MissingReference("a sequence not declared in " + typeName() + "::describe");
    return *s;
}

const MethodInfo& Script::declaredMethod(const MemberKey& key) const {
    const MethodInfo* m = type().method(key);
    if (!m) throw MissingReference("a method not declared in " + typeName() + "::describe");
    return *m;
}

void Script::startSequenceNamed(std::string_view name) {
    const SequenceInfo* s = type().sequence(name);
    if (!s || !s->make) throw MissingReference("no sequence named '" + std::string(name) + "' on " + typeName());
    startDeclared(*s, s->make(*this));
}

void Script::startDeclared(const SequenceInfo& decl, Sequence seq) { engine().scheduler().start(*this, decl, std::move(seq)); }
// A sequence that stops itself is only marked cancelled; its frame is destroyed once the current
// step returns.
void Script::stopDeclared(const SequenceInfo& decl) { engine().scheduler().stop(*this, decl); }
int Script::runningDeclared(const SequenceInfo& decl) const { return engine().scheduler().running(*this, decl); }
void Script::stopAllSequences() { engine().scheduler().stopAll(*this); }

// At time 2, delay 0.5 and period 0.1 fall due at 2.5, then 2.6; a negative delay counts as zero.
void Script::invokeDeclared(const MethodInfo& decl, double delay, double period) {
    engine().scheduler().invoke(*this, decl, delay, period);
}
void Script::cancelDeclared(const MethodInfo& decl) { engine().scheduler().cancel(*this, decl); }
void Script::cancelInvoke() { engine().scheduler().cancelAll(*this); }
// A one-shot call is freed before its method runs, so it no longer counts there; a repeating one
// still does.
bool Script::isInvokingDeclared(const MethodInfo& decl) const { return engine().scheduler().isInvoking(*this, decl); }

const TimeState& Script::time() const { return engine().time(); }
float Script::deltaTime() const { return engine().time().deltaTime; }

}  // namespace tri
