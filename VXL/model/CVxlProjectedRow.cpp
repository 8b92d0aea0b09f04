/*
 * Answers the row calls by forwarding them to the held row, except for the value at the shape
 * index. That value is one variant, built in the constructor around the replacement geometry and
 * shared by every getValue call for that index.
 */
#include "CVxlProjectedRow.h"

#include "COruVariant.h"
#include "IOruFeatureGeometry.h"
#include "OruGeometryIds.h"

CVxlProjectedRow::CVxlProjectedRow(IOruRow* row, IOruFeatureGeometry* geometry, int shapeIndex)
    : m_pRow(oruWithRef(row)), m_pGeometry(oruWithRef(geometry)), m_nShapeIndex(shapeIndex) {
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
    // The caller gets a reference of its own and may release it while the row keeps the variant.
    if (i == m_nShapeIndex)
        return oruWithRef(m_pShapeValue);
    return m_pRow->getValue(i);
}

int CVxlProjectedRow::find(const COruUString& name) const {
    return m_pRow->find(name);
}

const COruUString& CVxlProjectedRow::getValueDescription(int i) const {
    return m_pRow->getValueDescription(i);
}

IOruObject* CVxlProjectedRow::clone() const {
    TOruRef<IOruObject> rowCopy(m_pRow->clone());
    auto row = oruQuery<IOruRow>(rowCopy.get(), ORU_IID_ROW);
    TOruRef<IOruObject> geometryCopy(m_pGeometry->clone());
    auto geometry = oruQuery<IOruFeatureGeometry>(geometryCopy.get(), ORU_IID_FEATUREGEOMETRY);
    if (!row || !geometry)
        return nullptr;
    // The new row adds its own references, so the local holders can let go of theirs on return.
    return new CVxlProjectedRow(row.get(), geometry.get(), m_nShapeIndex);
}
