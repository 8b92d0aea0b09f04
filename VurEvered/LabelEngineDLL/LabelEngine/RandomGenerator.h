#pragma once

#include <cstdint>

// A tiny multiplicative 32-bit generator. Its sequence is fixed by the seed:
// label placements are reproducible from run to run.
class RandomGenerator {
  public:
    static const uint32_t m_factor = 0x278DDE6Du;

    // A seed of 0 takes the process's processor time.
    explicit RandomGenerator(unsigned seed);
    RandomGenerator(const RandomGenerator& other) = default;
    RandomGenerator& operator=(const RandomGenerator& other) = default;

    // a + (b - a) * u with u uniform in (0, 1).
    double RandomUniform(double a, double b) {
        m_state *= m_factor;
        double u = m_state * 2.3283064365386963e-10;
        return a + (b - a) * u;
    }
    // Exponentially distributed: minimum + (mean - minimum) * (-ln u). The
    // minimum must lie below the mean (checked in debug builds; otherwise the
    // minimum is returned).
    double RandomPoisson(double mean, double minimum);
    // Normally distributed (cosine half of Box-Muller).
    double RandomNormal(double mean, double sd);
    // Smallest index i below count with u <= table[i] for a uniform u; the
    // table must not decrease. When no entry reaches u the last index is
    // returned, so the search never leaves the table.
    unsigned FindRandomIndex(const double* table, unsigned count);
    // Forward Fisher-Yates shuffle of count elements of size bytes each.
    void Randomize(void* array, unsigned count, unsigned size);

    uint32_t state() const { return m_state; }

  private:
    uint32_t m_state;
};
