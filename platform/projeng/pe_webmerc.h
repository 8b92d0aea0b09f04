#pragma once

#include <cmath>
#include <cstring>

namespace projeng {

// The engine's conversion from geographic degrees on WGS 84 into web
// Mercator, as it describes it. Maps drawn in web Mercator send every point
// of every layer through it; the engine's call costs several times the
// arithmetic, so such points are converted here.
inline bool isWebMercatorFromDegrees(const char* definition) {
    return std::strcmp(definition, "proj=pipeline step proj=unitconvert xy_in=deg xy_out=rad "
                                   "step proj=webmerc lat_0=0 lon_0=0 x_0=0 y_0=0 "
                                   "ellps=WGS84") == 0;
}

// One point into web Mercator, the engine's operations in the engine's order
// (degrees to radians, the sphere's forward formula, the semi-major axis and
// the false origin), so that the results are bit for bit the engine's.
// False for points left to the engine: longitudes past the antimeridian
// (the engine wraps them), latitudes near or past the poles (where it
// rejects them) and NaN.
inline bool webMercatorForward(double lon, double lat, double& x, double& y) {
    if (!(std::fabs(lon) <= 180.0) || !(std::fabs(lat) <= 89.5))
        return false;
    const double toRadians = 0.017453292519943296;
    const double a = 6378137.0;
    const double lam = lon * toRadians, phi = lat * toRadians;
    x = a * lam + 0.0;
    y = a * std::asinh(std::tan(phi)) + 0.0;
    return true;
}

} // namespace projeng
