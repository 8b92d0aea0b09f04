// Update and set-row streams (see dbupdate.h).

#include "dbupdate.h"
#include "dbautolog.h"
#include "dbgeor_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OraDriver.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeat.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dbinsert_sql.h"
#include "dbinsert_values.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbraster_io.h"
#include "dbsdo_feat.h"
#include "dbspat_io.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbutil.h"
#include "dbvalue.h"
#include "dbxml.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zelwstr.h"

namespace {

enum { kRegLayer = 0x4, kRegXml = 0x2000 };
// "This ZEL server does not support this client or operation"

bool isBlank(WCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

void updateFreeSda(DB_EditStream* e) {
    if (e->sda.tag[0] != 0)
        db_sda_free(&e->sda);
    std::memset(&e->sda, 0, sizeof e->sda);
    e->sda_ready = 0;
}

DB_EditStream* updateOf(_DB_StreamRecord* stream) {
    DB_EditStream* e = stream ? stream->edit : nullptr;
    if (!e || (e->kind != DB_EDIT_UPDATE && e->kind != DB_EDIT_SET_ROW))
        return nullptr;
    return e;
}

// The row's ST_GEOMETRY shape when the statement writes one (null: none).
_ZE_ShapeRecord* stValue(const DB_EditStream* e, const int16_t* indicators, void** values) {
    if (!e->st_shape || e->shape_column < 0 || indicators[e->shape_column] != 2)
        return nullptr;
    return static_cast<_ZE_ShapeRecord*>(values[e->shape_column]);
}

// The UPDATE executed once with the current row: binds the large values,
// executes, counts the rows. An ST_GEOMETRY shape fills the statement's
// object first, and its points go into every row's returned locator after.
// 0, -1005, -38 (as it is), -51.
// by_rowid: the statement names one row by its ROWID (no clause and none of
// its parameters).
int S_execute_update_table(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                           void** values, bool by_rowid = false) {
    int rc = db_edit_bind_held_back(stream, e, indicators, values, DB_EDIT_NUMBER_UPDATE);
    // A raster of the DBMS's raster type goes in as its object.
    if (rc == 0)
        rc = db_geor_bind_row(stream, &e->sda, indicators, true);
    // The where clause's parameters take this execution's values.
    if (rc == 0 && !by_rowid && db_stream_parameter_count(stream) > 0)
        rc = db_stream_set_parameter_values(stream, &e->sda);
    if (rc != 0)
        return rc;
    // An SDO_GEOMETRY shape fills the statement's object (row 0).
    if (e->sdo_shape && e->shape_column >= 0 && indicators[e->shape_column] == 2) {
        auto* shape = static_cast<_ZE_ShapeRecord*>(values[e->shape_column]);
        if (!shape)
            return -65;
        if ((rc = db_sqltype_buffer_feature(stream, shape, 0)) != 0)
            return rc;
    }
    _ZE_ShapeRecord* const st = stValue(e, indicators, values);
    struct KeepShape {
        _DB_StreamRecord* s;
        _ZE_ShapeRecord* kept;
        ~KeepShape() { s->shape = kept; }
    } keep{stream, stream->shape};
    if (st) {
        stream->shape = st;
        db_stgeom_set_indicator(stream, 0, 0, 0);
        if ((rc = db_stgeom_set_update_row(stream)) != 0)
            return rc;
    }
    rc = db_sda_execute_stmt(&e->sda, 1, DB_EXEC_DEFAULT);
    if (st) {
        // The points of the rows changed (none when the execute failed).
        const int written = db_stgeom_write_buffered_points(stream, &e->sda, 0);
        if (rc == 0 && written != 0) {
            updateFreeSda(e);
            e->update_prepared = 0;
            return written;
        }
    }
    if (rc != 0) {
        DB_OCI_ERROR err = db_sda_oci_error(&e->sda);
        db_stream_err(stream, err);
        if (rc == -38)
            return rc;
        ZES_print_zelerr(stream->conn->error_log, 0,
                         "S_execute_update_table OCI Execute Error (%d).\n",
                         static_cast<int>(err.code));
        updateFreeSda(e);
        e->update_prepared = 0;
        return DB_ERR_DBMS;
    }
    return db_sda_get_rpc(&e->sda) == 0 ? DB_NO_ROWS_UPDATED : 0;
}

// The state of the versioned row form, bound after the row id (":a<n+1>").
int bindVersionState(_DB_StreamRecord* stream, DB_EditStream* e) {
    if (!e->state_ids)
        e->state_ids = static_cast<uint8_t*>(std::calloc(1, DB_VARNUM_SLOT));
    if (!e->state_ids) {
        updateFreeSda(e);
        return DB_ERR_NO_MEMORY;
    }
    db_int64_to_varnumber(e->state_id, e->state_ids);
    char name[16];
    std::snprintf(name, sizeof name, ":a%d", e->column_count + 1);
    if (db_sda_bind_by_name(&e->sda, name, e->state_ids, DB_VARNUM_SLOT, oradrv::ext::VNU, nullptr,
                            nullptr) != 0) {
        db_stream_err(stream, db_sda_oci_error(&e->sda));
        updateFreeSda(e);
        return DB_ERR_DBMS;
    }
    return 0;
}

enum { kUpdateWhere = 0, kUpdateJoin = 1, kUpdateRowId = 2 };

// Prepares the stream's UPDATE and binds the row's slots. 0 or the code of
// the failing step (the Oracle error kept on the stream).
// retry kUpdateJoin: the UPDATE through the layer's feature table (nothing
// is made without a layer or a where clause: 0 and no statement);
// kUpdateRowId: the UPDATE of the row whose ROWID is bound as ":zel_row".
int S_init_update_table(_DB_StreamRecord* stream, DB_EditStream* e, int by_row, int retry) {
    WCHAR* sql = nullptr;
    int shape_updated = 0;
    // A shape set to NULL is written (its feature rows go with it); a shape
    // with a value is the feature writer's.
    const bool shape_null = e->shape_column >= 0 && stream->values->inds[e->shape_column] != 0;
    // A row of a versioned edit's adds table is named by its state as well.
    const int versioned = by_row && e->state_id > 0 ? 1 : 0;
    int rc = 0;
    if (by_row)
        rc = S_gen_update_table_row_stmt(stream, shape_null || e->st_shape || e->sdo_shape ? 1 : 0,
                                         e->xml_mask, versioned, &sql, e->row_id_column);
    else if (retry == kUpdateWhere)
        rc = S_gen_update_table_stmt(stream, &sql, &shape_updated);
    else if (retry == kUpdateRowId)
        rc = S_gen_update_table_rowid_stmt(stream, &sql, &shape_updated);
    else if (e->where != nullptr && e->where[0] != 0)
        rc = S_gen_update_table_join_stmt(stream, &sql, &shape_updated);
    if (rc != 0 || sql == nullptr)
        return rc;
    updateFreeSda(e);
    db_sda_init(stream->conn, &e->sda);
    e->sda.nbnd_cols = e->column_count + (e->has_lob ? 1 : 0) +
                       (retry == kUpdateRowId ? 1 : db_stream_parameter_count(stream)) + versioned +
                       (e->st_shape || e->sdo_shape ? 1 : 0);
    rc = db_stream_prepare_stmt(stream, &e->sda, sql);
    std::free(sql);
    if (rc != 0) {
        int code = stream->xerr.ext_error;
        updateFreeSda(e);
        if (code == 904 || code == -904)
            return ZE_ATTR_NOEXIST;
        return (code == 942 || code == -942) ? -37 : rc;
    }
    e->sda_ready = 1;
    e->xml_mask_prepared = e->xml_mask != nullptr ? 1 : 0;
    DB_ValueArea* a = stream->values;
    a->bind_sda = &e->sda;
    for (int i = 0; i < e->column_count; ++i) {
        const LONG type = e->defs[i].zel_type;
        if (type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE)
            continue; // bound with each execute
        if (type == ZE_XML_TYPE && !db_edit_xml_masked(e, e->xml_mask, i))
            continue; // the documents' writer sets the rows' ids
        if (i == e->shape_column && (e->st_shape || e->sdo_shape || !(by_row && shape_null)))
            continue; // not a placeholder of the text
        char name[16];
        std::snprintf(name, sizeof name, ":a%d", i + 1);
        rc = S_bind_column(stream, &e->sda, name, &e->defs[i], db_value_slot(stream, i, 0),
                           &a->inds[i], &a->lens[i], 0, i);
        if (rc != 0) {
            updateFreeSda(e);
            return rc;
        }
    }
    // An ST_GEOMETRY shape with a value: its object and returned points.
    if (e->st_shape && !shape_null && (rc = db_stgeom_bind_insert_update_cursor(stream, &e->sda))) {
        updateFreeSda(e);
        return rc;
    }
    // An SDO_GEOMETRY shape with a value: its object.
    if (e->sdo_shape && !shape_null && e->shape_column >= 0 &&
        (rc = db_sqltype_bind_columns2(stream, &e->sda))) {
        updateFreeSda(e);
        return rc;
    }
    if (versioned)
        return bindVersionState(stream, e);
    return 0;
}

// A replacing update of a raster of the DBMS's raster type whose condition
// selects several rows: each row is written by its ROWID, the first with
// the raster the stream wrote, every other with its own copy of it (a new
// raster id, its blocks of every level), as the raster id is the row's own.
// 1 when the condition selects one row or none (the update goes as one
// statement), else 0 or the code.
int S_update_raster_rows(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                         void** values) {
    if (!db_geor_value_pending(stream, indicators))
        return 1;
    const bool has_where = e->where != nullptr && e->where[0] != 0;
    std::vector<std::u16string> rows;
    int rc =
        db_geor_update_rows(stream, e->owner, e->target, has_where ? e->where : u"1 = 1", &rows);
    if (rc != 0 || rows.size() < 2)
        return rc != 0 ? rc : 1;
    updateFreeSda(e);
    e->update_prepared = 0;
    struct Unprepare {
        DB_EditStream* e;
        ~Unprepare() {
            updateFreeSda(e);
            e->update_prepared = 0;
        }
    } unprepare{e};
    rc = S_init_update_table(stream, e, 0, kUpdateRowId);
    if (rc != 0)
        return rc;
    if (!e->sda_ready)
        return ZE_ATTR_NOEXIST;
    WCHAR row[65] = {0};
    uint16_t length = 0;
    if (db_sda_bind_by_name(&e->sda, ":zel_row", row, sizeof row, oradrv::ext::CHR, nullptr,
                            &length) != 0) {
        db_stream_err(stream, db_sda_oci_error(&e->sda));
        return DB_ERR_DBMS;
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const size_t units = std::min<size_t>(rows[k].size(), 64);
        std::memset(row, 0, sizeof row);
        std::memcpy(row, rows[k].data(), units * sizeof(WCHAR));
        length = static_cast<uint16_t>(units * sizeof(WCHAR));
        if (k > 0 && (rc = db_geor_copy_for_next_row(stream)) != 0)
            return rc;
        if ((rc = S_execute_update_table(stream, e, indicators, values, true)) != 0)
            return rc;
    }
    return 0;
}

// The business row(s): prepared on the first execute, executed with the
// current values on every one.
// A where clause that names a column the table lacks (-38: a feature-table
// column such as SHAPE.AREA) is tried once more through the feature table.
int S_update_business_table(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                            void** values, int by_row) {
    // A statement that set XML columns (or one to set them now) is made
    // again: the mask is the row's own.
    if (e->update_prepared && (e->xml_mask != nullptr || e->xml_mask_prepared)) {
        updateFreeSda(e);
        e->update_prepared = 0;
    }
    if (!by_row) {
        const int rows = S_update_raster_rows(stream, e, indicators, values);
        if (rows != 1)
            return rows;
    }
    if (e->update_prepared)
        return S_execute_update_table(stream, e, indicators, values);
    int rc = 0;
    for (int retry = kUpdateWhere; retry <= kUpdateJoin; ++retry) {
        rc = S_init_update_table(stream, e, by_row, retry);
        if (rc == 0 && !e->sda_ready)
            return ZE_ATTR_NOEXIST;
        if (rc == 0) {
            e->update_prepared = 1;
            rc = S_execute_update_table(stream, e, indicators, values);
        }
        if (rc != ZE_ATTR_NOEXIST || by_row)
            return rc;
        updateFreeSda(e);
        e->update_prepared = 0;
        // The retry writes the row's raster the failed statement took.
        db_geor_rebind_row(stream);
    }
    return rc;
}

// The update of a row whose shape (kept in the layer's feature table) gets
// a value: the rows' features are read first, then the business row's
// other columns are updated, then the features get the shape.
int S_update_with_feature(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                          void** values, int by_row) {
    auto* feature = static_cast<_ZE_ShapeRecord*>(values[e->shape_column]);
    if (!feature)
        return -65;
    // The feature rows are selected by the where clause with this
    // execution's parameter values.
    const int n = e->column_count;
    DB_FeatureWhere w{};
    w.target = e->target;
    w.shape = e->columns[e->shape_column].name;
    w.row_id = e->row_id_column;
    w.where = e->where;
    char bind_name[16];
    if (by_row) {
        std::snprintf(bind_name, sizeof bind_name, ":a%d", n);
        w.bind_name = bind_name;
        w.bind_def = &e->defs[n - 1];
        w.bind_slot = db_value_slot(stream, n - 1, 0);
        w.bind_ind = &stream->values->inds[n - 1];
        w.bind_len = &stream->values->lens[n - 1];
    }
    int rc = db_feature_rows_select(stream, &w);
    if (rc != 0)
        return rc;
    // The other columns (the row id of the update-row form is not one).
    if (n - 1 - (by_row ? 1 : 0) > 0) {
        rc = S_update_business_table(stream, e, indicators, values, by_row);
        if (rc != 0 && rc != DB_NO_ROWS_UPDATED)
            return rc;
    }
    if (db_feature_rows_selected(stream) == 0)
        return DB_NO_ROWS_UPDATED;
    return db_feature_rows_write(stream, feature, &w);
}

int S_update_columns(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                     void** values, int by_row);

// The business side of an update whose XML columns the documents' writer
// handles: 1 when no column is set (neither another column nor an XML
// column of the edit's mask).
struct XmlBusiness {
    _DB_StreamRecord* stream;
    DB_EditStream* e;
    const int16_t* indicators;
    void** values;
    int by_row;
    static int run(void* context) {
        auto* b = static_cast<XmlBusiness*>(context);
        const int last = b->by_row ? b->e->column_count - 1 : b->e->column_count;
        bool any = false;
        for (int i = 0; i < last && !any; ++i)
            any = b->e->defs[i].zel_type != ZE_XML_TYPE ||
                  db_edit_xml_masked(b->e, b->e->xml_mask, i);
        if (!any)
            return 1;
        return S_update_columns(b->stream, b->e, b->indicators, b->values, b->by_row);
    }
};

// An update row: its XML documents, then the rest.
int S_update_row(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                 void** values, int by_row) {
    if (!e->has_xml)
        return S_update_columns(stream, e, indicators, values, by_row);
    XmlBusiness b{stream, e, indicators, values, by_row};
    return db_xml_execute_update(stream, indicators, values, by_row, &XmlBusiness::run, &b);
}

// The business row, and the shape's features when it has a value. On a
// layer the statement's text follows the shape's NULL or value, so it is
// prepared for each row.
int S_update_columns(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                     void** values, int by_row) {
    if (e->shape_column < 0)
        return S_update_business_table(stream, e, indicators, values, by_row);
    e->update_prepared = 0;
    if (indicators[e->shape_column] == 2 && db_feature_edit_active(stream))
        return S_update_with_feature(stream, e, indicators, values, by_row);
    return S_update_business_table(stream, e, indicators, values, by_row);
}

// The layer's feature writer when the shape column is among the stream's
// columns; the registration's row-id column names rows without a feature.
int S_open_feature_edit(_DB_StreamRecord* stream, DB_EditStream* e, const ZE_REGINFO* reginfo,
                        const WCHAR* owner, const WCHAR* table, int16_t count, WCHAR** names) {
    if (!reginfo || reginfo->id == 0 || !(reginfo->flags & kRegLayer))
        return 0;
    int16_t shape = -1;
    int rc = db_feature_edit_for_table(stream, owner, table, count, names, 0, &shape);
    if (rc != 0 || shape < 0)
        return rc;
    e->shape_column = shape;
    if (e->row_id_column[0] == 0)
        db_edit_row_id_column(reginfo, e->row_id_column);
    if (stream->layer && (stream->layer->eflags & DB_LAYER_STORAGE_SDO)) {
        // The shape is the row's own SDO_GEOMETRY value, bound as an object.
        e->sdo_shape = 1;
        rc = db_sqltype_allocate_buffers(stream);
        if (rc == 0)
            db_sqltype_add_update_stmt(stream, nullptr, 0);
    } else if (stream->layer && (stream->layer->eflags & DB_LAYER_STORAGE_SQLTYPE)) {
        // The shape is the row's own ST_GEOMETRY value, written by the
        // business UPDATE; its points go through the returned locators.
        e->st_shape = 1;
        rc = db_stgeom_alloc_bind_buffers(stream);
        // An update takes no lock of a batch's area: none is given back.
        if (rc == 0)
            db_stgeom_section(stream)->no_auto_lock = 1;
    }
    return rc;
}

// Names the table and checks the columns for an update or set-row stream.
int beginUpdate(_DB_StreamRecord* stream, DB_EditStream* e, const WCHAR* owner, const WCHAR* table,
                int16_t count, WCHAR** names) {
    int rc = db_edit_set_table(stream, e, owner, table);
    if (rc != 0)
        return rc;
    return S_table_describe_by_column_names(stream, e, count, names);
}

} // namespace

const WCHAR* db_leftjust_where_clause(const WCHAR* clause) {
    if (clause == nullptr)
        return nullptr;
    while (*clause && isBlank(*clause))
        ++clause;
    if (ZES_wstrncasecmp(clause, u"where", 5) == 0 && isBlank(clause[5])) {
        clause += 5;
        while (*clause && isBlank(*clause))
            ++clause;
    }
    return *clause != 0 ? clause : nullptr;
}

int db_edit_user_clause(const WCHAR* where, const WCHAR** clause) {
    *clause = where ? db_leftjust_where_clause(where) : nullptr;
    if (*clause && **clause == 0)
        *clause = nullptr;
    return *clause && db_check_user_clause(*clause) != 0 ? -42 : 0;
}

int db_edit_keep_where(_DB_StreamRecord* stream, DB_EditStream* e, const WCHAR* clause) {
    std::free(e->where);
    e->where = nullptr;
    if (!clause)
        return 0;
    // Markers of the clause become the parameters' names.
    int rc = db_stream_check_input_binds(stream, clause, &e->where);
    if (rc == 0 && !e->where)
        e->where = ZES_wstrdup(clause);
    return e->where ? 0 : DB_ERR_NO_MEMORY;
}

int db_edit_check_registration(_DB_ConnectionRecord* conn, const ZE_REGINFO* reginfo) {
    if (db_user_check_name(conn, reginfo->owner) != 0 ||
        db_table_check_name(conn, reginfo->table) != 0 ||
        (reginfo->rowid_column[0] != 0 && db_column_check_name(conn, reginfo->rowid_column) != 0))
        return DB_ERR_NOT_IDENTIFIER;
    return 0;
}

int db_edit_check_layer(_DB_StreamRecord* stream, const WCHAR* owner, const WCHAR* table,
                        int32_t privilege) {
    WCHAR qualified[DB_EDIT_TARGET_UNITS];
    DB_table_make_name(stream->conn, owner, table, qualified);
    _ZE_LayerRecord* layer = nullptr;
    int rc =
        DB_layer_get_info_by_table_name(stream->conn, stream, qualified, nullptr, owner, &layer);
    if (rc != 0)
        return rc;
    if (privilege == 0)
        return 0;
    return layer && (layer->privileges & privilege) != 0 ? 0 : DB_LAYER_NO_ACCESS;
}

int db_edit_row_id_column(const ZE_REGINFO* reginfo, WCHAR* out) {
    out[0] = 0;
    if (!reginfo || (reginfo->flags & 0x3) == 0 || reginfo->rowid_column[0] == 0)
        return -186;
    return db_edit_identifier(reginfo->rowid_column, out, DB_EDIT_NAME_UNITS) == 0 ? 0 : -186;
}

int DB_stream_init_update_table(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo,
                                const WCHAR* table, int16_t column_count, WCHAR** column_names,
                                WCHAR* where_clause) {
    struct Owned {
        WCHAR* p;
        ~Owned() { std::free(p); }
    } owned{where_clause};
    if (!stream || !stream->conn || !table)
        return -65;
    try {
        DB_stream_clear_xerr(stream);
        // The client's clause must be one condition before anything else.
        const WCHAR* clause = nullptr;
        if (db_edit_user_clause(where_clause, &clause) != 0)
            return -42;
        if (db_table_check_name(stream->conn, table) != 0)
            return DB_ERR_NOT_IDENTIFIER;
        DB_EditStream* e = nullptr;
        int rc = db_edit_stream_begin(stream, DB_EDIT_UPDATE, &e);
        if (rc != 0)
            return rc;
        e->reg_id = reginfo ? static_cast<int32_t>(reginfo->id) : 0;
        WCHAR database[DB_OWNER_UNITS], owner[DB_OWNER_UNITS], name[DB_TABLE_UNITS];
        rc = DB_table_parse_name(stream->conn, table, database, owner, name);
        // A layer's table is updated only with the layer's update privilege.
        if (rc == 0 && reginfo && reginfo->id != 0 && (reginfo->flags & kRegLayer))
            rc = db_edit_check_layer(stream, owner, name, DB_PRIV_UPDATE);
        if (rc == 0)
            rc = beginUpdate(stream, e, owner, name, column_count, column_names);
        if (rc == 0)
            rc = S_open_feature_edit(stream, e, reginfo, owner, name, column_count, column_names);
        if (rc != 0)
            return rc;
        // The documents of XML columns are written row by row.
        if (e->row_id_column[0] == 0 && reginfo && (reginfo->flags & kRegXml))
            db_edit_row_id_column(reginfo, e->row_id_column);
        return db_edit_keep_where(stream, e, clause);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_init_set_row(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo, int32_t row_id,
                           int16_t column_count, WCHAR** column_names) {
    if (!stream || !stream->conn || !reginfo || !column_names || column_count < 1)
        return -65;
    if (row_id != -1 && row_id <= 0)
        return -66;
    try {
        DB_stream_clear_xerr(stream);
        int rc = db_edit_check_registration(stream->conn, reginfo);
        if (rc != 0)
            return rc;
        DB_EditStream* e = nullptr;
        rc = db_edit_stream_begin(stream, DB_EDIT_SET_ROW, &e);
        if (rc != 0)
            return rc;
        e->reg_id = static_cast<int32_t>(reginfo->id);
        e->set_row_id = row_id;
        if (reginfo->flags & kRegLayer) {
            rc = db_edit_check_layer(stream, reginfo->owner, reginfo->table, DB_PRIV_UPDATE);
            if (rc != 0)
                return rc;
        }
        rc = db_edit_row_id_column(reginfo, e->row_id_column);
        if (rc != 0)
            return rc;
        // The update-row form: the last column is the row id's.
        WCHAR** names = column_names;
        WCHAR* renamed[2] = {nullptr, nullptr};
        WCHAR** copy = nullptr;
        if (row_id == -1 && column_names[column_count - 1] &&
            ZES_wstrcasecmp(column_names[column_count - 1], reginfo->rowid_column) != 0) {
            copy = static_cast<WCHAR**>(std::calloc(size_t(column_count), sizeof(WCHAR*)));
            if (!copy)
                return DB_ERR_NO_MEMORY;
            std::memcpy(copy, column_names, size_t(column_count) * sizeof(WCHAR*));
            renamed[0] = const_cast<WCHAR*>(reginfo->rowid_column);
            copy[column_count - 1] = renamed[0];
            names = copy;
        }
        rc = beginUpdate(stream, e, reginfo->owner, reginfo->table, column_count, names);
        if (rc == 0)
            rc = S_open_feature_edit(stream, e, reginfo, reginfo->owner, reginfo->table,
                                     column_count, names);
        std::free(copy);
        if (rc != 0)
            return rc;
        // The where clause names the row: by the row's last value, or by the
        // row id given here (an integer, written as a number).
        // (An ST_GEOMETRY layer's table is named by its alias, the table name.)
        WCHAR text[DB_EDIT_TARGET_UNITS + DB_EDIT_NAME_UNITS + 32];
        const WCHAR* named = e->st_shape && stream->layer ? stream->layer->table : e->target;
        if (row_id == -1)
            ZES_wsprintf(text, "%U.%U = :a%d", named, e->row_id_column, int(column_count));
        else
            ZES_wsprintf(text, "%U.%U = %d", named, e->row_id_column, int(row_id));
        e->where = ZES_wstrdup(text);
        return e->where ? 0 : DB_ERR_NO_MEMORY;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int db_edit_keep_row_layer(_DB_StreamRecord* stream, _ZE_LayerRecord* layer, int16_t shape_column) {
    DB_EditStream* e = updateOf(stream);
    if (!e || !layer || shape_column < 0 || shape_column >= e->column_count)
        return -65;
    if (!(layer->eflags & (DB_LAYER_STORAGE_SDO | DB_LAYER_STORAGE_SQLTYPE)))
        return -196;
    try {
        db_stream_set_layer(stream, layer);
        e->shape_column = shape_column;
        if (layer->eflags & DB_LAYER_STORAGE_SDO) {
            e->sdo_shape = 1;
            int rc = db_sqltype_allocate_buffers(stream);
            if (rc == 0)
                db_sqltype_add_update_stmt(stream, nullptr, 0);
            return rc;
        }
        e->st_shape = 1;
        int rc = db_stgeom_alloc_bind_buffers(stream);
        if (rc == 0)
            db_stgeom_section(stream)->no_auto_lock = 1;
        return rc;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_init_update_buffer(_DB_StreamRecord* stream, int16_t column_count,
                                 const ZE_COLUMN_DEFW* column_definitions) {
    DB_EditStream* e = updateOf(stream);
    if (!e)
        return -65;
    try {
        // A layout given again replaces the old one: the statement bound to
        // the old slots is prepared afresh with the next row.
        updateFreeSda(e);
        e->update_prepared = 0;
        db_edit_values_free(stream, e);
        int rc = db_edit_take_column_defs(stream, e, column_count, column_definitions,
                                          "DB_init_update_buffer");
        if (rc == 0)
            rc = db_value_area_init(stream, e->defs, e->column_count, 1, 0);
        if (rc != 0)
            return rc;
        e->single_row = 1;
        e->values_ready = 1;
        // The tiles of the stream's raster column go in beside its rows.
        return db_raster_edit_setup(stream);
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_execute_update_table(_DB_StreamRecord* stream, const int16_t* indicators,
                                   void** values, int32_t auto_log_file) {
    DB_EditStream* e = updateOf(stream);
    if (!e || !e->values_ready || !indicators || !values)
        return -65;
    try {
        DB_stream_clear_xerr(stream);
        // A log file named with the row becomes the stream's automatic log.
        int rc = db_autolog_begin(stream, auto_log_file);
        if (rc == 0)
            rc = S_copy_row_data(stream, indicators, values, 0);
        if (rc != 0)
            return rc;
        if (e->kind == DB_EDIT_SET_ROW) {
            // The stream's one row, or the row the last column names.
            rc = S_update_row(stream, e, indicators, values, 0);
            const int last = e->column_count - 1;
            const int32_t row =
                e->set_row_id > 0
                    ? e->set_row_id
                    : db_autolog_value_id(e->defs[last].zel_type, indicators[last], values[last]);
            return rc != 0 ? rc : db_autolog_update_row(stream, e, row);
        }
        // The rows the where clause selects are read before they change.
        rc = db_autolog_update_before(stream, e);
        if (rc != 0)
            return rc;
        rc = S_update_row(stream, e, indicators, values, 0);
        const int logged = db_autolog_update_after(stream, e, rc);
        return rc != 0 ? rc : logged;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_stream_execute_update_row(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                                 int by_row_id, const WCHAR* row_id_column, int32_t auto_log_file) {
    (void)by_row_id;
    (void)row_id_column;
    DB_EditStream* e = updateOf(stream);
    if (!e || e->kind != DB_EDIT_SET_ROW || !e->values_ready || !indicators || !values)
        return -65;
    try {
        DB_stream_clear_xerr(stream);
        // A log file named with the row becomes the stream's automatic log.
        int rc = db_autolog_begin(stream, auto_log_file);
        if (rc == 0)
            rc = S_copy_row_data(stream, indicators, values, 0);
        if (rc == 0)
            rc = S_update_row(stream, e, indicators, values, 1);
        if (rc != 0)
            return rc;
        // The row, named by its row id in the last column, to the log.
        const int last = e->column_count - 1;
        return db_autolog_update_row(
            stream, e, db_autolog_value_id(e->defs[last].zel_type, indicators[last], values[last]));
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}
