/*
 * Builds polygons from flat point and offset arrays, keeps them as a reference-counted ring
 * collection and writes them out as SG shapes. Edits run over the rings one by one and then deal
 * with what the polygon has cached: generalize, densify and addRings drop the centroid, and
 * generalize and addRings also rebuild the envelopes. The centroid is computed on first request
 * and kept until it is dropped. Conversion first tries to generate the shape in one call and falls
 * back to uniting the rings one at a time.
 */
#include "COruPolygonImpl.h"

#include "COruPtArray.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "IOruEnvelope.h"
#include "geomparts.h"
#include "kellgeomops.h"
#include "kellutil.h"
#include "pointalgo.h"

COruPolygonImpl::COruPolygonImpl() : m_pRings(new COruRingCollectionImpl(0UL)) {}

COruPolygonImpl::COruPolygonImpl(COruRingCollectionImpl* rings) : m_pRings(rings) {
    if (m_pRings)
        m_pRings->addRef();
}

COruPolygonImpl::COruPolygonImpl(unsigned long n) : m_pRings(new COruRingCollectionImpl(n)) {}

COruPolygonImpl::COruPolygonImpl(COruPt* points, unsigned long pointCount, unsigned long partCount,
                                 unsigned long* partOffsets, unsigned long ringCount,
                                 unsigned long* ringOffsets, double tolerance) {
    assemble(points, pointCount, partCount, partOffsets, ringCount, ringOffsets, tolerance);
}

COruPolygonImpl::COruPolygonImpl(COruPtArray& points, unsigned long partCount,
                                 unsigned long* partOffsets, unsigned long ringCount,
                                 unsigned long* ringOffsets, double tolerance) {
    assemble(points.getPoints(), static_cast<unsigned long>(points.getCount()), partCount,
             partOffsets, ringCount, ringOffsets, tolerance);
}

void COruPolygonImpl::assemble(COruPt* points, unsigned long pointCount, unsigned long partCount,
                               unsigned long* partOffsets, unsigned long ringCount,
                               unsigned long* ringOffsets, double tolerance) {
    // Larger counts build nothing and end with the empty collection below; the casts to long rely
    // on this bound.
    const unsigned long limit = static_cast<unsigned long>(INT32_MAX);
    if (pointCount <= limit && partCount <= limit && ringCount <= limit) {
        // With rings given, the parts only group them: every ring is made
        // from the ring offsets. Without, each part is one ring.
        if (ringCount > 0)
            m_pRings = new COruRingCollectionImpl(points, static_cast<long>(pointCount),
                                                  static_cast<long>(ringCount), ringOffsets);
        else if (partCount > 0)
            m_pRings = new COruRingCollectionImpl(points, static_cast<long>(pointCount),
                                                  static_cast<long>(partCount), partOffsets);
    }
    // An assembled polygon always asks for a collection, also when both counts are 0 or too large.
    if (!m_pRings)
        m_pRings = new COruRingCollectionImpl(0UL);
    // A tolerance of 0 keeps the points as given and skips the envelope update that generalize
    // does.
    if (tolerance > 1e-20)
        generalize(tolerance);
}

// The envelope part starts afresh instead of being copied, unlike in the copy constructor of
// COruPathImpl.
COruPolygonImpl::COruPolygonImpl(const COruPolygonImpl& other)
    : TOruObject(other), COruEnvelopeMixin(), COruAllocated() {
    if (other.m_pRings)
        m_pRings = new COruRingCollectionImpl(*other.m_pRings);
    if (other.m_nCentroidValid) {
        m_dCentroidX = other.m_dCentroidX;
        m_dCentroidY = other.m_dCentroidY;
        m_dArea = other.m_dArea;
        m_nCentroidValid = 1;
    }
}

COruPolygonImpl::~COruPolygonImpl() {
    oruRelease(m_pRings);
}

void COruPolygonImpl::updateEnvelope() {
    // The rings go first, because calcEnvelope puts the polygon's envelope together from theirs.
    forEachPart(m_pRings, [](COruRingImpl& ring) { ring.updateEnvelope(); });
    COruEnvelopeMixin::updateEnvelope();
}

int COruPolygonImpl::isEmpty() {
    return getCount() == 0 ? 1 : 0;
}

