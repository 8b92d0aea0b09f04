/*
 * Decodes the clip window of one image into a single block of four bytes a cell. The constructor
 * only notes the path and window; getData does the work, from opening the file to interleaving the
 * planes. m_nMore links the calls: getData clears it and reset sets it again.
 */
#include "CIIRGBStreamImpl.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "DirectMemoryHolder.h"
#include "IkViewerImageFilter.h"
#include "sidimagekit.h"

using namespace imagekit;

CIIRGBStreamImpl::CIIRGBStreamImpl(const COruUString& path, double x, double y, double width,
                                   double height, double magnification)
    : m_path(path), m_window{x, y, width, height, magnification} {}

// Rounds up: 601 cells at magnification 0.25 give 150.25, so 151. getData reports the scene's own
// counts instead.
void CIIRGBStreamImpl::getBlockSize(long* width, long* height) {
    if (width)
        *width = long(std::ceil(m_window[2] * m_window[4]));
    if (height)
        *height = long(std::ceil(m_window[3] * m_window[4]));
}

DirectMemoryHolder* CIIRGBStreamImpl::getData(long* x, long* y, long* width, long* height) {
    if (!m_nMore)
        return nullptr;
    // Cleared before any step that can fail, so a failed decode also ends the stream until reset.
    m_nMore = 0; // one block, or none
    std::unique_ptr<IkImageStage> reader = sidOpenReader(m_path, false);
    if (!reader)
        return nullptr;
    // The filter works on a bare pointer to the reader, so the reader is declared first and
    // destroyed last.
    IkViewerImageFilter filter(reader.get(), false, false, false);
    if (filter.initialize() != IK_STATUS_SUCCESS)
        return nullptr;
    int bands = 0;
    if (filter.getColorSpace() == IK_COLORSPACE_GRAYSCALE)
        bands = 1;
    else if (filter.getColorSpace() == IK_COLORSPACE_RGB)
        bands = 3;
    else
        return nullptr;
    const double mag = m_window[4];
    double sx, sy, sw, sh;
    filter.projectPointAtMag(m_window[0], mag, sx);
    filter.projectPointAtMag(m_window[1], mag, sy);
    filter.projectDimAtMag(m_window[2], mag, sw);
    filter.projectDimAtMag(m_window[3], mag, sh);
    IkScene scene(sx, sy, sw, sh, mag);
    // The cast makes the product 64 bits wide before it is checked against the limit.
    const long long cells = (long long)scene.getNumCols() * scene.getNumRows();
    if (cells < 1 || cells * 4 > SIDIMAGE_MAX_BLOCK_BYTES)
        return nullptr;
    std::vector<unsigned char> planes[3];
    void* buffers[3] = {nullptr, nullptr, nullptr};
    try {
        for (int b = 0; b < bands; ++b) {
            planes[b].resize(std::size_t(cells));
            buffers[b] = planes[b].data();
        }
    } catch (...) {
        return nullptr;
    }
    if (filter.read(scene, buffers) != IK_STATUS_SUCCESS)
        return nullptr;
    auto* out = static_cast<unsigned char*>(std::malloc(std::size_t(cells) * 4));
    if (!out)
        return nullptr;
    // With one band the index falls back to plane 0: grey 90 becomes 90, 90, 90, 255.
    for (long long i = 0; i < cells; ++i) {
        unsigned char* p = out + i * 4;
        p[0] = planes[0][i];
        p[1] = planes[bands == 3 ? 1 : 0][i];
        p[2] = planes[bands == 3 ? 2 : 0][i];
        p[3] = 255;
    }
    // std::free matches the malloc above; the holder takes over the block.
    auto* holder = new DirectMemoryHolder(out, long(cells * 4), std::free);
    if (!holder) {
        std::free(out);
        return nullptr;
    }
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
