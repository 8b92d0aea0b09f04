#include "CVxlProjectedRow.h"

#include "COruVariant.h"
#include "IOruFeatureGeometry.h"
#include "OruGeometryIds.h"

CVxlProjectedRow::CVxlProjectedRow(IOruRow* row, IOruFeatureGeometry* geometry, int shapeIndex)
    : m_pRow(row), m_pGeometry(geometry), m_nShapeIndex(shapeIndex) {
    m_pRow->addRef();
    m_pGeometry->addRef();
    m_pShapeValue = new COruVariant(m_pGeometry);
}

CVxlProjectedRow::~CVxlProjectedRow() {
    oruRelease(m_pShapeValue);
    oruRelease(m_pGeometry);
    oruRelease(m_pRow);
}

IOruField* CVxlProjectedRow::getField(int i) const {
    return m_pRow->getField(i);
}

int CVxlProjectedRow::getFieldCount() const {
    return m_pRow->getFieldCount();
}

COruVariant* CVxlProjectedRow::getValue(int i) const {
    if (i == m_nShapeIndex) {
        if (m_pShapeValue)
            m_pShapeValue->addRef();
        return m_pShapeValue;
    }
    return m_pRow->getValue(i);
}

int CVxlProjectedRow::find(const COruUString& name) const {
    return m_pRow->find(name);
}

const COruUString& CVxlProjectedRow::getValueDescription(int i) const {
    return m_pRow->getValueDescription(i);
}

IOruObject* CVxlProjectedRow::clone() const {
    IOruObject* rowCopy = m_pRow->clone();
    IOruRow* row = rowCopy ? static_cast<IOruRow*>(rowCopy->queryInterface(ORU_IID_ROW)) : nullptr;
    oruRelease(rowCopy);
    IOruObject* geometryCopy = m_pGeometry->clone();
    auto* geometry = geometryCopy ? static_cast<IOruFeatureGeometry*>(
                                        geometryCopy->queryInterface(ORU_IID_FEATUREGEOMETRY))
                                  : nullptr;
    oruRelease(geometryCopy);
    CVxlProjectedRow* copy = nullptr;
    if (row && geometry)
        copy = new CVxlProjectedRow(row, geometry, m_nShapeIndex);
    oruRelease(row);
    oruRelease(geometry);
    return copy;
}
