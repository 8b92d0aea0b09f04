// DBMS information, dates and the Oracle error map of the Oracle database
// layer.

#include "dbmisc_io.h"

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dbname_list.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbutil.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace dbmisc_detail {

// Answers questions about the DBMS from constant tables, converts between Oracle's seven-byte DATE
// and struct tm, and turns Oracle error numbers into engine codes. Resolving a shape attribute
// goes further: it looks up the layer and, for the feature id of a spatial type, the table's
// registration. The server's clock is queried through a statement whose DATE result passes through
// the conversion here, and the difference from the local clock is then kept in the connection
// record for later calls.
enum {
    ZE_DBMS_NOT_SUPPORTED = -1008,
    ZE_VERSION_EXISTS = -89,
    ZE_SQL_SYNTAX = -42,
    ZE_LAYER_NOEXIST = -20,
    ZE_COLUMN_INDEX_NOEXIST = -64,
};

// The SQL functions of the engine's function table, by index; "NONE" marks
// one the DBMS lacks.
const char* const function_names[DB_DBMS_FUNCTION_COUNT] = {
    "UPPER",  "LOWER",   "CONCAT",   "ASCII",  "LENGTH", "LENGTHB", "CHR",   "LTRIM", "RTRIM",
    "SUBSTR", "SUBSTRB", "SOUNDEX",  "NONE",   "NONE",   "CEIL",    "FLOOR", "ROUND", "LN",
    "NONE",   "LOG",     "MOD",      "POWER",  "SIGN",   "TRUNC",   "SINH",  "COSH",  "TANH",
    "NONE",   "NONE",    "NONE",     "NONE",   "SIN",    "COS",     "TAN",   "NONE",  "NONE",
    "NONE",   "ABS",     "VARIANCE", "STDDEV", "AVG",    "COUNT",   "MAX",   "MIN",   "SUM",
    "NONE",   "NONE",    "CAST",     "USER",   "%",      "_",       "\"",    "\"",    "NONE",
    "NONE",   "ESCAPE",  "",
};

// Reserved words. (CONNECT and PCTFREE are Oracle's words.)
const char* const reserved_keywords[DB_DBMS_KEYWORD_COUNT] = {
    "ACCESS",     "ADD",      "ALL",       "ALTER",   "AND",        "ANY",      "AS",
    "ASC",        "AUDIT",    "AVG",       "BETWEEN", "BY",         "CHAR",     "CHARACTER",
    "CHECK",      "CLUSTER",  "COLUMN",    "COMMENT", "COMPRESS",   "CONNECT",  "CREATE",
    "CURRENT",    "DATE",     "DECIMAL",   "DEFAULT", "DELETE",     "DESC",     "DISTINCT",
    "DROP",       "ELSE",     "EXCLUSIVE", "EXEC",    "EXISTS",     "FETCH",    "FILE",
    "FLOAT",      "FOR",      "FROM",      "GRANT",   "GROUP",      "HAVING",   "IDENTIFIED",
    "IMMEDIATE",  "IN",       "INCREMENT", "INDEX",   "INITIAL",    "INSERT",   "INTEGER",
    "INTERSECT",  "INTO",     "IS",        "LEVEL",   "LIKE",       "LOCK",     "LONG",
    "MAXEXTENT",  "MINUS",    "MLSLABEL",  "MODE",    "MODIFY",     "NOAUDIT",  "NOCOMPRESS",
    "NOT",        "NOWAIT",   "NULL",      "NUMBER",  "OF",         "OFFLINE",  "ON",
    "ONLINE",     "OPTION",   "OR",        "ORDER",   "PLI",        "PCTFREE",  "PRIOR",
    "PRIVILEGES", "PUBLIC",   "RAW",       "RENAME",  "RESOURCE",   "REVOKE",   "ROW",
    "ROWID",      "ROWLABEL", "ROWNUM",    "ROWS",    "SELECT",     "SESSION",  "SET",
    "SHARE",      "SIZE",     "SMALLINT",  "START",   "SUCCESSFUL", "SYNONYM",  "SYSDATE",
    "TABLE",      "THEN",     "TO",        "TRIGGER", "UID",        "UNION",    "UNIQUE",
    "UPDATE",     "USER",     "VALIDATE",  "VALUES",  "VARCHAR",    "VARCHAR2", "VIEW",
    "WHENEVER",   "WHERE",    "WITH",
};

// The Oracle map: numbers and the engine code they give.
struct OraMapRow {
    int oracle;
    int engine;
};
// The numbers are held without a sign, and a number found in no row becomes ZE_DBMS_ERROR. 1403
// and 955 have no row because db_oracle_error_code answers them before it searches here.
const OraMapRow ora_map[] = {
    {0, ZE_SUCCESS},
    {28, ZE_DBMS_CONNECTION_LOST},
    {1012, ZE_DBMS_CONNECTION_LOST},
    {1089, ZE_DBMS_CONNECTION_LOST},
    {1092, ZE_DBMS_CONNECTION_LOST},
    {3113, ZE_DBMS_CONNECTION_LOST},
    {3114, ZE_DBMS_CONNECTION_LOST},
    {904, ZE_SQL_SYNTAX},
    {920, ZE_SQL_SYNTAX},
    {942, ZE_LAYER_NOEXIST},
    {1405, ZE_FINISHED},
    {1430, ZE_FINISHED},
    {1418, ZE_COLUMN_INDEX_NOEXIST},
};

} // namespace dbmisc_detail

