/*
 * Keeps rows and their constraints in two parallel vectors that add fills together, so that one
 * index names a raster in both.
 */
#include "CZelRasterConstraintHolder.h"

#include "ZelRasterRowImpl.h"
#include "zel.h"
#include "zel_raster.h"

CZelRasterConstraintHolder::~CZelRasterConstraintHolder() {
    for (ZE_RASCONSTRAINT* c : m_constraints)
        ZE_rasconstraint_free(c);
    for (ZelRasterRowImpl* r : m_rows)
        r->release();
}

void CZelRasterConstraintHolder::add(ZelRasterRowImpl* row, ZE_RASCONSTRAINT* constraint) {
    if (!row || !constraint) {
        // The constraint is freed even when the pair is refused, because the caller has given it
        // up with the call.
        if (constraint)
            ZE_rasconstraint_free(constraint);
        return;
    }
    row->addRef();
    m_rows.push_back(row);
    m_constraints.push_back(constraint);
}

// Indexes outside the range, negative ones included, give null, so the cast to size_t sees only
// valid values.
ZelRasterRowImpl* CZelRasterConstraintHolder::getRow(long index) const {
    return index >= 0 && index < getCount() ? m_rows[static_cast<size_t>(index)] : nullptr;
}

ZE_RASCONSTRAINT* CZelRasterConstraintHolder::getConstraint(long index) const {
    return index >= 0 && index < getCount() ? m_constraints[static_cast<size_t>(index)] : nullptr;
}
