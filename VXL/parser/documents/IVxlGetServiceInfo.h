/*
 * Gives access to the attributes of a GET_SERVICE_INFO request. CVxlGetServiceInfo answers with
 * pointers into its own array, so they hold only while the document lives.
 */
#pragma once

#include "IVxlDocument.h"

// GET_SERVICE_INFO: what a service describes of itself.
class IVxlGetServiceInfo : public IVxlDocument {
  public:
    virtual CVxlAttrImpl* getRenderer() = 0;
    virtual CVxlAttrImpl* getExtensions() = 0;
    virtual CVxlAttrImpl* getFields() = 0;
    virtual CVxlAttrImpl* getAcetates() = 0;
    virtual CVxlAttrImpl* getEnvelope() = 0;
    virtual CVxlAttrImpl* getDPI() = 0;
    virtual CVxlAttrImpl* getTOC() = 0;
    virtual CVxlAttrImpl* getTOCType() = 0;
    virtual CVxlAttrImpl* getDataframe() = 0;
    virtual CVxlAttrImpl* getRelativeScale() = 0;
};
