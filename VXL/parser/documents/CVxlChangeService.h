#pragma once

#include "IVxlChangeService.h"
#include "TVxlServiceCommand.h"

// CHANGESERVICE: like ADDSERVICE, but the DPI stays as the parser gave it.
class CVxlChangeService : public TVxlServiceCommand<IVxlChangeService, VXL_IID_CHANGESERVICE,
                                                    VXL_CHANGESERVICE_NAMENOTFOUND, false> {
  public:
    explicit CVxlChangeService(CContext* parent) : TVxlServiceCommand(parent) {}
    void toString(COruUString& out, CFormatter* formatter) override {
        writeCommand(u"CHANGESERVICE", out, formatter);
    }
};
