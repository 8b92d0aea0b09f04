#pragma once

#include <cstdint>

#include "COruUString.h"
#include "COruUStringArray.h"
#include "CVxlObject.h"

// A geocoding style (GCSTYLE of a layer's geocoding extension): the style
// name, the GCFIELD entries (id and name), the spelling sensitivity, the side
// offset with its units and the end offset.
class CVxlGeoStyle : public CVxlObject {
  public:
    CVxlGeoStyle() = default;
    ~CVxlGeoStyle() override = default;

    // Reads the style of a parsed geocoding extension. False when `element`
    // is null or no geocoding extension (nothing changes then).
    bool read(IVxlObject* element) override;
    // Appends the GCSTYLE fragment (without its GCFIELD entries).
    void toString(COruUString& out) override;

    COruUString* getName() { return &m_name; }
    int getFieldCount() const { return m_fieldNames.getCount(); }
    // Copies entry `index` into `id` and `name`: true; false and nothing
    // changed outside 0 .. count - 1.
    bool getField(COruUString& id, COruUString& name, int index) const;
    // -1 when not given.
    int getSpellingSensitivity() const { return m_spellingSensitivity; }
    double getSideOffset() const { return m_sideOffset; }
    // A map-units code; 0 when not given or not a known unit name.
    int getSideOffsetUnits() const { return m_sideOffsetUnits; }
    double getEndOffset() const { return m_endOffset; }

  private:
    COruUString m_name;
    COruUStringArray m_fieldNames;
    COruUStringArray m_fieldIds;
    int32_t m_spellingSensitivity = -1;
    double m_sideOffset = 0.0;
    int32_t m_sideOffsetUnits = 0;
    double m_endOffset = 0.0;
};
