#pragma once

#include "hsGChunkStorageSfntFont.h"

struct OruFile;

// A face read from a file opened by the caller (through the utility
// library's streams); the face owns the file and closes it. Nothing is
// cached: the length is taken from the file each time, so every chunk is
// checked against what is really there.
class hsGFileSfntFont : public hsGChunkStorageSfntFont {
  public:
    explicit hsGFileSfntFont(OruFile* file, uint32_t type = kTrueType);
    ~hsGFileSfntFont() override;

    // The file's length (seek to the end, tell), or -1 with kOSError.
    long GetDataLength() override;
    // Seeks to `offset` and reads exactly `length` bytes into `dst`. False
    // with kBadOffsetLength for a chunk past the end (or a null `dst`), and
    // with kOSError when seeking or reading fails or comes up short.
    bool GetChunk(uint32_t offset, uint32_t length, void* dst) override;
    // The whole file in memory, read on first use (null when it cannot be
    // read or is larger than the limit of font files).
    Data GetData() override;
    int GetStyle() override { return SfntGetStyle(); }

  private:
    OruFile* m_file;
    Data m_data;
};
