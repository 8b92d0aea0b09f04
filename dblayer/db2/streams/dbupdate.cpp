// Update streams over plain tables: set-up by where clause or by row id,
// the value slots, and the executions of the prepared UPDATE.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dblog.h"
#include "dbquery.h"
#include "dbraster.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "dbvedit.h"
#include "dbxml_io.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zeldb_raster.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrow.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr LONG kDupRegLayer = 4;
constexpr LONG kDupRegRaster = 0x40;
constexpr LONG kDupRegXml = 0x2000;
constexpr int kDupNoRowIdColumn = -186;

// The names and marks of an update (owned behind the stream's update slot);
// the statement and the value slots are the stream's insert record.
struct DB_UpdateStream {
    WCHAR table[DB_NAME_OUT_UNITS]; // owner.table
    int16_t num_columns;
    WCHAR (*columns)[DB_COLUMN_UNITS]; // bare column names
    WCHAR* where;                      // left-justified client clause (a copy), or null
    int32_t by_row;                    // a row stream (by its row id)
    int32_t row_id;                    // the set-up's row id (-1: per row, the last column)
    WCHAR rowid_column[DB_COLUMN_UNITS];
    int32_t prepared; // the UPDATE is prepared and its fixed values bound
    int32_t ran;      // a where-clause execution ran before
    // A version's row of an adds table: the row id and ZEL_STATE_ID name
    // it, the state bound behind the row id (null: the row id alone).
    const int64_t* match_state;
    // A row stream whose raster column is its row-id column: the raster id
    // is the row id of the set-up.
    int32_t raster_id;
    // The raster id of the rows the stream updates, prepared once and kept
    // while its text stays the same.
    DB_CLI_DEF raster_query;
    int32_t raster_query_made;
    std::u16string* raster_query_text;
    int32_t queried_raster_id;
    int32_t queried_row_id;
    SQLLEN queried_ind;
};

// A row stream whose rows bring their ids as the value of the last column
// (the others name their one row by the set-up's row id).
bool dupIdInRow(const DB_UpdateStream* u) {
    return u->by_row && u->row_id == -1;
}

void dupRelease(_DB_StreamRecord*, void* record) {
    auto* u = static_cast<DB_UpdateStream*>(record);
    if (u->raster_query_made)
        db_cli_free(&u->raster_query);
    delete u->raster_query_text;
    std::free(u->columns);
    std::free(u->where);
    std::free(u);
}

DB_UpdateStream* dupStream(_DB_StreamRecord* s) {
    // The slot holds a table-delete stream's record as well.
    return s->update.release == dupRelease ? static_cast<DB_UpdateStream*>(s->update.record)
                                           : nullptr;
}

bool dupState(const DB_CLI_DEF* def, const char* state) {
    for (int i = 0; i < 5; ++i)
        if (def->sqlstate[i] != WCHAR(static_cast<unsigned char>(state[i])))
            return false;
    return true;
}

bool dupLob(LONG type) {
    return type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE;
}

// What an earlier set-up left on the stream goes first.
void dupReset(_DB_StreamRecord* s) {
    for (DB_StreamOwned* o : {&s->update, &s->insert}) {
        if (o->record != nullptr && o->release != nullptr)
            o->release(s, o->record);
        o->record = nullptr;
        o->release = nullptr;
    }
    db_free_xml_handle(s);
}

// The XML columns' documents belong to the registered table: 0, -12.
int dupXml(_DB_StreamRecord* s, const ZE_REGINFO* reg, const WCHAR* database) {
    if (reg == nullptr || reg->id == 0 || (reg->flags & kDupRegXml) == 0)
        return 0;
    int rc = db_init_insert_update_xml_handle(s, database, reg->owner, reg->table);
    if (rc == 0)
        rc = db_xml_update_init(s, reg);
    return rc;
}

