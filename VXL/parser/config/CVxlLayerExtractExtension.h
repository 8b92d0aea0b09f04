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
    explicit CVxlLayerExtractExtension(CContext* parent);
    CVxlLayerExtractExtension(COruUString& prefix, CContext* parent);
    ~CVxlLayerExtractExtension() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getType() override { return &m_type; }
    IVxlOutputFile* getOutputFile() override;
    CVxlAttrImpl* getClip() override { return &m_clip; }
    CVxlAttrImpl* getCodePage() override { return &m_codePage; }

  private:
    CVxlOutputFile* m_pOutputFile = nullptr;
    CVxlAttrImpl m_clip;
    CVxlAttrImpl m_type;
    CVxlAttrImpl m_codePage;
    COruUString m_prefix;
};
