/*
 * Builds a map layer from its parsed element and holds the parts it is made of: dataset, query,
 * renderer, scale limits and extensions. read drives the work in a fixed order, because later
 * steps use the dataset bound earlier, and a layer based on another layer merges that layer's
 * query and limits after reading its own. Failures that make the layer unusable end in fail, which
 * stores the code that goes with the false result. Afterwards toString writes the layer as an
 * element, and getLayerInfo writes a description with formatted numbers and the dataset's details.
 */
#include "CVxlLayer.h"

#include <cfloat>
#include <cstdio>

#include <unicode/fmtable.h>
#include <unicode/numfmt.h>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "COruUStringArray.h"
#include "CVxlAttrImpl.h"
#include "CVxlCoordSys.h"
#include "CVxlDataset.h"
#include "CVxlLayerExtension.h"
#include "CVxlLayerExtensionGC.h"
#include "CVxlProperties.h"
#include "CVxlRenderer.h"
#include "CVxlSpatialQuery.h"
#include "CVxlWorkspace.h"
#include "CVxlWorkspaces.h"
#include "IOruCoordSys.h"
#include "IOruDataset.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureClassCollection.h"
#include "IOruFieldCollection.h"
#include "IOruWorkspace.h"
#include "IVxlCoordSys.h"
#include "IVxlDataset.h"
#include "IVxlDensify.h"
#include "IVxlLayer.h"
#include "IVxlLayerExtension.h"
#include "IVxlLayerSQExtension.h"
#include "IVxlQuery.h"
#include "IVxlRenderer.h"
#include "ScaleHandler.h"
#include "VxlEscape.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

const char kLayerBundle[] = "kellvxl";
// The image width in pixels with which scale limits are converted.
const int kScaleWidth = 400;

COruUString layerAttrText(CVxlAttrImpl* attr) {
    // A missing attribute and an unset one both give empty text, which the rest of the class takes
    // to mean not given.
    return attr && attr->isSet() ? COruUString(attr->getString()) : COruUString();
}

void log(int level, const char* key, const COruUString* a = nullptr,
         const COruUString* b = nullptr) {
    Formattable fa(a ? *a : COruUString());
    Formattable fb(b ? *b : COruUString());
    printMsg(level, kLayerBundle, key, a ? &fa : nullptr, b ? &fb : nullptr);
}

void appendAttr(COruUString& out, const char16_t* name, const COruUString& value, bool escape) {
    // The escaping is done on a copy, so the caller's member keeps its plain text and is not
    // escaped twice when written again.
    COruUString text(value);
    if (escape)
        vxlEscape(text);
    out.append(u" ").append(name).append(u"=\"").append(text).append(u"\"");
}

void appendNumber(COruUString& out, double value, icu::NumberFormat* format) {
    if (format) {
        icu::UnicodeString text;
        format->format(value, text);
        out.append(text);
    } else {
        char buf[64];
        // Seventeen significant digits are enough to read back exactly the same double; the price
        // is that 0.1 prints as 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", value);
        out.append(COruUString(buf));
    }
}

// The workspace connection of a dataset node (a new reference), or null.
TOruRef<IOruWorkspace> connectionOf(CVxlDataset* dataset) {
    // The workspace node is held only while its connection is fetched; the result carries its own
    // reference and does not depend on the node.
    TOruRef<CVxlWorkspace> workspace(dataset ? dataset->getVxlWorkspace() : nullptr);
    return TOruRef<IOruWorkspace>(workspace ? workspace->getOruWorkspace() : nullptr);
}

} // namespace

// The workspaces and properties are held by reference, but the list of layers is a plain pointer,
// so it must outlive any read that uses it.
CVxlLayer::CVxlLayer(CVxlWorkspaces* workspaces, CVxlProperties* properties,
                     GenPtrArray<CVxlLayer*>* layers, double dotsPerInch)
    : m_dpi(dotsPerInch), m_workspaces(oruWithRef(workspaces)),
      m_properties(oruWithRef(properties)), m_layers(layers), m_scaleHandler(new ScaleHandler()),
      m_joinTables(new COruObjectList()) {}

CVxlLayer::~CVxlLayer() {
    releaseParts();
    oruRelease(m_workspaces);
    oruRelease(m_scaleHandler);
    oruRelease(m_properties);
    oruRelease(m_joinTables);
}

