#pragma once

#include <string>

#include "hsGSfntFont.h"

// A face whose whole font data is in memory.
class hsGRAMSfntFont : public hsGSfntFont {
  public:
    // Copies `length` bytes of `data` when `owns` is false; takes the block
    // (allocated with oruMalloc) when true.
    hsGRAMSfntFont(long length, const void* data, bool owns, uint32_t type = kTrueType);
    ~hsGRAMSfntFont() override;

    // The file's whole content wrapped in a new face, or null when the file
    // cannot be opened, sized or read (or is larger than the limit of font
    // files).
    static hsGRAMSfntFont* FileToRAM(const std::u16string& path, uint32_t type = kTrueType);

    bool GetChunk(uint32_t offset, uint32_t length, void* dst) override;
    // A pointer into the data, or null when offset + length lies outside.
    const uint8_t* ChunkPointer(uint32_t offset, uint32_t length) const;
    long GetDataLength() override { return m_data ? long(m_data->size()) : -1; }
    Data GetData() override { return m_data; }
    int GetStyle() override { return SfntGetStyle(); }

  private:
    Data m_data;
};
