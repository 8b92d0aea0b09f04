#pragma once

// The stored form of an XML column's documents, the same in both database
// layers: a compressed column keeps an 8-byte header whose first bytes hold
// the document's length as the engine's varLONG (the rest zero), then the
// zlib stream of the document; an uncompressed column (flag 2 of the
// column's flags) keeps the document as it is.

#include <cstdint>

#include "zeltypes.h"

// The stored form for a column of these flags (ZES_free it): 0 or -12.
int db_xml_stored_form(int32_t xflags, const unsigned char* document, LONG length,
                       unsigned char** out, LONG* out_length);
// The document bytes of a stored compressed form (ZES_free them): 0, -12,
// or -340 when the data is not a compressed document.
int db_xml_inflate(const unsigned char* stored, LONG stored_length, unsigned char** out,
                   LONG* out_length);
// The header's length (a varLONG from byte 0): 0 or -1.
int db_xml_prefix_length(const unsigned char* prefix, LONG* length);
void db_xml_write_prefix(LONG length, unsigned char* prefix);

struct ZE_XMLDOC;
// A document handed out in a query's XML value: its buffer grown to the
// 8-byte prefix (the length, byte 5 marked 2: not compressed) and the
// document after it; its length the document's. 0 or -12 (the value as it
// was).
int db_xml_hand_out(ZE_XMLDOC* out, const unsigned char* document, LONG length);
