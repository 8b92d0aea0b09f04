#pragma once

#include "VxlForward.h"

#include "IVxlGetServiceInfo.h"
#include "TVxlDocument.h"

// GET_SERVICE_INFO: flags of what to describe. Its ENVIRONMENT may set the
// separators and, through SCREEN, the resolution; nothing else is kept.
class CVxlGetServiceInfo : public TVxlDocument<IVxlGetServiceInfo, VXL_IID_GETSERVICEINFO> {
  public:
    // The attributes in reading order.
    enum Attr {
        A_RENDERER,
        A_EXTENSIONS,
        A_FIELDS,
        A_ACETATEINFO,
        A_ENVELOPE,
        A_DPI,
        A_TOC,
        A_TOCTYPE,
        A_DATAFRAME,
        A_RELATIVESCALE,
        A_COUNT
    };

    explicit CVxlGetServiceInfo(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getRenderer() override { return &m_attrs[A_RENDERER]; }
    CVxlAttrImpl* getExtensions() override { return &m_attrs[A_EXTENSIONS]; }
    CVxlAttrImpl* getFields() override { return &m_attrs[A_FIELDS]; }
    CVxlAttrImpl* getAcetates() override { return &m_attrs[A_ACETATEINFO]; }
    CVxlAttrImpl* getEnvelope() override { return &m_attrs[A_ENVELOPE]; }
    CVxlAttrImpl* getDPI() override { return &m_attrs[A_DPI]; }
    CVxlAttrImpl* getTOC() override { return &m_attrs[A_TOC]; }
    CVxlAttrImpl* getTOCType() override { return &m_attrs[A_TOCTYPE]; }
    CVxlAttrImpl* getDataframe() override { return &m_attrs[A_DATAFRAME]; }
    CVxlAttrImpl* getRelativeScale() override { return &m_attrs[A_RELATIVESCALE]; }
    // The resolution the request's SCREEN declared (the parser's otherwise).
    double getContextDPI() const { return CContext::getDPI(); }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
