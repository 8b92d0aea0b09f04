#pragma once

#include "COruUString.h"
#include "OruObjectImpl.h"

class CVxlProperties;
class ExtentES;
class IOruComponentStatus;
class IOruCoordSys;
class IOruPolygon;
class IVxlLayerList;
class IVxlProperties;
class LayerDefPropertiesCollectionES;

enum { ORU_IID_PROPERTIESES = 2001 };

// The map properties of one extract request or one configured service: the
// extent to extract and its reprojection, the extent as a polygon for the
// spatial filter, the feature and filter coordinate systems, the request's
// layer list, the image size and dpi (for scale limits), the map units, the
// request's clip setting and the host's status for interruption.
class PropertiesES : public TOruObject<IOruObject, ORU_IID_PROPERTIESES>, public COruAllocated {
  public:
    PropertiesES() = default;
    ~PropertiesES() override;
    // Shares every held object (references added) and copies the numbers.
    PropertiesES(const PropertiesES& other);
    PropertiesES& operator=(const PropertiesES& other);
    IOruObject* clone() const override { return new PropertiesES(*this); }

    // Reads a parsed PROPERTIES element; 1. A coordinate system or image
    // size that cannot be used is noted (getErrorKey) and not taken.
    int parse(IVxlProperties* element);
    // The message key of what parse could not use, or null.
    const char* getErrorKey() const { return m_errorKey; }
    // Rebuilds the polygons and the projected extent from the extent and the
    // coordinate systems.
    void reCalc();

    // With a reference added, or null.
    IOruPolygon* getEnvelopePolygon();
    IOruPolygon* getProjectedEnvelopePolygon();
    ExtentES* getExtent();
    ExtentES* getProjectedExtent();
    LayerDefPropertiesCollectionES* getLayerList();
    IOruCoordSys* getFeatureCoordSys();
    IOruCoordSys* getFilterCoordSys();
    CVxlProperties* getVxlProperties();

    // Null is ignored; otherwise the member is replaced and reCalc runs.
    void setExtent(ExtentES* extent);
    void setFeatureCoordSys(IOruCoordSys* coordSys);
    void setFilterCoordSys(IOruCoordSys* coordSys);
    void setVxlProperties(CVxlProperties* properties);

    bool hasCoordSys() const { return m_featureCoordSys || m_filterCoordSys; }
    int getScreenWidth() const { return m_screenWidth; }
    int getScreenHeight() const { return m_screenHeight; }
    double getDPI() const { return m_dpi; }
    void setDPI(double dpi) { m_dpi = dpi; }
    int getMapUnits() const { return m_mapUnits; }
    void setMapUnits(int units) { m_mapUnits = units; }
    // Map units per pixel across the (projected) extent; 0 without extent.
    double getPixelSize() const;

    // 0 while no clip was set; else clip = 0 or 1 and the answer 1.
    int getClip(int& clip) const;
    void setClip(int clip) { m_clip = clip ? 1 : 0; }

    void setComponentStatus(IOruComponentStatus* status);
    // 1 when the host abandoned the request.
    int getInterruptFlag();

    // A one-part polygon of the rectangle (one reference), or null.
    static IOruPolygon* makePolygon(const ExtentES* extent);

  private:
    void parseEnvelope(IVxlProperties* element);
    void parseLayerList(IVxlLayerList* list);
    IOruCoordSys* parseCoordSysElement(IVxlProperties* element, bool feature);
    void parseImageSize(IVxlProperties* element);

    CVxlProperties* m_vxlProperties = nullptr;
    IOruPolygon* m_envelopePolygon = nullptr;
    IOruPolygon* m_projectedEnvelopePolygon = nullptr;
    ExtentES* m_extent = nullptr;
    ExtentES* m_projectedExtent = nullptr;
    IOruCoordSys* m_featureCoordSys = nullptr;
    IOruCoordSys* m_filterCoordSys = nullptr;
    LayerDefPropertiesCollectionES* m_layerList = nullptr;
    double m_dpi = 96.0;
    int m_clip = -1;
    IOruComponentStatus* m_status = nullptr;
    int m_screenWidth = 400;
    int m_screenHeight = 300;
    int m_mapUnits = 0;
    const char* m_errorKey = nullptr;
};
