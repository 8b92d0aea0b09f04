/*
 * Holds what a reader tells of an image, and hands out streams that decode it later by path. The
 * constructor settles size, name, sample type and georeference, after which the reader is no
 * longer needed. Clip rectangle and magnification are copied into a stream when it is built, and
 * the built streams are kept for later calls. Only setClipRect and the destructor let them go, so
 * setScale has to come before the first stream request or be followed by setClipRect.
 */
#include "CIImageImpl.h"

#include <algorithm>
#include <cmath>

#include "CIIRGBStreamImpl.h"
#include "CIIStreamCollectionImpl.h"
#include "IkImageStage.h"
#include "kellenv.h"
#include "kellstreamio.h"

using namespace imagekit;

namespace {

// Turns the kit's sample type into the pixel code callers see, for example 5 for UINT16. Types not
// listed get 3, the code for UINT8.
int ciImagePixelDepth(IkDataType type) {
    switch (type) {
    case IK_DATATYPE_UINT8:
        return 3;
    case IK_DATATYPE_SINT8:
        return 4;
    case IK_DATATYPE_UINT16:
        return 5;
    case IK_DATATYPE_SINT16:
        return 6;
    case IK_DATATYPE_UINT32:
        return 7;
    case IK_DATATYPE_SINT32:
        return 8;
    case IK_DATATYPE_FLOAT32:
        return 9;
    case IK_DATATYPE_FLOAT64:
        return 10;
    default:
        return 3;
    }
}

} // namespace

CIImageImpl::CIImageImpl(IkImageStage& reader, const COruUString& path) : m_path(path) {
    m_fullWidth = reader.getWidth();
    m_fullHeight = reader.getHeight();
    m_nBands = reader.getNumBands();
    m_clip[2] = m_fullWidth;
    m_clip[3] = m_fullHeight;
    const std::string utf8 = path.toUTF8();
    const std::size_t slash = utf8.find_last_of('/');
    // Without a slash the whole path is the name.
    m_name.setUTF8String(utf8.c_str() + (slash == std::string::npos ? 0 : slash + 1));
    m_nPixelDepth = ciImagePixelDepth(reader.getDataType());
    m_minMag = reader.getMinMagnification();
    m_maxMag = reader.getMaxMagnification();
    m_mag = 1.0;
    if (!readWorldFile()) {
        if (reader.isGeoCoordImplicit()) {
            // Row 0 lies at y = height and y falls by 1 a row: with 48 rows, y = 48 - row.
            const double implicit[6] = {1, 0, 0, 0, -1, double(m_fullHeight)};
            std::copy(implicit, implicit + 6, m_geo);
        } else {
            const IkGeoCoord& g = reader.getGeoCoord();
            m_geo[0] = g.xRes;
            m_geo[1] = 0;
            m_geo[2] = g.x;
            m_geo[3] = 0;
            m_geo[4] = g.yRes;
            m_geo[5] = g.y;
            // A positive yRes means rows run upwards in y. The origin moves to the last row and
            // the step changes sign: y 0, yRes 1 and 100 rows give f = 0 + 1 * 99 = 99 and e = -1.
            if (g.yRes > 0) {
                m_geo[5] = g.y + g.yRes * double(m_fullHeight - 1);
                m_geo[4] = -g.yRes;
            }
        }
    }
    m_bGeoReferenced = true;
}

CIImageImpl::~CIImageImpl() {
    oruRelease(m_pRGBStream);
    oruRelease(m_pStreams);
}

