/*
 * Turns whole PNG, JPEG and GIF files held in memory into the same form, four bytes per pixel with
 * rows top-down, so that tests can compare pixels whatever the format. Each decoder returns an
 * RdDecoded whose ok becomes true only once the codec has reported success; size and kind may
 * already be filled when it is false, so check ok first. A separate reader walks the PNG chunks
 * itself, because the decoded pixels no longer show which filter each row used.
 */
#pragma once

// Decoders for the tests: what the writers wrote, read back with the outside
// codecs (libpng, libjpeg, giflib).

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <libdeflate.h>
#include <png.h>

struct RdDecoded {
    bool ok = false;
    int width = 0;
    int height = 0;
    // Red, green, blue, alpha per pixel, rows top-down.
    std::vector<uint8_t> rgba;
    // PNG: colour type of the file; GIF: transparent index (-1 none).
    int kind = -1;
    // Set by the GIF decoder only; it stays false for PNG and JPEG.
    bool interlaced = false;
    int paletteSize = 0;

    // No range check: x and y must lie inside the image. With width 10, pixel (3, 2) starts at
    // byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

inline RdDecoded rdDecodePng(const std::string& bytes) {
    RdDecoded d;
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8))
        return d;
    // The colour type from the header.
    d.kind = static_cast<uint8_t>(bytes[25]);
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()))
        return d;
    img.format = PNG_FORMAT_RGBA;
    d.width = int(img.width);
    d.height = int(img.height);
    d.rgba.resize(PNG_IMAGE_SIZE(img));
    // libpng gives the palette's length for a palette file, but 256 for a truecolour one, so a
    // non-zero value does not prove there is a palette.
    d.paletteSize = int(img.colormap_entries);
    d.ok = png_image_finish_read(&img, nullptr, d.rgba.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return d;
}

// The filter byte of every row of a non-interlaced 8-bit PNG, read from its
// inflated image data (empty when the file cannot be read so).
inline std::vector<uint8_t> rdPngRowFilters(const std::string& bytes) {
    auto be32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    std::string stream;
    uint32_t width = 0, height = 0, channels = 0;
    // Chunks start after the 8-byte signature. Each takes 12 bytes besides its data: length, type
    // and checksum, four each. The loop condition also keeps the subtraction below from wrapping.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const size_t n = be32(at);
        if (n > bytes.size() - at - 12)
            return {};
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "IHDR" && n == 13) {
            width = be32(at + 8);
            height = be32(at + 12);
            const int kind = uint8_t(bytes[at + 17]);
            // Every other colour type counts as one byte per pixel, which fits 8-bit grey and
            // palette images.
            channels = kind == PNG_COLOR_TYPE_RGB ? 3 : kind == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so their data is joined
            // before inflating.
            stream += bytes.substr(at + 8, n);
        }
        at += 12 + n;
    }
    // A row is its filter byte and then its pixels: 4 RGB pixels make 13 bytes, so the filters sit
    // at 0, 13, 26 and so on.
    const size_t line = 1 + size_t(width) * channels;
    std::vector<uint8_t> raw(line * height);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    // With no place given for the actual size, libdeflate succeeds only if the output fills raw
    // exactly; a stream of any other length yields an empty result.
    const bool ok = d && libdeflate_zlib_decompress(d, stream.data(), stream.size(), raw.data(),
                                                    raw.size(), nullptr) == LIBDEFLATE_SUCCESS;
    if (d)
        libdeflate_free_decompressor(d);
    std::vector<uint8_t> filters;
    for (size_t y = 0; ok && y < height; ++y)
        filters.push_back(raw[y * line]);
    return filters;
}

struct RdJpegErr {
    // Must stay the first member: the exit handler gets a pointer to mgr and casts it to the whole
    // struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
// libjpeg requires that error_exit not return, so this jumps back to the setjmp in rdDecodeJpeg.
extern "C" inline void rdTestJpegExit(j_common_ptr c) {
    std::longjmp(reinterpret_cast<RdJpegErr*>(c->err)->jump, 1);
}

inline RdDecoded rdDecodeJpeg(const std::string& bytes) {
    RdDecoded d;
    jpeg_decompress_struct cinfo;
    RdJpegErr err;
    // Declared before setjmp so that a jump back does not skip its destructor.
    std::vector<uint8_t> row;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = rdTestJpegExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        d.ok = false;
        return d;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    d.width = int(cinfo.output_width);
    d.height = int(cinfo.output_height);
    d.kind = cinfo.saw_JFIF_marker ? 1 : 0;
    d.rgba.resize(size_t(d.width) * d.height * 4);
    row.resize(size_t(d.width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (int x = 0; x < d.width; ++x) {
            std::memcpy(&d.rgba[(size_t(y) * d.width + x) * 4], &row[size_t(x) * 3], 3);
            d.rgba[(size_t(y) * d.width + x) * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    d.ok = true;
    return d;
}

struct RdGifInput {
    const std::string* bytes;
    size_t pos;
};
extern "C" inline int rdTestGifRead(GifFileType* gif, GifByteType* out, int n) {
    RdGifInput* in = static_cast<RdGifInput*>(gif->UserData);
    const size_t left = in->bytes->size() - in->pos;
    // At the end of the data this returns fewer bytes than asked, which giflib takes as a failed
    // read; pos never passes the size.
    const size_t k = size_t(n) < left ? size_t(n) : left;
    std::memcpy(out, in->bytes->data() + in->pos, k);
    in->pos += k;
    return int(k);
}

inline RdDecoded rdDecodeGif(const std::string& bytes) {
    RdDecoded d;
    RdGifInput in{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, rdTestGifRead, &error);
    if (!gif)
        return d;
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        DGifCloseFile(gif, &error);
        return d;
    }
    const SavedImage& im = gif->SavedImages[0];
    const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
    GraphicsControlBlock gcb;
    // Set beforehand because the call below leaves gcb untouched when the image has no graphics
    // control block; kind is then -1 and no index matches it, so every pixel is opaque.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, 0, &gcb);
    d.kind = gcb.TransparentColor;
    d.interlaced = im.ImageDesc.Interlace;
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    d.paletteSize = map ? map->ColorCount : 0;
    d.rgba.resize(size_t(d.width) * d.height * 4);
    for (int i = 0; i < d.width * d.height; ++i) {
        const int idx = im.RasterBits[i];
        uint8_t* p = &d.rgba[size_t(i) * 4];
        // An index beyond the colour map keeps the zeros from resize and so comes out black.
        if (map && idx < map->ColorCount) {
            p[0] = map->Colors[idx].Red;
            p[1] = map->Colors[idx].Green;
            p[2] = map->Colors[idx].Blue;
        }
        p[3] = idx == gcb.TransparentColor ? 0 : 255;
    }
    // This frees the saved image and its colour maps, so im and map must not be used afterwards.
    DGifCloseFile(gif, &error);
    d.ok = true;
    return d;
}
