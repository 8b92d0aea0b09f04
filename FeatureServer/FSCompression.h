#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Quantisation of coordinate differences for the binary feature stream:
// every difference becomes a whole number of accuracy steps, written in sign
// and magnitude with as many bits as its magnitude needs plus two.
class COfsCompression {
  public:
    // Widths above this select the stream's plain form; a width that does not
    // fit the stream's width byte is announced as this value.
    static constexpr unsigned char kWidthTooLarge = 255;

    COfsCompression() = default;

    double getAccuracy() const { return m_accuracy; }
    void setAccuracy(const double& accuracy) {
        m_accuracy = accuracy;
        // The reciprocal serves only where it is a normal number of a normal,
        // finite accuracy (magnitude() then multiplies instead of dividing).
        const double inverse = 1.0 / accuracy;
        m_inverse =
            std::isnormal(accuracy) && accuracy > 0.0 && std::isnormal(inverse) ? inverse : 0.0;
    }
    void enableAccuracy(int enabled) { m_accuracyEnabled = enabled; }
    int isAccuracyEnabled() const { return m_accuracyEnabled; }
    double getScale() const { return m_scale; }
    void setScale(const double& scale) { m_scale = scale; }

    // Width and quantised value of the coordinate difference `delta`: the
    // magnitude m = |delta| / accuracy rounded to the nearest whole number
    // (exactly one half rounds down); width 0 when m is 0, else
    // floor(log2 m) + 3. A difference that is not finite, or whose width
    // does not fit a byte, gets kWidthTooLarge.
    void BitsRequired(const double& delta, unsigned char& bits, double& quantised) const;
    // The code of `delta` for the width `bits` (at most 32): the magnitude in
    // the low bits and the sign at bit bits - 1. For a width above 32 only
    // `quantised` is set (to delta).
    void BitsRequired(const double& delta, unsigned char bits, unsigned long& code,
                      double& quantised) const;

  private:
    // The magnitude in steps (rounded as above); false when not finite.
    bool magnitude(double delta, double& m) const;

    double m_accuracy = 0.0;
    double m_inverse = 0.0; // 1 / m_accuracy, or 0 where it may not serve
    double m_scale = 1.0;
    int m_accuracyEnabled = 0;
};

// log2(x), as log10(x) / log10(2).
double dlog2(double x);

// Inline: each point of the stream asks for its two differences twice.

inline bool COfsCompression::magnitude(double delta, double& m) const {
    const double d = std::fabs(delta);
    if (d == 0.0) {
        m = 0.0;
        return true;
    }
    // The steps by the reciprocal, one multiplication instead of a division
    // on the way from one point to the next: within a few units in the last
    // place of the quotient, so below 2^48 steps its whole part rounds as the
    // quotient's would unless its fraction is near one half (an error below
    // a half moves the fraction across a whole number only where either way
    // rounds to that number). Near a half, and from 2^48 on, the quotient.
    double steps = d * m_inverse;
    const double near = steps * 1e-15 + 1e-300;
    if (m_inverse > 0.0 && steps < 281474976710656.0) {
        const double whole = static_cast<double>(static_cast<int64_t>(steps));
        const double fraction = steps - whole;
        if (std::fabs(fraction - 0.5) > near) {
            m = whole + (fraction > 0.5 ? 1.0 : 0.0);
            return true;
        }
    }
    steps = d / m_accuracy;
    if (!std::isfinite(steps) || !(m_accuracy > 0.0))
        return false;
    // floor(steps) of a finite steps >= 0: its whole part below 2^52, the
    // number itself from there on (every double that large is whole).
    const double whole =
        steps < 4503599627370496.0 ? static_cast<double>(static_cast<int64_t>(steps)) : steps;
    // Rounded up without a branch: the fraction is as likely above a half
    // as below, and a mispredicted jump costs more than the addition.
    m = whole + (steps - whole > 0.5 ? 1.0 : 0.0);
    return true;
}

inline void COfsCompression::BitsRequired(const double& delta, unsigned char& bits,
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
        // m >= 1 is a whole, finite, normal number: m = f * 2^e with
        // 0.5 <= f < 1 (frexp's e) where e is its biased exponent less 1022,
        // and floor(log2 m) = e - 1 exactly.
        uint64_t raw = 0;
        std::memcpy(&raw, &m, sizeof raw);
        const int e = static_cast<int>((raw >> 52) & 0x7FF) - 1022;
        const int width = e + 2;
        bits = width >= kWidthTooLarge ? kWidthTooLarge : static_cast<unsigned char>(width);
    }
    quantised = delta < 0 ? -(m * m_accuracy) : m * m_accuracy;
}

inline void COfsCompression::BitsRequired(const double& delta, unsigned char bits,
                                          unsigned long& code, double& quantised) const {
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
