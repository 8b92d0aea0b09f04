/*
 * Declares the object for a geocoding layer extension; its attribute getters hand out pointers
 * into its own array, which are valid only as long as the object lives.
 */
#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlLayerGCExtension.h"
#include "TVxlObject.h"

class COruObjectList;

// EXTENSION of type geocode: its first GCSTYLE with a name (required), the
// matching settings and at least one GCFIELD.
class CVxlLayerGCExtension
    : public TVxlObject<IVxlLayerGCExtension, VXL_IID_LAYEREXTENSION, VXL_IID_LAYERGCEXTENSION> {
  public:
    // The attributes in reading order.
    enum Attr {
        // Only A_TYPE comes from the EXTENSION itself. read takes A_STYLENAME and what follows
        // from the GCSTYLE, and toString loops from A_SPELLINGSENSITIVITY up to A_COUNT, so a new
        // style attribute goes between these two and needs its table row at the same position.
        A_TYPE,
        A_STYLENAME,
        A_SPELLINGSENSITIVITY,
        A_SIDEOFFSET,
        A_SIDEOFFSETUNITS,
        A_ENDOFFSET,
        A_COUNT
    };

    explicit CVxlLayerGCExtension(CContext* parent);
    ~CVxlLayerGCExtension() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    COruObjectList* getGCFields() override;
    CVxlAttrImpl* getStyleName() override { return &m_attrs[A_STYLENAME]; }
    CVxlAttrImpl* getSpellingSensitivity() override { return &m_attrs[A_SPELLINGSENSITIVITY]; }
    CVxlAttrImpl* getSideOffset() override { return &m_attrs[A_SIDEOFFSET]; }
    CVxlAttrImpl* getSideOffsetUnits() override { return &m_attrs[A_SIDEOFFSETUNITS]; }
    CVxlAttrImpl* getEndOffset() override { return &m_attrs[A_ENDOFFSET]; }

  private:
    // Created in the constructor, so read can append to it without a check.
    COruObjectList* m_pFields;
    CVxlAttrImpl m_attrs[A_COUNT];
};
