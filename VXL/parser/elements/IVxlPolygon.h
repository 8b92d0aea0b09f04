#pragma once

#include "IVxlGeometry.h"

// POLYGON: rings with their holes.
class IVxlPolygon : public IVxlGeometry {};
