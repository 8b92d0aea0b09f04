// The deflate wrappers through which raster data and XML documents are
// deflated and inflated: one zlib stream a context, reset after every
// buffer. Results: 0; -65 no place for a context; -66 a context of the
// other kind; -999 no memory; -1 a zlib failure (its message goes to the
// debug print).
#pragma once

struct ZES_ZIPCTX;

int ZES_deflate_init(ZES_ZIPCTX** ctx);
// out_len in: the capacity; out: the bytes produced. An output too small for
// the whole stream is -1 (the context is then left for ZES_deflate_end).
int ZES_deflate(ZES_ZIPCTX* ctx, void* out, long* out_len, const void* in, long in_len);
int ZES_deflate_end(ZES_ZIPCTX* ctx);
int ZES_inflate_init(ZES_ZIPCTX** ctx);
int ZES_inflate(ZES_ZIPCTX* ctx, void* out, long* out_len, const void* in, long in_len);
int ZES_inflate_end(ZES_ZIPCTX* ctx);
// One-shot forms (default level).
int ZES_compress_lz77(void* out, long* out_len, const void* in, long in_len);
int ZES_uncompress_lz77(void* out, long* out_len, const void* in, long in_len);
