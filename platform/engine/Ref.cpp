/*
 * Gives each tracked object a slot and generation from a shared table and releases the slot on
 * destruction, and builds the messages of failed reference and list checks.
 */
#include "platform/engine/Ref.h"

#include "platform/engine/SlotPool.h"

namespace tri {

SlotPool<>& Tracked::table() {
    if (!table_) table_ = new SlotPool<>;
    return *table_;
}

Tracked::Tracked() {
    slot_ = table().acquire();
    gen_ = table().gen(slot_);
}

Tracked::~Tracked() { table().release(slot_); }

// A label, when given, takes the place of the type name.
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
