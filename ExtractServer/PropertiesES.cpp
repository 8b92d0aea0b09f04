/*
 * Reads a request's properties into the values the layers work with: extent, coordinate systems,
 * layer list, image size and clipping. The extent is held as given, in the filter coordinate
 * system, and reCalc derives from it the search polygon and the extent and polygon in the feature
 * system. Whatever changes the extent or a coordinate system has to run reCalc afterwards, or
 * these go stale. Parts that cannot be used set m_errorKey and leave the value held before, while
 * parse itself still returns 1. Getters for held objects add a reference for the caller.
 */
#include "PropertiesES.h"

#include <cmath>

#include "COruCoordSys.h"
#include "COruEnvelopeImpl.h"
#include "COruObjectList.h"
#include "COruPolygonImpl.h"
#include "COruPt.h"
#include "CVxlAttrImpl.h"
#include "CVxlProperties.h"
#include "CVxlQuery.h"
#include "CVxlSpatialQuery.h"
#include "CoordSysParserES.h"
#include "ExtentES.h"
#include "IOruComponentStatus.h"
#include "IOruCoordSys.h"
#include "IOruPolygon.h"
#include "IVxlCoordSys.h"
#include "IVxlEnvelope.h"
#include "IVxlImageSize.h"
#include "IVxlLayerDef.h"
#include "IVxlLayerList.h"
#include "IVxlProperties.h"
#include "IVxlQuery.h"
#include "LayerDefPropertiesCollectionES.h"
#include "LayerDefPropertiesES.h"
#include "VxlIds.h"
#include "kellutil.h"

PropertiesES::~PropertiesES() {
    oruRelease(m_vxlProperties);
    oruRelease(m_envelopePolygon);
    oruRelease(m_projectedEnvelopePolygon);
    oruRelease(m_extent);
    oruRelease(m_projectedExtent);
    oruRelease(m_featureCoordSys);
    oruRelease(m_filterCoordSys);
    oruRelease(m_layerList);
    oruRelease(m_status);
}

// Both objects share what they point to. A setter on one swaps only its own pointers, but changes
// made inside a shared object, such as the layer list, show in both.
PropertiesES::PropertiesES(const PropertiesES& other)
    : TOruObject(other), COruAllocated(), m_vxlProperties(oruWithRef(other.m_vxlProperties)),
      m_envelopePolygon(oruWithRef(other.m_envelopePolygon)),
      m_projectedEnvelopePolygon(oruWithRef(other.m_projectedEnvelopePolygon)),
      m_extent(oruWithRef(other.m_extent)), m_projectedExtent(oruWithRef(other.m_projectedExtent)),
      m_featureCoordSys(oruWithRef(other.m_featureCoordSys)),
      m_filterCoordSys(oruWithRef(other.m_filterCoordSys)),
      m_layerList(oruWithRef(other.m_layerList)), m_dpi(other.m_dpi), m_clip(other.m_clip),
      m_status(oruWithRef(other.m_status)), m_screenWidth(other.m_screenWidth),
      m_screenHeight(other.m_screenHeight), m_mapUnits(other.m_mapUnits),
      m_errorKey(other.m_errorKey) {}

PropertiesES& PropertiesES::operator=(const PropertiesES& other) {
    if (this == &other)
        return *this;
    oruReplace(m_vxlProperties, other.m_vxlProperties);
    oruReplace(m_envelopePolygon, other.m_envelopePolygon);
    oruReplace(m_projectedEnvelopePolygon, other.m_projectedEnvelopePolygon);
    oruReplace(m_extent, other.m_extent);
    oruReplace(m_projectedExtent, other.m_projectedExtent);
    oruReplace(m_featureCoordSys, other.m_featureCoordSys);
    oruReplace(m_filterCoordSys, other.m_filterCoordSys);
    oruReplace(m_layerList, other.m_layerList);
    oruReplace(m_status, other.m_status);
    m_dpi = other.m_dpi;
    m_clip = other.m_clip;
    m_screenWidth = other.m_screenWidth;
    m_screenHeight = other.m_screenHeight;
    m_mapUnits = other.m_mapUnits;
    m_errorKey = other.m_errorKey;
    return *this;
}

// Can be called on an object that already holds values: an element that is absent leaves its value
// alone. The result does not report bad input; m_errorKey does, and when several parts are bad it
// names the last one found.
int PropertiesES::parse(IVxlProperties* element) {
    if (!element)
        return 1;
    CVxlProperties* node = new CVxlProperties();
    if (node) {
        node->read(element);
        oruRelease(m_vxlProperties);
        m_vxlProperties = node;
    }
    parseEnvelope(element);
    {
        TOruRef<IVxlLayerList> list(element->getLayerList());
        if (list)
            parseLayerList(list.get());
    }
    {
        // Stored directly and not through the setters, which would each run reCalc; it runs once
        // at the end, when the extent and both systems are known.
        TOruRef<IOruCoordSys> feature(parseCoordSysElement(element, true));
        if (feature)
            oruReplace(m_featureCoordSys, feature.get());
        TOruRef<IOruCoordSys> filter(parseCoordSysElement(element, false));
        if (filter)
            oruReplace(m_filterCoordSys, filter.get());
    }
    parseImageSize(element);
    if (m_vxlProperties)
        m_mapUnits = m_vxlProperties->getMapUnits();
    // Has to follow the envelope and the coordinate systems, since it derives from all three.
    if (m_extent)
        reCalc();
    return 1;
}

