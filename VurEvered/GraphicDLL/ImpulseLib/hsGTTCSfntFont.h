/*
 * Declares the font object for one face, picked by index, of a reference-counted collection.
 */
#pragma once

#include "hsGSfntFont.h"

class hsGFontCollection;

// One face of a collection (holds a reference to it).
class hsGTTCSfntFont : public hsGSfntFont {
  public:
    hsGTTCSfntFont(int index, hsGFontCollection* collection);
    ~hsGTTCSfntFont() override;

    int GetName(int kind, UChar* out) override;
    bool MatchName(int kind, const UChar* name, int style) override;
    bool GetChunk(uint32_t offset, uint32_t length, void* dst) override;
    long GetDataLength() override;
    Data GetData() override;
    int GetStyle() override { return m_style; }
    int GetLogicalFontNumber() const override { return m_index; }
    hsGFontCollection* Collection() const { return m_collection; }

  protected:
    uint32_t DirectoryOffset() const override;

  private:
    int m_index;
    // Counted reference, taken in the constructor and released in the destructor, so the
    // collection outlives this face; Collection() lends the pointer without adding a reference.
    hsGFontCollection* m_collection;
};