// ---- DBMS information ------------------------------------------------------------

const char* DB_dbms_get_name() {
    using namespace dbmisc_detail;
    return "Oracle";
}

int DB_dbms_get_function_name(LONG* count, WCHAR*** names) {
    using namespace dbmisc_detail;
    // The constant is both the array's bound and the count passed on. A name added to the table
    // needs the constant raised with it, and a constant raised alone would leave a null pointer at
    // the end. The keyword list works the same way.
    return db_name_list_from_table(function_names, DB_DBMS_FUNCTION_COUNT, DB_DBMS_NAME_BYTES,
                                   count, names);
}

int DB_dbms_get_reserved_keyword_list(LONG* count, WCHAR*** keywords) {
    using namespace dbmisc_detail;
    return db_name_list_from_table(reserved_keywords, DB_DBMS_KEYWORD_COUNT, DB_DBMS_NAME_BYTES,
                                   count, keywords);
}

int DB_dbms_get_qualify_rules(LONG* rules, WCHAR* separators) {
    using namespace dbmisc_detail;
    if (!rules || !separators)
        return ZE_INVALID_PARAM_VALUE;
    *rules = DB_DBMS_QUALIFY_RULES;
    // Three separator characters and the terminator: the caller's buffer needs at least four
    // units.
    ZES_WCharsFromAChars(separators, " ..", -1);
    return 0;
}

const char* DB_dbms_get_nlsenv() {
    using namespace dbmisc_detail;
    return "NLS_LANG";
}

int DB_dbms_is_case_sensitive(_DB_ConnectionRecord* conn) {
    using namespace dbmisc_detail;
    (void)conn;
    return 0;
}

LONG DB_dbms_get_properties() {
    using namespace dbmisc_detail;
    return DB_DBMS_PROPERTIES;
}

