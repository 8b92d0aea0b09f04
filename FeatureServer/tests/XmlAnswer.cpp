/*
 * Turns an XML answer held in memory into a plain Answer by building a Xerces DOM and walking it
 * by element name. The walk goes from the root through its child elements, whose names are not
 * looked at, to their ERROR, FEATURES and PROJECT parts, and the small helpers turn attributes and
 * coordinate text into values. Everything is copied out of the DOM, so the result outlives the
 * parser. Elements with unexpected names are passed over without an error.
 */
#include "XmlAnswer.h"

#include <cstdlib>
#include <memory>
#include <sstream>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace xmlanswer {

namespace {

// Xerces must be initialized before anything else in it is used, transcoding included. The static
// instance in parse does this once, on the first call.
struct XercesUp {
    XercesUp() { XMLPlatformUtils::Initialize(); }
};

std::string xmlUtf8(const XMLCh* s) {
    if (!s)
        return std::string();
    // transcode allocates the buffer, so it is copied into a std::string and then handed back
    // through XMLString::release.
    char* t = XMLString::transcode(s);
    std::string out(t ? t : "");
    XMLString::release(&t);
    return out;
}

std::string xmlName(const DOMNode* n) {
    return xmlUtf8(n->getNodeName());
}

// getAttribute gives an empty string for a missing attribute, so callers cannot tell missing from
// empty.
std::string xmlAttr(const DOMElement* e, const char* name) {
    XMLCh* n = XMLString::transcode(name);
    std::string v = xmlUtf8(e->getAttribute(n));
    XMLString::release(&n);
    return v;
}

// Direct element children in document order; whitespace text and comments between them are
// dropped. The pointers belong to the document and are valid only while its parser lives.
std::vector<const DOMElement*> xmlChildren(const DOMNode* e) {
    std::vector<const DOMElement*> out;
    for (const DOMNode* c = e->getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::ELEMENT_NODE)
            out.push_back(static_cast<const DOMElement*>(c));
    return out;
}

// strtod reads the longest numeric prefix and gives 0 when there is none, so a missing or garbled
// attribute becomes 0 instead of an error.
double xmlNumber(const std::string& s) {
    return std::strtod(s.c_str(), nullptr);
}

Envelope xmlEnvelope(const DOMElement* e) {
    Envelope v;
    // Tells an envelope whose four values are 0 from one that was not in the answer.
    v.present = true;
    v.minx = xmlNumber(xmlAttr(e, "minx"));
    v.miny = xmlNumber(xmlAttr(e, "miny"));
    v.maxx = xmlNumber(xmlAttr(e, "maxx"));
    v.maxy = xmlNumber(xmlAttr(e, "maxy"));
    return v;
}

// The POINT children or the COORDS text of an element.
std::vector<Point> xmlPoints(const DOMElement* e, char cs, char ts) {
    std::vector<Point> out;
    for (const DOMElement* c : xmlChildren(e)) {
        const std::string n = xmlName(c);
        if (n == "POINT") {
            out.push_back({xmlNumber(xmlAttr(c, "x")), xmlNumber(xmlAttr(c, "y"))});
        } else if (n == "COORDS") {
            std::string text = xmlUtf8(c->getTextContent());
            std::stringstream tuples(text);
            std::string tuple;
            // With ' ' and ';' the text "10 20;30 40" gives the points (10, 20) and (30, 40). A
            // piece without the coordinate separator, such as the empty one in ";;", adds no
            // point.
            while (std::getline(tuples, tuple, ts)) {
                const std::size_t at = tuple.find(cs);
                if (at == std::string::npos)
                    continue;
                out.push_back({xmlNumber(tuple.substr(0, at)), xmlNumber(tuple.substr(at + 1))});
            }
        }
    }
    return out;
}

// Appends to g, so callers pass a fresh one. Each push to parts is paired with one to hole, which
// keeps the two the same length and index. On false only kind has been set, and callers drop g.
bool xmlGeometry(const DOMElement* e, char cs, char ts, Geometry& g) {
    g.kind = xmlName(e);
    if (g.kind == "MULTIPOINT") {
        g.parts.push_back(xmlPoints(e, cs, ts));
        g.hole.push_back(false);
        return true;
    }
    if (g.kind == "POLYLINE") {
        for (const DOMElement* p : xmlChildren(e)) {
            g.parts.push_back(xmlPoints(p, cs, ts));
            g.hole.push_back(false);
        }
        return true;
    }
    if (g.kind == "POLYGON") {
        for (const DOMElement* r : xmlChildren(e)) {
            // xmlPoints skips HOLE children, so the ring's own points stay apart from those of its
            // holes. The holes follow as their own parts: a ring with two holes gives three parts
            // marked false, true, true, and a hole belongs to the nearest unmarked part before it.
            g.parts.push_back(xmlPoints(r, cs, ts));
            g.hole.push_back(false);
            for (const DOMElement* h : xmlChildren(r)) {
                if (xmlName(h) != "HOLE")
                    continue;
                g.parts.push_back(xmlPoints(h, cs, ts));
                g.hole.push_back(true);
            }
        }
        return true;
    }
    return false;
}

} // namespace

