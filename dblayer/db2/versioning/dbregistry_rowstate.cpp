// Row state and versioned row edits of registered tables (dbregistry_rowstate.h).
#include "dbregistry_rowstate.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbcatalog_cache_layers.h"
#include "dbcli.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbheld_stmts.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbraster_io.h"
#include "dbroutine.h"
#include "dbstream.h"
#include "dbxml_io.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Bits of reg->flags, each tested on its own, so one registration can carry several. A value of
// 0x2048, for example, is multiversioned (0x8), has a raster column (0x40) and has XML columns
// (0x2000).
constexpr int kRegRowidEngine = 0x2;
constexpr int kRegRowidUser = 0x1;
constexpr int kRegLayer = 0x4;
constexpr int kRegMultiversion = 0x8;
constexpr int kRegRaster = 0x40;
constexpr int kRegXml = 0x2000;
// In the adds table ZEL_STATE_ID is the state that holds the version. In the deletes table it is
// the state of the version being hidden, with 0 for the base row, while DELETED_AT is the state
// that hides it.
constexpr const char16_t* kStateCol = u"ZEL_STATE_ID";
constexpr const char16_t* kDelRowCol = u"ZEL_DELETES_ROW_ID";
constexpr const char16_t* kDeletedAt = u"DELETED_AT";

// Widening char by char is enough here because %lld yields only ASCII digits and a minus sign.
std::u16string rsNumber(long long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%lld", v);
    return std::u16string(b, b + std::strlen(b));
}

// Empty database and owner fields are handed on as null pointers, not as empty strings. Callers
// pass an out buffer of DB_NAME_OUT_UNITS units.
void rsQualified(const ZE_REGINFO* reg, WCHAR* out) {
    DB_table_make_name(reg->database[0] != 0 ? reg->database : nullptr,
                       reg->owner[0] != 0 ? reg->owner : nullptr, reg->table, out);
}

// The registration's XML columns in column-id order (none without flag
// 0x2000): 0 or the cache's failure.
int rsXmlColumns(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                 std::vector<const DB_XmlCacheEntry*>* out) {
    // Cleared before the flag test, so the list is empty after a failure as well as for a table
    // without XML columns.
    out->clear();
    if ((reg->flags & kRegXml) == 0)
        return 0;
    int32_t count = 0;
    const DB_XmlCacheEntry** entries = nullptr;
    const int rc = db_xml_cache_table(conn, reg, &count, &entries);
    if (rc != 0)
        return rc;
    // Only the array of pointers is copied and freed. The entries pointed to are not the caller's
    // to free.
    out->assign(entries, entries + count);
    std::free(entries);
    return 0;
}

// The raster column of the registration's table: 0 with the record, or
// the lookup's code.
int rsRasterColumn(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, ZE_RASCOLINFO* rascol) {
    std::memset(rascol, 0, sizeof *rascol);
    WCHAR table[DB_NAME_OUT_UNITS], user[DB_NAME_UNITS + 1] = {0};
    // The lookup name is built from owner and table alone. The database part that rsQualified adds
    // is left out here.
    ZES_wsprintf(table, "%U.%U", reg->owner, reg->table);
    DB_instance_get_current_user(conn, user);
    return DB_rastercolumn_get_info_by_name(conn, nullptr, table, nullptr, reg->owner, rascol);
}

