/*
 * Holds the drawing settings of one request and fills them from its parsed elements. parse() reads
 * the envelope, sizes, colours, output and coordinate systems and ends in reCalc(), which derives
 * the envelope polygons and the projected extent that the pixel size and accuracy are computed
 * from. parseLayerDefs() is a separate step that builds the list of layer definitions and checks
 * them against the layers. Many settings keep their earlier value when an element does not give
 * them, so parsing can be layered on an object or its clone. Failures return 0 and leave a message
 * in m_error.
 */
#include "Properties.h"

#include <cfloat>
#include <cmath>

#include <unicode/fmtable.h>

#include "AuxIntfaceFactory.h"
#include "COruCoordSys.h"
#include "COruObjectList.h"
#include "COruPointCoordSysApplicator.h"
#include "COruPolygonImpl.h"
#include "CVxlAttrImpl.h"
#include "CVxlProperties.h"
#include "CVxlQuery.h"
#include "CVxlSpatialQuery.h"
#include "CoordSysParser.h"
#include "Display.h"
#include "Extent.h"
#include "FeatureClassLayer.h"
#include "ILegendRenderer.h"
#include "IOruComponentStatus.h"
#include "IOruCoordSys.h"
#include "IOruEnvelope.h"
#include "IOruFeatureClass.h"
#include "IOruGeometry.h"
#include "IOruSymbolRenderer.h"
#include "IVxlBackground.h"
#include "IVxlCoordSys.h"
#include "IVxlDensify.h"
#include "IVxlDraw.h"
#include "IVxlDrawSeparateLayer.h"
#include "IVxlEnvelope.h"
#include "IVxlImageGeneralization.h"
#include "IVxlImageSize.h"
#include "IVxlLayerDef.h"
#include "IVxlLayerList.h"
#include "IVxlLegend.h"
#include "IVxlOutput.h"
#include "IVxlProperties.h"
#include "IVxlQuery.h"
#include "IVxlRenderer.h"
#include "LayerCollection.h"
#include "LayerDefProperties.h"
#include "OruApplicators.h"
#include "Output.h"
#include "RendererParser.h"
#include "VxlIds.h"
#include "kellutil.h"

Properties::Properties() = default;

// The members released here each own one reference. A new counted member needs a line here and an
// oruWithRef in clone().
Properties::~Properties() {
    oruRelease(m_status);
    oruRelease(m_vxlProperties);
    oruRelease(m_extent);
    oruRelease(m_projectedExtent);
    oruRelease(m_envelopePolygon);
    oruRelease(m_projectedPolygon);
    oruRelease(m_projectedEnvelopePolygon);
    oruRelease(m_layerDefs);
    oruRelease(m_featureCoordSys);
    oruRelease(m_filterCoordSys);
    oruRelease(m_legend);
}

namespace {

// The components start at 0, so whatever the attribute leaves unfilled counts as black.
GColor propsColor(CVxlAttrImpl* attr) {
    unsigned char r = 0, g = 0, b = 0;
    attr->getColor(r, g, b);
    return GColor(r, g, b);
}

} // namespace

