#pragma once

// Walking the DOM of a request and writing nodes back as XML text.

#include "VxlForward.h"

class COruUString;
class CFormatter;
class IOruObject;
class COruPt;

using xercesc::DOMElement;
using xercesc::DOMNode;

// The free functions of the DOM helpers are exported under plain names.
extern "C" {

// The first direct child element whose name equals `name` ignoring case:
// stored in *out and 1; else 0 with *out unchanged.
int findChild(DOMElement* parent, const char* name, DOMElement** out);
// The first direct child that is an element: stored in *out and 1; else 0.
int getFirstChild(DOMElement* parent, DOMElement** out);

// Reads the attributes "x" and "y" as numbers into `point`: 1, or 0 with the
// point unchanged when either is missing or not a number.
int readPoint(COruPt* point, DOMElement* element, CFormatter* formatter);

// Appends the XML text of `node` and its whole subtree to `out`, however
// deep it is nested.
void toString(icu::UnicodeString& out, DOMNode* node);

// Appends `text` escaped for XML; `text` itself is not changed.
void appendEscaped(icu::UnicodeString& out, const COruUString& text);

} // extern "C"

// The same with text nodes escaped too, so that nothing of the subtree can
// turn into markup, and the value of every attribute whose name equals
// `hiddenAttribute` ignoring case (null: none) written empty.
void toStringEscaped(icu::UnicodeString& out, DOMNode* node, const char16_t* hiddenAttribute);

// The node after `node` in document order within the subtree of `root`
// (`root` itself is never answered again); with `enter` false the children
// of `node` are passed over. Null at the end of the subtree. Lets a walk
// over a tree of any depth go without recursion.
DOMNode* vxlNextInSubtree(DOMNode* node, DOMNode* root, bool enter = true);

// The deepest element nesting below `node` (its element children count 1),
// walked without recursion; counting stops once it passes `limit`.
int vxlSubtreeDepth(DOMNode* node, int limit);

// The element's tag name and an attribute's value as strings.
void vxlTagName(DOMElement* element, COruUString& out);
const UChar* vxlAttribute(DOMElement* element, const char16_t* name);
