#pragma once

// The XML document parser of the engine's database layers: a document's
// values (each element's and attribute's text under its location path),
// classified as a number, one word or free text and checked against the
// tags of an XML column's index; the text of all values for the full-text
// index; and the encoding the document declares. Both database layers call
// it through their DB_xml_parse_doc, which records a failure as the
// connection's extended error.

#include <cstddef>
#include <cstdint>

#include "zeltypes.h"

struct ZE_ERRLOG;
struct _ZE_XmlIndexInfo;

// One value of a parsed document, in document order.
struct XMLTAG_VALUE {
    WCHAR* path;  // "/a/b" or "/a/b/@c", owned
    int32_t kind; // 1 free text, 2 a number, 3 one word (the tag data types)
    double number;
    WCHAR* text; // owned; null for numbers once the document ended
    XMLTAG_VALUE* next;
    XMLTAG_VALUE* previous;
};
// A list of values.
struct DB_XmlTagValues {
    int32_t count;
    XMLTAG_VALUE* first;
};

// Parses a document: its values (checked against the index when one is
// given), the conflicting values (or, without a conflict list, a conflict
// is the error -332), the text of all values (each after " ; ", into
// *text of *text_bytes bytes, grown when needed) and the encoding's name
// (100 units). Conflicts are written to log at level 1. 0, -340 for a
// document that is not well formed, -332, -12, -65; a failure's text in
// error_text (error_units units).
int zel_xml_parse_document(ZE_ERRLOG* log, const unsigned char* document, LONG length,
                           const _ZE_XmlIndexInfo* index, int case_sensitive,
                           DB_XmlTagValues* values, DB_XmlTagValues* conflicts, WCHAR** text,
                           int32_t* text_bytes, WCHAR* encoding, WCHAR* error_text,
                           size_t error_units);
// The paths of parsed values added to an index's tags (grown with
// ZES_realloc): a path the index lacks becomes a tag of the value's kind
// (free text and one word as they are, anything else a number); a tag
// whose value was free text where it held numbers becomes a text tag.
// 0, -65, -12.
int zel_xml_index_add_value_tags(_ZE_XmlIndexInfo* index, int case_sensitive,
                                 const DB_XmlTagValues* values);
// Frees count values of a list from first on.
void DB_xml_free_tag_values(XMLTAG_VALUE* first, int32_t count);
