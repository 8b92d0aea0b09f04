#pragma once

#include <cstdint>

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
    void setAccuracy(const double& accuracy) { m_accuracy = accuracy; }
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
    double m_scale = 1.0;
    int m_accuracyEnabled = 0;
};

// log2(x), as log10(x) / log10(2).
double dlog2(double x);
