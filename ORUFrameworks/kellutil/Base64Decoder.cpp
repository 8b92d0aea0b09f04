/*
 * Turns Base64 text back into bytes, gathering six-bit values in m_group and writing three bytes
 * for every four values. Both Put forms fill the same group, so a quantum may be split across
 * calls of either. InputFinished has to follow the last character, since a partial group of two or
 * three values is written only there. The destructor calls it too, so the output stream must
 * outlive the decoder.
 */
#include "Base64Decoder.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "kellutil.h"

namespace {

struct DecodeTable {
    // The sign is spelled out because plain char is unsigned on some platforms, where -1 would
    // read back as 255 and pass for a value.
    signed char value[256];
    constexpr DecodeTable() : value() {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<signed char>(i);
            value['a' + i] = static_cast<signed char>(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<signed char>(52 + i);
        value[static_cast<unsigned char>('+')] = 62;
        value[static_cast<unsigned char>('/')] = 63;
    }
};
constexpr DecodeTable kTable;

// Writes the bytes of a group of `count` values (2-4): 1, 2 or 3 bytes.
inline int decodeGroup(const unsigned char* g, int count, char* out) {
    // "TWFu" has the values 19, 22, 5, 46 and gives 77, 97, 110, which is "Man"; the casts drop
    // the bits shifted above the low eight.
    out[0] = static_cast<char>((g[0] << 2) | (g[1] >> 4));
    if (count <= 2)
        return 1;
    out[1] = static_cast<char>((g[1] << 4) | (g[2] >> 2));
    if (count <= 3)
        return 2;
    out[2] = static_cast<char>((g[2] << 6) | g[3]);
    return 3;
}

} // namespace

Base64Decoder::Base64Decoder(std::ostream& out) : m_out(out) {}

Base64Decoder::~Base64Decoder() {
    InputFinished();
    m_out.flush();
}

int Base64Decoder::ConvToNumber(unsigned char character) {
    return kTable.value[character];
}

void Base64Decoder::DecodeQuantum() {
    // A single value holds only six bits: no whole byte comes of it.
    if (m_nGroup >= 2) {
        char bytes[3];
        m_out.write(bytes, decodeGroup(m_group, m_nGroup, bytes));
    }
    m_nGroup = 0;
}

void Base64Decoder::Put(unsigned char character) {
    const int v = kTable.value[character];
    if (v < 0)
        return;
    m_group[m_nGroup++] = static_cast<unsigned char>(v);
    if (m_nGroup == 4)
        DecodeQuantum();
}

void Base64Decoder::Put(const unsigned char* characters, unsigned int count) {
    if (!characters)
        return;
    char buf[3072];
    unsigned int n = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const int v = kTable.value[characters[i]];
        if (v < 0)
            continue;
        m_group[m_nGroup++] = static_cast<unsigned char>(v);
        if (m_nGroup == 4) {
            n += static_cast<unsigned int>(decodeGroup(m_group, 4, buf + n));
            m_nGroup = 0;
            // n grows in threes: at 3069 one more group still fits, so the buffer is written out
            // at 3072.
            if (n > sizeof(buf) - 3) {
                m_out.write(buf, n);
                n = 0;
            }
        }
    }
    if (n)
        m_out.write(buf, n);
}

bool Base64Decoder::InputFinished() {
    if (m_nGroup == 0)
        return true;
    if (m_nGroup == 1) {
        // A stray character after the last whole group: nothing to decode.
        m_nGroup = 0;
        // The flag outlasts this input, while the emptied group makes a second call, such as the
        // destructor's, return true without another warning.
        m_bMalformed = true;
        printMsg(ORU_LEVEL_WARNING, "kellutil", "msg_UTIL_W_BASE64_TRUNCATED");
        return false;
    }
    for (int i = m_nGroup; i < 4; ++i)
        m_group[i] = 0;
    // "QQ" holds 16 and 16 and gives the single byte 65; the low four bits of the second value are
    // dropped.
    DecodeQuantum();
    return true;
}

bool Base64Decoder::decodeFromString(const char* text) {
    if (text) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        std::size_t len = std::strlen(text);
        // Put counts in unsigned int, so a longer text goes in pieces; a group cut by a piece
        // boundary carries over in m_group.
        while (len > 0) {
            const unsigned int chunk =
                len > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(len);
            Put(p, chunk);
            p += chunk;
            len -= chunk;
        }
    }
    return InputFinished();
}

std::istream& operator>>(std::istream& in, Base64Decoder& decoder) {
    char block[1024];
    while (in) {
        in.read(block, sizeof(block));
        // A short last read sets the fail state but still delivers bytes, so they are used before
        // the loop tests the stream again.
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        decoder.Put(reinterpret_cast<const unsigned char*>(block), static_cast<unsigned int>(got));
    }
    decoder.InputFinished();
    return in;
}
