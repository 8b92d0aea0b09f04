#include "CZelFeatureClassImpl.h"

#include "CZelLayerImpl.h"
#include "CZelTableImpl.h"
#include "IOruCoordSys.h"
#include "IOruFieldCollection.h"
#ifdef KELLZEL_GCINDEX
#include "kellins.h"
#endif

CZelFeatureClassImpl::CZelFeatureClassImpl(CZelLayerImpl* layer, OruFeatureType type,
                                           const COruUString& geoIndexDirectory)
    : m_layer(layer), m_type(type), m_geoIndexDirectory(geoIndexDirectory) {
    m_layer->internalAddRef();
    m_name = m_layer->getName();
    switch (type) {
    case ORU_FEATURE_POINT:
        m_name.append(u".Point");
        break;
    case ORU_FEATURE_LINE:
        m_name.append(u".Line");
        break;
    case ORU_FEATURE_AREA:
        m_name.append(u".Area");
        break;
    default:
        break;
    }
}

CZelFeatureClassImpl::~CZelFeatureClassImpl() {
    oruRelease(m_ownCoordSys);
    m_layer->internalRelease();
}

IOruObject* CZelFeatureClassImpl::clone() const {
    auto* copy = new CZelFeatureClassImpl(m_layer, m_type, m_geoIndexDirectory);
    if (copy)
        oruReplace(copy->m_ownCoordSys, m_ownCoordSys);
    return copy;
}

IOruCursor* CZelFeatureClassImpl::search(IOruQuery* query) {
    TOruRef<CZelTableImpl> table(m_layer->getTable());
    return table ? table->search2(query, m_type, m_ownCoordSys) : nullptr;
}

IOruField* CZelFeatureClassImpl::getField(int i) {
    TOruRef<CZelTableImpl> table(m_layer->getTable());
    return table ? table->getField(i) : nullptr;
}

int CZelFeatureClassImpl::getFieldCount() {
    TOruRef<CZelTableImpl> table(m_layer->getTable());
    return table ? table->getFieldCount() : 0;
}

IOruFieldCollection* CZelFeatureClassImpl::getFields() {
    TOruRef<CZelTableImpl> table(m_layer->getTable());
    return table ? table->getFields() : nullptr;
}

IOruField* CZelFeatureClassImpl::getField(const COruUString& name) {
    TOruRef<CZelTableImpl> table(m_layer->getTable());
    return table ? table->getField(name) : nullptr;
}

IOruRow* CZelFeatureClassImpl::getRecord(unsigned long recordNumber, const COruUString& subFields) {
    TOruRef<CZelTableImpl> table(m_layer->getTable());
    return table ? table->getRecord(recordNumber, subFields) : nullptr;
}

int CZelFeatureClassImpl::getRecCount(IOruQuery* query) {
    TOruRef<CZelTableImpl> table(m_layer->getTable());
    return table ? table->getRecCount(query) : 0;
}

IOruEnvelope* CZelFeatureClassImpl::getExtent() {
    return m_layer->getExtent();
}

IOruCoordSys* CZelFeatureClassImpl::getCoordSys() {
    return m_ownCoordSys ? oruWithRef(m_ownCoordSys) : m_layer->getCoordSys();
}

void CZelFeatureClassImpl::setCoordSys(IOruCoordSys* coordSys) {
    if (coordSys)
        oruReplace(m_ownCoordSys, coordSys);
}

const COruUString& CZelFeatureClassImpl::getShapeFieldName() {
    m_shapeFieldName = m_layer->getShapeFieldName();
    return m_shapeFieldName;
}

IOruGCIndexService* CZelFeatureClassImpl::getGCIndexService(const char* style, int mode) {
    if (m_geoIndexDirectory.isEmpty())
        return nullptr;
#ifdef KELLZEL_GCINDEX
    return createGCIndexService(this, m_geoIndexDirectory, style, mode);
#else
    (void)style;
    (void)mode;
    return nullptr;
#endif
}

IOruGCIndexService* CZelFeatureClassImpl::getGCIndexService2(const COruUString& directory,
                                                             const char* style, int mode) {
#ifdef KELLZEL_GCINDEX
    if (!directory.isEmpty())
        return createGCIndexService(this, directory, style, mode);
#endif
    return getGCIndexService(style, mode);
}