void PropertiesES::parseEnvelope(IVxlProperties* element) {
    TOruRef<IVxlEnvelope> envelope(element->getEnvelope());
    if (!envelope)
        return;
    TOruRef<COruEnvelopeImpl> e(envelope->getOruEnvelope());
    if (!e)
        return;
    const double x0 = e->getMinX(), y0 = e->getMinY();
    // The far corner is computed from the size: a minimum of 10 and a width of 5 give 15. Values
    // too large for a double become infinite here and are refused below.
    const double x1 = x0 + e->getWidth(), y1 = y0 + e->getHeight();
    // A rectangle that is no rectangle (not a number, or turned inside out)
    // would select nothing, or everything, without saying so.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
        x1 < x0 || y1 < y0) {
        m_errorKey = "msgBADENVELOPE";
        return;
    }
    // A rectangle of no width or height is accepted, since only a far corner below the near one is
    // refused.
    TOruRef<ExtentES> extent(new ExtentES(x0, y0, x1, y1));
    oruReplace(m_extent, extent.get());
}

void PropertiesES::parseLayerList(IVxlLayerList* list) {
    TOruRef<LayerDefPropertiesCollectionES> defs(new LayerDefPropertiesCollectionES());
    if (!defs)
        return;
    CVxlAttrImpl* noDefault = list->getNoDefault();
    if (noDefault && noDefault->isSet())
        defs->setNoDefault(noDefault->getBool());
    TOruRef<COruObjectList> elements(list->getLayerDefs());
    for (COruPosition* pos = elements ? elements->getHeadPosition() : nullptr; pos;) {
        // getNext moves pos on, so the continue statements below cannot repeat the same element.
        TOruRef<IOruObject> object(elements->getNext(pos));
        TOruRef<IVxlLayerDef> element = oruQuery<IVxlLayerDef>(object.get(), VXL_IID_LAYERDEF);
        if (!element)
            continue;
        TOruRef<LayerDefPropertiesES> def(new LayerDefPropertiesES());
        if (!def)
            continue;
        // Attributes that are not set keep the definition's defaults: empty name and id, and
        // visible 1.
        if (element->getName() && element->getName()->isSet())
            def->setName(element->getName()->getString());
        if (element->getID() && element->getID()->isSet())
            def->setId(element->getID()->getString());
        if (element->getVisible() && element->getVisible()->isSet())
            def->setVisible(element->getVisible()->getBool());
        TOruRef<IVxlQuery> query(element->getQuery());
        if (query) {
            // The node's class has to match the element's kind, so that a spatial query keeps its
            // spatial part when read.
            TOruRef<CVxlQuery> node(query->isSpatialQuery() ? new CVxlSpatialQuery(1)
                                                            : new CVxlQuery(1));
            if (node) {
                node->read(query.get());
                def->setQuery(node.get());
            }
        }
        defs->add(*def.get());
    }
    // A list without definitions is no list: nodefault goes with it.
    if (defs->getCount() == 0)
        return;
    oruReplace(m_layerList, defs.get());
}

IOruCoordSys* PropertiesES::parseCoordSysElement(IVxlProperties* element, bool feature) {
    TOruRef<IVxlCoordSys> cs(feature ? element->getFeatureCoordSys()
                                     : element->getFilterCoordSys());
    if (!cs)
        return nullptr;
    TOruRef<COruCoordSys> system(new COruCoordSys());
    if (!system)
        return nullptr;
    int applied = 0;
    parseCoordSys(cs.get(), system.get(), &applied);
    // A system that could not be set is not used: the features would
    // otherwise come out in another system than the one asked for.
    if (applied < 0) {
        m_errorKey = "msgINVALIDCOORDSYS";
        return nullptr;
    }
    // An element that describes no system is no error: no key is set, and parse keeps the system
    // it holds.
    if (system->isNull())
        return nullptr;
    return system.take();
}

void PropertiesES::parseImageSize(IVxlProperties* element) {
    TOruRef<IVxlImageSize> size(element->getImageSize());
    if (!size)
        return;
    // Starting from the held values lets an element set just one of them: a width alone keeps the
    // height and resolution.
    int width = m_screenWidth, height = m_screenHeight;
    double dpi = m_dpi;
    if (size->getWidth() && size->getWidth()->isSet())
        width = size->getWidth()->getInt();
    if (size->getHeight() && size->getHeight()->isSet())
        height = size->getHeight()->getInt();
    if (size->getDPI() && size->getDPI()->isSet())
        dpi = size->getDPI()->getDouble();
    // The size only serves the scale limits; one that gives no scale is
    // refused instead of dividing by it.
    if (width < 1 || height < 1 || !(dpi > 0.0) || !std::isfinite(dpi)) {
        // The test is written as !(dpi > 0.0) because a value that is not a number fails every
        // comparison and would pass dpi <= 0.0. Refusing leaves all three held values, so a good
        // width is not combined with an old height.
        m_errorKey = "msgBADIMAGESIZE";
        return;
    }
    m_screenWidth = width;
    m_screenHeight = height;
    m_dpi = dpi;
}