// Runs the row-state query on def and fetches one row.
int rsFetch(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, const std::u16string& sql, bool layer,
            size_t xml_count, bool raster, int32_t* state, int32_t* fid, SQLLEN* fid_ind,
            std::vector<int32_t>* xml, std::vector<SQLLEN>* xml_ind, int32_t* raster_id,
            SQLLEN* raster_ind) {
    // The select list must match the defines below in order: the state, the row id for layers
    // only, the XML ids, then the raster id. A flag that disagrees with the SQL text would shift
    // each later column into the wrong variable.
    int rc = db_cli_prepare_stmt(def, sql.c_str());
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_get_row_state ODBC oparse error (%d).\n", rc);
        db_cli_set_xerr(conn, def);
        return rc;
    }
    // The caller runs a second query on the same def, so the column positions have to start over.
    def->define_count = 0;
    rc = db_cli_define_by_pos(def, SQL_C_SLONG, state, 0, nullptr);
    if (rc == 0 && layer)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, fid, 0, fid_ind);
    // The addresses of the vector elements are given to the CLI, so both vectors must already have
    // xml_count elements and must not be resized before the fetch. The -1 stands for "no document"
    // until a value arrives.
    for (size_t i = 0; rc == 0 && i < xml_count; ++i) {
        (*xml)[i] = -1;
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &(*xml)[i], 0, &(*xml_ind)[i]);
    }
    if (rc == 0 && raster)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, raster_id, 0, raster_ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(def);
    // End of rows is passed on without recording an error, because it is an ordinary answer that
    // sends the caller on to its next query.
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, def);
        return ZE_DBMS_ERROR;
    }
    return rc;
}

// The rows of the business and adds tables that hold value in column
// (after the caller's own row went): 0 with *count, or -51.
int rsHolders(_DB_ConnectionRecord* conn, const WCHAR* t, const WCHAR* a, const WCHAR* column,
              int32_t value, int32_t* count) {
    WCHAR sql[3 * DB_NAME_OUT_UNITS + 160];
    // UNION ALL counts each holding row: two base rows and one adds row with the value give 3,
    // where a plain UNION would fold the equal values into 1.
    ZES_wsprintf(sql,
                 "SELECT COUNT(*) FROM (SELECT %U FROM %U WHERE %U = ? UNION ALL SELECT %U FROM "
                 "%U WHERE %U = ?) h",
                 column, t, column, column, a, column);
    *count = 0;
    // Both markers are bound to this one variable, which has to stay in scope until the statement
    // has run.
    int32_t p = value;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    for (int i = 0; rc == 0 && i < 2; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &p, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, count, 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    // COUNT(*) yields a row even for empty tables, so end of rows is treated as a failure here,
    // unlike in rsFetch.
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    return rc == 0 ? 0 : ZE_DBMS_ERROR;
}

} // namespace

// The cases are tried in a fixed order and the first that fits decides. With flags 0x41 and an
// integer row id column the row id column is chosen; if that column has another type, the raster
// column is chosen instead.
int DB_registered_table_get_row_query_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                             WCHAR* column) {
    // The registered name is taken without looking at the table.
    if ((reg->flags & kRegRowidEngine) != 0) {
        ZES_wstrncpy(column, reg->rowid_column, DB_COLUMN_UNITS);
        return 0;
    }
    WCHAR table[DB_NAME_OUT_UNITS];
    rsQualified(reg, table);
    if ((reg->flags & kRegRowidUser) != 0 && reg->rowid_column[0] != 0) {
        WCHAR sql[2 * DB_NAME_OUT_UNITS];
        // The select list has a single column, so defs[0] describes the row id column.
        ZES_wsprintf(sql, "SELECT %U FROM %U", reg->rowid_column, table);
        int16_t count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        int32_t* sizes = nullptr;
        int16_t* types = nullptr;
        const int rc = db_describe_sql_stmt(conn, sql, nullptr, &count, &defs, &sizes, &types);
        // rc is tested first, so defs is not read after a failed describe. Such a failure is not
        // returned; it counts as "not an integer" and the layer and raster cases are tried next.
        const bool integer = rc == 0 && count > 0 &&
                             (defs[0].zel_type == 1 || defs[0].zel_type == 2 ||
                              (defs[0].zel_type == 4 && defs[0].size == 32));
        // The three pointers start as null, so freeing them also holds when the describe filled
        // none of them.
        std::free(defs);
        std::free(sizes);
        std::free(types);
        if (integer) {
            ZES_wstrncpy(column, reg->rowid_column, DB_COLUMN_UNITS);
            return 0;
        }
    }
    if ((reg->flags & kRegLayer) != 0) {
        WCHAR user[DB_NAME_UNITS + 1] = {0};
        DB_instance_get_current_user(conn, user);
        _ZE_LayerRecord* layer = nullptr;
        // Only the return code of the lookup matters here. It comes before the row id test, so a
        // failed lookup is reported ahead of DB_ROWSTATE_NO_ROWID.
        const int rc = DB_layer_get_info_by_table_name(conn, nullptr, table, nullptr, user, &layer);
        if (rc != 0)
            return rc;
        if (reg->rowid_column[0] == 0)
            return DB_ROWSTATE_NO_ROWID;
        ZES_wstrncpy(column, reg->rowid_column, DB_COLUMN_UNITS);
        return 0;
    }
    if ((reg->flags & kRegRaster) != 0) {
        ZE_RASCOLINFO rascol;
        const int rc = rsRasterColumn(conn, reg, &rascol);
        if (rc != 0)
            return rc;
        ZES_wstrncpy(column, rascol.column, DB_COLUMN_UNITS);
        return 0;
    }
    return DB_ROWSTATE_NO_COLUMN;
}

