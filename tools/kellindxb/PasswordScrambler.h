#pragma once

#include <string>

// The program's reversible scrambler of passwords written into map
// configurations (the "encrypted" attribute of an engine workspace). It is
// obfuscation, not encryption: anyone with this program, or these constants,
// reads the password back. Keep real credentials in a file readable by the
// owner only, or in the environment (see LayerWorkspace).
class PasswordScrambler {
  public:
    PasswordScrambler() = default;
    PasswordScrambler(const std::string& plain, const std::string& scrambled)
        : m_plain(plain), m_scrambled(scrambled) {}

    // The plain text of `scrambled` (empty: the stored scrambled text) with
    // `seed` (negative: the default seed). A trailing odd byte is ignored.
    void unscramble(const std::string& scrambled, int seed, std::string& plain) const;
    // The scrambled text of `plain` with the default seed; it is also kept
    // as the stored scrambled text.
    void scramble(const std::string& plain, std::string& scrambled);

  private:
    std::string m_plain;
    std::string m_scrambled;
};
