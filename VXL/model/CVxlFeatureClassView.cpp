#include "CVxlFeatureClassView.h"

#include "IOruCoordSys.h"

CVxlFeatureClassView::CVxlFeatureClassView(IOruFeatureClass* shared, IOruCoordSys* coordSys)
    : m_shared(shared), m_coordSys(coordSys) {
    m_shared->addRef();
    if (m_coordSys)
        m_coordSys->addRef();
}

CVxlFeatureClassView::~CVxlFeatureClassView() {
    oruRelease(m_coordSys);
    oruRelease(m_shared);
}

IOruFeatureClass* CVxlFeatureClassView::getShared() {
    m_shared->addRef();
    return m_shared;
}

void CVxlFeatureClassView::addDataListener(IOruDataListener* listener) {
    m_shared->addDataListener(listener);
}

void CVxlFeatureClassView::removeDataListener(IOruDataListener* listener) {
    m_shared->removeDataListener(listener);
}

const COruUString& CVxlFeatureClassView::getName() const {
    return m_shared->getName();
}

IOruCursor* CVxlFeatureClassView::search(IOruQuery* query) {
    return m_shared->search(query);
}

IOruField* CVxlFeatureClassView::getField(int i) {
    return m_shared->getField(i);
}

int CVxlFeatureClassView::getFieldCount() {
    return m_shared->getFieldCount();
}

IOruFieldCollection* CVxlFeatureClassView::getFields() {
    return m_shared->getFields();
}

IOruField* CVxlFeatureClassView::getField(const COruUString& name) {
    return m_shared->getField(name);
}

IOruRow* CVxlFeatureClassView::getRecord(unsigned long recordNumber, const COruUString& subFields) {
    return m_shared->getRecord(recordNumber, subFields);
}

int CVxlFeatureClassView::getRecCount(IOruQuery* query) {
    return m_shared->getRecCount(query);
}

IOruEnvelope* CVxlFeatureClassView::getExtent() {
    return m_shared->getExtent();
}

IOruCoordSys* CVxlFeatureClassView::getCoordSys() {
    if (m_coordSys)
        m_coordSys->addRef();
    return m_coordSys;
}

void CVxlFeatureClassView::setCoordSys(IOruCoordSys* coordSys) {
    if (!coordSys)
        return;
    coordSys->addRef();
    oruRelease(m_coordSys);
    m_coordSys = coordSys;
}

OruFeatureType CVxlFeatureClassView::getFeatureType() {
    return m_shared->getFeatureType();
}

const COruUString& CVxlFeatureClassView::getShapeFieldName() {
    return m_shared->getShapeFieldName();
}

IOruGCIndexService* CVxlFeatureClassView::getGCIndexService(const char* style, int mode) {
    return m_shared->getGCIndexService(style, mode);
}

IOruGCIndexService* CVxlFeatureClassView::getGCIndexService2(const COruUString& directory,
                                                             const char* style, int mode) {
    return m_shared->getGCIndexService2(directory, style, mode);
}
