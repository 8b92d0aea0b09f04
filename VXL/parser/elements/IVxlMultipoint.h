#pragma once

#include "IVxlGeometry.h"

// MULTIPOINT: loose points.
class IVxlMultipoint : public IVxlGeometry {};
