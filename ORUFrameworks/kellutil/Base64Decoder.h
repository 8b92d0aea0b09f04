#pragma once

#include <iosfwd>

// Streaming Base64 decoder (RFC 4648 alphabet). Characters outside the
// alphabet (white space, line breaks, "=") are skipped. Input whose last group
// holds a single character is malformed: that character carries no whole byte,
// so nothing is written for it and the input is reported as malformed.
class Base64Decoder {
  public:
    explicit Base64Decoder(std::ostream& out);
    // Finishes the input and flushes the output.
    ~Base64Decoder();
    Base64Decoder(const Base64Decoder&) = delete;
    Base64Decoder& operator=(const Base64Decoder&) = delete;

    void Put(unsigned char character);
    void Put(const unsigned char* characters, unsigned int count);
    // Decodes a last partial group. False when the input ended with a single
    // stray character (dropped); true otherwise.
    bool InputFinished();
    // Put of the zero-terminated text, then InputFinished; false for malformed input.
    bool decodeFromString(const char* text);

    // True once malformed input has been seen.
    bool isMalformed() const { return m_bMalformed; }

    // 0-63 for a character of the alphabet, -1 for every other character.
    static int ConvToNumber(unsigned char character);
    // Writes the bytes of the current group and empties it.
    void DecodeQuantum();

  private:
    int m_nGroup = 0;
    unsigned char m_group[4] = {0, 0, 0, 0};
    std::ostream& m_out;
    bool m_bMalformed = false;
};

// Feeds the whole input stream, then finishes the input.
std::istream& operator>>(std::istream& in, Base64Decoder& decoder);
