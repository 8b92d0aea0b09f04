/*
 * Gives the parser its access to the Xerces DOM: finding child elements, reading attributes and
 * points, and turning a node tree back into text. Strings of the DOM are viewed as ICU strings
 * without being converted. The text form comes from write and writeChildren, which call each other
 * and pass a depth down, starting at 0 in toString.
 */
#include "VxlDom.h"

#include <iostream>

#include "COruPt.h"
#include "COruUString.h"
#include "CVxlAttrImpl.h"
#include "TVxlObject.h"
#include "kellstreamio.h"

using namespace xercesc;

namespace {

// Only the pointer type changes, nothing is copied, so the result is valid just as long as the DOM
// string behind it.
const UChar* uchars(const XMLCh* s) {
    static_assert(sizeof(XMLCh) == sizeof(UChar), "XMLCh is UTF-16");
    return reinterpret_cast<const UChar*>(s);
}

// Deep enough for any real request; deeper trees are cut rather than
// exhausting the stack.
const int kMaxDepth = 256;

void write(icu::UnicodeString& out, DOMNode* node, int depth);

// The one place where the depth grows, so each level of nesting counts once, including the level
// below an entity reference.
void writeChildren(icu::UnicodeString& out, DOMNode* node, int depth) {
    for (DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling())
        write(out, c, depth + 1);
}

void write(icu::UnicodeString& out, DOMNode* node, int depth) {
    // The starting node has depth 0, so nodes at depth 256 are still written and those at 257 are
    // dropped with all they contain. An element at the limit keeps its start and end tags but
    // loses its children.
    if (!node || depth > kMaxDepth)
        return;
    switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
        out.append(u'<').append(uchars(node->getNodeName()));
        DOMNamedNodeMap* attrs = node->getAttributes();
        for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
            DOMNode* a = attrs->item(i);
            // A copy is needed because Escape changes the string in place and the DOM value must
            // stay as it is.
            COruUString value(uchars(a->getNodeValue()));
            value.Escape();
            out.append(u' ').append(uchars(a->getNodeName())).append(u"=\"").append(value).append(u'"');
        }
        if (node->hasChildNodes()) {
            out.append(u'>');
            writeChildren(out, node, depth);
            out.append(u"</").append(uchars(node->getNodeName())).append(u'>');
        } else {
            out.append(u"/>");
        }
        return;
    }
    case DOMNode::TEXT_NODE:
        out.append(uchars(node->getNodeValue()));
        return;
    case DOMNode::CDATA_SECTION_NODE:
        out.append(u"<![CDATA[").append(uchars(node->getNodeValue())).append(u"]]>");
        return;
    // The reference itself leaves no trace in the text; its expanded content is written in its
    // place.
    case DOMNode::ENTITY_REFERENCE_NODE:
        writeChildren(out, node, depth);
        return;
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
        out.append(u"<?").append(uchars(node->getNodeName())).append(u' ');
        out.append(uchars(node->getNodeValue())).append(u"?>");
        return;
    case DOMNode::COMMENT_NODE:
        out.append(u"<!--").append(uchars(node->getNodeValue())).append(u"-->");
        return;
    case DOMNode::DOCUMENT_NODE:
        out.append(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
        writeChildren(out, node, depth);
        return;
    default:
        return;
    }
}

}  // namespace

// Looks at direct children only and takes the first match. On 0 `*out` keeps its former value, so
// a caller that reuses one variable for several searches must test the result.
extern "C" int findChild(DOMElement* parent, const char* name, DOMElement** out) {
    if (!parent || !name || !out)
        return 0;
    COruUString wanted(name, static_cast<const char*>(nullptr));
    for (DOMNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        COruUString childName(uchars(c->getNodeName()));
        if (childName.isEqualTo(wanted)) {
            *out = static_cast<DOMElement*>(c);
            return 1;
        }
    }
    return 0;
}

// Text and comments before the first element are skipped, so indentation in the source does not
// matter.
extern "C" int getFirstChild(DOMElement* parent, DOMElement** out) {
    if (!parent || !out)
        return 0;
    for (DOMNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() == DOMNode::ELEMENT_NODE) {
            *out = static_cast<DOMElement*>(c);
            return 1;
        }
    }
    return 0;
}

int readPoint(COruPt* point, DOMElement* element, CFormatter* formatter) {
    if (!point || !element)
        return 0;
    // Both values go through local attributes first, so the point changes only when x and y are
    // both set: x="5" without y returns 0 and leaves the point as it was.
    CVxlAttrImpl x(formatter), y(formatter);
    x.set(vxlAttribute(element, u"x"), CVxlAttr::DOUBLE, false);
    if (!x.isSet())
        return 0;
    y.set(vxlAttribute(element, u"y"), CVxlAttr::DOUBLE, false);
    if (!y.isSet())
        return 0;
    point->x = x.getDouble();
    point->y = y.getDouble();
    return 1;
}

void toString(icu::UnicodeString& out, DOMNode* node) { write(out, node, 0); }

void appendEscaped(icu::UnicodeString& out, const COruUString& text) {
    COruUString copy(text);
    copy.Escape();
    out.append(copy);
}

void vxlTagName(DOMElement* element, COruUString& out) {
    out = element ? uchars(element->getTagName()) : u"";
}

// Never answers null, as Xerces also returns a string for a missing attribute. The string is not
// the caller's to free.
const UChar* vxlAttribute(DOMElement* element, const char16_t* name) {
    if (!element)
        return u"";
    return uchars(element->getAttribute(reinterpret_cast<const XMLCh*>(name)));
}

void vxlPrintText(const COruUString& text) { veloru_printUStr(text); }
