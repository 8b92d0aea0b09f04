#pragma once

// The stream's feature writer (dbfeat, dbfeat_array, dbspix_edit): what it
// copied of the layer, its statements and the buffers they are bound to.

#include <cstdint>
#include <string>

#include "dbfeat.h"
#include "dboci.h"
#include "zeltypes.h"

struct _ZE_ShapeRecord;
typedef struct SgCoordRefRec* SG_COORDREF;
namespace oradrv {
struct OraLob;
}

enum {
    DB_FEAT_TABLE_UNITS = 200,
    DB_FEAT_DOUBLES = 10, // eminx, eminy, emaxx, emaxy, eminz, emaxz, min_m, max_m, area, len
    DB_FEAT_MAX_ARRAY_LENGTH = 65535, // bytes one element of an array bind can hold
    DB_FEAT_ANNO_UNITS = 255          // the annotation text of a row (510 bytes)
};

// One row of F<n> as its statements are bound: the feature id, point count
// and entity type, the ten doubles and the measure indicator, and on
// annotation layers the annotation text (zero-filled behind the text; its
// indicator -1 when the feature has none).
struct DB_FeatureRow {
    int32_t fid;
    int32_t numofpts;
    int16_t entity;
    int16_t measure_ind;
    double d[DB_FEAT_DOUBLES];
    int16_t anno_ind;
    WCHAR anno_text[DB_FEAT_ANNO_UNITS];
};

struct DB_FeatureEdit {
    // the layer
    LONG layer_id;
    ULONG eflags;
    int32_t kind;      // DB_LAYER_STORAGE_BINARY, _BLOB or _WKB
    int32_t grid_rows; // grid rows are kept (not load mode, a spatial index)
    int32_t sparse;    // the grid index is sparse: a shape's rows are the cells it meets
    int32_t anno;      // F<n> has anno_text
    SG_COORDREF coordref;
    // A layer raised to high precision: the former (basic) reference its
    // features stored before the raise are kept in; null otherwise.
    SG_COORDREF basic_coordref;
    double fx, fy, xyunits, fz, zunits, fm, munits;
    int64_t grid[3];
    WCHAR ftable[DB_FEAT_TABLE_UNITS]; // owner.F<n>
    WCHAR stable[DB_FEAT_TABLE_UNITS]; // owner.S<n>
    int16_t shape_column;

    // one feature at a time: the row, the points bound with it
    _ZE_ShapeRecord* current;
    DB_FeatureRow row;
    const unsigned char* points;
    int32_t points_length;
    unsigned char* wkb; // the well-known binary of the current feature
    int32_t wkb_capacity;
    DB_SDA_DEF ins; // INSERT of one F<n> row
    int32_t ins_ready;
    DB_SDA_DEF upd; // UPDATE of one F<n> row by its id
    int32_t upd_ready;
    DB_SDA_DEF row_ins; // INSERT of the feature of an updated row that had none
    int32_t row_ins_ready;
    int32_t upd_fid; // the id the update's ":fid" reads

    // the feature buffer of a buffered insert (rows_per_batch rows)
    int32_t rows_per_batch;
    int32_t rows;
    int32_t skip_auto_lock;
    int64_t batch_area[4]; // the batch's envelope, system units
    DB_FeatureRow* batch;
    uint8_t* batch_points; // packed points of the batch
    int64_t batch_points_used, batch_points_capacity;
    int32_t* batch_lengths;
    int64_t* batch_envelopes; // four per row, system units
    uint8_t* stride;          // the points laid out one element per row
    int64_t stride_capacity;
    uint16_t* stride_lengths;
    int16_t* stride_inds;
    DB_SDA_DEF arr; // INSERT of the batch's rows
    int32_t arr_ready;

    // the rows an update selects: the ids of their features, the row ids of
    // the rows without one
    int32_t* sel_fids;
    int32_t sel_count, sel_capacity;
    int32_t* new_rows;
    int32_t new_count, new_capacity;

    // row ids and LOB locators of well-known-binary rows (dbfeat_lob)
    int32_t lob_capacity; // rows the areas hold
    WCHAR (*ret_ids)[19]; // row ids the last execute returned
    uint32_t* ret_len;
    int16_t* ret_ind;    // -1: no row id returned
    WCHAR (*ph_ids)[19]; // the locator select's row ids
    uint16_t* ph_len;
    int16_t* ph_ind;
    int32_t* loc_fids; // the select's feature ids and locators
    int16_t* loc_fid_ind;
    int16_t* loc_ind;
    oradrv::OraLob** locators;
    DB_SDA_DEF loc_sda;
    int32_t loc_ready, loc_count;