// The update record with its names and the insert record's arrays: 0, -42,
// -12.
int dupSetUp(_DB_StreamRecord* s, const WCHAR* owner, const WCHAR* table, int16_t count,
             WCHAR** names) {
    if (db_query_check_name(owner, 0) != 0 || db_query_check_name(table, 0) != 0)
        return DB_INSERT_NAME_SYNTAX;
    for (int16_t i = 0; i < count; ++i)
        if (names[i] == nullptr || db_query_check_name(names[i], 0) != 0)
            return DB_INSERT_NAME_SYNTAX;
    auto* u = static_cast<DB_UpdateStream*>(std::calloc(1, sizeof(DB_UpdateStream)));
    if (u == nullptr)
        return ZE_OUT_OF_SVMEM;
    s->update.record = u;
    s->update.release = dupRelease;
    DB_table_make_name(nullptr, owner, table, u->table);
    u->num_columns = count;
    u->row_id = -1;
    u->columns =
        static_cast<WCHAR(*)[DB_COLUMN_UNITS]>(std::calloc(size_t(count), sizeof *u->columns));
    if (u->columns == nullptr)
        return ZE_OUT_OF_SVMEM;
    for (int16_t i = 0; i < count; ++i) {
        WCHAR o[DB_OWNER_UNITS], t[DB_TABLE_UNITS];
        db_parse_column_name(s->conn, names[i], s->user, nullptr, o, t, u->columns[i]);
    }
    DB_InsertStream* ins = db_insert_stream(s, 1);
    if (ins == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (db_edit_keep_names(s, ins, count, names) != 0)
        return ZE_OUT_OF_SVMEM;
    ins->num_columns = count;
    const size_t n = size_t(count);
    ins->slots = static_cast<void**>(std::calloc(n, sizeof(void*)));
    ins->ind = static_cast<SQLLEN*>(std::calloc(n, sizeof(SQLLEN)));
    ins->date_kinds = static_cast<int16_t*>(std::calloc(n, sizeof(int16_t)));
    if (ins->slots == nullptr || ins->ind == nullptr || ins->date_kinds == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memset(s->attr.spatial_column, 0, sizeof s->attr.spatial_column);
    std::memset(s->raster_column, 0, sizeof s->raster_column);
    return 0;
}

// The layer of a layer table's update and its shape column (the layer
// needs the update privilege): 0, -25, -42, or the layers cache's code.
int dupLayerOf(_DB_StreamRecord* s, const WCHAR* table, int16_t count, WCHAR** names) {
    constexpr LONG kUpdatePrivilege = 4;
    DB_UpdateStream* u = dupStream(s);
    DB_InsertStream* ins = db_insert_stream(s, 0);
    db_stream_set_layer(s, nullptr);
    const int16_t set = int16_t(count - (dupIdInRow(u) ? 1 : 0));
    int rc = db_insert_find_layer(s, ins, table, set, names, kUpdatePrivilege);
    if (rc == 0 && ins->layer != nullptr)
        ZES_wstrncpy(s->attr.spatial_column, ins->layer->spatial_column, DB_STREAM_NAME_UNITS - 1);
    return rc;
}

// The raster column among the update's columns, when the registered table
// has one (the user needs the update privilege on it), with its tile
// insert ready for the raster's new tiles: 0, -25, or the failed step's
// code.
int dupRaster(_DB_StreamRecord* s, const ZE_REGINFO* reg, int16_t count, WCHAR** names) {
    constexpr int32_t kRasterUpdatePrivilege = 4;
    if (reg == nullptr || reg->id == 0 || (reg->flags & kDupRegRaster) == 0)
        return 0;
    const DB_UpdateStream* u = dupStream(s);
    int rc = db_raster_column_init(s, count, names, u->table, reg, kRasterUpdatePrivilege);
    if (rc == 0 && s->raster_column[0] != 0)
        rc = db_raster_edit_setup(s);
    return rc;
}

int dupLayer(_DB_StreamRecord* s, int16_t count, WCHAR** names) {
    return dupLayerOf(s, dupStream(s)->table, count, names);
}

// "UPDATE T SET  a = ?,  b = ? WHERE (clause)", or a row stream's
// "UPDATE T SET  a = ? WHERE ID = ?" (its last column the row id) or
// "UPDATE T SET  a = ? WHERE ID = 17" (the set-up's row id).
int dupText(_DB_StreamRecord* s, const DB_UpdateStream* u, DB_InsertStream* ins,
            SQLStringBuilder* b) {
    int rc = db_SQLstring_concat(b, "UPDATE ");
    if (rc == 0)
        rc = db_SQLstring_concatW(b, u->table);
    if (rc == 0)
        rc = db_SQLstring_concat(b, " SET ");
    const int16_t set = int16_t(u->num_columns - (dupIdInRow(u) ? 1 : 0));
    for (int16_t i = 0; rc == 0 && i < set; ++i) {
        rc = db_SQLstring_concat(b, " ");
        if (rc == 0)
            rc = db_SQLstring_concatW(b, u->columns[i]);
        if (rc == 0 && i == ins->shape_index) {
            // The shape column takes the layer's shape writer.
            rc = db_SQLstring_concat(b, " = ");
            if (rc == 0)
                rc = db_insert_shape_writer(s, ins, b);
            if (rc == 0 && i + 1 < set)
                rc = db_SQLstring_concat(b, ", ");
            continue;
        }
        if (rc == 0 && db_xml_stream_column(s, i)) {
            // A document keeps the row's id (a row without one gets its id
            // afterwards); a NULL takes it away.
            rc = db_SQLstring_concat(b, " = (CASE WHEN CAST(? AS INTEGER) IS NULL THEN NULL ELSE ");
            if (rc == 0)
                rc = db_SQLstring_concatW(b, u->columns[i]);
            if (rc == 0)
                rc = db_SQLstring_concat(b, i + 1 < set ? " END), " : " END)");
            continue;
        }
        if (rc == 0)
            rc = db_SQLstring_concat(b, i + 1 < set ? " = ?, " : " = ?");
    }
    if (rc == 0 && u->by_row) {
        rc = db_SQLstring_concat(b, " WHERE ");
        if (rc == 0)
            rc = db_SQLstring_concatW(b, u->rowid_column);
        if (rc == 0 && dupIdInRow(u)) {
            rc = db_SQLstring_concat(b, " = ?");
        } else if (rc == 0) {
            char id[24];
            std::snprintf(id, sizeof id, " = %d", static_cast<int>(u->row_id));
            rc = db_SQLstring_concat(b, id);
        }
        if (rc == 0 && u->match_state != nullptr)
            rc = db_SQLstring_concat(b, " AND ZEL_STATE_ID = ?");
    } else if (rc == 0 && u->where != nullptr) {
        rc = db_SQLstring_concat(b, " WHERE (");
        if (rc == 0)
            rc = db_SQLstring_concatW(b, u->where);
        if (rc == 0)
            rc = db_SQLstring_concat(b, ")");
    }
    return rc;
}

// Prepares the UPDATE and binds its fixed-size values once: 0, -37, -38,
// -51, -12.
int dupPrepare(_DB_StreamRecord* s, DB_UpdateStream* u, DB_InsertStream* ins, const char* who) {
    SQLStringBuilder text{};
    db_SQLstring_reset(&text);
    int rc = dupText(s, u, ins, &text);
    if (rc == 0)
        rc = db_cli_prepare_stmt(&ins->def, text.text);
    if (rc != 0 && rc != ZE_OUT_OF_SVMEM) {
        db_cli_set_stream_err(&ins->def, s);
        if (dupState(&ins->def, "42S02") || dupState(&ins->def, "42704"))
            rc = ZE_TABLE_NOEXIST;
        else if (dupState(&ins->def, "42S22") || dupState(&ins->def, "42703"))
            rc = ZE_ATTR_NOEXIST;
        else {
            ZES_print_zelerr(s->conn->error_log, 0, "%s Prepare Error (%d).\n%U\n", who, rc,
                             text.text);
            rc = rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
        }
    }
    db_SQLstring_free(&text);
    // Markers follow the columns: the row id of a row stream comes last.
    for (int i = 0; rc == 0 && i < ins->num_columns; ++i)
        if (!dupLob(ins->defs[i].zel_type) && ins->defs[i].zel_type != ZE_SHAPE_TYPE)
            rc = S_bind_column(s, &ins->def, i, i + 1, &ins->defs[i], ins->slots[i], &ins->ind[i]);
    if (rc == 0 && u->by_row && u->match_state != nullptr) {
        db_cli_set_bind_pos(&ins->def, db_insert_marker_of(ins, ins->num_columns));
        rc = db_cli_bind_by_pos(&ins->def, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                const_cast<int64_t*>(u->match_state), 0, nullptr);
        if (rc != 0) {
            db_cli_set_stream_err(&ins->def, s);
            rc = DB_CLI_ERR_DBMS;
        }
    }
    if (rc != 0) {
        db_cli_free(&ins->def);
        db_cli_init(s->conn, &ins->def);
        return rc;
    }
    u->prepared = 1;
    return 0;
}

// One row: the large objects bound, then the client's dynamic parameters
// of the where clause behind the SET markers, then the execution. 0,
// -1005, -51.
int dupExecute(_DB_StreamRecord* s, const DB_UpdateStream* u, DB_InsertStream* ins) {
    int rc = 0;
    for (int i = 0; rc == 0 && i < ins->num_columns; ++i)
        if (dupLob(ins->defs[i].zel_type))
            rc = S_bind_column(s, &ins->def, i, i + 1, &ins->defs[i], ins->slots[i], &ins->ind[i]);
    if (rc == 0 && ins->shape_index >= 0)
        rc = db_insert_bind_shape(s, ins);
    if (rc == 0 && s->param_count > 0 && !u->by_row)
        rc = db_stream_bind_parameter_values(
            s, &ins->def, ins->num_columns + (ins->shape_index >= 0 ? 1 : 0) + 1);
    if (rc != 0)
        return rc;
    rc = db_cli_execute_stmt(&ins->def, 1);
    SQLLEN rows = -1;
    if (rc == 0 || rc == 1)
        SQLRowCount(ins->def.hstmt, &rows);
    db_cli_close(&ins->def);
    if (rc == DB_CLI_NO_ROWS || ((rc == 0 || rc == 1) && rows == 0))
        return DB_NO_ROWS_UPDATED;
    if (rc != 0 && rc != 1) {
        ZES_print_zelerr(s->conn->error_log, 0, "S_execute_update_table  Execute Error (%d).\n",
                         rc);
        db_cli_set_xerr(s->conn, &ins->def);
        db_cli_set_stream_err(&ins->def, s);
        return rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
    }
    return 0;
}

// A log descriptor given with the row: the stream's automatic log when it
// has none; a where-clause stream run again empties it first, so that it
// holds the rows of this run. 0 or the log's code.
int dupAttachLog(_DB_StreamRecord* s, const DB_UpdateStream* u, DB_InsertStream* ins,
                 int32_t auto_log_file) {
    if (auto_log_file <= 0)
        return 0;
    int rc = ins->autolog.fd <= 0 ? db_edit_autolog_attach(s, ins, auto_log_file) : 0;
    if (rc == 0 && !u->by_row && u->ran) {
        rc = db_log_delete_ids(s->conn, auto_log_file);
        if (rc != 0)
            db_copy_dberrno_to_stream(s->conn, s);
    }
    return rc;
}

// The row a row stream updated to the automatic log: its row id (for a
// layer's log only when the row has a shape now), or for a log of a column
// that column's value the row holds now.
int dupLogRow(_DB_StreamRecord* s, const DB_UpdateStream* u, DB_InsertStream* ins, int32_t key) {
    if (ins->autolog.fd <= 0 || key <= 0)
        return 0;
    if ((ins->autolog.flags & (DB_LOG_FLAG_COLUMN | DB_LOG_FLAG_LAYER)) == 0) {
        const LONG id = key;
        return db_edit_autolog_ids(s, ins, &id, 1);
    }
    if (db_query_check_name(u->rowid_column, 0) != 0)
        return DB_INSERT_NAME_SYNTAX;
    std::u16string where = u->rowid_column;
    const std::string id = std::to_string(key);
    where += u" = ";
    where.append(id.begin(), id.end());
    DB_EditIds* ids = nullptr;
    const int rc = db_edit_autolog_select(s, ins, u->table, where.c_str(), 0, &ids);
    return rc != 0 ? rc : db_edit_autolog_add(s, ins, ids);
}

int dupRow(_DB_StreamRecord* s, const int16_t* indicators, void** values, int32_t auto_log_file,
           const char* who) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_stream_clear_xerr(s);
    DB_UpdateStream* u = dupStream(s);
    DB_InsertStream* ins = db_insert_stream(s, 0);
    if (u == nullptr || ins == nullptr || !ins->ready)
        return ZE_INVALID_POINTER;
    int rc = dupAttachLog(s, u, ins, auto_log_file);
    if (rc != 0)
        return rc;
    rc = S_copy_row_data(s, indicators, values);
    if (rc == 0 && dupIdInRow(u) && ins->ind[ins->num_columns - 1] == SQL_NULL_DATA)
        return DB_NO_ROWS_UPDATED; // a row without its id names no row
    // The rows a where clause updates, read before their values change.
    DB_EditIds* selected = nullptr;
    if (rc == 0 && !u->by_row &&
        (rc = db_edit_autolog_select(s, ins, u->table, u->where, 1, &selected)) != 0)
        return rc;
    struct Write {
        _DB_StreamRecord* s;
        DB_UpdateStream* u;
        DB_InsertStream* ins;
        const char* who;
        static int run(void* context) {
            auto* w = static_cast<Write*>(context);
            int r = w->u->prepared ? 0 : dupPrepare(w->s, w->u, w->ins, w->who);
            return r == 0 ? dupExecute(w->s, w->u, w->ins) : r;
        }
    } write{s, u, ins, who};
    // The documents of XML columns around the row's own update.
    int32_t key = u->row_id;
    if (rc == 0 && u->by_row && key == -1)
        std::memcpy(&key, ins->slots[ins->num_columns - 1], sizeof key);
    if (rc == 0)
        rc = db_execute_update_xml(s, indicators, values, u->by_row ? nullptr : u->where,
                                   u->by_row ? u->rowid_column : nullptr, &key, Write::run, &write);
    // The updated rows' ids to the automatic log.
    if (rc == 0 && !u->by_row)
        rc = db_edit_autolog_add(s, ins, selected);
    else
        db_edit_ids_free(selected);
    if (rc == 0 && u->by_row)
        rc = dupLogRow(s, u, ins, key);
    if (rc == 0)
        ++s->rows_done;
    if (rc == 0)
        rc = db_insert_grow_extent(s, ins);
    return rc;
}

} // namespace