// The copy shares the counted objects and duplicates only plain values. Replacing a member in one
// object does not touch the other, but a change made inside a shared object, such as reshaping the
// extent, shows in both.
IOruObject* Properties::clone() const {
    Properties* copy = new Properties();
    if (!copy)
        return nullptr;
    copy->m_status = oruWithRef(m_status);
    copy->m_dpi = m_dpi;
    copy->m_printSizesSet = m_printSizesSet;
    copy->m_printSizesChanged = m_printSizesChanged;
    copy->m_mapForPrinting = m_mapForPrinting;
    copy->m_adjustAccuracy = m_adjustAccuracy;
    copy->m_vxlProperties = oruWithRef(m_vxlProperties);
    copy->m_extent = oruWithRef(m_extent);
    copy->m_projectedExtent = oruWithRef(m_projectedExtent);
    copy->m_envelopePolygon = oruWithRef(m_envelopePolygon);
    copy->m_projectedPolygon = oruWithRef(m_projectedPolygon);
    copy->m_projectedEnvelopePolygon = oruWithRef(m_projectedEnvelopePolygon);
    copy->m_layerDefs = oruWithRef(m_layerDefs);
    copy->m_reaspect = m_reaspect;
    copy->m_featureCoordSys = oruWithRef(m_featureCoordSys);
    copy->m_filterCoordSys = oruWithRef(m_filterCoordSys);
    copy->m_filterDensify = m_filterDensify;
    copy->m_legend = oruWithRef(m_legend);
    copy->m_hasTransparency = m_hasTransparency;
    copy->m_transColor = m_transColor;
    copy->m_hasBackground = m_hasBackground;
    copy->m_background = m_background;
    copy->m_separate = m_separate;
    copy->m_drawMap = m_drawMap;
    copy->m_imageGeneralization = m_imageGeneralization;
    copy->m_mapUnits = m_mapUnits;
    copy->m_serviceUnits = m_serviceUnits;
    copy->m_screenWidth = m_screenWidth;
    copy->m_screenHeight = m_screenHeight;
    copy->m_printWidth = m_printWidth;
    copy->m_printHeight = m_printHeight;
    copy->m_imageFeatureLimit = m_imageFeatureLimit;
    copy->m_legendFactory = m_legendFactory;
    copy->m_cSeparator = m_cSeparator;
    copy->m_tSeparator = m_tSeparator;
    copy->m_outputMethod = m_outputMethod;
    copy->m_error = m_error;
    copy->m_showLayers = m_showLayers;
    copy->m_layerImageWidth = m_layerImageWidth;
    copy->m_layerImageHeight = m_layerImageHeight;
    return copy;
}

void Properties::setComponentStatus(IOruComponentStatus* status) {
    oruReplace(m_status, status);
}

// Only a status of exactly 1 counts as an interrupt; without a status object the work is never
// reported as interrupted.
int Properties::getInterruptFlag() {
    return m_status && m_status->isInterrupted() == 1 ? 1 : 0;
}

CVxlProperties* Properties::getVxlProperties() {
    return oruWithRef(m_vxlProperties);
}

LayerDefPropertiesCollection* Properties::getLayersDef() {
    return oruWithRef(m_layerDefs);
}

Extent* Properties::getExtent() {
    return oruWithRef(m_extent);
}

Extent* Properties::getProjectedExtent() {
    return oruWithRef(m_projectedExtent);
}

IOruCoordSys* Properties::getFeatureCoordSys() {
    return oruWithRef(m_featureCoordSys);
}

IOruCoordSys* Properties::getFilterCoordSys() {
    return oruWithRef(m_filterCoordSys);
}

// Null is ignored, so a system can be replaced but not cleared this way; the filter setter below
// works alike. Neither recomputes the projected shapes, which follow at the next setExtent() or
// parse().
void Properties::setFeatureCoordSys(IOruCoordSys* coordSys) {
    if (coordSys)
        oruReplace(m_featureCoordSys, coordSys);
}

void Properties::setFilterCoordSys(IOruCoordSys* coordSys) {
    if (coordSys)
        oruReplace(m_filterCoordSys, coordSys);
}

ILegendRenderer* Properties::getLegend() {
    return oruWithRef(m_legend);
}

void Properties::setLegend(ILegendRenderer* legend) {
    oruReplace(m_legend, legend);
}

// The extent is not fitted to the new size here; that happens in the next reCalc().
void Properties::setPrintSizes(int width, int height) {
    m_printWidth = width;
    m_printHeight = height;
    m_printSizesChanged = 1;
}

void Properties::setAllSizes(int width, int height) {
    m_screenWidth = m_printWidth = width;
    m_screenHeight = m_printHeight = height;
    m_printSizesChanged = 1;
}

void Properties::setBackgroundColor(const GColor& color) {
    m_background = color;
    m_hasBackground = 1;
}

void Properties::setTransColor(const GColor& color) {
    m_transColor = color;
    m_hasTransparency = 1;
}

