// Insert streams over plain tables: the set-up that names the table and
// prepares its INSERT, the slots and fixed binds, and the rows.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dbquery.h"
#include "dbraster.h"
#include "dbstream.h"
#include "dbtrans.h"
#include "dbxml_io.h"
#include "sql_string.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Bit of the registration's flags that makes the set-up look up a layer. Without it no lookup
// runs, and shape_index keeps its -1.
constexpr LONG kDinRegLayer = 4;

// Frees the record itself along with its buffers, so whoever calls this directly must clear the
// stream's record and release pointers straight after. It may run on a half-built record:
// db_insert_stream zeroes the memory, and free accepts the pointers that were never set.
void dinRelease(_DB_StreamRecord*, void* record) {
    auto* ins = static_cast<DB_InsertStream*>(record);
    db_cli_free(&ins->def);
    std::free(ins->defs);
    std::free(ins->slot_buffer);
    std::free(ins->slots);
    std::free(ins->ind);
    std::free(ins->date_kinds);
    std::free(ins->shape_blob);
    std::free(ins->names);
    db_insert_free_layer(ins);
    std::free(ins);
}

// Matches exactly five characters, the length of an SQLSTATE, so state must hold at least five.
bool dinState(const DB_CLI_DEF* def, const char* state) {
    for (int i = 0; i < 5; ++i)
        if (def->sqlstate[i] != WCHAR(static_cast<unsigned char>(state[i])))
            return false;
    return true;
}

// "INSERT INTO t (a, b) VALUES (?,?)": the bare column part of each name.
int dinInsertText(_DB_StreamRecord* s, DB_InsertStream* ins, const WCHAR* table, int16_t count,
                  WCHAR** names, int versioned, SQLStringBuilder* b) {
    // Each step runs only while rc is 0, so the first failure falls through to the return and
    // leaves a partial text that must not be prepared.
    int rc = db_SQLstring_concat(b, "INSERT INTO ");
    if (rc == 0)
        rc = db_SQLstring_concatW(b, table);
    if (rc == 0)
        rc = db_SQLstring_concat(b, " (");
    for (int16_t i = 0; rc == 0 && i < count; ++i) {
        // The parse needs room for all three parts, but only the column part reaches the
        // statement.
        WCHAR owner[DB_OWNER_UNITS], tab[DB_TABLE_UNITS], column[DB_COLUMN_UNITS];
        db_parse_column_name(s->conn, names[i], s->user, nullptr, owner, tab, column);
        if (i > 0)
            rc = db_SQLstring_concat(b, ", ");
        if (rc == 0)
            rc = db_SQLstring_concatW(b, column);
    }
    if (rc == 0 && versioned)
        rc = db_SQLstring_concat(b, ", ZEL_STATE_ID");
    if (rc == 0)
        rc = db_SQLstring_concat(b, ") VALUES (");
    // The state id takes one marker behind the columns: two names with versioned set give "(a, b,
    // ZEL_STATE_ID) VALUES (?,?,?)".
    const int16_t markers = int16_t(count + (versioned ? 1 : 0));
    for (int16_t i = 0; rc == 0 && i < markers; ++i) {
        // The shape column gets the layer's writer call in place of a bare marker. With three
        // columns and shape_index 1 the list becomes "?, writer(...),?)", and since the call holds
        // two markers, the third column stands at marker 4. An index of -1 never matches.
        if (i == ins->shape_index) {
            rc = db_SQLstring_concat(b, " ");
            if (rc == 0)
                rc = db_insert_shape_writer(s, ins, b);
            if (rc == 0)
                rc = db_SQLstring_concat(b, i + 1 < markers ? "," : ")");
            continue;
        }
        rc = db_SQLstring_concat(b, i + 1 < markers ? "?," : "?)");
    }
    return rc;
}

} // namespace

// With create 0 this only looks up, and null means that no set-up has made a record. With create
// set, an existing record comes back unchanged, so a new set-up has to release the old one first.
DB_InsertStream* db_insert_stream(_DB_StreamRecord* s, int create) {
    if (s->insert.record != nullptr || !create)
        return static_cast<DB_InsertStream*>(s->insert.record);
    auto* ins = static_cast<DB_InsertStream*>(std::calloc(1, sizeof(DB_InsertStream)));
    if (ins == nullptr)
        return nullptr;
    db_cli_init(s->conn, &ins->def);
    // The zeroed record would otherwise name column 0 as the shape column.
    ins->shape_index = -1;
    s->insert.record = ins;
    s->insert.release = dinRelease;
    return ins;
}

