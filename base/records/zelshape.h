// The engine's shape record as it travels: the feature's points in the
// integer system units of its coordinate reference, its annotation and CAD
// data, and its compressed feature buffer.
//
// A shape of several parts keeps them in one point array, separated by the
// separator point (both coordinates ZES_PART_SEPARATOR); every ring of an
// area is its own part (the shape-geometry library nests holes in shells when
// a shape is built from the record). Geometry is computed by the
// shape-geometry library: ZES_shape_from_sg and ZES_shape_to_sg convert.
//
// Compressed feature buffer: offset 0 the buffer's length less 8 as a
// varLONG (1 to 4 bytes), 4 the precision byte, 5 the part flags (1 Z, 2
// measures, 4 annotation, 8 CAD, 16 high flag byte valid), 6 the annotation
// flags, 7 the high byte of the shape's flag word, then from 8 the points as
// varINT64 differences (the first against 0), the Z and measure blocks, the
// annotation block and the CAD block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shapegeom.h"
#include "zel_shape.h"
#include "zeltypes.h"

// Both coordinates of the point that separates two parts.
const ZE_INT64 ZES_PART_SEPARATOR = INT64_MIN;

// The annotation's alignment record: 104 bytes on the wire.
struct ZE_ANNO_ALIGNMENT {
    int32_t value;
    int32_t alignment;
    int16_t first[20];
    int16_t second[20];
    double doubles[2];
};

struct _ZE_ShapeRecord;

enum { ZE_ANNO_TEXT_LEN = 255 };
struct _ZE_AnnoRecord {
    char tag[4]; // "AnO" while valid, "aNo" once freed
    LONG level;
    LONG symbol;
    LONG justification;
    LFLOAT height;
    LFLOAT gap_ratio;
    LFLOAT x_offset;
    LFLOAT y_offset;
    WCHAR text[ZE_ANNO_TEXT_LEN];
    ZE_SHAPE leader_line; // owned, or null
    ZE_SHAPE placement;   // owned, or null
    ZE_ANNO_ALIGNMENT* alignment;
};

struct _ZE_CadRecord {
    char tag[4]; // "CaD" while valid, "dAc" once freed
    LONG length;
    LONG capacity;
    unsigned char* data;
};

struct _ZE_ShapeRecord {
    // The geometry part.
    ULONG fid;
    LONG numofpts;
    SHORT entity;
    uint16_t flag_word;
    ZE_INT64 envelope[4]; // minx, miny, maxx, maxy in system units
    ZE_INT64 zrange[2];   // minimum and maximum Z
    ZE_INT64 mrange[2];   // minimum and maximum measure
    LFLOAT area;          // read through ZES_settle_length_and_area or
    LFLOAT length;        // ZES_length_and_area_of: a pass may leave both for later
    ZE_INT64* pts;        // x, y per point
    ZE_INT64* z;
    ZE_INT64* m;
    LONG pts_capacity; // points the arrays hold
    SG_COORDREF coordref;
    int active;
    int read_only; // set on the copies a shape search table holds
    // The engine's extension.
    LONG comp_size;      // bytes allocated for comp
    unsigned char* comp; // the compressed feature buffer
    ZE_ANNO anno;
    ZE_CAD cad;
};

// ---- Records ------------------------------------------------------------------

// A new active, empty shape; coordref (null: none) is copied. 0, -999.
int ZES_shape_create(SG_COORDREF coordref, ZE_SHAPE* shape);
// Frees everything the shape owns and the record.
void ZES_shape_free(ZE_SHAPE shape);
// Point arrays for count points (Z and measures on request); 0 or -999.
int ZES_shape_allocate(ZE_SHAPE shape, LONG count, int with_z, int with_m);
// The same arrays not cleared, for a caller that writes every value.
int ZES_shape_allocate_uncleared(ZE_SHAPE shape, LONG count, int with_z, int with_m);
// target becomes a copy of source (points, annotation, CAD; not the buffer).
int ZES_shape_copy(const _ZE_ShapeRecord* source, ZE_SHAPE target);

