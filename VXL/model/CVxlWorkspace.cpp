/*
 * Reads a workspace element, connects to the data source it describes and writes XML about the
 * feature classes found there. read must come first: it takes the tag name and DOM node that
 * connect passes to the controller, and the dataset calls give nothing until connect has
 * succeeded. getDatasetInfo picks the feature classes, getFeatureClassInfo writes one FCLASS for
 * each, and reprojectEnvelope and getFieldsInfo supply its envelope and fields. Two forms of the
 * element live side by side: the node with its credentials for connecting, and a text with them
 * blanked for writing back.
 */
#include "CVxlWorkspace.h"

#include <cmath>

#include <cstdio>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "COruPointCoordSysApplicator.h"
#include "COruUStringArray.h"
#include "CVxlAttrImpl.h"
#include "IOruCoordSys.h"
#include "IOruDataset.h"
#include "IOruEnvelope.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureClassCollection.h"
#include "IOruFeatureDataset.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "IOruGeometry.h"
#include "IOruServerController.h"
#include "IOruWorkspace.h"
#include "IVxlWorkspace.h"
#include "OruApplicators.h"
#include "VxlDom.h"
#include "VxlEscape.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

// Attributes whose values never leave the server in written text: the
// connection's user name and password, in any letter case.
bool isSecretAttribute(const XMLCh* name) {
    if (!name)
        return false;
    COruUString n(reinterpret_cast<const UChar*>(name));
    return n.isEqualTo(COruUString(u"password")) || n.isEqualTo(COruUString(u"user")) ||
           n.isEqualTo(COruUString(u"username"));
}

bool isPasswordAttribute(const XMLCh* name) {
    return name &&
           COruUString(reinterpret_cast<const UChar*>(name)).isEqualTo(COruUString(u"password"));
}

// Walks the elements of a subtree without recursion. With `blank` set every
// secret attribute is emptied; otherwise the walk only answers whether a
// secret other than a password (which the parsed element's own text already
// leaves empty) has a value.
bool walkSecrets(xercesc::DOMNode* root, bool blank) {
    xercesc::DOMNode* node = root;
    while (node) {
        if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) {
            xercesc::DOMNamedNodeMap* attrs = node->getAttributes();
            for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
                xercesc::DOMNode* a = attrs->item(i);
                if (!isSecretAttribute(a->getNodeName()))
                    continue;
                if (blank) {
                    // Emptied and not removed: the attribute map keeps its length, so the index
                    // loop does not skip an entry.
                    a->setNodeValue(reinterpret_cast<const XMLCh*>(u""));
                } else if (!isPasswordAttribute(a->getNodeName())) {
                    const XMLCh* v = a->getNodeValue();
                    // An empty value does not count. With user="" and a password the walk goes on;
                    // with user="x" it stops here and answers true.
                    if (v && *v)
                        return true;
                }
            }
        }
        node = vxlNextInSubtree(node, root);
    }
    return false;
}

// " " followed by the element's XML text with every secret written empty.
void writeElementText(xercesc::DOMNode* node, COruUString& out) {
    out.append(u" ");
    // The deep clone takes the blanking. The node itself has to keep its user name and password,
    // because connect passes it to the controller later.
    xercesc::DOMNode* copy = node->cloneNode(true);
    // Without a clone the text stays at the single space; writing the node itself instead would
    // give out the user name.
    if (!copy)
        return;
    walkSecrets(copy, true);
    toStringEscaped(out, copy, u"password");
    // The clone has no parent, so without this it would stay in its document's memory until that
    // document is deleted.
    copy->release();
}

void appendPrintf(COruUString& out, const char* format, double a, double b, double c, double d) {
    // A first pass with no buffer gives the length, since %.25f has no small upper bound: 180
    // takes 29 characters, 1e20 takes 47.
    int n = std::snprintf(nullptr, 0, format, a, b, c, d);
    if (n < 0)
        return;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, a, b, c, d);
    text.resize(static_cast<size_t>(n));
    out.append(icu::UnicodeString::fromUTF8(text));
}

void appendNumber(COruUString& out, icu::NumberFormat* format, double value) {
    icu::UnicodeString text;
    format->format(value, text);
    out.append(text);
}

