#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlLayerExtractExtension.h"
#include "TVxlObject.h"

class CVxlOutputFile;

// EXTENSION of type extract: clip and codepage of its first EXTRACTPARAMS
// child (required) and that child's first OUTPUTFILE.
class CVxlLayerExtractExtension
    : public TVxlObject<IVxlLayerExtractExtension, VXL_IID_LAYEREXTENSION,
                        VXL_IID_LAYEREXTRACTEXTENSION> {
  public:
    // The attributes in reading order.
    enum Attr { A_TYPE, A_CLIP, A_CODEPAGE, A_COUNT };

    explicit CVxlLayerExtractExtension(CContext* parent);
    CVxlLayerExtractExtension(COruUString& prefix, CContext* parent);
    ~CVxlLayerExtractExtension() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    IVxlOutputFile* getOutputFile() override;
    CVxlAttrImpl* getClip() override { return &m_attrs[A_CLIP]; }
    CVxlAttrImpl* getCodePage() override { return &m_attrs[A_CODEPAGE]; }

  private:
    CVxlOutputFile* m_pOutputFile = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
    COruUString m_prefix;
};
