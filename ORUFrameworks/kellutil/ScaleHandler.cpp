/*
 * Turns a pair of limit texts into a scale range, answers that range as extent per pixel or as
 * scale denominators, and tests a map against it. setScales stores the units, width and dpi and
 * has the texts parsed into the fields. The getters and isInScale then read those fields in one of
 * two modes, chosen by m_relative: a limit per pixel, or a ground extent over the image width. The
 * shorter overloads fill in the stored units or dpi and forward to the full ones.
 */
#include "ScaleHandler.h"

#include <cfloat>

#include "COruUString.h"
#include "VelMapUnits.h"

namespace {
// Marks an absent maximum and is compared with ==, so it must be passed on unconverted; a units
// factor could turn it into an ordinary number or infinity.
constexpr double kNoMaximum = DBL_MAX;
constexpr double kTolerance = 1e-15;
} // namespace

ScaleHandler::ScaleHandler()
    : m_minExtent(-1.0), m_maxExtent(kNoMaximum), m_minEPP(-1.0), m_maxEPP(kNoMaximum) {}

ScaleHandler::ScaleHandler(const ScaleHandler& other)
    : TOruObject<IOruObject>(other), COruAllocated(), m_dpi(other.m_dpi),
      m_minScale(other.m_minScale), m_maxScale(other.m_maxScale), m_minExtent(other.m_minExtent),
      m_maxExtent(other.m_maxExtent), m_minEPP(other.m_minEPP), m_maxEPP(other.m_maxEPP),
      m_relative(other.m_relative), m_units(other.m_units), m_width(other.m_width) {}

ScaleHandler& ScaleHandler::operator=(const ScaleHandler& other) {
    if (this != &other) {
        m_dpi = other.m_dpi;
        m_minScale = other.m_minScale;
        m_maxScale = other.m_maxScale;
        m_minExtent = other.m_minExtent;
        m_maxExtent = other.m_maxExtent;
        m_minEPP = other.m_minEPP;
        m_maxEPP = other.m_maxEPP;
        m_relative = other.m_relative;
        m_units = other.m_units;
        m_width = other.m_width;
    }
    return *this;
}

ScaleHandler::~ScaleHandler() = default;

void ScaleHandler::readLimit(const COruUString& text, bool isMax) {
    if (text.isEmpty())
        return;
    double& scale = isMax ? m_maxScale : m_minScale;
    double& epp = isMax ? m_maxEPP : m_minEPP;
    double& extent = isMax ? m_maxExtent : m_minExtent;

    const int32_t colon = text.indexOf(static_cast<UChar>(u':'));
    if (colon >= 0) {
        // Copies keep the text's number formatter.
        COruUString before(text);
        before.truncate(colon);
        COruUString after(text);
        after.remove(0, colon + 1);
        // For "1:5000" this is 5000 / 1 = 5000; at 100 dpi the next step takes 5000 / 100 = 50
        // inches per pixel and converts that to map units.
        scale = after.toDouble() / before.toDouble();
        epp = convert(scale / m_dpi, ORU_UNIT_INCHES, m_units);
        m_relative = 1;
    } else if (text.charAt(0) == u'*') {
        COruUString rest(text);
        rest.remove(0, 1);
        extent = rest.toDouble();
        m_relative = 0;
    } else {
        epp = text.toDouble();
        m_relative = 1;
        scale = convert(epp, m_units, ORU_UNIT_INCHES) * m_dpi;
    }
}

void ScaleHandler::setScales(COruUString& minimum, COruUString& maximum, int width, int units,
                             double dpi) {
    // Units and dpi must be stored before the limits are read, since readLimit converts with them.
    m_units = units ? units : ORU_UNIT_DECIMAL_DEGREES;
    m_width = width;
    m_dpi = dpi;
    readLimit(minimum, false);
    readLimit(maximum, true);
}

void ScaleHandler::relativeEPP(double dpi, double& lo, double& hi) const {
    // With a 1:5000 limit and a stored dpi of 100, the stored EPP equals 50 inches; for 200 dpi it
    // is worked out anew as 5000 / 200 = 25 inches.
    if (dpi == m_dpi) {
        lo = m_minEPP;
        hi = m_maxEPP;
    } else {
        // The relative scale holds at any resolution; its EPP does not.
        lo = convert(m_minScale / dpi, ORU_UNIT_INCHES, m_units);
        hi = convert(m_maxScale / dpi, ORU_UNIT_INCHES, m_units);
    }
}

