#include "CVxlProjectingCursor.h"

#include "COruFeatureImpl.h"
#include "COruPointCoordSysApplicator.h"
#include "CVxlProjectedRow.h"
#include "IOruCoordSys.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "IOruQuery.h"
#include "OruApplicators.h"
#include "OruGeometryIds.h"
#include "kellgeomops.h"

CVxlProjectingCursor::CVxlProjectingCursor(IOruCursor* inner, IOruQuery* innerQuery,
                                           IOruCoordSys* from, IOruCoordSys* to, double accuracy)
    : m_pInner(inner), m_pInnerQuery(innerQuery), m_pFrom(from), m_pTo(to), m_accuracy(accuracy) {
    m_pInner->addRef();
    if (m_pInnerQuery)
        m_pInnerQuery->addRef();
    m_pFrom->addRef();
    if (m_pTo) {
        m_pTo->addRef();
        m_pProjector = new COruPointCoordSysApplicator(*m_pFrom, *m_pTo);
        if (!m_pProjector) {
            m_failed = true;
            m_error = COruUString("The features could not be projected: out of memory.");
            return;
        }
    }
    fetch();
}

CVxlProjectingCursor::CVxlProjectingCursor(const COruUString& error)
    : m_error(error), m_failed(true) {}

CVxlProjectingCursor::~CVxlProjectingCursor() {
    oruRelease(m_pCurrent);
    oruRelease(m_pProjector);
    oruRelease(m_pInner);
    oruRelease(m_pInnerQuery);
    oruRelease(m_pFrom);
    oruRelease(m_pTo);
}

IOruObject* CVxlProjectingCursor::clone() const {
    if (!m_pInner)
        return new CVxlProjectingCursor(m_error);
    IOruObject* copy = m_pInner->clone();
    auto* inner = copy ? static_cast<IOruCursor*>(copy->queryInterface(ORU_IID_CURSOR)) : nullptr;
    oruRelease(copy);
    if (!inner)
        return nullptr;
    auto* result = new CVxlProjectingCursor(inner, m_pInnerQuery, m_pFrom, m_pTo, m_accuracy);
    inner->release();
    return result;
}

IOruRow* CVxlProjectingCursor::next() {
    IOruRow* result = m_pCurrent;
    m_pCurrent = nullptr;
    if (result)
        fetch();
    return result;
}

int CVxlProjectingCursor::hasMore() {
    return m_pCurrent ? 1 : 0;
}

void CVxlProjectingCursor::reset() {
    oruRelease(m_pCurrent);
    if (!m_pInner || m_failed)
        return;
    m_pInner->reset();
    fetch();
}

void CVxlProjectingCursor::getCodePage(COruUString& codePage) {
    if (m_pInner)
        m_pInner->getCodePage(codePage);
    else
        codePage = COruUString();
}

int CVxlProjectingCursor::isValid() {
    return !m_failed && m_pInner && m_pInner->isValid() ? 1 : 0;
}

void CVxlProjectingCursor::getError(COruUString& text) {
    if (m_failed || !m_pInner)
        text = m_error;
    else
        m_pInner->getError(text);
}

void CVxlProjectingCursor::fetch() {
    oruRelease(m_pCurrent);
    if (m_failed || !m_pInner)
        return;
    while (m_pInner->hasMore()) {
        IOruRow* row = m_pInner->next();
        if (!row)
            return;
        IOruRow* out = project(row);
        row->release();
        if (out) {
            m_pCurrent = out;
            return;
        }
        if (m_failed)
            return;
    }
}

int CVxlProjectingCursor::shapeIndex(IOruRow* row) {
    if (m_nShapeIndex != -2)
        return m_nShapeIndex;
    m_nShapeIndex = -1;
    const int n = row->getFieldCount();
    for (int i = 0; i < n && m_nShapeIndex < 0; ++i) {
        IOruField* field = row->getField(i);
        if (field && field->getType() == IOruField::TYPE_SHAPE)
            m_nShapeIndex = i;
        oruRelease(field);
    }
    return m_nShapeIndex;
}

IOruRow* CVxlProjectingCursor::project(IOruRow* row) {
    auto* feature = static_cast<IOruFeature*>(row->queryInterface(ORU_IID_FEATURE));
    IOruFeatureGeometry* shape = feature ? feature->getGeometry() : nullptr;
    oruRelease(feature);
    if (!shape) {
        // A plain row, or a feature without a shape: nothing to project.
        row->addRef();
        return row;
    }
    shape = finishShape(shape);
    if (!shape)
        return nullptr;
    IOruRow* values = row;
    CVxlProjectedRow* projectedRow = nullptr;
    const int index = shapeIndex(row);
    if (index >= 0) {
        projectedRow = new CVxlProjectedRow(row, shape, index);
        values = projectedRow;
    }
    COruFeatureImpl* result = values ? new COruFeatureImpl(values, shape) : nullptr;
    oruRelease(projectedRow);
    shape->release();
    if (!result) {
        m_failed = true;
        m_error = COruUString("The features could not be projected: out of memory.");
    }
    return result;
}

IOruFeatureGeometry* CVxlProjectingCursor::finishShape(IOruFeatureGeometry* shape) {
    if (m_pProjector) {
        IOruGeometry* projected = FeatureGeometryApplicator(shape, *m_pProjector);
        shape->release();
        shape = projected ? static_cast<IOruFeatureGeometry*>(
                                projected->queryInterface(ORU_IID_FEATUREGEOMETRY))
                          : nullptr;
        oruRelease(projected);
        if (!shape)
            return nullptr; // projected out of reach
    }
    return generalizeForOutput(shape, m_accuracy);
}
