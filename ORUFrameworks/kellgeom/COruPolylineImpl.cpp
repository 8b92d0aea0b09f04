/*
 * Keeps a feature of separate paths in a reference-counted path collection and writes it out as an
 * SG line shape. Edits are passed to each path in turn; generalize and addPaths then refresh the
 * path envelopes and the polyline's own. Unlike a default polygon, a default polyline has no
 * collection at all, so the methods must cope with null, which getCount reports as 0 paths.
 */
#include "COruPolylineImpl.h"

#include "COruPathCollectionImpl.h"
#include "COruPathImpl.h"
#include "COruPointCollectionImpl.h"
#include "IOruEnvelope.h"
#include "geomparts.h"
#include "kellgeomops.h"
#include "kellutil.h"
#include "pointalgo.h"
#include "shapegeom.h"

COruPolylineImpl::COruPolylineImpl() = default;

COruPolylineImpl::COruPolylineImpl(COruPathCollectionImpl* paths) : m_pPaths(paths) {
    if (m_pPaths)
        m_pPaths->addRef();
}

COruPolylineImpl::COruPolylineImpl(unsigned long n) : m_pPaths(new COruPathCollectionImpl(n)) {}

COruPolylineImpl::COruPolylineImpl(COruPt* points, unsigned long pointCount,
                                   unsigned long partCount, unsigned long* partOffsets,
                                   double tolerance) {
    // Counts beyond 32 bits leave the polyline without a collection, so it reads as empty.
    if (pointCount > static_cast<unsigned long>(INT32_MAX) ||
        partCount > static_cast<unsigned long>(INT32_MAX))
        return;
    m_pPaths = new COruPathCollectionImpl(points, static_cast<long>(pointCount),
                                          static_cast<long>(partCount), partOffsets);
    // Thins the paths directly and does not go through this class's generalize, so no envelope is
    // computed during construction.
    if (tolerance > 1e-16)
        forEachPart(m_pPaths, [tolerance](COruPathImpl& path) { path.generalize(tolerance); });
}

// The cached envelope is not taken over; the copy begins with a fresh one.
COruPolylineImpl::COruPolylineImpl(const COruPolylineImpl& other)
    : TOruObject(other), COruEnvelopeMixin(), COruAllocated() {
    if (other.m_pPaths)
        m_pPaths = new COruPathCollectionImpl(*other.m_pPaths);
}

COruPolylineImpl::~COruPolylineImpl() {
    oruRelease(m_pPaths);
}

void COruPolylineImpl::updateEnvelope() {
    // The paths must be current first, because calcEnvelope gathers their envelopes.
    forEachPart(m_pPaths, [](COruPathImpl& path) { path.updateEnvelope(); });
    COruEnvelopeMixin::updateEnvelope();
}

int COruPolylineImpl::isEmpty() {
    return getCount() == 0 ? 1 : 0;
}

long COruPolylineImpl::getCount() {
    return m_pPaths ? m_pPaths->count() : 0;
}

IOruFeatureGeometry* COruPolylineImpl::intersect(IOruPolygon* other) {
    return intersectFeatureGeometry(this, other, nullptr);
}

IOruFeatureGeometry* COruPolylineImpl::clip(IOruEnvelope* rect) {
    return clipFeatureGeometry(this, rect, nullptr);
}

IOruPath* COruPolylineImpl::getPath(long i) {
    return m_pPaths ? m_pPaths->getPath(i) : nullptr;
}

IOruPathCollection* COruPolylineImpl::getPaths() {
    if (!m_pPaths)
        return nullptr;
    // The added reference belongs to the caller, who must release it.
    m_pPaths->addRef();
    return m_pPaths;
}

void COruPolylineImpl::generalize(double tolerance) {
    forEachPart(m_pPaths, [tolerance](COruPathImpl& path) { path.generalize(tolerance); });
    updateEnvelope();
}

