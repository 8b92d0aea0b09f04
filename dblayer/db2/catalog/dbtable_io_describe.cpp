// Tables of the DB2 layer: the columns of a table (the server's column
// registry, else DB2), column defaults, and the tables a user may use.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbcatalog_cache_layers.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "dbtrans.h"
#include "zel_errors.h"
#include "zel_schema.h"
#include "zeldb_xml.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelsys.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Answers what columns a table has, what their defaults are and which tables a user may use. A
// description comes from the server's column registry when it has the table; otherwise a SELECT is
// prepared, DB2's column types are read from it, and row-id, spatial, raster and XML columns are
// marked afterwards. The listing combines one catalog query over the user's own and granted tables
// with a filter on each fetched row. Results are handed out in malloc-family arrays that the
// caller frees, and the public describe and list calls also end the read they started.
enum : LONG {
    kDescRegRowId = 0x1,
    kDescRegRowIdByEngine = 0x2,
    kDescRegLayer = 0x4,
    kDescRegRaster = 0x40,
    kDescRegXml = 0x2000,
};

constexpr int kListSchemaUnits = 32;
constexpr int kListTableUnits = 129;
// These two lengths must match the [32] and [257] array dimensions in
// db_table_describe_default_values, since they bound the copies into the caller's rows.
constexpr int kDefaultNameUnits = 32;
constexpr int kDefaultTextUnits = 257;

// Writes a row-id type into every definition, NONE included, so nothing is left over from the
// description. The name must match the registration's row-id column exactly, case included; the
// by-engine flag then decides between ZEL and USER.
void setRowIdTypes(const ZE_REGINFO* reg, int n, ZE_COLUMN_DEFW* defs) {
    for (int i = 0; i < n; ++i) {
        SHORT type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        if (reg != nullptr && (reg->flags & kDescRegRowId) != 0 &&
            ZES_wstrcmp(defs[i].column_name, reg->rowid_column) == 0)
            type = (reg->flags & kDescRegRowIdByEngine) != 0
                       ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                       : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
        defs[i].row_id_type = type;
    }
}

// The size and digits described for the stored column mean nothing for a shape, so they are reset
// along with the type.
void makeShape(ZE_COLUMN_DEFW& d) {
    d.zel_type = ZE_SHAPE_TYPE;
    d.size = 0;
    d.decimal_digits = 0;
}

// The ST types are tested as a range, which relies on their codes lying between kStPoint and
// kStGeometry.
bool spatialDescribed(LONG type) {
    return type == ZE_BLOB_TYPE || (type >= db2tab::kStPoint && type <= db2tab::kStGeometry);
}