void CVxlLayer::releaseParts() {
    oruRelease(m_dataset);
    oruRelease(m_renderer);
    oruRelease(m_query);
    for (int i = 0; i < m_extensions.getCount(); ++i) {
        // The array stores bare pointers, so each extension's reference must be given back here
        // before clear forgets them.
        CVxlLayerExtension* e = m_extensions.get(i);
        oruRelease(e);
    }
    m_extensions.clear();
}

bool CVxlLayer::fail(int code) {
    m_error = code;
    return false;
}

int CVxlLayer::getMapUnits() const {
    return m_properties ? m_properties->getMapUnits() : 0;
}

void CVxlLayer::setScales() {
    if (!m_scaleHandler)
        return;
    // The handler receives copies, so the member texts stay as the layer gave them for toString to
    // write out.
    COruUString lower(m_minScale);
    COruUString upper(m_maxScale);
    // The handler holds its own limits, so this must run again whenever either text changes, as
    // inheritFromLayer does.
    m_scaleHandler->setScales(lower, upper, kScaleWidth, getMapUnits(), m_dpi);
}

bool CVxlLayer::read(IVxlObject* element) {
    m_error = 0;
    // A node read again starts afresh: what the first read built is released.
    releaseParts();
    if (m_joinTables)
        m_joinTables->removeAll();
    m_type.remove();
    m_name.remove();
    m_id.remove();
    m_uniqueId.remove();
    // A layer counts as visible unless its element says otherwise.
    m_visible = COruUString("true");
    m_minScale.remove();
    m_maxScale.remove();
    m_ignoreScaleForQuery = false;
    m_densifyTolerance = -1.0;
    // The checks follow the reset, so a read that fails here leaves an empty node rather than the
    // parts of an earlier layer.
    if (!m_workspaces) {
        printMsg(ORU_LEVEL_ERROR, kLayerBundle, "msgNOWSLIST");
        return fail(CVxlDataset::kWorkspaceNotFound);
    }
    if (!m_properties || !m_scaleHandler || !m_joinTables) {
        printMsg(ORU_LEVEL_ERROR, kLayerBundle, "msgNOPROPERTIES");
        return fail(kNoProperties);
    }
    auto layer = oruQuery<IVxlLayer>(element, VXL_IID_LAYER);
    if (!layer) {
        printMsg(ORU_LEVEL_ERROR, kLayerBundle, "msgBADFCLASS");
        return fail(kNotFeatureClass);
    }
    m_type = layerAttrText(layer->getType());
    m_id = layerAttrText(layer->getID());
    m_name = layerAttrText(layer->getName());
    // Messages identify the layer by this text: id "3" with name "Roads" gives "3", and without an
    // id it gives "Roads".
    m_uniqueId = m_id.length() > 0 ? m_id : m_name;
    if (!m_type.isEqualTo(COruUString("featureclass"))) {
        printMsg(ORU_LEVEL_ERROR, kLayerBundle, "msgBADFCLASS");
        return fail(kNotFeatureClass);
    }
    log(ORU_LEVEL_INFO3, "msgBEGINCREATINGLAYER", &m_uniqueId);

    CVxlAttrImpl* visible = layer->getVisible();
    if (visible && visible->isSet())
        m_visible = COruUString(visible->getBool() ? "true" : "false");
    m_minScale = layerAttrText(layer->getMinScale());
    m_maxScale = layerAttrText(layer->getMaxScale());
    // The limits use the layer's own texts for now; inheritFromLayer may replace them and set them
    // again.
    setScales();
    CVxlAttrImpl* ignore = layer->getIgnoreScaleForQuery();
    if (ignore && ignore->isSet())
        m_ignoreScaleForQuery = ignore->getBool() != 0;

    // Without a list of layers the dataset has nowhere to look up another layer, so it is made
    // without that ability.
    m_dataset = m_layers ? new CVxlDataset(m_workspaces, m_layers) : new CVxlDataset(m_workspaces);
    TOruRef<IVxlDataset> datasetElement(layer->getDataset());
    if (!m_dataset || !m_dataset->read(datasetElement.get())) {
        // The code has to be fetched before the dataset is released on the next line. The layer
        // passes it on unchanged, for example 3 for a dataset that was not found.
        int code = m_dataset ? m_dataset->getErrorCode() : CVxlDataset::kDatasetNotFound;
        // With the dataset gone, the feature class getters return null and getLayerInfo returns
        // false.
        oruRelease(m_dataset);
        return fail(code);
    }

    // The layer's own query is read before inheritFromLayer, which needs it in place to merge the
    // source layer's restrictions into it.
    if (TOruRef<IVxlQuery> query{layer->getQuery()}) {
        m_query = new CVxlSpatialQuery(getMapUnits());
        if (m_query) {
            m_query->read(query.get());
            // Join tables are looked up here only when the dataset is the layer's own, not when it
            // comes from another layer.
            if (!m_dataset->isFromLayer())
                readJoinTables();
        }
    }

    if (m_dataset->isFromLayer() && !inheritFromLayer())
        return fail(kFromLayerQuery);

    if (TOruRef<IVxlRenderer> renderer{layer->getRenderer()}) {
        m_renderer = new CVxlRenderer(getMapUnits());
        if (m_renderer)
            m_renderer->read(renderer.get());
        // This test asks the dataset's connection what kind of workspace it is, so it cannot move
        // ahead of the dataset's read.
        if (oruAnswers(connectionOf(m_dataset).get(), ORU_IID_ZELCOVERAGEWORKSPACE))
            renderer->removePrefix();
    }

    if (TOruRef<IVxlDensify> densify{layer->getDensify()}) {
        CVxlAttrImpl* tolerance = densify->getTolerance();
        // Without a set tolerance the value stays at -1.0, which marks it as not given.
        if (tolerance && tolerance->isSet())
            m_densifyTolerance = tolerance->getDouble();
    }

    // This step needs the dataset bound, since the system goes to the dataset's feature class. A
    // system that cannot be used does not fail the layer.
    if (TOruRef<IVxlCoordSys> coordSysElement{layer->getCoordSys()})
        applyCoordSys(coordSysElement.get());

    TOruRef<COruObjectList> extensions(layer->getExtensions());
    readExtensions(extensions.get());
    log(ORU_LEVEL_INFO3, "msgENDCREATINGLAYER", &m_uniqueId);
    return true;
}

