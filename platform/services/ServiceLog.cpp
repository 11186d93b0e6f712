/*
 * Keeps the services' lines in memory in the order they were added and answers queries by scanning
 * them all.
 */
#include "platform/services/ServiceLog.h"

#include <cstdio>

namespace tri {

void ServiceLog::add(std::string line) {
    // Echoed before the move below gives the text away.
    if (echo) std::fprintf(stderr, "triform: %s\n", line.c_str());
    lines_.push_back(std::move(line));
}

bool ServiceLog::contains(std::string_view line) const {
    for (const auto& l : lines_)
        if (l == line) return true;
    return false;
}

int ServiceLog::count(std::string_view prefix) const {
    int n = 0;
    for (const auto& l : lines_)
        if (std::string_view(l).starts_with(prefix)) ++n;
    return n;
}

}  // namespace tri
