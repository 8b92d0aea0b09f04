/*
 * Manages a block of 4-byte pixels that the image either allocated itself or borrowed from a
 * caller, with m_owns deciding whether it is freed. The editing methods change the pixels in
 * place, so edits to a borrowed block show in the caller's memory too. Without pixels all sizes
 * are 0, which makes the per-pixel loops end at once.
 */
#include "GImage.h"

#include <climits>
#include <cstring>

#include "kellutil.h"

GImage::GImage(int width, int height) {
    // Dividing keeps the test itself from overflowing and ensures that the byte size fits an int.
    // For height 20000 the widest accepted image is 536870911 / 20000 = 26843 pixels.
    if (width <= 0 || height <= 0 || width > INT_MAX / 4 / height)
        return;
    m_pixels = static_cast<unsigned char*>(oruMalloc(size_t(width) * height * 4));
    if (!m_pixels)
        return;
    m_width = width;
    m_height = height;
    m_bytesPerRow = 4 * width;
    m_owns = true;
}

GImage::~GImage() {
    if (m_owns)
        oruDelete(m_pixels);
}

void GImage::setImage(unsigned char* pixels, int width, int height) {
    // When the caller passes the very block the image owns, it is kept, and freeing it becomes the
    // caller's task.
    if (m_owns && m_pixels != pixels)
        oruDelete(m_pixels);
    m_owns = false;
    if (!pixels || width <= 0 || height <= 0 || width > INT_MAX / 4 / height) {
        m_pixels = nullptr;
        m_width = m_height = m_bytesPerRow = 0;
        return;
    }
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_bytesPerRow = 4 * width;
}

void GImage::setTransparency(uint8_t alpha) {
    const int n = getSize();
    for (int i = 0; i < n; i += 4)
        m_pixels[i + 3] = alpha;
}

void GImage::setTransparencyForColor(uint8_t alpha, uint8_t c0, uint8_t c1, uint8_t c2) {
    const int n = getSize();
    for (int i = 0; i < n; i += 4)
        if (m_pixels[i] == c0 && m_pixels[i + 1] == c1 && m_pixels[i + 2] == c2)
            m_pixels[i + 3] = alpha;
}

void GImage::setTransparencyForVisible(uint8_t alpha) {
    const int n = getSize();
    for (int i = 0; i < n; i += 4)
        if (m_pixels[i + 3] != 0)
            m_pixels[i + 3] = alpha;
}

void GImage::setColorForVisible(uint8_t alpha, uint8_t c0, uint8_t c1, uint8_t c2) {
    const int n = getSize();
    for (int i = 0; i < n; i += 4)
        if (m_pixels[i + 3] != 0) {
            m_pixels[i] = c0;
            m_pixels[i + 1] = c1;
            m_pixels[i + 2] = c2;
            m_pixels[i + 3] = alpha;
        }
}

GImage* GImage::Copy() const {
    TOruRef<GImage> img(new GImage(m_width, m_height));
    // An empty source gives an empty copy, not null; lacking pixels means failure only if the
    // source has a width.
    if (!img || (m_width > 0 && !img->m_pixels))
        return nullptr;
    if (getSize() > 0)
        std::memcpy(img->m_pixels, m_pixels, size_t(getSize()));
    return img.take();
}

void GImage::FlipVertical() {
    if (!m_pixels || m_height < 2)
        return;
    const size_t row = size_t(m_bytesPerRow);
    unsigned char* tmp = static_cast<unsigned char*>(oruMalloc(row));
    if (!tmp)
        return;
    // Rows are swapped from both ends inwards, so the middle row of an odd height stays where it
    // is.
    for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(tmp, m_pixels + top * row, row);
        std::memcpy(m_pixels + top * row, m_pixels + bottom * row, row);
        std::memcpy(m_pixels + bottom * row, tmp, row);
    }
    oruDelete(tmp);
}

void GImage::FlipHorizontal() {
    if (!m_pixels)
        return;
    for (int y = 0; y < m_height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(m_pixels + size_t(y) * m_bytesPerRow);
        for (int l = 0, r = m_width - 1; l < r; ++l, --r) {
            uint32_t t;
            // All four bytes move together, so each alpha value stays with its colour.
            std::memcpy(&t, row + l, 4);
            std::memcpy(row + l, row + r, 4);
            std::memcpy(row + r, &t, 4);
        }
    }
}
