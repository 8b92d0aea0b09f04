#pragma once

// The data frames of an open document: the frame a request names (the
// default when it names none) answers GET_SERVICE_INFO, GET_IMAGE,
// GET_FEATURES and GET_RASTER_INFO; GET_PROJECT is answered here.

#include <vector>

#include "OruObjectImpl.h"
#include "VMContext.h"

class CFormatter;
class IOruServerOutputStream;
class IVxlGetFeatures;
class IVxlGetImage;
class IVxlGetProject;
class IVxlGetRasterInfo;
class IVxlGetServiceInfo;
class VMDataframe;

class VMDataframeCollection : public TOruObject<IOruObject>, public VMContext {
  public:
    explicit VMDataframeCollection(VMContext* parent) : VMContext(parent) {}
    ~VMDataframeCollection() override;
    IOruObject* clone() const override { return nullptr; }

    bool init();
    bool getInfo_Check(IVxlGetServiceInfo* request, IOruServerOutputStream* out);
    bool getInfo(IVxlGetServiceInfo* request, IOruServerOutputStream* out, CFormatter* formatter);
    bool getImage(IVxlGetImage* request, IOruServerOutputStream* out, CFormatter* formatter);
    bool getRasterInfo(IVxlGetRasterInfo* request, IOruServerOutputStream* out,
                       CFormatter* formatter);
    bool getFeatures(IVxlGetFeatures* request, IOruServerOutputStream* out, CFormatter* formatter,
                     COruUString& coordSeparator, COruUString& tupleSeparator, int featureLimit,
                     int disableGeometry);
    bool getProject(IVxlGetProject* request, IOruServerOutputStream* out, CFormatter* formatter,
                    COruUString& coordSeparator, COruUString& tupleSeparator);
    VMDataframe* findByName(const COruUString& name);
    VMDataframe* getDefault();

  private:
    // The named frame (or the default); null after an ERROR answer.
    VMDataframe* pick(CVxlAttrImpl* dataframe, IOruServerOutputStream* out);
    std::vector<VMDataframe*> m_frames;
    int m_defaultIndex = -1;
    std::vector<VMDataframe*> m_requested;
    bool m_withDataframeInfo = false;
    int m_defaultPosition = -1;
};