void CVxlLayer::applyCoordSys(IVxlCoordSys* element) {
    TOruRef<CVxlCoordSys> node(new CVxlCoordSys());
    // An element that cannot be read leaves the feature class with the system it already has.
    if (!node || !node->read(element))
        return;
    TOruRef<IOruCoordSys> coordSys(node->getOruCoordSys());
    // The layer's own copy of the class gets the system; the class that the
    // workspace shares with other layers stays as it is. A system the
    // projection engine cannot resolve is not given to the data: it would
    // make every projection of it fail.
    if (coordSys && coordSys->getCoordSysError() != 0)
        log(ORU_LEVEL_ERROR, "msgBADLYRCOORDSYS", &m_uniqueId);
    else if (coordSys)
        m_dataset->setLayerCoordSys(coordSys.get());
}

void CVxlLayer::readJoinTables() {
    // Both m_query and m_dataset must be set before this call.
    const COruUString& tables = m_query->getJoinTables();
    if (tables.length() == 0)
        return;
    TOruRef<IOruWorkspace> connection = connectionOf(m_dataset);
    if (!connection)
        return;
    COruUStringArray names;
    // The names are separated by spaces, so "ROADS OWNERS" asks the connection for the fields of
    // two tables.
    tables.parse(u' ', names);
    for (int i = 0; i < names.getCount(); ++i) {
        // A table whose fields cannot be fetched is passed over, so the list may hold fewer
        // entries than there are names.
        if (TOruRef<IOruFieldCollection> fields{connection->getTableFields(names[i])})
            m_joinTables->add(fields.get());
    }
}

bool CVxlLayer::inheritFromLayer() {
    TOruRef<CVxlLayer> source(m_dataset->getFromLayerLayer());
    if (!source)
        return true;
    bool ok = true;
    // The source layer's setting replaces the one this layer read from its own element, and it
    // also decides below whether the scale limits are taken over.
    m_ignoreScaleForQuery = source->m_ignoreScaleForQuery;
    if (source->m_query) {
        // A layer without a query of its own gets an empty one, so that the source's restrictions
        // have something to be merged into.
        if (!m_query)
            m_query = new CVxlSpatialQuery(getMapUnits());
        // The source layer's restrictions must hold for this layer too: a
        // query that cannot be combined with them fails the layer rather
        // than showing what the source layer filters out.
        if (!m_query || !m_query->merge(source->m_query)) {
            log(ORU_LEVEL_ERROR, "msgFRMLYRQUERY", &m_uniqueId, &source->m_uniqueId);
            ok = false;
        }
    }
    // Each limit is taken over separately, and only where the source has one. If this layer has a
    // lower limit of 1:1000 and the source only an upper limit of 1:50000, both apply; if the
    // source also has a lower limit of 1:5000, that replaces 1:1000.
    if (ok && !m_ignoreScaleForQuery) {
        bool changed = false;
        if (source->m_minScale.length() > 0) {
            m_minScale = source->m_minScale;
            changed = true;
        }
        if (source->m_maxScale.length() > 0) {
            m_maxScale = source->m_maxScale;
            changed = true;
        }
        if (changed)
            setScales();
    }
    return ok;
}

