/*
 * Passes the cell, which may be null, to freeShape on destruction.
 */
#include "COruShape.h"

#include "OruHorizon.h"

COruShape::~COruShape() {
    freeShape(m_pCell);
}
