/*
 * Gets a base-2 logarithm by dividing two base-10 ones.
 */
#include "FSCompression.h"

#include <cmath>

double dlog2(double x) {
    static const double log10of2 = std::log10(2.0);
    return std::log10(x) / log10of2;
}
