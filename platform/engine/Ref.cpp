#include "platform/engine/Ref.h"

namespace tri {
namespace {
// Generations per slot; odd/even does not matter, only change. Single game thread.
std::vector<uint32_t>& gens() {
    static std::vector<uint32_t> g;
    return g;
}
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
}  // namespace

Tracked::Tracked() {
    auto& g = gens();
    auto& f = freeSlots();
    if (!f.empty()) {
        slot_ = f.back();
        f.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(g.size());
        g.push_back(0);
    }
    gen_ = g[slot_];
}

Tracked::~Tracked() {
    ++gens()[slot_];
    freeSlots().push_back(slot_);
}

bool Tracked::isLive(uint32_t slot, uint32_t gen) {
    const auto& g = gens();
    return slot < g.size() && g[slot] == gen;
}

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
