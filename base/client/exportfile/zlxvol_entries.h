// The exported calls of export volumes, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// The header beside this list declares them from it; the library's
// exported-symbol list is made from it. (No include guard: it is meant to
// be read more than once.)
// The release record of a file written in release (302, 812, 900, 920 and
// above) with the variant code: magic, version bytes, kind 'S', build,
// release number and code. -66 for a release this system does not write.
ZEL_ENTRY(int, ZES_zlxversion_make, (ZLXVERSION * version, LONG release, int variant),
          (version, release, variant))

ZEL_ENTRY(int, ZLXVOLINFO_create,
          (ZLXVOLINFO * *out, const char* name, int64_t volume_size, int io_mode, int stream_size,
           ZE_ZLXINFO* options),
          (out, name, volume_size, io_mode, stream_size, options))
ZEL_ENTRY(int, ZLXVOLINFO_get_xdrbufinfo, (ZLXVOLINFO * vol, XDRBUF** out), (vol, out))
ZEL_ENTRY(int, ZLXVOLINFO_set_zlxversion, (ZLXVOLINFO * vol, const ZLXVERSION* version),
          (vol, version))
// Stream callbacks: bytes moved, 0 at the end (or for the end notice),
// -1 on failure.
ZEL_ENTRY(int, ZLXVOL_writen, (ZLXVOLINFO * vol, const char* data, int length), (vol, data, length))
ZEL_ENTRY(int, ZLXVOL_readn, (ZLXVOLINFO * vol, char* data, int length), (vol, data, length))
ZEL_ENTRY(int, ZLXVOL_getpos, (ZLXVOLINFO * vol, int* volume, int64_t* position),
          (vol, volume, position))
ZEL_ENTRY(int, ZLXVOL_setpos, (ZLXVOLINFO * vol, int volume, int64_t position),
          (vol, volume, position))
ZEL_ENTRY(int, ZLXVOL_set_iomode, (ZLXVOLINFO * vol, int io_mode), (vol, io_mode))
ZEL_ENTRY(int, ZLXVOL_flush, (ZLXVOLINFO * vol), (vol))
ZEL_ENTRY(int, ZLXVOL_eof, (ZLXVOLINFO * vol), (vol))
ZEL_ENTRY(int, ZLXVOL_close, (ZLXVOLINFO * vol), (vol))
ZEL_ENTRY(const char*, ZES_zlxfile_decode_variant, (int code), (code))
