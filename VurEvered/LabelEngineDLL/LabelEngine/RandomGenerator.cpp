/*
 * Derives exponential, normal, table-index and shuffle draws from the uniform draw. Every draw
 * advances one shared 32-bit state, so results depend on the seed and on the order of calls. An
 * odd state times the odd factor stays odd, so it never becomes zero and the logarithms stay
 * finite.
 */
#include "RandomGenerator.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <ctime>

RandomGenerator::RandomGenerator(unsigned seed) {
    if (seed == 0)
        seed = static_cast<unsigned>(std::clock());
    // The multiplication drops the top two seed bits, so seeds that differ only there give one
    // sequence. Seed 1 gives state 5.
    m_state = static_cast<uint32_t>(seed) * 4u + 1u; // odd from now on
    RandomUniform(0.0, 1.0);
}

double RandomGenerator::RandomPoisson(double mean, double minimum) {
    assert(minimum < mean && "RandomPoisson: minimum must lie below the mean");
    if (!(minimum < mean))
        return minimum;
    double u = RandomUniform(0.0, 1.0);
    return minimum + (mean - minimum) * -std::log(u);
}

double RandomGenerator::RandomNormal(double mean, double sd) {
    double u1 = RandomUniform(0.0, 1.0);
    double u2 = RandomUniform(0.0, 1.0);
    return mean + sd * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

unsigned RandomGenerator::FindRandomIndex(const double* table, unsigned count) {
    if (count == 0)
        return 0;
    double u = RandomUniform(0.0, 1.0);
    for (unsigned i = 0; i < count; ++i) {
        assert((i == 0 || table[i] >= table[i - 1]) && "FindRandomIndex: table decreases");
        if (u <= table[i])
            return i;
    }
    return count - 1;
}

namespace {
// Exchanges size bytes at a and b through a small local scratch area.
inline void swapBytes(unsigned char* a, unsigned char* b, unsigned size) {
    unsigned char scratch[64];
    while (size > 0) {
        unsigned n = size < sizeof scratch ? size : static_cast<unsigned>(sizeof scratch);
        std::memcpy(scratch, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, scratch, n);
        a += n;
        b += n;
        size -= n;
    }
}
} // namespace

void RandomGenerator::Randomize(void* array, unsigned count, unsigned size) {
    if (count < 2 || size == 0 || !array)
        return;
    unsigned char* p = static_cast<unsigned char*>(array);
    for (unsigned k = count; k > 1; --k, p += size) {
        // Picks an offset within the k elements still unshuffled: with k = 4 and u = 0.6, r is 2
        // and p trades places with the element two further on.
        unsigned r = static_cast<unsigned>(RandomUniform(0.0, static_cast<double>(k)));
        if (r >= k)
            r = k - 1;
        // Skipping offset 0 also keeps memcpy from getting overlapping regions, which it does not
        // allow.
        if (r != 0) {
            if (size == 8) {
                uint64_t t;
                std::memcpy(&t, p, 8);
                std::memcpy(p, p + static_cast<size_t>(r) * 8, 8);
                std::memcpy(p + static_cast<size_t>(r) * 8, &t, 8);
            } else {
                swapBytes(p, p + static_cast<size_t>(r) * size, size);
            }
        }
    }
}