void appendInt(COruUString& out, int value) {
    // Enough for the longest 32-bit value: -2147483648 has 11 characters and needs 12 with the
    // terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    out.append(icu::UnicodeString(buf, -1, icu::UnicodeString::kInvariant));
}

// Writes the fields of one collection that pass the filter.
void writeFields(COruUString& out, IOruFieldCollection* fields, const COruUStringArray* names) {
    int count = fields->getFieldCount();
    for (int i = 0; i < count; ++i) {
        TOruRef<IOruField> field(fields->getField(i));
        if (!field)
            continue;
        IOruField::Type type = field->getType();
        // Row id and shape pass whatever was asked for. With the names NAME and POP, a table of a
        // row id, a shape, NAME and AREA gives the first three; POP is not there and is not
        // reported.
        if (!names || type == IOruField::TYPE_ROWID || type == IOruField::TYPE_SHAPE ||
            names->find(field->getName()) >= 0) {
            CVxlWorkspace::fillFieldInfo(out, field->getName(), type,
                                         static_cast<int>(field->getWidth()),
                                         field->getPrecision());
        }
    }
}

} // namespace

CVxlWorkspace::CVxlWorkspace(IOruServerController* controller)
    : m_controller(oruWithRef(controller)) {
    // A missing controller is a caller's mistake; the node then refuses to
    // read or connect instead of stopping the server.
}

CVxlWorkspace::~CVxlWorkspace() {
    oruRelease(m_connection);
    oruRelease(m_element);
    oruRelease(m_controller);
}

bool CVxlWorkspace::read(IVxlObject* element) {
    if (!m_controller) {
        printMsg(ORU_LEVEL_ERROR, "kellvxl", "msgNOSCONTROLLER");
        return false;
    }
    auto ws = oruQuery<IVxlWorkspace>(element, VXL_IID_WORKSPACE);
    if (!ws)
        return false;

    CVxlAttrImpl* name = ws->getName();
    m_name = name && name->isSet() ? name->getString() : COruUString();
    CVxlAttrImpl* geoIndexDir = ws->getGeoIndexDir();
    CVxlAttrImpl* directory = ws->getDirectory();
    // An index directory of its own comes before the workspace directory: geoindexdir /a with
    // directory /b gives /a, directory /b alone gives /b. With neither, the value of an earlier
    // read is cleared.
    if (geoIndexDir && geoIndexDir->isSet())
        m_geoIndexDir = geoIndexDir->getString();
    else if (directory && directory->isSet())
        m_geoIndexDir = directory->getString();
    else
        m_geoIndexDir.remove();
    CVxlAttrImpl* nodeName = ws->getNodeName();
    m_tagName = nodeName ? nodeName->getString() : COruUString();
    m_node = ws->getNode();
    // An engine workspace that names no index directory has none: the
    // element reports "/tmp" for it, and geocoding indexes are never read
    // from a directory that every user of the machine may write.
    if (m_tagName.isEqualTo(COruUString(u"ZELWORKSPACE"))) {
        auto* element = m_node && m_node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE
                            ? static_cast<xercesc::DOMElement*>(m_node)
                            : nullptr;
        // The DOM tells what the element really carries, apart from a default. A ZELWORKSPACE that
        // gives a directory but no geoindexdir ends with an empty index directory too.
        if (!element || !element->hasAttribute(reinterpret_cast<const XMLCh*>(u"geoindexdir")))
            m_geoIndexDir.remove();
    }

    // The text written back is the element's own, which leaves passwords
    // empty. A user name must not be written either: then the text is made
    // from the copy with every secret blanked (the copy may list the
    // attributes in another order than the request did).
    m_elementText.remove();
    // The asking walk changes nothing in m_node. Its true answer means a user name with a value; a
    // password alone leaves the element's own text in use.
    if (m_node && walkSecrets(m_node, false)) {
        writeElementText(m_node, m_elementText);
        m_elementText.append(u"\r\n");
    } else {
        ws->toString(m_elementText, nullptr);
    }

    // The DOM copy belongs to the element: keep the element while the node
    // may hand the copy to the host.
    oruReplace<IVxlObject>(m_element, ws.get());
    return true;
}

void CVxlWorkspace::toString(COruUString& out) {
    out.append(m_elementText);
}