// Finds the version of a row that the lineage sees, first in the business table (reported as state
// 0), then in the adds table. Say the lineage is 0,5,7 and state 5 edited row 12: the deletes
// entry made at 5 hides the base row, and the adds version of state 5 is returned with
// *version_state 5. *version_state and *shape_id are written only once a row was found.
int DB_registered_table_get_row_state(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                      const ZE_REGINFO* reg, int64_t state_id, const WCHAR* lineage,
                                      const _DB_ListSubquery* lineage1,
                                      const _DB_ListSubquery* lineage2, LONG row_id,
                                      int64_t* version_state, LONG* shape_id, LONG** xml_ids,
                                      LONG* raster_id) {
    (void)stream;
    (void)state_id;
    (void)lineage1;
    (void)lineage2;
    *raster_id = 0;
    // Reset before the first possible return, so the caller may free *xml_ids after any result.
    if (xml_ids != nullptr)
        *xml_ids = nullptr;
    WCHAR t[DB_NAME_OUT_UNITS], d[DB_NAME_OUT_UNITS], a[DB_NAME_OUT_UNITS];
    rsQualified(reg, t);
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, d);
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, a);
    const bool layer = (reg->flags & kRegLayer) != 0;
    if (layer) {
        WCHAR user[DB_NAME_UNITS + 1] = {0};
        DB_instance_get_current_user(conn, user);
        _ZE_LayerRecord* rec = nullptr;
        const int rc = DB_layer_get_info_by_table_name(conn, nullptr, t, nullptr, user, &rec);
        if (rc != 0)
            return rc;
    }
    // Starts with its own comma so it can be appended to any select list. Being empty also tells
    // rsFetch that there is no raster column to define.
    std::u16string raster_part;
    if ((reg->flags & kRegRaster) != 0) {
        ZE_RASCOLINFO rascol;
        const int rc = rsRasterColumn(conn, reg, &rascol);
        if (rc != 0)
            return rc;
        raster_part = u",b." + std::u16string(rascol.column);
    }
    std::vector<const DB_XmlCacheEntry*> xml;
    int rc = rsXmlColumns(conn, reg, &xml);
    if (rc != 0)
        return rc;
    // Columns A and B give ",b.A,b.B": the loop leaves a trailing comma, which pop_back removes.
    // Without XML columns a single blank stands in its place.
    std::u16string xml_list = u" ";
    if (!xml.empty()) {
        xml_list = u",";
        for (const DB_XmlCacheEntry* e : xml)
            xml_list += u"b." + std::u16string(e->column) + u",";
        xml_list.pop_back();
    }
    // The lineage text is spliced into IN (...), so it can be a list of ids or a subquery. A null
    // lineage becomes "0", which limits both queries to state 0.
    const std::u16string rid = reg->rowid_column, lin = lineage != nullptr ? lineage : u"0";
    const std::u16string id = rsNumber(row_id);
    // Base rows no delete entry of the lineage hides.
    std::u16string base;
    // The deletes entry is matched by row id only. Whatever version it names, an entry made within
    // the lineage takes the base row out of view.
    if (layer)
        base = u"SELECT 0,b." + rid + xml_list + raster_part + u" FROM   " + t + u" b WHERE b." +
               rid + u" = " + id + u" AND NOT EXISTS (       SELECT " + kDelRowCol + u", " +
               kStateCol + u" FROM " + d + u" d       WHERE " + kDeletedAt + u" IN (" + lin +
               u") AND b." + rid + u" = d." + kDelRowCol + u") ";
    else
        base = u"SELECT 0" + xml_list + raster_part + u" FROM " + t + u" b WHERE b." + rid +
               u" = " + id + u" AND    NOT EXISTS (    SELECT " + kDelRowCol + u", " + kStateCol +
               u"    FROM " + d + u" d    WHERE " + kDeletedAt + u" IN (" + lin + u") AND b." +
               rid + u" = d." + kDelRowCol + u")";
    std::u16string adds;
    // Here the deletes entry must match the version's state as well as the row id. If row 12 has
    // versions of states 5 and 7, the entry (5, 12, deleted at 7) hides the first and leaves the
    // second; matching on the row id alone would hide both.
    if (layer)
        adds = std::u16string(u"SELECT b.") + kStateCol + u",b." + rid + u" " + xml_list +
               raster_part + u" FROM " + a + u" b WHERE b." + rid + u" = " + id + u" AND b." +
               kStateCol + u" IN (" + lin + u") AND  NOT EXISTS (   SELECT " + kDelRowCol + u"," +
               kStateCol + u"   FROM " + d + u" d   WHERE " + kDeletedAt + u" IN (" + lin +
               u") AND         b." + kStateCol + u" = d." + kStateCol + u" AND         b." + rid +
               u" = d." + kDelRowCol + u" )";
    else
        adds = std::u16string(u"SELECT b.") + kStateCol + u" " + xml_list + raster_part +
               u" FROM " + a + u" b WHERE b." + rid + u" = " + id + u" AND b." + kStateCol +
               u" IN (" + lin + u") AND  NOT EXISTS (    SELECT " + kDelRowCol + u"," + kStateCol +
               u"    FROM " + d + u" d    WHERE " + kDeletedAt + u" IN (" + lin +
               u") AND          b." + kStateCol + u" = d." + kStateCol + u" AND          b." + rid +
               u" = d." + kDelRowCol + u") ";
    int32_t state = 0, fid = -1, ras = 0;
    SQLLEN fid_ind = 0, ras_ind = 0;
    std::vector<int32_t> ids(xml.size(), -1);
    std::vector<SQLLEN> ids_ind(xml.size(), 0);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = rsFetch(conn, &def, base, layer, xml.size(), !raster_part.empty(), &state, &fid, &fid_ind,
                 &ids, &ids_ind, &ras, &ras_ind);
    if (rc == DB_CLI_END_OF_ROWS) {
        // The cursor of the base query must be closed before the same def can prepare the adds
        // query.
        db_cli_close(&def);
        db_cli_reset_bind_params(&def);
        // Only the first row is fetched and the query has no ORDER BY, so this relies on the
        // lineage seeing at most one version of a row.
        rc = rsFetch(conn, &def, adds, layer, xml.size(), !raster_part.empty(), &state, &fid,
                     &fid_ind, &ids, &ids_ind, &ras, &ras_ind);
        if (rc == DB_CLI_END_OF_ROWS)
            rc = DB_ROWSTATE_NOT_FOUND;
    }
    // Freed ahead of the rc test so that each path releases the statement. The fetched values are
    // in locals and outlive it.
    db_cli_free(&def);
    if (rc != 0)
        return rc;
    *version_state = state;
    // The value comes from the row id column, which the WHERE clause ties to row_id. Tables
    // without a layer report -1.
    if (shape_id != nullptr)
        *shape_id = layer && fid_ind != SQL_NULL_DATA ? fid : -1;
    *raster_id = ras_ind == SQL_NULL_DATA ? 0 : ras;
    // The caller owns this malloc'ed array and frees it with free. It has one element per XML
    // column in column-id order, -1 for NULL; a NULL raster is reported as 0 instead. Without XML
    // columns *xml_ids stays null.
    if (xml_ids != nullptr && !xml.empty()) {
        auto* out = static_cast<LONG*>(std::malloc(xml.size() * sizeof(LONG)));
        if (out == nullptr)
            return ZE_OUT_OF_SVMEM;
        for (size_t i = 0; i < xml.size(); ++i)
            out[i] = ids_ind[i] == SQL_NULL_DATA ? -1 : ids[i];
        *xml_ids = out;
    }
    return 0;
}