int ZES_anno_create(ZE_ANNO* anno);
void ZES_anno_free(ZE_ANNO anno);
int ZES_initialize_anno(ZE_ANNO anno);
int ZES_anno_info_ok(const _ZE_AnnoRecord* anno);
int ZES_anno_copy(const _ZE_AnnoRecord* source, ZE_ANNO target);
int ZES_cad_create(ZE_CAD* cad);
void ZES_cad_free(ZE_CAD cad);
int ZES_cad_info_ok(const _ZE_CadRecord* cad);
int ZES_cad_allocate_buffer(ZE_CAD cad, LONG size);

// The shape-geometry library's shape as an engine record (system units) and
// back. 0, or the library's code mapped to an engine code.
int ZES_shape_from_sg(SG_SHAPE source, ZE_SHAPE target);
int ZES_shape_to_sg(const _ZE_ShapeRecord* source, SG_SHAPE target);
// The same for a record read back from a layer: a polygon in the form the
// library gave it when it was stored is taken as it stands, without nesting
// and checking its rings again; any other record is built as above.
int ZES_stored_shape_to_sg(const _ZE_ShapeRecord* source, SG_SHAPE target);

// A filter's library shape as the per-connection server built and checked it
// (ZES_shape_to_sg of the record, before its check), kept for the database
// layer's search set up next in the same thread, so that the layer need not
// build it again. Keep takes the shape over (it frees one kept before for
// the record); take hands it over, or null when none is kept for the
// record (the layer then builds and checks the filter itself); drop frees
// what is left, and the server drops once the layer has the filters.
void ZES_checked_filter_keep(const _ZE_ShapeRecord* record, SG_SHAPE built);
SG_SHAPE ZES_checked_filter_take(const _ZE_ShapeRecord* record);
void ZES_checked_filters_drop();

// The filters this thread built last (the eight latest of 64 to 200,000
// points), by their contents: type, points and coordinate reference. Copy
// gives a copy of the shape built for such a record before, or null; with
// checked_envelope it gives one only if the shape also passed the
// library's check, and copies the checked shape's envelope there. Keep
// keeps a copy of a record's built shape (before any check rewrites it),
// with the checked shape's envelope when the check passed; a record the
// build or the check refuses is never kept. Drop empties the thread's
// filters.
SG_SHAPE ZES_built_filter_copy(const _ZE_ShapeRecord* record, ZE_INT64* checked_envelope);
void ZES_built_filter_keep(const _ZE_ShapeRecord* record, SG_SHAPE built,
                           const ZE_INT64* checked_envelope);
void ZES_built_filters_drop();
// A record a search proved valid (a candidate stored with exactly its
// points, which the engine checked when it stored them), kept among the
// thread's built filters without a shape: its envelope and its points as
// a compressed buffer holds them (packed null: not packed). Find gives a
// copy of the bytes (the caller frees it with ZES_free; null when none were
// kept) and the envelope of such a record kept before, or false.
void ZES_proven_filter_keep(const _ZE_ShapeRecord* record, const ZE_INT64 envelope[4],
                            const unsigned char* packed, size_t length);
bool ZES_proven_filter_find(const _ZE_ShapeRecord* record, ZE_INT64 envelope[4],
                            unsigned char** packed, size_t* length);
// The stored points of a filter's built shape (built: the shape built for
// the record) as a compressed buffer holds them (ZES_pack_points of the
// shape's points on its grid, its rings parted by separators), for tests
// of candidates that may hold the filter's own points: kept with the
// thread's built filter of the record when there is one (packed at the
// first ask), else packed now. A copy of the bytes in *bytes (the caller
// frees it with ZES_free), their length, and the points' count. 0, or an
// engine code.
int ZES_built_filter_packed(const _ZE_ShapeRecord* record, SG_SHAPE built, unsigned char** bytes,
                            size_t* length, LONG* count);

