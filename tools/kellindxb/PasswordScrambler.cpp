#include "PasswordScrambler.h"

#include <cstring>
#include <vector>

namespace {

// The program's constants: two alphabets of 17 letters (low and high digit
// of every byte), three moduli, three addends and the default seed.
const char kScrLow[] = "KQWXJZBMNPTVCDFGH";
const char kScrHigh[] = "aeiouyrstlnmhdgkp";
const int kScrModulus[3] = {7, 11, 13};
const int kScrAddend[3] = {3, 5, 9};
const int kScrSeed = 73921;

void scrMultipliers(int seed, int k[3]) {
    if (seed < 0)
        seed = kScrSeed;
    for (int i = 0; i < 3; ++i)
        k[i] = seed % kScrModulus[i] + kScrAddend[i];
}

int scrDigit(const char* alphabet, char c, int previous) {
    const char* at = std::strchr(alphabet, c);
    return c && at ? static_cast<int>(at - alphabet) : previous;
}

} // namespace

void PasswordScrambler::unscramble(const std::string& scrambled, int seed,
                                   std::string& plain) const {
    const std::string text = scrambled.empty() ? m_scrambled : scrambled;
    const std::size_t m = text.size() / 2;
    std::vector<int> v(m);
    int low = 0, high = 0;
    for (std::size_t i = 0; i < m; ++i) {
        low = scrDigit(kScrLow, text[2 * i], low);
        high = scrDigit(kScrHigh, text[2 * i + 1], high);
        v[i] = low + 17 * high;
    }
    int k[3];
    scrMultipliers(seed, k);
    for (std::size_t i = m; i-- > 2;)
        v[i] = v[i] ^ v[i - 2] ^ ((k[2] * v[i - 1]) % 256);
    for (std::size_t i = 0; i + 1 < m; ++i)
        v[i] = v[i] ^ v[i + 1] ^ ((k[1] * v[i + 1]) % 256);
    for (std::size_t i = m; i-- > 1;)
        v[i] = v[i] ^ v[i - 1] ^ ((k[0] * v[i - 1]) % 256);
    std::string out;
    out.reserve(m);
    for (int b : v)
        out += static_cast<char>(b & 0xff);
    plain = out;
}

void PasswordScrambler::scramble(const std::string& plain, std::string& scrambled) {
    const std::size_t n = plain.size();
    std::vector<int> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(plain[i]);
    int k[3];
    scrMultipliers(-1, k);
    for (std::size_t i = 1; i < n; ++i)
        v[i] = (v[i] ^ v[i - 1] ^ ((k[0] * v[i - 1]) % 256)) & 0xff;
    for (std::size_t i = n >= 2 ? n - 1 : 0; i-- > 0;)
        v[i] = (v[i] ^ v[i + 1] ^ ((k[1] * v[i + 1]) % 256)) & 0xff;
    for (std::size_t i = 2; i < n; ++i)
        v[i] = (v[i] ^ v[i - 2] ^ ((k[2] * v[i - 1]) % 256)) & 0xff;
    std::string out;
    out.reserve(2 * n);
    for (int b : v) {
        out += kScrLow[b % 17];
        out += kScrHigh[b / 17];
    }
    m_plain = plain;
    m_scrambled = out;
    scrambled = out;
}
