/*
 * Takes the size, pixel address and row stride once, at construction, then reads and writes the
 * image's own memory through them.
 */
#include "TImageImpl.h"

#include <cstring>

#include "GImage.h"

TImageImpl::TImageImpl(GImage* image) : m_image(oruWithRef(image)) {
    // Without pixels the size stays 0, so the range tests below turn away every coordinate before
    // m_pixels is used.
    if (image && image->getImage()) {
        m_height = image->getHeight();
        m_width = image->getWidth();
        m_pixels = image->getImage();
        m_bytesPerRow = image->getBytesPerRow();
    }
}

TImageImpl::~TImageImpl() {
    oruRelease(m_image);
}

int TImageImpl::getPixel(int row, int column) const {
    if (row < 0 || row >= m_height || column < 0 || column >= m_width)
        return 0;
    int32_t v;
    // memcpy needs no int alignment at this address.
    std::memcpy(&v, m_pixels + size_t(row) * size_t(m_bytesPerRow) + size_t(column) * 4, 4);
    return v;
}

void TImageImpl::setPixel(int row, int column, int value) {
    if (row < 0 || row >= m_height || column < 0 || column >= m_width)
        return;
    const int32_t v = value;
    std::memcpy(m_pixels + size_t(row) * size_t(m_bytesPerRow) + size_t(column) * 4, &v, 4);
}
