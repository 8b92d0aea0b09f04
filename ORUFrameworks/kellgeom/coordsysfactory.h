#pragma once

// Default coordinate systems of the data objects. A query holds a filter and
// a feature coordinate system from its construction; the objects come from
// this factory, by default an empty COruCoordSys of the coordinate-system
// library. With the factory removed (null), queries hold null there and
// their getters answer null.

class IOruCoordSys;

typedef IOruCoordSys* (*OruCoordSysFactory)();

// Installs the factory (null removes it). Call it before queries are made.
void setOruCoordSysFactory(OruCoordSysFactory factory);
OruCoordSysFactory getOruCoordSysFactory();

// A new empty coordinate system (one reference for the caller), or null when
// no factory is installed or it made none.
IOruCoordSys* createDefaultCoordSys();
