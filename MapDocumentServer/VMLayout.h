#pragma once

// The page layout of a map document: its LAYOUTINFO in the service
// information and GET_LAYOUT, which exports the page with the request's
// changes to its data frames.

#include "OruObjectImpl.h"
#include "VMContext.h"

class CFormatter;
class IOruServerOutputStream;
class IVxlGetLayout;
class IVxlGetServiceInfo;

class VMLayout : public TOruObject<IOruObject>, public VMContext {
  public:
    explicit VMLayout(VMContext* parent) : VMContext(parent) {}
    IOruObject* clone() const override { return nullptr; }
    bool init();
    bool getInfo(IVxlGetServiceInfo* request, IOruServerOutputStream* out, CFormatter* formatter);
    bool getLayout(IVxlGetLayout* request, IOruServerOutputStream* out, CFormatter* formatter);

  private:
    CComPtr<IEnvelope> m_pageEnvelope;
    int m_pageUnits = 0;
    COruUString m_layoutInfo;
    bool m_resized = false;
};
