#pragma once

// What the search and retrieval handlers share: scoped engine handles,
// attribute and name readers, and the narrow and wide text forms of the
// catalogue connection.

#include <string>

#include <xercesc/dom/DOM.hpp>

#include "COruUString.h"
#include "MetadataServer.h"

namespace mdsearch {

// One stream and construct, freed when the scope ends; give() hands the
// stream over (to printError, which frees it).
struct ScopedQuery {
    ZE_STREAM stream = nullptr;
    ZE_SQL_CONSTRUCT* construct = nullptr;
    ScopedQuery() = default;
    ScopedQuery(const ScopedQuery&) = delete;
    ScopedQuery& operator=(const ScopedQuery&) = delete;
    ~ScopedQuery();
    ZE_STREAM give() {
        ZE_STREAM s = stream;
        stream = nullptr;
        return s;
    }
};

// The attribute of an element node ("" when missing or not an element).
COruUString mdAttribute(const XERCES_CPP_NAMESPACE::DOMNode* node, const char16_t* name);
// Whether the node's name is `name`, compared without regard to case.
bool mdNamed(const XERCES_CPP_NAMESPACE::DOMNode* node, const char16_t* name);
// Puts a table name into slot `index` of a construct; false when too long.
bool constructTable(ZE_SQL_CONSTRUCT* construct, int index, const std::string& name);
// A text column of the fetched row, converted from the code page and trimmed
// of white space at both ends; rc as the engine answers (-1004 for NULL).
int readText(ZE_STREAM stream, short column, const char* codePage, COruUString& out);
// An identifier column (an identifier type, or a text where the database
// keeps identifiers as texts).
int readUuid(ZE_STREAM stream, short column, const char* codePage, COruUString& out);
// Leading and trailing white space removed.
void trim(COruUString& text);
// A text for an XPath literal: lower case, single quotes doubled, double
// quotes removed.
COruUString xpathWord(const COruUString& text);
// The "after" and "before" dates of an element, as seconds (0 where one is
// not given); false when one is given and is no date.
bool dateRange(const XERCES_CPP_NAMESPACE::DOMNode* node, long& after, long& before);
// The condition on "UpdateDate" that keeps what lies after `after` and before
// `before` (each 0 when that side is open); empty when both are open.
std::string updateDateCondition(long after, long before);
// Takes the coordinate system of the catalogue's footprints into the
// instance's coordinate reference and its work shapes; on failure gives the
// code and names the engine call that failed.
int readFootprintCoordRef(_InstanceData* s, const char** step);
// The element name of a relationship code.
const char* relationshipName(long code);

} // namespace mdsearch
