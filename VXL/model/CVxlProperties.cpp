/*
 * Turns a properties element into owned nodes, plain values and ready-made text, and writes them
 * back in two ways. read fills everything in one pass: the whole element text goes into m_text,
 * the coordinate systems and envelopes become nodes, and the remaining children are kept as text
 * fragments. toString replays m_text, while getInfo rebuilds the element from the nodes and
 * fragments so that envelopes and the densify tolerance pass through the caller's number format.
 * The map units depend on order, because a usable feature coordinate system overrides the units
 * element read before it.
 */
#include "CVxlProperties.h"

#include "CVxlAttrImpl.h"
#include "CVxlCoordSys.h"
#include "CVxlEnvelope.h"
#include "IOruCoordSys.h"
#include "IVxlBackground.h"
#include "IVxlCoordSys.h"
#include "IVxlDensify.h"
#include "IVxlDraw.h"
#include "IVxlEnvelope.h"
#include "IVxlImageGeneralization.h"
#include "IVxlImageSize.h"
#include "IVxlLayerList.h"
#include "IVxlLegend.h"
#include "IVxlMapUnits.h"
#include "IVxlOutput.h"
#include "IVxlProperties.h"
#include "VelMapUnits.h"
#include "VxlIds.h"

namespace {

// The child's own text (no formatter); the reference given is released.
template <class T> void keepText(T* given, COruUString& out) {
    // Taking ownership here lets read pass the result of a getter straight in; a null child leaves
    // the fragment empty, and getInfo then skips it.
    TOruRef<T> child(given);
    if (child)
        child->toString(out, nullptr);
}

// A node of the envelope element whose reference is given, or null.
CVxlEnvelope* readEnvelope(IVxlEnvelope* given) {
    TOruRef<IVxlEnvelope> element(given);
    if (!element)
        return nullptr;
    // The caller owns the new node. The result of its read is not looked at, so an element that is
    // present gives a node in either case.
    CVxlEnvelope* node = new CVxlEnvelope();
    if (node)
        node->read(element.get());
    return node;
}

} // namespace

CVxlProperties::~CVxlProperties() {
    oruRelease(m_featureCoordSys);
    oruRelease(m_filterCoordSys);
    oruRelease(m_envelope);
    oruRelease(m_extentLimit);
}

bool CVxlProperties::read(IVxlObject* element) {
    auto p = oruQuery<IVxlProperties>(element, VXL_IID_PROPERTIES);
    if (!p)
        return false;
    // A node read again starts afresh (nothing of the first read is kept or
    // leaked).
    m_text.remove();
    for (COruUString& fragment : m_fragments)
        fragment.remove();
    m_mapUnits = 0;
    m_densify = -1.0;
    oruRelease(m_featureCoordSys);
    oruRelease(m_filterCoordSys);
    oruRelease(m_envelope);
    oruRelease(m_extentLimit);
    p->toString(m_text, nullptr);

    // This has to come before the feature coordinate system, whose units replace both the code and
    // the fragment set here. Without a units attribute the code stays 0, though the child's text
    // is still kept.
    if (TOruRef<IVxlMapUnits> units{p->getMapUnits()}) {
        units->toString(m_fragments[kMapUnits], nullptr);
        CVxlAttrImpl* name = units->getUnits();
        if (name && name->isSet())
            m_mapUnits = veloru_getUnitFromName(name->getString());
    }

    m_featureCoordSys = CVxlCoordSys::readFrom(p->getFeatureCoordSys());
    if (m_featureCoordSys) {
        TOruRef<IOruCoordSys> cs(m_featureCoordSys->getOruCoordSys());
        // Only a system that was read and that the projection engine knows
        // decides the map units: an unknown id or an unreadable text has no
        // units, and must not turn the configured ones into "none".
        if (cs && cs->getCoordSysError() == 0) {
            // Code and fragment change together so that getMapUnits and getInfo agree. With feet
            // in the units element and a feature system in meters, both end up as meters; without
            // the remove, the fragment would hold two MAPUNITS elements.
            m_mapUnits = cs->getMapUnits();
            COruUString name;
            veloru_getNameFromUnit(m_mapUnits, name);
            COruUString& fragment = m_fragments[kMapUnits];
            fragment.remove();
            fragment.append(u"<MAPUNITS units=\"");
            fragment.append(name);
            fragment.append(u"\" />\r\n");
        }
    }
    m_filterCoordSys = CVxlCoordSys::readFrom(p->getFilterCoordSys());
    m_envelope = readEnvelope(p->getEnvelope());
    m_extentLimit = readEnvelope(p->getExtentLimit());
    if (TOruRef<IVxlDensify> densify{p->getFilterDensify()}) {
        CVxlAttrImpl* tolerance = densify->getTolerance();
        if (tolerance && tolerance->isSet())
            m_densify = tolerance->getDouble();
    }
    keepText(p->getLegend(), m_fragments[kLegend]);
    keepText(p->getBackground(), m_fragments[kBackground]);
    keepText(p->getImageSize(), m_fragments[kImageSize]);
    keepText(p->getOutput(), m_fragments[kOutput]);
    keepText(p->getLayerList(), m_fragments[kLayerList]);
    keepText(p->getDraw(), m_fragments[kDraw]);
    keepText(p->getImageGeneralization(), m_fragments[kImageGeneralization]);
    return true;
}

void CVxlProperties::toString(COruUString& out) {
    out.append(m_text);
}

void CVxlProperties::getInfo(COruUString& out, icu::NumberFormat* format) {
    if (!format) {
        out.append(m_text);
        return;
    }
    out.append(u"<PROPERTIES>\r\n");
    if (m_featureCoordSys)
        m_featureCoordSys->toString(out);
    if (m_filterCoordSys)
        m_filterCoordSys->toString(out);
    if (m_envelope)
        m_envelope->getInfo(out, format);
    if (m_extentLimit)
        m_extentLimit->getInfo(out, format);
    // The value -1 stands for no tolerance, so the line is left out for it. A tolerance of 0 is
    // greater than -1 and is written.
    if (m_densify > -1.0) {
        out.append(u"<FILTERDENSIFY tolerance=\"");
        icu::UnicodeString number;
        format->format(m_densify, number);
        out.append(number);
        out.append(u"\"/>\r\n");
    }
    // The fragments come out in the order of the enum in the class, so moving an enumerator also
    // moves its element in the service information.
    for (const COruUString& fragment : m_fragments)
        if (!fragment.isEmpty())
            out.append(fragment);
    out.append(u"</PROPERTIES>\r\n");
}

// The node keeps its own reference and the caller must release the one added here; the same holds
// for the two getters below.
CVxlCoordSys* CVxlProperties::getFeatureCoordSys() {
    return oruWithRef(m_featureCoordSys);
}
CVxlCoordSys* CVxlProperties::getFilterCoordSys() {
    return oruWithRef(m_filterCoordSys);
}
CVxlEnvelope* CVxlProperties::getEnvelope() {
    return oruWithRef(m_envelope);
}
