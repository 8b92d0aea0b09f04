// The shape column of a query stream over an SDO_GEOMETRY layer
// (dbsdo_query.h): its object define in the attribute arrays and the shape
// of each fetched row.

#include "dbsdo_query.h"

#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbsdo_feat.h"
#include "dbsdo_search.h"
#include "dbsrch_io.h"
#include "dbstream.h"
#include "dbutil.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

using namespace oradrv;

constexpr int kSdoQueryNotAnObjectColumn = -55;
constexpr int kSdoQueryInvalidStorage = -196;
constexpr int32_t kSdoQueryObjectBytes = 2000;

// Null for a null stream or one without a section, so the functions below test one pointer instead
// of two.
DB_SDO_BUFFERS* sectionOf(const _DB_StreamRecord* s) {
    return s != nullptr ? s->sdo : nullptr;
}

// The position of the registration's row-id column among the described
// columns (a 32-bit integer), -1 when the query does not read it.
int32_t rowIdPosition(_DB_StreamRecord* s, int32_t count) {
    if (s->column_defs == nullptr || s->conn == nullptr)
        return -1;
    // The two extra units hold the dot and the terminator between and after the longest owner and
    // table names.
    WCHAR name[ZE_LAYER_NAME_LEN + ZE_LAYER_TABLE_LEN + 2];
    ZES_wsprintf(name, "%U.%U", s->layer->owner, s->layer->table);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if (db_registration_get_by_name(s->conn, name, &reg) != 0 || reg.rowid_column[0] == 0) {
        // A table that is not registered, or has no row-id column, is no failure of the query, so
        // the error is wiped and the rows simply carry id 0.
        db_clear_zel_error(s->conn);
        return -1;
    }
    for (int32_t i = 0; i < count; ++i)
        if (s->column_defs[i].zel_type == ZE_INT32_TYPE &&
            ZES_wstrcasecmp(s->column_defs[i].column_name, reg.rowid_column) == 0)
            return i;
    return -1;
}

} // namespace

// Replaces the type and size arrays by copies one entry longer. The new last entry is zero until
// the caller fills it, and when an allocation fails the stream keeps its old arrays untouched.
int db_query_add_hidden_column(_DB_StreamRecord* s, int32_t count) {
    auto* types = static_cast<uint16_t*>(ZES_calloc(size_t(count) + 1, sizeof(uint16_t)));
    auto* sizes = static_cast<int32_t*>(ZES_calloc(size_t(count) + 1, sizeof(int32_t)));
    if (types == nullptr || sizes == nullptr) {
        ZES_free(types);
        ZES_free(sizes);
        return ZE_OUT_OF_SVMEM;
    }
    if (count > 0 && s->column_types != nullptr && s->column_sizes != nullptr) {
        std::memcpy(types, s->column_types, sizeof(uint16_t) * size_t(count));
        std::memcpy(sizes, s->column_sizes, sizeof(int32_t) * size_t(count));
    }
    // With a cached cursor the old arrays are left alone rather than freed; the stream only stops
    // pointing at them.
    if (!s->cached_cursor) {
        ZES_free(s->column_types);
        ZES_free(s->column_sizes);
    }
    s->column_types = types;
    s->column_sizes = sizes;
    if (s->array_columns < count + 1)
        s->array_columns = count + 1;
    return 0;
}

int32_t db_query_blob_hidden(const _DB_StreamRecord* s) {
    return s != nullptr && s->longs_by_rowid && s->blob_hidden > 0 ? s->blob_hidden : 0;
}

int db_sdo_query_serves(const _DB_StreamRecord* stream) {
    return stream != nullptr && stream->layer != nullptr &&
                   (stream->layer->eflags & DB_LAYER_STORAGE_SDO) != 0
               ? 1
               : 0;
}

void db_sdo_query_reset(_DB_StreamRecord* stream) {
    if (DB_SDO_BUFFERS* x = sectionOf(stream)) {
        x->query_position = -1;
        x->query_hidden = 0;
        x->query_id_position = -1;
    }
}

