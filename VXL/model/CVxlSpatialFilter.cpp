/*
 * Turns a SPATIALFILTER element into a data-object filter. read takes the relation, then the
 * geometry, projects it when both the element and the query name a coordinate system, and, if a
 * buffer is asked for, replaces it by the polygon built around it. The steps depend on that order,
 * since the buffer is laid around projected coordinates. copy and densify work on clones of the
 * geometry, so a change made through one node does not reach another node or the parsed request.
 */
#include "CVxlSpatialFilter.h"

#include <unicode/uchar.h>

#include "COruFeatureBuffer.h"
#include "COruPointCoordSysApplicator.h"
#include "COruPolygonImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruUString.h"
#include "CVxlAttrImpl.h"
#include "CVxlBuffer.h"
#include "CVxlCoordSys.h"
#include "IOruCoordSys.h"
#include "IOruFeatureGeometry.h"
#include "IOruGeometry.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IVxlBuffer.h"
#include "IVxlCoordSys.h"
#include "IVxlSpatialFilter.h"
#include "OruApplicators.h"
#include "OruObjectImpl.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

void reportError(const char* key) {
    printMsg(ORU_LEVEL_ERROR, "kellvxl", key);
}

bool equalsIgnoringCase(const COruUString& text, const char16_t* expected) {
    return text.caseCompare(icu::UnicodeString(expected), U_FOLD_CASE_DEFAULT) == 0;
}

// `geometry` projected from the system of `element` into `target`. Empty
// when a system cannot be made (an unknown id or an unreadable text: the
// coordinates would otherwise be used unprojected) or nothing remains after
// the projection.
TOruRef<IOruGeometry> project(IOruGeometry* geometry, IVxlCoordSys* element, CVxlCoordSys* target) {
    TOruRef<CVxlCoordSys> source(new CVxlCoordSys());
    TOruRef<IOruCoordSys> from;
    TOruRef<IOruCoordSys> to(target->getOruCoordSys());
    if (source && source->read(element))
        from.reset(source->getOruCoordSys());
    // getCoordSysError is asked of both systems, because a system object can exist and still be
    // unusable.
    if (!from || !to || from->getCoordSysError() != 0 || to->getCoordSysError() != 0)
        return TOruRef<IOruGeometry>();
    TOruRef<COruPointCoordSysApplicator> applicator(
        new COruPointCoordSysApplicator(*from.get(), *to.get()));
    if (!applicator)
        return TOruRef<IOruGeometry>();
    return TOruRef<IOruGeometry>(FilterGeometryApplicator(geometry, *applicator.get()));
}

} // namespace

CVxlSpatialFilter::CVxlSpatialFilter(CVxlCoordSys* targetCoordSys, int mapUnits)
    : m_mapUnits(mapUnits ? mapUnits : 1), m_targetCoordSys(oruWithRef(targetCoordSys)) {
    // Without memory for the polygon or the filter, m_filter stays null; the constructor does not
    // report that, so read, copy and densify test for it.
    if (TOruRef<COruPolygonImpl> empty{new COruPolygonImpl()})
        m_filter = new COruSpatialFilterImpl(*empty.get(), 1);
}

CVxlSpatialFilter::~CVxlSpatialFilter() {
    oruRelease(m_filter);
    oruRelease(m_buffer);
    oruRelease(m_element);
    oruRelease(m_targetCoordSys);
}

