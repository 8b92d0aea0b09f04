#pragma once

#include <cstdint>

#include "COruString.h"
#include "COruUString.h"
#include "CVxlObject.h"

class IOruCoordSys;

// A coordinate-system element (FEATURECOORDSYS, FILTERCOORDSYS, COORDSYS ...):
// a projection by text or id and an optional datum transformation by text or
// id. It makes the data-object coordinate system from the values it holds.
class IVxlCoordSys;

class CVxlCoordSys : public CVxlObject {
  public:
    CVxlCoordSys() = default;
    ~CVxlCoordSys() override;

    // A new node read from `element`, which is released here; null without an
    // element. The node is kept even when its read fails (it then has no
    // projection), as the nodes that hold coordinate systems expect.
    static CVxlCoordSys* readFrom(IVxlCoordSys* element);

    // False (and an error logged) when the element gives neither a projection
    // text nor an id; the node then has no projection.
    bool read(IVxlObject* element) override;
    // Appends the element text built from the data-object coordinate system.
    void toString(COruUString& out) override;

    // The data-object coordinate system with a reference added; null while no
    // projection is held, so that an unreadable element never stands in as a
    // valid, empty system.
    IOruCoordSys* getOruCoordSys();

    bool getPrjString(COruUString& out);
    bool getPrjID(int& id);
    bool getDatumString(COruUString& out);
    bool getDatumID(int& id);

    // Each setter replaces one value; the next getOruCoordSys makes a new
    // data-object system from the values then held (references handed out
    // before keep the old one).
    void setPrjString(COruUString text);
    void setPrjID(int id);
    void setDatumString(COruUString text);
    void setDatumID(int id);

  private:
    bool hasProjection() const { return m_prjString.length() > 0 || m_prjId != -1; }
    // Forgets the written text and the data-object system made from old values.
    void changed();

    COruString m_prjString;
    COruString m_datumString;
    int32_t m_prjId = -1;
    int32_t m_datumId = -1;
    COruUString m_tagName;
    COruUString m_written;
    IOruCoordSys* m_coordSys = nullptr;
};
