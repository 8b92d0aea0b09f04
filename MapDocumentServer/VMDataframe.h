#pragma once

// One data frame (map) of a map document: its part of the service
// information, GET_IMAGE (with its legend), GET_FEATURES and
// GET_RASTER_INFO. Requests work on copies of its properties and layers.

#include "OruObjectImpl.h"
#include "VMContext.h"

class CFormatter;
class COruObjectList;
class IOruServerOutputStream;
class IVxlGetFeatures;
class IVxlGetImage;
class IVxlGetRasterInfo;
class IVxlGetServiceInfo;
class VMLayerCollection;
class VMProperties;

class VMDataframe : public TOruObject<IOruObject>, public VMContext {
  public:
    explicit VMDataframe(VMContext* parent);
    ~VMDataframe() override;
    IOruObject* clone() const override { return nullptr; }

    bool init(IVurEveredInfo* info);
    COruUString& getName();
    int getInfo(IVxlGetServiceInfo* request, IOruServerOutputStream* out, CFormatter* formatter,
                bool writeElement, bool isDefault);
    bool getRasterInfo(IVxlGetRasterInfo* request, IOruServerOutputStream* out,
                       CFormatter* formatter);
    bool getImage(IVxlGetImage* request, IOruServerOutputStream* out, CFormatter* formatter);
    bool generateMap(VMProperties* properties, VMLayerCollection* layers,
                     ILayerDescriptions* layerDescriptions, IMapDescription* mapDescription,
                     COruObjectList* requestLayers, COruUString& response, CFormatter* formatter);
    bool generateLegend(VMProperties* properties, VMLayerCollection* layers,
                        ILayerDescriptions* layerDescriptions, IMapDescription* mapDescription,
                        COruUString& response);
    bool getFeatures(IVxlGetFeatures* request, IOruServerOutputStream* out, CFormatter* formatter,
                     COruUString& coordSeparator, COruUString& tupleSeparator, int featureLimit,
                     int geometryMode);

    VMLayerCollection* layers = nullptr;
    VMProperties* properties = nullptr;
    bool resized = false;

  private:
    // Moves the engine's file to the announced name (map, legend or layout).
    void publish(VMProperties* properties, const COruUString& engineFile, int kind,
                 COruUString& file, COruUString& url);
    COruUString m_name;
};

// Publishing an output file: kind 0 map, 1 legend, 2 layout.
void vmPublishFile(VMProperties* properties, const COruUString& engineFile, int kind,
                   COruUString& file, COruUString& url);
