#include "platform/engine/Ref.h"

#include "platform/engine/SlotPool.h"

namespace tri {
namespace {
// One slot per live tracked object; the slot's generation changes when the object
// dies. Single game thread. Never freed: objects that die during static
// destruction still find it.
SlotPool<>& table() {
    static auto* t = new SlotPool<>;
    return *t;
}
}  // namespace

Tracked::Tracked() {
    slot_ = table().acquire();
    gen_ = table().gen(slot_);
}

Tracked::~Tracked() { table().release(slot_); }

bool Tracked::isLive(uint32_t slot, uint32_t gen) { return table().isLive(slot, gen); }

void throwMissing(const char* what, const char* typeName) {
    if (what) throw MissingReference(std::string("missing reference '") + what + "'");
    throw MissingReference(std::string("missing ") + typeName);
}

void throwIndex(long long index, size_t size, const char* label) {
    std::string s = "index " + std::to_string(index) + " past the end of list";
    if (label) s += std::string(" '") + label + "'";
    s += " of " + std::to_string(size);
    throw MissingReference(s);
}

}  // namespace tri
