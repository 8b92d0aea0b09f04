#pragma once

#include "IOruObject.h"

class IDisplay;
class IInterfaceFactory;
class IProperties;
class IVxlLegend;

// The legend renderer that the outside legend library makes for one request
// with a LEGEND element: it reads the element, and when the map has been
// drawn it draws the legend of the request's layers into the display's
// legend buffer and writes it through the display.
//
// Virtual operations in slot order after those of IOruObject: parse, draw,
// setSettings, hasLegend.
class ILegendRenderer : public IOruObject {
  public:
    // Reads the LEGEND element; the display is kept for drawing. Nonzero
    // when it was read.
    virtual int parse(IDisplay* display, IVxlLegend* legend) = 0;
    // Draws and writes the legend of `layers` (the request's layer
    // collection, interface 1018) with the request's properties: nonzero
    // when the legend was drawn and written.
    virtual int draw(IProperties* properties, IOruObject* layers) = 0;
    // Takes the settings of another legend (a service's legend that a
    // request's legend completes).
    virtual void setSettings(ILegendRenderer* other) = 0;
    // Nonzero when there is a legend to draw.
    virtual int hasLegend() = 0;
};

// The legend library's entry "createLegendRenderer": a new legend renderer
// (one reference for the caller) that makes its collections through
// `factory`, or null.
extern "C" typedef ILegendRenderer* (*CreateLegendRendererFn)(IInterfaceFactory* factory);
#define ORU_CREATE_LEGEND_RENDERER_ENTRY "createLegendRenderer"
