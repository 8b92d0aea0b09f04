#pragma once

// One object of an acetate layer: a feature (its geometry) drawn with one
// symbol, in map units or in image pixels placed by alignment, with its own
// scale range and optionally its own coordinate system.

#include <unicode/numfmt.h>

#include "OruObjectImpl.h"
#include "SymbolParser.h"

class Display;
class IOruCoordSys;
class IOruFeature;
class IOruMapperSymbol;
class IVxlAcetateObject;
class IVxlObject;
class Properties;
class ScaleHandler;

enum {
    ORU_IID_GRAPHICOBJECT_BASE = 1002,
    ORU_IID_GRAPHICOBJECT = 1019,
};

class IOruGraphicObject : public IOruObject {
  public:
    virtual void draw(Display& display, Properties* properties) = 0;
    // The symbol with a reference added, or null.
    virtual IOruMapperSymbol* getSymbol() = 0;
};

class GraphicObject
    : public TOruObject<IOruGraphicObject, ORU_IID_GRAPHICOBJECT_BASE, ORU_IID_GRAPHICOBJECT>,
      public COruAllocated {
  public:
    GraphicObject();
    ~GraphicObject() override;
    GraphicObject(const GraphicObject&) = delete;
    GraphicObject& operator=(const GraphicObject&) = delete;

    // Reads one OBJECT; 1 (an object of an unknown kind stays without
    // feature and symbol).
    int parse(Display& display, Properties* properties, IVxlAcetateObject* object);
    void draw(Display& display, Properties* properties) override;
    IOruMapperSymbol* getSymbol() override;
    int isInScale(Properties* properties);
    // A copy of the format is kept for the scale bar.
    void setNumberFormat(const icu::NumberFormat* format);
    // Map coordinates of a feature given in buffer pixels (a new feature).
    IOruFeature* convertFeature(Display& display, IOruFeature* feature);
    // The feature carried from `from` into the map's feature system (a new
    // feature, empty when nothing could be carried).
    IOruFeature* projectFeature(IOruCoordSys* from, Properties* properties, IOruFeature* feature);

    // Read by tests and the request road.
    int getUnits() const { return m_units; }
    int getAlignment() const { return m_alignment; }
    // With a reference added, or null.
    IOruFeature* getFeature();
    IOruCoordSys* getCoordSys();

  private:
    int parsePoint(Display& display, IVxlObject* element);
    int parseLine(Display& display, IVxlObject* element);
    int parsePolygon(Display& display, IVxlObject* element);
    int parseText(Display& display, IVxlObject* element);
    int parseScalebar(Display& display, IVxlObject* element);
    int parseNorthArrow(Display& display, IVxlObject* element);
    void setGeometry(IOruObject* geometry);

    IOruFeature* m_feature = nullptr;
    IOruMapperSymbol* m_symbol = nullptr;
    SymbolParser m_symbolParser;
    int m_units = 0;
    int m_alignment = 513;
    ScaleHandler* m_scales = nullptr;
    IOruCoordSys* m_coordSys = nullptr;
    icu::NumberFormat* m_format = nullptr;
};