bool CVxlWorkspace::connect() {
    if (m_connection)
        return true;
    if (!m_controller) {
        printMsg(ORU_LEVEL_ERROR, "kellvxl", "msgNOSCONTROLLER");
        return false;
    }
    // Before read there is no node; the controller is then not asked and the call ends in the
    // failure message.
    if (m_node)
        m_connection = m_controller->createWorkspace(m_tagName, m_node);
    if (m_connection)
        return true;
    // Tag and name identify the workspace in the log; the element itself stays out, as it holds
    // the credentials.
    Formattable tag(m_tagName);
    Formattable name(m_name);
    printMsg(ORU_LEVEL_ERROR, "kellvxl", "msgCNCTFAIL", &tag, &name);
    return false;
}

IOruWorkspace* CVxlWorkspace::getOruWorkspace() {
    return oruWithRef(m_connection);
}

IOruDataset* CVxlWorkspace::getOruDataset(const COruUString& name) {
    return m_connection ? m_connection->getDataset(name) : nullptr;
}

bool CVxlWorkspace::getDatasetInfo(const COruUString& datasetName, COruUString& out,
                                   OruFeatureType type, COruObjectList* joinTables,
                                   icu::NumberFormat* format, IOruCoordSys* coordSys,
                                   bool withEnvelope, bool withFields,
                                   const COruUString* subfields) {
    if (!m_connection)
        return false;
    TOruRef<IOruDataset> dataset(m_connection->getDataset(datasetName));
    if (!dataset)
        return false;
    // A feature dataset may hold classes of several types, so they are filtered: with a point and
    // an area class and type ORU_FEATURE_AREA, one FCLASS is written.
    if (auto fd = oruQuery<IOruFeatureDataset>(dataset.get(), ORU_IID_FEATUREDATASET)) {
        TOruRef<IOruFeatureClassCollection> classes(fd->getFeatureClasses());
        const int count = classes ? classes->getCount() : 0;
        for (int i = 0; i < count; ++i) {
            TOruRef<IOruFeatureClass> fc(classes->get(i));
            if (fc && fc->getFeatureType() == type)
                getFeatureClassInfo(out, fc.get(), type, joinTables, format, coordSys, withEnvelope,
                                    withFields, subfields);
        }
    } else if (auto fc = oruQuery<IOruFeatureClass>(dataset.get(), ORU_IID_FEATURECLASS)) {
        // A single feature class is written without comparing its type; the text shows the type
        // passed in.
        getFeatureClassInfo(out, fc.get(), type, joinTables, format, coordSys, withEnvelope,
                            withFields, subfields);
    }
    // True says the dataset was found. A feature dataset without a class of the type adds nothing
    // to out.
    return true;
}

bool CVxlWorkspace::getFeatureClassInfo(COruUString& out, IOruFeatureClass* featureClass,
                                        OruFeatureType type, COruObjectList* joinTables,
                                        icu::NumberFormat* format, IOruCoordSys* coordSys,
                                        bool withEnvelope, bool withFields,
                                        const COruUString* subfields) {
    out.append(u"<FCLASS type=\"");
    switch (type) {
    case ORU_FEATURE_POINT:
        out.append(u"point");
        break;
    case ORU_FEATURE_LINE:
        out.append(u"line");
        break;
    case ORU_FEATURE_AREA:
        out.append(u"polygon");
        break;
    default:
        out.append(u"unknown");
        break;
    }
    out.append(u"\">\r\n");

    if (withEnvelope && featureClass) {
        if (TOruRef<IOruEnvelope> env{reprojectEnvelope(featureClass, coordSys)}) {
            double minx = env->getMinX();
            double miny = env->getMinY();
            double maxx = minx + env->getWidth();
            double maxy = miny + env->getHeight();
            if (format) {
                out.append(u"<ENVELOPE minx=\"");
                appendNumber(out, format, minx);
                out.append(u"\" miny=\"");
                appendNumber(out, format, miny);
                out.append(u"\" maxx=\"");
                appendNumber(out, format, maxx);
                out.append(u"\" maxy=\"");
                appendNumber(out, format, maxy);
                out.append(u"\" />\r\n");
            } else {
                // Without a caller's format the numbers come in fixed notation with 25 decimals,
                // so large and small values get no exponent.
                appendPrintf(
                    out,
                    "<ENVELOPE minx=\"%.25f\" miny=\"%.25f\" maxx=\"%.25f\" maxy=\"%.25f\" "
                    "/>\r\n",
                    minx, miny, maxx, maxy);
            }
        }
    }
    if (withFields)
        getFieldsInfo(out, featureClass, joinTables, subfields);
    out.append(u"</FCLASS>\r\n");
    return true;
}

