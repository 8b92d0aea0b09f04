/*
 * Turns the samples of another stage into bytes for display. `initialize` initialises the source,
 * takes over its geometry and decides between three bands and one; `read` fetches the scene from
 * the source in its own sample type into temporary buffers, then converts cell by cell, through
 * the palette if one was found. The palette kept by `initialize` is what `read` uses to choose its
 * path, so the two must agree.
 */
#include "IkViewerImageFilter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace imagekit {

namespace {

// One sample of a type as a byte, clamped to 0 .. 255.
unsigned char ikViewerByte(const unsigned char* p, IkDataType type) {
    // Samples are copied out with memcpy since `p` points into a plain byte buffer, where a cast
    // pointer would break the aliasing rules.
    double v = 0;
    switch (type) {
    case IK_DATATYPE_UINT8:
        return *p;
    case IK_DATATYPE_SINT8:
        v = static_cast<int8_t>(*p);
        break;
    case IK_DATATYPE_UINT16: {
        uint16_t x;
        std::memcpy(&x, p, 2);
        v = x;
        break;
    }
    case IK_DATATYPE_SINT16: {
        int16_t x;
        std::memcpy(&x, p, 2);
        v = x;
        break;
    }
    case IK_DATATYPE_UINT32: {
        uint32_t x;
        std::memcpy(&x, p, 4);
        v = x;
        break;
    }
    case IK_DATATYPE_SINT32: {
        int32_t x;
        std::memcpy(&x, p, 4);
        v = x;
        break;
    }
    case IK_DATATYPE_FLOAT32: {
        float x;
        std::memcpy(&x, p, 4);
        v = x;
        break;
    }
    case IK_DATATYPE_FLOAT64:
        std::memcpy(&v, p, 8);
        break;
    default:
        return 0;
    }
    // Written as a negation so that NaN also becomes 0. The test against 255 comes before
    // `lround`, whose result is unspecified for values beyond a long; 254.5 rounds to 255.
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<unsigned char>(std::lround(v));
}

} // namespace

IkViewerImageFilter::IkViewerImageFilter(IkImageStage* source, bool, bool, bool)
    : m_source(source) {}

int IkViewerImageFilter::initialize() {
    if (!m_source)
        return IK_STATUS_FAILURE;
    if (int status = m_source->initialize())
        return status;
    m_width = m_source->getWidth();
    m_height = m_source->getHeight();
    m_maxMag = m_source->getMaxMagnification();
    m_minMag = m_source->getMinMagnification();
    m_geoImplicit = m_source->isGeoCoordImplicit();
    m_geo = m_source->getGeoCoord();
    m_type = IK_DATATYPE_UINT8;
    m_palette.clear();
    // `getPalette` is asked only below three bands, so m_palette stays empty for wider images and
    // `read` converts their first three bands directly.
    if (m_source->getNumBands() >= 3 || m_source->getPalette(m_palette)) {
        m_colorSpace = IK_COLORSPACE_RGB;
        m_bands = 3;
    } else if (m_source->getNumBands() >= 1) {
        m_colorSpace = IK_COLORSPACE_GRAYSCALE;
        m_bands = 1;
    } else {
        return IK_STATUS_BAD_COLORSPACE;
    }
    m_initialized = true;
    return IK_STATUS_SUCCESS;
}

int IkViewerImageFilter::read(const IkScene& scene, void** bandBuffers) {
    if (int status = checkScene(scene))
        return status;
    const int sourceBands = m_source->getNumBands();
    const int bytes = getNumBytes(m_source->getDataType());
    const std::size_t cells = std::size_t(scene.getNumCols()) * std::size_t(scene.getNumRows());
    // The limit applies to the source's samples, not to the bytes handed out: 8000 by 8000 cells
    // of three 16-bit bands are 384 million bytes and refused, though the result would take 192
    // million.
    if (double(cells) * sourceBands * bytes > double(IK_MAX_SCENE_BYTES))
        return IK_STATUS_TOO_LARGE;
    std::vector<unsigned char*> source(std::size_t(sourceBands), nullptr);
    std::vector<void*> sourceBuffers(std::size_t(sourceBands), nullptr);
    int status = IK_STATUS_SUCCESS;
    // Every source band gets a buffer, even one that is not shown, because the JPEG 2000 reader
    // fails on a null buffer. After a failed allocation the remaining pointers stay null, which
    // `delete[]` accepts.
    for (int b = 0; b < sourceBands && status == IK_STATUS_SUCCESS; ++b) {
        source[b] = new (std::nothrow) unsigned char[cells * bytes];
        sourceBuffers[b] = source[b];
        if (!source[b])
            status = IK_STATUS_TOO_LARGE;
    }
    if (status == IK_STATUS_SUCCESS)
        status = m_source->read(scene, sourceBuffers.data());
    if (status == IK_STATUS_SUCCESS) {
        const IkDataType type = m_source->getDataType();
        if (!m_palette.empty()) {
            const std::size_t entries = m_palette.size() / 4;
            for (std::size_t i = 0; i < cells; ++i) {
                std::size_t index = ikViewerByte(source[0] + i * bytes, type);
                // `ikViewerByte` clamps, so index 300 would arrive as 255 and pick the wrong
                // colour; 16-bit indices are therefore taken unclamped.
                if (type == IK_DATATYPE_UINT16) {
                    uint16_t x;
                    std::memcpy(&x, source[0] + i * 2, 2);
                    index = x;
                }
                // The fourth byte of an entry is not used, and an index past the table gives
                // black.
                for (int c = 0; c < 3; ++c)
                    static_cast<unsigned char*>(bandBuffers[c])[i] =
                        index < entries ? m_palette[index * 4 + c] : 0;
            }
        } else {
            for (int b = 0; b < m_bands; ++b)
                for (std::size_t i = 0; i < cells; ++i)
                    static_cast<unsigned char*>(bandBuffers[b])[i] =
                        ikViewerByte(source[b] + i * bytes, type);
        }
    }
    for (unsigned char* p : source)
        delete[] p;
    return status;
}

} // namespace imagekit
