#pragma once

// What a drawing of one data frame needs besides its layers: image size
// and resolution, image type, output names, colours, extent, coordinate
// systems and legend settings; it writes the PROPERTIES of the service
// information and makes the output file names.

#include "OruObjectImpl.h"
#include "VMContext.h"

class CFormatter;
class IVxlImageSize;
class IVxlOutput;
class IVxlProperties;

class VMProperties : public TOruObject<IOruObject>, public VMContext {
  public:
    VMProperties(VMContext* creator, bool forLayout);
    // A request's legend leaves the map with its properties.
    ~VMProperties() override { dropLegend(); }
    bool init();
    bool modifyFrom_VXLProperties(IVxlProperties* properties);
    void readOutput(IVxlOutput* output);
    void readImageSize(IVxlImageSize* size);
    bool getInfo(COruUString& text, CFormatter* formatter);
    void createOutputFileName_Map(COruUString& file, COruUString& url);
    void createOutputFileName_Legend(COruUString& file, COruUString& url);
    void createOutputFileName_Layout(COruUString& file, COruUString& url);
    void addCorrectImageFileExtention(COruUString& name);
    // A copy for one request (see the members it copies).
    VMProperties* cloneProperties();
    // Removes the legend from the map and drops it.
    void dropLegend();
    IOruObject* clone() const override { return nullptr; }

    CComPtr<IColor> backgroundColor;
    CComPtr<IColor> transparentColor;
    CComPtr<IEnvelope> extent;
    bool reaspect = true;
    // The request's legend, a map surround of the context's map.
    CComPtr<ILegend> legend;
    int legendWidth = 125;
    int legendHeight = 300;
    CComPtr<IColor> legendBackground;
    COruUString outputType;
    COruUString outputFileUrl;
    COruUString outputFileName;
    COruUString outputBaseUrl;
    COruUString outputDirectory;
    COruUString legendFileUrl;
    COruUString legendFileName;
    COruUString legendBaseUrl;
    COruUString legendDirectory;
    CComPtr<ISpatialReference> featureCoordSys;
    CComPtr<ISpatialReference> filterCoordSys;
    int imageHeight = 300;
    int imageWidth = 400;
    int dpi = 96;
    bool drawMap = true;
    bool hasLegend = false;
    COruUString propertiesText;
    bool forLayout;

  private:
    void makeName(const COruUString& name, const COruUString& fileUrl, const COruUString& directory,
                  const COruUString& baseUrl, COruUString& file, COruUString& url);
};