int DB_dbms_shape_attr_name_resolve(_DB_ConnectionRecord* conn, const WCHAR* table,
                                    const WCHAR* spatial_column, LONG index, WCHAR* name) {
    // The index picks an entry directly, so the order is part of the interface. With spatial
    // column SHAPE, index 10 gives SHAPE.AREA. FID is recognised further down by being last, so an
    // attribute appended after it would take over its special case.
    static const char* const kAttributes[DB_SHAPE_ATTR_COUNT] = {
        "NUMOFPTS", "ENTITY",      "EMINX",       "EMAXX", "EMINY", "EMAXY",     "EMINZ",
        "EMAXZ",    "MIN_MEASURE", "MAX_MEASURE", "AREA",  "LEN",   "ANNO_TEXT", "FID"};
    if (conn == nullptr || table == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    if (index < 0 || index >= DB_SHAPE_ATTR_COUNT)
        return ZE_INVALID_PARAM_VALUE;
    // Invalid arguments leave name untouched. From here on it is empty until a result is written,
    // so a failed look-up leaves an empty string along with its code.
    name[0] = 0;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    DB_instance_get_current_user(conn, user);
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info_by_table_name(conn, nullptr, table, spatial_column, user, &layer);
    if (rc != 0)
        return rc;
    const ULONG spatial_type =
        DB_LAYER_STORAGE_SQLTYPE | DB_LAYER_STORAGE_SDO | DB_LAYER_STORAGE_TOPO;
    // Taken for index 13 alone, and when at least one of the three storage flags is set. The other
    // attributes of such a layer, and FID of other layers, get the general form below.
    if (index == DB_SHAPE_ATTR_COUNT - 1 && (layer->eflags & spatial_type) != 0) {
        // The feature id of a spatial type is the table's row id.
        WCHAR qualified[DB_NAME_UNITS + 164];
        // The registration is looked up by the qualified name, built from the owner and table of
        // the layer just found and not from the caller's text.
        ZES_wsprintf(qualified, DB_NAME_UNITS + 164, "%U.%U", layer->owner, layer->table);
        ZE_REGINFO reg{};
        rc = db_registration_find_by_name(conn, qualified, &reg);
        if (rc != 0)
            return rc;
        if ((reg.flags & 0x80) != 0)
            ZES_wstrcpy(name, u"ZE_SDO_ROWID");
        else
            ZES_wstrcpy(name, reg.rowid_column);
        return 0;
    }
    ZES_wsprintf(name, DB_SHAPE_ATTR_NAME_UNITS, "%U.%s", layer->spatial_column,
                 kAttributes[index]);
    return 0;
}

WCHAR* DB_get_feature_identifier(const _ZE_LayerRecord* layer, WCHAR* out) {
    if (out == nullptr)
        return nullptr;
    out[0] = 0;
    if (layer != nullptr) {
        ZES_wstrncpy(out, layer->spatial_column, ZE_LAYER_NAME_LEN - 1);
        // Set by hand, as a bounded copy may end without a terminator. A null layer gives an empty
        // name.
        out[ZE_LAYER_NAME_LEN - 1] = 0;
    }
    return out;
}

// Reports success with an empty name, so a caller has to test the text and not the result.
int DB_database_get_current(_DB_ConnectionRecord* conn, WCHAR* name) {
    using namespace dbmisc_detail;
    (void)conn;
    if (name)
        name[0] = 0;
    return 0;
}

// The empty list is a count of 0 with a null array, which leaves the caller nothing to free.
int DB_database_list(_DB_ConnectionRecord* conn, LONG* count, WCHAR*** names) {
    using namespace dbmisc_detail;
    (void)conn;
    if (count)
        *count = 0;
    if (names)
        *names = nullptr;
    return 0;
}

// Refuses whatever the name, while the two calls above succeed with empty results.
int DB_database_use(_DB_ConnectionRecord* conn, const WCHAR* name) {
    using namespace dbmisc_detail;
    (void)conn;
    (void)name;
    return ZE_DBMS_NOT_SUPPORTED;
}

// db_make_keyset_table_name builds its name from this id when it is above zero and from the
// session id otherwise, so setting it can change the table name that function gives.
void db_set_zel_id(_DB_ConnectionRecord* conn, int id) {
    using namespace dbmisc_detail;
    if (conn)
        conn->zel_id = id;
}

// ---- Dates -------------------------------------------------------------------------

void db_dbms_to_zel_date(const uint8_t* date, struct tm* out) {
    using namespace dbmisc_detail;
    std::memset(out, 0, sizeof *out);
    // The 12000 removes both offsets of 100 (10000 for the century, 100 for the year) and the 1900
    // that tm_year starts from. For 2024 the bytes are 120 and 124: 12000 + 124 - 12000 = 124.
    out->tm_year = 100 * date[0] + date[1] - 12000;
    out->tm_mon = date[2] - 1;
    out->tm_mday = date[3];
    out->tm_hour = date[4] - 1;
    out->tm_min = date[5] - 1;
    out->tm_sec = date[6] - 1;
    // A negative value leaves the question of daylight saving to mktime, which
    // DB_dbms_current_time calls on this result.
    out->tm_isdst = -1;
    int year = out->tm_year + 1900;
    out->tm_wday = ZES_get_day_of_week(date[2], date[3], year);
    // tm_yday counts from 0, hence the minus one. Both helpers take the month as 1 to 12, straight
    // from the DATE byte, and the full year.
    out->tm_yday = ZES_get_day_of_year(date[2], date[3], year) - 1;
}

// The reverse of db_dbms_to_zel_date: 2024 is stored as 120 and 124, and midnight as 1, 1, 1.
// Weekday, day of year and the daylight saving flag are not read, so they need not be set.
void db_zel_date_to_dbms(const struct tm* in, uint8_t* date) {
    using namespace dbmisc_detail;
    int year = in->tm_year + 1900;
    date[0] = static_cast<uint8_t>(year / 100 + 100);
    date[1] = static_cast<uint8_t>(year % 100 + 100);
    date[2] = static_cast<uint8_t>(in->tm_mon + 1);
    date[3] = static_cast<uint8_t>(in->tm_mday);
    date[4] = static_cast<uint8_t>(in->tm_hour + 1);
    date[5] = static_cast<uint8_t>(in->tm_min + 1);
    date[6] = static_cast<uint8_t>(in->tm_sec + 1);
}

// ---- Errors ------------------------------------------------------------------------

int db_oracle_error_code(int oracle_code) {
    using namespace dbmisc_detail;
    // Compared with its sign, before the absolute value is taken: -1403 does not match here and,
    // having no row in the table, ends as ZE_DBMS_ERROR.
    if (oracle_code == 1403)
        return ZE_FINISHED;
    if (oracle_code == 955)
        return ZE_VERSION_EXISTS;
    // From here the sign no longer counts: -942 and 942 both give ZE_LAYER_NOEXIST.
    int n = oracle_code < 0 ? -oracle_code : oracle_code;
    for (const OraMapRow& row : ora_map)
        if (row.oracle == n)
            return row.engine;
    return ZE_DBMS_ERROR;
}

int db_oracle_to_zel_error(_DB_ConnectionRecord* conn, int oracle_code) {
    using namespace dbmisc_detail;
    // Just the DBMS number is recorded. The engine code is returned, while zel_error and the
    // messages of the record stay as they were.
    if (conn)
        conn->xerr.ext_error = oracle_code < 0 ? -oracle_code : oracle_code;
    return db_oracle_error_code(oracle_code);
}

// ---- The database server's clock and the SQL trace ------------------------------------

int DB_dbms_current_time(_DB_ConnectionRecord* conn, LONG* seconds) {
    if (!conn || !seconds)
        return ZE_INVALID_PARAM_VALUE;
    // After one success the database is not asked again on this connection. With a server 90
    // seconds ahead the offset is 90, and each later answer is the local time plus 90; a clock
    // changed afterwards goes unnoticed.
    if (conn->dbms_clock_offset != DB_CLOCK_UNKNOWN) {
        *seconds = static_cast<LONG>(time(nullptr) + conn->dbms_clock_offset);
        return 0;
    }
    static const char sql[] = "SELECT SYSDATE FROM DUAL ";
    WCHAR text[sizeof sql];
    ZES_WCharsFromAChars(text, sql, -1);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    uint8_t date[7] = {};
    int16_t ind = 0;
    int rc = db_sda_prepare_stmt(&sda, text);
    // Each step runs only if the one before it returned 0, so rc holds the first failure.
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, date, sizeof date, 12, &ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc != 0) {
        // The error is read out of sda, so this has to come before db_sda_free.
        if (rc > 0) // a failed execute is recorded already
            dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        // The offset is still unknown at this point, so the next call queries again.
        return ZE_DBMS_ERROR;
    }
    db_sda_free(&sda);
    struct tm t;
    db_dbms_to_zel_date(date, &t);
    // mktime takes the server's wall clock for local time of this process, so a difference in time
    // zone enters the offset together with any clock difference.
    time_t dbms = mktime(&t);
    conn->dbms_clock_offset = static_cast<int32_t>(dbms - time(nullptr));
    *seconds = static_cast<LONG>(dbms);
    return 0;
}

int db_analyze_sql(_DB_ConnectionRecord* conn, int on) {
    static const char sql_on[] = "ALTER SESSION SET SQL_TRACE = TRUE";
    static const char sql_off[] = "ALTER SESSION SET SQL_TRACE = FALSE";
    // Sized by the longer of the two statements, the one ending in FALSE, so that either fits.
    WCHAR text[sizeof sql_off];
    ZES_WCharsFromAChars(text, on ? sql_on : sql_off, -1);
    // The result is used for the log line alone, so a caller cannot tell from the return value
    // whether the switch worked.
    int rc = db_execute_ddlsql(conn, text, 0, DB_EXEC_DEFAULT);
    ZE_ERRLOG* log = conn ? conn->error_log : nullptr;
    if (rc != 0)
        ZES_print_zelerr(log, 0, "db_analyze_sql SQL_TRACE SET Error (%d).\n", rc);
    else
        ZES_print_zelerr(log, 0, on ? "SQL Trace Facility On...\n" : "SQL Trace Facility Off...\n");
    return 0;
}