// Hides one version of a row from deleting_state onwards in its lineage. version_state is the
// value get_row_state reported: hiding base row 12 in state 7 inserts (0, 12, 7).
int DB_registered_table_insert_delete_row(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                          LONG row_id, int64_t version_state,
                                          int64_t deleting_state) {
    WCHAR d[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 160];
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, d);
    char hidden[32], deleting[32];
    // The 64-bit state ids are turned into text first and enter the statement through %s; the row
    // id goes in as an int.
    std::snprintf(hidden, sizeof hidden, "%" PRId64, version_state);
    std::snprintf(deleting, sizeof deleting, "%" PRId64, deleting_state);
    ZES_wsprintf(sql, "INSERT INTO %U (%U,%U,%U) VALUES (%s,%d,%s)", d, kStateCol, kDelRowCol,
                 kDeletedAt, hidden, static_cast<int>(row_id), deleting);
    return db_execute_ddlsql(conn, sql, 1, 0);
}

// Removes one version from the adds table, then the raster and XML documents that no row holds any
// more. raster_id and xml_ids must have been read from the row beforehand, as get_row_state does,
// since they cannot be looked up once it is gone.
int DB_registered_table_delete_adds_row(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                        const ZE_REGINFO* reg, LONG layer_id, LONG row_id,
                                        int64_t state_id, LONG shape_id, const LONG* xml_ids,
                                        LONG raster_id) {
    (void)stream;
    (void)layer_id;
    (void)shape_id;
    WCHAR a[DB_NAME_OUT_UNITS], t[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 160];
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, a);
    rsQualified(reg, t);
    char state[32];
    std::snprintf(state, sizeof state, "%" PRId64, state_id);
    // The state is part of the condition, so versions of the same row in other states stay.
    ZES_wsprintf(sql, "DELETE FROM %U WHERE %U = %d AND %U = %s", a, reg->rowid_column,
                 static_cast<int>(row_id), kStateCol, state);
    // The row has to go before rsHolders counts, or it would be counted as a holder itself and
    // nothing would ever be dropped. A row that is already gone is no error, and its raster and
    // documents are still looked after.
    int rc = db_execute_ddlsql(conn, sql, 1, 0);
    if (rc != 0 && rc != DB_CLI_NO_ROWS)
        return rc;
    // 0 is what get_row_state reports for a NULL raster, so such rows skip the lookup.
    if ((reg->flags & kRegRaster) != 0 && raster_id > 0) {
        ZE_RASCOLINFO rascol;
        rc = rsRasterColumn(conn, reg, &rascol);
        if (rc != 0)
            return rc;
        int32_t used = 0;
        // If a base row shares raster 9 with the removed version, the count is now 1 and the
        // raster stays; at 0 it is deleted.
        rc = rsHolders(conn, t, a, rascol.column, raster_id, &used);
        if (rc != 0)
            return rc;
        // One row is being removed: the raster goes when no other row
        // holds it.
        if (!used) {
            rc = DB_raster_def_delete(conn, rascol.id, raster_id, 0);
            if (rc != 0)
                return rc;
        }
    }
    if ((reg->flags & kRegXml) != 0 && xml_ids != nullptr) {
        // xml_ids carries no length. It must have an element for each column of this list, in the
        // same column-id order.
        std::vector<const DB_XmlCacheEntry*> xml;
        rc = rsXmlColumns(conn, reg, &xml);
        if (rc != 0)
            return rc;
        // A failure inside the body sets rc and continues, which ends the loop through this
        // condition; the code is returned after it.
        for (size_t i = 0; i < xml.size() && rc == 0; ++i) {
            // Covers the -1 that stands for a NULL document.
            if (xml_ids[i] <= 0)
                continue;
            int32_t used = 0;
            rc = rsHolders(conn, t, a, xml[i]->column, xml_ids[i], &used);
            if (rc != 0 || used > 0)
                continue;
            WCHAR doc[DB_NAME_OUT_UNITS], del[DB_NAME_OUT_UNITS + 64];
            db_make_xmldoc_table_name(xml[i]->column_id, reg->database, reg->owner, doc);
            ZES_wsprintf(del, "DELETE FROM %U WHERE %s = %d", doc, "zel_xml_id",
                         static_cast<int>(xml_ids[i]));
            rc = db_execute_ddlsql(conn, del, 1, 0);
            // A document that is already missing is no failure, and rc must be 0 for the next
            // column to be handled.
            if (rc == DB_CLI_NO_ROWS)
                rc = 0;
        }
        if (rc != 0)
            return rc;
    }
    return 0;
}