Answer parse(const std::string& text, char cs, char ts) {
    static XercesUp up;
    Answer a;
    XercesDOMParser parser;
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    HandlerBase errors;
    // HandlerBase throws a SAXParseException on a fatal error, which is how malformed text reaches
    // the first catch below.
    parser.setErrorHandler(&errors);
    // The source borrows the bytes of text without copying them; "answer" is just the name it
    // carries as a document id.
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "answer");
    try {
        parser.parse(source);
    } catch (const SAXParseException& e) {
        a.error = xmlUtf8(e.getMessage());
        return a;
    } catch (...) {
        a.error = "not well-formed";
        return a;
    }
    const DOMDocument* doc = parser.getDocument();
    if (!doc || !doc->getDocumentElement())
        return a;
    a.wellFormed = true;
    for (const DOMElement* response : xmlChildren(doc->getDocumentElement())) {
        for (const DOMElement* part : xmlChildren(response)) {
            const std::string n = xmlName(part);
            if (n == "ERROR") {
                // An ERROR answer is still well-formed, so wellFormed and isError can both be
                // true. Element text takes precedence over the message attribute, and a later
                // ERROR replaces an earlier one.
                a.isError = true;
                a.error = xmlUtf8(part->getTextContent());
                if (a.error.empty())
                    a.error = xmlAttr(part, "message");
            } else if (n == "FEATURES") {
                for (const DOMElement* f : xmlChildren(part)) {
                    const std::string fn = xmlName(f);
                    if (fn == "FEATURECOUNT") {
                        a.hasCount = true;
                        // A FEATURECOUNT without a count attribute gives 0, while an answer with
                        // no FEATURECOUNT keeps the default of -1.
                        a.count = std::atoi(xmlAttr(f, "count").c_str());
                        a.hasMore = xmlAttr(f, "hasmore") == "true";
                    } else if (fn == "ENVELOPE") {
                        a.globalEnvelope = xmlEnvelope(f);
                    } else if (fn == "FEATURE") {
                        Feature feature;
                        for (const DOMElement* c : xmlChildren(f)) {
                            const std::string cn = xmlName(c);
                            if (cn == "ENVELOPE") {
                                feature.envelope = xmlEnvelope(c);
                            } else if (cn == "FIELDS") {
                                for (const DOMElement* field : xmlChildren(c)) {
                                    const std::string name = xmlAttr(field, "name");
                                    // With a repeated name the map keeps the last value but
                                    // fieldOrder lists each occurrence, so a test can detect
                                    // duplicates by comparing sizes.
                                    feature.fields[name] = xmlAttr(field, "value");
                                    feature.fieldOrder.push_back(name);
                                }
                            } else {
                                // Any other child is tried as a geometry and dropped if its kind
                                // is not known.
                                Geometry g;
                                if (xmlGeometry(c, cs, ts, g))
                                    feature.geometries.push_back(g);
                            }
                        }
                        a.features.push_back(feature);
                    }
                }
            } else if (n == "PROJECT") {
                for (const DOMElement* g : xmlChildren(part)) {
                    if (xmlName(g) == "ENVELOPE") {
                        // Envelopes and geometries go to separate lists, so their order relative
                        // to each other is not kept.
                        a.projectedEnvelopes.push_back(xmlEnvelope(g));
                        continue;
                    }
                    Geometry geometry;
                    if (xmlGeometry(g, cs, ts, geometry))
                        a.projected.push_back(geometry);
                }
            }
        }
    }
    return a;
}

} // namespace xmlanswer