const WCHAR* db_leftjust_where_clause(const WCHAR* clause) {
    if (clause == nullptr)
        return nullptr;
    while (*clause == u' ' || *clause == u'\t' || *clause == u'\n' || *clause == u'\r')
        ++clause;
    static const char kWhere[] = "where ";
    int k = 0;
    while (kWhere[k] != 0 && (clause[k] | 0x20) == kWhere[k])
        ++k;
    if (kWhere[k] == 0) {
        clause += k;
        while (*clause == u' ' || *clause == u'\t' || *clause == u'\n' || *clause == u'\r')
            ++clause;
    }
    return *clause != 0 ? clause : nullptr;
}

int DB_stream_init_update_table(_DB_StreamRecord* s, const ZE_REGINFO* reg, const WCHAR* table,
                                int16_t count, WCHAR** names, WCHAR* where_clause) {
    struct Owned {
        WCHAR* p;
        ~Owned() { std::free(p); }
    } owned{where_clause};
    if (s == nullptr || s->conn == nullptr || table == nullptr || names == nullptr || count <= 0)
        return ZE_INVALID_POINTER;
    DB_stream_clear_xerr(s);
    dupReset(s);
    const bool layered = reg != nullptr && reg->id != 0 && (reg->flags & kDupRegLayer) != 0;
    if (db_query_check_name(table, 0) != 0)
        return DB_INSERT_NAME_SYNTAX;
    const WCHAR* clause = db_leftjust_where_clause(where_clause);
    if (clause != nullptr && db_query_check_clause(clause) != 0)
        return DB_INSERT_NAME_SYNTAX;
    WCHAR database[DB_DATABASE_UNITS], owner[DB_OWNER_UNITS], tab[DB_TABLE_UNITS];
    db_parse_table_name(s->conn, table, s->user, database, owner, tab);
    int rc = dupSetUp(s, owner, tab, count, names);
    if (rc == 0)
        db_insert_stream(s, 0)->reg_id = reg != nullptr ? int32_t(reg->id) : 0;
    if (rc == 0 && layered)
        rc = dupLayer(s, count, names);
    if (rc == 0)
        rc = dupRaster(s, reg, count, names);
    if (rc == 0)
        rc = dupXml(s, reg, database);
    if (rc == 0 && clause != nullptr) {
        DB_UpdateStream* u = dupStream(s);
        const size_t units = ZES_wstrlen(clause) + 1;
        u->where = static_cast<WCHAR*>(std::malloc(units * sizeof(WCHAR)));
        if (u->where == nullptr)
            rc = ZE_OUT_OF_SVMEM;
        else
            std::memcpy(u->where, clause, units * sizeof(WCHAR));
    }
    if (rc != 0)
        dupReset(s);
    return rc;
}