const Properties::SeparateLayer* Properties::getSeparateLayer(int index) const {
    if (index < 0 || index >= getSeparateLayerCount())
        return nullptr;
    // Points into the vector, so it is valid only until the list is next changed, for example by
    // parse().
    return &m_separate[static_cast<size_t>(index)];
}

void Properties::setExtent(Extent* extent) {
    if (!extent)
        return;
    // The object itself is kept, not a copy. With m_reaspect set, reCalc() reshapes it in place,
    // and the caller sees its own extent change.
    oruReplace(m_extent, extent);
    reCalc();
}

double Properties::getExWidth() {
    return m_extent ? m_extent->maxx - m_extent->minx : 0.0;
}

// Map units per screen pixel: an extent 1000 wide on a screen width of 500 gives 2. The result is
// 0 when there is no extent or no width.
double Properties::getPixelSize() {
    // The projected extent counts only while a coordinate system is set, since reCalc() does not
    // clear an older one when there is none.
    Extent* e = hasCoordSys() && m_projectedExtent ? m_projectedExtent : m_extent;
    if (!e || m_screenWidth <= 0)
        return 0.0;
    return (e->maxx - e->minx) / m_screenWidth;
}

// The size of a fraction of a pixel in map units. An extent 1000 wide over 500 pixels with a
// factor of 64 gives 1000 / 500 / 64 = 0.03125; a factor of 0 gives 0.
double Properties::getAccuracy() {
    if (m_imageGeneralization == 0.0)
        return 0.0;
    // The cap is written back to the member, so later calls and clones see the limited factor.
    if (m_imageGeneralization > 1e16)
        m_imageGeneralization = 1e16;
    Extent* e = hasCoordSys() && m_projectedExtent ? m_projectedExtent : m_extent;
    // With the accuracy adjustment on, the detail follows the print width instead of the screen
    // width.
    int width = m_adjustAccuracy ? m_printWidth : m_screenWidth;
    if (!e || width <= 0)
        return 0.0;
    return (e->maxx - e->minx) / width / m_imageGeneralization;
}

IOruGeometry* Properties::calcEnvelopePolygon(const Extent* e) {
    if (!e)
        return nullptr;
    // The ring runs clockwise from the lower left corner and repeats its first point to close. The
    // caller owns the new polygon.
    COruPt pts[5] = {{e->minx, e->miny},
                     {e->minx, e->maxy},
                     {e->maxx, e->maxy},
                     {e->maxx, e->miny},
                     {e->minx, e->miny}};
    unsigned long parts[1] = {0}, rings[1] = {0};
    return new COruPolygonImpl(pts, 5, 1, parts, 1, rings, 0.0);
}

IOruGeometry* Properties::getEnvelopePolygon() {
    return oruWithRef(m_envelopePolygon);
}

IOruGeometry* Properties::getProjectedPolygon() {
    return oruWithRef(m_projectedPolygon);
}

IOruGeometry* Properties::getProjectedEnvelopePolygon() {
    return oruWithRef(m_projectedEnvelopePolygon);
}

// Grows a copy, so the stored extent and its polygon stay as they are. The result is a new polygon
// that the caller owns.
IOruGeometry* Properties::getEnvelopePolygon(double grow) {
    if (!m_extent)
        return nullptr;
    TOruRef<Extent> copy(m_extent->cloneExtent());
    copy->grow(grow);
    return calcEnvelopePolygon(copy.get());
}

IOruGeometry* Properties::getProjectedEnvelopePolygon(double grow) {
    if (!m_projectedExtent)
        return nullptr;
    TOruRef<Extent> copy(m_projectedExtent->cloneExtent());
    copy->grow(grow);
    return calcEnvelopePolygon(copy.get());
}

namespace {

// A new extent of the geometry's envelope, or null.
Extent* propsExtentOf(IOruGeometry* g) {
    if (!g)
        return nullptr;
    TOruRef<IOruEnvelope> env(g->getEnvelope());
    // The negated comparisons reject sizes that are not numbers as well as negative ones. A width
    // or height of 0 passes, so a point or a straight line still gives an extent.
    if (!env || !(env->getWidth() >= 0) || !(env->getHeight() >= 0))
        return nullptr;
    return new Extent(env->getMinX(), env->getMinY(), env->getMinX() + env->getWidth(),
                      env->getMinY() + env->getHeight());
}

} // namespace