bool CIImageImpl::readWorldFile() {
    const int length = m_path.length();
    if (length < 3)
        return false;
    for (bool upper : {false, true}) {
        COruUString world(m_path);
        icu::UnicodeString tail;
        // First and last letter of the extension plus w, so the extension must be three characters
        // long, as sid and jp2 are.
        tail.append(m_path.charAt(length - 3)).append(m_path.charAt(length - 1)).append(u'w');
        if (upper)
            tail.toUpper(icu::Locale::getRoot());
        else
            tail.toLower(icu::Locale::getRoot());
        world.replace(length - 3, 3, tail);
        OruFile* file = veloru_fopen(world, "r");
        if (!file)
            continue;
        double v[6];
        const bool read = veloru_read_world_file(file, v) != 0;
        veloru_fclose(file);
        // A file that opens but does not give six numbers ends the search; the upper-case name is
        // not tried, and m_geo is still untouched for the constructor to fill from the kit.
        if (!read)
            return false;
        // File order: a, d, b, e, c, f.
        m_geo[0] = v[0];
        m_geo[3] = v[1];
        m_geo[1] = v[2];
        m_geo[4] = v[3];
        m_geo[2] = v[4];
        m_geo[5] = v[5];
        return true;
    }
    return false;
}

void CIImageImpl::getGeoReference(double* a, double* b, double* c, double* d, double* e,
                                  double* f) {
    double* out[6] = {a, b, c, d, e, f};
    for (int i = 0; i < 6; ++i)
        if (out[i])
            *out[i] = m_bGeoReferenced ? m_geo[i] : 0.0;
}

void CIImageImpl::setClipRect(long x, long y, long width, long height) {
    // x + width >= full width, asked without forming the sum, which a
    // request's values could overflow.
    const long cx = x < 0 ? 0 : x, cy = y < 0 ? 0 : y;
    long cw = width, ch = height;
    if (cw >= m_fullWidth - cx)
        cw = m_fullWidth - cx;
    if (ch >= m_fullHeight - cy)
        ch = m_fullHeight - cy;
    m_clip[0] = cx;
    m_clip[1] = cy;
    // A start beyond the edge leaves a negative rest: x 700 in a 600 wide image gives -100, kept
    // as width 0 while x stays 700.
    m_clip[2] = cw < 0 ? 0 : cw;
    m_clip[3] = ch < 0 ? 0 : ch;
    // These streams hold the old window. Callers with a reference of their own can go on using
    // theirs.
    oruRelease(m_pRGBStream);
    oruRelease(m_pStreams);
}

void CIImageImpl::getResultRect(long* x, long* y, long* width, long* height) {
    long* out[4] = {x, y, width, height};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = m_clip[i];
}

void CIImageImpl::setScale(double scale) {
    // Levels grow as the magnification falls, so the finest level is the lower bound of the clamp.
    // Scale 3 asks for 1/3 and gets 1/2, the next finer level.
    int level = magToLevel(1.0 / scale);
    const int finest = magToLevel(m_maxMag), coarsest = magToLevel(m_minMag);
    level = std::max(finest, std::min(coarsest, level));
    m_mag = levelToMag(level);
}

// Callers share one stream and thus its position: once one of them has taken the block, the others
// need reset to get it again.
IInternalRStream* CIImageImpl::getRGBStream() {
    if (!m_pRGBStream)
        m_pRGBStream = new CIIRGBStreamImpl(m_path, double(m_clip[0]), double(m_clip[1]),
                                            double(m_clip[2]), double(m_clip[3]), m_mag);
    if (m_pRGBStream)
        m_pRGBStream->addRef();
    return m_pRGBStream;
}

IInternalRStreamCollection* CIImageImpl::getStreams(int* bands, int count) {
    if (!m_pStreams) {
        m_pStreams = new CIIStreamCollectionImpl(m_path, double(m_clip[0]), double(m_clip[1]),
                                                 double(m_clip[2]), double(m_clip[3]), m_mag);
        // The band list is read only while the collection is being built. Numbers addStream
        // refuses are skipped, so 1, 1, 2 gives two streams; a null list gives an empty
        // collection.
        for (int i = 0; m_pStreams && bands && i < count; ++i)
            m_pStreams->addStream(bands[i]);
    }
    if (m_pStreams)
        m_pStreams->addRef();
    return m_pStreams;
}
