#pragma once

#include <string>
#include <vector>

#include "CRefCnt.h"
#include "hsGFont.h"

struct OruFile;

// A ".ttc" file shared by its faces (reference counted, starts at 1).
class hsGFontCollection : public CRefCnt {
  public:
    static const long kMaxFileSize = 256L << 20;

    explicit hsGFontCollection(const std::u16string& path);
    ~hsGFontCollection() override;
    hsGFontCollection(const hsGFontCollection&) = delete;
    hsGFontCollection& operator=(const hsGFontCollection&) = delete;

    // Fonts of the collection: 0 when the file lacks the "ttcf" tag or its
    // directory does not fit the file.
    int Count() const { return int(m_offsets.size()); }
    uint32_t Offset(int index) const { return m_offsets[size_t(index)]; }
    long Length() const { return m_length; }
    const std::u16string& Path() const { return m_path; }

    bool Open();
    void Close();
    bool GetChunk(uint32_t offset, uint32_t length, void* dst);
    hsGFont::Data GetData();

  private:
    std::u16string m_path;
    std::vector<uint32_t> m_offsets;
    long m_length = -1;
    OruFile* m_file = nullptr;
    hsGFont::Data m_data;
};
