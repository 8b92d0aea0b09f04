// The metadata service's character classes, noise words, Base64 decoding,
// identifier check, date reading and number test.

#include "MDTextHelpers.h"

#include <ctime>
#include <new>

#include <unicode/uchar.h>

#include "MetadataServer.h"
#include "OruDateConverter.h"

namespace {

bool letterOrDigit(char16_t c) {
    return u_isalpha(c) || u_isdigit(c);
}

struct Range {
    char16_t first, last;
};

// Tested in this order.
constexpr Range kAsianRanges[] = {
    {0x0E00, 0x0E7F}, {0x3040, 0x309F}, {0x30A0, 0x30FF}, {0x2E80, 0x2EFF},
    {0x3200, 0x32FF}, {0x3300, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FAF},
    {0xF900, 0xFAFF}, {0x2F00, 0x2FDF}, {0x3000, 0x303F}, {0x3100, 0x312F},
    {0x3190, 0x319F}, {0x31A0, 0x31BF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF},
};

// Kept in lower case, since IsNoise lowers its word and then looks for an exact match; an entry
// with a capital would never be found.
constexpr const char16_t* kNoiseWords[] = {u"and", u"the",     u"not", u"from",
                                           u"for", u"unknown", u"none"};

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

bool IsAsianLetter(char16_t c) {
    // 0x0E00 is the lowest start in the table, so Latin text leaves at once. The letter test keeps
    // punctuation inside the ranges out: the ideographic full stop 0x3002 is no letter and gives
    // false.
    if (c < 0x0E00 || !letterOrDigit(c))
        return false;
    for (const Range& r : kAsianRanges)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

bool IsWordLetter(char16_t c) {
    return letterOrDigit(c) && !IsAsianLetter(c);
}

bool IsPartOfWord(char16_t prev, char16_t c, char16_t next) {
    if (IsWordLetter(c))
        return true;
    if (c == u'-' || c == u'_')
        return IsWordLetter(prev) && IsWordLetter(next);
    // The neighbours decide: "3.14" stays one word, while the full stop after "end." has no digit
    // beside it and closes the word. MDSplitWords passes 0 for a neighbour beyond the text, which
    // counts as neither letter nor digit.
    if (c == u'.' || c == u',' || c == u':')
        return u_isdigit(prev) && u_isdigit(next);
    return false;
}

bool IsNoise(const char16_t* word) {
    if (!word)
        return false;
    COruUString lowered(word);
    lowered.toLower();
    for (const char16_t* noise : kNoiseWords)
        if (lowered == icu::UnicodeString(noise))
            return true;
    return false;
}

unsigned char DecodeBase64Char(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return static_cast<unsigned char>(c - u'A');
    if (c >= u'a' && c <= u'z')
        return static_cast<unsigned char>(c - u'a' + 26);
    if (c >= u'0' && c <= u'9')
        return static_cast<unsigned char>(c - u'0' + 52);
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    // 64 lies just above the alphabet's codes, so the decoder can skip a foreign character with
    // one test, code > 64.
    if (c == u'=')
        return 64;
    return 128;
}

bool DecodeBinaryFromBase64(const char16_t* text, unsigned char** out, int* outLength) {
    *out = nullptr;
    *outLength = 0;
    size_t n = 0;
    while (text && text[n])
        ++n;
    // Four characters never make more than three bytes, so n bytes hold the
    // result.
    unsigned char* bytes = new (std::nothrow) unsigned char[n];
    if (!bytes)
        return false;
    int length = 0;
    unsigned char group[4];
    int have = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char code = DecodeBase64Char(text[i]);
        if (code > 64)
            continue;
        group[have++] = code;
        if (have < 4)
            continue;
        have = 0;
        if (group[0] == 64 || group[1] == 64)
            continue;
        // Padding counts as zero bits, and each "=" in the last two places takes a byte off the
        // yield. "TWE=" has the codes 19, 22, 4 and 64 and gives the two bytes 77 and 97.
        const unsigned char c2 = group[2] == 64 ? 0 : group[2];
        const unsigned char c3 = group[3] == 64 ? 0 : group[3];
        int yield = 3;
        if (group[3] == 64)
            --yield;
        if (group[2] == 64)
            --yield;
        const unsigned char decoded[3] = {
            static_cast<unsigned char>((group[0] << 2) + ((group[1] & 0x30) >> 4)),
            static_cast<unsigned char>(
                group[2] == 64 ? 0 : ((group[1] & 0x0F) << 4) + ((c2 & 0x3C) >> 2)),
            static_cast<unsigned char>(((c2 & 0x03) << 6) + c3)};
        for (int k = 0; k < yield; ++k)
            bytes[length++] = decoded[k];
    }
    *out = bytes;
    *outLength = length;
    // An empty or null text succeeds too, with length 0 and an array that the caller still has to
    // delete.
    return true;
}

bool isValidUUID(COruUString text) {
    if (text.length() != 38)
        return false;
    const std::string narrow = mdNarrow(text, nullptr);
    // Tested again after narrowing, as the conversion may change the length. The positions in the
    // loop hold only for exactly 38 bytes: 32 digits, 4 dashes and 2 braces.
    if (narrow.size() != 38)
        return false;
    for (size_t i = 0; i < narrow.size(); ++i) {
        const char c = narrow[i];
        bool ok;
        if (i == 0)
            ok = c == '{';
        else if (i == 37)
            ok = c == '}';
        else if (i == 9 || i == 14 || i == 19 || i == 24)
            ok = c == '-';
        else
            ok = isHex(c);
        if (!ok)
            return false;
    }
    return true;
}

long StrTimeToInt(COruUString text) {
    // The converter is given the text in the ts '...' form, so 2024-03-05 goes in as ts
    // '2024-03-05'.
    COruUString stamp(u"ts '");
    stamp.append(text);
    stamp.append(u'\'');
    OruDateConverter date;
    if (!date.parseDate(stamp))
        return -1;
    struct tm when = {};
    when.tm_sec = date.getSeconds();
    when.tm_min = date.getMinutes();
    when.tm_hour = date.getHours();
    when.tm_mday = date.getDay();
    // struct tm counts months from 0 and years from 1900, so March 2024 becomes 2 and 124. mktime
    // reads the fields as local time.
    when.tm_mon = date.getMonth() - 1;
    when.tm_year = date.getYear() - 1900;
    when.tm_isdst = 0;
    return static_cast<long>(mktime(&when));
}

// "-.5" and "5." pass; "1e5", "+3", "1,000" and a lone "-" do not. IndexText turns an accepted
// text into a double.
bool IsNumber(const COruUString& text) {
    COruUString trimmed(text);
    trimmed.trim();
    bool point = false, digit = false;
    for (int i = 0; i < trimmed.length(); ++i) {
        const char16_t c = trimmed.charAt(i);
        if (u_isdigit(c))
            digit = true;
        else if (c == u'.' && !point)
            point = true;
        else if (!(c == u'-' && i == 0))
            return false;
    }
    return digit;
}