// The target table is settled first, then the layer, then the text, because dinInsertText needs
// the layer and its shape column to write the VALUES list. A failure up to the allocation of the
// per-column arrays drops the record, so no half-prepared insert stays on the stream.
int DB_stream_init_insert_table(_DB_StreamRecord* s, const WCHAR* table, const ZE_REGINFO* reginfo,
                                int64_t state_id, int16_t count, WCHAR** names, void*) {
    if (s == nullptr || s->conn == nullptr || table == nullptr || names == nullptr || count <= 0)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = s->conn;
    DB_stream_clear_xerr(s);
    // An insert of an earlier set-up on this stream goes first.
    if (s->insert.record != nullptr) {
        dinRelease(s, s->insert.record);
        // The slot must be emptied, or db_insert_stream below would hand back the freed record.
        s->insert.record = nullptr;
        s->insert.release = nullptr;
    }
    // A version's rows go to the registration's adds table, whose spatial
    // column is of the layer's kind. A raster column holds the raster's id
    // (its tiles go in through the raster calls).
    const bool layered =
        reginfo != nullptr && reginfo->id != 0 && (reginfo->flags & kDinRegLayer) != 0;
    // A plain insert may come without a registration. A versioned one needs a positive id, which
    // names the adds table, and the code below reads the registration's owner.
    if (state_id != 0 && (reginfo == nullptr || reginfo->id <= 0))
        return ZE_INVALID_POINTER;
    // Names are identifiers: nothing a client sends changes the statement.
    if (db_query_check_name(table, 0) != 0)
        return DB_INSERT_NAME_SYNTAX;
    for (int16_t i = 0; i < count; ++i)
        if (names[i] == nullptr || db_query_check_name(names[i], 0) != 0)
            return DB_INSERT_NAME_SYNTAX;
    WCHAR database[DB_DATABASE_UNITS], owner[DB_OWNER_UNITS], tab[DB_TABLE_UNITS];
    db_parse_table_name(conn, table, s->user, database, owner, tab);
    WCHAR qualified[DB_NAME_OUT_UNITS];
    // For state 0 the rows go to the table as named, under its parsed owner. For another state and
    // registration 57 they go to A57 under the registration's owner, whatever owner the given name
    // carries.
    if (state_id != 0) {
        if (db_query_check_name(reginfo->owner, 0) != 0)
            return DB_INSERT_NAME_SYNTAX;
        db_make_adds_table_name(conn, int(reginfo->id), nullptr, reginfo->owner, qualified);
    } else {
        DB_table_make_name(nullptr, owner, tab, qualified);
    }
    DB_InsertStream* ins = db_insert_stream(s, 1);
    if (ins == nullptr)
        return ZE_OUT_OF_SVMEM;
    // Takes away the layer of an earlier set-up, which would otherwise stay when this table has
    // none.
    db_stream_set_layer(s, nullptr);
    ins->reg_id = reginfo != nullptr ? int32_t(reginfo->id) : 0;
    constexpr LONG kInsertPrivilege = 8;
    int rc = db_edit_keep_names(s, ins, count, names);
    if (rc == 0 && layered)
        rc = db_insert_find_layer(s, ins, table, count, names, kInsertPrivilege);
    if (rc != 0) {
        dinRelease(s, ins);
        s->insert.record = nullptr;
        s->insert.release = nullptr;
        return rc;
    }
    SQLStringBuilder text{};
    db_SQLstring_reset(&text);
    rc = dinInsertText(s, ins, qualified, count, names, state_id != 0, &text);
    if (rc == 0)
        rc = db_cli_prepare_stmt(&ins->def, text.text);
    // Running out of memory keeps its own code. Other failures are sorted by SQLSTATE, with two
    // states tested per cause. This has to happen before dinRelease, which frees the statement
    // that holds the state.
    if (rc != 0 && rc != ZE_OUT_OF_SVMEM) {
        if (dinState(&ins->def, "42S02") || dinState(&ins->def, "42704"))
            rc = ZE_TABLE_NOEXIST;
        else if (dinState(&ins->def, "42S22") || dinState(&ins->def, "42703"))
            rc = ZE_ATTR_NOEXIST;
        else if (dinState(&ins->def, "42501") || dinState(&ins->def, "42502"))
            rc = DB_INSERT_NO_PRIVILEGE;
        else {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_stream_init_insert_table Prepare Error (%d).\n%U\n", rc,
                             text.text);
            db_cli_set_stream_err(&ins->def, s);
            rc = DB_CLI_ERR_DBMS;
        }
    }
    db_SQLstring_free(&text);
    if (rc == 0) {
        ins->num_columns = count;
        const size_t n = size_t(count);
        // count is above 0 here, so a null from calloc can only mean that memory ran out.
        ins->slots = static_cast<void**>(std::calloc(n, sizeof(void*)));
        ins->ind = static_cast<SQLLEN*>(std::calloc(n, sizeof(SQLLEN)));
        ins->date_kinds = static_cast<int16_t*>(std::calloc(n, sizeof(int16_t)));
        if (ins->slots == nullptr || ins->ind == nullptr || ins->date_kinds == nullptr)
            rc = ZE_OUT_OF_SVMEM;
    }
    db_SQLstring_free(&text);
    if (rc != 0) {
        dinRelease(s, ins);
        s->insert.record = nullptr;
        s->insert.release = nullptr;
        return rc;
    }
    std::memset(s->attr.spatial_column, 0, sizeof s->attr.spatial_column);
    if (ins->layer != nullptr)
        ZES_wstrncpy(s->attr.spatial_column, ins->layer->spatial_column, DB_STREAM_NAME_UNITS - 1);
    // The raster column among the columns, when the table has one.
    rc = db_raster_column_init(s, count, names, table, reginfo, kInsertPrivilege);
    if (rc != 0)
        return rc;
    // The XML columns' documents belong to the registered table.
    rc = state_id != 0
             ? db_init_insert_update_xml_handle(s, database, reginfo->owner, reginfo->table)
             : db_init_insert_update_xml_handle(s, database, owner, tab);
    if (rc != 0)
        return rc;
    // The execute call reads these two to bind the state id, so they must agree with the marker
    // written into the text.
    s->versioned_insert = state_id != 0;
    s->versioned_insert_state = state_id;
    return 0;
}

