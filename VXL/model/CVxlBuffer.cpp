/*
 * Turns a buffer element into stored values and two owned child nodes, and from these makes
 * map-unit distances and a spatial query on demand. read keeps the distances as given; conversion
 * happens in the getters, so a later setMapUnits still affects them. The target layer and query
 * are held by reference until the next successful read or the destructor, and callers get
 * references of their own.
 */
#include "CVxlBuffer.h"

#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "CVxlAttrImpl.h"
#include "CVxlSpatialQuery.h"
#include "IOruPolygon.h"
#include "IVxlBuffer.h"
#include "IVxlLayer.h"
#include "IVxlQuery.h"
#include "ScaleHandler.h"
#include "VelMapUnits.h"
#include "VxlIds.h"

CVxlBuffer::CVxlBuffer(int mapUnits) : m_mapUnits(mapUnits ? mapUnits : 1) {}

CVxlBuffer::~CVxlBuffer() {
    oruRelease(m_query);
    oruRelease(m_targetLayer);
}

bool CVxlBuffer::read(IVxlObject* element) {
    auto buffer = oruQuery<IVxlBuffer>(element, VXL_IID_BUFFER);
    // Nothing has been cleared yet at this point, so an element of another kind leaves the earlier
    // values in place.
    if (!buffer)
        return false;
    // Read again, the node holds only what the new element gives.
    m_text.remove();
    m_targetLayerName.remove();
    m_targetLayerId.remove();
    m_targetLayerUniqueId.remove();
    oruRelease(m_targetLayer);
    oruRelease(m_query);
    buffer->toString(m_text, nullptr);

    CVxlAttrImpl* attr = buffer->getDistance();
    m_distance = attr && attr->isSet() ? attr->getDouble() : 0.0;
    attr = buffer->getSmoothEdges();
    m_smoothEdges = attr && attr->isSet() ? attr->getDouble() : 0.0;
    attr = buffer->getBufferUnits();
    // Unit 0 stands for no units given, and inMapUnits then returns the values unconverted.
    m_bufferUnits = attr && attr->isSet() ? veloru_getUnitFromName(attr->getString()) : 0;

    TOruRef<IVxlObject> target(buffer->getTargetLayer());
    if (auto layer = oruQuery<IVxlLayer>(target.get(), VXL_IID_LAYER)) {
        CVxlAttrImpl* id = layer->getID();
        // The id wins over the name, and the unique id copies whichever was taken: with id "3" and
        // name "Roads", both ids are "3" and the name stays empty.
        if (id && id->isSet()) {
            m_targetLayerId = id->getString();
            m_targetLayerUniqueId = m_targetLayerId;
        } else {
            CVxlAttrImpl* name = layer->getName();
            if (name && name->isSet())
                m_targetLayerName = name->getString();
            m_targetLayerUniqueId = m_targetLayerName;
        }
        // A query child counts only with a target layer.
        if (TOruRef<IVxlQuery> query{buffer->getQuery()}) {
            m_query = new CVxlSpatialQuery(m_mapUnits);
            if (m_query)
                m_query->read(query.get());
        }
        // take hands the reference over to the member, so this comes after the last use of layer.
        m_targetLayer = layer.take();
    }

    attr = buffer->getProject();
    // Projecting is the default: only an attribute that is set and false turns it off.
    m_project = attr && attr->isSet() ? attr->getBool() != 0 : true;
    return true;
}

void CVxlBuffer::toString(COruUString& out) {
    out.append(m_text);
}

double CVxlBuffer::inMapUnits(double value) const {
    if (!m_bufferUnits)
        return value;
    return ScaleHandler::convert(value, m_bufferUnits, m_mapUnits);
}

double CVxlBuffer::getDistance() {
    return inMapUnits(m_distance);
}
double CVxlBuffer::getSmoothEdges() {
    return inMapUnits(m_smoothEdges);
}

IVxlLayer* CVxlBuffer::getVxlTargetLayer() {
    return oruWithRef(m_targetLayer);
}

CVxlSpatialQuery* CVxlBuffer::getQuery() {
    return oruWithRef(m_query);
}

IOruSpatialQuery* CVxlBuffer::getOruSpatialQuery(IOruPolygon* polygon) {
    if (!polygon)
        return nullptr;
    TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*polygon, 1));
    if (!filter)
        return nullptr;
    filter->setAreaIntersection(1);
    // The polygon filter is added to the target layer's own query, so that query's conditions
    // stay. If m_query exists but yields no query, the result is null; the search of all fields is
    // not used as a fallback.
    TOruRef<IOruSpatialQuery> query(
        m_query ? m_query->getOruSpatialQuery()
                : new COruSpatialQueryImpl(COruUString(u"#ALL#"), COruUString(), COruUString()));
    if (query)
        query->addSpatialFilter(filter.get());
    return query.take();
}
