// The exported coders of export files, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// The header beside this list declares them from it; the library's
// exported-symbol list is made from it. (No include guard: it is meant to
// be read more than once.)
// ---- Direction -----------------------------------------------------------------------
ZEL_ENTRY(int, ZES_zlxfile_XDR_is_encode, (ZE_ZLXINFO * options), (options))
ZEL_ENTRY(int, ZES_zlxfile_XDR_is_decode, (ZE_ZLXINFO * options), (options))

// ---- Values on the volume object's stream (1 / 0) ------------------------------------
ZEL_ENTRY(int, ZLXVOL_xdr_long, (ZLXVOLINFO * vol, LONG* value), (vol, value))
ZEL_ENTRY(int, ZLXVOL_xdr_DATE, (ZLXVOLINFO * vol, struct tm* date), (vol, date))
ZEL_ENTRY(int, ZLXVOL_xdr_ZE_ENVELOPE, (ZLXVOLINFO * vol, ZE_ENVELOPE* envelope), (vol, envelope))
ZEL_ENTRY(int, ZLXVOL_xdr_LAYER_30, (ZLXVOLINFO * vol, _ZE_LayerRecord* layer), (vol, layer))
ZEL_ENTRY(int, ZLXVOL_xdr_LAYER, (ZLXVOLINFO * vol, _ZE_LayerRecord* layer), (vol, layer))
ZEL_ENTRY(int, ZLXVOL_xdr_COORDREF_30, (ZLXVOLINFO * vol, SgCoordRefRec* coordref), (vol, coordref))
ZEL_ENTRY(int, ZLXVOL_xdr_COORDREF_90, (ZLXVOLINFO * vol, SgCoordRefRec* coordref), (vol, coordref))
ZEL_ENTRY(int, ZLXVOL_xdr_COORDREF, (ZLXVOLINFO * vol, SgCoordRefRec* coordref), (vol, coordref))
ZEL_ENTRY(int, ZLXVOL_xdr_write_FEATURE, (ZLXVOLINFO * vol, _ZE_ShapeRecord* shape), (vol, shape))
ZEL_ENTRY(int, ZLXVOL_xdr_read_FEATURE, (ZLXVOLINFO * vol, _ZE_ShapeRecord* shape), (vol, shape))
ZEL_ENTRY(int, ZLXVOL_xdr_RASTERCOLUMN, (ZLXVOLINFO * vol, ZE_RASCOLINFO* column), (vol, column))
ZEL_ENTRY(int, ZLXVOL_xdr_XMLCOLUMN, (ZLXVOLINFO * vol, _ZE_XmlColumnInfo* column), (vol, column))
ZEL_ENTRY(int, ZLXVOL_xdr_XMLINDEX, (ZLXVOLINFO * vol, _ZE_XmlIndexInfo* index), (vol, index))
ZEL_ENTRY(int, ZLXVOL_xdr_XMLTAGINFO, (ZLXVOLINFO * vol, XMLTAG_INFO* tag), (vol, tag))
// 38 characters in ASCII (40 bytes with padding); the text holds 39 units.
ZEL_ENTRY(int, ZLXVOL_xdr_UUID, (ZLXVOLINFO * vol, WCHAR* uuid), (vol, uuid))

// ---- Texts, blocks and large objects (0 / negative) ----------------------------------
// A plain XDR string; *text holds capacity + 1 bytes.
ZEL_ENTRY(int, ZLXVOL_xdr_string, (ZLXVOLINFO * vol, char** text, int capacity),
          (vol, text, capacity))
// TEXT(max): text holds max + 1 units; a reader keeps at most max.
ZEL_ENTRY(int, ZLXVOL_xdr_STRING, (ZLXVOLINFO * vol, WCHAR* text, int max), (vol, text, max))
ZEL_ENTRY(int, ZLXVOL_xdr_read_STRING, (ZLXVOLINFO * vol, WCHAR* text, int max), (vol, text, max))
ZEL_ENTRY(int, ZLXVOL_xdr_write_STRING, (ZLXVOLINFO * vol, const WCHAR* text, int max),
          (vol, text, max))
// NTEXT(max): always an SCSU block.
ZEL_ENTRY(int, ZLXVOL_xdr_NSTRING, (ZLXVOLINFO * vol, WCHAR* text, int max), (vol, text, max))
ZEL_ENTRY(int, ZLXVOL_xdr_read_NSTRING, (ZLXVOLINFO * vol, WCHAR* text, int max), (vol, text, max))
ZEL_ENTRY(int, ZLXVOL_xdr_write_NSTRING, (ZLXVOLINFO * vol, const WCHAR* text, int max),
          (vol, text, max))
// FIXED(n): text holds n units (terminated when shorter).
ZEL_ENTRY(int, ZLXVOL_xdr_fix_len_STRING, (ZLXVOLINFO * vol, WCHAR* text, int n), (vol, text, n))
// A block: long byte count and the bytes. The reader grows *data (heap,
// *capacity bytes) as the bytes arrive and answers the count in *length.
ZEL_ENTRY(int, ZLXVOL_xdr_read_OPAQUE,
          (ZLXVOLINFO * vol, char** data, LONG* capacity, LONG* length),
          (vol, data, capacity, length))
ZEL_ENTRY(int, ZLXVOL_xdr_write_OPAQUE, (ZLXVOLINFO * vol, const char* data, LONG length),
          (vol, data, length))
