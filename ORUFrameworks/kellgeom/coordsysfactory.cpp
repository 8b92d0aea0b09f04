#include "coordsysfactory.h"

#include <atomic>

#include "COruCoordSys.h"

namespace {
// An empty system of the coordinate-system library.
IOruCoordSys* createEmptyCoordSys() {
    return new COruCoordSys();
}

std::atomic<OruCoordSysFactory> g_factory{&createEmptyCoordSys};
} // namespace

void setOruCoordSysFactory(OruCoordSysFactory factory) {
    g_factory.store(factory);
}

OruCoordSysFactory getOruCoordSysFactory() {
    return g_factory.load();
}

IOruCoordSys* createDefaultCoordSys() {
    OruCoordSysFactory factory = g_factory.load();
    return factory ? factory() : nullptr;
}