bool CVxlSpatialFilter::read(IVxlObject* element) {
    if (!m_filter)
        return false;
    auto filter = oruQuery<IVxlSpatialFilter>(element, VXL_IID_SPATIALFILTER);
    if (!filter)
        return false;
    // Kept before the checks below, so toString writes the element even when this read then
    // refuses it.
    oruReplace(m_element, filter.get());

    // The relation has to be given: there is no default, and a missing one is refused like an
    // unknown one. Case does not matter, so "Area_Intersection" selects 1 and
    // "ENVELOPE_INTERSECTION" selects 0.
    CVxlAttrImpl* relation = filter->getRelation();
    if (relation && relation->isSet() &&
        equalsIgnoringCase(relation->getString(), u"area_intersection")) {
        m_filter->setAreaIntersection(1);
    } else if (relation && relation->isSet() &&
               equalsIgnoringCase(relation->getString(), u"envelope_intersection")) {
        m_filter->setAreaIntersection(0);
    } else {
        reportError("msgBADSPREL");
        return false;
    }

    TOruRef<IOruGeometry> geometry(filter->getGeometry());
    // A geometry without a coordinate system of its own is taken as it stands. A failed projection
    // empties the reference, which the next test then refuses with the same message as a missing
    // geometry.
    if (geometry && m_targetCoordSys) {
        if (TOruRef<IVxlCoordSys> own{filter->getFilterCoordSys()})
            geometry = project(geometry.get(), own.get(), m_targetCoordSys);
    }
    if (!geometry) {
        reportError("msgBADPROJFILTERGEOM");
        return false;
    }

    TOruRef<IVxlBuffer> bufferElement(filter->getBuffer());
    if (!bufferElement) {
        m_filter->setGeometry(geometry.get());
        return true;
    }
    oruRelease(m_buffer);
    m_buffer = new CVxlBuffer(m_mapUnits);
    if (m_buffer)
        m_buffer->read(bufferElement.get());

    // The buffer is built around a feature geometry (multipoint, polyline or
    // polygon); anything else the request may bring gets a clean refusal.
    TOruRef<IOruPolygon> polygon;
    auto feature = oruQuery<IOruFeatureGeometry>(geometry.get(), ORU_IID_FEATUREGEOMETRY);
    const int type = geometry->getType();
    // The range test guards the cast: the geometry's type number is used as an OruFeatureType, and
    // just the values from ORU_FEATURE_POINT to ORU_FEATURE_AREA are let through.
    if (m_buffer && feature && type >= ORU_FEATURE_POINT && type <= ORU_FEATURE_AREA) {
        TOruRef<COruFeatureBuffer> builder(new COruFeatureBuffer(static_cast<OruFeatureType>(type),
                                                                 m_buffer->getDistance(),
                                                                 m_buffer->getSmoothEdges()));
        if (builder) {
            builder->addFeature(feature.get());
            polygon.reset(builder->buildBuffer());
        }
    }
    // The ways to fail meet here: no memory, a geometry that is no feature geometry, a type
    // outside the range, or a builder that makes no polygon.
    if (!polygon) {
        reportError("msgBADBUF");
        return false;
    }
    m_filter->setGeometry(polygon.get());
    return true;
}

void CVxlSpatialFilter::toString(COruUString& out) {
    if (m_element)
        m_element->toString(out, nullptr);
}

COruSpatialFilterImpl* CVxlSpatialFilter::getOruSpatialFilter() {
    return oruWithRef(m_filter);
}

CVxlBuffer* CVxlSpatialFilter::getBuffer() {
    return oruWithRef(m_buffer);
}

CVxlSpatialFilter* CVxlSpatialFilter::copy() {
    TOruRef<CVxlSpatialFilter> twin(new CVxlSpatialFilter(m_targetCoordSys, m_mapUnits));
    if (!twin || !twin->m_filter || !m_filter)
        return nullptr;
    TOruRef<IOruGeometry> geometry(m_filter->getGeometry());
    TOruRef<IOruObject> copied(geometry ? geometry->clone() : nullptr);
    auto own = oruQuery<IOruGeometry>(copied.get(), ORU_IID_GEOMETRY);
    // Tells a failed clone from a filter that has no geometry: the first gives null, the second
    // goes on and leaves the twin its empty polygon.
    if (geometry && !own)
        return nullptr;
    if (own)
        twin->m_filter->setGeometry(own.get());
    twin->m_filter->setRelation(m_filter->getRelation());
    twin->m_filter->setExtentFlag(m_filter->getExtentFlag());
    twin->m_filter->setClip(m_filter->getClip());
    oruReplace(twin->m_buffer, m_buffer);
    oruReplace(twin->m_element, m_element);
    return twin.take();
}

void CVxlSpatialFilter::densify(double tolerance) {
    // The negated comparison also turns away NaN, for which a test for above 0 is false.
    if (!(tolerance > 0) || !m_filter)
        return;
    TOruRef<IOruGeometry> geometry(m_filter->getGeometry());
    if (!geometry)
        return;
    const int type = geometry->getType();
    if (type != ORU_GEOMETRY_POLYLINE && type != ORU_GEOMETRY_POLYGON)
        return;
    // The filter geometry may be shared with the parsed request element:
    // densify a copy and let the filter hold that.
    TOruRef<IOruObject> copy(geometry->clone());
    bool done = false;
    if (type == ORU_GEOMETRY_POLYLINE) {
        if (auto line = oruQuery<IOruPolyline>(copy.get(), ORU_IID_POLYLINE))
            done = line->densify(tolerance) != 0;
    } else if (auto area = oruQuery<IOruPolygon>(copy.get(), ORU_IID_POLYGON)) {
        done = area->densify(tolerance) != 0;
    }
    if (!done)
        return;
    if (auto densified = oruQuery<IOruGeometry>(copy.get(), ORU_IID_GEOMETRY)) {
        // The envelope is brought up to date before the filter takes the copy, so it does not get
        // one from before the densifying.
        densified->updateEnvelope();
        m_filter->setGeometry(densified.get());
    }
}
