// Inside the XDR channel: the transport record kept with the stream handle,
// and the record boundaries every operation applies.
#pragma once

#include "xdr_chanl.h"
#include "xdr_text.h"

struct XdrTransport {
    // The record codecs' text coder (the stream's public pointer).
    ZES_XDR_TEXT text;
    int* socket;
    int fd;
    int blob_in_progress;
    LONG release;
    ZES_CPGCNV* cpg;
    UConverter* cnv;
    char* cnv_buf; // cnv_buf_size bytes and a terminator
    int cnv_buf_size;
    XDR_COMPRESS_FN compress;
    XDR_DECOMPRESS_FN decompress;
    int (*to_bytes)(XDR*, char*, int, const WCHAR*, int*);
    int (*from_bytes)(XDR*, WCHAR*, int, const char*, int*);
    int isclient;
    int zel30;
    size_t wire_limit;
    int broken;
};

struct XdrChannel {
    XDR xdr; // first: the channel handle is the stream handle
    XdrTransport t;
};

inline XdrTransport* xdrTransport(XDR* x) {
    return &reinterpret_cast<XdrChannel*>(x)->t;
}

// Read prologue (an outgoing record ends and leaves now), read epilogue
// (the rest of the incoming record is dropped), write prologue (a new
// record). false: the channel is broken or the transfer failed.
bool XDR_read_prologue(XDR* x);
bool XDR_read_epilogue(XDR* x);
bool XDR_write_prologue(XDR* x);
// Marks the channel broken and answers code.
int XDR_fail(XDR* x, int code);

// The boundaries around the typed operations of the stream (xdr_values.cpp
// and the record operations of the wire, xdr_ops.cpp).

// One value written: the prologue, then the coding.
template <class F> inline int xoWrite(XDR* x, F code) {
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    return code() ? 0 : XDR_fail(x, -1);
}

// One value read: prologue, decoding (0, or a code), epilogue.
template <class F> inline int xoRead(XDR* x, F decode) {
    if (x == nullptr || !XDR_read_prologue(x))
        return -1;
    int rc = decode();
    if (rc == -1)
        return XDR_fail(x, -1);
    // A value decoded whole stays the caller's (who frees what it holds)
    // even when the rest of its record cannot be dropped: the channel is
    // then closed and the next operation fails.
    if (!XDR_read_epilogue(x))
        XDR_fail(x, -1);
    return rc;
}

inline bool xoOk(int rc) {
    return rc == 0;
}

// A text field through the channel's string coder.
inline bool xoText(XDR* x, WCHAR* field, int units) {
    return xdrTransport(x)->text.current ? xdr_STRING(x, field, units) != 0
                                         : xdr_STRING_91(x, field, units) != 0;
}
