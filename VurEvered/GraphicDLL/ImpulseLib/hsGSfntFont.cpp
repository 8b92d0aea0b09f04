/*
 * Reads the table directory and the name table of an sfnt font through GetChunk and GetDataLength,
 * so it does not depend on where the bytes are kept. LoadDirectory fills m_dir, FindTable copies
 * one table out of the data, and FindNameRecord picks a record from that copy; the name, match and
 * style queries are built on these three. CacheNames keeps the results of such queries in members,
 * from which CachedMatch answers without reading the data again.
 */
#include "hsGSfntFont.h"

#include <unicode/uchar.h>

#include "hsGBytes.h"
#include "hsGFontList.h"
#include "hsUStr.h"

namespace {

// Indexed by kind, 0 to 3. The values are the sfnt name ids for family, subfamily, full and
// PostScript name, so kind 2 looks up id 4.
const int kNameIds[4] = {1, 2, 4, 6};

// Record bytes to UTF-16 in `out` (kNameUnits), cut to fit.
int decodeName(const std::vector<uint8_t>& rec, int platform, UChar* out) {
    int n = 0;
    // Platform 3 holds big-endian 16-bit units: bytes 00 41 give U+0041, and an odd last byte is
    // dropped. Otherwise each byte is widened unchanged. Both loops stop one unit early to leave
    // room for the terminator.
    if (platform == 3) {
        for (size_t i = 0; i + 1 < rec.size() && n < hsGFontList::kNameUnits - 1; i += 2)
            out[n++] = UChar(hsGBe16(&rec[i]));
    } else {
        for (size_t i = 0; i < rec.size() && n < hsGFontList::kNameUnits - 1; ++i)
            out[n++] = UChar(rec[i]);
    }
    out[n] = 0;
    return n;
}

} // namespace

bool hsGSfntFont::LoadDirectory() {
    if (m_dirLoaded)
        return !m_dir.empty();
    const long length = GetDataLength();
    const uint32_t base = DirectoryOffset();
    uint8_t head[12];
    if (length < 12 || uint64_t(base) + 12 > uint64_t(length) || !GetChunk(base, 12, head))
        return false;
    // From here the outcome is final: if a later check fails, m_dir stays empty and further calls
    // return false at once. A failure before this point is tried again on the next call.
    m_dirLoaded = true;
    const uint32_t n = hsGBe16(head + 4);
    // The header takes 12 bytes and each record 16, so 10 tables need 172 bytes from base.
    if (n == 0 || uint64_t(base) + 12 + uint64_t(n) * 16 > uint64_t(length))
        return false;
    std::vector<uint8_t> recs(size_t(n) * 16);
    if (!GetChunk(base + 12, uint32_t(recs.size()), recs.data()))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = &recs[size_t(i) * 16];
        // Bytes 4 to 7 of the record, the table checksum, are passed over.
        m_dir.push_back({hsGBe32(r), hsGBe32(r + 8), hsGBe32(r + 12)});
    }
    return true;
}

bool hsGSfntFont::FindTable(uint32_t tag, std::vector<uint8_t>& out) {
    out.clear();
    if (!LoadDirectory())
        return false;
    const long length = GetDataLength();
    for (const TableRecord& r : m_dir) {
        if (r.tag != tag)
            continue;
        // The first record with the tag decides; a later duplicate is not tried when this one runs
        // past the data.
        if (uint64_t(r.offset) + r.length > uint64_t(length))
            return false;
        out.resize(r.length);
        return r.length == 0 || GetChunk(r.offset, r.length, out.data());
    }
    return false;
}

// Gives the length as the directory states it, without comparing it with the data. An absent table
// and an empty one both give 0.
long hsGSfntFont::FindTableSize(uint32_t tag) {
    if (!LoadDirectory())
        return 0;
    for (const TableRecord& r : m_dir)
        if (r.tag == tag)
            return long(r.length);
    return 0;
}

bool hsGSfntFont::FindNameRecord(const std::vector<uint8_t>& t, int nameId, int platform,
                                 int encoding, int language, std::vector<uint8_t>& out) const {
    if (t.size() < 6)
        return false;
    const size_t count = hsGBe16(&t[2]);
    const size_t strings = hsGBe16(&t[4]);
    // A 6-byte header and 12 bytes per record: 3 records need 42 bytes. This keeps every r below
    // inside the table.
    if (6 + count * 12 > t.size())
        return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = &t[6 + i * 12];
        if (hsGBe16(r) != platform || hsGBe16(r + 2) != encoding || hsGBe16(r + 6) != nameId)
            continue;
        if (language >= 0 && hsGBe16(r + 4) != language)
            continue;
        // The record's offset counts from the string area: strings 42, offset 10 and length 8
        // select bytes 52 to 59.
        const size_t len = hsGBe16(r + 8), off = strings + hsGBe16(r + 10);
        if (off + len > t.size())
            return false; // the first match is the one asked for; it is broken
        out.assign(t.begin() + long(off), t.begin() + long(off + len));
        return true;
    }
    return false;
}

