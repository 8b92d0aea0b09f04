#pragma once

#include "IVxlObject.h"

class COruUString;
class CFormatter;

// A renderer: how the features of one layer are drawn or labelled. The
// renderer type is the interface id of the renderer's own kind, so a reader
// switches on getRendererType and asks queryInterface for that same id.
class IVxlRenderer : public IVxlObject {
  public:
    virtual int getRendererType() = 0;
    // Takes the field-name prefix off the field attributes that received one.
    virtual void removePrefix() = 0;
    // As toString; `dpi` is the resolution scale bounds are written for and
    // with `flag` 0 the server file paths of symbols are left out.
    virtual void toString2(COruUString& out, double dpi, int flag, CFormatter* formatter) = 0;
};
