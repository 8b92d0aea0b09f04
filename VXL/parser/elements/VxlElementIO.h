#pragma once

// Small helpers the element classes share for reading child elements and
// writing attributes back.

#include "VxlForward.h"

class COruUString;

class CFormatter;
class CVxlAttrImpl;

// Deepest element nesting a nested element (queries, buffers, filters) is
// read at; deeper requests are refused with a status.
enum { VXL_MAX_ELEMENT_DEPTH = 128 };

// True when `node` is an element whose name equals `name` ignoring case
// (case folded without regard to the process's locale).
bool vxlIsNamed(xercesc::DOMNode* node, const char16_t* name);
// True when `node` is an element whose name is exactly `name`.
bool vxlIsNamedExactly(xercesc::DOMNode* node, const char16_t* name);
// The next sibling of `node` (or, with `first`, the first child) that is an
// element; null when none.
xercesc::DOMElement* vxlFirstElement(xercesc::DOMNode* parent);
xercesc::DOMElement* vxlNextElement(xercesc::DOMNode* node);
// Number of element ancestors of `node`, counting stops after `limit`.
int vxlElementDepth(xercesc::DOMNode* node, int limit);
// True when `element` has more than VXL_MAX_ELEMENT_DEPTH element
// ancestors, or (vxlSubtreeTooDeep) when elements are nested more than
// VXL_MAX_ELEMENT_DEPTH levels below it. A refusal is noted for the
// parser, which then says why the request was refused.
bool vxlNestedTooDeep(xercesc::DOMNode* element);
bool vxlSubtreeTooDeep(xercesc::DOMNode* element);
// Whether a nesting refusal was noted on this thread since the last call;
// the note is cleared.
bool vxlTakeNestingRefusal();

// Appends ` name="text"` (a leading blank); with `escape` the text is
// escaped for XML first.
void vxlAppendAttr(COruUString& out, const char16_t* name, const icu::UnicodeString& text,
                   bool escape);
// The same with the attribute's toString(formatter) as text.
void vxlAppendAttr(COruUString& out, const char16_t* name, CVxlAttrImpl& attr, CFormatter* f,
                   bool escape);
// Appends `name="text" ` (a trailing blank instead of a leading one).
void vxlAppendAttrThenBlank(COruUString& out, const char16_t* name, const icu::UnicodeString& text,
                            bool escape);
