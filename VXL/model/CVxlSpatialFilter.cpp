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

// `geometry` projected from the system of `element` into `target`; the
// reference to `geometry` is consumed. Null when a system cannot be made (an
// unknown id or an unreadable text: the coordinates would otherwise be used
// unprojected) or nothing remains after the projection.
IOruGeometry* project(IOruGeometry* geometry, IVxlCoordSys* element, CVxlCoordSys* target) {
    IOruGeometry* projected = nullptr;
    CVxlCoordSys* source = new CVxlCoordSys();
    IOruCoordSys* from = nullptr;
    IOruCoordSys* to = target->getOruCoordSys();
    if (source && source->read(element))
        from = source->getOruCoordSys();
    if (from && to && from->getCoordSysError() == 0 && to->getCoordSysError() == 0) {
        COruPointCoordSysApplicator* applicator = new COruPointCoordSysApplicator(*from, *to);
        if (applicator) {
            projected = FilterGeometryApplicator(geometry, *applicator);
            applicator->release();
        }
    }
    oruRelease(from);
    oruRelease(to);
    oruRelease(source);
    geometry->release();
    return projected;
}

} // namespace

CVxlSpatialFilter::CVxlSpatialFilter(CVxlCoordSys* targetCoordSys, int mapUnits)
    : m_mapUnits(mapUnits ? mapUnits : 1), m_targetCoordSys(targetCoordSys) {
    if (m_targetCoordSys)
        m_targetCoordSys->addRef();
    if (COruPolygonImpl* empty = new COruPolygonImpl()) {
        m_filter = new COruSpatialFilterImpl(*empty, 1);
        empty->release();
    }
}

CVxlSpatialFilter::~CVxlSpatialFilter() {
    oruRelease(m_filter);
    oruRelease(m_buffer);
    oruRelease(m_element);
    oruRelease(m_targetCoordSys);
}

bool CVxlSpatialFilter::read(IVxlObject* element) {
    if (!element || !m_filter)
        return false;
    auto* filter = static_cast<IVxlSpatialFilter*>(element->queryInterface(VXL_IID_SPATIALFILTER));
    if (!filter)
        return false;
    oruRelease(m_element);
    m_element = filter;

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

    IOruGeometry* geometry = filter->getGeometry();
    if (geometry && m_targetCoordSys) {
        if (IVxlCoordSys* own = filter->getFilterCoordSys()) {
            geometry = project(geometry, own, m_targetCoordSys);
            own->release();
        }
    }
    if (!geometry) {
        reportError("msgBADPROJFILTERGEOM");
        return false;
    }

    IVxlBuffer* bufferElement = filter->getBuffer();
    if (!bufferElement) {
        m_filter->setGeometry(geometry);
        geometry->release();
        return true;
    }
    oruRelease(m_buffer);
    m_buffer = new CVxlBuffer(m_mapUnits);
    if (m_buffer)
        m_buffer->read(bufferElement);
    bufferElement->release();

    // The buffer is built around a feature geometry (multipoint, polyline or
    // polygon); anything else the request may bring gets a clean refusal.
    IOruPolygon* polygon = nullptr;
    auto* feature =
        static_cast<IOruFeatureGeometry*>(geometry->queryInterface(ORU_IID_FEATUREGEOMETRY));
    const int type = geometry->getType();
    if (m_buffer && feature && type >= ORU_FEATURE_POINT && type <= ORU_FEATURE_AREA) {
        COruFeatureBuffer* builder = new COruFeatureBuffer(
            static_cast<OruFeatureType>(type), m_buffer->getDistance(), m_buffer->getSmoothEdges());
        if (builder) {
            builder->addFeature(feature);
            polygon = builder->buildBuffer();
            builder->release();
        }
    }
    oruRelease(feature);
    geometry->release();
    if (!polygon) {
        reportError("msgBADBUF");
        return false;
    }
    m_filter->setGeometry(polygon);
    polygon->release();
    return true;
}

void CVxlSpatialFilter::toString(COruUString& out) {
    if (m_element)
        m_element->toString(out, nullptr);
}

COruSpatialFilterImpl* CVxlSpatialFilter::getOruSpatialFilter() {
    if (m_filter)
        m_filter->addRef();
    return m_filter;
}

CVxlBuffer* CVxlSpatialFilter::getBuffer() {
    if (m_buffer)
        m_buffer->addRef();
    return m_buffer;
}

CVxlSpatialFilter* CVxlSpatialFilter::copy() {
    TOruRef<CVxlSpatialFilter> twin(new CVxlSpatialFilter(m_targetCoordSys, m_mapUnits));
    if (!twin || !twin->m_filter || !m_filter)
        return nullptr;
    TOruRef<IOruGeometry> geometry(m_filter->getGeometry());
    TOruRef<IOruObject> copied(geometry ? geometry->clone() : nullptr);
    auto own = oruQuery<IOruGeometry>(copied.get(), ORU_IID_GEOMETRY);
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
    if (!(tolerance > 0) || !m_filter)
        return;
    IOruGeometry* geometry = m_filter->getGeometry();
    if (!geometry)
        return;
    const int type = geometry->getType();
    if (type == ORU_GEOMETRY_POLYLINE || type == ORU_GEOMETRY_POLYGON) {
        // The filter geometry may be shared with the parsed request element:
        // densify a copy and let the filter hold that.
        IOruObject* copy = geometry->clone();
        IOruObject* shape =
            copy ? copy->queryInterface(type == ORU_GEOMETRY_POLYLINE ? ORU_IID_POLYLINE
                                                                      : ORU_IID_POLYGON)
                 : nullptr;
        if (shape) {
            int done = type == ORU_GEOMETRY_POLYLINE
                           ? static_cast<IOruPolyline*>(shape)->densify(tolerance)
                           : static_cast<IOruPolygon*>(shape)->densify(tolerance);
            if (done) {
                auto* g = static_cast<IOruGeometry*>(copy->queryInterface(ORU_IID_GEOMETRY));
                if (g) {
                    g->updateEnvelope();
                    m_filter->setGeometry(g);
                    g->release();
                }
            }
            shape->release();
        }
        oruRelease(copy);
    }
    geometry->release();
}