// The stored polygon is already in the feature system, so the conversion to the target starts from
// there, with an empty system standing in when none is set. Returns a new extent, or null when
// there is nothing to project or the projection gives no usable envelope.
Extent* Properties::getProjectedExtent(IOruCoordSys* target) {
    if (!m_projectedEnvelopePolygon || !target)
        return nullptr;
    TOruRef<IOruCoordSys> from(m_featureCoordSys ? oruWithRef(m_featureCoordSys)
                                                 : new COruCoordSys());
    COruPointCoordSysApplicator applicator(*from.get(), *target);
    TOruRef<IOruGeometry> projected(
        FilterGeometryApplicator(m_projectedEnvelopePolygon, applicator));
    return propsExtentOf(projected.get());
}

// Rebuilds what depends on the extent. It must run after the sizes, the systems and the extent are
// settled, since it reads all of them.
void Properties::reCalc() {
    if (!m_extent)
        return;
    // Reshaping comes before the polygon is built, so that the polygon has the corners of the
    // fitted extent.
    if (m_reaspect)
        m_extent->reAspect(m_printWidth, m_printHeight);
    oruRelease(m_envelopePolygon);
    m_envelopePolygon = calcEnvelopePolygon(m_extent);
    // Without a coordinate system the projected members keep whatever they held before.
    if (!hasCoordSys())
        return;
    // With equal systems nothing needs projecting, and the projected members share the very
    // objects of the unprojected ones instead of copies.
    if (m_featureCoordSys && m_filterCoordSys && m_filterCoordSys->isEqual(m_featureCoordSys)) {
        oruReplace(m_projectedPolygon, m_envelopePolygon);
        oruReplace(m_projectedEnvelopePolygon, m_envelopePolygon);
        oruReplace(m_projectedExtent, m_extent);
        return;
    }
    // The envelope carried from the filter system into the feature system
    // through the polygon applicator; a missing side is an empty system.
    TOruRef<IOruCoordSys> from(m_filterCoordSys ? oruWithRef(m_filterCoordSys)
                                                : new COruCoordSys());
    TOruRef<IOruCoordSys> to(m_featureCoordSys ? oruWithRef(m_featureCoordSys)
                                               : new COruCoordSys());
    COruPointCoordSysApplicator applicator(*from.get(), *to.get());
    TOruRef<IOruGeometry> projected(FilterGeometryApplicator(m_envelopePolygon, applicator));
    // When the projection fails, the projected shapes of the previous run stay in place.
    if (!projected)
        return;
    // This is the projected outline itself, whose sides need not be upright; the envelope polygon
    // set further down is the upright rectangle around it, after fitting.
    oruReplace(m_projectedPolygon, projected.get());
    TOruRef<Extent> extent(propsExtentOf(projected.get()));
    if (!extent)
        return;
    // Unlike the unprojected extent above, this one is fitted to the print size whatever
    // m_reaspect says.
    extent->reAspect(m_printWidth, m_printHeight);
    oruReplace(m_projectedExtent, extent.get());
    oruRelease(m_projectedEnvelopePolygon);
    m_projectedEnvelopePolygon = calcEnvelopePolygon(extent.get());
}

