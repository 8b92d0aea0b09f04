#include "Properties.h"

#include <cfloat>
#include <cmath>

#include "AuxIntfaceFactory.h"
#include "COruCoordSys.h"
#include "COruObjectList.h"
#include "COruPointCoordSysApplicator.h"
#include "CVxlAttrImpl.h"
#include "CVxlCoordSys.h"
#include "CVxlProperties.h"
#include "Display.h"
#include "Extent.h"
#include "ILegendRenderer.h"
#include "IOruComponentStatus.h"
#include "IOruCoordSys.h"
#include "IVxlBackground.h"
#include "IVxlCoordSys.h"
#include "IVxlDensify.h"
#include "IVxlDraw.h"
#include "IVxlDrawSeparateLayer.h"
#include "IVxlEnvelope.h"
#include "IVxlImageGeneralization.h"
#include "IVxlImageSize.h"
#include "IVxlLegend.h"
#include "IVxlOutput.h"
#include "IVxlProperties.h"
#include "LayerDefProperties.h"
#include "Output.h"
#include "kellutil.h"

Properties::Properties() = default;

Properties::~Properties() {
    oruRelease(m_status);
    oruRelease(m_vxlProperties);
    oruRelease(m_extent);
    oruRelease(m_projectedExtent);
    oruRelease(m_layerDefs);
    oruRelease(m_featureCoordSys);
    oruRelease(m_filterCoordSys);
    oruRelease(m_legend);
}

namespace {

GColor propsColor(CVxlAttrImpl* attr) {
    unsigned char r = 0, g = 0, b = 0;
    attr->getColor(r, g, b);
    return GColor(r, g, b);
}

} // namespace

void Properties::setComponentStatus(IOruComponentStatus* status) {
    oruReplace(m_status, status);
}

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
    return &m_separate[static_cast<size_t>(index)];
}

void Properties::setExtent(Extent* extent) {
    if (!extent)
        return;
    oruReplace(m_extent, extent);
    reCalc();
}

double Properties::getExWidth() {
    return m_extent ? m_extent->maxx - m_extent->minx : 0.0;
}

double Properties::getPixelSize() {
    Extent* e = hasCoordSys() && m_projectedExtent ? m_projectedExtent : m_extent;
    if (!e || m_screenWidth <= 0)
        return 0.0;
    return (e->maxx - e->minx) / m_screenWidth;
}

double Properties::getAccuracy() {
    if (m_imageGeneralization == 0.0)
        return 0.0;
    if (m_imageGeneralization > 1e16)
        m_imageGeneralization = 1e16;
    Extent* e = hasCoordSys() && m_projectedExtent ? m_projectedExtent : m_extent;
    int width = m_adjustAccuracy ? m_printWidth : m_screenWidth;
    if (!e || width <= 0)
        return 0.0;
    return (e->maxx - e->minx) / width / m_imageGeneralization;
}

