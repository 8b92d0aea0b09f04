/*
 * Keeps one process-wide factory function, from which default coordinate systems are made.
 */
#include "coordsysfactory.h"

#include <atomic>

namespace {
std::atomic<OruCoordSysFactory> g_factory{nullptr};
}

void setOruCoordSysFactory(OruCoordSysFactory factory) {
    g_factory.store(factory);
}

OruCoordSysFactory getOruCoordSysFactory() {
    return g_factory.load();
}

IOruCoordSys* createDefaultCoordSys() {
    // Loaded once, so a concurrent change to null cannot fall between the test and the call.
    OruCoordSysFactory factory = g_factory.load();
    return factory ? factory() : nullptr;
}