// Reads the screen size first, because the print size starts out as a copy of it. A bad value
// returns 0 at once, while the values read before it stay changed.
int Properties::parseImageSize(IVxlProperties* element) {
    TOruRef<IVxlImageSize> size(element->getImageSize());
    if (!size)
        return 1;
    // Logs the message, keeps its text in m_error and returns the 0 that the caller passes on.
    auto fail = [this](const char* key) {
        printMsg(1, "kellms", key);
        getMsg(m_error, "kellms", key);
        return 0;
    };
    CVxlAttrImpl* a = size->getWidth();
    if (a->isSet()) {
        if (a->getInt() <= 0)
            return fail("msgMS_IMAGESIZE_BADWIDTH");
        m_screenWidth = a->getInt();
    }
    a = size->getHeight();
    if (a->isSet()) {
        if (a->getInt() <= 0)
            return fail("msgMS_IMAGESIZE_BADHEIGHT");
        m_screenHeight = a->getInt();
    }
    a = size->getDPI();
    if (a->isSet()) {
        // Written as a negation so that a value that is not a number is refused too.
        if (!(a->getDouble() >= 1.0))
            return fail("msgMS_IMAGESIZE_BADDPI");
        m_dpi = a->getDouble();
    }
    a = size->getScaleSymbols();
    if (a->isSet())
        m_mapForPrinting = a->getBool() ? 1 : 0;
    // With a size of 400 x 300 and only a print width of 1200 given, the print size becomes 1200 x
    // 300.
    m_printWidth = m_screenWidth;
    m_printHeight = m_screenHeight;
    a = size->getPrintWidth();
    if (a->isSet()) {
        if (a->getInt() <= 0)
            return fail("msgMS_IMAGESIZE_BADPRINTWIDTH");
        m_printWidth = a->getInt();
        // Either print dimension alone is enough to mark the print sizes as given.
        m_printSizesSet = 1;
    }
    a = size->getPrintHeight();
    if (a->isSet()) {
        if (a->getInt() <= 0)
            return fail("msgMS_IMAGESIZE_BADPRINTHEIGHT");
        m_printHeight = a->getInt();
        m_printSizesSet = 1;
    }
    a = size->getAdjustAccuracy();
    if (a->isSet())
        m_adjustAccuracy = a->getBool() ? 1 : 0;
    return 1;
}

// Copies only the attributes that are set, so a request can rename its output while the display's
// other output settings remain.
void Properties::parseOutput(Display& display, IVxlProperties* element, bool fromService) {
    TOruRef<IVxlOutput> out(element->getOutput());
    if (!out)
        return;
    TOruRef<Output> output(display.getOutput());
    if (!output)
        return;
    if (out->getName()->isSet())
        output->setName(out->getName()->getString());
    if (out->getURL()->isSet())
        output->setUrl(out->getURL()->getString());
    if (out->getType()->isSet())
        output->setType(out->getType()->getString());
    if (out->getLegendName()->isSet())
        output->setLegendName(out->getLegendName()->getString());
    if (out->getLegendURL()->isSet())
        output->setLegendUrl(out->getLegendURL()->getString());
    // Directories and base URLs come from the service definition only: a
    // request's images stay in the service's directory.
    if (fromService) {
        if (out->getPath()->isSet())
            output->setDir(out->getPath()->getString());
        if (out->getBaseURL()->isSet())
            output->setBaseUrl(out->getBaseURL()->getString());
        if (out->getLegendPath()->isSet())
            output->setLegendDir(out->getLegendPath()->getString());
        if (out->getLegendBaseURL()->isSet())
            output->setLegendBaseUrl(out->getLegendBaseURL()->getString());
    } else if (out->getPath()->isSet() || out->getLegendPath()->isSet() ||
               out->getBaseURL()->isSet() || out->getLegendBaseURL()->isSet()) {
        printMsg(2, COruUString(u"The request's output directories and base URLs are ignored: "
                                u"images are written to the service's directory."));
    }
    // Any other text leaves the method as it was: 0 writes a file, 1 streams.
    CVxlAttrImpl* method = out->getMethod();
    if (method->isSet()) {
        if (method->getString().isEqualTo(COruUString(u"file")))
            m_outputMethod = 0;
        else if (method->getString().isEqualTo(COruUString(u"stream")))
            m_outputMethod = 1;
    }
}

