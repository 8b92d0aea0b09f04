// MT19937, the Mersenne Twister, with its original seeding by a linear
// congruential generator.
#include <cstring>

#include "zelutil.h"

namespace {
const int kZesMtN = 624;
const int kZesMtM = 397;
const uint32_t kZesMtUpper = 0x80000000u;
const uint32_t kZesMtLower = 0x7fffffffu;
const int kZesMtIndex = 624;
} // namespace

void ZES_GenRandom_Init(ZES_RANDOM_STATE* state) {
    if (state == nullptr)
        return;
    std::memset(state->words, 0, sizeof state->words);
    state->words[kZesMtIndex] = kZesMtN + 1;
    state->words[625] = 0;
    state->words[626] = 0x9908B0DFu;
}

void ZES_GenRandom_SetSeed(uint32_t seed, ZES_RANDOM_STATE* state) {
    if (state == nullptr)
        return;
    uint32_t* mt = state->words;
    for (int i = 0; i < kZesMtN; ++i) {
        mt[i] = seed & 0xffff0000u;
        seed = 69069u * seed + 1u;
        mt[i] |= (seed & 0xffff0000u) >> 16;
        seed = 69069u * seed + 1u;
    }
    state->words[kZesMtIndex] = kZesMtN;
    state->words[625] = 0;
    state->words[626] = 0x9908B0DFu;
}

void ZES_GenRandom_SetSeedArray(const uint32_t* words, ZES_RANDOM_STATE* state) {
    if (state == nullptr || words == nullptr)
        return;
    std::memcpy(state->words, words, sizeof(uint32_t) * kZesMtN);
    state->words[kZesMtIndex] = kZesMtN;
    state->words[625] = 0;
    state->words[626] = 0x9908B0DFu;
}

uint32_t ZES_GenRandom(ZES_RANDOM_STATE* state) {
    uint32_t* mt = state->words;
    const uint32_t mag01[2] = {0u, 0x9908B0DFu};
    uint32_t index = mt[kZesMtIndex];
    if (index >= static_cast<uint32_t>(kZesMtN)) {
        // A state that was never seeded (or damaged) starts from the default seed.
        if (index != static_cast<uint32_t>(kZesMtN))
            ZES_GenRandom_SetSeed(4357u, state);
        int k = 0;
        uint32_t y;
        for (; k < kZesMtN - kZesMtM; ++k) {
            y = (mt[k] & kZesMtUpper) | (mt[k + 1] & kZesMtLower);
            mt[k] = mt[k + kZesMtM] ^ (y >> 1) ^ mag01[y & 1u];
        }
        for (; k < kZesMtN - 1; ++k) {
            y = (mt[k] & kZesMtUpper) | (mt[k + 1] & kZesMtLower);
            mt[k] = mt[k + (kZesMtM - kZesMtN)] ^ (y >> 1) ^ mag01[y & 1u];
        }
        y = (mt[kZesMtN - 1] & kZesMtUpper) | (mt[0] & kZesMtLower);
        mt[kZesMtN - 1] = mt[kZesMtM - 1] ^ (y >> 1) ^ mag01[y & 1u];
        index = 0;
    }
    uint32_t y = mt[index++];
    mt[kZesMtIndex] = index;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