int db_insert_take_edit_columns(_DB_StreamRecord* s, DB_InsertStream* ins,
                                const ZE_COLUMN_DEFW* defs, int16_t count) {
    // Works on a copy, so the caller's definitions keep their raster type while the slot is laid
    // out as the 32-bit raster id.
    std::vector<ZE_COLUMN_DEFW> own(defs, defs + count);
    for (ZE_COLUMN_DEFW& d : own)
        if (d.zel_type == ZE_RASTER_TYPE)
            d.zel_type = ZE_INT32_TYPE;
    int rc = db_xml_insert_init(s, own.data(), count);
    if (rc == 0)
        rc = db_insert_take_columns(s, ins, own.data(), count);
    return rc;
}

int DB_stream_init_array_insert(_DB_StreamRecord* s, int16_t count, const ZE_COLUMN_DEFW* defs,
                                int) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_InsertStream* ins = db_insert_stream(s, 0);
    // The count must equal the set-up's, because the slot and indicator arrays and the markers
    // were sized by it.
    if (ins == nullptr || defs == nullptr || count != ins->num_columns)
        return ZE_INVALID_POINTER;
    // A repeated call keeps the first definitions, even if it brings different ones.
    if (ins->ready)
        return 0;
    for (int16_t i = 0; i < count; ++i) {
        const LONG type = defs[i].zel_type;
        if (type == ZE_XML_TYPE || type == ZE_RASTER_TYPE)
            continue;
        // The two tests must agree: with shape_index 2, column 2 has to be a shape and a shape at
        // column 0 is refused. With -1 every shape is refused.
        if (type <= 0 || type > ZE_NCLOB_TYPE ||
            (type == ZE_SHAPE_TYPE) != (i == ins->shape_index)) {
            // A shape column belongs to a layer's table only.
            ZES_print_zelerr(s->conn->error_log, 0,
                             "DB_stream_init_array_insert::Invalid column data type (%d)\n",
                             int(type));
            return DB_INSERT_BAD_TYPE;
        }
    }
    int rc = db_insert_take_edit_columns(s, ins, defs, count);
    if (rc != 0)
        return rc;
    // Fixed-size values are bound once; large objects with every row.
    for (int16_t i = 0; i < count; ++i) {
        // Reads the record's definitions, not the caller's, so a raster column is bound as an
        // integer.
        const LONG type = ins->defs[i].zel_type;
        if (type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE ||
            type == ZE_SHAPE_TYPE)
            continue;
        // The bind keeps the addresses of the slot and the indicator, so later rows only overwrite
        // their contents. Neither array may be moved once this has run.
        rc = S_bind_column(s, &ins->def, i, i + 1, &ins->defs[i], ins->slots[i], &ins->ind[i]);
        if (rc != 0)
            return rc;
    }
    // Set only after every bind has succeeded, since the execute call refuses a stream that is not
    // ready.
    ins->ready = 1;
    s->array_insert = 1;
    return 0;
}