int DB_stream_init_set_row(_DB_StreamRecord* s, const ZE_REGINFO* reg, int32_t row_id,
                           int16_t count, WCHAR** names) {
    if (s == nullptr || s->conn == nullptr || reg == nullptr || names == nullptr || count <= 0)
        return ZE_INVALID_POINTER;
    DB_stream_clear_xerr(s);
    dupReset(s);
    if (reg->rowid_column[0] == 0)
        return kDupNoRowIdColumn;
    if (db_query_check_name(reg->rowid_column, 0) != 0)
        return DB_INSERT_NAME_SYNTAX;
    // The last column names the row: with ids per row it is the row-id
    // column whatever the server called it.
    std::u16string last;
    std::vector<WCHAR*> own(names, names + count);
    if (row_id == -1) {
        last.assign(reg->rowid_column);
        own[size_t(count - 1)] = &last[0];
    }
    int rc = dupSetUp(s, reg->owner, reg->table, count, own.data());
    if (rc == 0)
        db_insert_stream(s, 0)->reg_id = int32_t(reg->id);
    if (rc == 0 && (reg->flags & kDupRegLayer) != 0)
        rc = dupLayer(s, count, own.data());
    if (rc == 0)
        rc = dupXml(s, reg, reg->database);
    if (rc == 0) {
        DB_UpdateStream* u = dupStream(s);
        u->by_row = 1;
        u->row_id = row_id;
        ZES_wstrncpy(u->rowid_column, reg->rowid_column, DB_COLUMN_UNITS - 1);
        rc = dupRaster(s, reg, count, own.data());
        if (rc == 0 && s->raster_column[0] != 0 && row_id > 0 &&
            ZES_wstrcasecmp(s->raster_column, reg->rowid_column) == 0)
            u->raster_id = row_id;
    }
    if (rc != 0)
        dupReset(s);
    return rc;
}

