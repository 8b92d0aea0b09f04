// The tile codec.
#include "rascodec.h"

#include <cstring>

#include "rasjp2.h"
#include "rasjpeg.h"
#include "raszip.h"
#include "zel_errors.h"
#include "zelerrlog.h"

// Encodes and decodes one raster tile, choosing the coding by the compression code in the
// pixel-type word: byte-reversed samples, a deflated stream, or a JPEG or JP2 image. Codes 2, 3
// and 7 put the image in a frame that encodeBitmap builds and decodeBitmap takes apart, with the
// validity mask deflated behind the image. Codes 5 and 6 store a bare JPEG stream without the
// mask. The coder states are shared between calls, and the need methods must run before a state is
// used. The length argument of encode and decode enters as the input size and leaves as the result
// size. Failures leave as exceptions, so out may then be partly written.
const unsigned char RasterCodec::RegularMarker[2] = {0x00, 0xFF};
// In both pairs element 0 opens a frame without a mask and element 1 a frame with one;
// encodeBitmap picks by that index.
const unsigned char RasterCodec::JPEGMarker[2] = {0x01, 0xFE};

namespace {

// These are the same four bytes as the two marker arrays, spelled as constants so that
// decodeBitmap can switch on them. Change both places together, or tiles written here can no
// longer be read back.
enum : unsigned char {
    M_DATA_FULL = 0x00,
    M_JPEG_FULL = 0x01,
    M_JPEG_PARTIAL = 0xFE,
    M_DATA_PARTIAL = 0xFF,
};

// Writes the low 32 bits with the lowest byte first on any host, unlike the samples, which are
// stored big-endian. For example 1045 (0x415) becomes 15 04 00 00.
void putLE32(unsigned char* p, unsigned long v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Each byte is widened to unsigned long before its shift; a plain p[3] << 24 would be computed as
// int and could run into the sign bit.
unsigned long getLE32(const unsigned char* p) {
    return static_cast<unsigned long>(p[0]) | (static_cast<unsigned long>(p[1]) << 8) |
           (static_cast<unsigned long>(p[2]) << 16) | (static_cast<unsigned long>(p[3]) << 24);
}

} // namespace

RasterCodec::RasterCodec(ZE_ERRLOG* log) : m_errlog(log) {}

// The states are made on demand, so a codec that only decoded deflated tiles has just one to end
// here. The error log belongs to the caller and is left alone.
RasterCodec::~RasterCodec() {
    if (m_inflate != nullptr)
        ZES_inflate_end(m_inflate);
    if (m_deflate != nullptr)
        ZES_deflate_end(m_deflate);
    if (m_jpegCompress != nullptr)
        ZES_jpeg_compress_end(m_jpegCompress);
    if (m_jpegDecompress != nullptr)
        ZES_jpeg_decompress_end(m_jpegDecompress);
    if (m_jp2Compress != nullptr)
        ZES_jp2_compress_end(m_jp2Compress);
    if (m_jp2Decompress != nullptr)
        ZES_jp2_decompress_end(m_jp2Decompress);
}

// Grows the size by a thousandth plus a fixed margin, so even an empty tile gets a usable buffer:
// 0 gives 12 + 20 = 32, and 1000 gives 1013 + 20 = 1033. The cast drops the fraction before 20 is
// added.
int RasterCodec::safeZipBufSize(int n) {
    return static_cast<int>(static_cast<double>(n) * 1.001 + 12.5) + 20;
}

// count is in samples, not bytes. in[0] is saved before out[0] is written, so out and in may be
// the same buffer; buffers that overlap at an offset are not handled.
void RasterCodec::swap_2byte(unsigned char* out, const unsigned char* in, long count) {
    for (long i = 0; i < count; ++i, in += 2, out += 2) {
        const unsigned char a = in[0];
        out[0] = in[1];
        out[1] = a;
    }
}

// Goes through a local copy, which allows in-place use and also buffers that are not aligned for a
// 4-byte load. Swapping twice restores the input, so the same routine serves both directions.
void RasterCodec::swap_4byte(unsigned char* out, const unsigned char* in, long count) {
    for (long i = 0; i < count; ++i, in += 4, out += 4) {
        uint32_t v;
        std::memcpy(&v, in, 4);
        v = __builtin_bswap32(v);
        std::memcpy(out, &v, 4);
    }
}

void RasterCodec::swap_8byte(unsigned char* out, const unsigned char* in, long count) {
    for (long i = 0; i < count; ++i, in += 8, out += 8) {
        uint64_t v;
        std::memcpy(&v, in, 8);
        v = __builtin_bswap64(v);
        std::memcpy(out, &v, 8);
    }
}

// A status of 0 means there is no lower-level code to report, so only the step is logged. The
// thrown value does not carry the status; that is found in the log alone.
void RasterCodec::throwExtendedError(const char* step, int status) {
    if (status != 0)
        ZES_print_zelerr(m_errlog, 0, "RasterCodec Error: %s (%d)\n", step, status);
    else
        ZES_print_zelerr(m_errlog, 0, "RasterCodec Error: %s\n", step);
    // The cast matters: a thrown enum value would not be caught by a catch (int) handler.
    throw static_cast<int>(ZE_RASTER_CODEC_ERROR);
}

// ---- Coder states ---------------------------------------------------------

void RasterCodec::needDeflate() {
    // The state is kept for later tiles. An init failure is thrown as its own status and does not
    // pass through throwExtendedError, so callers can see codes other than -436 from this codec.
    if (m_deflate == nullptr) {
        const int rc = ZES_deflate_init(&m_deflate);
        if (rc != 0)
            throw rc;
    }
}

void RasterCodec::needInflate() {
    if (m_inflate == nullptr) {
        const int rc = ZES_inflate_init(&m_inflate);
        if (rc != 0)
            throw rc;
    }
}

void RasterCodec::needJpegCompress() {
    if (m_jpegCompress == nullptr) {
        const int rc = ZES_jpeg_compress_init(&m_jpegCompress);
        if (rc != 0)
            throw rc;
    }
}

void RasterCodec::needJpegDecompress() {
    if (m_jpegDecompress == nullptr) {
        const int rc = ZES_jpeg_decompress_init(&m_jpegDecompress);
        if (rc != 0)
            throw rc;
    }
}

void RasterCodec::needJp2Compress() {
    if (m_jp2Compress == nullptr) {
        const int rc = ZES_jp2_compress_init(&m_jp2Compress);
        if (rc != 0)
            throw rc;
    }
}

// Like the other need methods, this does nothing once the state exists, so calling it again for
// each tile costs only a null test.
void RasterCodec::needJp2Decompress() {
    if (m_jp2Decompress == nullptr) {
        const int rc = ZES_jp2_decompress_init(&m_jp2Decompress);
        if (rc != 0)
            throw rc;
    }
}

// A stream whose call failed is left in the middle; it is ended here and
// made anew for the next tile, so that one bad tile does not spoil the
// codec.
void RasterCodec::deflateInto(unsigned char* out, long* out_len, const unsigned char* in,
                              long in_len) {
    needDeflate();
    const int rc = ZES_deflate(m_deflate, out, out_len, in, in_len);
    if (rc != 0) {
        ZES_deflate_end(m_deflate);
        // The pointer must be cleared before throwExtendedError, which never returns; otherwise
        // the destructor would end the same state a second time and the next needDeflate would
        // take it for a live one.
        m_deflate = nullptr;
        throwExtendedError("ZES_deflate", rc);
    }
}

void RasterCodec::inflateInto(unsigned char* out, long* out_len, const unsigned char* in,
                              long in_len) {
    needInflate();
    // out_len enters as the room in out and returns as the number of bytes produced, which callers
    // compare with the size they expect.
    const int rc = ZES_inflate(m_inflate, out, out_len, in, in_len);
    if (rc != 0) {
        ZES_inflate_end(m_inflate);
        m_inflate = nullptr;
        throwExtendedError("ZES_inflate", rc);
    }
}

// ---- Encoding -------------------------------------------------------------

void RasterCodec::encodeNone(unsigned char* out, const unsigned char* in, long length, long samples,
                             ULONG type) {
    // Types narrower than a byte give 0 here, because the word is shifted down to whole bytes:
    // 1-bit and 4-bit pixels both yield 0.
    const long s = raspix::bytesPerSample(type);
    if (length <= 0)
        return;
    // Samples of one byte or less have no byte order to change and are copied as they are. Leaving
    // here for s == 0 also keeps the division below from dividing by zero.
    if (m_hostOrder || s <= 1 || (s != 2 && s != 4 && s != 8)) {
        if (out != in)
            std::memmove(out, in, static_cast<size_t>(length));
        return;
    }
    // Only whole samples that are really present are reversed, even if the caller's count is
    // larger. With 100 samples of 4 bytes and a length of 413, n is 100 and 400 bytes are swapped.
    long n = samples < length / s ? samples : length / s;
    if (n < 0)
        n = 0;
    if (s == 2)
        swap_2byte(out, in, n);
    else if (s == 4)
        swap_4byte(out, in, n);
    else
        swap_8byte(out, in, n);
    // What follows the samples is the mask, a string of bits with no byte order, so it is moved
    // unswapped: the last 13 bytes in the case of 413. For in-place use it already lies where it
    // belongs.
    const long done = n * s;
    if (length > done && out != in)
        std::memmove(out + done, in + done, static_cast<size_t>(length - done));
}

void RasterCodec::encodeLZ77(unsigned char* out, const unsigned char* in, long& length,
                             long samples, ULONG type, unsigned char* work, long work_size) {
    // Making the state first lets an init failure surface before out is touched.
    needDeflate();
    // out serves as scratch for the big-endian samples, since in is const. The deflated bytes then
    // go to work and are copied back, so work must not overlap out.
    encodeNone(out, in, length, samples, type);
    long n = work_size;
    deflateInto(work, &n, out, length);
    std::memmove(out, work, static_cast<size_t>(n));
    length = n;
}

void RasterCodec::encodeBitmap(unsigned char* out, const unsigned char* in, long& length,
                               long pixel_bytes, unsigned char* work, long image_length,
                               long work_size, const unsigned char* marker) {
    if (marker == nullptr)
        marker = RegularMarker;
    // Input longer than the pixels carries a mask. The compressed image already fills the first
    // image_length bytes of work, so the mask is deflated straight behind it into the remaining
    // room, and both parts can then be moved as one block.
    if (length > pixel_bytes) {
        long mask = work_size - image_length;
        deflateInto(work + image_length, &mask, in + pixel_bytes, length - pixel_bytes);
        // The frame is marker, 4-byte image length, image, deflated mask. An image of 1000 bytes
        // and a mask deflated to 40 give a length of 1045; the mask's own length is not stored but
        // follows from the total.
        out[0] = marker[1];
        putLE32(out + 1, static_cast<unsigned long>(image_length));
        std::memmove(out + 5, work, static_cast<size_t>(image_length + mask));
        length = image_length + mask + 5;
    } else {
        // Without a mask no length field is needed, as the image runs to the end: 1000 image bytes
        // become 1001.
        out[0] = marker[0];
        std::memmove(out + 1, work, static_cast<size_t>(image_length));
        length = image_length + 1;
    }
}

namespace {

// Three 8-bit samples a pixel when the pixel bytes outnumber the pixels.
int jpegComponents(long samples, long pixel_bytes) {
    return pixel_bytes > samples ? 3 : 1;
}

} // namespace

void RasterCodec::encodeJPEG(unsigned char* out, const unsigned char* in, long& length,
                             long samples, long pixel_bytes, long width, long height, long quality,
                             unsigned char* work, long work_size, bool omit_huffman) {
    needDeflate();
    needJpegCompress();
    const int components = jpegComponents(samples, pixel_bytes);
    // Also turns away samples wider than a byte. For 100 pixels of 2 bytes, jpegComponents picks 3
    // because 200 exceeds 100, and 300 != 200 throws. The length test keeps the compressor from
    // reading past the input.
    if (width * height * components != pixel_bytes || length < pixel_bytes)
        throwExtendedError("ZES_jpeg_compress", ZE_INVALID_PARAM_VALUE);
    long n = work_size;
    const int rc = ZES_jpeg_compress(m_jpegCompress, work, &n, in, components,
                                     static_cast<int>(width), static_cast<int>(height),
                                     static_cast<int>(quality), omit_huffman ? 1 : 0);
    if (rc != 0)
        throwExtendedError("ZES_jpeg_compress", rc);
    // n is now the size of the image in work, and encodeBitmap uses the rest of work_size for the
    // mask.
    encodeBitmap(out, in, length, pixel_bytes, work, n, work_size, JPEGMarker);
}

void RasterCodec::encodeJPGF(unsigned char* out, const unsigned char* in, long& length,
                             long samples, long pixel_bytes, long width, long height, long quality,
                             long capacity, bool jfif) {
    needJpegCompress();
    const int components = jpegComponents(samples, pixel_bytes);
    if (width * height * components != pixel_bytes || length < pixel_bytes)
        throwExtendedError("ZES_jpeg_compress", ZE_INVALID_PARAM_VALUE);
    long n = capacity;
    // Compresses directly into out, with no frame and no work buffer, so out must have room for
    // capacity bytes and must not overlap in. A mask behind the pixels is not read.
    const int rc = ZES_jpeg_compress(m_jpegCompress, out, &n, in, components,
                                     static_cast<int>(width), static_cast<int>(height),
                                     static_cast<int>(quality), jfif ? 0 : ZES_JPEG_NO_JFIF);
    if (rc != 0)
        throwExtendedError("ZES_jpeg_compress", rc);
    length = n;
}

void RasterCodec::encodeJP2(unsigned char* out, const unsigned char* in, long& length,
                            long pixel_bytes, ULONG type, long width, long height, long quality,
                            unsigned char* work, long work_size) {
    needDeflate();
    needJp2Compress();
    long n = work_size;
    // The compressor gets the pixel type instead of a component count, so unlike the JPEG paths
    // there is no size check here; width, height and type must agree with pixel_bytes.
    const int rc = ZES_jp2_compress(m_jp2Compress, work, &n, in, static_cast<int>(width),
                                    static_cast<int>(height), raspix::pixelType(type),
                                    static_cast<int>(quality));
    if (rc != 0)
        throwExtendedError("ZES_jp2_compress", rc);
    encodeBitmap(out, in, length, pixel_bytes, work, n, work_size, RegularMarker);
}

void RasterCodec::encode(unsigned char* out, const unsigned char* in, long& length, long samples,
                         long pixel_bytes, ULONG type, long width, long height, long quality,
                         unsigned char* work, long work_size) {
    switch (raspix::compression(type)) {
    case 0:
        encodeNone(out, in, length, samples, type);
        break;
    case 1:
        encodeLZ77(out, in, length, samples, type, work, work_size);
        break;
    case 4:
        // Code 4 drops the mask by cutting the input down to its pixels; otherwise it is coded
        // like code 1.
        if (length > pixel_bytes)
            length = pixel_bytes;
        encodeLZ77(out, in, length, samples, type, work, work_size);
        break;
    case 2:
        // Codes 2 and 7 differ only in the omit_huffman flag handed to the compressor; decode
        // treats the two separately.
        encodeJPEG(out, in, length, samples, pixel_bytes, width, height, quality, work, work_size,
                   true);
        break;
    case 7:
        encodeJPEG(out, in, length, samples, pixel_bytes, width, height, quality, work, work_size,
                   false);
        break;
    case 3:
        encodeJP2(out, in, length, pixel_bytes, type, width, height, quality, work, work_size);
        break;
    case 5:
    case 6:
        // work_size is passed as the capacity of out, so for these codes out must be at least as
        // large as the work buffer.
        encodeJPGF(out, in, length, samples, pixel_bytes, width, height, quality, work_size,
                   raspix::compression(type) == 6);
        break;
    default:
        break;
    }
}

// ---- Decoding -------------------------------------------------------------

void RasterCodec::decodeLZ77(unsigned char* out, const unsigned char* in, long& length,
                             long samples, long total, ULONG type, unsigned char* work,
                             long work_size) {
    long n = work_size;
    inflateInto(work, &n, in, length);
    // A stream that inflates to more than the tile holds is damaged.
    if (n > total)
        throwExtendedError("ZES_inflate", -1);
    // Byte reversal is its own inverse, so the encoder's routine also brings the samples back to
    // host order. The swap is bounded by samples and leaves the mask bytes as they are.
    encodeNone(out, work, n, samples, type);
    length = n;
}

void RasterCodec::decodeBitmap(unsigned char* out, const unsigned char* in, long& length,
                               long total, long pixel_bytes, const unsigned char** image,
                               long* image_length) {
    if (length < 1)
        throwExtendedError("Invalid raster tile data.", 0);
    // Both marker families are accepted whichever image decoder is calling; the marker tells only
    // whether a mask is present.
    switch (in[0]) {
    case M_DATA_FULL:
    case M_JPEG_FULL:
        *image = in + 1;
        *image_length = length - 1;
        // With no mask stored, the part of out behind pixel_bytes is not written, and the returned
        // length tells the caller that no mask came.
        length = pixel_bytes;
        return;
    case M_DATA_PARTIAL:
    case M_JPEG_PARTIAL: {
        if (length < 5)
            throwExtendedError("Invalid raster tile data.", 0);
        const unsigned long l = getLE32(in + 1);
        // The stored length is compared while still unsigned and before the pointer is advanced,
        // so a huge value cannot pass as a negative one. length is at least 5 here, so the
        // subtraction does not wrap.
        if (l > static_cast<unsigned long>(length - 5))
            throwExtendedError("Invalid raster tile data.", 0);
        // The mask must inflate to exactly the bytes between pixels and total. It is written into
        // out before the image is decoded, and the image pointer still aims into in, so in and out
        // must not overlap.
        long mask = total - pixel_bytes;
        inflateInto(out + pixel_bytes, &mask, in + 5 + l, length - 5 - static_cast<long>(l));
        if (mask != total - pixel_bytes)
            throwExtendedError("ZES_inflate", -1);
        *image = in + 5;
        *image_length = static_cast<long>(l);
        length = total;
        return;
    }
    default:
        throwExtendedError("Invalid raster tile data.", 0);
    }
}

void RasterCodec::decodeJPEG(unsigned char* out, const unsigned char* in, long& length, long total,
                             long pixel_bytes) {
    // Needed even though the inflater is used only for tiles with a mask, since the frame has not
    // been read yet.
    needInflate();
    needJpegDecompress();
    const unsigned char* image = nullptr;
    long image_length = 0;
    decodeBitmap(out, in, length, total, pixel_bytes, &image, &image_length);
    long n = pixel_bytes;
    const int rc = ZES_jpeg_decompress(m_jpegDecompress, out, &n, image, image_length);
    if (rc != 0)
        throwExtendedError("ZES_jpeg_decompress", rc);
    // A well-formed image of the wrong size is refused too, so a successful return means the pixel
    // area was filled completely.
    if (n != pixel_bytes)
        throwExtendedError("ZES_jpeg_decompress", -1);
}

void RasterCodec::decodeJP2(unsigned char* out, const unsigned char* in, long& length, long total,
                            long pixel_bytes) {
    needInflate();
    needJp2Decompress();
    const unsigned char* image = nullptr;
    long image_length = 0;
    decodeBitmap(out, in, length, total, pixel_bytes, &image, &image_length);
    long n = pixel_bytes;
    const int rc = ZES_jp2_decompress(m_jp2Decompress, out, &n, image, image_length);
    if (rc != 0)
        throwExtendedError("ZES_jp2_decompress", rc);
    if (n != pixel_bytes)
        throwExtendedError("ZES_jp2_decompress", -1);
}

void RasterCodec::decodeJPGF(unsigned char* out, const unsigned char* in, long length,
                             long pixel_bytes) {
    needJpegDecompress();
    long n = pixel_bytes;
    const int rc = ZES_jpeg_decompress(m_jpegDecompress, out, &n, in, length);
    if (rc != 0)
        throwExtendedError("ZES_jpeg_decompress", rc);
    if (n != pixel_bytes)
        throwExtendedError("ZES_jpeg_decompress", -1);
}

void RasterCodec::decode(unsigned char* out, const unsigned char* in, long& length, long samples,
                         long total, long pixel_bytes, ULONG type, unsigned char* work,
                         long work_size) {
    // If either size is missing, both are computed again, so a single nonzero value from the
    // caller is ignored.
    if (total == 0 || pixel_bytes == 0) {
        long b = raspix::bitsPerPixel(type);
        // Here samples counts pixels, and an 8-bit type with interleave 1 has three bytes for
        // each. A tile of 16384 pixels gets 49152 pixel bytes plus 2048 mask bytes, so total is
        // 51200.
        if (raspix::interleave(type) == 1 && b == 8)
            b = 24;
        // Rounding up keeps the last partial byte of narrow types: 10 one-bit pixels need (10 + 7)
        // / 8 = 2 bytes.
        pixel_bytes = (samples * b + 7) / 8;
        total = pixel_bytes + (samples + 7) / 8;
    }
    switch (raspix::compression(type)) {
    case 0:
        // An uncoded tile is copied by its own length, so this test is what keeps the copy inside
        // out.
        if (length > total)
            throwExtendedError("Invalid raster tile data.", 0);
        encodeNone(out, in, length, samples, type);
        break;
    case 1:
    case 4:
        decodeLZ77(out, in, length, samples, total, type, work, work_size);
        break;
    case 2:
        decodeJPEG(out, in, length, total, pixel_bytes);
        break;
    case 3:
        decodeJP2(out, in, length, total, pixel_bytes);
        break;
    case 5:
    case 6:
        decodeJPGF(out, in, length, pixel_bytes);
        // decodeJPGF takes length by value and has already checked that exactly pixel_bytes came
        // out, so the decoded length is set here.
        length = pixel_bytes;
        break;
    default:
        break;
    }
}
