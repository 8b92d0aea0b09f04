#include "VxlDom.h"

#include <iostream>

#include <unicode/uchar.h>

#include "COruPt.h"
#include "COruUString.h"
#include "CVxlAttrImpl.h"
#include "TVxlObject.h"
#include "kellstreamio.h"

using namespace xercesc;

namespace {

const UChar* uchars(const XMLCh* s) {
    static_assert(sizeof(XMLCh) == sizeof(UChar), "XMLCh is UTF-16");
    return reinterpret_cast<const UChar*>(s);
}

// Deep enough for any real request; deeper trees are cut rather than
// exhausting the stack.
const int kMaxDepth = 256;

// How a subtree is written: text nodes as they are or escaped, and the name
// of an attribute (any case) whose value is never written.
struct WriteOptions {
    bool escapeText = false;
    const char16_t* hidden = nullptr;
};

bool isHidden(const WriteOptions* opts, const XMLCh* name) {
    if (!opts || !opts->hidden)
        return false;
    return icu::UnicodeString(uchars(name))
               .caseCompare(icu::UnicodeString(opts->hidden), U_FOLD_CASE_DEFAULT) == 0;
}

void write(icu::UnicodeString& out, DOMNode* node, int depth, const WriteOptions* opts = nullptr);

void writeChildren(icu::UnicodeString& out, DOMNode* node, int depth,
                   const WriteOptions* opts = nullptr) {
    for (DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling())
        write(out, c, depth + 1, opts);
}

void write(icu::UnicodeString& out, DOMNode* node, int depth, const WriteOptions* opts) {
    if (!node || depth > kMaxDepth)
        return;
    switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
        out.append(u'<').append(uchars(node->getNodeName()));
        DOMNamedNodeMap* attrs = node->getAttributes();
        for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
            DOMNode* a = attrs->item(i);
            COruUString value;
            if (!isHidden(opts, a->getNodeName()))
                value = uchars(a->getNodeValue());
            value.Escape();
            out.append(u' ')
                .append(uchars(a->getNodeName()))
                .append(u"=\"")
                .append(value)
                .append(u'"');
        }
        if (node->hasChildNodes()) {
            out.append(u'>');
            writeChildren(out, node, depth, opts);
            out.append(u"</").append(uchars(node->getNodeName())).append(u'>');
        } else {
            out.append(u"/>");
        }
        return;
    }
    case DOMNode::TEXT_NODE:
        if (opts && opts->escapeText) {
            COruUString text(uchars(node->getNodeValue()));
            text.Escape();
            out.append(text);
        } else {
            out.append(uchars(node->getNodeValue()));
        }
        return;
    case DOMNode::CDATA_SECTION_NODE:
        out.append(u"<![CDATA[").append(uchars(node->getNodeValue())).append(u"]]>");
        return;
    case DOMNode::ENTITY_REFERENCE_NODE:
        writeChildren(out, node, depth, opts);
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
        writeChildren(out, node, depth, opts);
        return;
    default:
        return;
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
        icu::UnicodeString childName(uchars(c->getNodeName()));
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

int readPoint(COruPt* point, DOMElement* element, CFormatter* formatter) {
    if (!point || !element)
        return 0;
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

void toString(icu::UnicodeString& out, DOMNode* node) {
    write(out, node, 0);
}

void toStringEscaped(icu::UnicodeString& out, DOMNode* node, const char16_t* hiddenAttribute) {
    WriteOptions opts;
    opts.escapeText = true;
    opts.hidden = hiddenAttribute;
    write(out, node, 0, &opts);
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

void appendEscaped(icu::UnicodeString& out, const COruUString& text) {
    COruUString copy(text);
    copy.Escape();
    out.append(copy);
}

void vxlTagName(DOMElement* element, COruUString& out) {
    out = element ? uchars(element->getTagName()) : u"";
}

const UChar* vxlAttribute(DOMElement* element, const char16_t* name) {
    if (!element)
        return u"";
    return uchars(element->getAttribute(reinterpret_cast<const XMLCh*>(name)));
}

void vxlPrintText(const COruUString& text) {
    veloru_printUStr(text);
}