// Settles where the shape sits before the fetch arrays are laid out. A plain query must name its
// shape column; a search may pass -1 and gets a position appended. query_position is set last, so
// a failure on the way leaves the row functions refusing the stream.
int db_sdo_query_init(_DB_StreamRecord* stream, int32_t column) {
    if (stream == nullptr || stream->layer == nullptr)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    db_sdo_query_reset(s);
    const bool search = db_sdo_query_is_search(s) != 0;
    if (column < 0 && !search) {
        s->shape_position = -1;
        return 1;
    }
    // The column the layer names must hold the geometry type.
    if (column >= 0 && (s->column_types == nullptr || s->column_types[column] != ext::NTY))
        return kSdoQueryInvalidStorage;
    DB_SDO_BUFFERS* x = db_sqltype_section(s);
    if (x == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = db_sqltype_allocate_define_buffers(s);
    if (rc != 0)
        return rc;
    const int32_t count = s->described_columns > 0 ? s->described_columns : 0;
    if (column < 0) {
        // The search's statement selects the shape behind the query's
        // columns (and an automatic log's column it carries): one more
        // fetch position, not handed out.
        const int32_t behind = count + (s->autolog ? 1 : 0) + db_query_blob_hidden(s);
        // With 3 described columns, an automatic log's column and 2 row-id items, behind is 6:
        // positions 0 to 5 are taken and the shape becomes position 6 of 7. The order must match
        // the select list that db_query_search_text writes.
        if ((rc = db_query_add_hidden_column(s, behind)) != 0)
            return rc;
        column = behind;
        x->query_hidden = 1;
    }
    s->column_types[column] = ext::NTY;
    s->column_sizes[column] = kSdoQueryObjectBytes;
    s->shape_position = column;
    if (search)
        x->query_id_position = rowIdPosition(s, count);
    // The rows keep their order: there is no feature id to sort them by.
    s->selects_spatial_column = 0;
    x->query_position = column;
    return 0;
}

// Each fetched row needs its own geometry object, so a request for 100 rows against a section of
// 64 gives 64. Without a shape column the request passes unchanged.
int32_t db_sdo_query_rows(const _DB_StreamRecord* stream, int32_t rows) {
    const DB_SDO_BUFFERS* x = sectionOf(stream);
    if (x == nullptr || x->query_position < 0 || x->rows <= 0)
        return rows;
    return rows > x->rows ? x->rows : rows;
}

int db_sdo_query_define(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t position) {
    if (db_sdo_query_is_shape(stream, position) == 0)
        return kSdoQueryNotAnObjectColumn;
    // Positions are 0-based here, while defines in OCI count from 1.
    return db_sqltype_define_columns(stream, sda, position + 1);
}

int db_sdo_query_is_shape(const _DB_StreamRecord* stream, int32_t position) {
    const DB_SDO_BUFFERS* x = sectionOf(stream);
    return x != nullptr && x->query_position >= 0 && x->query_position == position &&
                   x->define_ready
               ? 1
               : 0;
}

int db_sdo_query_row_shape(_DB_StreamRecord* stream, int32_t row, _ZE_ShapeRecord* shape) {
    DB_SDO_BUFFERS* x = sectionOf(stream);
    if (x == nullptr || x->query_position < 0)
        return ZE_INVALID_POINTER;
    // The conversion comes first because null_geometry describes the row just converted; read
    // earlier it would speak of the row before.
    const int rc = db_sqltype_get_feature(stream, row, shape);
    if (rc != 0)
        return rc;
    if (x->null_geometry)
        return 1;
    if (shape != nullptr) {
        int32_t id = 0;
        shape->fid = db_sqltype_get_id(stream, row, &id);
    }
    return 0;
}

// Outside a search, or without a row-id column, c is -1 and the result is 0; a null stream also
// ends there, before it is used.
int32_t db_sqltype_get_id(_DB_StreamRecord* stream, int32_t row, int32_t* id) {
    int32_t value = 0;
    const DB_SDO_BUFFERS* x = sectionOf(stream);
    const int32_t c = x != nullptr && x->query_search ? x->query_id_position : -1;
    // The value is copied only when the column was really defined as a 4-byte integer and the row
    // lies within the arrays; an indicator of -1 marks a NULL and leaves 0.
    if (c >= 0 && c < stream->array_positions && row >= 0 && row < stream->array_rows &&
        stream->column_types[c] == ext::INT && stream->value_bytes[c] == 4 &&
        stream->column_inds[c][row] != -1)
        std::memcpy(&value, static_cast<const char*>(stream->column_data[c]) + 4 * int64_t(row), 4);
    if (id != nullptr)
        *id = value;
    return value;
}
