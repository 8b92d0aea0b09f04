#pragma once

// The outside classes that the headers of the request protocol and the
// service model name, declared as lightly as they can be: ICU classes and
// the DOM document forward, the DOM element and node themselves (a small
// header, so that an element passes as a node).

#include <unicode/uversion.h>
#include <xercesc/dom/DOMElement.hpp>

U_NAMESPACE_BEGIN
class Formattable;
class NumberFormat;
class UnicodeString;
U_NAMESPACE_END

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
XERCES_CPP_NAMESPACE_END
