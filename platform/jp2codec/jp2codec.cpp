// JPEG 2000 tile coding over OpenJPEG.
#include "jp2codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void jp2Message(const char* text, void*) {
    std::fputs(text, stderr);
}
void jp2Quiet(const char*, void*) {}

// Errors and warnings go to stderr, while progress information is dropped.
void jp2Handlers(opj_codec_t* c) {
    opj_set_error_handler(c, jp2Message, nullptr);
    opj_set_warning_handler(c, jp2Message, nullptr);
    opj_set_info_handler(c, jp2Quiet, nullptr);
}

OPJ_SIZE_T targetWrite(void* data, OPJ_SIZE_T n, void* user) {
    kdu_memory_target* t = static_cast<kdu_memory_target*>(user);
    // Relies on position never exceeding capacity, which the seek and skip callbacks keep true;
    // otherwise the unsigned subtraction would wrap. OpenJPEG takes the -1 as a failed write.
    if (n > t->capacity - t->position)
        return static_cast<OPJ_SIZE_T>(-1);
    std::memcpy(t->buffer + t->position, data, n);
    t->position += n;
    // Holds the furthest end reached, not the current position: after 100 bytes, a seek to 10 and
    // a write of 4, position is 14 and written stays 100.
    t->written = std::max(t->written, t->position);
    return n;
}

// The coder seeks back to patch markers it wrote before.
OPJ_BOOL targetSeek(OPJ_OFF_T pos, void* user) {
    kdu_memory_target* t = static_cast<kdu_memory_target*>(user);
    if (pos < 0 || static_cast<size_t>(pos) > t->capacity)
        return OPJ_FALSE;
    t->position = static_cast<size_t>(pos);
    return OPJ_TRUE;
}

OPJ_OFF_T targetSkip(OPJ_OFF_T n, void* user) {
    kdu_memory_target* t = static_cast<kdu_memory_target*>(user);
    // Skipping past the end fails instead of being shortened, since the buffer cannot grow.
    if (n < 0 || static_cast<size_t>(n) > t->capacity - t->position)
        return -1;
    t->position += static_cast<size_t>(n);
    t->written = std::max(t->written, t->position);
    return n;
}

OPJ_SIZE_T sourceRead(void* data, OPJ_SIZE_T n, void* user) {
    kdu_memory_source* s = static_cast<kdu_memory_source*>(user);
    const size_t left = s->length - s->position;
    // OpenJPEG expects -1 at the end of the data; before that a short count is a normal answer.
    if (left == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t k = std::min(left, static_cast<size_t>(n));
    std::memcpy(data, s->buffer + s->position, k);
    s->position += k;
    return k;
}

OPJ_OFF_T sourceSkip(OPJ_OFF_T n, void* user) {
    kdu_memory_source* s = static_cast<kdu_memory_source*>(user);
    if (n < 0)
        return -1;
    // A skip beyond the end is cut and the real distance reported: with 10 bytes left, a skip of
    // 25 moves and returns 10.
    const size_t k = std::min(s->length - s->position, static_cast<size_t>(n));
    s->position += k;
    return static_cast<OPJ_OFF_T>(k);
}

OPJ_BOOL sourceSeek(OPJ_OFF_T pos, void* user) {
    kdu_memory_source* s = static_cast<kdu_memory_source*>(user);
    // Seeking to exactly the length is allowed. Nothing beyond it is, because the read and skip
    // callbacks subtract position from length unsigned.
    if (pos < 0 || static_cast<size_t>(pos) > s->length)
        return OPJ_FALSE;
    s->position = static_cast<size_t>(pos);
    return OPJ_TRUE;
}

// Owns the three OpenJPEG objects of one call, so every early return in `compress` and
// `decompress` releases what was created so far.
struct Jp2Parts {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~Jp2Parts() {
        if (stream != nullptr)
            opj_stream_destroy(stream);
        if (codec != nullptr)
            opj_destroy_codec(codec);
        if (image != nullptr)
            opj_image_destroy(image);
    }
};

// 64 and 65 are 8-bit, 128 and 129 are 16-bit, and the odd value of each pair is signed;
// `compress` derives depth and sign from this, and `decompress` reports its result in the same
// numbers.
bool pixelTypeOk(int t) {
    return t == 64 || t == 65 || t == 128 || t == 129;
}

} // namespace

JP2Codec::~JP2Codec() = default;

