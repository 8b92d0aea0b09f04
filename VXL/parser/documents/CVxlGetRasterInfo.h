#pragma once

#include "VxlForward.h"

#include "IVxlGetRasterInfo.h"
#include "TVxlDocument.h"

class CVxlCoordSysImpl;

// GET_RASTER_INFO: x, y and layerid required, dataframe and COORDSYS
// optional. Its ENVIRONMENT is not read.
class CVxlGetRasterInfo : public TVxlDocument<IVxlGetRasterInfo, VXL_IID_GETRASTERINFO> {
  public:
    // The attributes in reading order.
    enum Attr { A_X, A_Y, A_LAYERID, A_DATAFRAME, A_COUNT };

    explicit CVxlGetRasterInfo(CContext* parent);
    ~CVxlGetRasterInfo() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlCoordSys* getCoordSys() override;
    CVxlAttrImpl* getX() override { return &m_attrs[A_X]; }
    CVxlAttrImpl* getY() override { return &m_attrs[A_Y]; }
    CVxlAttrImpl* getLayerID() override { return &m_attrs[A_LAYERID]; }
    CVxlAttrImpl* getDataframe() override { return &m_attrs[A_DATAFRAME]; }

  private:
    CVxlCoordSysImpl* m_pCoordSys = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
};
