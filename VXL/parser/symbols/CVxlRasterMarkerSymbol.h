#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlRasterMarkerSymbol.h"
#include "TVxlSymbol.h"

// RASTERMARKERSYMBOL: a picture placed at a point. `image` is a server file
// and is written only when the writer allows server paths.
class CVxlRasterMarkerSymbol
    : public TVxlSymbol<IVxlRasterMarkerSymbol, VXL_IID_RASTERMARKERSYMBOL> {
  public:
    explicit CVxlRasterMarkerSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    void toString2(COruUString& out, int flag, CFormatter* formatter) override;

    CVxlAttrImpl* getURL() override { return &m_attrs[A_URL]; }
    CVxlAttrImpl* getImage() override { return &m_attrs[A_IMAGE]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }
    CVxlAttrImpl* getSize() override { return &m_attrs[A_SIZE]; }
    CVxlAttrImpl* getHotSpot() override { return &m_attrs[A_HOTSPOT]; }
    CVxlAttrImpl* getShadow() override { return &m_attrs[A_SHADOW]; }
    CVxlAttrImpl* getUseCentroid() override { return &m_attrs[A_USECENTROID]; }

    // Attributes in reading order.
    enum Attr {
        A_URL,
        A_IMAGE,
        A_ANTIALIASING,
        A_TRANSPARENCY,
        A_OVERLAP,
        A_SIZE,
        A_HOTSPOT,
        A_SHADOW,
        A_USECENTROID,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
