#include "VxlDom.h"

#include <iostream>

#include <unicode/uchar.h>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "COruPt.h"
#include "COruUString.h"
#include "CVxlAttrImpl.h"
#include "TVxlObject.h"
#include "VxlEscape.h"
#include "kellstreamio.h"

using namespace xercesc;

namespace {

const UChar* domUChars(const XMLCh* s) {
    static_assert(sizeof(XMLCh) == sizeof(UChar), "XMLCh is UTF-16");
    return reinterpret_cast<const UChar*>(s);
}

// How a subtree is written: text nodes as they are or escaped, and the name
// of an attribute (any case) whose value is never written.
struct DomWriteOptions {
    bool escapeText = false;
    const char16_t* hidden = nullptr;
};

bool domIsHidden(const DomWriteOptions* opts, const XMLCh* name) {
    if (!opts || !opts->hidden)
        return false;
    return icu::UnicodeString(domUChars(name))
               .caseCompare(icu::UnicodeString(opts->hidden), U_FOLD_CASE_DEFAULT) == 0;
}

// Writes what stands before the children of `node` (all of it for a node
// without children); true when its children are to be written next.
bool domWriteOpening(icu::UnicodeString& out, DOMNode* node, const DomWriteOptions* opts) {
    switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
        out.append(u'<').append(domUChars(node->getNodeName()));
        DOMNamedNodeMap* attrs = node->getAttributes();
        for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
            DOMNode* a = attrs->item(i);
            COruUString value;
            if (!domIsHidden(opts, a->getNodeName()))
                value = domUChars(a->getNodeValue());
            vxlEscape(value);
            out.append(u' ')
                .append(domUChars(a->getNodeName()))
                .append(u"=\"")
                .append(value)
                .append(u'"');
        }
        if (node->hasChildNodes()) {
            out.append(u'>');
            return true;
        }
        out.append(u"/>");
        return false;
    }
    case DOMNode::TEXT_NODE:
        if (opts && opts->escapeText) {
            COruUString text(domUChars(node->getNodeValue()));
            vxlEscape(text);
            out.append(text);
        } else {
            out.append(domUChars(node->getNodeValue()));
        }
        return false;
    case DOMNode::CDATA_SECTION_NODE:
        out.append(u"<![CDATA[").append(domUChars(node->getNodeValue())).append(u"]]>");
        return false;
    case DOMNode::ENTITY_REFERENCE_NODE:
        return node->hasChildNodes();
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
        out.append(u"<?").append(domUChars(node->getNodeName())).append(u' ');
        out.append(domUChars(node->getNodeValue())).append(u"?>");
        return false;
    case DOMNode::COMMENT_NODE:
        out.append(u"<!--").append(domUChars(node->getNodeValue())).append(u"-->");
        return false;
    case DOMNode::DOCUMENT_NODE:
        out.append(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
        return node->hasChildNodes();
    default:
        return false;
    }
}

// Writes what stands after the children of `node`.
void domWriteClosing(icu::UnicodeString& out, DOMNode* node) {
    if (node->getNodeType() == DOMNode::ELEMENT_NODE)
        out.append(u"</").append(domUChars(node->getNodeName())).append(u'>');
}

// Writes `root` and its whole subtree, however deep, without recursion: the
// walk follows the tree's own parent and sibling links.
void domWrite(icu::UnicodeString& out, DOMNode* root, const DomWriteOptions* opts = nullptr) {
    if (!root)
        return;
    DOMNode* node = root;
    for (;;) {
        if (domWriteOpening(out, node, opts) && node->getFirstChild()) {
            node = node->getFirstChild();
            continue;
        }
        for (;;) {
            if (node == root)
                return;
            if (DOMNode* next = node->getNextSibling()) {
                node = next;
                break;
            }
            node = node->getParentNode();
            domWriteClosing(out, node);
        }
    }
}

} // namespace

extern "C" int findChild(DOMElement* parent, const char* name, DOMElement** out) {
    if (!parent || !name || !out)
        return 0;
    COruUString wanted(name, static_cast<const char*>(nullptr));
    for (DOMNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        icu::UnicodeString childName(domUChars(c->getNodeName()));
        if (childName.caseCompare(wanted, U_FOLD_CASE_DEFAULT) == 0) {
            *out = static_cast<DOMElement*>(c);
            return 1;
        }
    }
    return 0;
}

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

extern "C" int readPoint(COruPt* point, DOMElement* element, CFormatter* formatter) {
    if (!point || !element)
        return 0;
    // A plain reader any caller hands a point element to: no element object
    // holds these values, so there is no attribute table.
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

extern "C" void toString(icu::UnicodeString& out, DOMNode* node) {
    domWrite(out, node);
}

void toStringEscaped(icu::UnicodeString& out, DOMNode* node, const char16_t* hiddenAttribute) {
    DomWriteOptions opts;
    opts.escapeText = true;
    opts.hidden = hiddenAttribute;
    domWrite(out, node, &opts);
}

DOMNode* vxlNextInSubtree(DOMNode* node, DOMNode* root, bool enter) {
    if (!node)
        return nullptr;
    if (enter && node->getFirstChild())
        return node->getFirstChild();
    while (node != root && !node->getNextSibling())
        node = node->getParentNode();
    return node == root ? nullptr : node->getNextSibling();
}

int vxlSubtreeDepth(DOMNode* node, int limit) {
    if (!node)
        return 0;
    int depth = 0;
    int deepest = 0;
    DOMNode* n = node->getFirstChild();
    while (n && n != node) {
        if (n->getNodeType() == DOMNode::ELEMENT_NODE) {
            if (depth + 1 > deepest)
                deepest = depth + 1;
            if (deepest > limit)
                return deepest;
        }
        if (n->getFirstChild()) {
            ++depth;
            n = n->getFirstChild();
            continue;
        }
        while (n != node && !n->getNextSibling()) {
            n = n->getParentNode();
            --depth;
        }
        if (n == node)
            break;
        n = n->getNextSibling();
    }
    return deepest;
}

extern "C" void appendEscaped(icu::UnicodeString& out, const COruUString& text) {
    COruUString copy(text);
    vxlEscape(copy);
    out.append(copy);
}

void vxlTagName(DOMElement* element, COruUString& out) {
    out = element ? domUChars(element->getTagName()) : u"";
}

const UChar* vxlAttribute(DOMElement* element, const char16_t* name) {
    if (!element)
        return u"";
    return domUChars(element->getAttribute(reinterpret_cast<const XMLCh*>(name)));
}

void vxlPrintText(const COruUString& text) {
    veloru_printUStr(text);
}
