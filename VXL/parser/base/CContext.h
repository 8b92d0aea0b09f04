#pragma once

#include <unicode/umachine.h>

#include "COruUString.h"

class CFormatter;
class CMapUnits;

// What the elements of one document share: the number formatter of the
// request's locale, the map units, the protocol version, the coordinate and
// tuple separators and the resolution. Every element copies the context of
// the element that created it.
class CContext {
  public:
    CContext();
    explicit CContext(CFormatter* formatter);
    // A copy sharing the parent's formatter and map units (null: an empty context).
    explicit CContext(CContext* parent);
    ~CContext();
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;

    // With one reference added for the caller, or null.
    CFormatter* getFormatter();
    // The formatter without a reference added (valid while the context
    // lives), or null: for use within one call.
    CFormatter* borrowFormatter() const { return m_pFormatter; }
    CMapUnits* getMapUnits();
    // Gives the context a new map-units holder: contexts copied from it from
    // now on share the new one, earlier copies keep theirs.
    void renewMapUnits();

    const COruUString* getVxlVersion() const { return &m_version; }
    // Stores the version ("1.0" when empty); unless the separators were fixed,
    // versions below "1.1" use ',' and ',', the others ' ' and ';'.
    void setVxlVersion(const UChar* text, int length);
    void setSeparators(UChar cs, UChar ts);
    UChar getCSeparator() const { return m_cSeparator; }
    UChar getTSeparator() const { return m_tSeparator; }
    void setDPI(double dpi) { m_dpi = dpi; }
    double getDPI() const { return m_dpi; }

  private:
    CFormatter* m_pFormatter = nullptr;
    CMapUnits* m_pMapUnits = nullptr;
    COruUString m_version;
    UChar m_cSeparator = u',';
    UChar m_tSeparator = u',';
    int m_separatorsFixed = 0;
    double m_dpi = 96.0;
};