// The order of the steps matters: the image size comes before the separate layers, which are
// checked against the print size, and reCalc() comes after the coordinate systems. Only a bad
// image size makes it return 0, and then the later elements are not read and the polygons are not
// rebuilt. A null element changes nothing but the error text and the reaspect switch.
int Properties::parse(Display& display, IVxlProperties* element, int reaspect, bool fromService) {
    m_error.remove();
    m_reaspect = reaspect;
    if (!element)
        return 1;
    oruRelease(m_vxlProperties);
    m_vxlProperties = new CVxlProperties();
    m_vxlProperties->read(element);

    {
        TOruRef<IVxlEnvelope> envelope(element->getEnvelope());
        // All four sides must be given; a partial envelope is ignored as a whole, its reaspect
        // attribute included, and the earlier extent stays.
        if (envelope && envelope->getMinX()->isSet() && envelope->getMinY()->isSet() &&
            envelope->getMaxX()->isSet() && envelope->getMaxY()->isSet()) {
            // A new object is made instead of editing the old one, so a clone that shares the old
            // extent keeps it.
            oruRelease(m_extent);
            m_extent =
                new Extent(envelope->getMinX()->getDouble(), envelope->getMinY()->getDouble(),
                           envelope->getMaxX()->getDouble(), envelope->getMaxY()->getDouble());
            // The envelope's own attribute overrides the value passed in by the caller.
            if (envelope->getReaspect()->isSet())
                m_reaspect = envelope->getReaspect()->getBool() ? 1 : 0;
        }
    }
    // Keeps the two records of the map units equal: units named by the element are taken over, and
    // otherwise the current ones are written back into the new node.
    if (m_vxlProperties->getMapUnits())
        m_mapUnits = m_vxlProperties->getMapUnits();
    else
        m_vxlProperties->setMapUnits(m_mapUnits);

    if (!parseImageSize(element))
        return 0;

    {
        TOruRef<IVxlBackground> background(element->getBackground());
        if (background) {
            if (background->getColor()->isSet())
                setBackgroundColor(propsColor(background->getColor()));
            if (background->getTransColor()->isSet())
                setTransColor(propsColor(background->getTransColor()));
        }
    }
    {
        TOruRef<IVxlLegend> legend(element->getLegend());
        // Without a legend factory the element is skipped, and a factory that makes nothing leaves
        // the previous legend in place.
        if (legend && m_legendFactory) {
            TOruRef<AuxIntfaceFactory> factory(new AuxIntfaceFactory());
            ILegendRenderer* made = m_legendFactory(factory.get());
            factory.reset();
            if (made) {
                oruRelease(m_legend);
                m_legend = made;
                m_legend->parse(&display, legend.get());
            }
        }
    }
    parseOutput(display, element, fromService);
    {
        // A system that names nothing usable is not kept: the map is then
        // drawn as if none had been given.
        auto readSystem = [](IVxlCoordSys* given) -> IOruCoordSys* {
            // Takes over the reference that the getter returned, so the element is released on
            // every way out.
            TOruRef<IVxlCoordSys> e(given);
            if (!e)
                return nullptr;
            TOruRef<COruCoordSys> cs(new COruCoordSys());
            if (!cs || !parseCoordSys(e.get(), cs.get()) || cs->isNull())
                return nullptr;
            // Hands the reference to the caller; otherwise the holder would release the system on
            // return.
            return cs.take();
        };
        TOruRef<IOruCoordSys> feature(readSystem(element->getFeatureCoordSys()));
        if (feature)
            oruReplace(m_featureCoordSys, feature.get());
        TOruRef<IOruCoordSys> filter(readSystem(element->getFilterCoordSys()));
        if (filter)
            oruReplace(m_filterCoordSys, filter.get());
    }
    // A tolerance of 0 or less counts as not given and keeps the earlier one.
    if (m_vxlProperties->getFilterDensifyTolerance() > 0.0)
        m_filterDensify = m_vxlProperties->getFilterDensifyTolerance();
    {
        TOruRef<IVxlDraw> draw(element->getDraw());
        if (draw) {
            if (draw->getMap()->isSet())
                m_drawMap = draw->getMap()->getBool() ? 1 : 0;
            TOruRef<COruObjectList> layers(draw->getSeparateLayers());
            // A non-empty list replaces the earlier entries completely, while an empty or absent
            // one keeps them.
            if (layers && layers->getCount() > 0) {
                m_separate.clear();
                for (COruPosition* pos = layers->getHeadPosition(); pos;) {
                    // getNext() also moves pos on, so the continue below goes to the next entry
                    // instead of repeating this one.
                    TOruRef<IOruObject> object(layers->getNext(pos));
                    TOruRef<IVxlDrawSeparateLayer> held =
                        oruQuery<IVxlDrawSeparateLayer>(object.get(), VXL_IID_DRAWSEPARATELAYER);
                    IVxlDrawSeparateLayer* entry = held.get();
                    if (!entry)
                        continue;
                    SeparateLayer s;
                    s.id = entry->getId()->getString();
                    s.width = static_cast<int>(entry->getWidth()->getDouble());
                    s.height = static_cast<int>(entry->getHeight()->getDouble());
                    // One oversized dimension resets both: with a print size of 600 x 400, an
                    // entry of 800 x 100 becomes 600 x 400, not 600 x 100.
                    if (s.width > m_printWidth || s.height > m_printHeight) {
                        s.width = m_printWidth;
                        s.height = m_printHeight;
                        Formattable id(s.id);
                        printMsg(2, "kellms", "msgMS_W_SEPARATELAYERTRUNCATED", &id);
                    }
                    // An entry under two pixels in either direction also takes the full print
                    // size, with the same warning.
                    if (s.width < 2 || s.height < 2) {
                        s.width = m_printWidth;
                        s.height = m_printHeight;
                        Formattable id(s.id);
                        printMsg(2, "kellms", "msgMS_W_SEPARATELAYERTRUNCATED", &id);
                    }
                    m_separate.push_back(s);
                }
            }
        }
    }
    {
        // Set afresh on each parse, so unlike many other settings an earlier factor does not
        // survive when the element is missing.
        m_imageGeneralization = 64.0;
        TOruRef<IVxlImageGeneralization> gen(element->getImageGeneralization());
        if (gen && gen->getMode()->isSet()) {
            COruUString& mode = gen->getMode()->getString();
            if (mode.isEqualTo(COruUString(u"true")))
                m_imageGeneralization = 64.0;
            else if (mode.isEqualTo(COruUString(u"false")))
                m_imageGeneralization = 0.0;
            else {
                double value = mode.toDouble();
                // A number is used as the factor itself: 10 gives a tenth of a pixel, 0 acts like
                // "false", and negative or non-finite values fall back to 64.
                m_imageGeneralization = value < 0.0 || !std::isfinite(value) ? 64.0 : value;
            }
        }
    }
    // Runs last because the sizes and both coordinate systems may have changed above, even when
    // the extent itself did not.
    if (m_extent)
        reCalc();
    m_layerImageWidth = m_printWidth;
    m_layerImageHeight = m_printHeight;
    return 1;
}