void JP2Encoder::slopeThresholds(int quality, int bits, uint16_t out[kLayers]) {
    const double q = quality / 65535.0;
    const double d = bits == 8 ? (1 - q) * 20 - 65 : (1 - q) * 35 - 80;
    const double step = bits == 8 ? 1 : 2;
    // The values fall by 259.5 a layer for 8 bits and by 519 for 16, before the fraction is cut
    // off. At quality 65535 and 8 bits the first is 259.5 * (253.31 - 65 + 11), stored as 51720.
    for (int n = 0; n < kLayers; ++n)
        out[n] = static_cast<uint16_t>(0.5 * 519 * (253.31 + d + step * (11 - n)));
}

double JP2Encoder::getLayerBitRate(int i) const {
    if (m_width <= 0 || m_height <= 0)
        return 0;
    // Bits per pixel: a layer of 1024 bytes on a 128 by 128 image gives 0.5.
    return static_cast<double>(getLayerSize(i)) * 8 / (static_cast<double>(m_width) * m_height);
}

bool JP2Encoder::compress(kdu_memory_target& target, const unsigned char* pixels, int width,
                          int height, int pixel_type, int quality, bool is_bit_rate) {
    if (!pixelTypeOk(pixel_type)) {
        std::fputs("<JP2Encoder::compress> Invalid pixel type.", stdout);
        std::fflush(stdout);
        return false;
    }
    if (width <= 0 || height <= 0 || pixels == nullptr)
        return false;
    const int bits = pixel_type >= 128 ? 16 : 8;
    const bool sgnd = (pixel_type & 1) != 0;
    // Quality 0 means lossless, but only when it is not a bit rate.
    const bool reversible = !is_bit_rate && quality == 0;
    const double raw = static_cast<double>(width) * height * (bits / 8);

    std::fill(m_layerSizes, m_layerSizes + kLayers, 0);
    std::fill(m_thresholds, m_thresholds + kLayers, 0);
    // The last layer's compression ratio; the layers below it take twice,
    // three times ... as much.
    double last = 0;
    if (is_bit_rate) {
        // As a bit rate, quality counts thousandths of a bit per pixel: 500 on 256 by 256 cells
        // gives 4096 bytes, which for 8-bit samples is a ratio of 16. A size that truncates to 0
        // falls back to ratio 1 and so avoids the division by zero.
        m_layerSizes[kLayers - 1] =
            static_cast<int64_t>(static_cast<double>(width) * height * (quality / 1000.0) / 8);
        last = m_layerSizes[kLayers - 1] > 0 ? raw / m_layerSizes[kLayers - 1] : 1;
    } else if (quality > 0) {
        slopeThresholds(quality, bits, m_thresholds);
        // Maps quality linearly to a ratio, from almost 40 at quality 1 down to 1 at 65535.
        last = 1 + (1 - quality / 65535.0) * 39;
    }
    m_width = width;
    m_height = height;
    m_pixelType = pixel_type;
    m_quality = quality;

    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    p.tcp_numlayers = kLayers;
    // Makes OpenJPEG divide the data among the layers by the ratios in tcp_rates.
    p.cp_disto_alloc = 1;
    p.irreversible = reversible ? 0 : 1;
    for (int i = 0; i < kLayers; ++i)
        p.tcp_rates[i] = static_cast<float>(std::max(1.0, last) * (kLayers - i));
    if (reversible || last <= 1)
        p.tcp_rates[kLayers - 1] = 0; // everything in the last layer
    // Small tiles carry fewer resolution levels than the default.
    int levels = 1;
    // Another level is added only while the reduced image keeps at least 4 cells on both sides: 16
    // by 16 stops at 3, 64 by 64 reaches the maximum of 5, and a height of 6 leaves 1, which means
    // no reduction at all.
    while (levels < 5 && (width >> levels) >= 4 && (height >> levels) >= 4)
        ++levels;
    p.numresolution = levels;

    Jp2Parts j;
    opj_image_cmptparm_t cp;
    std::memset(&cp, 0, sizeof cp);
    cp.dx = cp.dy = 1;
    cp.w = static_cast<OPJ_UINT32>(width);
    cp.h = static_cast<OPJ_UINT32>(height);
    cp.prec = static_cast<OPJ_UINT32>(bits);
    cp.sgnd = sgnd ? 1 : 0;
    j.image = opj_image_create(1, &cp, OPJ_CLRSPC_GRAY);
    if (j.image == nullptr)
        return false;
    // `opj_image_create` does not set the image's extent from the component, and the encoder works
    // from these corners.
    j.image->x1 = static_cast<OPJ_UINT32>(width);
    j.image->y1 = static_cast<OPJ_UINT32>(height);
    OPJ_INT32* d = j.image->comps[0].data;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) {
        // OpenJPEG takes samples as 32-bit integers, so the sign must be extended here: byte 200
        // becomes -56 when the type is signed. 16-bit samples are read in the machine's byte
        // order, and memcpy allows `pixels` to be unaligned.
        if (bits == 8) {
            d[i] = sgnd ? static_cast<int8_t>(pixels[i]) : pixels[i];
        } else {
            uint16_t v;
            std::memcpy(&v, pixels + 2 * i, 2);
            d[i] = sgnd ? static_cast<int16_t>(v) : v;
        }
    }
    j.codec = opj_create_compress(OPJ_CODEC_J2K);
    if (j.codec == nullptr)
        return false;
    jp2Handlers(j.codec);
    if (!opj_setup_encoder(j.codec, &p, j.image))
        return false;
    j.stream = opj_stream_default_create(OPJ_FALSE);
    if (j.stream == nullptr)
        return false;
    opj_stream_set_write_function(j.stream, targetWrite);
    opj_stream_set_seek_function(j.stream, targetSeek);
    opj_stream_set_skip_function(j.stream, targetSkip);
    // No release function is given, so the target stays the caller's when the stream is destroyed.
    opj_stream_set_user_data(j.stream, &target, nullptr);
    // The three calls must run in this order. A failure in a later one can leave part of a code
    // stream in the target, so its contents count only when the result is true.
    if (!opj_start_compress(j.codec, j.image, j.stream) || !opj_encode(j.codec, j.stream) ||
        !opj_end_compress(j.codec, j.stream))
        return false;
    return true;
}

