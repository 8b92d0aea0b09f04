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
    if (!element)
        return false;
    auto* buffer = static_cast<IVxlBuffer*>(element->queryInterface(VXL_IID_BUFFER));
    if (!buffer)
        return false;
    m_text.remove();
    buffer->toString(m_text, nullptr);

    CVxlAttrImpl* attr = buffer->getDistance();
    m_distance = attr && attr->isSet() ? attr->getDouble() : 0.0;
    attr = buffer->getSmoothEdges();
    m_smoothEdges = attr && attr->isSet() ? attr->getDouble() : 0.0;
    attr = buffer->getBufferUnits();
    m_bufferUnits = attr && attr->isSet() ? veloru_getUnitFromName(attr->getString()) : 0;

    if (IVxlObject* target = buffer->getTargetLayer()) {
        auto* layer = static_cast<IVxlLayer*>(target->queryInterface(VXL_IID_LAYER));
        target->release();
        if (layer) {
            CVxlAttrImpl* id = layer->getID();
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
            if (IVxlQuery* query = buffer->getQuery()) {
                CVxlSpatialQuery* node = new CVxlSpatialQuery(m_mapUnits);
                if (node) {
                    node->read(query);
                    oruRelease(m_query);
                    m_query = node;
                }
                query->release();
            }
            oruRelease(m_targetLayer);
            m_targetLayer = layer;
        }
    }

    attr = buffer->getProject();
    m_project = attr && attr->isSet() ? attr->getBool() != 0 : true;
    buffer->release();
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
    if (m_targetLayer)
        m_targetLayer->addRef();
    return m_targetLayer;
}

CVxlSpatialQuery* CVxlBuffer::getQuery() {
    if (m_query)
        m_query->addRef();
    return m_query;
}

IOruSpatialQuery* CVxlBuffer::getOruSpatialQuery(IOruPolygon* polygon) {
    if (!polygon)
        return nullptr;
    COruSpatialFilterImpl* filter = new COruSpatialFilterImpl(*polygon, 1);
    if (!filter)
        return nullptr;
    filter->setAreaIntersection(1);
    IOruSpatialQuery* query = nullptr;
    if (m_query)
        query = m_query->getOruSpatialQuery();
    else
        query = new COruSpatialQueryImpl(COruUString(u"#ALL#"), COruUString(), COruUString());
    if (query)
        query->addSpatialFilter(filter);
    filter->release();
    return query;
}
