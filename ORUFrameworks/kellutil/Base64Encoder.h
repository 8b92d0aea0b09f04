#pragma once

#include <iosfwd>

class IOruOutputStream;

// Streaming Base64 encoder (RFC 4648 alphabet, "=" padding). Bytes are fed one
// at a time or in blocks; the text goes to a standard output stream or to an
// output object. With line breaks on, "\r\n" follows every 72 characters and
// the last, shorter line.
class Base64Encoder {
  public:
    Base64Encoder(std::ostream* out, int lineBreaks);
    // The encoder neither adds nor releases a reference to `out`.
    Base64Encoder(IOruOutputStream* out, int lineBreaks);
    // Finishes the input and flushes a standard output stream.
    ~Base64Encoder();
    Base64Encoder(const Base64Encoder&) = delete;
    Base64Encoder& operator=(const Base64Encoder&) = delete;

    void Put(unsigned char byte);
    void Put(const unsigned char* bytes, unsigned int count);
    // Encodes the last partial group with its padding and ends the last line.
    // Calling it again adds nothing.
    void InputFinished();
    // Put of the block, then InputFinished.
    void encodeFromBuf(char* bytes, int count);

    // Encodes the group (called when it holds 3 bytes, or at the end of input
    // with the missing bytes set to 0).
    void EncodeQuantum();
    void LineBreak();

  private:
    void writeChars(const char* chars, int count);

    std::ostream* m_pOut;
    IOruOutputStream* m_pStream;
    int m_nGroup = 0;
    int m_nLineLength = 0;
    int m_bLineBreaks;
    unsigned char m_group[3] = {0, 0, 0};
};

// Feeds the whole input stream, then finishes the input.
std::istream& operator>>(std::istream& in, Base64Encoder& encoder);
