#pragma once

// Default coordinate systems. A query of the data objects holds a filter and a
// feature coordinate system from its construction; the objects come from this
// factory. The coordinate-system library installs its empty COruCoordSys as
// the factory when it is loaded, so that the data objects need not link it.
// Without a factory (none loaded, or removed with null) queries hold null
// there and their getters answer null.

class IOruCoordSys;

typedef IOruCoordSys* (*OruCoordSysFactory)();

// Installs the factory (null removes it). Call it before queries are made.
void setOruCoordSysFactory(OruCoordSysFactory factory);
OruCoordSysFactory getOruCoordSysFactory();

// A new empty coordinate system (one reference for the caller), or null when
// no factory is installed or it made none.
IOruCoordSys* createDefaultCoordSys();
