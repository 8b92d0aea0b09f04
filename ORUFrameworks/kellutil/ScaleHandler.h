#pragma once

#include <cstdint>

#include "IOruObject.h"
#include "OruObjectImpl.h"

class COruUString;

// The range of map scales in which a layer, renderer or graphic object is
// drawn. A limit text has one of three forms:
//   "a:b"  a relative scale, the denominator b / a (1:5000 is 5000);
//   "*n"   the ground extent n, in map units, across the whole image width;
//   "n"    an extent per pixel (EPP) in map units.
// EPP in inches equals the scale denominator divided by the dots per inch.
// An absent minimum reads as 0, an absent maximum as the largest double.
class ScaleHandler : public TOruObject<IOruObject>, public COruAllocated {
  public:
    ScaleHandler();
    ScaleHandler(const ScaleHandler& other);
    ScaleHandler& operator=(const ScaleHandler& other);
    ~ScaleHandler() override;

    // Stores the units (0 counts as 1, decimal degrees), width and dpi, then
    // reads each limit whose text is not empty. An empty text keeps its limit.
    void setScales(COruUString& minimum, COruUString& maximum, int width, int units, double dpi);

    // The limits as EPP in `units` (0: the stored units) for an image of `dpi`.
    void getAsEPP(double& minimum, double& maximum, int units, double dpi);
    void getAsEPP(double& minimum, double& maximum);
    void getAsEPP(double& minimum, double& maximum, int units);
    void getAsEPP(double& minimum, double& maximum, double dpi);

    // The limits as scale denominators for an image of `dpi`; `units` has no effect.
    void getAsRelative(double& minimum, double& maximum, int units, double dpi);
    void getAsRelative(double& minimum, double& maximum);
    void getAsRelative(double& minimum, double& maximum, int units);
    void getAsRelative(double& minimum, double& maximum, double dpi);

    // Whether a map whose EPP is `epp` in `units` (0: the stored units), drawn
    // `width` pixels wide at `dpi`, lies within both limits (inclusive, with a
    // tolerance of 1e-15 map units).
    bool isInScale(double epp, int width, int units, double dpi);
    bool isInScale(double epp, int width);
    bool isInScale(double epp, int width, int units);
    bool isInScale(double epp, int width, double dpi);

    static double convert(double value, int fromUnits, int toUnits);
    static double convertFromDDegree(double degrees, double latitude, int units);
    static double convertToDDegree(double value, double latitude, int units);

  private:
    // The limits as EPP in the stored units for `dpi` (relative mode).
    void relativeEPP(double dpi, double& lo, double& hi) const;
    // Reads one limit text into the minimum (isMax false) or maximum fields.
    void readLimit(const COruUString& text, bool isMax);

    double m_dpi = 0.0;
    double m_minScale = 0.0;
    double m_maxScale = 0.0;
    double m_minExtent;
    double m_maxExtent;
    double m_minEPP;
    double m_maxEPP;
    int32_t m_relative = 0;
    int32_t m_units = 1;
    int32_t m_width = 0;
};