// Without a registration that names the layer: the column of the layer
// that the layers cache knows on the table (current user as default
// owner), when described as a BLOB, holds the layer's shapes.
void cachedLayerColumn(_DB_ConnectionRecord* conn, int16_t count, ZE_COLUMN_DEFW* defs,
                       const WCHAR* table) {
    WCHAR database[DB_NAME_OUT_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
          bare[DB_TABLE_UNITS] = {0};
    if (db_parse_table_name(conn, table, conn->current_user, database, owner, bare) != 0)
        return;
    for (int i = 0; i < count; ++i)
        if (defs[i].zel_type == ZE_BLOB_TYPE &&
            db_is_table_cached(conn, database, owner, bare, defs[i].column_name) != 0)
            makeShape(defs[i]);
}

// The layer's spatial column among the BLOB and ST-typed columns, from the
// engine's LAYERS table: 0 (also when there is none), or -51.
int findSpatialColumn(_DB_ConnectionRecord* conn, int16_t count, ZE_COLUMN_DEFW* defs,
                      const WCHAR* table) {
    // Without a BLOB column LAYERS is not queried, even if ST-typed columns are present. The check
    // also guarantees at least one condition in ors below, which the cut of its last four
    // characters depends on.
    bool blob = false;
    for (int i = 0; i < count; ++i)
        blob = blob || defs[i].zel_type == ZE_BLOB_TYPE;
    if (!blob)
        return 0;
    WCHAR owner[DB_OWNER_UNITS] = {0}, bare[DB_TABLE_UNITS] = {0}, layers[DB_NAME_OUT_UNITS];
    db_parse_table_name(conn, table, conn->current_user, nullptr, owner, bare);
    db_make_layer_table_name(conn, layers);
    std::u16string sql =
        db2sys::sqlf("SELECT spatial_column FROM %U WHERE table_name = '%U' AND owner = '%U' AND",
                     layers, db2sys::literal(bare).c_str(), db2sys::literal(owner).c_str());
    std::u16string ors;
    for (int i = 0; i < count; ++i)
        if (spatialDescribed(defs[i].zel_type))
            ors += db2sys::sqlf(" spatial_column = '%U' OR ",
                                db2sys::literal(defs[i].column_name).c_str());
    // Each condition ends in " OR ", and the last one is cut off here. For columns A and B the
    // text becomes spatial_column = 'A' OR spatial_column = 'B' inside the parentheses, so the ORs
    // cannot escape the table and owner conditions.
    sql += u" (" + ors.substr(0, ors.size() - 4) + u")";
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    WCHAR column[DB_COLUMN_UNITS + 1] = {0};
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, column, DB_COLUMN_UNITS + 1, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc == 0) {
        for (int i = 0; i < count; ++i) {
            // A scratch copy is upper-cased for the comparison, so the definition keeps the column
            // name as it was described.
            WCHAR upper[ZE_MAX_COLUMN_LEN];
            ZES_wstrcpy(upper, defs[i].column_name);
            UPPERCASE(conn, upper, ZE_MAX_COLUMN_LEN);
            if (ZES_wstrcmp(upper, column) == 0)
                makeShape(defs[i]);
        }
    } else if (rc != DB_CLI_END_OF_ROWS && rc != DB_CLI_NO_ROWS) {
        // The error is taken over from def before db_cli_free releases the statement. Finding no
        // row is not an error: the table simply has no spatial column to mark.
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return 0;
}

} // namespace