namespace {

// Parameter buffers of the held procedure call. They live on the heap because the statement stays
// bound to these addresses from one call to the next, so the record must last as long as the
// statement.
struct FlagValues {
    int32_t registration_id;
    int64_t state_id;
    int32_t code;
    // Room for the message in UTF-16 units, plus one for the terminator; the bind below passes the
    // same size.
    WCHAR text[DB_CLI_SP_MSG_BYTES / 2 + 1];
    SQLLEN code_ind, text_ind;
    int32_t uses;
};

} // namespace

// Calls the procedure that flags the table as modified in a state, through a statement prepared
// once and kept on the connection. Apart from setup failures, a call with a state ends in a commit
// or a rollback on conn, so callers must not expect work they left open there to stay open. A null
// state only releases the statement.
int DB_registered_table_mark_modified(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      const ZE_STATEINFO* state) {
    if (state == nullptr) {
        // The statement and its record go until the next mark.
        if (conn->mark_modified != nullptr) {
            // The contents are released before the record that points to them, and the pointer is
            // cleared so that the next mark allocates afresh.
            db_held_query_free(conn->mark_modified);
            std::free(conn->mark_modified);
            conn->mark_modified = nullptr;
        }
        return 0;
    }
    if (conn->mark_modified == nullptr) {
        // calloc leaves in_use at 0, which sends the first call through the prepare step below.
        conn->mark_modified = static_cast<DB_HeldQuery*>(std::calloc(1, sizeof(DB_HeldQuery)));
        if (conn->mark_modified == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    DB_HeldQuery* h = conn->mark_modified;
    WCHAR name[DB_NAME_OUT_UNITS];
    // Built on every call, not just the first, because the status check at the end also needs the
    // name.
    db_make_proc_name(conn, "zel_flag_modified", nullptr, name);
    // Prepare and bind happen once. Later calls only change the bound values and execute again.
    if (!h->in_use) {
        h->values = std::calloc(1, sizeof(FlagValues));
        if (h->values == nullptr)
            return ZE_OUT_OF_SVMEM;
        auto* v = static_cast<FlagValues*>(h->values);
        WCHAR sql[DB_NAME_OUT_UNITS + 32];
        ZES_wsprintf(sql, "call %U(?,?,?,?)", name);
        db_cli_init2(conn, &h->def);
        int rc = db_cli_prepare_stmt(&h->def, sql);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&h->def, SQL_C_SLONG, SQL_INTEGER, 0, &v->registration_id, 0,
                                    nullptr);
        if (rc == 0)
            rc =
                db_cli_bind_by_pos(&h->def, SQL_C_SBIGINT, SQL_BIGINT, 0, &v->state_id, 0, nullptr);
        if (rc == 0)
            rc = db_cli_bind_output_by_pos(&h->def, SQL_C_SLONG, SQL_INTEGER, 0, &v->code, 0,
                                           &v->code_ind);
        if (rc == 0)
            rc = db_cli_bind_output_by_pos(&h->def, SQL_C_WCHAR, SQL_VARCHAR,
                                           DB_CLI_SP_MSG_BYTES / 2, v->text,
                                           DB_CLI_SP_MSG_BYTES / 2 + 1, &v->text_ind);
        // Set before rc is tested, so a failed setup reaches db_held_query_free with the record
        // marked as in use.
        h->in_use = 1;
        if (rc != 0) {
            db_cli_set_xerr(conn, &h->def);
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registered_table_mark_modified: %d, %U\n"
                             "DB_registered_table_mark_modified: %U\n",
                             rc, conn->xerr.err_msg1, conn->xerr.err_msg2);
            db_held_query_free(h);
            return ZE_DBMS_ERROR;
        }
    }
    auto* v = static_cast<FlagValues*>(h->values);
    ++v->uses;
    // The statement reads its inputs from these fields when it is executed, so they are filled
    // before that.
    v->registration_id = reg->id;
    v->state_id = state->state_id;
    // The outputs are cleared so that the result of an earlier call cannot be taken for this
    // one's.
    v->code = 0;
    v->text[0] = 0;
    int rc = db_cli_execute_stmt(&h->def, 1);
    // Closed whatever the outcome, so that the held statement can be executed again.
    db_cli_close(&h->def);
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        // The error is copied to the connection and logged before the rollback, which is a
        // database call of its own.
        db_cli_set_xerr(conn, &h->def);
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_registered_table_mark_modified: %d, %U\n"
                         "DB_registered_table_mark_modified: %U\n",
                         rc, conn->xerr.err_msg1, conn->xerr.err_msg2);
        db_rollback_ddlsql2(conn);
        db_held_query_free(h);
        return ZE_DBMS_ERROR;
    }
    // The call can succeed while the procedure reports a failure through its code and text. That
    // also rolls back, but the prepared statement is kept, whereas a failed execute drops it.
    rc = db_sp_call_status(conn, &h->def, v->code, v->code_ind, v->text, name);
    if (rc != 0) {
        db_rollback_ddlsql2(conn);
        return rc;
    }
    return db_commit_ddlsql2(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

int DB_registered_table_has_delta_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       int* has_rows) {
    *has_rows = 0;
    // A table that is not multiversioned is answered without a query.
    if ((reg->flags & kRegMultiversion) == 0)
        return 0;
    WCHAR tables[2][DB_NAME_OUT_UNITS];
    db_make_adds_table_name(conn, reg->id, reg->database, reg->owner, tables[0]);
    db_make_deletes_table_name(conn, reg->id, reg->database, reg->owner, tables[1]);
    // Adds are counted first, and the deletes table is queried only when they are empty or
    // missing. With 0 adds and 3 deletes entries the answer is 1.
    for (auto& table : tables) {
        WCHAR sql[DB_NAME_OUT_UNITS + 64];
        ZES_wsprintf(sql, "SELECT COUNT(*) FROM %U", table);
        int32_t count = 0;
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &count, 0, nullptr);
        if (rc == 0)
            rc = db_cli_execute_fetch(&def);
        // SQLSTATEs 42S02 and 42704 report an undefined table or object. A missing table counts as
        // empty and leaves no error on the connection. The state is read from def, so this has to
        // come before db_cli_free.
        const bool missing =
            rc != 0 && (db_cli_current_error(&def, "42S02") || db_cli_current_error(&def, "42704"));
        if (rc != 0 && !missing)
            db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        if (missing)
            continue;
        if (rc != 0)
            return ZE_DBMS_ERROR;
        if (count > 0) {
            *has_rows = 1;
            return 0;
        }
    }
    return 0;
}
