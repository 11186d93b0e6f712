/*
 * Marks analytics as initialised and logs each call, repeats included.
 */
#include "platform/services/Analytics.h"

#include "platform/services/ServiceLog.h"

namespace tri {

void LocalAnalytics::initialize() {
    initialized_ = true;
    log_.add("analytics: initialise");
}

}  // namespace tri
