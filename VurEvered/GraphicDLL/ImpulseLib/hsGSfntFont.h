#pragma once

#include <string>
#include <vector>

#include "hsGFont.h"

// A TrueType (sfnt) face: table directory and name table access. Every
// count and offset read from the data is checked against its length.
class hsGSfntFont : public hsGFont {
  public:
    int GetName(int kind, UChar* out) override;
    bool MatchName(int kind, const UChar* name, int style) override;
    int GetStyle() override;

    // The table with that tag (big-endian four characters) into `out`;
    // false when absent or out of bounds.
    bool FindTable(uint32_t tag, std::vector<uint8_t>& out);
    long FindTableSize(uint32_t tag);

    const std::u16string& FullName() const { return m_fullName; }
    const std::u16string& FamilyName() const { return m_familyName; }

    static uint32_t Tag(const char t[5]) {
        return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
               (uint32_t(uint8_t(t[2])) << 8) | uint8_t(t[3]);
    }

  protected:
    // Where the face's offset table starts in the data.
    virtual uint32_t DirectoryOffset() const { return 0; }
    // The name-table lookups without the in-memory names.
    int SfntGetName(int kind, UChar* out);
    bool SfntMatchName(int kind, const UChar* name);
    int SfntGetStyle();
    // Reads full name, family name and style into memory (the data must be
    // readable now).
    void CacheNames();
    bool CachedMatch(int kind, const UChar* name, int style, bool& answered) const;

    std::u16string m_fullName;
    std::u16string m_familyName;
    int m_style = 0;

  private:
    struct TableRecord {
        uint32_t tag, offset, length;
    };
    bool LoadDirectory();
    // The first record of the name table for nameId under (platform,
    // encoding, language; -1 any language): its bytes into `out`.
    bool FindNameRecord(const std::vector<uint8_t>& table, int nameId, int platform, int encoding,
                        int language, std::vector<uint8_t>& out) const;
    // Walks the lookup order; `step` receives the platform of the record found.
    bool LookupName(int nameId, bool usEnglishFirst, std::vector<uint8_t>& out, int& platform);

    std::vector<TableRecord> m_dir;
    bool m_dirLoaded = false;
};