void CVxlWorkspace::getFieldsInfo(COruUString& out, IOruFeatureClass* featureClass,
                                  COruObjectList* joinTables, const COruUString* subfields) {
    if (!featureClass)
        return;
    COruUStringArray names;
    // A null subfields and the text #ALL# both mean no filter, and list below is then null, which
    // writeFields takes as every field.
    bool filter = subfields && !subfields->isEqualTo(COruUString(u"#ALL#"));
    if (filter)
        subfields->parse(static_cast<UChar>(32), names);
    const COruUStringArray* list = filter ? &names : nullptr;

    TOruRef<IOruFieldCollection> fields(featureClass->getFields());
    if (!fields)
        return;
    writeFields(out, fields.get(), list);

    if (!joinTables || joinTables->isEmpty())
        return;
    for (COruPosition* pos = joinTables->getHeadPosition(); pos;) {
        TOruRef<IOruObject> o(joinTables->getNext(pos));
        // Joined fields go through the same filter, so the row id and shape of a joined table are
        // written as well. An item that is no field collection is skipped.
        if (auto jf = oruQuery<IOruFieldCollection>(o.get(), ORU_IID_FIELDCOLLECTION))
            writeFields(out, jf.get(), list);
    }
}

void CVxlWorkspace::fillFieldInfo(COruUString& out, const COruUString& name, int type, int size,
                                  int precision) {
    // Names come from the data source: escape what would break the XML (a
    // plain name is written unchanged).
    COruUString escaped(name);
    vxlEscape(escaped);
    out.append(u"<FIELD name=\"");
    out.append(escaped);
    out.append(u"\" type=\"");
    appendInt(out, type);
    out.append(u"\" size=\"");
    appendInt(out, size);
    out.append(u"\" precision=\"");
    appendInt(out, precision);
    out.append(u"\" />\r\n");
}

IOruEnvelope* CVxlWorkspace::reprojectEnvelope(IOruFeatureClass* featureClass,
                                               IOruCoordSys* coordSys) {
    if (!featureClass)
        return nullptr;
    TOruRef<IOruEnvelope> extent(featureClass->getExtent());
    // The class's own system is needed even if no target is given: without it nothing says what
    // the extent's coordinates mean, and no envelope is returned.
    TOruRef<IOruCoordSys> own(extent ? featureClass->getCoordSys() : nullptr);
    if (!own)
        return nullptr;
    // No target, or the same system: the extent is handed over as it is, without the rounding a
    // projection brings.
    if (!coordSys || own->isEqual(coordSys))
        return extent.take();
    // The box becomes a polygon because the projection works on points and can tilt or bend it;
    // the envelope taken afterwards is the upright box around the result.
    TOruRef<IOruFeatureGeometry> polygon(extent->toGeometry());
    TOruRef<COruPointCoordSysApplicator> applicator(
        polygon ? new COruPointCoordSysApplicator(*own.get(), *coordSys) : nullptr);
    if (!applicator)
        return nullptr;
    TOruRef<IOruGeometry> projected(FilterGeometryApplicator(polygon.get(), *applicator.get()));
    TOruRef<IOruEnvelope> envelope(projected ? projected->getEnvelope() : nullptr);
    // An extent none of whose points reaches the target system leaves an
    // empty (inverted) box: there is no envelope in that system.
    if (!envelope || !std::isfinite(envelope->getMinX()) || !std::isfinite(envelope->getMinY()) ||
        !(envelope->getWidth() >= 0.0) || !(envelope->getHeight() >= 0.0) ||
        !std::isfinite(envelope->getWidth()) || !std::isfinite(envelope->getHeight()))
        return nullptr;
    // A width or height of 0, as for a single point, is accepted; NaN is not, since NaN >= 0.0 is
    // false.
    return envelope.take();
}