int db_update_stream_layer_of(_DB_StreamRecord* s, const WCHAR* table, int16_t count,
                              WCHAR** names) {
    if (s == nullptr || table == nullptr || dupStream(s) == nullptr ||
        db_insert_stream(s, 0) == nullptr)
        return ZE_INVALID_POINTER;
    return dupLayerOf(s, table, count, names);
}

int DB_stream_init_update_buffer(_DB_StreamRecord* s, int16_t count, const ZE_COLUMN_DEFW* defs) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_UpdateStream* u = dupStream(s);
    DB_InsertStream* ins = db_insert_stream(s, 0);
    if (u == nullptr || ins == nullptr || defs == nullptr || count != ins->num_columns)
        return ZE_INVALID_POINTER;
    for (int16_t i = 0; i < count; ++i) {
        const LONG type = defs[i].zel_type;
        if (type == ZE_XML_TYPE)
            continue;
        if (type == ZE_RASTER_TYPE && s->raster_column[0] != 0)
            continue; // the raster id (a table without one falls below)
        if (type <= 0 || type > ZE_NCLOB_TYPE || type == ZE_RASTER_TYPE ||
            (type == ZE_SHAPE_TYPE) != (i == ins->shape_index)) {
            ZES_print_zelerr(s->conn->error_log, 0,
                             "DB_stream_init_update_buffer::Invalid column data type (%d)\n",
                             int(type));
            return DB_INSERT_BAD_TYPE;
        }
    }
    ins->ready = 0;
    u->prepared = 0;
    const int rc = db_insert_take_edit_columns(s, ins, defs, count);
    if (rc != 0)
        return rc;
    ins->ready = 1;
    return 0;
}

