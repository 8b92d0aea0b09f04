/*
 * Deletes the engine handle along with its holder, skipping a null one.
 */
#include "COruPE_Geogcs.h"

#include "projeng.h"

COruPE_Geogcs::~COruPE_Geogcs() {
    if (m_hCoordSys)
        pe_coordsys_del(m_hCoordSys);
}
