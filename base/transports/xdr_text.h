// The text coder of an XDR stream and the XDR form of dates: what the XDR
// transport and every record codec above it share.
//
// Texts go through the stream's text coder (kept in the stream's public
// pointer): the current form sends a 4-byte byte count (terminator
// included) and the bytes; the older form an XDR string.
#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>

#include <rpc/xdr.h>

#include "zeltypes.h"

enum { ZES_XDR_TEXT_BUFFER = 4096 };

// A 32-bit integer and a double member, wherever it lies in its record,
// through the stream in either direction.
inline bool ZES_xdr_member_int32(XDR* xdrs, void* member) {
    int32_t v;
    std::memcpy(&v, member, 4);
    if (!xdr_int32_t(xdrs, &v))
        return false;
    std::memcpy(member, &v, 4);
    return true;
}

inline bool ZES_xdr_member_double(XDR* xdrs, void* member) {
    double v;
    std::memcpy(&v, member, 8);
    if (!xdr_double(xdrs, &v))
        return false;
    std::memcpy(member, &v, 8);
    return true;
}

struct ZES_XDR_TEXT {
    int current; // 1: count and bytes (peers with SCSU texts); 0: XDR string
    // UTF-16 to bytes (length: bytes with the terminator) and back (length:
    // the bytes available); 0 or an engine code.
    int (*encode)(void* ctx, char* out, int capacity, const WCHAR* src, int* length);
    int (*decode)(void* ctx, WCHAR* out, int capacity, const char* src, int* length);
    void* ctx;
    char buffer[ZES_XDR_TEXT_BUFFER + 1];
};

// The stream's text coder (kept in the stream's public pointer).
void ZES_xdr_set_text(XDR* xdrs, ZES_XDR_TEXT* text);

// A date as nine XDR ints (seconds to daylight flag).
bool_t xdr_ZE_DATE(XDR* xdrs, struct tm* date);

// Texts of at most units UTF-16 units (terminator included).
bool_t xdr_STRING(XDR* xdrs, WCHAR* field, int units);
bool_t xdr_STRING_91(XDR* xdrs, WCHAR* field, int units);
// One 8-bit character as an XDR int; decoding keeps the low byte.
bool_t xdr_const_char(XDR* xdrs, char* c);
// The layer envelope as four doubles (minx, miny, maxx, maxy).
bool_t xdr_ZE_ENVELOPE(XDR* xdrs, ZE_ENVELOPE* envelope);
// The release record, current and 83 forms.
bool_t xdr_RELEASE(XDR* xdrs, ZE_RELEASEW* release);
bool_t xdr_RELEASE_83(XDR* xdrs, ZE_RELEASEW* release);
