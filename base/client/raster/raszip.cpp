// The deflate wrappers over zlib.
#include "raszip.h"

#include <cstdio>
#include <new>

#include <zlib.h>

#include "zel_errors.h"
#include "zelerror.h"
#include "zelutil.h"

// Runs zlib over whole buffers, either through a context or in one shot. zipInit makes a context
// for one direction; zipRun checks that direction, feeds in the complete input and resets the
// stream, so that the same context serves the next buffer; the matching end function releases both
// the zlib state and the context. The one-shot forms need no context and use the same zlib format,
// so either form can read what the other wrote. A context holds the state of a single stream, so
// calls on it must not overlap.
struct ZES_ZIPCTX {
    int kind; // 1 deflating, 0 inflating
    z_stream strm;
};

namespace {

enum { kInflating = 0, kDeflating = 1 };

int zipInit(ZES_ZIPCTX** ctx, int kind) {
    if (ctx == nullptr)
        return ZE_INVALID_POINTER;
    *ctx = nullptr;
    // The braces zero the stream, which leaves zlib's allocator hooks null, so that it uses its
    // default ones.
    ZES_ZIPCTX* c = new (std::nothrow) ZES_ZIPCTX{};
    if (c == nullptr)
        return ZE_INTERNAL_NOMEM;
    c->kind = kind;
    const int rc =
        kind == kDeflating ? deflateInit(&c->strm, Z_DEFAULT_COMPRESSION) : inflateInit(&c->strm);
    if (rc != Z_OK) {
        ZES_print_debug(stderr,
                        kind == kDeflating ? "ZLIB deflateInit error: %d\n"
                                           : "ZLIB inflateInit error: %d\n",
                        rc);
        // A failed init leaves no zlib state to end, so the context alone is freed and the
        // caller's pointer stays null.
        delete c;
        return -1;
    }
    *ctx = c;
    return 0;
}

// Lengths beyond what zlib counts in one call are refused.
bool zipFits(long n) {
    // zlib's avail_in and avail_out are 32-bit: a length of 0x100000000 would become 0 in the
    // casts of zipRun.
    return n >= 0 && static_cast<unsigned long>(n) <= 0xFFFFFFFFul;
}

} // namespace

int ZES_deflate_init(ZES_ZIPCTX** ctx) {
    return zipInit(ctx, kDeflating);
}
int ZES_inflate_init(ZES_ZIPCTX** ctx) {
    return zipInit(ctx, kInflating);
}

namespace {

// One whole buffer through the context's direction, the stream reset after it
// for the next buffer.
int zipRun(ZES_ZIPCTX* ctx, int kind, void* out, long* out_len, const void* in, long in_len) {
    if (ctx == nullptr || ctx->kind != kind || out_len == nullptr || !zipFits(*out_len) ||
        !zipFits(in_len))
        return ZE_INVALID_PARAM_VALUE;
    const bool deflating = kind == kDeflating;
    z_stream& s = ctx->strm;
    s.next_in = static_cast<Bytef*>(const_cast<void*>(in));
    s.avail_in = static_cast<uInt>(in_len);
    s.next_out = static_cast<Bytef*>(out);
    s.avail_out = static_cast<uInt>(*out_len);
    // Z_FINISH asks for the whole stream in this one call, so only Z_STREAM_END will do; Z_OK or
    // Z_BUF_ERROR means that the output ran out or the input was cut short.
    const int rc = deflating ? deflate(&s, Z_FINISH) : inflate(&s, Z_FINISH);
    if (rc != Z_STREAM_END) {
        ZES_print_debug(stderr, deflating ? "ZLIB deflate error: %d\n" : "ZLIB inflate error: %d\n",
                        rc);
        return -1;
    }
    *out_len = static_cast<long>(s.total_out);
    // The reset sets total_out back to zero, so the length has to be taken before it.
    const int rr = deflating ? deflateReset(&s) : inflateReset(&s);
    if (rr != Z_OK) {
        ZES_print_debug(
            stderr, deflating ? "ZLIB deflateReset error: %d\n" : "ZLIB inflateReset error: %d\n",
            rr);
        return -1;
    }
    return 0;
}

} // namespace

int ZES_deflate(ZES_ZIPCTX* ctx, void* out, long* out_len, const void* in, long in_len) {
    return zipRun(ctx, kDeflating, out, out_len, in, in_len);
}

int ZES_inflate(ZES_ZIPCTX* ctx, void* out, long* out_len, const void* in, long in_len) {
    return zipRun(ctx, kInflating, out, out_len, in, in_len);
}

int ZES_deflate_end(ZES_ZIPCTX* ctx) {
    // A context of the other kind is refused without being freed and still belongs to the caller.
    if (ctx == nullptr || ctx->kind != kDeflating)
        return ZE_INVALID_PARAM_VALUE;
    // The zlib state hangs on the stream inside the context, so it must be ended before the
    // context is deleted.
    const int rc = deflateEnd(&ctx->strm);
    delete ctx;
    // A stream left in the middle of a failed call ends with Z_DATA_ERROR;
    // its memory is freed all the same.
    if (rc != Z_OK && rc != Z_DATA_ERROR) {
        ZES_print_debug(stderr, "ZLIB deflateEnd error: %d\n", rc);
        return -1;
    }
    return 0;
}

int ZES_inflate_end(ZES_ZIPCTX* ctx) {
    if (ctx == nullptr || ctx->kind != kInflating)
        return ZE_INVALID_PARAM_VALUE;
    const int rc = inflateEnd(&ctx->strm);
    delete ctx;
    // Unlike deflateEnd, inflateEnd reports no error for a stream left unfinished, so no second
    // result is let through here.
    if (rc != Z_OK) {
        ZES_print_debug(stderr, "ZLIB inflateEnd error: %d\n", rc);
        return -1;
    }
    return 0;
}

int ZES_compress_lz77(void* out, long* out_len, const void* in, long in_len) {
    if (out_len == nullptr || *out_len < 0 || in_len < 0)
        return ZE_INVALID_PARAM_VALUE;
    // zlib reads the capacity from this copy and writes the size back to it, so a failure leaves
    // the caller's length unchanged.
    uLongf n = static_cast<uLongf>(*out_len);
    const int rc = compress(static_cast<Bytef*>(out), &n, static_cast<const Bytef*>(in),
                            static_cast<uLong>(in_len));
    if (rc != Z_OK) {
        ZES_print_debug(stderr, "ZLIB compress error: %d\n", rc);
        return -1;
    }
    *out_len = static_cast<long>(n);
    return 0;
}

int ZES_uncompress_lz77(void* out, long* out_len, const void* in, long in_len) {
    if (out_len == nullptr || *out_len < 0 || in_len < 0)
        return ZE_INVALID_PARAM_VALUE;
    uLongf n = static_cast<uLongf>(*out_len);
    const int rc = uncompress(static_cast<Bytef*>(out), &n, static_cast<const Bytef*>(in),
                              static_cast<uLong>(in_len));
    // Too little room (Z_BUF_ERROR) and damaged input (Z_DATA_ERROR) both come out as -1; only the
    // debug print tells them apart.
    if (rc != Z_OK) {
        ZES_print_debug(stderr, "ZLIB uncompress error: %d\n", rc);
        return -1;
    }
    *out_len = static_cast<long>(n);
    return 0;
}
