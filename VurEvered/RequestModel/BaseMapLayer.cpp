/*
 * Runs the shared part of parsing and drawing a layer and leaves the rest to subparse and subDraw
 * of the derived class. parse stores name, id, visibility and scale limits before subparse runs,
 * and Draw tests visibility and then scale before it calls subDraw. The scale handler made in the
 * constructor holds the limits, and the scale test, the printed attributes and the limit getters
 * read them from there.
 */
#include "BaseMapLayer.h"

#include <cfloat>
#include <cstdio>

#include "CVxlAttrImpl.h"
#include "IVxlLayer.h"
#include "LayerDefProperties.h"
#include "Properties.h"
#include "ScaleHandler.h"

BaseMapLayer::BaseMapLayer() : m_scales(new ScaleHandler()) {}

BaseMapLayer::~BaseMapLayer() {
    oruRelease(m_scales);
}

IOruObject* BaseMapLayer::queryInterface(long id) {
    if (id == ORU_IID_OBJECT || id == ORU_IID_MAPLAYER || id == ORU_IID_INFOLAYER || answers(id)) {
        addRef();
        return this;
    }
    return nullptr;
}

// Without properties there is no scale to compare, so the layer counts as in scale.
int BaseMapLayer::isInScale(IProperties* p) const {
    if (!p)
        return 1;
    return m_scales->isInScale(p->getPixelSize(), p->getScreenWidth(), p->getMapUnits(),
                               p->getDPI())
               ? 1
               : 0;
}

int BaseMapLayer::parse(Display& display, COruObjectDictionary* imageWorkspaces,
                        ResourceDispenser& resources, Properties* properties,
                        LayerCollection& layers, IVxlLayer* element) {
    if (!element || !properties)
        return 0;
    // Name, id and visibility keep their former value when the element does not set them. The
    // scale limits differ: an unset one is passed on as an empty string and so replaces what the
    // handler had.
    if (element->getName()->isSet())
        m_name = element->getName()->getString();
    if (element->getID()->isSet())
        m_id = element->getID()->getString();
    if (element->getVisible()->isSet())
        m_visible = element->getVisible()->getBool() ? 1 : 0;
    COruUString minimum =
        element->getMinScale()->isSet() ? element->getMinScale()->getString() : COruUString();
    COruUString maximum =
        element->getMaxScale()->isSet() ? element->getMaxScale()->getString() : COruUString();
    m_scales->setScales(minimum, maximum, properties->getScreenWidth(), properties->getMapUnits(),
                        properties->getDPI());
    return subparse(display, imageWorkspaces, resources, properties, layers, element);
}

int BaseMapLayer::Draw(Display& display, Properties* properties, LayerCollection& layers,
                       LayerDefProperties* definition, int& status) {
    // A definition overrides the layer's own visibility in both directions.
    const int visible = definition ? definition->getVisible() : m_visible;
    if (!visible) {
        status = MAPLAYER_NOT_VISIBLE;
        // A skipped layer is no failure: the result is 1 and only status tells why nothing was
        // drawn.
        return 1;
    }
    if (!isInScale(properties)) {
        status = MAPLAYER_OUT_OF_SCALE;
        return 1;
    }
    return subDraw(display, properties, layers, definition, status);
}

void BaseMapLayer::printBasicLayerInfo(icu::NumberFormat* format, COruUString& out, bool relative) {
    auto number = [format](double v) {
        COruUString text;
        if (format) {
            icu::UnicodeString u;
            format->format(v, u);
            text.append(u);
        } else {
            // Without a format six significant digits are kept, so 1234567 is written as
            // 1.23457e+06.
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", v);
            text = COruUString(buf);
        }
        return text;
    };
    // Copies are escaped, so that the stored name and id stay as parsed.
    COruUString name(m_name), id(m_id);
    name.Escape();
    id.Escape();
    out.remove();
    out.append(u"name=\"");
    out.append(name);
    out.append(u"\" visible=\"");
    out.append(m_visible ? u"true" : u"false");
    out.append(u"\"");
    if (!id.isEmpty()) {
        out.append(u" id=\"");
        out.append(id);
        out.append(u"\"");
    }
    double lo = 0, hi = 0;
    if (relative)
        m_scales->getAsRelative(lo, hi);
    else
        m_scales->getAsEPP(lo, hi);
    // The limits in map units per pixel decide whether an attribute is written, even when the
    // relative values are printed. A lower limit of 0 and an upper one of DBL_MAX stand for no
    // limit and leave their attribute out.
    double rawLo = 0, rawHi = 0;
    m_scales->getAsEPP(rawLo, rawHi);
    if (rawLo > 0) {
        out.append(u" minscale=\"");
        if (relative)
            out.append(u"1:");
        out.append(number(lo));
        out.append(u"\"");
    }
    if (rawHi < DBL_MAX) {
        out.append(u" maxscale=\"");
        if (relative)
            out.append(u"1:");
        out.append(number(hi));
        out.append(u"\"");
    }
}

double BaseMapLayer::getMinScaleEPP() const {
    double lo = 0, hi = 0;
    m_scales->getAsEPP(lo, hi);
    return lo;
}

double BaseMapLayer::getMaxScaleEPP() const {
    double lo = 0, hi = 0;
    m_scales->getAsEPP(lo, hi);
    return hi;
}

double BaseMapLayer::getMinScaleRF() const {
    double lo = 0, hi = 0;
    m_scales->getAsRelative(lo, hi);
    return lo;
}

double BaseMapLayer::getMaxScaleRF() const {
    double lo = 0, hi = 0;
    m_scales->getAsRelative(lo, hi);
    return hi;
}
