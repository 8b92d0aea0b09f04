#pragma once

#include "OruObjectImpl.h"

class COruUString;

// The map units of a document, shared by every context copied from one.
class CMapUnits : public TOruObject<IOruObject> {
  public:
    // Sets the code from a unit name (0 for an unknown name); returns it.
    int setMapUnits(COruUString& name);
    int getMapUnits() const { return m_units; }

  private:
    int m_units = 0;
};