void ScaleHandler::getAsEPP(double& minimum, double& maximum, int units, double dpi) {
    const int u = units ? units : m_units;
    if (m_relative) {
        double lo, hi;
        relativeEPP(dpi, lo, hi);
        // Absence is tested on the stored fields, not on lo and hi, because relativeEPP derives
        // those from the scales when the dpi differs and the markers do not survive that.
        minimum = (m_minEPP > 0.0) ? convert(lo, m_units, u) : 0.0;
        maximum = (m_maxEPP == kNoMaximum) ? kNoMaximum : convert(hi, m_units, u);
    } else {
        // An extent of 1000 over a stored width of 500 pixels gives an EPP of 2; dpi plays no part
        // in this mode.
        minimum = (m_minExtent > 0.0) ? convert(m_minExtent, m_units, u) / m_width : 0.0;
        maximum =
            (m_maxExtent == kNoMaximum) ? kNoMaximum : convert(m_maxExtent, m_units, u) / m_width;
    }
}

void ScaleHandler::getAsEPP(double& minimum, double& maximum) {
    getAsEPP(minimum, maximum, m_units, m_dpi);
}
void ScaleHandler::getAsEPP(double& minimum, double& maximum, int units) {
    getAsEPP(minimum, maximum, units, m_dpi);
}
// The type of the last argument picks the overload: an int is units, a double is dpi, so 96 and
// 96.0 mean different things.
void ScaleHandler::getAsEPP(double& minimum, double& maximum, double dpi) {
    getAsEPP(minimum, maximum, m_units, dpi);
}

void ScaleHandler::getAsRelative(double& minimum, double& maximum, int /*units*/, double dpi) {
    getAsEPP(minimum, maximum, m_units, dpi);
    // Undoes the division by dpi: 25 inches per pixel at 200 dpi gives back the denominator 5000.
    minimum = (minimum > 0.0) ? convert(minimum * dpi, m_units, ORU_UNIT_INCHES) : 0.0;
    if (maximum != kNoMaximum)
        maximum = convert(maximum * dpi, m_units, ORU_UNIT_INCHES);
}

void ScaleHandler::getAsRelative(double& minimum, double& maximum) {
    getAsRelative(minimum, maximum, m_units, m_dpi);
}
void ScaleHandler::getAsRelative(double& minimum, double& maximum, int units) {
    getAsRelative(minimum, maximum, units, m_dpi);
}
void ScaleHandler::getAsRelative(double& minimum, double& maximum, double dpi) {
    getAsRelative(minimum, maximum, m_units, dpi);
}

bool ScaleHandler::isInScale(double epp, int width, int units, double dpi) {
    const double s = convert(epp, units ? units : m_units, m_units);
    bool minOk, maxOk;
    if (m_relative) {
        double lo, hi;
        relativeEPP(dpi, lo, hi);
        minOk = m_minEPP < 0.0 || lo - s <= kTolerance;
        maxOk = m_maxEPP == kNoMaximum || s - hi <= kTolerance;
    } else {
        // Takes the caller's width, not the stored one: an EPP of 2 over 400 pixels covers 800
        // units, which satisfies a minimum extent of 500.
        const double w = s * width;
        minOk = m_minExtent < 0.0 || m_minExtent - w <= kTolerance;
        maxOk = m_maxExtent == kNoMaximum || w - m_maxExtent <= kTolerance;
    }
    return minOk && maxOk;
}

bool ScaleHandler::isInScale(double epp, int width) {
    return isInScale(epp, width, m_units, m_dpi);
}
bool ScaleHandler::isInScale(double epp, int width, int units) {
    return isInScale(epp, width, units, m_dpi);
}
bool ScaleHandler::isInScale(double epp, int width, double dpi) {
    return isInScale(epp, width, m_units, dpi);
}

double ScaleHandler::convert(double value, int fromUnits, int toUnits) {
    return ConvertUnits(value, fromUnits, toUnits);
}

double ScaleHandler::convertFromDDegree(double degrees, double latitude, int units) {
    return ConvertFromDDegree(degrees, latitude, units);
}

double ScaleHandler::convertToDDegree(double value, double latitude, int units) {
    return ConvertToDDegree(value, latitude, units);
}
