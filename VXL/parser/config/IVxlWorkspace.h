#pragma once

#include <xercesc/dom/DOMNode.hpp>

#include "IVxlObject.h"

class CVxlAttrImpl;

// One data source of a configuration (any element child of WORKSPACES).
// Attribute getters return the element's own attribute, no reference added.
class IVxlWorkspace : public IVxlObject {
  public:
    // One blank and the element as received, with every password empty.
    virtual CVxlAttrImpl* getNodeString() = 0;
    // The element name as received (the workspace kind).
    virtual CVxlAttrImpl* getNodeName() = 0;
    // The element's own deep copy (passwords kept), valid while this object
    // lives.
    virtual xercesc::DOMNode* getNode() = 0;
    virtual CVxlAttrImpl* getName() = 0;
    virtual CVxlAttrImpl* getGeoIndexDir() = 0;
    virtual CVxlAttrImpl* getDirectory() = 0;
    virtual CVxlAttrImpl* getFile() = 0;
    virtual CVxlAttrImpl* getDataFrame() = 0;
};
