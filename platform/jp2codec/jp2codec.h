// JPEG 2000 coding of one raster tile from memory to memory: a single
// component of 8 or 16 bits (signed or not), 12 quality layers, reversible
// (lossless) exactly when the quality is 0. Plain ISO/IEC 15444-1
// codestreams, no file format box.
//
// Thread rules: an encoder or decoder is used by one thread at a time;
// separate objects may code on separate threads.
#pragma once

#include <cstddef>
#include <cstdint>

// A caller's buffer that the coder writes into; a write that does not fit
// is refused whole.
struct kdu_memory_target {
    unsigned char* buffer = nullptr;
    size_t capacity = 0;
    size_t written = 0;  // the end of what was written
    size_t position = 0; // where the next write goes (the coder seeks back)
    void reset(unsigned char* b, size_t c) {
        buffer = b;
        capacity = c;
        written = 0;
        position = 0;
    }
};

// A caller's codestream read sequentially.
struct kdu_memory_source {
    const unsigned char* buffer = nullptr;
    size_t length = 0;
    size_t position = 0;
    void reset(const unsigned char* b, size_t n) {
        buffer = b;
        length = n;
        position = 0;
    }
};

class JP2Codec {
  public:
    virtual ~JP2Codec();

  protected:
    int m_width = 0;
    int m_height = 0;
    int m_pixelType = 0;
};

class JP2Encoder : public JP2Codec {
  public:
    enum { kLayers = 12 };

    // pixel_type 64, 65, 128 or 129. quality: 0 to 65535 (0 lossless), or
    // with is_bit_rate the bit rate times 1000. True on success.
    bool compress(kdu_memory_target& target, const unsigned char* pixels, int width, int height,
                  int pixel_type, int quality, bool is_bit_rate);

    // The layer slope thresholds for a quality of 1 to 65535 and 8- or
    // 16-bit samples.
    static void slopeThresholds(int quality, int bits, uint16_t out[kLayers]);
    int64_t getLayerSize(int i) const { return i >= 0 && i < kLayers ? m_layerSizes[i] : 0; }
    uint16_t getLayerThreshold(int i) const { return i >= 0 && i < kLayers ? m_thresholds[i] : 0; }
    double getLayerBitRate(int i) const;

  private:
    int m_quality = -1;
    int64_t m_layerSizes[kLayers] = {};
    uint16_t m_thresholds[kLayers] = {};
};

class JP2Decoder : public JP2Codec {
  public:
    // Writes width x height samples (1 or 2 bytes each, host order) into
    // out; fails when they do not fit capacity. The decoded sizes and pixel
    // type are kept.
    bool decompress(kdu_memory_source& source, unsigned char* out, size_t capacity, size_t* length);
    int pixelType() const { return m_pixelType; }
};
