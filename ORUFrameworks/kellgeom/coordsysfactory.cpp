#include "coordsysfactory.h"

#include <atomic>

namespace {
// Constant-initialised, so a library that installs its factory while it is
// being loaded finds it ready.
std::atomic<OruCoordSysFactory> g_coordSysFactory{nullptr};
} // namespace

void setOruCoordSysFactory(OruCoordSysFactory factory) {
    g_coordSysFactory.store(factory);
}

OruCoordSysFactory getOruCoordSysFactory() {
    return g_coordSysFactory.load();
}

IOruCoordSys* createDefaultCoordSys() {
    OruCoordSysFactory factory = g_coordSysFactory.load();
    return factory ? factory() : nullptr;
}