// Gives 0 without a collection, which is why loops bounded by it may use m_pRings without testing
// it.
long COruPolygonImpl::getCount() {
    return m_pRings ? m_pRings->count() : 0;
}

IOruFeatureGeometry* COruPolygonImpl::intersect(IOruPolygon* other) {
    return intersectFeatureGeometry(this, other, "COruPolygonImpl::intersect()");
}

IOruFeatureGeometry* COruPolygonImpl::clip(IOruEnvelope* rect) {
    return clipFeatureGeometry(this, rect, "COruPolygonImpl::clip()");
}

IOruRing* COruPolygonImpl::getRing(long i) {
    return m_pRings ? m_pRings->getRing(i) : nullptr;
}

IOruRingCollection* COruPolygonImpl::getRings() {
    if (!m_pRings)
        return nullptr;
    // This reference is for the caller, who has to release it.
    m_pRings->addRef();
    return m_pRings;
}

// The area is the sum over the rings, but the centroid is that of the single ring with the largest
// area, not a weighted mean. Rings with areas 10 and 4 give area 14 and the centroid of the first.
// Rings that are null or report an error are skipped. Without any usable ring the results are all
// 0, and that answer is cached too.
int COruPolygonImpl::getCentroid(double& x, double& y, double& area) {
    if (!m_nCentroidValid) {
        double total = 0.0, best = -1.0, bx = 0.0, by = 0.0;
        for (long i = 0; i < getCount(); ++i) {
            COruRingImpl* ring = m_pRings->at(i);
            double rx = 0.0, ry = 0.0, ra = 0.0;
            if (!ring || ring->getCentroid(rx, ry, ra) != 0)
                continue;
            total += ra;
            // best starts at -1 so that a ring of area 0 can still supply the centroid; between
            // equal areas the earlier ring wins.
            if (ra > best) {
                best = ra;
                bx = rx;
                by = ry;
            }
        }
        m_dCentroidX = bx;
        m_dCentroidY = by;
        m_dArea = total;
        m_nCentroidValid = 1;
    }
    x = m_dCentroidX;
    y = m_dCentroidY;
    area = m_dArea;
    return 0;
}

void COruPolygonImpl::generalize(double tolerance) {
    forEachPart(m_pRings, [tolerance](COruRingImpl& ring) { ring.generalize(tolerance); });
    m_nCentroidValid = 0;
    updateEnvelope();
}

int COruPolygonImpl::densify(double step) {
    // Written as a negated comparison so that NaN is caught as well. Too small a step counts as
    // success with nothing to do.
    if (!(step >= 1e-20))
        return 1;
    // Checked as a whole first: a refused request changes no ring.
    double total = 0.0;
    for (long i = 0; i < getCount(); ++i) {
        COruRingImpl* ring = m_pRings->at(i);
        if (!ring)
            continue;
        const long m = densifyCount(ring->getPointArray(), ring->getPointCount(), step);
        if (m < 0)
            return 0;
        // Summed as a double, so adding up the ring counts cannot overflow an integer before the
        // limit is tested.
        total += static_cast<double>(m);
        if (total > static_cast<double>(ORU_DENSIFY_MAX_POINTS))
            return 0;
    }
    int ok = 1;
    // A negative result from one ring does not stop the loop; the other rings are still densified,
    // so 0 from here does not mean that nothing changed.
    forEachPart(m_pRings, [&ok, step](COruRingImpl& ring) {
        if (ring.densify(step) < 0)
            ok = 0;
    });
    m_nCentroidValid = 0;
    return ok;
}

IOruObject* COruPolygonImpl::clone() const {
    // Holds the cloned collection until the new polygon has added its own reference. The clone
    // starts without a cached centroid.
    TOruRef<COruRingCollectionImpl> rings(
        m_pRings ? static_cast<COruRingCollectionImpl*>(m_pRings->clone())
                 : new COruRingCollectionImpl(0UL));
    if (!rings)
        return nullptr;
    return new COruPolygonImpl(rings.get());
}

void COruPolygonImpl::calcEnvelope() {
    addPartEnvelopes(m_pRings, *this);
}

int COruPolygonImpl::addRings(IOruFeatureGeometry* other) {
    // When nothing was appended the rings are as before, so the cached centroid and envelope stay
    // valid.
    if (!appendPartsOf(other, ORU_IID_POLYGON, &IOruPolygon::getRings, m_pRings))
        return 0;
    m_nCentroidValid = 0;
    updateEnvelope();
    return 1;
}