void CVxlLayer::readExtensions(COruObjectList* extensions) {
    if (!extensions || extensions->isEmpty())
        return;
    COruUString shapeField;
    // The shape field name is fetched only for this kind of workspace. Otherwise it stays empty,
    // and the extensions below are read as they are.
    if (oruAnswers(connectionOf(m_dataset).get(), ORU_IID_ZELWORKSPACE)) {
        if (TOruRef<IOruFeatureClass> fc{m_dataset->getOruFeatureClass()})
            shapeField = fc->getShapeFieldName();
    }
    for (COruPosition* pos = extensions->getHeadPosition(); pos;) {
        TOruRef<IOruObject> o(extensions->getNext(pos));
        auto ext = oruQuery<IVxlLayerExtension>(o.get(), VXL_IID_LAYEREXTENSION);
        if (!ext)
            continue;
        if (shapeField.length() > 0) {
            // The correction is made on the parsed element and so must come before node->read,
            // which reads from that same element.
            if (auto sq = oruQuery<IVxlLayerSQExtension>(ext.get(), VXL_IID_LAYERSQEXTENSION))
                sq->fixShapeField(shapeField);
        }
        CVxlAttrImpl* typeAttr = ext->getType();
        COruUString type = typeAttr ? COruUString(typeAttr->getString()) : COruUString();
        // Only the exact type "geocode" gets the geocoding node; another type or a missing one
        // gets the general node.
        TOruRef<CVxlLayerExtension> node(type.isEqualTo(COruUString("geocode"))
                                             ? new CVxlLayerExtensionGC()
                                             : new CVxlLayerExtension());
        // The node is added before it is read, and take then leaves its reference to the array. If
        // adding fails, the reference is still held here and releases the node.
        if (node && m_extensions.add(node.get())) {
            node->read(ext.get());
            node.take(); // the array holds it now
        }
    }
}

void CVxlLayer::toString(COruUString& out) {
    out.append(u"<LAYER type=\"");
    COruUString type(m_type);
    vxlEscape(type);
    out.append(type).append(u"\" visible=\"").append(m_visible).append(u"\"");
    // Name and id are kept escaped as read; the scale texts are not.
    if (m_name.length() > 0)
        appendAttr(out, u"name", m_name, false);
    if (m_id.length() > 0)
        appendAttr(out, u"id", m_id, false);
    if (m_minScale.length() > 0)
        appendAttr(out, u"minscale", m_minScale, true);
    if (m_maxScale.length() > 0)
        appendAttr(out, u"maxscale", m_maxScale, true);
    out.append(u">\r\n");
    // Each part writes its own element, and those that the layer does not have are left out.
    if (m_dataset) {
        m_dataset->toString(out);
        out.append(u"\r\n");
    }
    if (m_renderer) {
        m_renderer->toString(out);
        out.append(u"\r\n");
    }
    for (int i = 0; i < m_extensions.getCount(); ++i) {
        m_extensions.get(i)->toString(out);
        out.append(u"\r\n");
    }
    out.append(u"</LAYER>");
}