// Null for no extent, otherwise a new polygon whose reference the caller owns.
IOruPolygon* PropertiesES::makePolygon(const ExtentES* e) {
    if (!e)
        return nullptr;
    // One closed ring, with the first corner repeated at the end. The extent 0, 0, 2, 1 gives
    // (0,0), (0,1), (2,1), (2,0), (0,0).
    COruPt points[5] = {COruPt(e->minx, e->miny), COruPt(e->minx, e->maxy),
                        COruPt(e->maxx, e->maxy), COruPt(e->maxx, e->miny),
                        COruPt(e->minx, e->miny)};
    unsigned long offsets[1] = {0};
    return new COruPolygonImpl(points, 5, 1, offsets, 0, nullptr, 0.0);
}

void PropertiesES::reCalc() {
    if (!m_extent)
        return;
    oruRelease(m_envelopePolygon);
    m_envelopePolygon = makePolygon(m_extent);
    // Without the coordinate systems there is nothing to convert, and the search polygon made
    // above is enough for the filter.
    if (!hasCoordSys())
        return;
    // The conversion changes the extent it is called on, so it works on a copy and m_extent stays
    // in the filter system.
    TOruRef<ExtentES> projected(m_extent->cloneExtent());
    if (!projected)
        return;
    if (!projected->changeCoordSys(m_filterCoordSys, m_featureCoordSys)) {
        // Nothing of the rectangle lies where the systems can be converted:
        // no projected extent rather than one in the wrong system.
        oruRelease(m_projectedExtent);
        oruRelease(m_projectedEnvelopePolygon);
        return;
    }
    oruReplace(m_projectedExtent, projected.get());
    oruRelease(m_projectedEnvelopePolygon);
    m_projectedEnvelopePolygon = makePolygon(m_projectedExtent);
}

// This getter and those after it may give null; otherwise the caller owns the added reference and
// must release it or hold it in a TOruRef.
IOruPolygon* PropertiesES::getEnvelopePolygon() {
    return oruWithRef(m_envelopePolygon);
}
IOruPolygon* PropertiesES::getProjectedEnvelopePolygon() {
    return oruWithRef(m_projectedEnvelopePolygon);
}
ExtentES* PropertiesES::getExtent() {
    return oruWithRef(m_extent);
}
ExtentES* PropertiesES::getProjectedExtent() {
    return oruWithRef(m_projectedExtent);
}
LayerDefPropertiesCollectionES* PropertiesES::getLayerList() {
    return oruWithRef(m_layerList);
}
IOruCoordSys* PropertiesES::getFeatureCoordSys() {
    return oruWithRef(m_featureCoordSys);
}
IOruCoordSys* PropertiesES::getFilterCoordSys() {
    return oruWithRef(m_filterCoordSys);
}
CVxlProperties* PropertiesES::getVxlProperties() {
    return oruWithRef(m_vxlProperties);
}

// Null is ignored, so an extent once set cannot be cleared here; the same goes for the two
// coordinate system setters.
void PropertiesES::setExtent(ExtentES* extent) {
    if (!extent)
        return;
    oruReplace(m_extent, extent);
    reCalc();
}

void PropertiesES::setFeatureCoordSys(IOruCoordSys* coordSys) {
    if (!coordSys)
        return;
    oruReplace(m_featureCoordSys, coordSys);
    reCalc();
}

void PropertiesES::setFilterCoordSys(IOruCoordSys* coordSys) {
    if (!coordSys)
        return;
    oruReplace(m_filterCoordSys, coordSys);
    reCalc();
}

// Unlike the setters above, null clears the value. The map units parse took from the earlier node
// stay as they are.
void PropertiesES::setVxlProperties(CVxlProperties* properties) {
    oruReplace(m_vxlProperties, properties);
}

// Map units per pixel across the width: an extent 1000 wide on 500 pixels gives 2. The projected
// extent is preferred, and 0.0 means that no size can be given.
double PropertiesES::getPixelSize() const {
    const ExtentES* e = hasCoordSys() && m_projectedExtent ? m_projectedExtent : m_extent;
    if (!e || m_screenWidth < 1)
        return 0.0;
    return (e->maxx - e->minx) / m_screenWidth;
}

int PropertiesES::getClip(int& clip) const {
    // A negative m_clip means the request said nothing. The argument is then left untouched, so
    // callers must look at the result before using it.
    if (m_clip < 0)
        return 0;
    clip = m_clip;
    return 1;
}

void PropertiesES::setComponentStatus(IOruComponentStatus* status) {
    oruReplace(m_status, status);
}

int PropertiesES::getInterruptFlag() {
    // Without a status object the request never counts as interrupted, and only a status of
    // exactly 1 does.
    return m_status && m_status->isInterrupted() == 1 ? 1 : 0;
}