bool JP2Decoder::decompress(kdu_memory_source& source, unsigned char* out, size_t capacity,
                            size_t* length) {
    Jp2Parts j;
    j.codec = opj_create_decompress(OPJ_CODEC_J2K);
    if (j.codec == nullptr)
        return false;
    jp2Handlers(j.codec);
    opj_dparameters_t p;
    opj_set_default_decoder_parameters(&p);
    if (!opj_setup_decoder(j.codec, &p))
        return false;
    j.stream = opj_stream_default_create(OPJ_TRUE);
    if (j.stream == nullptr)
        return false;
    opj_stream_set_read_function(j.stream, sourceRead);
    opj_stream_set_skip_function(j.stream, sourceSkip);
    opj_stream_set_seek_function(j.stream, sourceSeek);
    opj_stream_set_user_data(j.stream, &source, nullptr);
    // OpenJPEG uses the length to tell how many bytes remain, which it cannot learn from the
    // callbacks.
    opj_stream_set_user_data_length(j.stream, source.length);
    if (!opj_read_header(j.stream, j.codec, &j.image) || j.image == nullptr)
        return false;
    if (j.image->numcomps != 1)
        return false;
    const opj_image_comp_t& c = j.image->comps[0];
    if (c.prec != 8 && c.prec != 16) {
        std::fputs("<JP2Decoder::decompress> Invalid pixel type.", stdout);
        std::fflush(stdout);
        return false;
    }
    const size_t w = c.w, h = c.h, bytes = c.prec / 8;
    // The size comes from the header and is held against the capacity before any sample is
    // decoded.
    if (w == 0 || h == 0 || w * h * bytes > capacity)
        return false;
    if (!opj_decode(j.codec, j.stream, j.image) || !opj_end_decompress(j.codec, j.stream))
        return false;
    const opj_image_comp_t& r = j.image->comps[0];
    // The loop below indexes w * h samples, so the decoded component must exist and still have the
    // size that was checked against the capacity.
    if (r.data == nullptr || r.w != w || r.h != h)
        return false;
    const bool sgnd = r.sgnd != 0;
    // Lossy coding can overshoot the sample range; without the clamp an unsigned 8-bit 258 would
    // wrap to 2 and turn a bright cell dark.
    const int lo = c.prec == 8 ? (sgnd ? -128 : 0) : (sgnd ? -32768 : 0);
    const int hi = c.prec == 8 ? (sgnd ? 127 : 255) : (sgnd ? 32767 : 65535);
    for (size_t i = 0; i < w * h; ++i) {
        const int v = std::clamp(static_cast<int>(r.data[i]), lo, hi);
        if (bytes == 1) {
            out[i] = static_cast<unsigned char>(v);
        } else {
            // The conversion keeps the low 16 bits, so a signed -1 is stored as 65535, the same
            // bit pattern.
            const uint16_t s = static_cast<uint16_t>(v);
            std::memcpy(out + 2 * i, &s, 2);
        }
    }
    // Set only after everything succeeded, so a failed call leaves the values of an earlier one in
    // place.
    m_width = static_cast<int>(w);
    m_height = static_cast<int>(h);
    m_pixelType = (c.prec == 8 ? 64 : 128) + (sgnd ? 1 : 0);
    *length = w * h * bytes;
    return true;
}
