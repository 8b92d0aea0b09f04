// The shapefile buffer: the flat record of 32-bit integers and doubles in
// which shapes pass to and from the shape library, and its conversion to
// the other byte order in place.
//
// Every conversion takes the buffer's length and checks each count against
// it before use: a walk that would pass the end gives -202 (a hostile count
// never reads or writes past the buffer; what was converted before the
// failure stays converted).
#pragma once

#include <cstdint>

enum {
    DB_SHPBUF_TOO_SMALL = -202,
};

// Presence bits of the fields after the type word.
enum {
    DB_SHPBUF_HAS_M = 2,
    DB_SHPBUF_HAS_Z = 4,
    DB_SHPBUF_HAS_IDS = 8,
};

// Reverse the bytes of each of count values in place.
void SwapShort(void* values, int32_t count);
void SwapInt(void* values, int32_t count);
void SwapFloat(void* values, int32_t count);
void SwapDouble(void* values, int32_t count);

// The presence bits (and curves) a type word implies.
int32_t db_shpbuf_presence(uint32_t type_word, bool* curves);

// Converts a whole buffer of length bytes to the other byte order. foreign
// = 1: it arrives in the other order; 0: it is in the machine's and leaves
// in the other. 0 or -202.
int SwapShapefileBuffer(uint8_t* buffer, int32_t length, int foreign);
// The bodies after the type word (length: the bytes after it).
int SwapPoint(uint8_t* body, int32_t length, int32_t presence, int foreign);
int SwapMultipoint(uint8_t* body, int32_t length, int32_t presence, int foreign);
int SwapMultipart(uint8_t* body, int32_t length, int32_t presence, bool curves, int foreign);
// The 24-byte body of a curve record (segment type, two doubles, bits);
// advances *cursor past it.
void SwapBytes(uint8_t** cursor, int foreign);
