// Raster records as the engine client holds them: the pixel-type word of
// bands and tiles, the band's statistics and colour map records with their
// byte forms, the records' tags and initial states, the internal calls the
// pipelines and the export file use, and every public call (the
// implementation under the name with _API added and the public entry),
// declared from the area's lists. zel_raster.h is the public side.
#pragma once

#include <cstddef>

#include "zel_raster.h"
#include "zelconn.h"
#include "zelentry.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zeltypes.h"

// ---- The pixel-type word ----------------------------------------------------------------
// Bits 8-9 the interleave, 10-15 the compression code, 16-31 the pixel type.

inline ULONG ZES_pixel_word_interleave(ULONG word) {
    return (word >> 8) & 0x3u;
}
inline ULONG ZES_pixel_word_code(ULONG word) {
    return (word >> 10) & 0x3fu;
}
inline LONG ZES_pixel_word_type(ULONG word) {
    return static_cast<LONG>(word >> 16);
}
// Bits a pixel, and whole bytes a pixel (0 for 1-bit and 4-bit data).
inline ULONG ZES_pixel_word_depth(ULONG word) {
    return word >> 19;
}
inline ULONG ZES_pixel_word_bytes(ULONG word) {
    return word >> 22;
}
// Whether a set call accepts the pixel type (the ten ZE_PIXEL_ values).
bool ZES_pixel_type_ok(LONG pixel_type);
// The public compression type of a word's compression code: 0, or -316
// for a code above 7.
int ZES_compression_type_of_code(ULONG code, LONG* type);

// ---- Band objects -----------------------------------------------------------------------

// A band's statistics; bin_table holds num_bins - 1 inner boundaries for
// bin function 5 (null otherwise), histogram num_bins counts.
struct ZE_RASBAND_STATS {
    LFLOAT min;
    LFLOAT max;
    LFLOAT mean;
    LFLOAT stddev;
    unsigned char unused[16];
    LONG bin_function;
    LONG num_bins;
    LFLOAT* bin_table;
    LFLOAT* histogram;
};

// A band's colour map: entries of 3 (RGB) or 4 (RGBA) components of 1
// (BYTE) or 2 (SHORT) bytes, in host order.
struct ZE_RASBAND_COLORMAP {
    LONG type;
    LONG data_type;
    LONG num_entries;
    void* entries;
};

enum { ZES_BIN_FUNCTION_TABLE = 5 };

// The bytes of the entries of a colour map of a type and data type.
size_t ZES_colormap_entry_bytes(LONG type, LONG data_type, LONG num_entries);

// The byte forms (big-endian, led by their total length). Serialisers:
// 0, -65 for a null argument or a record without entries (histogram), or
// -999; the caller ZES_frees the blob. Deserialisers: a new record, or null
// for bytes that are not exactly one blob of the given length.
int ZES_rasterband_colormap_serialize(const ZE_RASBAND_COLORMAP* colormap, unsigned char** blob,
                                      LONG* length);
ZE_RASBAND_COLORMAP* ZES_rasterband_colormap_deserialize(const unsigned char* blob, LONG length);
void ZES_rasterband_colormap_free(ZE_RASBAND_COLORMAP* colormap);
int ZES_rasterband_stats_serialize(const ZE_RASBAND_STATS* stats, unsigned char** blob,
                                   LONG* length);
ZE_RASBAND_STATS* ZES_rasterband_stats_deserialize(const unsigned char* blob, LONG length);
void ZES_rasterband_stats_free(ZE_RASBAND_STATS* stats);
// The leading length of any of the band blobs (0 for null).
LONG ZES_rasterband_get_serialized_length(const unsigned char* blob);

// ---- Tags and initial states ------------------------------------------------------------