// The filters a database layer's search set up in this thread left
// waiting for their build (its search builds them, with their refusal,
// unless a candidate proves them), by record. The per-connection server
// offers a filter it did not build, its points found in the stored form
// (ZES_area_in_stored_form) and its envelope theirs; the layer takes an
// offered one without looking at its points again, or notes one it found
// in that form itself; the server asks whether the layer took a filter it
// offered (a layer that builds its filters itself takes none), and drops
// the notes once the layer has the filters (with taken_only, the layer
// drops the notes of its earlier set-ups, leaving the offers).
// Whether a filter's build may wait at all: an equal filter whose relation
// must hold, with a coordinate reference and enough points (smaller ones
// are built in about the time a comparison takes).
bool ZES_filter_may_wait(LONG method, BOOL truth, const _ZE_ShapeRecord* record);
void ZES_waiting_filter_offer(const _ZE_ShapeRecord* record);
bool ZES_waiting_filter_offered(const _ZE_ShapeRecord* record);
void ZES_waiting_filter_note(const _ZE_ShapeRecord* record);
bool ZES_waiting_filter_taken(const _ZE_ShapeRecord* record);
void ZES_waiting_filters_drop(bool taken_only = false);

// Whether an area record's points are in the form the shape library
// stores its polygons (no Z values or measures; rings parted by one pair
// of separators, each closed, of four points or more, no point repeated
// next to itself, of an area other than zero; clockwise shells, each
// followed by its counter-clockwise holes, the first ring a shell), with
// the envelope of its points in *envelope. A build of such a record drops
// no ring, so the envelope is the built shape's whenever the build
// succeeds. False (the envelope unset) for any other record.
bool ZES_area_in_stored_form(const _ZE_ShapeRecord* record, ZE_INT64 envelope[4]);

// ---- Variable-length integers ------------------------------------------------

unsigned char* ZES_encode_varLONG(LONG value, unsigned char* out);
// Reads at most 5 bytes.
const unsigned char* ZES_decode_varLONG(const unsigned char* in, LONG* value);
unsigned char* ZES_encode_varINT64(ZE_INT64 value, unsigned char* out);
// Reads at most 10 bytes.
const unsigned char* ZES_decode_varINT64(const unsigned char* in, ZE_INT64* value);
// The same decoders bounded by end: null when the value runs past end or its
// magnitude does not fit.
const unsigned char* ZES_decode_varLONG_bounded(const unsigned char* in, const unsigned char* end,
                                                LONG* value);
const unsigned char* ZES_decode_varINT64_bounded(const unsigned char* in, const unsigned char* end,
                                                 ZE_INT64* value);
LONG ZES_size_varLONG_array(const LONG* values, LONG count);
LONG ZES_size_varINT64_array(const ZE_INT64* values, LONG count);
// A state's lineage block of bytes bytes (as it came from a peer) is whole:
// its leading varLONG count and exactly the bytes that count says.
bool ZES_lineage_block_ok(const unsigned char* block, size_t bytes);

// ---- Compressed features -------------------------------------------------------

int ZES_comp_feature_alloc(ZE_SHAPE shape, LONG points, LONG eflags, int allocate_arrays);
// Room in the shape's buffer for a feature of `size` bytes, with room to
// spare for its flags; a buffer that holds it already is kept as it is (in
// line: a reader does this at every row), any other goes to
// ZES_comp_feature_grow_by_size.
int ZES_comp_feature_grow_by_size(ZE_SHAPE shape, LONG eflags, LONG size);
inline int ZES_comp_feature_alloc_by_size(ZE_SHAPE shape, LONG eflags, LONG size) {
    if (shape != nullptr && shape->comp != nullptr && size >= 0 && shape->comp_size >= size)
        return 0;
    return ZES_comp_feature_grow_by_size(shape, eflags, size);
}
void ZES_comp_feature_free(ZE_SHAPE shape);
// Turns the shape's own arrays into differences and writes the buffer.
int ZES_feature_compress(ZE_SHAPE shape, LONG eflags);
// Rebuilds points, Z, measures (and unless geometry_only annotation and CAD)
// from the buffer; a buffer that does not hold what it announces is refused
// (-278) without reading past it. layer: the layer description the feature
// belongs to (a _ZE_LayerRecord) or null; a basic-precision feature of a
// layer raised to high precision (layer flag 0x8) is moved from the layer's
// secondary reference onto its own.
int ZES_feature_uncompress(int geometry_only, ZE_SHAPE shape, const void* layer);
// The shape's points (and its annotation's leader line and placement) from
// the basic grid of `basic` onto the high-precision grid of `high`: -278
// without both references or when `basic` is marked absent.
int ZES_shape_basic_to_high(ZE_SHAPE shape, SG_COORDREF basic, SG_COORDREF high);
// The points alone (no annotation or CAD part), leaving the fields worked
// out from them (envelope, ranges, area, length) as they were: for a test
// that reads only the points, ZES_calc_notransmit_fields completes the
// record when it is kept.
int ZES_feature_uncompress_points(ZE_SHAPE shape);
// The points alone as ZES_feature_uncompress_points, a basic-precision
// feature of a layer raised to high precision (layer: a _ZE_LayerRecord or
// null) moved onto the layer's own grid as ZES_feature_uncompress does.
int ZES_feature_uncompress_points_of_layer(ZE_SHAPE shape, const void* layer);
// ZES_feature_uncompress with the two references of a raised layer as a
// reader gets them: a basic-precision feature is moved from `basic` onto
// `high`; with either reference null the feature is read as it is stored.
int ZES_feature_uncompress_mixed(int geometry_only, ZE_SHAPE shape, SG_COORDREF basic,
                                 SG_COORDREF high);
