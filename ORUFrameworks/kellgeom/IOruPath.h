#pragma once

#include "IOruCurve.h"

// One connected sequence of points (interface id 26); getPoints comes from
// IOruCurve.
class IOruPath : public IOruCurve {};
