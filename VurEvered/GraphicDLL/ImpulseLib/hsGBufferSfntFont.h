#pragma once

#include <string>

#include "hsGChunkStorageSfntFont.h"

struct OruFile;

// The face of one ".ttf" file: names and style kept in memory, the file read
// whole on the first data request.
class hsGBufferSfntFont : public hsGChunkStorageSfntFont {
  public:
    // Font files larger than this are not read.
    static const long kMaxFileSize = 256L << 20;

    explicit hsGBufferSfntFont(const std::u16string& path, uint32_t type = kTrueType);
    ~hsGBufferSfntFont() override;

    // False when the file could not be opened at construction.
    bool IsOpen() const { return m_opened; }
    const std::u16string& Path() const { return m_path; }

    int GetName(int kind, UChar* out) override;
    bool MatchName(int kind, const UChar* name, int style) override;
    bool GetChunk(uint32_t offset, uint32_t length, void* dst) override;
    long GetDataLength() override { return m_dataLength; }
    Data GetData() override;
    int GetStyle() override { return m_style; }

  private:
    bool OpenFile();
    void CloseFile();

    std::u16string m_path;
    long m_dataLength = -1;
    OruFile* m_file = nullptr;
    Data m_data;
    bool m_opened = false;
};
