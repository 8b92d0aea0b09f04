#pragma once

// Values of a result received in PostgreSQL's binary form, turned into what
// the text form of the same value gives the driver: the text the server's
// output function writes (integers, numeric, row ids) or the bytes
// themselves (bytea, whose text form is hex). A query whose every column is
// of such a type is asked for binary results: no hex to encode and decode,
// half the bytes of its long values on the wire.

#include <cstddef>
#include <cstdint>
#include <string>

namespace oradrv {

// True for the (base) types whose binary form binaryValue reads.
bool binaryReadable(unsigned typeOid);

// The value of type typeOid in binary form (n bytes at v) as its text form
// would give it; false when the bytes are not a value of that type.
bool binaryValue(unsigned typeOid, const char* v, size_t n, std::string& out);

// The value of an integer type, or of a numeric that is a whole number of
// at most 16 digits, in binary form (n bytes at v); false for any other.
bool binaryInteger(unsigned typeOid, const char* v, size_t n, int64_t& out);

// A 64-bit integer's text (an optional minus and decimal digits, nothing
// else) as PostgreSQL's binary form of int8, 8 bytes at out; false when the
// text is not such a number or does not fit.
bool binaryInt8(const std::string& text, char out[8]);

} // namespace oradrv
