/*
 * Turns bytes into Base64 text, four characters for every three bytes, and sends it to whichever
 * output the constructor set. Bytes wait in m_group until a quantum is complete, and m_nLineLength
 * carries the line position from call to call, so the text does not depend on how the input is cut
 * into blocks. InputFinished must follow the last byte to write the padded remainder. The
 * destructor calls it as well, so the output has to outlive the encoder.
 */
#include "Base64Encoder.h"

#include <istream>
#include <ostream>

#include "COruString.h"
#include "IOruOutputStream.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A line is broken once it is longer than this (after 72 characters).
constexpr int kMaxLine = 71;

inline void encodeGroup(const unsigned char* g, char* out) {
    // "Man" is 77, 97, 110 and splits into 19, 22, 5, 46, which the alphabet turns into "TWFu".
    out[0] = kAlphabet[g[0] >> 2];
    out[1] = kAlphabet[((g[0] & 0x03) << 4) | (g[1] >> 4)];
    out[2] = kAlphabet[((g[1] & 0x0F) << 2) | (g[2] >> 6)];
    out[3] = kAlphabet[g[2] & 0x3F];
}

} // namespace

Base64Encoder::Base64Encoder(std::ostream* out, int lineBreaks)
    : m_pOut(out), m_pStream(nullptr), m_bLineBreaks(lineBreaks) {}

Base64Encoder::Base64Encoder(IOruOutputStream* out, int lineBreaks)
    : m_pOut(nullptr), m_pStream(out), m_bLineBreaks(lineBreaks) {}

Base64Encoder::~Base64Encoder() {
    InputFinished();
    if (m_pOut)
        m_pOut->flush();
}

void Base64Encoder::writeChars(const char* chars, int count) {
    if (m_pOut) {
        m_pOut->write(chars, count);
    } else if (m_pStream) {
        COruString text(chars, count);
        m_pStream->writeString(text);
    }
}

void Base64Encoder::LineBreak() {
    if (m_bLineBreaks) {
        if (m_pOut)
            m_pOut->write("\r\n", 2);
        else if (m_pStream)
            m_pStream->writeText("\r\n");
    }
    // The count restarts even with breaks off, which keeps it from growing without limit on long
    // input.
    m_nLineLength = 0;
}

void Base64Encoder::EncodeQuantum() {
    char chars[4];
    encodeGroup(m_group, chars);
    // One byte yields two characters and two pads, two bytes yield three and one: "M" becomes
    // "TQ==", "Ma" becomes "TWE=". The caller must have zeroed the missing bytes, as their bits
    // still enter the last real character.
    if (m_nGroup < 2)
        chars[2] = '=';
    if (m_nGroup < 3)
        chars[3] = '=';
    writeChars(chars, 4);
    m_nGroup = 0;
    m_nLineLength += 4;
    if (m_nLineLength > kMaxLine)
        LineBreak();
}

void Base64Encoder::Put(unsigned char byte) {
    m_group[m_nGroup++] = byte;
    if (m_nGroup == 3)
        EncodeQuantum();
}

void Base64Encoder::Put(const unsigned char* bytes, unsigned int count) {
    if (!bytes)
        return;
    // Complete a group left over from earlier input.
    while (count > 0 && m_nGroup != 0) {
        Put(*bytes++);
        --count;
    }
    if (m_pOut) {
        // Whole groups straight into a local buffer: the same text as group by
        // group, with far fewer calls into the stream.
        char buf[4096];
        unsigned int n = 0;
        while (count >= 3) {
            encodeGroup(bytes, buf + n);
            n += 4;
            bytes += 3;
            count -= 3;
            m_nLineLength += 4;
            if (m_nLineLength > kMaxLine) {
                if (m_bLineBreaks) {
                    buf[n++] = '\r';
                    buf[n++] = '\n';
                }
                m_nLineLength = 0;
            }
            // One round adds up to six characters, a group and a line break, so that much room
            // must remain.
            if (n > sizeof(buf) - 6) {
                m_pOut->write(buf, n);
                n = 0;
            }
        }
        if (n)
            m_pOut->write(buf, n);
    }
    // After the block path at most two bytes are left, and they wait in m_group; for an output
    // object this loop handles the whole block.
    while (count > 0) {
        Put(*bytes++);
        --count;
    }
}

void Base64Encoder::InputFinished() {
    if (m_nGroup != 0) {
        for (int i = m_nGroup; i < 3; ++i)
            m_group[i] = 0;
        EncodeQuantum();
    }
    // A last line of exactly 72 characters has already been ended and left the count at 0, so no
    // empty line follows it.
    if (m_nLineLength != 0)
        LineBreak();
}

void Base64Encoder::encodeFromBuf(char* bytes, int count) {
    if (bytes && count > 0)
        Put(reinterpret_cast<const unsigned char*>(bytes), static_cast<unsigned int>(count));
    InputFinished();
}

std::istream& operator>>(std::istream& in, Base64Encoder& encoder) {
    char block[1024];
    while (in) {
        in.read(block, sizeof(block));
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        encoder.Put(reinterpret_cast<const unsigned char*>(block), static_cast<unsigned int>(got));
    }
    encoder.InputFinished();
    return in;
}
