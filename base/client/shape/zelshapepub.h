// The public entries of shapes, annotations and CAD data (zel_shape.h,
// declared from their entry list; zelshapeapi.h declares the
// implementations from the same list).
#pragma once

#include "zel_shape.h"
