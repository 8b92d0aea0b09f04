#pragma once

// Documents of XML columns kept as text (CLOB or NCLOB) are UTF-16 in the
// database: decoded from the encoding their declaration names when stored,
// and encoded in it again when read. Both database layers call these.

#include <cstddef>
#include <string>

#include "zeltypes.h"

// The encoding a document's declaration names ("UTF-8" without one, or when
// the word "encoding" comes only after the declaration's end).
std::u16string S_xml_declared_encoding(const char16_t* document, size_t units);
// A document's bytes decoded from the encoding named (the one the parse
// reported; empty: UTF-8) into UTF-16; and UTF-16 text encoded in the
// encoding its own declaration names. 0; -392 for an encoding no converter
// knows (or a name of 120 bytes or more); -394 for bytes or text the
// encoding cannot carry; -12.
int S_convert_xml_to_UTF16(const unsigned char* document, LONG length,
                           const std::u16string& encoding, std::u16string* out);
int S_convert_xml_to_encoding(const char16_t* document, size_t units, std::string* out);