int ZES_rastercolumn_info_ok(const ZE_RASCOLINFO* column);
int ZES_raster_info_ok(const ZE_RASTERINFO* raster);
int ZES_rastertile_info_ok(const ZE_RASTILEINFO* tile);
int ZES_rasconstraint_ok(const ZE_RASCONSTRAINT* constraint);
// Over any memory: everything zero but the tag and the initial values.
void ZES_initialize_rascolinfo(ZE_RASCOLINFO* column);
void ZES_initialize_rasterinfo(ZE_RASTERINFO* raster);
void ZES_initialize_rastileinfo(ZE_RASTILEINFO* tile);
void ZES_initialize_rasconstraint(ZE_RASCONSTRAINT* constraint);
// A raster attribute record in input or output mode, with its own raster
// description: 0 or -13.
int ZES_initialize_rasterattr(ZE_RASTERATTR* attr, BOOL input_mode);
// What a fetch clears before it fills the record.
void ZES_rasterattr_clear(ZE_RASTERATTR* attr);
// Frees what a band owns (statistics, colour map, transformation list,
// metadata) and nulls the pointers.
void ZES_rasbandinfo_release(ZE_RASBANDINFO* band);
// Copies the source's bytes and coordinate reference into the target
// (the export file): 0 or a tag's or the library's code.
int ZES_rascolinfo_duplicate(const ZE_RASCOLINFO* source, ZE_RASCOLINFO* target);

// ---- Internal calls ---------------------------------------------------------------------

int ZES_rasterattr_set_import_mode(ZE_RASTERATTR* attr, LONG mode);
int ZES_rasterattr_set_block_origin(ZE_RASTERATTR* attr, LFLOAT x, LFLOAT y);
int ZES_rasterattr_get_block_origin(ZE_RASTERATTR* attr, LFLOAT* x, LFLOAT* y);
int ZES_rasterattr_is_origin_set(const ZE_RASTERATTR* attr);
int ZES_rasbandinfo_get_tile_origin(const ZE_RASBANDINFO* band, LFLOAT* x, LFLOAT* y);
int ZES_rasbandinfo_get_block_origin(const ZE_RASBANDINFO* band, LFLOAT* x, LFLOAT* y);
int ZES_rasbandinfo_set_block_origin(ZE_RASBANDINFO* band, LFLOAT x, LFLOAT y);
int ZES_rasbandinfo_set_colormap(ZE_RASBANDINFO* band, LONG type, LONG data_type, LONG num_entries,
                                 const void* entries);
int ZES_rasbandinfo_set_stats_min(ZE_RASBANDINFO* band, LFLOAT value);
int ZES_rasbandinfo_set_stats_max(ZE_RASBANDINFO* band, LFLOAT value);
int ZES_rasbandinfo_set_stats_mean(ZE_RASBANDINFO* band, LFLOAT value);
int ZES_rasbandinfo_set_stats_stddev(ZE_RASBANDINFO* band, LFLOAT value);
int ZES_rasbandinfo_set_stats_histogram(ZE_RASBANDINFO* band, LONG bin_function, LONG num_bins,
                                        const LFLOAT* bin_table, const LFLOAT* histogram);
// A band list after a zero status (the count, then the list with its own
// count) into one block; every band keeps the connection. 0, -10, -13.
int ZES_read_rasterband_list(ZE_CONNECTION connection, ZES_CHANNEL* channel, ZE_RASBANDINFO*** list,
                             LONG* count);
// The band objects of a band from the server, fetched once (0 when held).
int ZES_rasterband_get_stats(ZE_RASBANDINFO* band);
int ZES_rasterband_get_colormap(ZE_RASBANDINFO* band);
int ZES_rasterband_get_transform_list(ZE_RASBANDINFO* band);
int ZES_rasterband_get_vlb_metadata(ZE_RASBANDINFO* band);

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelrasbandinfo_entries.h"
#include "zelrascolinfo_entries.h"
#include "zelrasconstraint_entries.h"
#include "zelraster_entries.h"
#include "zelrasterattr_entries.h"
#include "zelrasterband_entries.h"
#include "zelrastercolumn_entries.h"
#include "zelrasterinfo_entries.h"
#include "zelrastileinfo_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
