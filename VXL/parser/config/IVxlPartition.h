#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
class IVxlEnvelope;

// One dataset of a partitioned dataset and the extent it covers (PARTITION).
class IVxlPartition : public IVxlObject {
  public:
    // The envelope with a reference for the caller, or null.
    virtual IVxlEnvelope* getEnvelope() = 0;
    virtual CVxlAttrImpl* getName() = 0;
};