void Properties::reCalc() {
    if (!m_extent)
        return;
    if (m_reaspect)
        m_extent->reAspect(m_printWidth, m_printHeight);
    if (!hasCoordSys())
        return;
    if (m_featureCoordSys && m_filterCoordSys && m_filterCoordSys->isEqual(m_featureCoordSys)) {
        oruReplace(m_projectedExtent, m_extent);
        return;
    }
    // The extent projected from the filter system into the feature system
    // through a grid of sample points; a missing side is an empty system.
    IOruCoordSys* from = m_filterCoordSys ? oruWithRef(m_filterCoordSys) : new COruCoordSys();
    IOruCoordSys* to = m_featureCoordSys ? oruWithRef(m_featureCoordSys) : new COruCoordSys();
    COruPointCoordSysApplicator* applicator = new COruPointCoordSysApplicator(*from, *to);
    double minx = DBL_MAX, miny = DBL_MAX, maxx = -DBL_MAX, maxy = -DBL_MAX;
    const int steps = 10;
    for (int j = 0; j < steps; ++j) {
        for (int k = 0; k < steps; ++k) {
            COruPt p;
            p.x = m_extent->minx + k * (m_extent->maxx - m_extent->minx) / (steps - 1);
            p.y = m_extent->miny + j * (m_extent->maxy - m_extent->miny) / (steps - 1);
            if (!applicator->apply(p) || !std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            minx = std::min(minx, p.x);
            miny = std::min(miny, p.y);
            maxx = std::max(maxx, p.x);
            maxy = std::max(maxy, p.y);
        }
    }
    applicator->release();
    from->release();
    to->release();
    if (minx > maxx || miny > maxy)
        return; // nothing projected: the projected extent stays as it was
    Extent* projected = new Extent(minx, miny, maxx, maxy);
    projected->reAspect(m_printWidth, m_printHeight);
    oruRelease(m_projectedExtent);
    m_projectedExtent = projected;
}

int Properties::parseImageSize(IVxlProperties* element) {
    TOruRef<IVxlImageSize> size(element->getImageSize());
    if (!size)
        return 1;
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
        if (!(a->getDouble() >= 1.0))
            return fail("msgMS_IMAGESIZE_BADDPI");
        m_dpi = a->getDouble();
    }
    a = size->getScaleSymbols();
    if (a->isSet())
        m_mapForPrinting = a->getBool() ? 1 : 0;
    m_printWidth = m_screenWidth;
    m_printHeight = m_screenHeight;
    a = size->getPrintWidth();
    if (a->isSet()) {
        if (a->getInt() <= 0)
            return fail("msgMS_IMAGESIZE_BADPRINTWIDTH");
        m_printWidth = a->getInt();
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
    CVxlAttrImpl* method = out->getMethod();
    if (method->isSet()) {
        if (method->getString().isEqualTo(COruUString(u"file")))
            m_outputMethod = 0;
        else if (method->getString().isEqualTo(COruUString(u"stream")))
            m_outputMethod = 1;
    }
}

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
        if (envelope && envelope->getMinX()->isSet() && envelope->getMinY()->isSet() &&
            envelope->getMaxX()->isSet() && envelope->getMaxY()->isSet()) {
            oruRelease(m_extent);
            m_extent =
                new Extent(envelope->getMinX()->getDouble(), envelope->getMinY()->getDouble(),
                           envelope->getMaxX()->getDouble(), envelope->getMaxY()->getDouble());
            if (envelope->getReaspect()->isSet())
                m_reaspect = envelope->getReaspect()->getBool() ? 1 : 0;
        }
    }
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
        if (legend && m_legendFactory) {
            AuxIntfaceFactory* factory = new AuxIntfaceFactory();
            ILegendRenderer* made = m_legendFactory(factory);
            factory->release();
            if (made) {
                oruRelease(m_legend);
                m_legend = made;
                m_legend->parse(&display, legend.get());
            }
        }
    }
    parseOutput(display, element, fromService);
    {
        TOruRef<IVxlCoordSys> feature(element->getFeatureCoordSys());
        if (feature) {
            TOruRef<CVxlCoordSys> node(CVxlCoordSys::readFrom(oruWithRef(feature.get())));
            if (node) {
                TOruRef<IOruCoordSys> cs(node->getOruCoordSys());
                if (cs)
                    oruReplace(m_featureCoordSys, cs.get());
            }
        }
        TOruRef<IVxlCoordSys> filter(element->getFilterCoordSys());
        if (filter) {
            TOruRef<CVxlCoordSys> node(CVxlCoordSys::readFrom(oruWithRef(filter.get())));
            if (node) {
                TOruRef<IOruCoordSys> cs(node->getOruCoordSys());
                if (cs)
                    oruReplace(m_filterCoordSys, cs.get());
            }
        }
    }
    if (m_vxlProperties->getFilterDensifyTolerance() > 0.0)
        m_filterDensify = m_vxlProperties->getFilterDensifyTolerance();
    {
        TOruRef<IVxlDraw> draw(element->getDraw());
        if (draw) {
            if (draw->getMap()->isSet())
                m_drawMap = draw->getMap()->getBool() ? 1 : 0;
            TOruRef<COruObjectList> layers(draw->getSeparateLayers());
            if (layers && layers->getCount() > 0) {
                m_separate.clear();
                for (COruPosition* pos = layers->getHeadPosition(); pos;) {
                    TOruRef<IOruObject> object(layers->getNext(pos));
                    auto* entry = static_cast<IVxlDrawSeparateLayer*>(object.get());
                    if (!entry)
                        continue;
                    SeparateLayer s;
                    s.id = entry->getId()->getString();
                    s.width = static_cast<int>(entry->getWidth()->getDouble());
                    s.height = static_cast<int>(entry->getHeight()->getDouble());
                    if (s.width > m_printWidth || s.height > m_printHeight) {
                        s.width = m_printWidth;
                        s.height = m_printHeight;
                        Formattable id(s.id);
                        printMsg(2, "kellms", "msgMS_W_SEPARATELAYERTRUNCATED", &id);
                    }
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
                m_imageGeneralization = value < 0.0 || !std::isfinite(value) ? 64.0 : value;
            }
        }
    }
    if (m_extent)
        reCalc();
    m_layerImageWidth = m_printWidth;
    m_layerImageHeight = m_printHeight;
    return 1;
}

int Properties::parseLayerDefs(Display&, IVxlProperties*, LayerCollection*, int) {
    // Layer definitions of a LAYERLIST are read by the layer model; until
    // it reads them a request's LAYERLIST changes nothing of the layers.
    if (!m_layerDefs)
        m_layerDefs = new LayerDefPropertiesCollection();
    return 1;
}
