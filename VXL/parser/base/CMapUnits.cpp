#include "CMapUnits.h"

#include "VelMapUnits.h"

int CMapUnits::setMapUnits(COruUString& name) {
    m_units = veloru_getUnitFromName(name);
    return m_units;
}