bool hsGSfntFont::LookupName(int nameId, bool usEnglishFirst, std::vector<uint8_t>& out,
                             int& platform) {
    std::vector<uint8_t> table;
    if (!FindTable(Tag("name"), table))
        return false;
    // Set before the search because decodeName chooses the byte layout by it; it becomes 1 only
    // when the platform 3 lookups have failed.
    platform = 3;
    if (usEnglishFirst && FindNameRecord(table, nameId, 3, 1, 1033, out))
        return true;
    // User language, system language, any: all "any" here.
    for (int pass = 0; pass < 3; ++pass)
        if (FindNameRecord(table, nameId, 3, 1, -1, out))
            return true;
    platform = 1;
    return FindNameRecord(table, nameId, 1, 0, 0, out);
}

int hsGSfntFont::SfntGetName(int kind, UChar* out) {
    if (!out)
        return 0;
    out[0] = 0;
    if (kind < 0 || kind > 3)
        return 0;
    // The argument checks return before this point, so each IncUse is matched by the DecUse at the
    // end, whether or not a name is found.
    IncUse();
    std::vector<uint8_t> rec;
    int platform = 0;
    int n = 0;
    if (LookupName(kNameIds[kind], false, rec, platform))
        n = decodeName(rec, platform, out);
    DecUse();
    return n;
}

bool hsGSfntFont::SfntMatchName(int kind, const UChar* name) {
    if (!name || kind < 0 || kind > 3)
        return false;
    IncUse();
    std::vector<uint8_t> table;
    bool match = false;
    if (FindTable(Tag("name"), table)) {
        const int n = hs_strlen(name);
        const int nameId = kNameIds[kind];
        std::vector<uint8_t> rec;
        // Every step of the lookup compares its own first record: a name
        // that the Microsoft record spells otherwise may still be the
        // Macintosh record's. (User language, system language, any: all
        // "any" here.)
        for (int step = 0; step < 4 && !match; ++step) {
            const bool mac = step == 3;
            if (!FindNameRecord(table, nameId, mac ? 1 : 3, mac ? 0 : 1, mac ? 0 : -1, rec))
                continue;
            if (!mac) {
                // Comparing lengths first refuses mere prefixes and keeps the indexing below
                // inside rec.
                match = rec.size() == size_t(n) * 2;
                for (int i = 0; match && i < n; ++i)
                    match = hsGBe16(&rec[size_t(i) * 2]) == name[i];
            } else {
                match = rec.size() == size_t(n);
                for (int i = 0; match && i < n; ++i)
                    match = rec[size_t(i)] == name[i];
            }
        }
    }
    DecUse();
    return match;
}

int hsGSfntFont::SfntGetStyle() {
    IncUse();
    std::vector<uint8_t> rec;
    int platform = 0;
    int style = 0;
    // US English is preferred because the style is found by searching for English words: "Bold
    // Italic" gives 3, "Bold" 1, "Italic" 2, and a subfamily with neither word 0.
    if (LookupName(2, true, rec, platform)) {
        UChar sub[hsGFontList::kNameUnits];
        const int n = decodeName(rec, platform, sub);
        std::u16string lower;
        for (int i = 0; i < n; ++i)
            lower.push_back(UChar(u_tolower(sub[i])));
        const bool bold = lower.find(u"bold") != std::u16string::npos;
        const bool italic = lower.find(u"italic") != std::u16string::npos;
        style = bold && italic ? 3 : bold ? 1 : italic ? 2 : 0;
    }
    DecUse();
    return style;
}

void hsGSfntFont::CacheNames() {
    UChar buf[hsGFontList::kNameUnits];
    // SfntGetName terminates buf before it looks anything up, so a missing name is stored as an
    // empty string, not as leftover stack data.
    SfntGetName(hsGFontList::kFullName, buf);
    m_fullName = buf;
    SfntGetName(hsGFontList::kFamilyName, buf);
    m_familyName = buf;
    m_style = SfntGetStyle();
}

// Only full and family names are held in memory. For another kind `answered` becomes false, and
// the returned false then means "not known here" rather than "no match".
bool hsGSfntFont::CachedMatch(int kind, const UChar* name, int style, bool& answered) const {
    answered = true;
    if (kind == hsGFontList::kFullName)
        return hs_stricmp(name, m_fullName.c_str()) == 0;
    if (kind == hsGFontList::kFamilyName)
        return hs_stricmp(name, m_familyName.c_str()) == 0 &&
               (style == hsGFontList::kAnyStyle || style == m_style);
    answered = false;
    return false;
}

int hsGSfntFont::GetName(int kind, UChar* out) {
    return SfntGetName(kind, out);
}

// The style plays no part in this comparison; only the name of the given kind is matched.
bool hsGSfntFont::MatchName(int kind, const UChar* name, int style) {
    return SfntMatchName(kind, name);
}

int hsGSfntFont::GetStyle() {
    return SfntGetStyle();
}
