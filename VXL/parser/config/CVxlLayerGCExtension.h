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
    explicit CVxlLayerGCExtension(CContext* parent);
    ~CVxlLayerGCExtension() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getType() override { return &m_type; }
    COruObjectList* getGCFields() override;
    CVxlAttrImpl* getStyleName() override { return &m_styleName; }
    CVxlAttrImpl* getSpellingSensitivity() override { return &m_spellingSensitivity; }
    CVxlAttrImpl* getSideOffset() override { return &m_sideOffset; }
    CVxlAttrImpl* getSideOffsetUnits() override { return &m_sideOffsetUnits; }
    CVxlAttrImpl* getEndOffset() override { return &m_endOffset; }

  private:
    COruObjectList* m_pFields;
    CVxlAttrImpl m_styleName;
    CVxlAttrImpl m_type;
    CVxlAttrImpl m_spellingSensitivity;
    CVxlAttrImpl m_sideOffset;
    CVxlAttrImpl m_sideOffsetUnits;
    CVxlAttrImpl m_endOffset;
};
