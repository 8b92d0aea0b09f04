// The GIF writer: GIF89a with one transparent palette entry when a colour
// is to be transparent, rows interlaced on request.

#include <cstring>
#include <new>
#include <vector>

#include <gif_lib.h>

#include "OruImageWriters.h"
#include "RdImageSource.h"
#include "RdPaletteImage.h"

// An invalid source sets `error` from the start, so hasError can tell before anything is written.
struct GifRenderer::Impl {
    Impl(const unsigned char* pixels, int width, int height, int colorDepth, int hasTransparency,
         int transColor, IColorTable* colors)
        : source(pixels, width, height, colorDepth, hasTransparency, transColor, colors),
          error(!source.isValid()) {}
    RdImageSource source;
    bool interlaced = true;
    bool error;
};

namespace {

struct RdGifSink {
    std::ostream* out;
    bool failed;
};

// giflib takes a return other than `length` as a failed write. Exceptions are stopped here because
// they must not pass through the C library, and `failed` stays set, so later calls write nothing
// more.
extern "C" int rdGifWriteData(GifFileType* gif, const GifByteType* bytes, int length) {
    RdGifSink* sink = static_cast<RdGifSink*>(gif->UserData);
    if (sink->failed || length < 0)
        return 0;
    try {
        sink->out->write(reinterpret_cast<const char*>(bytes), std::streamsize(length));
        if (!sink->out->fail())
            return length;
    } catch (...) {
    }
    sink->failed = true;
    return 0;
}

// The rows in the order of the four passes of an interlaced GIF.
void rdGifRowOrder(int height, bool interlaced, std::vector<int>& order) {
    order.clear();
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return;
    }
    // For a height of 10 the passes give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            order.push_back(y);
}

bool rdGifEncode(const GifRenderer::Impl& w, std::ostream& out) {
    const RdImageSource& src = w.source;
    RdPaletteImage image;
    if (!image.build(src, RdPaletteImage::FOR_GIF))
        return false;
    // giflib accepts only powers of two as the size of a colour map: 5 colours get a map of 8, its
    // last three entries black.
    int mapSize = 2;
    while (mapSize < image.count())
        mapSize *= 2;
    std::vector<GifColorType> colors(size_t(mapSize), GifColorType{0, 0, 0});
    for (int i = 0; i < image.count(); ++i) {
        const uint8_t* e = image.entry(i);
        colors[size_t(i)] = GifColorType{e[0], e[1], e[2]};
    }
    // These vectors are made before the encoder opens: should memory run out here, there is no
    // open writer to leak.
    std::vector<int> order;
    rdGifRowOrder(src.height(), w.interlaced, order);
    std::vector<GifPixelType> line(size_t(src.width()));

    RdGifSink sink{&out, false};
    int error = 0;
    GifFileType* gif = EGifOpen(&sink, rdGifWriteData, &error);
    if (!gif)
        return false;
    ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());
    bool ok = map != nullptr;
    if (ok) {
        // The version has to be chosen before the screen descriptor, which writes the file header.
        // The transparency extension below belongs to GIF89a.
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, src.width(), src.height(), 8, 0, map) == GIF_OK;
    }
    if (ok && image.transparentIndex() >= 0) {
        GraphicsControlBlock gcb;
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = image.transparentIndex();
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // A graphics control block applies to the image that follows it, so it goes out ahead of
        // the image descriptor.
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    }
    if (ok)
        ok =
            EGifPutImageDesc(gif, 0, 0, src.width(), src.height(), w.interlaced, nullptr) == GIF_OK;
    // giflib does not reorder rows: the interlace flag just tells the reader how they are
    // arranged, so they must be sent in the order of the passes.
    for (size_t i = 0; ok && i < order.size(); ++i) {
        // EGifPutLine may change the pixels it is given, so it gets a copy and the palette image
        // stays as it was.
        std::memcpy(line.data(), image.row(order[i]), line.size());
        ok = EGifPutLine(gif, line.data(), src.width()) == GIF_OK;
    }
    // Closing writes the trailer and frees the writer in every case.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    // giflib put its own copy of the map into the writer, so this one is still ours to free.
    if (map)
        GifFreeMapObject(map);
    if (!ok || sink.failed)
        return false;
    try {
        out.flush();
    } catch (...) {
        return false;
    }
    return !out.fail();
}

} // namespace

GifRenderer::GifRenderer(const unsigned char* pixels, int width, int height, int colorDepth,
                         int hasTransparency, int transColor, IColorTable* colors)
    : m_impl(new (std::nothrow)
                 Impl(pixels, width, height, colorDepth, hasTransparency, transColor, colors)) {}

GifRenderer::~GifRenderer() {
    delete m_impl;
}

int GifRenderer::hasError() const {
    return (!m_impl || m_impl->error) ? 1 : 0;
}

void GifRenderer::setInterlaced(int interlaced) {
    if (m_impl)
        m_impl->interlaced = interlaced != 0;
}

std::ostream& operator<<(std::ostream& out, GifRenderer& writer) {
    GifRenderer::Impl* w = writer.m_impl;
    // A failure is final for this writer: later calls write nothing. The stream itself may look
    // sound, so callers learn of it from hasError.
    if (!w || w->error)
        return out;
    try {
        w->error = !rdGifEncode(*w, out);
    } catch (...) {
        w->error = true;
    }
    return out;
}