int COruPolylineImpl::densify(double step) {
    // The negated test also catches NaN. Having no paths or too small a step is reported as
    // success.
    if (!m_pPaths || !(step >= 1e-20))
        return 1;
    // The whole polyline is checked against the limits first, so that a
    // refused request leaves every path as it was.
    double total = 0.0;
    for (long i = 0; i < m_pPaths->count(); ++i) {
        COruPathImpl* path = m_pPaths->at(i);
        COruPointCollectionImpl* pts = path ? path->getPointCollection() : nullptr;
        if (!pts)
            continue;
        // densifyCount only predicts the size of the result; a negative value refuses the whole
        // request before any path is touched.
        const long m = densifyCount(pts->getPointArray(), pts->count(), step);
        if (m < 0)
            return 0;
        total += static_cast<double>(m);
        if (total > static_cast<double>(ORU_DENSIFY_MAX_POINTS))
            return 0;
    }
    int ok = 1;
    // Each path is still processed after another has failed, so a 0 returned here can go with
    // paths that were already densified.
    forEachPart(m_pPaths, [&ok, step](COruPathImpl& path) {
        if (path.densify(step) < 0)
            ok = 0;
    });
    return ok;
}

// Counts first, then copies all paths into one flat point buffer with a start offset per path.
// Points go over unweeded, and there is no fallback: the result of the SG call is returned as it
// is.
int COruPolylineImpl::ConvertToSgShape(SG_SHAPE shape) {
    const long paths = getCount();
    long total = 0;
    for (long i = 0; i < paths; ++i) {
        total += m_pPaths->at(i) ? m_pPaths->at(i)->getPointCount() : 0;
        if (total > INT32_MAX)
            return SG_TOO_MANY_POINTS;
    }
    if (paths > INT32_MAX)
        return SG_TOO_MANY_PARTS;
    // A buffer that would have size zero is left null on purpose, so the check below tests the
    // counts too and takes null as a failure only where memory was really requested.
    SG_POINT* pts =
        total > 0 ? static_cast<SG_POINT*>(oruMalloc(static_cast<size_t>(total) * sizeof(SG_POINT)))
                  : nullptr;
    int32_t* offsets =
        paths > 0 ? static_cast<int32_t*>(oruMalloc(static_cast<size_t>(paths) * sizeof(int32_t)))
                  : nullptr;
    if ((total > 0 && !pts) || (paths > 0 && !offsets)) {
        oruDelete(pts);
        oruDelete(offsets);
        return SG_OUT_OF_MEMORY;
    }
    long w = 0;
    for (long i = 0; i < paths; ++i) {
        // The offset is noted before the path's points are copied: paths of 3 and 2 points get
        // offsets 0 and 3, and w ends at 5.
        offsets[i] = static_cast<int32_t>(w);
        COruPathImpl* path = m_pPaths->at(i);
        COruPointCollectionImpl* pc = path ? path->getPointCollection() : nullptr;
        const long n = pc ? pc->count() : 0;
        for (long k = 0; k < n; ++k) {
            pts[w].x = pc->getPointArray()[k].x;
            pts[w].y = pc->getPointArray()[k].y;
            ++w;
        }
    }
    const int rc = SgShapeGenerateLine(static_cast<int32_t>(w), static_cast<int32_t>(paths),
                                       offsets, pts, nullptr, nullptr, shape);
    // The buffers are freed whether or not the shape could be generated.
    oruDelete(pts);
    oruDelete(offsets);
    return rc;
}

IOruObject* COruPolylineImpl::clone() const {
    // A polyline without a collection clones to one that has none either.
    if (!m_pPaths)
        return new COruPolylineImpl();
    // Keeps the deep copy alive until the new polyline holds its own reference, then lets go of
    // it.
    TOruRef<COruPathCollectionImpl> paths(m_pPaths->deepCopy());
    if (!paths)
        return nullptr;
    return new COruPolylineImpl(paths.get());
}

void COruPolylineImpl::calcEnvelope() {
    addPartEnvelopes(m_pPaths, *this);
}

int COruPolylineImpl::addPaths(IOruFeatureGeometry* other) {
    // m_pPaths may still be null here, as in a default polyline. If nothing was appended, the
    // envelope is left as it was.
    if (!appendPartsOf(other, ORU_IID_POLYLINE, &IOruPolyline::getPaths, m_pPaths))
        return 0;
    updateEnvelope();
    return 1;
}