    // grid rows
    int32_t spix_capacity, spix_rows;
    int32_t* sp_fid;
    int64_t* sp_cols; // gx, gy, eminx, eminy, emaxx, emaxy: spix_capacity each
    DB_SDA_DEF spix;
    int32_t spix_ready;
    // Edit-cache mode: 0 the grid-index insert above, 1 (inserts into a
    // versioned table) that of the registration's edit-cache entry, which
    // stays prepared beyond the stream; bound to this stream's arrays.
    int32_t edit_cache_mode;
    struct DB_EditCacheNode* edit_cache;
    int32_t spix_cache_bound;
    DB_SDA_DEF del;
    int32_t del_ready;
};

// The server's area-lock callback, or null.
DB_FeatureAutoLock db_feature_auto_lock();
// The stream's writer, or null.
DB_FeatureEdit* db_feature_edit_of(_DB_StreamRecord* stream);
// The row of a feature in plane units (envelope, Z, measures, area, length
// by the layer's reference), its system-unit envelope in env.
int db_feature_row_of(DB_FeatureEdit* f, const _ZE_ShapeRecord* feature, DB_FeatureRow* row);
// The points the feature's row stores: its compressed buffer, or its WKB
// in f->wkb for the well-known-binary kind. 0, -400, -12, a mapped code.
int db_feature_points_of(DB_FeatureEdit* f, _ZE_ShapeRecord* feature, const unsigned char** at,
                         int32_t* length);
// Prepares sql on sda for binds placeholders and defines columns; a failed
// prepare leaves sda freed. 0 or the prepare's code.
int db_feature_prepare(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int binds, int defines,
                       const std::u16string& sql);
// The INSERT of an F<n> row.
std::u16string db_feature_insert_text(const DB_FeatureEdit* f);
// Binds an F<n> statement's values but the points to row (the id when
// bind_fid is set, the annotation text when anno is), rows `skip` bytes
// apart in an array (0: one row).
int db_feature_bind_row(DB_SDA_DEF* sda, DB_FeatureRow* row, int bind_fid, int32_t skip, int anno);
// Binds an F<n> statement's values to rows and, for well-known binary, its
// row-id return (lob_rows rows at most): 0, -12, -51 (logged with who).
int db_feature_bind_statement(_DB_StreamRecord* stream, DB_SDA_DEF* sda, DB_FeatureRow* rows,
                              int bind_fid, int32_t skip, int32_t lob_rows, const char* who);
// Widens the stream's extent by a written row.
void db_feature_widen_extent(_DB_StreamRecord* stream, const DB_FeatureRow& row);
// Files the feature id under the cells of its system-unit envelope.
int db_gen_spix_records_of(_DB_StreamRecord* stream, int32_t fid, const int64_t envelope[4]);
// ---- Row ids and LOB locators of well-known-binary rows (dbfeat_lob) ----
// Areas for rows row ids (grow only): 0, -12.
int db_feature_lob_reserve(_DB_StreamRecord* stream, int32_t rows);
void db_feature_lob_free(DB_FeatureEdit* f);
// Binds the statement's ":row_id" as a dynamic out-bind into the areas.
int S_LOB_bind_returning_rowids(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
// Marks the first rows as having returned no row id (before an execute).
void db_feature_lob_expect(_DB_StreamRecord* stream, int32_t rows);
// Selects the locators of the n rows whose row ids the last execute
// returned (FOR UPDATE, in feature-id order): 0 with *fetched, 1403 when
// none came back, -51.
int db_LOB_get_feat_descriptors(_DB_StreamRecord* stream, int32_t n, int32_t* fetched);
// Writes the WKB of the n rows just written (packed in points, lengths per
// row) into their locators. who: the message of a failed write.
int db_feature_lob_write(_DB_StreamRecord* stream, int32_t n, const DB_FeatureRow* rows,
                         const uint8_t* points, const int32_t* lengths, const char* who);

// Records a failure of sda on the stream and logs it: -51.
int db_feature_failed(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const char* format);
