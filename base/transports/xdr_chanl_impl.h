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
