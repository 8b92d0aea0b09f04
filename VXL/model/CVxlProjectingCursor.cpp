/*
 * Keeps one finished feature in m_pCurrent, ahead of the caller. The constructor, next and reset
 * fill it through fetch, which pulls rows from the inner cursor until project returns one. For a
 * feature with a shape, project has finishShape reproject and generalize the geometry and then
 * builds a new feature from row and geometry. m_failed is set when an object cannot be created or
 * the cursor was built from an error text; no row is fetched after that, and isValid and getError
 * answer from the cursor's own state.
 */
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
    : m_pInner(oruWithRef(inner)), m_pInnerQuery(oruWithRef(innerQuery)), m_pFrom(oruWithRef(from)),
      m_pTo(oruWithRef(to)), m_accuracy(accuracy) {
    // Without an output system no applicator is made, and finishShape skips the projection step.
    if (m_pTo) {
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
    TOruRef<IOruObject> copy(m_pInner->clone());
    auto inner = oruQuery<IOruCursor>(copy.get(), ORU_IID_CURSOR);
    if (!inner)
        return nullptr;
    return new CVxlProjectingCursor(inner.get(), m_pInnerQuery, m_pFrom, m_pTo, m_accuracy);
}

IOruRow* CVxlProjectingCursor::next() {
    // The held reference passes to the caller. m_pCurrent is cleared before fetch because fetch
    // releases it, which would take away the row being returned.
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
    // With inner rows A, B and C, where B does not survive the projection, the constructor stores
    // A; the first next returns A, passes over B and stores C, so hasMore stays 1.
    while (m_pInner->hasMore()) {
        TOruRef<IOruRow> row(m_pInner->next());
        if (!row)
            return;
        IOruRow* out = project(row.get());
        if (out) {
            m_pCurrent = out;
            return;
        }
        // A null from project means either a row passed over or a failure; only the failure ends
        // the loop here.
        if (m_failed)
            return;
    }
}

int CVxlProjectingCursor::shapeIndex(IOruRow* row) {
    // The index found, or -1 for no shape field, is kept for all later rows, so the inner cursor's
    // rows must share one field order.
    if (m_nShapeIndex != -2)
        return m_nShapeIndex;
    m_nShapeIndex = -1;
    const int n = row->getFieldCount();
    for (int i = 0; i < n && m_nShapeIndex < 0; ++i) {
        TOruRef<IOruField> field(row->getField(i));
        if (field && field->getType() == IOruField::TYPE_SHAPE)
            m_nShapeIndex = i;
    }
    return m_nShapeIndex;
}

IOruRow* CVxlProjectingCursor::project(IOruRow* row) {
    auto feature = oruQuery<IOruFeature>(row, ORU_IID_FEATURE);
    TOruRef<IOruFeatureGeometry> shape(feature ? feature->getGeometry() : nullptr);
    if (!shape) // a plain row, or a feature without a shape: nothing to project
        return oruWithRef(row);
    shape.reset(finishShape(shape.take()));
    if (!shape)
        return nullptr;
    IOruRow* values = row;
    TOruRef<CVxlProjectedRow> projectedRow;
    const int index = shapeIndex(row);
    if (index >= 0) {
        // The row's own shape value is still the geometry as read, so it is replaced here. Below,
        // values is null only if this allocation fails.
        projectedRow.reset(new CVxlProjectedRow(row, shape.get(), index));
        values = projectedRow.get();
    }
    COruFeatureImpl* result = values ? new COruFeatureImpl(values, shape.get()) : nullptr;
    if (!result) {
        m_failed = true;
        m_error = COruUString("The features could not be projected: out of memory.");
    }
    return result;
}

IOruFeatureGeometry* CVxlProjectingCursor::finishShape(IOruFeatureGeometry* shape) {
    TOruRef<IOruFeatureGeometry> held(shape);
    if (m_pProjector) {
        TOruRef<IOruGeometry> projected(FeatureGeometryApplicator(held.get(), *m_pProjector));
        held = oruQuery<IOruFeatureGeometry>(projected.get(), ORU_IID_FEATUREGEOMETRY);
        if (!held)
            return nullptr; // projected out of reach
    }
    // Generalizing changes the shape in place: the inner cursor's own shape
    // may be shared (a shapefile's feature class keeps its shapes from
    // search to search), so a copy is generalized.
    if (m_accuracy > 0 && held.get() == shape) {
        // The pointer still equals shape when no projection has put a new geometry in its place; a
        // newly projected one needs no second copy.
        TOruRef<IOruObject> copy(held->clone());
        held = oruQuery<IOruFeatureGeometry>(copy.get(), ORU_IID_FEATUREGEOMETRY);
        if (!held)
            return nullptr;
    }
    return generalizeForOutput(held.take(), m_accuracy);
}
