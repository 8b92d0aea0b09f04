#pragma once

#include "VxlForward.h"

#include "IVxlRasterRenderer.h"
#include "TVxlRenderer.h"

// RASTER_RENDERER: the colours of the cell values of an image layer, given by
// RASTER_EXACT, RASTER_RANGE and RASTER_OTHER entries. It takes no field-name
// prefix and writes the same text whatever the resolution and path flag.
class CVxlRasterRenderer : public TVxlRenderer<IVxlRasterRenderer, VXL_IID_RASTERRENDERER> {
  public:
    explicit CVxlRasterRenderer(CContext* parent);
    ~CVxlRasterRenderer() override;

    int read(xercesc::DOMElement* element);
    void removePrefix() override {}
    void toString(COruUString& out, CFormatter* formatter) override;
    void toString2(COruUString& out, double dpi, int flag, CFormatter* formatter) override;

    COruObjectList* getExacts() override;
    COruObjectList* getRanges() override;
    IVxlRasterOther* getOther() override;

  private:
    COruObjectList* m_pExacts;
    COruObjectList* m_pRanges;
    IVxlRasterOther* m_pOther = nullptr;
};
