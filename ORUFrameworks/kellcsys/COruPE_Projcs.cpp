/*
 * Converts points in place through the engine, with the single-point forms running as arrays of
 * one.
 */
#include "COruPE_Projcs.h"

#include "COruPt.h"
#include "OruPointCast.h"
#include "projeng.h"

COruPE_Projcs::~COruPE_Projcs() {
    if (m_hCoordSys)
        pe_coordsys_del(m_hCoordSys);
}

int COruPE_Projcs::projToGeog(COruPt& point) {
    return projToGeog(&point, 1);
}

int COruPE_Projcs::projToGeog(COruPt* points, int count) {
    // An empty or null array counts as zero points and never reaches the engine.
    if (count <= 0 || !points)
        return 0;
    int n = pe_proj_to_geog(m_hCoordSys, count, oruPointPairs(points));
    // A negative engine result becomes 0, so callers only see a count.
    return n < 0 ? 0 : n;
}

int COruPE_Projcs::geogToProj(COruPt& point) {
    return geogToProj(&point, 1);
}

int COruPE_Projcs::geogToProj(COruPt* points, int count) {
    if (count <= 0 || !points)
        return 0;
    int n = pe_geog_to_proj(m_hCoordSys, count, oruPointPairs(points));
    return n < 0 ? 0 : n;
}
