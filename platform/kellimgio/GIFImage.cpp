/*
 * Turns the first image of a GIF, from a file or from memory, into a four-byte-per-pixel GImage.
 * The constructors hand their bytes to decode, which walks the records up to that image, stores
 * the palette, reads the colour indices into a frame buffer and then paints background and frame.
 * The object keeps one reference to the result until it is destroyed. When reading or decoding
 * fails the pointer stays null, and the getters answer null or 0.
 */
#include "GIFImage.h"

#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "COruUString.h"
#include "GImage.h"
#include "ImgFileBytes.h"
#include "OruObjectImpl.h"

namespace {

// Read cursor over the caller's bytes, which are not copied and must outlive the decode. pos stays
// at or below length, so the subtraction in imgGifRead cannot wrap.
struct ImgGifInput {
    const uint8_t* bytes;
    size_t length;
    size_t pos;
};

extern "C" int imgGifRead(GifFileType* gif, GifByteType* out, int n) {
    ImgGifInput* in = static_cast<ImgGifInput*>(gif->UserData);
    if (n <= 0)
        return 0;
    const size_t left = in->length - in->pos;
    // Near the end the request is cut to what is left: with 3 bytes remaining, a request for 10
    // returns 3. The library takes the short count as a read error.
    const size_t k = size_t(n) < left ? size_t(n) : left;
    std::memcpy(out, in->bytes + in->pos, k);
    in->pos += k;
    return int(k);
}

// Closes the GIF on each return path of decode, so the early returns there need no cleanup of
// their own.
struct ImgGifFile {
    GifFileType* gif = nullptr;
    ~ImgGifFile() {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
};

} // namespace

GIFImage::GIFImage(const COruUString& path) {
    std::vector<uint8_t> bytes;
    if (imgReadFile(path, bytes))
        decode(bytes.data(), bytes.size());
}

GIFImage::GIFImage(const char* utf8Path) {
    std::vector<uint8_t> bytes;
    COruUString path;
    if (utf8Path)
        path.setUTF8String(utf8Path);
    if (utf8Path && imgReadFile(path, bytes))
        decode(bytes.data(), bytes.size());
}

GIFImage::GIFImage(const uint8_t* bytes, size_t length) {
    decode(bytes, length);
}

GIFImage::~GIFImage() {
    if (m_image)
        m_image->release();
}

void GIFImage::decode(const uint8_t* bytes, size_t length) {
    // Six bytes is the length of the GIF signature; anything shorter cannot be opened.
    if (!bytes || length < 6 || length > size_t(IMG_MAX_FILE_BYTES))
        return;
    ImgGifInput in{bytes, length, 0};
    int error = 0;
    ImgGifFile file;
    file.gif = DGifOpen(&in, imgGifRead, &error);
    GifFileType* gif = file.gif;
    if (!gif || !imgSizeAllowed(gif->SWidth, gif->SHeight))
        return;
    // Records up to the first image: extensions (the graphic control block
    // that precedes the image tells its transparent colour), then the image.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE)
            return;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return;
            // block[0] is the length of the sub-block and the data starts at block + 1. A later
            // control block replaces the value of an earlier one.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks must be drained before the next record type can be read.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return;
            }
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
    }
    if (DGifGetImageDesc(gif) != GIF_OK)
        return;
    const GifImageDesc& desc = gif->Image;
    // The frame has its own size, separate from the screen's, so it is checked again before it
    // decides an allocation.
    if (!imgSizeAllowed(desc.Width, desc.Height))
        return;
    // A colour map local to the image takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount < 1 || map->ColorCount > 256)
        return;
    m_colorCount = map->ColorCount;
    for (int i = 0; i < m_colorCount; ++i) {
        m_palette[3 * i] = map->Colors[i].Red;
        m_palette[3 * i + 1] = map->Colors[i].Green;
        m_palette[3 * i + 2] = map->Colors[i].Blue;
    }
    // An index beyond the palette is ignored: index 200 with 4 colours leaves m_transparentIndex
    // at -1.
    if (transparent != NO_TRANSPARENT_COLOR && transparent < m_colorCount)
        m_transparentIndex = transparent;

    std::vector<GifPixelType> frame;
    try {
        frame.assign(size_t(desc.Width) * size_t(desc.Height), 0);
    } catch (...) {
        return;
    }
    // Rows arrive in the four passes of an interlaced image, else in order.
    static const int passStart[4] = {0, 4, 2, 1};
    // The library delivers lines in file order, so each is stored at its final row here. With 11
    // rows the passes fill 0 and 8, then 4, then 2, 6 and 10, then the odd rows.
    static const int passStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int first = desc.Interlace ? passStart[pass] : 0;
        const int step = desc.Interlace ? passStep[pass] : 1;
        for (int fy = first; fy < desc.Height; fy += step)
            if (DGifGetLine(gif, frame.data() + size_t(fy) * size_t(desc.Width), desc.Width) !=
                GIF_OK)
                return;
    }

    const int width = gif->SWidth, height = gif->SHeight;
    TOruRef<GImage> image(new GImage(width, height));
    if (!image || !image->getImage())
        return;
    // Background first, then the frame where it lies inside the screen.
    GifColorType bgc = map->Colors[0];
    // The background index refers to the global map, not a local one. Without a usable entry
    // there, the first colour of the image's own map stands in.
    if (gif->SColorMap && gif->SBackGroundColor >= 0 &&
        gif->SBackGroundColor < gif->SColorMap->ColorCount)
        bgc = gif->SColorMap->Colors[gif->SBackGroundColor];
    for (int y = 0; y < height; ++y) {
        unsigned char* row = image->getImage() + size_t(y) * size_t(image->getBytesPerRow());
        for (int x = 0; x < width; ++x) {
            row[4 * x] = bgc.Red;
            row[4 * x + 1] = bgc.Green;
            row[4 * x + 2] = bgc.Blue;
            row[4 * x + 3] = 255;
        }
    }
    for (int fy = 0; fy < desc.Height; ++fy) {
        const long y = long(desc.Top) + fy;
        if (y < 0 || y >= height)
            continue;
        unsigned char* row = image->getImage() + size_t(y) * size_t(image->getBytesPerRow());
        const GifPixelType* src = frame.data() + size_t(fy) * size_t(desc.Width);
        for (int fx = 0; fx < desc.Width; ++fx) {
            // Clips the frame to the screen: on a screen 10 wide, a frame 4 wide at Left 8 keeps
            // its columns 0 and 1 and drops 2 and 3.
            const long x = long(desc.Left) + fx;
            if (x < 0 || x >= width)
                continue;
            // Pixel values can exceed a short palette; those are drawn with entry 0.
            const int idx = src[fx] < m_colorCount ? src[fx] : 0;
            // Copies three bytes only, so the alpha of 255 from the background fill remains.
            std::memcpy(row + 4 * x, m_palette + 3 * idx, 3);
        }
    }
    // Hands the reference over to m_image only once the picture is complete.
    m_image = image.take();
}

GImage* GIFImage::GetImage() {
    if (m_image)
        m_image->addRef();
    return m_image;
}

int GIFImage::getWidth() const {
    return m_image ? m_image->getWidth() : 0;
}

int GIFImage::getHeight() const {
    return m_image ? m_image->getHeight() : 0;
}

bool GIFImage::getColor(int index, uint8_t& red, uint8_t& green, uint8_t& blue) const {
    if (index < 0 || index >= m_colorCount)
        return false;
    red = m_palette[3 * index];
    green = m_palette[3 * index + 1];
    blue = m_palette[3 * index + 2];
    return true;
}
