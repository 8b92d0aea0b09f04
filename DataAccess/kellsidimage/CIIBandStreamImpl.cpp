/*
 * Delivers one window of an image as a single block of chosen bands, interleaved by pixel. The
 * constructor stores the window, magnification and a private copy of the band list; the image is
 * opened only in getData, which decodes each band into its own plane and then merges the requested
 * ones. The stream gives its block at most once, and failures show only as a null result.
 */
#include "CIIBandStreamImpl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DirectMemoryHolder.h"
#include "kellutil.h"
#include "sidimagekit.h"

using namespace imagekit;

CIIBandStreamImpl::CIIBandStreamImpl(const COruUString& path, double x, double y, double width,
                                     double height, double magnification,
                                     const unsigned short* bands, unsigned short count)
    : m_path(path), m_window{x, y, width, height, magnification} {
    if (bands && count > 0) {
        m_pBands = static_cast<unsigned short*>(oruMalloc(sizeof(unsigned short) * count));
        if (m_pBands) {
            std::memcpy(m_pBands, bands, sizeof(unsigned short) * count);
            // The count is set only once the copy exists, so it never describes a list that could
            // not be allocated.
            m_nBands = count;
        }
    }
}

CIIBandStreamImpl::~CIIBandStreamImpl() {
    oruDelete(m_pBands);
}

void CIIBandStreamImpl::getBlockSize(long* width, long* height) {
    if (width)
        *width = long(std::ceil(m_window[2] * m_window[4]));
    if (height)
        *height = long(std::ceil(m_window[3] * m_window[4]));
}

DirectMemoryHolder* CIIBandStreamImpl::getData(long* x, long* y, long* width, long* height) {
    if (!m_nMore)
        return nullptr;
    // Cleared before anything can fail, so a failed read is not tried again.
    m_nMore = 0; // one block, or none
    if (m_nBands == 0)
        return nullptr;
    std::unique_ptr<IkImageStage> reader = sidOpenReader(m_path, false);
    if (!reader)
        return nullptr;
    const int imageBands = reader->getNumBands();
    // Band numbers start at 1 and later index `planes` less one, so this check keeps that index in
    // range.
    for (unsigned short i = 0; i < m_nBands; ++i)
        if (m_pBands[i] < 1 || m_pBands[i] > imageBands)
            return nullptr; // a band the image does not have
    const int bytes = getNumBytes(reader->getDataType());
    const double mag = m_window[4];
    double sx, sy, sw, sh;
    reader->projectPointAtMag(m_window[0], mag, sx);
    reader->projectPointAtMag(m_window[1], mag, sy);
    reader->projectDimAtMag(m_window[2], mag, sw);
    reader->projectDimAtMag(m_window[3], mag, sh);
    IkScene scene(sx, sy, sw, sh, mag);
    // Widened before multiplying, as columns times rows can pass 32 bits.
    const long long cells = (long long)scene.getNumCols() * scene.getNumRows();
    const long long outBytes = cells * m_nBands * bytes;
    // Both sizes are checked because either can be the larger: the reader fills a plane for every
    // image band, while the request may repeat bands.
    if (cells < 1 || bytes < 1 || cells * imageBands * bytes > SIDIMAGE_MAX_BLOCK_BYTES ||
        outBytes > SIDIMAGE_MAX_BLOCK_BYTES)
        return nullptr;
    std::vector<std::vector<unsigned char>> planes;
    std::vector<void*> buffers;
    try {
        // All planes exist before their addresses are taken; growing the outer vector later could
        // move them.
        planes.resize(std::size_t(imageBands));
        for (auto& plane : planes) {
            plane.resize(std::size_t(cells * bytes));
            buffers.push_back(plane.data());
        }
    } catch (...) {
        return nullptr;
    }
    if (reader->read(scene, buffers.data()) != IK_STATUS_SUCCESS)
        return nullptr;
    // Allocated with malloc because the holder is given std::free to release it.
    auto* out = static_cast<unsigned char*>(std::malloc(std::size_t(outBytes)));
    if (!out)
        return nullptr;
    // For bands {3, 1} of 2 bytes, cell i starts at i * 4 with band 3, followed by band 1 at i * 4
    // + 2.
    unsigned char* p = out;
    for (long long i = 0; i < cells; ++i)
        for (unsigned short k = 0; k < m_nBands; ++k, p += bytes)
            std::memcpy(p, planes[m_pBands[k] - 1].data() + i * bytes, std::size_t(bytes));
    auto* holder = new DirectMemoryHolder(out, long(outBytes), std::free);
    if (!holder) {
        std::free(out);
        return nullptr;
    }
    // Position and size are written only on success; after a null result the caller's variables
    // are unchanged.
    if (x)
        *x = scene.getUpperLeftCol();
    if (y)
        *y = scene.getUpperLeftRow();
    if (width)
        *width = scene.getNumCols();
    if (height)
        *height = scene.getNumRows();
    return holder;
}
