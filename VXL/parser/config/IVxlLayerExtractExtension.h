#pragma once

#include "IVxlLayerExtension.h"

class IVxlOutputFile;

// The extract extension of a layer (EXTENSION with EXTRACTPARAMS).
class IVxlLayerExtractExtension : public IVxlLayerExtension {
  public:
    // The output file with a reference for the caller, or null.
    virtual IVxlOutputFile* getOutputFile() = 0;
    virtual CVxlAttrImpl* getClip() = 0;
    virtual CVxlAttrImpl* getCodePage() = 0;
};
