#pragma once

#include "IVxlGeometry.h"

// POLYLINE: paths.
class IVxlPolyline : public IVxlGeometry {};