int DB_stream_execute_update_table(_DB_StreamRecord* s, const int16_t* indicators, void** values,
                                   int32_t auto_log_file) {
    const int rc = dupRow(s, indicators, values, auto_log_file, "S_init_update_table");
    if (s != nullptr && rc != ZE_INVALID_POINTER) {
        s->executed = 1;
        if (dupStream(s) != nullptr)
            dupStream(s)->ran = 1;
    }
    return rc;
}

int DB_stream_execute_update_row(_DB_StreamRecord* s, const int16_t* indicators, void** values, int,
                                 const WCHAR*, int32_t auto_log_file) {
    if (s != nullptr && dupStream(s) != nullptr && !dupStream(s)->by_row)
        return ZE_INVALID_POINTER; // a where-clause stream names no row
    return dupRow(s, indicators, values, auto_log_file, "S_init_update_table_row");
}

int db_update_stream_match_state(_DB_StreamRecord* s, const int64_t* state_id) {
    DB_UpdateStream* u = s != nullptr ? dupStream(s) : nullptr;
    if (u == nullptr || !u->by_row || u->prepared)
        return ZE_INVALID_POINTER;
    u->match_state = state_id;
    return 0;
}

const WCHAR* db_update_stream_where(_DB_StreamRecord* s) {
    const DB_UpdateStream* u = s != nullptr ? dupStream(s) : nullptr;
    return u != nullptr ? u->where : nullptr;
}

