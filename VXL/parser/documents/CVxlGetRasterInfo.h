#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "IVxlGetRasterInfo.h"
#include "TVxlDocument.h"

class CVxlCoordSysImpl;

// GET_RASTER_INFO: x, y and layerid required, dataframe and COORDSYS
// optional. Its ENVIRONMENT is not read.
class CVxlGetRasterInfo : public TVxlDocument<IVxlGetRasterInfo, VXL_IID_GETRASTERINFO> {
  public:
    explicit CVxlGetRasterInfo(CContext* parent);
    ~CVxlGetRasterInfo() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlCoordSys* getCoordSys() override;
    CVxlAttrImpl* getX() override { return &m_x; }
    CVxlAttrImpl* getY() override { return &m_y; }
    CVxlAttrImpl* getLayerID() override { return &m_layerid; }
    CVxlAttrImpl* getDataframe() override { return &m_dataframe; }

  private:
    CVxlCoordSysImpl* m_pCoordSys = nullptr;
    CVxlAttrImpl m_x;
    CVxlAttrImpl m_y;
    CVxlAttrImpl m_layerid;
    CVxlAttrImpl m_dataframe;
};
