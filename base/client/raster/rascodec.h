// The tile codec: turns the pixels of one raster tile into the coded bytes
// that travel on the channel and are stored, and back. The compression
// code in bits 10-15 of the band's pixel-type word chooses the coding;
// coded tiles of codes 0, 1 and 4 hold 2-, 4- and 8-byte samples
// big-endian. An uncoded tile is its P pixel bytes (host order), optionally
// followed by its validity mask (one bit a pixel, most significant first).
//
// Thread rules: a codec is used by one thread at a time; it makes its coder
// states on first use and keeps them. Output and work buffers belong to the
// caller (sized with safeZipBufSize from the tile's whole length); the
// codec allocates nothing per tile.
//
// Failures are thrown as int engine codes: a coder state that cannot be
// made throws its init status; a coding step that fails is logged and
// throws -436.
#pragma once

#include "zeltypes.h"

struct ZE_ERRLOG;
struct ZES_ZIPCTX;
struct ZES_JPEGSTATE;
struct ZES_JP2STATE;

enum {
    ZE_RASTER_CODEC_ERROR = -436, // general raster compression/decompression error
};

// The parts of the pixel-type word that the codec reads.
namespace raspix {
inline int interleave(ULONG w) {
    return static_cast<int>((w >> 8) & 3u);
}
inline int compression(ULONG w) {
    return static_cast<int>((w >> 10) & 0x3Fu);
}
inline int pixelType(ULONG w) {
    return static_cast<int>(w >> 16);
}
inline int bitsPerPixel(ULONG w) {
    return static_cast<int>(w >> 19);
}
inline int bytesPerSample(ULONG w) {
    return static_cast<int>(w >> 22);
}
inline ULONG word(int pixel_type, int compression, int interleave) {
    return (static_cast<ULONG>(pixel_type) << 16) | (static_cast<ULONG>(compression & 0x3F) << 10) |
           (static_cast<ULONG>(interleave & 3) << 8);
}
} // namespace raspix

class RasterCodec {
  public:
    explicit RasterCodec(ZE_ERRLOG* log);
    ~RasterCodec();
    RasterCodec(const RasterCodec&) = delete;
    RasterCodec& operator=(const RasterCodec&) = delete;

    // length in: the input length (P or T); out: the coded length. samples:
    // the number of samples to byte-reverse (the pixel count N).
    void encode(unsigned char* out, const unsigned char* in, long& length, long samples,
                long pixel_bytes, ULONG type, long width, long height, long quality,
                unsigned char* work, long work_size);
    // length in: the coded length; out: the decoded length (P, or T with a
    // mask). total and pixel_bytes given as 0 are computed from samples and
    // the pixel type. out holds total bytes.
    void decode(unsigned char* out, const unsigned char* in, long& length, long samples, long total,
                long pixel_bytes, ULONG type, unsigned char* work, long work_size);

    static int safeZipBufSize(int n);
    static void swap_2byte(unsigned char* out, const unsigned char* in, long count);
    static void swap_4byte(unsigned char* out, const unsigned char* in, long count);
    static void swap_8byte(unsigned char* out, const unsigned char* in, long count);

    [[noreturn]] void throwExtendedError(const char* step, int status);

    static const unsigned char RegularMarker[2];
    static const unsigned char JPEGMarker[2];

  private:
    void encodeNone(unsigned char* out, const unsigned char* in, long length, long samples,
                    ULONG type);
    void encodeLZ77(unsigned char* out, const unsigned char* in, long& length, long samples,
                    ULONG type, unsigned char* work, long work_size);
    void encodeBitmap(unsigned char* out, const unsigned char* in, long& length, long pixel_bytes,
                      unsigned char* work, long image_length, long work_size,
                      const unsigned char* marker);
    // A JPEG stream with all its tables (code 6, with its JFIF header; code
    // 5 without: a bare baseline stream).
    void encodeJPGF(unsigned char* out, const unsigned char* in, long& length, long samples,
                    long pixel_bytes, long width, long height, long quality, long capacity,
                    bool jfif);
    void encodeJPEG(unsigned char* out, const unsigned char* in, long& length, long samples,
                    long pixel_bytes, long width, long height, long quality, unsigned char* work,
                    long work_size, bool omit_huffman);
    void encodeJP2(unsigned char* out, const unsigned char* in, long& length, long pixel_bytes,
                   ULONG type, long width, long height, long quality, unsigned char* work,
                   long work_size);
    void decodeLZ77(unsigned char* out, const unsigned char* in, long& length, long samples,
                    long total, ULONG type, unsigned char* work, long work_size);
    // The image of a framed tile: its start and length; the mask is
    // inflated into out at pixel_bytes.
    void decodeBitmap(unsigned char* out, const unsigned char* in, long& length, long total,
                      long pixel_bytes, const unsigned char** image, long* image_length);
    void decodeJPGF(unsigned char* out, const unsigned char* in, long length, long pixel_bytes);
    void decodeJPEG(unsigned char* out, const unsigned char* in, long& length, long total,
                    long pixel_bytes);
    void decodeJP2(unsigned char* out, const unsigned char* in, long& length, long total,
                   long pixel_bytes);

    void needDeflate();
    void needInflate();
    void needJpegCompress();
    void needJpegDecompress();
    void needJp2Compress();
    void needJp2Decompress();
    void deflateInto(unsigned char* out, long* out_len, const unsigned char* in, long in_len);
    void inflateInto(unsigned char* out, long* out_len, const unsigned char* in, long in_len);

    ZES_ZIPCTX* m_inflate = nullptr;
    ZES_ZIPCTX* m_deflate = nullptr;
    ZES_JPEGSTATE* m_jpegCompress = nullptr;
    ZES_JPEGSTATE* m_jpegDecompress = nullptr;
    ZES_JP2STATE* m_jp2Compress = nullptr;
    ZES_JP2STATE* m_jp2Decompress = nullptr;
    bool m_hostOrder = false;
    ZE_ERRLOG* m_errlog;
};

// One pixel of an uncoded tile (host order) as a double. Integer writes
// round half away from zero and saturate at the type's limits.
void ZES_pixel_read_1bit(const void* buffer, long index, double* value);
void ZES_pixel_read_4bit(const void* buffer, long index, double* value);
void ZES_pixel_read_uchar(const void* buffer, long index, double* value);
void ZES_pixel_read_char(const void* buffer, long index, double* value);
void ZES_pixel_read_ushort(const void* buffer, long index, double* value);
void ZES_pixel_read_short(const void* buffer, long index, double* value);
void ZES_pixel_read_ulong(const void* buffer, long index, double* value);
void ZES_pixel_read_long(const void* buffer, long index, double* value);
void ZES_pixel_read_float(const void* buffer, long index, double* value);
void ZES_pixel_read_double(const void* buffer, long index, double* value);
void ZES_pixel_write_1bit(void* buffer, long index, double value);
void ZES_pixel_write_4bit(void* buffer, long index, double value);
void ZES_pixel_write_uchar(void* buffer, long index, double value);
void ZES_pixel_write_char(void* buffer, long index, double value);
void ZES_pixel_write_ushort(void* buffer, long index, double value);
void ZES_pixel_write_short(void* buffer, long index, double value);
void ZES_pixel_write_ulong(void* buffer, long index, double value);
void ZES_pixel_write_long(void* buffer, long index, double value);
void ZES_pixel_write_float(void* buffer, long index, double value);
void ZES_pixel_write_double(void* buffer, long index, double value);