// ---- The raster id of the rows an update stream edits ------------------------------------

namespace {

int dupRasterFail(_DB_StreamRecord* s, DB_UpdateStream* u, int rc) {
    db_cli_set_stream_err(&u->raster_query, s);
    db_cli_free(&u->raster_query);
    u->raster_query_made = 0;
    ZES_print_zelerr(s->conn->error_log, 0, "DB_stream_query_raster_id Error (%d)\n", rc);
    return rc == DB_CLI_ERR_LOST || rc == ZE_OUT_OF_SVMEM ? rc : DB_CLI_ERR_DBMS;
}

} // namespace

int DB_stream_query_raster_id(_DB_StreamRecord* s, const ZE_REGINFO* reg,
                              const _DB_StateSelect* state, const WCHAR* column,
                              const STREAM_ROW* row, int by_row, LONG* raster_id) {
    if (s == nullptr || s->conn == nullptr || raster_id == nullptr)
        return ZE_INVALID_POINTER;
    *raster_id = 0;
    DB_UpdateStream* u = dupStream(s);
    // A version's rows are edited on the versioned road, which keeps no
    // plain update set-up: the row as the edit state sees it.
    constexpr LONG kMultiversioned = 8;
    if (reg != nullptr && reg->id != 0 && (reg->flags & kMultiversioned) != 0 &&
        (u == nullptr || db_vedit_update_of(s)))
        return db_vedit_query_raster_id(s, reg, state, row, raster_id);
    if (u == nullptr || s->raster_column[0] == 0)
        return ZE_INVALID_POINTER;
    // The raster column is the row-id column: the row id is the raster id.
    if (column != nullptr && ZES_wstrcasecmp(column, s->raster_column) == 0) {
        *raster_id = by_row ? ZES_row_last_int32(row) : u->raster_id;
        return 0;
    }
    std::u16string text = u"SELECT ";
    text += s->raster_column;
    text += u" FROM ";
    text += u->table;
    const bool marker = u->by_row && (by_row || u->row_id == -1);
    if (u->by_row) {
        text += u" WHERE ";
        text += u->rowid_column;
        const std::string id = std::to_string(u->row_id);
        text += marker ? u" = ?" : u" = " + std::u16string(id.begin(), id.end());
    } else if (u->where != nullptr) {
        text += u" WHERE ";
        text += u->where;
    }
    if (!u->raster_query_made || u->raster_query_text == nullptr || *u->raster_query_text != text) {
        if (u->raster_query_made)
            db_cli_free(&u->raster_query);
        u->raster_query_made = 0;
        if (u->raster_query_text == nullptr)
            u->raster_query_text = new (std::nothrow) std::u16string;
        if (u->raster_query_text == nullptr)
            return ZE_OUT_OF_SVMEM;
        *u->raster_query_text = text;
        db_cli_init(s->conn, &u->raster_query);
        u->raster_query_made = 1;
        int rc = db_cli_prepare_stmt(&u->raster_query, text.c_str());
        if (rc == 0 && marker)
            rc = db_cli_bind_by_pos(&u->raster_query, SQL_C_SLONG, SQL_INTEGER, 0,
                                    &u->queried_row_id, 0, nullptr);
        if (rc == 0)
            rc = db_cli_define_by_pos(&u->raster_query, SQL_C_SLONG, &u->queried_raster_id,
                                      sizeof u->queried_raster_id, &u->queried_ind);
        if (rc != 0)
            return dupRasterFail(s, u, rc);
    }
    u->queried_row_id = ZES_row_last_int32(row);
    u->queried_raster_id = 0;
    // The where clause's dynamic parameters from the first marker.
    if (s->param_count > 0 && !u->by_row) {
        const int bound = db_stream_bind_parameter_values(s, &u->raster_query, 1);
        if (bound != 0)
            return bound;
    }
    int rc = db_cli_execute_stmt(&u->raster_query, 1);
    if (rc == 0 || rc == 1)
        rc = db_cli_fetch(&u->raster_query);
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS) {
        db_cli_close(&u->raster_query);
        return DB_RASTER_NOT_FOUND;
    }
    if (rc != 0 && rc != 1)
        return dupRasterFail(s, u, rc);
    // A row whose raster value is NULL holds no raster: id 0.
    *raster_id = u->queried_ind == SQL_NULL_DATA ? 0 : u->queried_raster_id;
    if (column != nullptr) {
        db_cli_close(&u->raster_query);
        return 0;
    }
    rc = db_cli_fetch(&u->raster_query);
    db_cli_close(&u->raster_query);
    if (rc == 0 || rc == 1) {
        ZES_print_zelerr(s->conn->error_log, 0,
                         "DB_stream_query_raster_id: selection not unique.\n");
        return DB_RASTER_SELECTION_NOT_UNIQUE;
    }
    if (rc != DB_CLI_END_OF_ROWS && rc != DB_CLI_NO_ROWS)
        return dupRasterFail(s, u, rc);
    return 0;
}