int DB_stream_execute_insert_table(_DB_StreamRecord* s, const int16_t* indicators, void** values,
                                   int commit, int32_t auto_log_file) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = s->conn;
    DB_stream_clear_xerr(s);
    DB_InsertStream* ins = db_insert_stream(s, 0);
    if (ins == nullptr || !ins->ready)
        return ZE_INVALID_POINTER;
    // A log file given with the row becomes the stream's automatic log.
    int rc = 0;
    // Attached before the row is written, so a log that cannot be used stops the call with nothing
    // inserted. Once a log is attached, later descriptors are ignored.
    if (auto_log_file > 0 && ins->autolog.fd <= 0 &&
        (rc = db_edit_autolog_attach(s, ins, auto_log_file)) != 0)
        return rc;
    // The plain values go in first, then the XML documents are stored and their ids take their
    // places in the slots.
    rc = S_copy_row_data(s, indicators, values);
    if (rc == 0)
        rc = db_execute_insert_xml(s, indicators, values);
    if (rc != 0)
        return rc;
    for (int i = 0; i < ins->num_columns; ++i) {
        const LONG type = ins->defs[i].zel_type;
        if (type != ZE_BLOB_TYPE && type != ZE_CLOB_TYPE && type != ZE_NCLOB_TYPE)
            continue;
        // A large object's data stays in the caller's memory and may differ with every row, so it
        // is bound anew and must stay valid until this call returns.
        rc = S_bind_column(s, &ins->def, i, i + 1, &ins->defs[i], ins->slots[i], &ins->ind[i]);
        if (rc != 0)
            return rc;
    }
    if (ins->shape_index >= 0 && (rc = db_insert_bind_shape(s, ins)) != 0)
        return rc;
    // A version's rows carry its state id behind the columns.
    if (s->versioned_insert) {
        // With three columns and a shape among them, the state id stands at marker 5, as the shape
        // takes two. Without a shape it is marker 4.
        db_cli_set_bind_pos(&ins->def, db_insert_marker_of(ins, ins->num_columns));
        rc = db_cli_bind_by_pos(&ins->def, SQL_C_SBIGINT, SQL_BIGINT, 0, &s->versioned_insert_state,
                                8, nullptr);
        if (rc != 0) {
            db_cli_set_stream_err(&ins->def, s);
            return DB_CLI_ERR_DBMS;
        }
    }
    rc = db_cli_execute_stmt(&ins->def, 1);
    // A result of 1 passes like 0, and the row is counted as written.
    if (rc != 0 && rc != 1) {
        ZES_print_zelerr(conn->error_log, 0, "DB_stream_execute_insert_table Execute Error (%d).\n",
                         rc);
        // The diagnostic is copied to the connection and the stream before the statement is
        // closed. A lost connection keeps its own code, so the caller can tell it from a refused
        // row.
        db_cli_set_xerr(conn, &ins->def);
        db_cli_set_stream_err(&ins->def, s);
        db_cli_close(&ins->def);
        return rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
    }
    db_cli_close(&ins->def);
    // A code returned from here on does not mean that the row was refused: it has been executed
    // and counted, but the commit control below is skipped.
    ++s->rows_done;
    // The row's id to the automatic log (a failure leaves the row written).
    if ((rc = db_edit_autolog_row(s, ins)) != 0)
        return rc;
    if ((rc = db_insert_grow_extent(s, ins)) != 0)
        return rc;
    if (commit != 0) {
        rc = DB_trans_auto_commit_control(conn);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int DB_stream_flush_buffered_inserts(_DB_StreamRecord* s) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    // No rows are held back, so only the commit control is left to run. A caller that passes
    // commit 0 with each row can end a batch with this one call.
    return DB_trans_auto_commit_control(s->conn);
}
