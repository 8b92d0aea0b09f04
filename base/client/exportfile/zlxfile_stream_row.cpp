// Export records to and from the current row of an engine stream: an
// insert into a file writes each executed row as a record, a query of a
// file reads each record into the row it fetches. The columns are matched
// by name without regard to case and must have the same type.
#include <cstring>

#include "zelalloc.h"
#include "zelrasterapi.h"
#include "zelrow.h"
#include "zelstream_int.h"
#include "zelwstr.h"
#include "zescolumns.h"
#include "zlxcodec.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"

namespace {

enum {
    kZsNull = 1,
    kZsPresent = 2,
    kZsSameFeature = 3,
    kZsTypeMismatch = -206,
};

// The first column of defs named like name (without regard to case), or -1.
int zsFind(SHORT count, const ZE_COLUMN_DEFW* defs, const WCHAR* name) {
    WCHAR wanted[ZE_MAX_COLUMN_LEN + 1] = {0};
    std::memcpy(wanted, name, ZE_MAX_COLUMN_LEN * sizeof(WCHAR));
    return defs != nullptr && count > 0 ? ZES_get_coldefs_idW(wanted, count, defs) : -1;
}

// A new mapping of count entries, all unmapped.
int zsMapping(ZE_ZLXINFO* o, int count) {
    ZES_free(o->colmap);
    o->colmap = nullptr;
    o->num_colmap = 0;
    if (count <= 0)
        return 0;
    o->colmap =
        static_cast<ZLX_COLMAP*>(ZES_calloc(static_cast<size_t>(count), sizeof(ZLX_COLMAP)));
    if (o->colmap == nullptr)
        return ZLX_E_NOMEM;
    o->num_colmap = count;
    for (int i = 0; i < count; ++i)
        o->colmap[i].file_index = o->colmap[i].target_index = -1;
    return 0;
}

} // namespace

int ZES_zlxfile_init_stream_row_for_write(ZE_ZLXINFO* o, STREAM_ROW* row) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (row == nullptr || o->values == nullptr || o->indicators == nullptr)
        return ZLX_E_POINTER;
    // The values of a written row are the stream's: the object's own
    // holders go.
    S_attr_data_space_alter(o, 1);
    rc = zsMapping(o, o->num_columns);
    if (rc != 0)
        return rc;
    for (SHORT i = 0; i < o->num_columns; ++i) {
        const int j = zsFind(row->num_columns, row->column_defs, o->column_defs[i].column_name);
        o->colmap[i].file_index = i;
        if (j < 0)
            continue;
        if (row->column_defs[j].zel_type != o->column_defs[i].zel_type)
            return kZsTypeMismatch;
        o->colmap[i].target_index = j;
        std::memcpy(o->colmap[i].name, o->column_defs[i].column_name, sizeof o->colmap[i].name);
    }
    return 0;
}

int ZES_zlxfile_write_stream_row(ZE_ZLXINFO* o, STREAM_ROW* row) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (row == nullptr || o->colmap == nullptr || o->num_colmap != o->num_columns)
        return ZLX_E_POINTER;
    ZE_SHAPE shape = nullptr;
    for (SHORT i = 0; i < o->num_columns; ++i) {
        const int j = o->colmap[i].target_index;
        const bool present = j >= 0 && j < row->num_columns && row->indicators[j] != kZsNull &&
                             row->values[j] != nullptr;
        o->values[i] = present ? row->values[j] : nullptr;
        // A shape the row shares with the row before (indicator 3) is the
        // one the row keeps: present in the export.
        o->indicators[i] = !present                               ? static_cast<SHORT>(kZsNull)
                           : row->indicators[j] == kZsSameFeature ? static_cast<SHORT>(kZsPresent)
                                                                  : row->indicators[j];
        if (present && o->column_defs[i].zel_type == ZE_SHAPE_TYPE)
            shape = static_cast<ZE_SHAPE>(row->values[j]);
        // A query's row holds the raster's bands: its raster value is read
        // from the stream into the object's own.
        if (present && o->column_defs[i].zel_type == ZE_RASTER_TYPE &&
            o->source_stream != nullptr && row == &o->source_stream->row) {
            if (o->rasterattr == nullptr)
                return ZLX_E_RASTERATTR;
            rc = ZE_stream_get_raster_API(o->source_stream, static_cast<SHORT>(j + 1),
                                          o->rasterattr);
            if (rc != 0)
                return rc;
            o->values[i] = o->rasterattr;
        }
    }
    rc = S_check_dates_value_for_write(o);
    if (rc == 0)
        rc = ZES_zlxfile_XDR_write_record(o, shape, o->num_columns, o->column_defs, o->indicators,
                                          o->values);
    // The row's values stay the stream's.
    for (SHORT i = 0; i < o->num_columns; ++i)
        o->values[i] = nullptr;
    return rc;
}

int ZES_zlxfile_init_stream_row_for_read(ZE_ZLXINFO* o, STREAM_ROW* row) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (row == nullptr || o->values == nullptr)
        return ZLX_E_POINTER;
    // Each column the stream asks for comes from the file column of its
    // name; the file's other columns are read and left.
    rc = zsMapping(o, row->num_columns);
    if (rc != 0)
        return rc;
    for (SHORT j = 0; j < row->num_columns; ++j) {
        const int i = zsFind(o->num_columns, o->column_defs, row->column_defs[j].column_name);
        if (i < 0)
            return ZLX_E_FAILURE;
        if (row->column_defs[j].zel_type != o->column_defs[i].zel_type)
            return kZsTypeMismatch;
        o->colmap[j].file_index = i;
        o->colmap[j].target_index = j;
        std::memcpy(o->colmap[j].name, o->column_defs[i].column_name, sizeof o->colmap[j].name);
    }
    return 0;
}

int ZES_zlxfile_read_stream_row(ZE_ZLXINFO* o, STREAM_ROW* row) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (row == nullptr || o->colmap == nullptr || o->num_colmap != row->num_columns)
        return ZLX_E_POINTER;
    ZE_zlxfile_free_blob_buffers(o);
    rc = o->version.release >= 810
             ? ZES_zlxfile_XDR_read_record(o, o->shape, o->num_columns, o->column_defs,
                                           &o->indicators, o->values)
             : ZES_zlxfile30_read_record(o);
    if (rc != 0)
        return rc;
    for (SHORT j = 0; j < row->num_columns; ++j) {
        const int i = o->colmap[j].file_index;
        const LONG type = o->column_defs[i].zel_type;
        if (type < ZE_INT16_TYPE || type > ZE_NCLOB_TYPE) {
            std::fprintf(ZES_zlxfile_message_stream(),
                         "ZES_zlxfile_read_stream_row():: Invalid data column type %d\n",
                         static_cast<int>(type));
            return ZLX_E_FAILURE;
        }
        row->indicators[j] = o->indicators[i];
        if (o->indicators[i] != kZsNull)
            row->values[j] = type == ZE_SHAPE_TYPE ? static_cast<void*>(o->shape) : o->values[i];
    }
    return 0;
}
