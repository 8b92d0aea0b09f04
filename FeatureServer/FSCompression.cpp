#include "FSCompression.h"

#include <cmath>

double dlog2(double x) {
    static const double log10of2 = std::log10(2.0);
    return std::log10(x) / log10of2;
}

bool COfsCompression::magnitude(double delta, double& m) const {
    const double d = std::fabs(delta);
    if (d == 0.0) {
        m = 0.0;
        return true;
    }
    const double steps = d / m_accuracy;
    if (!std::isfinite(steps) || !(m_accuracy > 0.0))
        return false;
    m = std::floor(steps);
    if (steps - m > 0.5)
        m += 1.0;
    return true;
}

void COfsCompression::BitsRequired(const double& delta, unsigned char& bits,
                                   double& quantised) const {
    double m = 0.0;
    if (!magnitude(delta, m)) {
        bits = kWidthTooLarge;
        quantised = delta;
        return;
    }
    if (m == 0.0) {
        bits = 0;
    } else {
        // m = f * 2^e with 0.5 <= f < 1, so floor(log2 m) = e - 1 exactly.
        int e = 0;
        std::frexp(m, &e);
        const int width = e + 2;
        bits = width >= kWidthTooLarge ? kWidthTooLarge : static_cast<unsigned char>(width);
    }
    quantised = delta < 0 ? -(m * m_accuracy) : m * m_accuracy;
}

void COfsCompression::BitsRequired(const double& delta, unsigned char bits, unsigned long& code,
                                   double& quantised) const {
    if (bits > 32) {
        quantised = delta;
        return;
    }
    double m = 0.0;
    if (!magnitude(delta, m))
        m = 0.0;
    const uint64_t whole = m < 4294967296.0 ? static_cast<uint64_t>(m) : 0;
    code = static_cast<unsigned long>(whole & 0xFFFFFFFFu);
    if (delta < 0 && whole != 0 && bits > 0)
        code |= 1ul << (bits - 1);
    quantised = delta < 0 ? -(m * m_accuracy) : m * m_accuracy;
}