namespace {

int describeFromDbms(_DB_ConnectionRecord* conn, const WCHAR* table, const ZE_REGINFO* registration,
                     int16_t* count, ZE_COLUMN_DEFW** column_defs, int16_t** source_kinds,
                     int32_t** buffer_lengths) {
    *count = 0;
    *column_defs = nullptr;
    // The optional outputs are cleared before the first check that can fail, so a caller may
    // free() them after any result.
    if (source_kinds != nullptr)
        *source_kinds = nullptr;
    if (buffer_lengths != nullptr)
        *buffer_lengths = nullptr;
    if (db_table_check_name(conn, table) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    const std::u16string sql = db2sys::sqlf("SELECT * FROM %U", table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    // The SELECT is prepared but not executed: the column descriptions are available from the
    // prepared statement, and no row is read.
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc != 0) {
        // The diagnostics belong to the statement handle, so they are read before db_cli_free. A
        // prepare that failed without obtaining a handle passes null instead.
        SQLHSTMT h = def.hstmt;
        const DB_CliErrorRecord e = odbc_error(conn, h != nullptr ? &h : nullptr, rc);
        db_cli_free(&def);
        dberr(conn, e);
        // A lost connection and a memory shortage keep their own codes. Otherwise the SQLSTATE
        // decides: 42S02 is a missing table, 42502 a missing privilege, and anything else
        // ZE_DBMS_ERROR.
        if (rc == ZE_DBMS_CONNECTION_LOST || rc == ZE_OUT_OF_SVMEM)
            return rc;
        if (db2tab::sameState(e, "42S02"))
            return ZE_TABLE_NOEXIST;
        return db2tab::sameState(e, "42502") ? static_cast<int>(DB_TABLE_ERR_NO_PRIVILEGE)
                                             : static_cast<int>(ZE_DBMS_ERROR);
    }
    ZE_COLUMN_DEFW* defs = nullptr;
    int32_t* sizes = nullptr;
    int16_t* types = nullptr;
    int16_t n = 0;
    // The three arrays belong to this function from here on, until they are handed out or freed
    // below. The statement is released first, as the marking steps may run queries of their own.
    rc = db_describe_select(conn, nullptr, def.hstmt, &n, &defs, &sizes, &types);
    db_cli_free(&def);
    if (rc == 0) {
        setRowIdTypes(registration, n, defs);
        // A registration that carries the layer flag is checked against the LAYERS table, and a
        // failure there fails the description. In all other cases the layers cache is consulted,
        // which cannot fail the call.
        if (registration != nullptr && (registration->flags & kDescRegLayer) != 0)
            rc = findSpatialColumn(conn, n, defs, table);
        else
            cachedLayerColumn(conn, n, defs, table);
    }
    // The registration's raster column and XML columns, which the database
    // describes as integers.
    if (rc == 0 && registration != nullptr && (registration->flags & kDescRegRaster) != 0) {
        ZE_RASCOLINFO raster{};
        // A raster column that cannot be looked up does not fail the description: the column stays
        // an integer and the extended error is cleared, so a successful call leaves none behind. A
        // failing XML lookup, in contrast, is returned.
        if (db_registration_rastercolumn(conn, registration, &raster) == 0) {
            for (int i = 0; i < n; ++i)
                if (defs[i].zel_type == ZE_INT32_TYPE &&
                    ZES_wstrcasecmp(defs[i].column_name, raster.column) == 0) {
                    defs[i].zel_type = ZE_RASTER_TYPE;
                    defs[i].size = 0;
                    defs[i].decimal_digits = 0;
                }
        } else {
            DB_instance_clear_xerr(conn);
        }
    }
    if (rc == 0 && registration != nullptr && (registration->flags & kDescRegXml) != 0)
        rc = db_find_xml_column(conn, registration, n, defs);
    // One exit for a failure in describing or in any marking step. The arrays may still be null
    // here, which free() accepts, and the caller's outputs keep their cleared values.
    if (rc != 0) {
        std::free(defs);
        std::free(sizes);
        std::free(types);
        return rc;
    }
    *count = n;
    *column_defs = defs;
    // Ownership passes to the caller only for the arrays that were asked for; the others are freed
    // here.
    if (source_kinds != nullptr)
        *source_kinds = types;
    else
        std::free(types);
    if (buffer_lengths != nullptr)
        *buffer_lengths = sizes;
    else
        std::free(sizes);
    return 0;
}

} // namespace

int db_table_describe_from_dbms(_DB_ConnectionRecord* conn, const WCHAR* table,
                                const ZE_REGINFO* registration, int16_t* count,
                                ZE_COLUMN_DEFW** column_defs, int16_t** source_kinds,
                                int32_t** buffer_lengths) {
    if (conn == nullptr || count == nullptr || column_defs == nullptr)
        return ZE_INVALID_POINTER;
    return describeFromDbms(conn, table, registration, count, column_defs, source_kinds,
                            buffer_lengths);
}

int db_table_describe_in_work(_DB_ConnectionRecord* conn, const WCHAR* table,
                              const ZE_REGINFO* registration, int16_t* count,
                              ZE_COLUMN_DEFW** column_defs) {
    if (conn == nullptr || count == nullptr || column_defs == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *column_defs = nullptr;
    if (db_table_check_name(conn, table) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    void* list = nullptr;
    int16_t listed = 0;
    // A result of 0 means the registry answers for this table and DB2 is not asked. Any other
    // result is not reported; the description falls through to the SELECT at the end.
    if (db_get_reg_cols_list(conn, table, &list, &listed) == 0) {
        if (listed <= 0 || list == nullptr)
            return 0;
        const ZE_COLUMNINFO* columns = static_cast<const ZE_COLUMNINFO*>(list);
        ZE_COLUMN_DEFW* defs =
            static_cast<ZE_COLUMN_DEFW*>(std::calloc(size_t(listed), sizeof(ZE_COLUMN_DEFW)));
        if (defs == nullptr) {
            db_free_reg_cols_list(conn, listed, list);
            return ZE_OUT_OF_SVMEM;
        }
        for (int i = 0; i < listed; ++i) {
            const ZE_COLUMNINFO& c = columns[i];
            ZE_COLUMN_DEFW& d = defs[i];
            // The copy stops one unit short of the array, and the zeroes from calloc supply the
            // terminator for a name of full length.
            ZES_wstrncpy(d.column_name, c.column, ZE_MAX_COLUMN_LEN - 1);
            d.decimal_digits = static_cast<SHORT>(c.decimal_digits);
            d.size = c.size;
            d.nulls_allowed = (c.flags & ZE_COLUMNINFO_NULLS) != 0 ? 1 : 0;
            if (registration != nullptr) {
                d.zel_type = c.column_type;
                // The by-engine flag counts only together with the row-id flag: both set give ZEL,
                // the row-id flag alone gives USER, and without it the type is NONE.
                d.row_id_type = (c.flags & ZE_COLUMNINFO_ROWID) == 0
                                    ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE
                                : (c.flags & ZE_COLUMNINFO_ROWID_BY_ENGINE) != 0
                                    ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                                    : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
            } else {
                // Without a registration the caller sees the plain table: shape, raster and XML
                // columns are reported as 32-bit integers and no column is marked as a row id.
                // Other types are reported as registered.
                const bool hidden = c.column_type == ZE_SHAPE_TYPE ||
                                    c.column_type == ZE_RASTER_TYPE || c.column_type == ZE_XML_TYPE;
                d.zel_type = hidden ? ZE_INT32_TYPE : c.column_type;
                d.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
            }
        }
        db_free_reg_cols_list(conn, listed, list);
        *count = listed;
        *column_defs = defs;
        return 0;
    }
    // A failed lookup may still have left a list, which is released before DB2 is asked.
    if (list != nullptr)
        db_free_reg_cols_list(conn, listed, list);
    return db_table_describe_from_dbms(conn, table, registration, count, column_defs, nullptr,
                                       nullptr);
}

// Runs the in-work form and then ends the read, also when the description failed, since a failed
// attempt may have prepared a statement too. The exception is ZE_INVALID_POINTER, where nothing
// was read.
int DB_table_describe(_DB_ConnectionRecord* conn, const WCHAR* table,
                      const ZE_REGINFO* registration, int16_t* count,
                      ZE_COLUMN_DEFW** column_defs) {
    const int rc = db_table_describe_in_work(conn, table, registration, count, column_defs);
    // Describing the table prepared a SELECT on it: the lock that took ends
    // with the read (outside a user transaction), so another session's DDL
    // on the table does not wait for this connection's next statement.
    if (conn != nullptr && rc != ZE_INVALID_POINTER)
        db_end_read(conn);
    return rc;
}

int db_table_describe_default_values(_DB_ConnectionRecord* conn, const void*, const WCHAR* owner,
                                     const WCHAR* table, int n, WCHAR (*names)[32],
                                     WCHAR (*texts)[257]) {
    if (conn == nullptr || owner == nullptr || table == nullptr || (n > 0 && names == nullptr) ||
        (n > 0 && texts == nullptr))
        return ZE_INVALID_POINTER;
    // Every entry starts empty, so a table with fewer than n columns leaves empty names and texts
    // in the remaining rows.
    for (int i = 0; i < n; ++i) {
        names[i][0] = 0;
        texts[i][0] = 0;
    }
    const std::u16string sql =
        db2sys::sqlf("SELECT colname, default FROM syscat.columns WHERE tabschema = '%U' AND "
                     "tabname = '%U' ORDER BY colno ",
                     db2sys::literal(owner).c_str(), db2sys::literal(table).c_str());
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    WCHAR name[kDefaultNameUnits] = {0}, text[kDefaultTextUnits] = {0};
    SQLLEN name_ind = 0, text_ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, name, kDefaultNameUnits, &name_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, text, kDefaultTextUnits, &text_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    for (int row = 0; rc == 0 && (rc = db_cli_fetch(&def)) == 0; ++row) {
        // Surplus rows are read and ignored instead of ending the loop, because the check below
        // accepts only the end of the rows as success. With n = 3 and five columns, rows 3 and 4
        // pass through here.
        if (row >= n)
            continue;
        ZES_wstrncpy(names[row], name_ind == SQL_NULL_DATA ? u"" : name, kDefaultNameUnits - 1);
        names[row][kDefaultNameUnits - 1] = 0;
        // A NULL default writes nothing to the buffer, which may still hold the previous row's
        // text. Skipping the copy leaves the entry empty, as it was set at the start.
        if (text_ind != SQL_NULL_DATA) {
            ZES_wstrncpy(texts[row], text, kDefaultTextUnits - 1);
            texts[row][kDefaultTextUnits - 1] = 0;
        }
    }
    if (rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return 0;
}

// ---- Listing ----------------------------------------------------------------------

namespace {

// The listing query names these 28 entries one by one: a name added or removed here also needs its
// ('%s') in kListFormat and its t[] argument in DB_table_list.
const char* const kSystemTables[] = {"COLUMN_REGISTRY",
                                     "COMPRESS_LOG",
                                     "CURRENT_STATE_LINEAGE",
                                     "DBTUNE",
                                     "GCDRULES",
                                     "LAYERS",
                                     "LAYER_LOCKS",
                                     "LINEAGES_MODIFIED",
                                     "LOCATORS",
                                     "METADATA",
                                     "MVTABLES_MODIFIED",
                                     "OBJECT_LOCKS",
                                     "PROCESS_INFORMATION",
                                     "RASTER_COLUMNS",
                                     "ZEL_ARCHIVES",
                                     "ZEL_XML_COLUMNS",
                                     "ZEL_XML_INDEXES",
                                     "ZEL_XML_INDEX_TAGS",
                                     "SERVER_CONFIG",
                                     "SPATIAL_REFERENCE_AUX",
                                     "STATES",
                                     "STATE_LINEAGES",
                                     "STATE_LOCKS",
                                     "TABLES_MODIFIED",
                                     "TABLE_LOCKS",
                                     "TABLE_REGISTRY",
                                     "VERSION",
                                     "VERSIONS"};

// Three parts, evaluated from left to right: tables the user defined, united with tables granted
// to the user, its groups or PUBLIC, minus the engine's system tables. The privilege conditions
// sit in the second part only, so a user's own tables are listed whatever the mask. UNION removes
// duplicates, so a table granted both to the user and to PUBLIC appears once.
const char kListFormat[] =
    "SELECT RTRIM(tbls.TABSCHEMA), tbls.TABNAME FROM SYSCAT.TABLES tbls WHERE tbls.DEFINER != "
    "'SYSIBM' AND    tbls.DEFINER != 'SYSIBMADM' AND    tbls.DEFINER !='SYSCAT' AND    "
    "tbls.DEFINER !='SYSCATV82' AND    tbls.DEFINER !='DB2EXT' AND    tbls.DEFINER != 'SYSSTAT' "
    "AND    tbls.DEFINER = '%U' AND    tbls.TABSCHEMA != 'DB2EXT' AND    tbls.TABSCHEMA != "
    "'ST_INFORMTN_SCHEMA' AND    tbls.TABSCHEMA != 'SYSTOOLS' AND    tbls.TABNAME NOT LIKE "
    "'KEYSET_%s' AND    tbls.TABNAME NOT LIKE 'ZEL_%s' UNION SELECT RTRIM(tbls.TABSCHEMA), "
    "tbls.TABNAME FROM SYSCAT.TABLES tbls, SYSCAT.TABAUTH auth WHERE tbls.TABNAME = auth.TABNAME "
    "AND  tbls.TABNAME NOT LIKE 'KEYSET_%s' AND  tbls.TABNAME NOT LIKE 'ZEL_%s' AND  "
    "auth.TABSCHEMA != 'SYSIBM' AND  auth.TABSCHEMA != 'SYSIBMADM' AND  auth.TABSCHEMA != "
    "'SYSCAT' AND  auth.TABSCHEMA != 'SYSCATV82' AND  auth.TABSCHEMA != 'DB2EXT' AND  "
    "auth.TABSCHEMA != 'SYSSTAT' AND  auth.TABSCHEMA != 'SYSTOOLS' AND  tbls.TABSCHEMA = "
    "auth.TABSCHEMA   AND auth.GRANTEE IN (%U,'PUBLIC') %U EXCEPT SELECT RTRIM(tbls.TABSCHEMA), "
    "tbls.TABNAME FROM SYSCAT.TABLES tbls,    (VALUES ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), "
    "('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), "
    "('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), ('%s'), "
    "('%s')    ) l (TABNAME) WHERE tbls.DEFINER = '%s'   AND tbls.TABNAME = l.TABNAME ";

// Only the text is folded to lower case, so the prefix must be given in lower case: "ZEL_AUX_12"
// starts with "zel_aux_". A text shorter than the prefix fails at its terminator, before anything
// behind it is read.
bool startsWithCase(const WCHAR* text, const char* prefix) {
    for (; *prefix; ++prefix, ++text) {
        WCHAR c = *text;
        if (c >= u'A' && c <= u'Z')
            c = static_cast<WCHAR>(c - u'A' + u'a');
        if (c != static_cast<WCHAR>(*prefix))
            return false;
    }
    return true;
}

} // namespace

// The grantee list of a user: its operating-system groups upper-cased, then
// the user, each as a quoted literal. A user the system does not know has no
// groups. 0 or the failure of the group lookup.
int db2tab_grantee_list(_DB_ConnectionRecord* conn, const WCHAR* user, std::u16string& out) {
    out.clear();
    char narrow[4 * DB_NAME_UNITS + 1] = {0};
    ZES_ACharsFromWChars(narrow, user, -1);
    int groups = 0;
    char** list = nullptr;
    const int rc = ZES_GetUserGroups(narrow, &groups, &list);
    // ZE_LOGIN_NOT_ALLOWED stands for a user the system does not know. It is let through, and the
    // loop and the release below are skipped because rc is not 0.
    if (rc != 0 && rc != ZE_LOGIN_NOT_ALLOWED)
        return rc;
    for (int i = 0; rc == 0 && i < groups; ++i) {
        WCHAR group[27] = {0};
        // At most 26 bytes are taken, leaving the last unit as terminator. The cast to unsigned
        // char keeps a byte above 127 from being sign-extended into a different character.
        for (int k = 0; k < 26 && list[i][k] != 0; ++k)
            group[k] = static_cast<unsigned char>(list[i][k]);
        UPPERCASE(conn, group, 27);
        out += db2sys::sqlf("'%U',", db2sys::literal(group).c_str());
    }
    if (rc == 0)
        ZES_FreeGroups(groups, list);
    // Each group brings its own trailing comma and the user comes last without one, so the list is
    // valid with no groups at all. User ANNA in staff and dba gives 'STAFF','DBA','ANNA'.
    out += db2sys::sqlf("'%U'", db2sys::literal(user).c_str());
    return 0;
}

int S_is_support_table(const WCHAR* table) {
    if (table == nullptr || table[0] == 0)
        return 0;
    const WCHAR first = table[0];
    static const char16_t kLetters[] = u"ABDILabdil";
    bool letter = false;
    for (const char16_t* p = kLetters; *p; ++p)
        letter = letter || *p == first;
    // One of the listed letters, in either case, followed by nothing but digits marks an engine
    // table: "A12" and "d7" match, while "A12B" does not and goes on to the prefix test.
    if (letter) {
        bool digits = true;
        for (const WCHAR* p = table + 1; *p; ++p)
            digits = digits && *p >= u'0' && *p <= u'9';
        if (digits)
            return 1;
    }
    static const char* const kPrefixes[] = {
        "zel_xml_doc",      "zel_xml_idx", "zel_logfile_pool", "zel_logpool_", "zel_logfiles",
        "zel_logfile_data", "zel_aux_",    "zel_blk_",         "zel_bnd_",     "zel_ras_"};
    for (const char* prefix : kPrefixes)
        if (startsWithCase(table, prefix))
            return 1;
    return 0;
}

// Frees each text and then the array, so count must be the one DB_table_list returned with it. A
// null array is accepted.
void DB_table_list_free(int32_t count, WCHAR** tables) {
    if (tables == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        std::free(tables[i]);
    std::free(tables);
}

int DB_table_list(_DB_ConnectionRecord* conn, int32_t privileges, const WCHAR* user, int32_t* count,
                  WCHAR*** tables) {
    if (conn == nullptr || user == nullptr || count == nullptr || tables == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *tables = nullptr;
    conn->xerr.ext_error = 0;
    WCHAR name[DB_NAME_UNITS + 1] = {0};
    // This follows DB2's identifier rule: a quoted name keeps its case and loses its quotes, an
    // unquoted one is upper-cased. "Anna" in double quotes stays Anna, while plain anna is looked
    // up as ANNA.
    if (user[0] == u'"') {
        ZES_wstrncpy(name, user + 1, DB_NAME_UNITS);
        const size_t len = ZES_wstrlen(name);
        if (len > 0 && name[len - 1] == u'"')
            name[len - 1] = 0;
    } else {
        ZES_wstrncpy(name, user, DB_NAME_UNITS);
        UPPERCASE(conn, name, DB_NAME_UNITS + 1);
    }
    std::u16string conditions;
    // In SYSCAT.TABAUTH 'Y' means the privilege is held and 'G' that it can also be granted on.
    // The conditions are joined with AND on one row, so mask 10 (SELECT 2 + INSERT 8) needs a
    // single grant row showing both. Mask 0 adds no condition, and any grant row is enough.
    if (privileges & DB_TABLE_PRIV_SELECT)
        conditions += u" AND (SELECTAUTH = 'Y' OR SELECTAUTH = 'G') ";
    if (privileges & DB_TABLE_PRIV_UPDATE)
        conditions += u" AND (UPDATEAUTH = 'Y' OR UPDATEAUTH = 'G') ";
    if (privileges & DB_TABLE_PRIV_INSERT)
        conditions += u" AND (INSERTAUTH = 'Y' OR INSERTAUTH = 'G') ";
    if (privileges & DB_TABLE_PRIV_DELETE)
        conditions += u" AND (DELETEAUTH = 'Y' OR DELETEAUTH = 'G') ";
    std::u16string grantees;
    int rc = db2tab_grantee_list(conn, name, grantees);
    if (rc != 0)
        return rc;
    // The LIKE wildcard is passed as an argument because a bare percent sign in kListFormat would
    // be read as a format specification. It fills the four LIKE patterns, such as 'KEYSET_%'.
    const char* s = "%";
    const char* const* t = kSystemTables;
    const std::u16string sql =
        db2sys::sqlf(kListFormat, db2sys::literal(name).c_str(), s, s, s, s, grantees.c_str(),
                     conditions.c_str(), t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9],
                     t[10], t[11], t[12], t[13], t[14], t[15], t[16], t[17], t[18], t[19], t[20],
                     t[21], t[22], t[23], t[24], t[25], t[26], t[27], "ZEL");
    // An empty text means that the statement could not be formatted, since kListFormat itself is
    // not empty.
    if (sql.empty())
        return ZE_OUT_OF_SVMEM;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    WCHAR schema[kListSchemaUnits + 1] = {0}, table[kListTableUnits + 1] = {0};
    rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, schema, kListSchemaUnits + 1, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, table, kListTableUnits + 1, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    int32_t used = 0, room = 0;
    WCHAR** list = nullptr;
    int result = 0;
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        // DB2GSE is the schema of DB2's Spatial Extender. Support tables are recognised here and
        // not in the query, because the test for a letter followed by digits has no simple LIKE
        // pattern.
        if (ZES_wstrcmp(schema, u"DB2GSE") == 0 || S_is_support_table(table))
            continue;
        // The array grows by doubling: 16, 32, 64 and so on. The result of realloc goes to a
        // separate pointer, because a failure leaves the old block valid and still needed.
        if (used == room) {
            const int32_t grown = room == 0 ? 16 : room * 2;
            WCHAR** bigger =
                static_cast<WCHAR**>(std::realloc(list, size_t(grown) * sizeof(WCHAR*)));
            if (bigger == nullptr) {
                result = ZE_OUT_OF_SVMEM;
                break;
            }
            list = bigger;
            room = grown;
        }
        // The text is sized from the finished name plus its terminator and allocated with malloc,
        // to match the free() in DB_table_list_free.
        const std::u16string full = db2sys::sqlf("%U.%U.%U", conn->current_database, schema, table);
        WCHAR* entry = static_cast<WCHAR*>(std::malloc((full.size() + 1) * sizeof(WCHAR)));
        if (entry == nullptr) {
            result = ZE_OUT_OF_SVMEM;
            break;
        }
        std::memcpy(entry, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
        list[used++] = entry;
    }
    // This branch handles database failures: the error is saved and logged while def still holds
    // it, then the list is freed and the outputs stay empty. A memory shortage has set result and
    // passes by.
    if (result == 0 && rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        ZES_print_zelerr(conn->error_log, 0, "DB_table_list: %d, %U\nDB_table_list: %U\n",
                         static_cast<int>(def.native_error), def.sqlstate, def.message);
        db_cli_free(&def);
        DB_table_list_free(used, list);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    // Reached with a complete list or after a memory shortage. In the second case the entries
    // gathered so far are handed out together with ZE_OUT_OF_SVMEM, so the caller frees the list
    // then as well.
    DB_trans_def_commit(conn);
    *count = used;
    *tables = list;
    return result;
}

int DB_is_first_layer(_DB_ConnectionRecord*) {
    return 1;
}
