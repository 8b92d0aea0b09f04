/*
 * Parses the acetate objects of a layer element into graphic objects, and later draws these
 * through the display's renderer object. subparse keeps the element's own object list beside the
 * parsed graphics, because getAcetateInfo writes its text from that list while subDraw works on
 * the graphics. The number format has to be set before parsing, since subparse hands it to a
 * graphic object just ahead of that object's parse.
 */
#include "AcetateLayer.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "Display.h"
#include "GraphicObject.h"
#include "GraphicObjectCollection.h"
#include "IOruRenderer.h"
#include "IVxlAcetateObject.h"
#include "IVxlLayer.h"
#include "VxlIds.h"

AcetateLayer::AcetateLayer() : m_objects(new GraphicObjectCollection()) {}

AcetateLayer::~AcetateLayer() {
    oruRelease(m_objects);
    oruRelease(m_elements);
    delete m_format;
}

void AcetateLayer::setNumberFormat(const icu::NumberFormat* format) {
    delete m_format;
    m_format = format ? format->clone() : nullptr;
}

GraphicObjectCollection* AcetateLayer::getGObjCollection() {
    return oruWithRef(m_objects);
}

int AcetateLayer::subparse(Display& display, COruObjectDictionary*, ResourceDispenser&,
                           Properties* properties, LayerCollection&, IVxlLayer* element) {
    // The list of an earlier parse is given back first; the new one is held until the next parse
    // or the destructor.
    oruRelease(m_elements);
    m_elements = element ? element->getObjects() : nullptr;
    for (COruPosition* pos = m_elements ? m_elements->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> entry(m_elements->getNext(pos));
        TOruRef<IVxlAcetateObject> object =
            oruQuery<IVxlAcetateObject>(entry.get(), VXL_IID_ACETATEOBJECT);
        TOruRef<GraphicObject> graphic(new GraphicObject());
        if (!graphic)
            continue;
        graphic->setNumberFormat(m_format);
        // An object whose parse does not return 1 is left out of the drawing, yet the layer itself
        // still parses with 1.
        if (graphic->parse(display, properties, object.get()) == 1 && m_objects)
            m_objects->add(*graphic.get());
    }
    return 1;
}

int AcetateLayer::subDraw(Display& display, Properties* properties, LayerCollection&,
                          LayerDefProperties*, int& status) {
    TOruRef<IOruRenderer> renderer(display.getRenderer());
    if (renderer) {
        renderer->setFeatureType(0);
        for (int i = 0; m_objects && i < m_objects->getCount(); ++i) {
            TOruRef<IOruGraphicObject> object(m_objects->get(i));
            if (object)
                object->draw(display, properties);
        }
        // One flush after the loop covers the whole layer, not one per object.
        renderer->flushFeatures();
    } else {
        status = MAPLAYER_NOTHING_TO_DRAW_WITH;
    }
    if (m_objects && m_objects->getCount() > 0)
        status = MAPLAYER_DRAWN;
    return 1;
}

void AcetateLayer::getAcetateInfo(COruUString& out, icu::NumberFormat* format) {
    TOruRef<CFormatter> formatter(format ? new CFormatter(format) : new CFormatter());
    for (COruPosition* pos = m_elements ? m_elements->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> entry(m_elements->getNext(pos));
        TOruRef<IVxlObject> object = oruQuery<IVxlObject>(entry.get(), VXL_IID_ACETATEOBJECT);
        // Entries without the acetate interface add no text; the others are appended with nothing
        // put between them.
        if (!object)
            continue;
        COruUString text;
        object->toString(text, formatter.get());
        out.append(text);
    }
}
