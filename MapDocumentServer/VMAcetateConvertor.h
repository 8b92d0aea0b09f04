#pragma once

// The acetate objects of a map-image request as engine objects: a graphic
// element for each point, line, polygon and text (wrapped with its units in
// a VMCustomGraphic) and a map surround for each scale bar and north arrow
// (wrapped with its place in a VMSurround).

#include "OruObjectImpl.h"
#include "VMContext.h"
#include "VMConvert.h"

class COruObjectList;
class IVxlAcetateLine;
class IVxlAcetateObject;
class IVxlAcetatePoint;
class IVxlAcetatePolygon;
class IVxlAcetateText;

class VMCustomGraphic : public TOruObject<IOruObject> {
  public:
    IOruObject* clone() const override { return nullptr; }
    void setElement(IElement* element) { m_element = element; }
    void setUType(int units) { m_units = units; }
    IElement* getElement() {
        if (m_element)
            m_element->AddRef();
        return m_element;
    }
    // 1: map units; 0: image pixels.
    int getUType() const { return m_units; }

  private:
    CComPtr<IElement> m_element;
    int m_units = 0;
};

class VMSurround : public TOruObject<IOruObject> {
  public:
    IOruObject* clone() const override { return nullptr; }
    void setSurround(IMapSurround* surround) { m_surround = surround; }
    void setXY(double x, double y) {
        m_x = x;
        m_y = y;
    }
    void setPosition(long position) { m_position = position; }
    IMapSurround* getSurround() {
        if (m_surround)
            m_surround->AddRef();
        return m_surround;
    }
    // The anchor in image pixels from the lower left.
    double getX() const { return m_x; }
    double getY() const { return m_y; }
    long getPosition() const { return m_position; }

  private:
    CComPtr<IMapSurround> m_surround;
    double m_x = 0, m_y = 0;
    long m_position = 6;
};

class VMAcetateConvertor : public VMContext {
  public:
    explicit VMAcetateConvertor(VMContext* context);
    ~VMAcetateConvertor() override;
    void setImageSize(int width, int height, int dpi);
    void setFeatureCSys(ISpatialReference* reference) { m_featureReference = reference; }
    bool convert(COruObjectList* layers);
    COruObjectList* getCustomGraphics();
    COruObjectList* getSurrounds();
    void resetGeomConverter() { m_geometry.reset(); }

    bool object2element(IVxlAcetateObject* object, VMGraphicObjectAlignment alignment);
    bool processPoint(IVxlAcetatePoint* point, int units, VMGraphicObjectAlignment alignment);
    bool processLine(IVxlAcetateLine* line, int units, VMGraphicObjectAlignment alignment);
    bool processPolygon(IVxlAcetatePolygon* polygon, int units, VMGraphicObjectAlignment alignment);
    bool processText(IVxlAcetateText* text, int units, VMGraphicObjectAlignment alignment);
    bool processScaleBar(IVxlAcetateObject* object, VMGraphicObjectAlignment alignment);
    bool processNorthArrow(IVxlAcetateObject* object, VMGraphicObjectAlignment alignment);

  private:
    IGeometry* geometryOf(IOruGeometry* geometry, int units, VMGraphicObjectAlignment alignment);
    bool addElement(IUnknown* element, int units, VMGraphicObjectAlignment alignment);
    VMSurround* placeSurround(IVxlAcetateObject* object, IOruMultiPoint* point,
                              VMGraphicObjectAlignment alignment);
    void noGeometry();

    VMTransform m_transform;
    VMGeometryConvertor m_geometry;
    CComPtr<ISpatialReference> m_featureReference;
    COruObjectList* m_graphics;
    COruObjectList* m_surrounds;
    int m_width = 0, m_height = 0, m_dpi = 96;
};
