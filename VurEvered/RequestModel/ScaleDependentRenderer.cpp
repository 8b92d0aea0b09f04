/*
 * Forwards drawing, legend, label and column calls to one child renderer while the map scale is
 * inside the band, and otherwise does nothing. parse must run first: it gives the band to the
 * scale handler and builds the child through the nested parser. Each forwarded call tests the
 * scale again with the properties it receives, so the same object can be active for one map and
 * silent for the next.
 */
#include "ScaleDependentRenderer.h"

#include "CVxlAttrImpl.h"
#include "IVxlRenderer.h"
#include "IVxlScaleDependentRenderer.h"
#include "Properties.h"
#include "ScaleHandler.h"
#include "VxlIds.h"

ScaleDependentRenderer::ScaleDependentRenderer(Display& display)
    : BaseRenderer(display), m_scales(new ScaleHandler()) {}

ScaleDependentRenderer::~ScaleDependentRenderer() {
    oruRelease(m_child);
    oruRelease(m_scales);
}

// The copy shares the child and the scale handler with the original, each with a reference added,
// and the destructor of each object gives its own back.
ScaleDependentRenderer::ScaleDependentRenderer(const ScaleDependentRenderer& other)
    : BaseRenderer(other), m_child(oruWithRef(other.m_child)),
      m_scales(oruWithRef(other.m_scales)) {}

IOruObject* ScaleDependentRenderer::clone() const {
    return new ScaleDependentRenderer(*this);
}

int ScaleDependentRenderer::parse(Properties* properties, IVxlRenderer* request, int type) {
    m_featureType = type;
    TOruRef<IVxlScaleDependentRenderer> e =
        oruQuery<IVxlScaleDependentRenderer>(request, VXL_IID_SCALEDEPENDENTRENDERER);
    if (!e)
        return 0;
    // An unset limit goes on as an empty string, so the scale handler is the one that decides what
    // a missing bound means.
    COruUString lower = e->getLower()->isSet() ? e->getLower()->getString() : COruUString();
    COruUString upper = e->getUpper()->isSet() ? e->getUpper()->getString() : COruUString();
    if (properties)
        m_scales->setScales(lower, upper, properties->getScreenWidth(),
                            properties->getServiceUnits(), properties->getDPI());
    else
        m_scales->setScales(lower, upper, 400, 0, 96.0);
    TOruRef<IVxlRenderer> child(e->getRenderer());
    if (child) {
        m_childParser.setCSeparator(m_cSeparator);
        m_childParser.setTSeparator(m_tSeparator);
        IOruSymbolRenderer* made = m_childParser.parse(properties, *m_display, child.get(), type);
        // The old child goes before the new one is stored. A child that could not be parsed leaves
        // m_child null, and parse still returns 1: the renderer then exists but forwards nothing.
        oruRelease(m_child);
        m_child = made;
    }
    return 1;
}

int ScaleDependentRenderer::inScale(IProperties* p) const {
    // Without properties there is no scale to test, so the answer is out of scale.
    if (!p)
        return 0;
    return m_scales->isInScale(p->getPixelSize(), p->getScreenWidth(), p->getMapUnits(),
                               p->getDPI())
               ? 1
               : 0;
}

void ScaleDependentRenderer::getSymbolCollection(IProperties* p,
                                                 ILabeledSymbolCollectionCollection* out) const {
    if (IOruSymbolRenderer* c = active(p))
        c->getSymbolCollection(p, out);
}

void ScaleDependentRenderer::getLabelCollection(IProperties* p,
                                                ILabeledSymbolCollectionCollection* out) const {
    if (IOruSymbolRenderer* c = active(p))
        c->getLabelCollection(p, out);
}

void ScaleDependentRenderer::initLabelThemes(Properties* p) {
    if (IOruSymbolRenderer* c = active(p))
        c->initLabelThemes(p);
}

int ScaleDependentRenderer::getLabelThemeCount(Properties* p) const {
    IOruSymbolRenderer* c = active(p);
    return c ? c->getLabelThemeCount(p) : 0;
}

void ScaleDependentRenderer::Draw(Properties* p, IOruCursor* cursor, int limit) {
    if (IOruSymbolRenderer* c = active(p))
        c->Draw(p, cursor, limit);
}

void ScaleDependentRenderer::getSymbol(Properties* p, COruObjectList* symbols, IOruMapLabel** label,
                                       IOruFeature* feature) {
    if (IOruSymbolRenderer* c = active(p))
        c->getSymbol(p, symbols, label, feature);
}

void ScaleDependentRenderer::getColumns(Properties* p, COruUString& out) {
    // Cleared first, so that out of scale the caller gets an empty list and not its old text.
    out.remove();
    if (IOruSymbolRenderer* c = active(p))
        c->getColumns(p, out);
}