ZEL_ENTRY(int, ZLXVOL_xdr_read_BLOB, (ZLXVOLINFO * vol, ZE_BLOB_INFO* blob), (vol, blob))
ZEL_ENTRY(int, ZLXVOL_xdr_write_BLOB, (ZLXVOLINFO * vol, const ZE_BLOB_INFO* blob), (vol, blob))
ZEL_ENTRY(int, ZLXVOL_xdr_read_CLOB, (ZLXVOLINFO * vol, ZE_CLOB_INFO* clob), (vol, clob))
ZEL_ENTRY(int, ZLXVOL_xdr_write_CLOB, (ZLXVOLINFO * vol, const ZE_CLOB_INFO* clob), (vol, clob))
ZEL_ENTRY(int, ZLXVOL_xdr_read_NCLOB, (ZLXVOLINFO * vol, ZE_NCLOB_INFO* nclob), (vol, nclob))
ZEL_ENTRY(int, ZLXVOL_xdr_write_NCLOB, (ZLXVOLINFO * vol, const ZE_NCLOB_INFO* nclob), (vol, nclob))

// ---- Column definitions (0 / negative) -----------------------------------------------
ZEL_ENTRY(int, ZLXVOL_xdr_write_COLUMN_DEF,
          (ZLXVOLINFO * vol, SHORT count, const ZE_COLUMN_DEFW* defs), (vol, count, defs))
ZEL_ENTRY(int, ZLXVOL_xdr_write_COLUMN_DEF_30,
          (ZLXVOLINFO * vol, SHORT count, const ZE_COLUMN_DEFW* defs), (vol, count, defs))
// Allocates *defs (ZES_free); no columns: *count 0 and *defs null.
ZEL_ENTRY(int, ZLXVOL_xdr_read_COLUMN_DEF, (ZLXVOLINFO * vol, SHORT* count, ZE_COLUMN_DEFW** defs),
          (vol, count, defs))

// ---- Header blocks -------------------------------------------------------------------
ZEL_ENTRY(int, ZES_zlxfile_XDR_wr_hdr_block_ID, (ZE_ZLXINFO * options, LONG id), (options, id))
ZEL_ENTRY(int, ZES_zlxfile_XDR_rd_hdr_block_ID, (ZE_ZLXINFO * options, LONG* id), (options, id))
ZEL_ENTRY(int, ZES_zlxfile_XDR_write_columndef,
          (ZE_ZLXINFO * options, SHORT count, const ZE_COLUMN_DEFW* defs), (options, count, defs))
ZEL_ENTRY(int, ZES_zlxfile_XDR_read_columndef,
          (ZE_ZLXINFO * options, SHORT* count, ZE_COLUMN_DEFW** defs), (options, count, defs))
ZEL_ENTRY(int, ZES_zlxfile_XDR_write_layerinfo, (ZE_ZLXINFO * options, _ZE_LayerRecord* layer),
          (options, layer))
ZEL_ENTRY(int, ZES_zlxfile_XDR_read_layerinfo, (ZE_ZLXINFO * options, _ZE_LayerRecord* layer),
          (options, layer))
ZEL_ENTRY(int, ZES_zlxfile_XDR_write_coordref, (ZE_ZLXINFO * options, SgCoordRefRec* coordref),
          (options, coordref))
// Creates the reference when *coordref is null (-141 when that fails).
ZEL_ENTRY(int, ZES_zlxfile_XDR_read_coordref, (ZE_ZLXINFO * options, SgCoordRefRec** coordref),
          (options, coordref))
ZEL_ENTRY(int, ZES_zlxfile_XDR_write_rascolinfo, (ZE_ZLXINFO * options, ZE_RASCOLINFO* column),
          (options, column))
// Creates the record when *column is null.
ZEL_ENTRY(int, ZES_zlxfile_XDR_read_rascolinfo, (ZE_ZLXINFO * options, ZE_RASCOLINFO** column),
          (options, column))
ZEL_ENTRY(int, ZES_zlxfile_XDR_write_xmlcolinfo, (ZE_ZLXINFO * options, _ZE_XmlColumnInfo* column),
          (options, column))
// Creates the record when *column is null.
ZEL_ENTRY(int, ZES_zlxfile_XDR_read_xmlcolinfo, (ZE_ZLXINFO * options, _ZE_XmlColumnInfo** column),
          (options, column))

// The whole header in the form of the file's release, from and into the
// options object (its columns, layer, raster column and XML column); the
// writer flushes the stream at the end. The file handle's header calls sit
// on these.
ZEL_ENTRY(int, ZES_zlxfile_XDR_write_header, (ZE_ZLXINFO * options), (options))
ZEL_ENTRY(int, ZES_zlxfile_XDR_read_header, (ZE_ZLXINFO * options), (options))

// ---- Records -------------------------------------------------------------------------
// values[i] points to column i's value holder (see the options object);
// the shape column uses shape when given. Reading answers -4 at the end of
// the data.
ZEL_ENTRY(int, ZES_zlxfile_XDR_write_record,
          (ZE_ZLXINFO * options, _ZE_ShapeRecord* shape, SHORT count, const ZE_COLUMN_DEFW* defs,
           const SHORT* indicators, void** values),
          (options, shape, count, defs, indicators, values))
ZEL_ENTRY(int, ZES_zlxfile_XDR_read_record,
          (ZE_ZLXINFO * options, _ZE_ShapeRecord* shape, SHORT count, const ZE_COLUMN_DEFW* defs,
           SHORT** indicators, void** values),
          (options, shape, count, defs, indicators, values))

// The raster value of a record (with the raster values of the file).
ZEL_ENTRY(int, ZES_zlxfile_XDR_write_rasterattr, (ZE_ZLXINFO * options, ZE_RASTERATTR* raster),
          (options, raster))
ZEL_ENTRY(int, ZES_zlxfile_XDR_read_rasterattr, (ZE_ZLXINFO * options, ZE_RASTERATTR* raster),
          (options, raster))
