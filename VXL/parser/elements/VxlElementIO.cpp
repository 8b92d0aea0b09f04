/*
 * Finds child elements by name, measures how deep elements are nested and appends attributes to
 * output text. Element classes loop with vxlFirstElement and vxlNextElement, which step over nodes
 * that are not elements, and match names with vxlIsNamed. The two depth checks share a per-thread
 * note of a refusal, which vxlTakeNestingRefusal returns and clears.
 */
#include "VxlElementIO.h"

#include <unicode/uchar.h>

#include "CVxlAttrImpl.h"
#include "VxlDom.h"
#include "VxlEscape.h"

using namespace xercesc;

namespace {
// Both types hold UTF-16 code units, so the pointer is only reinterpreted and no text is copied.
const UChar* ioUChars(const XMLCh* s) {
    return reinterpret_cast<const UChar*>(s);
}
} // namespace

bool vxlIsNamed(DOMNode* node, const char16_t* name) {
    if (!node || !name || node->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    icu::UnicodeString actual(ioUChars(node->getNodeName()));
    return actual.caseCompare(icu::UnicodeString(name), U_FOLD_CASE_DEFAULT) == 0;
}

bool vxlIsNamedExactly(DOMNode* node, const char16_t* name) {
    if (!node || !name || node->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    return icu::UnicodeString(ioUChars(node->getNodeName())) == icu::UnicodeString(name);
}

DOMElement* vxlNextElement(DOMNode* node) {
    for (DOMNode* n = node ? node->getNextSibling() : nullptr; n; n = n->getNextSibling())
        if (n->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<DOMElement*>(n);
    return nullptr;
}

DOMElement* vxlFirstElement(DOMNode* parent) {
    if (!parent)
        return nullptr;
    DOMNode* n = parent->getFirstChild();
    if (n && n->getNodeType() == DOMNode::ELEMENT_NODE)
        return static_cast<DOMElement*>(n);
    return n ? vxlNextElement(n) : nullptr;
}

int vxlElementDepth(DOMNode* node, int limit) {
    int depth = 0;
    // Starts at the parent, so the node itself is not counted. The count stops at limit + 1: with
    // a limit of 128, a result of 129 means too deep, however many ancestors follow.
    for (DOMNode* p = node ? node->getParentNode() : nullptr; p && depth <= limit;
         p = p->getParentNode())
        if (p->getNodeType() == DOMNode::ELEMENT_NODE)
            ++depth;
    return depth;
}

namespace {
// Reading runs in the thread of its parser: the note stays with it.
thread_local bool t_vxlNestingRefused = false;

// Sets the note but does not clear it, so a later check that passes cannot hide an earlier
// refusal.
bool vxlNoteNesting(bool tooDeep) {
    if (tooDeep)
        t_vxlNestingRefused = true;
    return tooDeep;
}
} // namespace

bool vxlNestedTooDeep(DOMNode* element) {
    return vxlNoteNesting(vxlElementDepth(element, VXL_MAX_ELEMENT_DEPTH) > VXL_MAX_ELEMENT_DEPTH);
}

bool vxlSubtreeTooDeep(DOMNode* element) {
    return vxlNoteNesting(vxlSubtreeDepth(element, VXL_MAX_ELEMENT_DEPTH) > VXL_MAX_ELEMENT_DEPTH);
}

bool vxlTakeNestingRefusal() {
    const bool refused = t_vxlNestingRefused;
    // Without this reset the refusal would be reported again for the next document read on this
    // thread.
    t_vxlNestingRefused = false;
    return refused;
}

void vxlAppendAttr(COruUString& out, const char16_t* name, const icu::UnicodeString& text,
                   bool escape) {
    out.append(u' ').append(name).append(u"=\"");
    if (escape) {
        // The text is const and vxlEscape changes its argument, so a copy is escaped.
        COruUString copy(text);
        vxlEscape(copy);
        out.append(copy);
    } else {
        out.append(text);
    }
    out.append(u'"');
}

void vxlAppendAttr(COruUString& out, const char16_t* name, CVxlAttrImpl& attr, CFormatter* f,
                   bool escape) {
    vxlAppendAttr(out, name, attr.toString(f), escape);
}

void vxlAppendAttrThenBlank(COruUString& out, const char16_t* name, const icu::UnicodeString& text,
                            bool escape) {
    COruUString one;
    vxlAppendAttr(one, name, text, escape);
    // Starting at index 1 drops the leading blank: name a with text 5 gives 6 units, of which 5
    // are copied before the trailing blank.
    out.append(one, 1, one.length() - 1).append(u' ');
}