// When there is no layer list the call succeeds and the definitions from an earlier parse stay in
// force.
int Properties::parseLayerDefs(Display& display, IVxlProperties* element, LayerCollection* layers,
                               int strict) {
    if (!element)
        return 1;
    TOruRef<IVxlLayerList> list(element->getLayerList());
    if (!list)
        return 1;
    return parseLayerList(display, list.get(), layers, strict);
}

int Properties::parseLayerList(Display& display, IVxlLayerList* list, LayerCollection* layers,
                               int strict) {
    // The old definitions go first, so they are lost even if the new list then fails.
    oruRelease(m_layerDefs);
    m_layerDefs = new LayerDefPropertiesCollection();
    if (list->getOrder()->isSet())
        m_layerDefs->setOrdered(list->getOrder()->getBool() ? 1 : 0);
    if (list->getNoDefault()->isSet())
        m_layerDefs->setNoDefault(list->getNoDefault()->getBool() ? 1 : 0);
    bool failed = false;
    TOruRef<COruObjectList> defs(list->getLayerDefs());
    for (COruPosition* pos = defs ? defs->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> object(defs->getNext(pos));
        TOruRef<IVxlLayerDef> def = oruQuery<IVxlLayerDef>(object.get(), VXL_IID_LAYERDEF);
        if (!def)
            continue;
        if (!parseLayerDefProperties(display, def.get(), layers)) {
            // In strict mode the first bad definition ends the reading. Otherwise it is left out,
            // the rest are still read, and the call returns 1 with the message kept in m_error.
            failed = true;
            if (strict)
                break;
        }
    }
    // A strict failure drops the definitions read so far too, so no partial list is left behind.
    if (strict && failed) {
        oruRelease(m_layerDefs);
        return 0;
    }
    // A list without usable definitions becomes null, and its order and no-default switches go
    // with it.
    if (m_layerDefs->getCount() == 0)
        oruRelease(m_layerDefs);
    return 1;
}

