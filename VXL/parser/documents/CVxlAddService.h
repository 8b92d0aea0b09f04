#pragma once

#include "IVxlAddService.h"
#include "TVxlServiceCommand.h"

// ADDSERVICE: the SCREEN of its ENVIRONMENT sets the DPI the map is read with.
class CVxlAddService : public TVxlServiceCommand<IVxlAddService, VXL_IID_ADDSERVICE,
                                                 VXL_ADDSERVICE_NAMENOTFOUND, true> {
  public:
    explicit CVxlAddService(CContext* parent) : TVxlServiceCommand(parent) {}
    void toString(COruUString& out, CFormatter* formatter) override {
        writeCommand(u"ADDSERVICE", out, formatter);
    }
};