// Returns 0 on success, otherwise an SG error code. The centroid and envelope caches are not
// involved.
int COruPolygonImpl::ConvertToSgShape(SG_SHAPE shape) {
    double t = 0.0;
    {
        double units = 0.0;
        // t is the size of one shape unit in coordinates: 1000 units give 0.001. It stays 0 when
        // the units cannot be read, and is passed on to the weeding and to toShape.
        if (getShapeXYUnits(shape, units) == 0 && units > 0.0)
            t = 1.0 / units;
    }
    const long rings = getCount();
    long total = 0;
    for (long i = 0; i < rings; ++i) {
        COruRingImpl* ring = m_pRings->at(i);
        // One extra slot per ring leaves room for a closing point: rings of 4 and 5 points reserve
        // 5 + 6 = 11. The limit is there because the SG call takes 32-bit counts.
        total += ring ? ring->getPointCount() + 1 : 0;
        if (total > INT32_MAX)
            return SG_TOO_MANY_POINTS;
    }
    // The extra element in both buffers keeps the size above zero for a polygon without rings,
    // where a null from a zero-sized request would look like a lack of memory.
    SG_POINT* pts =
        static_cast<SG_POINT*>(oruMalloc(static_cast<size_t>(total + 1) * sizeof(SG_POINT)));
    int32_t* offsets =
        static_cast<int32_t*>(oruMalloc(static_cast<size_t>(rings + 1) * sizeof(int32_t)));
    if (!pts || !offsets) {
        oruDelete(pts);
        oruDelete(offsets);
        return SG_OUT_OF_MEMORY;
    }
    long w = 0;
    int32_t parts = 0;
    for (long i = 0; i < rings; ++i) {
        COruRingImpl* ring = m_pRings->at(i);
        if (!ring)
            continue;
        // w moves on only for a ring that is kept, so the next ring overwrites the points of a
        // dropped one. If three rings write 5, 3 and 4 points, the offsets are 0 and 5, parts is 2
        // and w ends at 9.
        const long written =
            weedRingPoints(ring->getPointArray(), ring->getPointCount(), t, pts + w);
        if (written <= 3)
            continue; // too few points for a ring: left out with its part
        offsets[parts++] = static_cast<int32_t>(w);
        w += written;
    }
    int rc = SgShapeGeneratePolygon(static_cast<int32_t>(w), parts, offsets, pts, nullptr, nullptr,
                                    shape);
    // Both buffers can go before the result is looked at, since the fallback reads the rings
    // again.
    oruDelete(pts);
    oruDelete(offsets);
    if (rc == SG_SUCCESS)
        return 0;

    // Fallback: unite the rings one by one (holes included).
    SG_COORDREF ref = nullptr;
    SG_SHAPE temp = nullptr;
    SG_SHAPE united = nullptr;
    // Each step runs only if the one before succeeded. The handles start as null, so the cleanup
    // frees just what was created. Both work shapes use the target's own coordinate reference.
    rc = SgCoordRefCreate(&ref);
    if (rc == SG_SUCCESS)
        rc = SgShapeGetCoordRef(shape, ref);
    if (rc == SG_SUCCESS)
        rc = SgShapeCreate(ref, &temp);
    if (rc == SG_SUCCESS)
        rc = SgShapeCreate(ref, &united);
    bool first = true;
    for (long i = 0; rc == SG_SUCCESS && i < rings; ++i) {
        COruRingImpl* ring = m_pRings->at(i);
        if (!ring)
            continue;
        // The first ring goes straight into shape. Each later one is made in temp, united with
        // shape into united and copied back, so after the third ring shape holds (1 + 2) + 3. An
        // error ends the loop and its code is returned.
        if (first) {
            rc = ring->toShape(shape, t);
            first = false;
            continue;
        }
        rc = ring->toShape(temp, t);
        if (rc == SG_SUCCESS)
            rc = SgShapeUnion(shape, temp, united);
        if (rc == SG_SUCCESS)
            rc = SgShapeDuplicate(united, shape);
    }
    if (united)
        SgShapeFree(united);
    if (temp)
        SgShapeFree(temp);
    if (ref)
        SgCoordRefFree(ref);
    return rc;
}