bool CVxlLayer::getLayerInfo(COruUString& out, icu::NumberFormat* format, double dotsPerInch,
                             bool withRenderer, bool withExtensions, bool withEnvelope,
                             bool withFields, bool rendererFlag, bool relativeScale) {
    if (!m_dataset)
        return false;
    TOruRef<CVxlCoordSys> featureCoordSys(m_properties ? m_properties->getFeatureCoordSys()
                                                       : nullptr);
    TOruRef<IOruCoordSys> coordSys(featureCoordSys ? featureCoordSys->getOruCoordSys() : nullptr);
    // The query's subfields are passed on only when fields are wanted; null stands for no
    // restriction from a query.
    const COruUString* subfields = withFields && m_query ? &m_query->getSubFields() : nullptr;
    // The dataset's text is collected apart, so that when nothing can be said about the dataset
    // the method returns false with the output untouched.
    COruUString datasetText;
    if (!m_dataset->getInfo(datasetText, coordSys.get(), m_joinTables, format, withEnvelope,
                            withFields, subfields))
        return false;

    COruUString type(m_type);
    vxlEscape(type);
    out.append(u"<LAYERINFO type=\"")
        .append(type)
        .append(u"\" visible=\"")
        .append(m_visible)
        .append(u"\"");
    // The name is written even when empty, unlike in toString, while the id still appears only
    // when there is one.
    appendAttr(out, u"name", m_name, false);
    if (m_id.length() > 0)
        appendAttr(out, u"id", m_id, false);
    // These defaults span every scale, from 0 up to the largest double, and stand when no handler
    // supplies limits.
    double lower = 0.0;
    double upper = DBL_MAX;
    if (m_scaleHandler) {
        if (relativeScale)
            m_scaleHandler->getAsRelative(lower, upper, dotsPerInch);
        else
            m_scaleHandler->getAsEPP(lower, upper, dotsPerInch);
    }
    // The texts decide whether a limit appears, and the handler supplies its value, so an open
    // limit is not printed as a default. In relative form a lower limit of 5000 is written after
    // the prefix as 1:5000, subject to the number format.
    if (m_minScale.length() > 0) {
        out.append(u" minscale=\"");
        if (relativeScale)
            out.append(u"1:");
        appendNumber(out, lower, format);
        out.append(u"\"");
    }
    if (m_maxScale.length() > 0) {
        out.append(u" maxscale=\"");
        if (relativeScale)
            out.append(u"1:");
        appendNumber(out, upper, format);
        out.append(u"\"");
    }
    out.append(u">\r\n").append(datasetText);
    if (m_renderer && withRenderer) {
        // The renderer's node is switched to the wanted scale form first, because toString2 is not
        // told about relativeScale.
        if (TOruRef<IVxlRenderer> renderer{m_renderer->getRendererNode()})
            m_renderer->switchScaleMode(renderer.get(), relativeScale);
        TOruRef<CFormatter> formatter(new CFormatter(format));
        m_renderer->toString2(out, dotsPerInch, rendererFlag, formatter.get());
    }
    if (withExtensions) {
        for (int i = 0; i < m_extensions.getCount(); ++i) {
            m_extensions.get(i)->toString(out);
            out.append(u"\r\n");
        }
    }
    out.append(u"</LAYERINFO>\r\n");
    return true;
}

CVxlLayerExtension* CVxlLayer::getExtension(int index) {
    // The reference is added for the caller, who must release it; the array keeps its own.
    return oruWithRef(m_extensions.get(index));
}

IOruFeatureClass* CVxlLayer::getOruFeatureClass() {
    return m_dataset ? m_dataset->getOruFeatureClass() : nullptr;
}

IOruFeatureClassCollection* CVxlLayer::getOruFeatureClassCollection() {
    return m_dataset ? m_dataset->getOruFeatureClassCollection() : nullptr;
}

IOruDataset* CVxlLayer::getOruDataset() {
    return m_dataset ? m_dataset->getOruDataset() : nullptr;
}

CVxlSpatialQuery* CVxlLayer::getQuery() {
    return oruWithRef(m_query);
}

CVxlRenderer* CVxlLayer::getRenderer() {
    return oruWithRef(m_renderer);
}

CVxlDataset* CVxlLayer::getDataset() {
    return oruWithRef(m_dataset);
}

int CVxlLayer::getVisibility() const {
    // read stores the flag as "true" or "false", whichever spelling the element used, so an exact
    // comparison is enough.
    return m_visible.isEqualTo(COruUString("true")) ? 1 : 0;
}

ScaleHandler* CVxlLayer::getScaleHandler() {
    return oruWithRef(m_scaleHandler);
}

IOruCoordSys* CVxlLayer::getOruCoordSys() {
    // The system is taken from the feature class, so it reflects one that applyCoordSys has set.
    // The class is released on return, and a layer without one gives null.
    TOruRef<IOruFeatureClass> fc(getOruFeatureClass());
    return fc ? fc->getCoordSys() : nullptr;
}
