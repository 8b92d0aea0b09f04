#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <unicode/umachine.h>

#include "OruObjectImpl.h"

// Base of the font objects of the list: one face each.
class hsGFont : public COruAllocated {
  public:
    using Data = std::shared_ptr<const std::vector<uint8_t>>;
    // The four-character type tag of the product's TrueType objects: 'true'.
    static constexpr uint32_t kTrueType = 0x74727565;

    hsGFont();
    virtual ~hsGFont();
    hsGFont(const hsGFont&) = delete;
    hsGFont& operator=(const hsGFont&) = delete;

    unsigned long GetID() const { return m_id; }
    uint32_t GetType() const { return m_type; }

    // The name of a kind (hsGFontList::NameID) into `out` (kNameUnits
    // units); returns the length, 0 when there is none.
    virtual int GetName(int kind, UChar* out) = 0;
    virtual bool MatchName(int kind, const UChar* name, int style) = 0;
    // Copies `length` bytes at `offset` into `dst` (true), or false when
    // they are not there or cannot be read.
    virtual bool GetChunk(uint32_t offset, uint32_t length, void* dst) = 0;
    // Bytes of the font data, -1 when unknown.
    virtual long GetDataLength() = 0;
    virtual void ReleaseSelf() {}
    virtual int GetLogicalFontNumber() const { return 0; }
    // The whole font file in memory (loaded on first use), or null.
    virtual Data GetData() = 0;
    virtual int GetStyle() = 0;

    void IncUse() { ++m_useCount; }
    void DecUse() {
        if (--m_useCount == 0)
            ReleaseSelf();
    }

  protected:
    uint32_t m_type;
    int m_useCount = 0;

  private:
    unsigned long m_id;
};

// Reads a whole file through the utility library's streams: true with the
// bytes, false when it cannot be opened, sized or read, or is larger than
// `limit` bytes.
bool hsReadWholeFile(const std::u16string& path, long limit, std::vector<uint8_t>& out);