// Adds the definition to the list only at the end, so a failure leaves no trace there. A
// definition that names its type needs no matching layer; one that does not must be found in the
// layers, which supply the type.
int Properties::parseLayerDefProperties(Display& display, IVxlLayerDef* element,
                                        LayerCollection* layers) {
    TOruRef<LayerDefProperties> def(new LayerDefProperties());
    if (element->getName()->isSet())
        def->setName(element->getName()->getString());
    if (element->getID()->isSet())
        def->setId(element->getID()->getString());
    if (element->getVisible()->isSet())
        def->setVisible(element->getVisible()->getBool() ? 1 : 0);
    if (element->getType()->isSet()) {
        const COruUString& type = element->getType()->getString();
        if (type.isEqualTo(COruUString(u"point")))
            def->setFeatureType(1);
        else if (type.isEqualTo(COruUString(u"line")))
            def->setFeatureType(2);
        else if (type.isEqualTo(COruUString(u"polygon")))
            def->setFeatureType(3);
        else {
            Formattable t(type);
            printMsg(2, "kellms", "msgMS_W_LAYERDEFTYPEUNKNOWN", &t);
            getMsg(m_error, "kellms", "msgMS_W_LAYERDEFTYPEUNKNOWN", &t);
            // An unknown type is logged as a warning but still rejects the definition.
            return 0;
        }
    } else {
        // The id is tried before the name. Find() compares its text with both ids and names, so an
        // id given here may also match a layer by its name. With no collection given, the search
        // finds nothing and the definition fails.
        TOruRef<IMapLayer> layer;
        if (layers) {
            if (!def->getId().isEmpty())
                layer.reset(layers->Find(def->getId()));
            if (!layer && !def->getName().isEmpty())
                layer.reset(layers->Find(def->getName()));
        }
        if (!layer) {
            Formattable which(def->getId().isEmpty() ? def->getName() : def->getId());
            printMsg(1, "kellms", "msgMS_E_UNKNOWNLAYER", &which);
            getMsg(m_error, "kellms", "msgMS_E_UNKNOWNLAYER", &which);
            return 0;
        }
        // A layer of another kind, or one without a feature class, is accepted and keeps the
        // default type 1.
        TOruRef<FeatureClassLayer> fc =
            oruQuery<FeatureClassLayer>(layer.get(), ORU_IID_FEATURECLASSLAYER);
        TOruRef<IOruFeatureClass> featureClass(fc ? fc->getFeatureClass() : nullptr);
        if (featureClass)
            def->setFeatureType(int(featureClass->getFeatureType()));
    }
    TOruRef<IVxlQuery> query(element->getQuery());
    if (query) {
        TOruRef<CVxlQuery> node(query->isSpatialQuery() ? new CVxlSpatialQuery(1)
                                                        : new CVxlQuery(1));
        // A query that cannot be read is dropped, and the definition is kept without it.
        if (node && node->read(query.get()))
            def->setQuery(node.get());
    }
    TOruRef<IVxlRenderer> renderer(element->getRenderer());
    if (renderer) {
        // The type has to be settled before this point, because the parser is given it along with
        // the separators for the renderer's text.
        RendererParser parser;
        parser.setCSeparator(m_cSeparator);
        parser.setTSeparator(m_tSeparator);
        TOruRef<IOruSymbolRenderer> made(
            parser.parse(this, display, renderer.get(), def->getFeatureClass()));
        // When no renderer can be made the definition is still added, with a null renderer.
        if (made)
            def->setRenderer(made.get());
    }
    // The list adds its own reference, so the definition outlives the local holder.
    m_layerDefs->add(def.get());
    return 1;
}