// ZES_feature_uncompress_mixed of a buffer whose length the caller has read
// from these bytes' header (ZES_get_compressed_buffer_size): the header is
// not read again, the length is checked against the buffer (0: the header
// read as ZES_feature_uncompress_mixed reads it).
int ZES_feature_uncompress_mixed_sized(int geometry_only, ZE_SHAPE shape, LONG total,
                                       SG_COORDREF basic, SG_COORDREF high);
// The bytes a compressed buffer holds for `count` x, y points that follow
// the point `before` ({0, 0} for the first): the differences of the points
// as variable-length integers, as ZES_feature_compress writes them, written
// at out, which has room for 20 bytes a point; the end of what was written.
unsigned char* ZES_pack_points(const ZE_INT64* xy, LONG count, const ZE_INT64 before[2],
                               unsigned char* out);
// Whether the shape's compressed buffer holds, as its points, exactly the
// `length` bytes at packed of ZES_pack_points for `count` points, without Z
// values or measures (the buffer's points read back would be those
// points): a test that needs no uncompressing. False for anything else.
bool ZES_comp_points_are(const _ZE_ShapeRecord* shape, const unsigned char* packed, size_t length,
                         LONG count);
// Envelope, Z and measure ranges, area and length from the points.
int ZES_calc_notransmit_fields(ZE_SHAPE shape);
// The same pass for a record whose points were just read back (decoded,
// fetched, moved onto a grid), where most readers want only the envelope:
// the envelope and the ranges now, the length and area marked as not
// worked out yet. The mark is held in the two fields themselves, so a copy
// of the fields carries it and a write of the two values ends it.
int ZES_calc_notransmit_fields_deferred(ZE_SHAPE shape);
// Whether the record's length and area are marked as not worked out yet.
bool ZES_length_and_area_due(const _ZE_ShapeRecord* shape);
// Works out the length and area of a record that has them due, from the
// points and reference it holds now (bit for bit what the whole pass gives
// them); leaves any other record as it is. Every reader of the two fields
// calls it first, or asks ZES_length_and_area_of. Not for two threads
// reading one record at once.
void ZES_settle_length_and_area(const _ZE_ShapeRecord* shape);
// The record's length and area, worked out from its points when they are
// due without writing them into the record (so that threads sending one
// shape at once only read it).
void ZES_length_and_area_of(const _ZE_ShapeRecord* shape, LFLOAT* length, LFLOAT* area);
LONG ZES_get_compressed_buffer_size(const _ZE_ShapeRecord* shape);
int ZES_get_compressed_anno_cad(const _ZE_ShapeRecord* shape, const unsigned char** at,
                                LONG* length);
int ZES_get_cad_buffer(const _ZE_ShapeRecord* shape, const unsigned char** at, LONG* length);
int ZES_comp_feature_has_anno(const _ZE_ShapeRecord* shape);
int ZES_comp_feature_has_cad(const _ZE_ShapeRecord* shape);
int ZES_comp_feature_entity_has_cad(const _ZE_ShapeRecord* shape);
int ZES_comp_feature_has_3D(const _ZE_ShapeRecord* shape);
int ZES_comp_feature_has_measure(const _ZE_ShapeRecord* shape);
